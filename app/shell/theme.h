#pragma once

// The workspace theme: colour roles, type scale and component sizes, computed from the
// appearance settings and the platform's light/dark and high-contrast facts. It also
// carries the accessibility overrides (reduce motion, text scale) that every view reads.

#include <QColor>
#include <QFont>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include "shell/hct.h"

// Inputs of a theme computation.
struct ThemeInputs {
    QString theme = QStringLiteral("system");
    QString accent = QStringLiteral("terracotta");
    bool compact = false;
    bool highContrast = false;
    bool platformDark = false;
    bool platformHighContrast = false;
};

// The colour roles the views use, ARGB.
struct ThemeColors {
    bool dark = false;
    bool highContrast = false;
    QRgb canvas, surface, raised, text, mutedText, line;
    QRgb primary, onPrimary, primaryContainer, onPrimaryContainer;
    QRgb secondary, onSecondary, secondaryContainer, onSecondaryContainer;
    QRgb tertiary, onTertiary, tertiaryContainer, onTertiaryContainer;
    QRgb error, onError, errorContainer, onErrorContainer;
    QRgb onSurface, onSurfaceVariant, outline, outlineVariant;
    QRgb surfaceContainerLowest, surfaceContainerLow, surfaceContainer, surfaceContainerHigh,
        surfaceContainerHighest;
    QRgb inverseSurface, onInverseSurface, inversePrimary, shadow, scrim;
};

bool themeIsDark(const QString& theme, bool platformDark);
QRgb accentSeed(const QString& accent, bool dark);
QRgb accentContainer(const QString& accent, bool dark);
// `over` laid over `base` at the given opacity (0..1), opaque result.
QRgb blendOver(QRgb base, QRgb over, double opacity);
ThemeColors computeThemeColors(const ThemeInputs& inputs);

// Reads whether the platform asks for a dark appearance.
bool platformPrefersDark();
// The platform's own text enlargement (1.0 when it has none or applies it through the
// device scale).
double platformTextScaleFactor();

#define BRELT_THEME_COLOR(name)                                    \
    Q_PROPERTY(QColor name READ name NOTIFY changed)               \
public:                                                            \
    QColor name() const { return QColor::fromRgba(colors_.name); } \
                                                                   \
private:

#define BRELT_THEME_FONT(name)                      \
    Q_PROPERTY(QFont name READ name NOTIFY changed) \
public:                                             \
    QFont name() const;                             \
                                                    \
private:

class ThemeData : public QObject {
    Q_OBJECT
    QML_ELEMENT

    // Inputs.
    Q_PROPERTY(QString themeName READ themeName WRITE setThemeName NOTIFY changed)
    Q_PROPERTY(QString accent READ accent WRITE setAccent NOTIFY changed)
    Q_PROPERTY(bool compact READ compact WRITE setCompact NOTIFY changed)
    Q_PROPERTY(bool userHighContrast READ userHighContrast WRITE setUserHighContrast NOTIFY changed)
    Q_PROPERTY(bool platformDark READ platformDark WRITE setPlatformDark NOTIFY changed)
    Q_PROPERTY(
        bool platformHighContrast READ platformHighContrast WRITE setPlatformHighContrast NOTIFY changed)
    Q_PROPERTY(double userTextScale READ userTextScale WRITE setUserTextScale NOTIFY changed)
    Q_PROPERTY(double platformTextScale READ platformTextScale WRITE setPlatformTextScale NOTIFY changed)
    Q_PROPERTY(bool reduceMotion READ reduceMotion WRITE setReduceMotion NOTIFY changed)
    Q_PROPERTY(bool platformDisableAnimations READ platformDisableAnimations WRITE
                   setPlatformDisableAnimations NOTIFY changed)

