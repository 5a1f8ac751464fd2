#pragma once

// The rules of the Teams page's tab kit, in one place for every tab: count texts, status
// chip tones, the page's surfaces, and the size and layout thresholds, which compare widths
// and heights in text-scaled units (the available size divided by the text scale) so that
// enlarged text switches to the compact layouts at a proportionally larger window.

#include "shell/kit/count_label.h"

#include <QColor>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

namespace team_kit {

using ::countLabel;

enum class StatusTone { amber, blue, green, active, error, neutral };
// By the exact word: letter case matters.
StatusTone statusTone(const QString& word);
QString statusToneName(StatusTone tone);

struct ChipColours {
    QColor background;
    QColor foreground;
};
// In a dark theme or with high contrast every chip is neutral.
ChipColours statusColours(const QString& word, bool dark, bool highContrast, QColor error,
                          QColor errorContainer, QColor onSurface, QColor surfaceHighest);

// The page scrolls as a whole below 410 text-scaled units of height; a body part that asked
// for the remaining height then gets this one.
bool pageScrolls(double height, double textScale);
double shortPageFillHeight(double height);

// The heading's actions move below the title under 670 units (never without actions).
bool headingStacks(double width, double textScale, bool hasActions);

// The filter bar: "row" (search and drop-downs in one row), "stacked" (drop-downs in a row
// under the search) or "column" (each drop-down on its own line under the search).
QString filterLayout(double width, double textScale, int filterCount);

// The table's own scale (text scale within 1..3), its height and width.
double tableScale(double textScale);
double tableHeight(int rowCount, double rowHeight, double textScale, double availableHeight);
double tableWidth(double availableWidth, double minWidth, double textScale);

// The option a drop-down shows: the current value's index, else 0.
int dropdownIndex(const QString& value, const QStringList& options);

}  // namespace team_kit

// The same rules for the views.
class TeamTabKit : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using QObject::QObject;

    Q_INVOKABLE QString countLabel(double count, const QString& singular, const QString& plural = {}) const {
        return team_kit::countLabel(static_cast<qint64>(count), singular, plural);
    }
    Q_INVOKABLE QString statusTone(const QString& word) const {
        return team_kit::statusToneName(team_kit::statusTone(word));
    }
    // The colours are passed in (not read from the theme here) so that a view's binding
    // follows a change of the theme.
    // {background, foreground} of a status chip; high contrast is the theme's or the setting's.
    Q_INVOKABLE QVariantMap statusColours(const QString& word, bool dark, bool highContrast,
                                          const QColor& error, const QColor& errorContainer,
                                          const QColor& onSurface, const QColor& surfaceHighest) const;
    // Pane and row background: white in a light theme, the surface in a dark one.
    Q_INVOKABLE QColor teamSurface(bool dark, const QColor& surface) const;
    // Table headers: a warm off-white in a light theme without high contrast, else the low container.
    Q_INVOKABLE QColor headerSurface(bool dark, bool highContrast, const QColor& lowContainer) const;
    // Table borders and row rules: a light grey in a light theme without high contrast, else the
    // outline variant.
    Q_INVOKABLE QColor rule(bool dark, bool highContrast, const QColor& outlineVariant) const;
    // The accent at the selection, focus and hover opacities.
    Q_INVOKABLE QColor selectionTint(QColor accent) const;
    Q_INVOKABLE QColor focusTint(QColor accent) const;
    Q_INVOKABLE QColor hoverTint(QColor accent) const;

    Q_INVOKABLE bool pageScrolls(double height, double textScale) const {
        return team_kit::pageScrolls(height, textScale);
    }
    Q_INVOKABLE double shortPageFillHeight(double height) const {
        return team_kit::shortPageFillHeight(height);
    }
    Q_INVOKABLE bool headingStacks(double width, double textScale, bool hasActions) const {
        return team_kit::headingStacks(width, textScale, hasActions);
    }
    Q_INVOKABLE QString filterLayout(double width, double textScale, int filterCount) const {
        return team_kit::filterLayout(width, textScale, filterCount);
    }
    Q_INVOKABLE double tableScale(double textScale) const { return team_kit::tableScale(textScale); }
    Q_INVOKABLE double tableHeight(int rowCount, double rowHeight, double textScale,
                                   double availableHeight) const {
        return team_kit::tableHeight(rowCount, rowHeight, textScale, availableHeight);
    }
    Q_INVOKABLE double tableWidth(double availableWidth, double minWidth, double textScale) const {
        return team_kit::tableWidth(availableWidth, minWidth, textScale);
    }
    Q_INVOKABLE int dropdownIndex(const QString& value, const QStringList& options) const {
        return team_kit::dropdownIndex(value, options);
    }
};
