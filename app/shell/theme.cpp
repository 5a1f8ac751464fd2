/*
 * Turns the appearance settings and platform facts into the colours, fonts and overlays that views
 * read. An input setter that sees a new value calls recompute(), which derives target_ through
 * computeThemeColors() and then either shows it at once or glides colors_ towards it from from_.
 * Views read colors_, so they see the in-between colours during a glide, and changed() tells them
 * to read again. Fonts are built on request from the current text scale. Theme adds the platform
 * readings and keeps the dark one current through an event filter.
 */
#include "shell/theme.h"

#include <QEvent>
#include <QGuiApplication>
#include <QHash>
#include <QPalette>
#include <QSettings>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>

namespace {

struct AccentRow {
    const char* name;
    QRgb seedLight, seedDark, containerLight, containerDark;
};

// The green accent ("forest") is also the answer for any name not in the list.
constexpr AccentRow kGreen{"forest", 0xFF215C4D, 0xFF77CBB0, 0xFFE3EEE9, 0xFF1D392F};
// Green is left out because accentRow() falls back to it.
constexpr AccentRow kAccents[] = {
    {"terracotta", 0xFF995432, 0xFFDFAD89, 0xFFEEDCCF, 0xFF49372B},
    {"ocean", 0xFF286D8D, 0xFF70B9D9, 0xFFE0EEF5, 0xFF193543},
    {"violet", 0xFF6D55A5, 0xFFB6A0E7, 0xFFEBE6F5, 0xFF302947},
    {"coral", 0xFFA9554F, 0xFFE39A92, 0xFFF6E5E2, 0xFF402827},
    {"amber", 0xFF9A6D27, 0xFFE1AD66, 0xFFF6EAD9, 0xFF3C2E1C},
    {"rose", 0xFFA75E57, 0xFFDF8C83, 0xFFF4E5E3, 0xFF412827},
};

// Matching is exact and case-sensitive, so "Ocean" gets the green row. The reference points at
// static data and stays valid.
const AccentRow& accentRow(const QString& accent) {
    for (const auto& row : kAccents)
        if (accent == QLatin1String(row.name)) return row;
    return kGreen;
}

struct Neutrals {
    QRgb canvas, surface, raised, text, muted, line;
};

// The order of the tests matters: high contrast overrides the named theme, and the named themes
// ignore `dark`. Only the last two palettes depend on it, and an unknown name ends in the dark
// one, because themeIsDark() calls it dark.
Neutrals neutralsFor(const QString& theme, bool dark, bool highContrast) {
    if (highContrast) {
        return dark ? Neutrals{0xFF000000, 0xFF000000, 0xFF111111, 0xFFFFFFFF, 0xFFEEEEEE, 0xFFFFFFFF}
                    : Neutrals{0xFFFFFFFF, 0xFFFFFFFF, 0xFFF2F2F2, 0xFF000000, 0xFF202020, 0xFF000000};
    }
    if (theme == QLatin1String("plum"))
        return {0xFF17131D, 0xFF221C2B, 0xFF2C2437, 0xFFF4EFF8, 0xFFADA2B7, 0xFF41354C};
    if (theme == QLatin1String("midnight"))
        return {0xFF0D1420, 0xFF141E2C, 0xFF1B2838, 0xFFEDF4FB, 0xFF94A4B6, 0xFF2B3B4D};
    if (theme == QLatin1String("warm"))
        return {0xFFF4F1EA, 0xFFFAF8F3, 0xFFEDE8DF, 0xFF292824, 0xFF69665F, 0xFFD8D2C8};
    if (!dark)  // "light", or "system" on a light platform
        return {0xFFF4F1EA, 0xFFFAF8F3, 0xFFEDEAE3, 0xFF292824, 0xFF69665F, 0xFFD8D2C8};
    return {0xFF242420, 0xFF2D2C27, 0xFF37352E, 0xFFF5F1E9, 0xFFBCB6AA, 0xFF514C42};
}

// Scheme generation walks many tones; a handful of seeds is all the app ever uses.
const TonalScheme& cachedScheme(QRgb seed, bool dark) {
    // Entries stay for the life of the process, and nothing locks the table, so calls belong on
    // one thread. A later insertion may move the entries, so finish with the returned reference
    // before asking for another scheme.
    static QHash<quint64, TonalScheme> cache;
    // The seed is widened before the shift so that its top bit survives, and the freed low bit
    // holds the mode: 0xFF286D8D in light mode gives 0x1FE50DB1A, in dark mode 0x1FE50DB1B.
    const quint64 key = (quint64(seed) << 1) | (dark ? 1u : 0u);
    auto it = cache.find(key);
    if (it == cache.end()) it = cache.insert(key, TonalScheme::fromSeed(seed, dark));
    return *it;
}

// Replaces the alpha of `rgb` rather than multiplying it.
QColor withOpacity(QRgb rgb, double opacity) {
    QColor c = QColor::fromRgba(rgb);
    c.setAlphaF(static_cast<float>(opacity));
    return c;
}

}  // namespace

