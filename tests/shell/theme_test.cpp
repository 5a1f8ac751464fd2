/*
 * Checks the colours, sizes and motion of the shell's theme. Theme name, accent and platform flags
 * go through computeThemeColors, and the result is compared with literal ARGB values. ThemeData is
 * driven through its setters instead, so there the order of calls matters. The tonal palette tests
 * use the HCT code alone, with tolerances where a colour has been rounded to 8-bit sRGB.
 */
#include <gtest/gtest.h>

#include "support/view_test.h"

#include <QTest>

#include "shell/hct.h"
#include "shell/theme.h"

namespace {

// `light` and `dark` are the expected primary for each brightness. `dark` is used a second time,
// as the text colour on the dark container.
struct AccentCase {
    const char* accent;
    QRgb light, dark, containerLight, containerDark;
};

// The last row is not an accent name and expects the same numbers as forest, so an unknown name
// falls back to forest. An accent left unset is a different case: the next test sets none and gets
// terracotta.
TEST(Theme, AccentSeedsAndContainersForEveryAccent) {
    const AccentCase cases[] = {
        {"terracotta", 0xFF995432, 0xFFDFAD89, 0xFFEEDCCF, 0xFF49372B},
        {"ocean", 0xFF286D8D, 0xFF70B9D9, 0xFFE0EEF5, 0xFF193543},
        {"violet", 0xFF6D55A5, 0xFFB6A0E7, 0xFFEBE6F5, 0xFF302947},
        {"coral", 0xFFA9554F, 0xFFE39A92, 0xFFF6E5E2, 0xFF402827},
        {"amber", 0xFF9A6D27, 0xFFE1AD66, 0xFFF6EAD9, 0xFF3C2E1C},
        {"rose", 0xFFA75E57, 0xFFDF8C83, 0xFFF4E5E3, 0xFF412827},
        {"forest", 0xFF215C4D, 0xFF77CBB0, 0xFFE3EEE9, 0xFF1D392F},
        {"no-such-accent", 0xFF215C4D, 0xFF77CBB0, 0xFFE3EEE9, 0xFF1D392F},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.accent);
        ThemeInputs in;
        in.accent = QString::fromLatin1(c.accent);
        in.theme = QStringLiteral("light");
        ThemeColors light = computeThemeColors(in);
        EXPECT_EQ(light.primary, c.light);
        EXPECT_EQ(light.primaryContainer, c.containerLight);
        EXPECT_EQ(light.onPrimary, 0xFFFFFFFFu);
        EXPECT_EQ(light.onPrimaryContainer, 0xFF292824u);
        in.theme = QStringLiteral("midnight");
        ThemeColors dark = computeThemeColors(in);
        EXPECT_EQ(dark.primary, c.dark);
        EXPECT_EQ(dark.primaryContainer, c.containerDark);
        EXPECT_EQ(dark.onPrimaryContainer, c.dark);
        EXPECT_EQ(dark.onPrimary, 0xFF292824u);
    }
}

struct VariantCase {
    const char* theme;
    bool platformDark;
    bool dark;
    QRgb canvas, surface, raised, text, muted, line;
};

// Named themes run with a platform brightness opposite to their own, so the platform cannot be
// what decided them. Only "system" follows it, light with false and dark with true. An unknown
// name gives the dark neutral palette even on a light platform.
TEST(Theme, NeutralPaletteForEachVariant) {
    const VariantCase cases[] = {
        {"light", true, false, 0xFFF4F1EA, 0xFFFAF8F3, 0xFFEDEAE3, 0xFF292824, 0xFF69665F, 0xFFD8D2C8},
        {"warm", true, false, 0xFFF4F1EA, 0xFFFAF8F3, 0xFFEDE8DF, 0xFF292824, 0xFF69665F, 0xFFD8D2C8},
        {"plum", false, true, 0xFF17131D, 0xFF221C2B, 0xFF2C2437, 0xFFF4EFF8, 0xFFADA2B7, 0xFF41354C},
        {"midnight", false, true, 0xFF0D1420, 0xFF141E2C, 0xFF1B2838, 0xFFEDF4FB, 0xFF94A4B6, 0xFF2B3B4D},
        {"something-else", false, true, 0xFF242420, 0xFF2D2C27, 0xFF37352E, 0xFFF5F1E9, 0xFFBCB6AA,
         0xFF514C42},
        {"system", false, false, 0xFFF4F1EA, 0xFFFAF8F3, 0xFFEDEAE3, 0xFF292824, 0xFF69665F, 0xFFD8D2C8},
        {"system", true, true, 0xFF242420, 0xFF2D2C27, 0xFF37352E, 0xFFF5F1E9, 0xFFBCB6AA, 0xFF514C42},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.theme) + (c.platformDark ? " on dark platform" : " on light platform"));
        ThemeInputs in;
        in.theme = QString::fromLatin1(c.theme);
        in.platformDark = c.platformDark;
        const ThemeColors t = computeThemeColors(in);
        EXPECT_EQ(t.dark, c.dark);
        EXPECT_EQ(t.canvas, c.canvas);
        EXPECT_EQ(t.surface, c.surface);
        EXPECT_EQ(t.surfaceContainerLowest, c.surface);
        EXPECT_EQ(t.raised, c.raised);
        EXPECT_EQ(t.surfaceContainerLow, c.raised);
        EXPECT_EQ(t.surfaceContainerHigh, c.raised);
        EXPECT_EQ(t.onSurface, c.text);
        EXPECT_EQ(t.onSurfaceVariant, c.muted);
        EXPECT_EQ(t.outline, c.muted);
        EXPECT_EQ(t.outlineVariant, c.line);
        EXPECT_EQ(t.primary, accentSeed(QStringLiteral("terracotta"), c.dark));
        // This role has no column in the table because it depends on the accent: the raised colour
        // with a little primary blended in, 5.5 % when dark and 3.5 % when light.
        EXPECT_EQ(t.surfaceContainerHighest, blendOver(c.raised, t.primary, c.dark ? 0.055 : 0.035));
    }
}