    // Derived flags.
    Q_PROPERTY(bool dark READ dark NOTIFY changed)
    Q_PROPERTY(bool highContrast READ highContrast NOTIFY changed)
    Q_PROPERTY(double textScale READ textScale NOTIFY changed)
    // The application font's point size times the text scale (-1 when the font has no point
    // size), for controls whose plain text follows the enlarged text setting.
    Q_PROPERTY(double scaledPointSize READ scaledPointSize NOTIFY changed)
    Q_PROPERTY(bool disableAnimations READ disableAnimations NOTIFY changed)
    // Once set, colour changes glide over 200 ms (unless animations are disabled).
    Q_PROPERTY(bool animateChanges READ animateChanges WRITE setAnimateChanges NOTIFY changed)

    BRELT_THEME_COLOR(canvas)
    BRELT_THEME_COLOR(surface)
    BRELT_THEME_COLOR(raised)
    BRELT_THEME_COLOR(text)
    BRELT_THEME_COLOR(mutedText)
    BRELT_THEME_COLOR(line)
    BRELT_THEME_COLOR(primary)
    BRELT_THEME_COLOR(onPrimary)
    BRELT_THEME_COLOR(primaryContainer)
    BRELT_THEME_COLOR(onPrimaryContainer)
    BRELT_THEME_COLOR(secondary)
    BRELT_THEME_COLOR(onSecondary)
    BRELT_THEME_COLOR(secondaryContainer)
    BRELT_THEME_COLOR(onSecondaryContainer)
    BRELT_THEME_COLOR(tertiary)
    BRELT_THEME_COLOR(onTertiary)
    BRELT_THEME_COLOR(tertiaryContainer)
    BRELT_THEME_COLOR(onTertiaryContainer)
    BRELT_THEME_COLOR(error)
    BRELT_THEME_COLOR(onError)
    BRELT_THEME_COLOR(errorContainer)
    BRELT_THEME_COLOR(onErrorContainer)
    BRELT_THEME_COLOR(onSurface)
    BRELT_THEME_COLOR(onSurfaceVariant)
    BRELT_THEME_COLOR(outline)
    BRELT_THEME_COLOR(outlineVariant)
    BRELT_THEME_COLOR(surfaceContainerLowest)
    BRELT_THEME_COLOR(surfaceContainerLow)
    BRELT_THEME_COLOR(surfaceContainer)
    BRELT_THEME_COLOR(surfaceContainerHigh)
    BRELT_THEME_COLOR(surfaceContainerHighest)
    BRELT_THEME_COLOR(inverseSurface)
    BRELT_THEME_COLOR(onInverseSurface)
    BRELT_THEME_COLOR(inversePrimary)
    BRELT_THEME_COLOR(shadow)
    BRELT_THEME_COLOR(scrim)

    // Interaction overlays, all from primary.
    Q_PROPERTY(QColor hoverOverlay READ hoverOverlay NOTIFY changed)
    Q_PROPERTY(QColor focusOverlay READ focusOverlay NOTIFY changed)
    Q_PROPERTY(QColor pressedOverlay READ pressedOverlay NOTIFY changed)
    Q_PROPERTY(QColor splashOverlay READ splashOverlay NOTIFY changed)

    // Type scale, already multiplied by the text scale.
    BRELT_THEME_FONT(displayLarge)
    BRELT_THEME_FONT(displayMedium)
    BRELT_THEME_FONT(displaySmall)
    BRELT_THEME_FONT(headlineLarge)
    BRELT_THEME_FONT(headlineMedium)
    BRELT_THEME_FONT(headlineSmall)
    BRELT_THEME_FONT(titleLarge)
    BRELT_THEME_FONT(titleMedium)
    BRELT_THEME_FONT(titleSmall)
    BRELT_THEME_FONT(bodyLarge)
    BRELT_THEME_FONT(bodyMedium)
    BRELT_THEME_FONT(bodySmall)
    BRELT_THEME_FONT(labelLarge)
    BRELT_THEME_FONT(labelMedium)
    BRELT_THEME_FONT(labelSmall)
    // The app's own styles beside the Material ones, for the sizes its screens name: key caps
    // and initials (10), captions and pills (11), secondary lines (12), emphasised lines and
    // empty-state titles (16), panel titles (17), card titles (18), section titles (22) and
    // the brand name (the serif face at 24).
    BRELT_THEME_FONT(micro)
    BRELT_THEME_FONT(caption)
    BRELT_THEME_FONT(detail)
    BRELT_THEME_FONT(emphasis)
    BRELT_THEME_FONT(panelTitle)
    BRELT_THEME_FONT(cardTitle)
    BRELT_THEME_FONT(sectionTitle)
    BRELT_THEME_FONT(brand)
    Q_PROPERTY(QStringList sansFamilies READ sansFamilies CONSTANT)
    Q_PROPERTY(QStringList serifFamilies READ serifFamilies CONSTANT)