// Names other than "system", "light" and "warm" count as dark, unknown ones included. A new light
// theme must be added here as well as in neutralsFor(), or it would get dark accents on light
// neutrals.
bool themeIsDark(const QString& theme, bool platformDark) {
    if (theme == QLatin1String("system")) return platformDark;
    return theme != QLatin1String("light") && theme != QLatin1String("warm");
}

QRgb accentSeed(const QString& accent, bool dark) {
    const AccentRow& row = accentRow(accent);
    return dark ? row.seedDark : row.seedLight;
}

QRgb accentContainer(const QString& accent, bool dark) {
    const AccentRow& row = accentRow(accent);
    return dark ? row.containerDark : row.containerLight;
}

// Each channel moves linearly from `base` towards `over`, and the alpha of both is ignored. Laying
// 0xFFDFAD89 over 0xFF37352E at 0.055 takes red from 55 to 55 + 168 * 0.055 = 64.24, rounded to
// 64, and gives 0xFF403C33. The clamp only matters for an opacity outside 0..1.
QRgb blendOver(QRgb base, QRgb over, double opacity) {
    auto mix = [opacity](int b, int o) {
        return std::clamp(static_cast<int>(std::lround(b + (o - b) * opacity)), 0, 255);
    };
    return qRgb(mix(qRed(base), qRed(over)), mix(qGreen(base), qGreen(over)), mix(qBlue(base), qBlue(over)));
}

// Combines three sources: the neutral palette, the accent table, and the scheme generated from the
// accent's seed, which fills the roles that have no fixed colour here. The result depends on the
// inputs alone, so it can be computed without a ThemeData.
ThemeColors computeThemeColors(const ThemeInputs& in) {
    ThemeColors c{};
    c.dark = themeIsDark(in.theme, in.platformDark);
    // Either the user or the platform can turn high contrast on; neither can turn off the other's
    // request.
    c.highContrast = in.highContrast || in.platformHighContrast;
    const Neutrals n = neutralsFor(in.theme, c.dark, c.highContrast);
    const QRgb seed = accentSeed(in.accent, c.dark);
    const TonalScheme& g = cachedScheme(seed, c.dark);

    c.canvas = n.canvas;
    c.surface = n.surface;
    c.raised = n.raised;
    c.text = n.text;
    c.mutedText = n.muted;
    c.line = n.line;

    c.primary = seed;
    // The dark-mode seeds are pale, so what lies on them must be dark; the light-mode seeds are
    // deep enough for white.
    c.onPrimary = c.dark ? 0xFF292824 : 0xFFFFFFFF;
    c.primaryContainer = accentContainer(in.accent, c.dark);
    // In dark mode the accent itself is the text on its dim container; in light mode the ordinary
    // text colour is used.
    c.onPrimaryContainer = c.dark ? seed : n.text;
    c.secondary = c.dark ? 0xFFE1AD66 : 0xFFBF8739;
    c.onSecondary = g.onSecondary;
    c.secondaryContainer = c.dark ? 0xFF3C2E1C : 0xFFF6EAD9;
    c.onSecondaryContainer = g.onSecondaryContainer;
    c.tertiary = c.dark ? 0xFF85A9D4 : 0xFF5879A1;
    c.onTertiary = g.onTertiary;
    c.tertiaryContainer = c.dark ? 0xFF233247 : 0xFFE5ECF4;
    c.onTertiaryContainer = g.onTertiaryContainer;
    c.error = c.dark ? 0xFFDF8C83 : 0xFFA75E57;
    c.onError = g.onError;
    c.errorContainer = g.errorContainer;
    c.onErrorContainer = g.onErrorContainer;
    c.onSurface = n.text;
    c.onSurfaceVariant = n.muted;
    // High contrast takes the full-strength line colour, pure white or black, in place of the
    // softer muted tone.
    c.outline = c.highContrast ? n.line : n.muted;
    c.outlineVariant = n.line;
    c.surfaceContainerLowest = n.surface;
    c.surfaceContainerLow = n.raised;
    c.surfaceContainer = n.raised;
    c.surfaceContainerHigh = n.raised;
    // The only container level with a tint of the accent; the three below it share the plain
    // raised colour.
    c.surfaceContainerHighest = blendOver(n.raised, seed, c.dark ? 0.055 : 0.035);
    c.inverseSurface = g.inverseSurface;
    c.onInverseSurface = g.onInverseSurface;
    c.inversePrimary = g.inversePrimary;
    c.shadow = g.shadow;
    c.scrim = g.scrim;
    return c;
}