// Either contrast flag alone switches to pure black and white, and the theme name still picks the
// side: plum gives a black canvas, warm a white one. Ocean keeps its usual primary from the accent
// table in both.
TEST(Theme, HighContrastReplacesThePaletteButNotTheAccent) {
    ThemeInputs in;
    in.theme = QStringLiteral("plum");
    in.accent = QStringLiteral("ocean");
    in.highContrast = true;
    ThemeColors t = computeThemeColors(in);
    EXPECT_TRUE(t.highContrast);
    EXPECT_EQ(t.canvas, 0xFF000000u);
    EXPECT_EQ(t.surface, 0xFF000000u);
    EXPECT_EQ(t.onSurface, 0xFFFFFFFFu);
    EXPECT_EQ(t.outlineVariant, 0xFFFFFFFFu);
    EXPECT_EQ(t.outline, 0xFFFFFFFFu);  // the line colour, not the muted text
    EXPECT_EQ(t.primary, 0xFF70B9D9u);

    in.theme = QStringLiteral("warm");
    in.highContrast = false;
    in.platformHighContrast = true;
    t = computeThemeColors(in);
    EXPECT_EQ(t.canvas, 0xFFFFFFFFu);
    EXPECT_EQ(t.onSurface, 0xFF000000u);
    EXPECT_EQ(t.outline, 0xFF000000u);
    EXPECT_EQ(t.primary, 0xFF286D8Du);
}

TEST(Theme, RolesFromTheFixedTables) {
    ThemeInputs in;
    in.theme = QStringLiteral("light");
    ThemeColors t = computeThemeColors(in);
    EXPECT_EQ(t.secondary, 0xFFBF8739u);
    EXPECT_EQ(t.tertiaryContainer, 0xFFE5ECF4u);
    EXPECT_EQ(t.error, 0xFFA75E57u);
    in.theme = QStringLiteral("plum");
    t = computeThemeColors(in);
    EXPECT_EQ(t.secondaryContainer, 0xFF3C2E1Cu);
    EXPECT_EQ(t.tertiary, 0xFF85A9D4u);
    EXPECT_EQ(t.error, 0xFFDF8C83u);
}

TEST(Theme, CompactChangesOnlyDensityAndCardRadius) {
    ThemeData theme;
    theme.setThemeName(QStringLiteral("light"));
    const QRgb canvas = theme.colors().canvas;
    EXPECT_EQ(theme.cardRadius(), 8);
    theme.setCompact(true);
    EXPECT_EQ(theme.cardRadius(), 6);
    EXPECT_EQ(theme.controlHeight(), 38);
    EXPECT_EQ(theme.colors().canvas, canvas);
}

// The two scales are compared, not multiplied: 1.3 from the platform and 1.5 from the user give
// 1.5, where a product would be 1.95. At 2.4 the platform is the larger one again.
TEST(Theme, TextScaleIsTheLargerFactorWithoutACap) {
    ThemeData theme;
    theme.setPlatformTextScale(1.3);
    EXPECT_DOUBLE_EQ(theme.textScale(), 1.3);
    theme.setUserTextScale(1.5);
    EXPECT_DOUBLE_EQ(theme.textScale(), 1.5);
    theme.setPlatformTextScale(2.4);
    EXPECT_DOUBLE_EQ(theme.textScale(), 2.4);
    EXPECT_EQ(theme.bodyMedium().pixelSize(), 34);  // 14 x 2.4, rounded
}

