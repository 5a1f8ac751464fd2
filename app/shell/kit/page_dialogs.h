#pragma once

// Opens the search dialog and the notification centre over the window of a page.

#include "state/app_state.h"

#include <QObject>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

class PageDialogs : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using QObject::QObject;

    // `context` is an item of the main window: what a result or a notification opens, it
    // asks for through WorkspaceIntents while that window is still there.
    Q_INVOKABLE QObject* showGlobalSearch(QQuickItem* context, PellivaneState* state);
    Q_INVOKABLE QObject* showNotificationCentre(QQuickItem* context, PellivaneState* state);
};
