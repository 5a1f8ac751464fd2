/*
 * Creates a QML panel from the program's resources, places it over the window of the given item
 * and opens it. Both public methods go through openPanel() and differ only in the QML file; they
 * return null when the item, its engine or its window is absent, or when creation fails.
 */
#include "shell/kit/page_dialogs.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQmlError>
#include <QQuickWindow>

namespace {

QObject* openPanel(const char* file, QQuickItem* context, PellivaneState* state) {
    QQmlEngine* engine = context ? qmlEngine(context) : nullptr;
    if (!engine || !context->window()) return nullptr;
    QQmlComponent component(engine, QUrl(QStringLiteral("qrc:/qt/qml/Brelt/") + QLatin1String(file)));
    // Passed as initial properties, so the panel has them before its creation completes.
    QObject* panel = component.createWithInitialProperties(
        {{QStringLiteral("parent"), QVariant::fromValue(context->window()->contentItem())},
         {QStringLiteral("state"), QVariant::fromValue(state)},
         {QStringLiteral("context"), QVariant::fromValue(context)}});
    if (!panel) {
        for (const QQmlError& error : component.errors()) qWarning().noquote() << error.toString();
        return nullptr;
    }
    // The panel belongs to the window, so it outlives a page that goes away while it is open;
    // it removes itself once closed.
    QQmlEngine::setObjectOwnership(panel, QQmlEngine::JavaScriptOwnership);
    // A JavaScript-owned object with a parent is not garbage collected, so the open panel needs no
    // other reference.
    panel->setParent(context->window()->contentItem());
    QMetaObject::invokeMethod(panel, "open");
    return panel;
}

}  // namespace

QObject* PageDialogs::showGlobalSearch(QQuickItem* context, PellivaneState* state) {
    return openPanel("GlobalSearchDialog.qml", context, state);
}

QObject* PageDialogs::showNotificationCentre(QQuickItem* context, PellivaneState* state) {
    return openPanel("NotificationCentre.qml", context, state);
}
