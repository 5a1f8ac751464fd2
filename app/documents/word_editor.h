#pragma once

// The rich document editor's host side. `WordEditor.qml` shows our editor page in a web
// view; this state holds everything else: the document the page starts from, the page's
// messages, the saves through the caller's callback (one at a time, in order, only the
// newest acknowledged), pictures, the .docx export, and the failure texts. Scripts for the
// page leave through `scriptRequested`, so the whole bridge runs without a web view too.

#include <QJSValue>
#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QString>
#include <QUrl>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <boost/json.hpp>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

#include "core/serial_queue.h"

// Stores one saved rich document map; completes when it is stored and throws an error
// whose message is the sentence for the user when it cannot be.
using WordEditorSave = std::function<QCoro::Task<void>(boost::json::object)>;

inline const QString kEditorOpenFailure = QStringLiteral(
    "The document editor could not open. Check that the Qt WebEngine runtime is installed. Your saved "
    "document is "
    "unchanged.");
inline const QString kEditorStopped = QStringLiteral(
    "The document editor stopped before it could continue safely. Your last saved document is retained. "
    "Please "
    "reopen it.");
inline const QString kEditorSaveFailed =
    QStringLiteral("Could not save. Retry or export a copy before leaving.");
inline const QString kEditorLocked = QStringLiteral("The editor could not save safely. Reopen the document.");
inline const QString kEditorInvalidPayload = QStringLiteral("The editor sent an invalid document payload.");
inline const QString kEditorInvalidPages = QStringLiteral("The editor sent invalid export pages.");
inline const QString kEditorInvalidRevision = QStringLiteral("The editor sent an invalid revision.");
inline const QString kEditorImageTooLarge = QStringLiteral("Choose an image smaller than 15 MB.");
inline const QString kEditorImageUnreadable = QStringLiteral("The picture could not be read.");
inline const QString kEditorExported = QStringLiteral("Word document exported");

class WordEditorState : public QObject {
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(QString title READ title WRITE setTitle NOTIFY inputsChanged)
    Q_PROPERTY(QString plainText READ plainText WRITE setPlainText NOTIFY inputsChanged)
    Q_PROPERTY(QVariant document READ documentValue WRITE setDocumentValue NOTIFY inputsChanged)
    Q_PROPERTY(bool readOnly READ readOnly WRITE setReadOnly NOTIFY inputsChanged)
    // The managed Library folder, the only place older documents' pictures are read from.
    Q_PROPERTY(QString libraryFolder READ libraryFolder WRITE setLibraryFolder NOTIFY inputsChanged)
    // For views: a function taking the document map. It completes the save by returning (or by
    // a promise that resolves) and fails it by throwing (or by a promise that rejects).
    Q_PROPERTY(QJSValue saveHandler READ saveHandler WRITE setSaveHandler NOTIFY inputsChanged)
    // The item whose window the pickers and dialogs belong to.
    Q_PROPERTY(QQuickItem* context READ context WRITE setContext NOTIFY inputsChanged)

    Q_PROPERTY(bool ready READ ready NOTIFY stateChanged)
    Q_PROPERTY(QString failureText READ failureText NOTIFY stateChanged)
    Q_PROPERTY(bool closing READ closing NOTIFY stateChanged)
    Q_PROPERTY(bool locked READ locked NOTIFY stateChanged)
    Q_PROPERTY(bool closed READ closed NOTIFY stateChanged)
    Q_PROPERTY(int saveCount READ saveCount NOTIFY stateChanged)
    Q_PROPERTY(QUrl pageUrl READ pageUrl CONSTANT)
    // The one object the page's channel offers it.
    Q_PROPERTY(QObject* bridge READ bridge CONSTANT)

public:
    explicit WordEditorState(QObject* parent = nullptr);
    ~WordEditorState() override;