bool platformPrefersDark() {
#ifdef Q_OS_WIN
    QSettings personalize(
        QStringLiteral(
            "HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize"),
        QSettings::NativeFormat);
    // The value says whether apps use the light theme, so 0 means dark. When it is absent, the
    // palette test below decides.
    const QVariant value = personalize.value(QStringLiteral("AppsUseLightTheme"));
    if (value.isValid()) return value.toInt() == 0;
#endif
    // Without an application object there is no palette to ask, so the answer is light.
    if (!qGuiApp) return false;
    // Elsewhere the platform palette tells: a dark window colour means a dark desktop.
    return QGuiApplication::palette().color(QPalette::Window).lightness() < 128;
}

double platformTextScaleFactor() {
#ifdef Q_OS_WIN
    // "Make text bigger" in the accessibility settings, in percent (100 to 225); the toolkit
    // does not apply it to text of a fixed pixel size, which is all the theme's text.
    QSettings accessibility(QStringLiteral("HKEY_CURRENT_USER\\Software\\Microsoft\\Accessibility"),
                            QSettings::NativeFormat);
    const QVariant percent = accessibility.value(QStringLiteral("TextScaleFactor"));
    // A stored 150 becomes 1.5. A missing value, or one of 100 or less, falls through to 1.0, so
    // this never shrinks text.
    if (percent.isValid() && percent.toInt() > 100) return percent.toInt() / 100.0;
#endif
    // Elsewhere a larger text setting reaches the app as a larger device scale, which enlarges
    // every size alike.
    return 1.0;
}

// Animation is still off at this point, so the first colours are shown directly; without this call
// they would stay all zero.
ThemeData::ThemeData(QObject* parent) : QObject(parent) { recompute(); }

// Defines a setter that ignores an unchanged value. The scale and motion fields don't affect the
// computed colours, but they go through recompute() too: it emits changed(), and turning on
// reduced motion during a glide stops it and shows the target at once.
#define BRELT_SETTER(Name, field)                  \
    void ThemeData::set##Name(decltype(field) v) { \
        if (field == v) return;                    \
        field = v;                                 \
        recompute();                               \
    }

// The string setters are written out because the macro takes its argument by value, which would
// not match their const reference declarations.
void ThemeData::setThemeName(const QString& v) {
    if (inputs_.theme == v) return;
    inputs_.theme = v;
    recompute();
}
void ThemeData::setAccent(const QString& v) {
    if (inputs_.accent == v) return;
    inputs_.accent = v;
    recompute();
}
BRELT_SETTER(Compact, inputs_.compact)
BRELT_SETTER(UserHighContrast, inputs_.highContrast)
BRELT_SETTER(PlatformDark, inputs_.platformDark)
BRELT_SETTER(PlatformHighContrast, inputs_.platformHighContrast)
BRELT_SETTER(UserTextScale, userTextScale_)
BRELT_SETTER(PlatformTextScale, platformTextScale_)
BRELT_SETTER(ReduceMotion, reduceMotion_)
BRELT_SETTER(PlatformDisableAnimations, platformDisableAnimations_)
#undef BRELT_SETTER

