/*
 * Opens the schedule's dialogs by passing openWorkspaceDialog a QML file name, the context item
 * and a map of named values.
 */
#include "schedule/schedule_dialogs.h"

#include "shell/kit/workspace_motion.h"
#include "state/app_state.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQmlError>

QObject* ScheduleDialogs::showSessionEditor(QQuickItem* context, PellivaneState* state,
                                            const QString& sessionId, const QDateTime& day,
                                            const QString& teamId) {
    // An empty sessionId or an invalid day is passed on unchanged; no case is decided here. The
    // map keys are plain text that the compiler does not check.
    return openWorkspaceDialog("SessionEditorDialog.qml", context,
                               {{QStringLiteral("state"), QVariant::fromValue(state)},
                                {QStringLiteral("sessionId"), sessionId},
                                {QStringLiteral("day"), day},
                                {QStringLiteral("teamId"), teamId}});
}

QObject* ScheduleDialogs::showScheduleMonthCalendar(QQuickItem* context, PellivaneState* state,
                                                    const QDateTime& date) {
    // The state pointer needs QVariant::fromValue, while the date converts by itself.
    return openWorkspaceDialog(
        "ScheduleMonthCalendar.qml", context,
        {{QStringLiteral("state"), QVariant::fromValue(state)}, {QStringLiteral("date"), date}});
}
