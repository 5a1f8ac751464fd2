#pragma once

// Opens the search dialog and the notification centre over the window of a page.

#include "state/app_state.h"

#include <QJSValue>
#include <QObject>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

class PageDialogs : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using QObject::QObject;

    // `navigateTo` is the main window's page switch, a function taking a page index.
    Q_INVOKABLE QObject* showGlobalSearch(QQuickItem* context, PellivaneState* state,
                                          const QJSValue& navigateTo);
    Q_INVOKABLE QObject* showNotificationCentre(QQuickItem* context, PellivaneState* state,
                                                const QJSValue& navigateTo);

    // The dialog or viewer that a search result or a notification opens once the pause
    // after its panel has passed: announced only while the main window is still there.
    Q_INVOKABLE void requestFollowUp(QQuickItem* context, const QVariantMap& action) {
        if (context && context->window()) emit followUpRequested(context, action);
    }

signals:
    // The editors and viewers of the other subsystems open on this (job details, session
    // and template editors, file preview, contact profile).
    void followUpRequested(QQuickItem* context, const QVariantMap& action);
};
