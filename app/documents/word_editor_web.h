#pragma once

// What the editor's web view needs from C++: the one object the page may call, and the
// guard that keeps the page to the app's own resources.

#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

class WordEditorState;

// Registered on the view's own channel as "bridge": the page's `post` calls `receive`.
// It offers the page nothing else.
class WordEditorBridge : public QObject {
    Q_OBJECT

public:
    explicit WordEditorBridge(WordEditorState* state);
    Q_INVOKABLE void receive(const QString& message);

private:
    QPointer<WordEditorState> state_;
};

// Locks a web view profile to the app's resources: every request that is not for a `qrc:`
// resource or a `data:` URL is blocked before it leaves.
class WordEditorSecurity : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using QObject::QObject;
    // `profile` is the view's WebEngineProfile.
    Q_INVOKABLE bool protect(QObject* profile);
    // Whether a request for this address may go ahead.
    static bool allowed(const QUrl& url);
};
