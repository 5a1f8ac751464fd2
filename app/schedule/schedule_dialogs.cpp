#include "schedule/schedule_dialogs.h"

#include "shell/kit/workspace_motion.h"
#include "state/app_state.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQmlError>

namespace {

QObject* openDialog(const char* file, QQuickItem* context, const QVariantMap& properties) {
    QQmlEngine* engine = context ? qmlEngine(context) : nullptr;
    if (!engine) return nullptr;
    QQmlComponent component(engine, QUrl(QStringLiteral("qrc:/qt/qml/Brelt/") + QLatin1String(file)));
    if (component.isError()) {
        for (const QQmlError& error : component.errors()) qWarning().noquote() << error.toString();
        return nullptr;
    }
    WorkspaceDialogs dialogs;
    return dialogs.showWorkspaceDialog(&component, context, properties);
}

}  // namespace

QObject* ScheduleDialogs::showSessionEditor(QQuickItem* context, PellivaneState* state,
                                            const QString& sessionId, const QDateTime& day,
                                            const QString& teamId) {
    return openDialog("SessionEditorDialog.qml", context,
                      {{QStringLiteral("state"), QVariant::fromValue(state)},
                       {QStringLiteral("sessionId"), sessionId},
                       {QStringLiteral("day"), day},
                       {QStringLiteral("teamId"), teamId}});
}

QObject* ScheduleDialogs::showScheduleMonthCalendar(QQuickItem* context, PellivaneState* state,
                                                    const QDateTime& date) {
    return openDialog(
        "ScheduleMonthCalendar.qml", context,
        {{QStringLiteral("state"), QVariant::fromValue(state)}, {QStringLiteral("date"), date}});
}