namespace {

// Every colour role, for the glide between two themes.
constexpr QRgb ThemeColors::*kRoles[] = {
    &ThemeColors::canvas,
    &ThemeColors::surface,
    &ThemeColors::raised,
    &ThemeColors::text,
    &ThemeColors::mutedText,
    &ThemeColors::line,
    &ThemeColors::primary,
    &ThemeColors::onPrimary,
    &ThemeColors::primaryContainer,
    &ThemeColors::onPrimaryContainer,
    &ThemeColors::secondary,
    &ThemeColors::onSecondary,
    &ThemeColors::secondaryContainer,
    &ThemeColors::onSecondaryContainer,
    &ThemeColors::tertiary,
    &ThemeColors::onTertiary,
    &ThemeColors::tertiaryContainer,
    &ThemeColors::onTertiaryContainer,
    &ThemeColors::error,
    &ThemeColors::onError,
    &ThemeColors::errorContainer,
    &ThemeColors::onErrorContainer,
    &ThemeColors::onSurface,
    &ThemeColors::onSurfaceVariant,
    &ThemeColors::outline,
    &ThemeColors::outlineVariant,
    &ThemeColors::surfaceContainerLowest,
    &ThemeColors::surfaceContainerLow,
    &ThemeColors::surfaceContainer,
    &ThemeColors::surfaceContainerHigh,
    &ThemeColors::surfaceContainerHighest,
    &ThemeColors::inverseSurface,
    &ThemeColors::onInverseSurface,
    &ThemeColors::inversePrimary,
    &ThemeColors::shadow,
    &ThemeColors::scrim,
};

// Starts from a copy of `to`, so the dark and high-contrast flags come from the target. A colour
// role missing from kRoles would likewise jump to its final value on the first step.
ThemeColors mixColors(const ThemeColors& from, const ThemeColors& to, double t) {
    ThemeColors out = to;
    for (auto role : kRoles) out.*role = blendOver(from.*role, to.*role, t);
    return out;
}

}  // namespace

// Recomputes nothing: the new setting applies from the next recompute(), and a glide already
// running goes on to its end.
void ThemeData::setAnimateChanges(bool v) {
    if (animateChanges_ == v) return;
    animateChanges_ = v;
    emit changed();
}

bool ThemeData::animating() const { return glide_ && glide_->state() == QAbstractAnimation::Running; }

void ThemeData::recompute() {
    target_ = computeThemeColors(inputs_);
    if (!animateChanges_ || disableAnimations()) {
        // Stopped before the colours are set, since a later tick would overwrite them with a mix.
        if (glide_) glide_->stop();
        colors_ = target_;
        emit changed();
        return;
    }
    // The glide starts from what is on screen, even halfway through an earlier one, so a quick
    // second change causes no jump.
    from_ = colors_;
    // Created on the first animated change and then reused; `this` owns it as its parent. The
    // handler reads from_ and target_ afresh on each tick, so a new target needs no new
    // connection.
    if (!glide_) {
        glide_ = new QVariantAnimation(this);
        glide_->setStartValue(0.0);
        glide_->setEndValue(1.0);
        glide_->setDuration(200);
        connect(glide_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
            colors_ = mixColors(from_, target_, value.toDouble());
            emit changed();
        });
    }
    // Starting a running animation does nothing, so it is stopped first to begin again from 0.
    glide_->stop();
    glide_->start();
    // Flags (dark, high contrast) switch at once; colours follow the glide.
    colors_.dark = target_.dark;
    colors_.highContrast = target_.highContrast;
    emit changed();
}

// Takes the larger factor, not the product: platform 1.5 and user 1.2 give 1.5. A user value below
// the platform's therefore has no effect, and a platform value of zero or less counts as 1.0.
double ThemeData::textScale() const {
    const double platform = platformTextScale_ > 0 ? platformTextScale_ : 1.0;
    return std::max(platform, userTextScale_);
}

// The overlays use the primary being shown, so they follow a glide along with it.
QColor ThemeData::hoverOverlay() const { return withOpacity(colors_.primary, 0.065); }
QColor ThemeData::focusOverlay() const { return withOpacity(colors_.primary, 0.20); }
QColor ThemeData::pressedOverlay() const { return withOpacity(colors_.primary, 0.055); }
QColor ThemeData::splashOverlay() const { return withOpacity(colors_.primary, 0.10); }