TEST(Theme, PlatformAnimationFlagStaysInForceWithoutReduceMotion) {
    ThemeData theme;
    EXPECT_FALSE(theme.disableAnimations());
    theme.setPlatformDisableAnimations(true);
    EXPECT_TRUE(theme.disableAnimations());
    // The platform flag must go off first, or it would still hold animations back and the last
    // check would prove nothing about reduce motion.
    theme.setPlatformDisableAnimations(false);
    theme.setReduceMotion(true);
    EXPECT_TRUE(theme.disableAnimations());
}

TEST(TonalPalette, KeepsHueAndMeetsTheRequestedTone) {
    for (QRgb seed : {0xFF995432u, 0xFF286D8Du, 0xFF6D55A5u, 0xFF77CBB0u}) {
        SCOPED_TRACE(seed);
        const Hct source = Hct::fromRgb(seed);
        const TonalPalette palette = TonalPalette::fromSeed(seed);
        for (double tone : {10.0, 40.0, 80.0, 95.0}) {
            const Hct made = Hct::fromRgb(palette.tone(tone));
            EXPECT_NEAR(made.tone(), tone, 1.0);
            // Hue drifts only by sRGB rounding (and is meaningless for near-greys).
            if (made.chroma() > 8) {
                double d = std::abs(made.hue() - source.hue());
                // Hue is an angle, so the shorter way round counts: 359 and 2 are 357 apart one
                // way and 3 the other, and 3 is compared.
                d = std::min(d, 360.0 - d);
                EXPECT_LT(d, 4.0);
            }
        }
        EXPECT_EQ(palette.tone(100), 0xFFFFFFFFu);
        EXPECT_EQ(palette.tone(0), 0xFF000000u);
    }
}

TEST(TonalPalette, RoundTripsAnSrgbColour) {
    const Hct hct = Hct::fromRgb(0xFF286D8D);
    EXPECT_EQ(Hct::from(hct.hue(), hct.chroma(), hct.tone()).rgb(), 0xFF286D8Du);
}

// The second argument selects the dark scheme. Text on the error container is darker than its
// background in light and lighter in dark, while inverseSurface takes the opposite brightness of
// its scheme.
TEST(TonalPalette, GeneratedSchemeOrdersTonesByBrightness) {
    const TonalScheme light = TonalScheme::fromSeed(0xFF995432, false);
    const TonalScheme dark = TonalScheme::fromSeed(0xFF995432, true);
    EXPECT_LT(lstarOfRgb(light.onErrorContainer), lstarOfRgb(light.errorContainer));
    EXPECT_GT(lstarOfRgb(dark.onErrorContainer), lstarOfRgb(dark.errorContainer));
    EXPECT_LT(lstarOfRgb(light.inverseSurface), 30);
    EXPECT_GT(lstarOfRgb(dark.inverseSurface), 80);
}

}  // namespace

namespace {

TEST(Theme, ChangesGlideOnlyOnceAnimationIsOnAndMotionAllowsIt) {
    ThemeData theme;
    theme.setThemeName(QStringLiteral("light"));
    theme.setAccent(QStringLiteral("forest"));  // no glide before animation is on
    EXPECT_EQ(theme.colors().primary, 0xFF215C4Du);

    theme.setAnimateChanges(true);
    theme.setAccent(QStringLiteral("ocean"));
    EXPECT_TRUE(theme.animating());
    // The target holds the new accent as soon as the setter returns, while colors() travels there
    // over time.
    EXPECT_EQ(theme.targetColors().primary, 0xFF286D8Du);
    BRELT_WAIT_UNTIL(theme.colors().primary != 0xFF215C4Du);
    // Read once and kept, because the glide goes on and a later read could give another colour.
    const QRgb midway = theme.colors().primary;
    EXPECT_NE(midway, 0xFF215C4Du);
    EXPECT_NE(midway, 0xFF286D8Du);
    BRELT_WAIT_EQ(theme.colors().primary, 0xFF286D8Du);

    // animateChanges is still on here, so reduced motion overrides it and the new accent shows
    // without a glide.
    theme.setReduceMotion(true);
    theme.setAccent(QStringLiteral("rose"));
    EXPECT_FALSE(theme.animating());
    EXPECT_EQ(theme.colors().primary, 0xFFA75E57u);
}

}  // namespace
