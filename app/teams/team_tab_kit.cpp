/*
 * Maps status words, sizes and the text scale to the colours and layout choices the team tabs
 * share. The functions keep no state, so equal arguments give equal results and a view can call
 * them in bindings. Status words pass through statusTone() before a colour is chosen. Layout
 * checks divide by the text scale, held at 0.01 or more so that a zero scale cannot divide by
 * zero.
 */
#include "teams/team_tab_kit.h"

#include "records/job_records.h"

#include <algorithm>

namespace team_kit {

// Job words are compared with jobStatusLabel(), so rewording a label keeps its tone. They come
// before the literal "Active" and would win if both were the same word. Unknown words are neutral.
StatusTone statusTone(const QString& word) {
    if (word == u"Awaiting sign-off") return StatusTone::amber;
    if (word == jobStatusLabel(JobStatus::active)) return StatusTone::blue;
    if (word == jobStatusLabel(JobStatus::ready)) return StatusTone::green;
    if (word == u"Active") return StatusTone::active;
    if (word == u"Failed" || word == u"Expired") return StatusTone::error;
    return StatusTone::neutral;
}

QString statusToneName(StatusTone tone) {
    switch (tone) {
        case StatusTone::amber:
            return QStringLiteral("amber");
        case StatusTone::blue:
            return QStringLiteral("blue");
        case StatusTone::green:
            return QStringLiteral("green");
        case StatusTone::active:
            return QStringLiteral("active");
        case StatusTone::error:
            return QStringLiteral("error");
        case StatusTone::neutral:
            return QStringLiteral("neutral");
    }
    return QStringLiteral("neutral");
}

// Each pair is background first, then foreground. The fixed pastel pairs suit a light theme only,
// hence the early return; the error pair comes from the caller's theme.
ChipColours statusColours(const QString& word, bool dark, bool highContrast, QColor error,
                          QColor errorContainer, QColor onSurface, QColor surfaceHighest) {
    const ChipColours neutral{surfaceHighest, onSurface};
    if (dark || highContrast) return neutral;
    switch (statusTone(word)) {
        case StatusTone::amber:
            return {QColor(0xFF, 0xF1, 0xD6), QColor(0x7A, 0x4B, 0x00)};
        case StatusTone::blue:
            return {QColor(0xE3, 0xEE, 0xFB), QColor(0x1D, 0x4E, 0x89)};
        case StatusTone::green:
            return {QColor(0xE2, 0xF3, 0xE6), QColor(0x1E, 0x6B, 0x3A)};
        case StatusTone::active:
            return {QColor(0xEC, 0xF7, 0xEE), QColor(0x2E, 0x5E, 0x3E)};
        case StatusTone::error:
            return {errorContainer, error};
        case StatusTone::neutral:
            return neutral;
    }
    return neutral;
}

// A height of 600 at text scale 1.5 counts as 400 and scrolls; exactly 410 does not.
bool pageScrolls(double height, double textScale) { return height / std::max(textScale, 0.01) < 410; }

// A height of 400 gives 260, while 300 would give 195 and is raised to 240.
double shortPageFillHeight(double height) { return std::max(0.65 * height, 240.0); }

bool headingStacks(double width, double textScale, bool hasActions) {
    return hasActions && width / std::max(textScale, 0.01) < 670;
}

QString filterLayout(double width, double textScale, int filterCount) {
    const double w = width / std::max(textScale, 0.01);
    // One filter fits in a row from 420, any other count from 740. At 600 units one filter gives
    // "row" and two give "stacked"; below 370 both give "column".
    const double threshold = filterCount == 1 ? 420 : 740;
    if (w >= threshold) return QStringLiteral("row");
    return w >= 370 ? QStringLiteral("stacked") : QStringLiteral("column");
}

double tableScale(double textScale) { return std::clamp(textScale, 1.0, 3.0); }

double tableHeight(int rowCount, double rowHeight, double textScale, double availableHeight) {
    const double s = tableScale(textScale);
    // Five rows of 40 at scale 1.5 want 300 + 66 + 2 = 368. An empty table asks for 390 at that
    // scale instead of collapsing to its header. The available height caps both.
    const double wanted = rowCount > 0 ? rowCount * rowHeight * s + 44 * s + 2 : 260 * s;
    return std::min(availableHeight, wanted);
}

double tableWidth(double availableWidth, double minWidth, double textScale) {
    // The result can exceed the available width: 600 available with a minimum of 500 at scale 1.5
    // gives 750.
    return std::max(availableWidth, minWidth * tableScale(textScale));
}

// An empty option list also gives 0, so the result alone does not prove that an option exists.
int dropdownIndex(const QString& value, const QStringList& options) {
    const qsizetype at = options.indexOf(value);
    return at < 0 ? 0 : static_cast<int>(at);
}

}  // namespace team_kit

namespace {
// Replaces the colour's own alpha rather than multiplying it; the caller's colour is untouched
// because it is passed by value.
QColor withAlpha(QColor colour, double alpha) {
    colour.setAlphaF(static_cast<float>(alpha));
    return colour;
}
}  // namespace

QVariantMap TeamTabKit::statusColours(const QString& word, bool dark, bool highContrast, const QColor& error,
                                      const QColor& errorContainer, const QColor& onSurface,
                                      const QColor& surfaceHighest) const {
    const auto colours =
        team_kit::statusColours(word, dark, highContrast, error, errorContainer, onSurface, surfaceHighest);
    return {{QStringLiteral("background"), colours.background},
            {QStringLiteral("foreground"), colours.foreground}};
}

QColor TeamTabKit::teamSurface(bool dark, const QColor& surface) const {
    return dark ? surface : QColor(Qt::white);
}

QColor TeamTabKit::headerSurface(bool dark, bool highContrast, const QColor& lowContainer) const {
    return dark || highContrast ? lowContainer : QColor(0xFA, 0xF8, 0xF4);
}

QColor TeamTabKit::rule(bool dark, bool highContrast, const QColor& outlineVariant) const {
    return dark || highContrast ? outlineVariant : QColor(0xE6, 0xE3, 0xDE);
}

QColor TeamTabKit::selectionTint(QColor accent) const { return withAlpha(accent, 0.075); }
QColor TeamTabKit::focusTint(QColor accent) const { return withAlpha(accent, 0.06); }
QColor TeamTabKit::hoverTint(QColor accent) const { return withAlpha(accent, 0.035); }
