/*
 * Finds the intents singleton of the engine that runs an object, and runs delayed steps only for a
 * context still on screen.
 */
#include "shell/workspace_intents.h"

#include <QPointer>
#include <QQmlEngine>
#include <QQuickItem>
#include <QTimer>

WorkspaceIntents* WorkspaceIntents::of(const QObject* object) {
    QQmlEngine* engine = object ? qmlEngine(object) : nullptr;
    if (!engine) return nullptr;
    static const int typeId = qmlTypeId("Brelt", 1, 0, "WorkspaceIntents");
    return engine->singletonInstance<WorkspaceIntents*>(typeId);
}

namespace {

bool onScreen(const QObject* context) {
    const auto* item = qobject_cast<const QQuickItem*>(context);
    // An object that is not a QQuickItem has no window to check, so being non-null is enough.
    return item ? item->window() != nullptr : context != nullptr;
}

}  // namespace

void WorkspaceIntents::after(QObject* context, int milliseconds, std::function<void()> step) {
    if (!context) return;
    if (milliseconds <= 0) {
        if (onScreen(context)) step();
        return;
    }
    // The window is checked again because an item can leave it during the wait.
    QTimer::singleShot(milliseconds, context, [context = QPointer<QObject>(context), step = std::move(step)] {
        if (context && onScreen(context)) step();
    });
}