// Listed by preference: a family that isn't installed gives way to the next.
QStringList ThemeData::sansFamilies() {
    return {QStringLiteral("Inter"), QStringLiteral("Segoe UI"), QStringLiteral("Arial")};
}

QStringList ThemeData::serifFamilies() {
    return {QStringLiteral("Georgia"), QStringLiteral("Times New Roman"), QStringLiteral("serif")};
}

double ThemeData::scaledPointSize() const {
    const double base = QGuiApplication::font().pointSizeF();
    // A font set in pixels reports a point size of -1, which must not be scaled as if it were a
    // size.
    return base > 0 ? base * textScale() : -1;
}

QFont ThemeData::font(bool serif, double size, int weight, double letterSpacing) const {
    QFont f;
    f.setFamilies(serif ? serifFamilies() : sansFamilies());
    // Rounded to whole pixels: 13 at a scale of 1.25 is 16.25, so 16. The floor of 1 is there
    // because Qt rejects a pixel size of zero or less.
    f.setPixelSize(std::max(1, static_cast<int>(std::lround(size * textScale()))));
    f.setWeight(static_cast<QFont::Weight>(weight));
    // The spacing is in pixels and isn't scaled, so it tightens enlarged text proportionally less.
    f.setLetterSpacing(QFont::AbsoluteSpacing, letterSpacing);
    return f;
}

// The arguments are serif face, pixel size before scaling, weight and letter spacing.
QFont ThemeData::displayLarge() const { return font(true, 40, 400, -0.5); }
QFont ThemeData::displayMedium() const { return font(true, 36, 400, -0.5); }
QFont ThemeData::displaySmall() const { return font(true, 34, 400, -0.5); }
QFont ThemeData::headlineLarge() const { return font(true, 30, 400, -0.5); }
QFont ThemeData::headlineMedium() const { return font(true, 30, 400, -0.5); }
QFont ThemeData::headlineSmall() const { return font(true, 26, 400, -0.5); }
QFont ThemeData::titleLarge() const { return font(false, 20, 500, -0.35); }
QFont ThemeData::titleMedium() const { return font(false, 15, 500, -0.1); }
QFont ThemeData::titleSmall() const { return font(false, 14, 500, -0.1); }
QFont ThemeData::bodyLarge() const { return font(false, 14, 400, -0.05); }
QFont ThemeData::bodyMedium() const { return font(false, 14, 400, -0.03); }
QFont ThemeData::bodySmall() const { return font(false, 13, 400, 0); }
QFont ThemeData::labelLarge() const { return font(false, 13, 500, 0); }
QFont ThemeData::labelMedium() const { return font(false, 13, 500, 0); }
QFont ThemeData::labelSmall() const { return font(false, 13, 500, 0); }
QFont ThemeData::micro() const { return font(false, 10, 500, 0); }
QFont ThemeData::caption() const { return font(false, 11, 400, 0); }
QFont ThemeData::detail() const { return font(false, 12, 400, 0); }
QFont ThemeData::emphasis() const { return font(false, 16, 500, -0.1); }
QFont ThemeData::panelTitle() const { return font(false, 17, 700, -0.1); }
QFont ThemeData::cardTitle() const { return font(false, 18, 600, -0.1); }
QFont ThemeData::sectionTitle() const { return font(false, 22, 400, -0.2); }
QFont ThemeData::brand() const { return font(true, 24, 400, -0.45); }

// Both readings are applied before animation can be turned on, so the theme starts in the
// platform's look without a glide. The text scale is read only here, while the dark setting is
// read again in eventFilter().
Theme::Theme(QObject* parent) : ThemeData(parent) {
    setPlatformDark(platformPrefersDark());
    setPlatformTextScale(platformTextScaleFactor());
    if (qGuiApp) qGuiApp->installEventFilter(this);
}

bool Theme::eventFilter(QObject* watched, QEvent* event) {
    // A filter on the application object also sees events bound for other objects, hence the check
    // on `watched`. A palette change that leaves the dark setting as it was ends in the setter's
    // equality test.
    if (watched == qGuiApp && event->type() == QEvent::ApplicationPaletteChange)
        setPlatformDark(platformPrefersDark());
    // The base filter returns false, so the event still reaches its receiver.
    return ThemeData::eventFilter(watched, event);
}