    QString title() const { return title_; }
    void setTitle(const QString& v);
    QString plainText() const { return plainText_; }
    void setPlainText(const QString& v);
    const boost::json::object& document() const { return document_; }
    void setDocument(boost::json::object v);
    QVariant documentValue() const;
    void setDocumentValue(const QVariant& v);
    bool readOnly() const { return readOnly_; }
    void setReadOnly(bool v);
    QString libraryFolder() const { return libraryFolder_; }
    void setLibraryFolder(const QString& v);
    QJSValue saveHandler() const { return saveHandler_; }
    void setSaveHandler(const QJSValue& v);
    QQuickItem* context() const { return context_; }
    void setContext(QQuickItem* v);
    void setOnSave(WordEditorSave onSave) { onSave_ = std::move(onSave); }

    bool ready() const { return ready_; }
    QString failureText() const { return failureText_; }
    bool closing() const { return closing_; }
    bool locked() const { return locked_; }
    bool closed() const { return closed_; }
    int saveCount() const { return saveCount_; }
    QUrl pageUrl() const;
    QObject* bridge() const { return bridge_; }
    const boost::json::object& initial() const { return initial_; }

    // Prepares the document the page starts from; the view shows the page once `ready`.
    Q_INVOKABLE void initialize();
    QCoro::Task<void> initializeAndWait();
    // The view reports whether the page has loaded: scripts reach the page only then.
    Q_INVOKABLE void pageLoaded(bool loaded);
    // The view could not show the page (no web view runtime, the page failed to load).
    Q_INVOKABLE void openFailed(const QString& error);
    // One message of the page: a JSON text of an object, or a map. Handled at once, without
    // waiting for earlier messages.
    Q_INVOKABLE void handle(const QVariant& message);
    // Escape or the platform's back: while the page is shown it is asked to close (so it
    // sends its current document); otherwise the editor closes at once.
    Q_INVOKABLE void backRequested();
    // "Back to Job" and every other way of leaving without the page.
    Q_INVOKABLE void close();

    // The handling of one message, awaitable (tests).
    QCoro::Task<void> handleAndWait(QVariant message);
    // Saves one map after the earlier saves, as the page's messages do.
    QCoro::Task<void> save(boost::json::object map, boost::json::value clientRevision);
    // The suggested export name of a title.
    static QString exportFileName(const QString& title);

signals:
    void inputsChanged();
    void stateChanged();
    // A script for the page. The view runs it; nothing else does.
    void scriptRequested(const QString& source);
    // The editor has closed; the view closes its dialog.
    void closeRequested();
    // One of the editor's dialogs has closed: the view takes the keyboard back for the page.
    void keyboardReturned();

private:
    static std::optional<boost::json::object> decodeMessage(const QVariant& raw);
    static boost::json::object messageData(const boost::json::object& message);
    QCoro::Task<void> dispatch(boost::json::object message);
    QCoro::Task<void> closeWith(boost::json::object data);
    QCoro::Task<void> pickImage();
    QCoro::Task<void> exportDocument(boost::json::object message);
    void stop(const QString& message);
    void script(const QString& source);
    void showEditorNotice(const QString& text);
    void returnKeyboard();
    WordEditorSave effectiveSave();

    QString title_;
    QString plainText_;
    boost::json::object document_;
    bool readOnly_ = false;
    QString libraryFolder_;
    QJSValue saveHandler_;
    QPointer<QQuickItem> context_;
    WordEditorSave onSave_;

    SerialQueue saveChain_;
    QString failureText_;
    bool ready_ = false;
    bool closing_ = false;
    bool locked_ = false;
    int saveCount_ = 0;
    boost::json::object initial_;

    QObject* bridge_ = nullptr;
    bool initializing_ = false;
    bool pageLoaded_ = false;
    bool closed_ = false;
};

// Waits for a script promise: resolve() or reject(error) from the page's side.
class JsPromiseOutcome : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    Q_INVOKABLE void resolve(const QJSValue&) { emit done(true, {}); }
    Q_INVOKABLE void reject(const QJSValue& error) {
        const QJSValue message = error.property(QStringLiteral("message"));
        emit done(false, message.isString() ? message.toString() : error.toString());
    }

signals:
    void done(bool ok, const QString& message);
};
