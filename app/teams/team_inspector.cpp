/*
 * Passes the inspector layout rule and the week preview from teampeople on to QML, turning each
 * result struct into a map whose string keys the views read.
 */
#include "teams/team_inspector.h"

#include "teams/team_people_rules.h"

#include <cmath>

QVariantMap TeamInspector::layout(double availableWidth, double textScale) const {
    const teampeople::InspectorLayout rule = teampeople::inspectorLayout(availableWidth, textScale);
    return {{QStringLiteral("wide"), rule.wide}, {QStringLiteral("panelWidth"), rule.panelWidth}};
}

// The height is rounded down before the rule sees it, so a dayHeight of 41.9 is laid out as 41.
QVariantList TeamInspector::weekPreview(const QString& memberId, double dayHeight) const {
    QVariantList days;
    for (const teampeople::WeekPreviewDay& day :
         teampeople::memberWeekPreview(memberId, static_cast<int>(std::floor(dayHeight))))
        days << QVariantMap{{QStringLiteral("firstTop"), day.firstTop},
                            {QStringLiteral("firstHeight"), day.firstHeight},
                            {QStringLiteral("second"), day.second},
                            {QStringLiteral("secondTop"), day.secondTop},
                            {QStringLiteral("secondHeight"), day.secondHeight}};
    return days;
}