    // Component sizes.
    Q_PROPERTY(int cardRadius READ cardRadius NOTIFY changed)
    Q_PROPERTY(int controlHeight READ controlHeight NOTIFY changed)

public:
    explicit ThemeData(QObject* parent = nullptr);

    QString themeName() const { return inputs_.theme; }
    void setThemeName(const QString& v);
    QString accent() const { return inputs_.accent; }
    void setAccent(const QString& v);
    bool compact() const { return inputs_.compact; }
    void setCompact(bool v);
    bool userHighContrast() const { return inputs_.highContrast; }
    void setUserHighContrast(bool v);
    bool platformDark() const { return inputs_.platformDark; }
    void setPlatformDark(bool v);
    bool platformHighContrast() const { return inputs_.platformHighContrast; }
    void setPlatformHighContrast(bool v);
    double userTextScale() const { return userTextScale_; }
    void setUserTextScale(double v);
    double platformTextScale() const { return platformTextScale_; }
    void setPlatformTextScale(double v);
    bool reduceMotion() const { return reduceMotion_; }
    void setReduceMotion(bool v);
    bool platformDisableAnimations() const { return platformDisableAnimations_; }
    void setPlatformDisableAnimations(bool v);

    bool dark() const { return colors_.dark; }
    bool highContrast() const { return colors_.highContrast; }
    // The larger of the platform's factor and the user's; no upper limit of its own.
    double textScale() const;
    double scaledPointSize() const;
    bool disableAnimations() const { return reduceMotion_ || platformDisableAnimations_; }
    bool animateChanges() const { return animateChanges_; }
    void setAnimateChanges(bool v);
    bool animating() const;

    QColor hoverOverlay() const;
    QColor focusOverlay() const;
    QColor pressedOverlay() const;
    QColor splashOverlay() const;

    static QStringList sansFamilies();
    static QStringList serifFamilies();

    int cardRadius() const { return inputs_.compact ? 6 : 8; }
    int controlHeight() const { return inputs_.compact ? 38 : 44; }

    // The colours being shown (mid-glide while a change animates).
    const ThemeColors& colors() const { return colors_; }
    // The colours the current inputs call for.
    const ThemeColors& targetColors() const { return target_; }

signals:
    void changed();

private:
    void recompute();
    QFont font(bool serif, double size, int weight, double letterSpacing) const;

    ThemeInputs inputs_;
    double userTextScale_ = 1.0;
    double platformTextScale_ = 1.0;
    bool reduceMotion_ = false;
    bool platformDisableAnimations_ = false;
    bool animateChanges_ = false;
    ThemeColors colors_{};
    ThemeColors target_{};
    ThemeColors from_{};
    class QVariantAnimation* glide_ = nullptr;
};

// The app-wide theme that every view reads; the root view feeds it the appearance
// settings of the signed-in workspace.
class Theme : public ThemeData {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    explicit Theme(QObject* parent = nullptr);

protected:
    // The platform's light or dark setting is followed while the app runs.
    bool eventFilter(QObject* watched, QEvent* event) override;
};

#undef BRELT_THEME_COLOR
#undef BRELT_THEME_FONT
