/*
 * Holds the state of a rich text editor that runs as a web page, and carries the traffic between
 * the two. initializeAndWait prepares the document and sets ready_, and the page is then driven by
 * scripts that script() sends out as a signal. Messages from the page enter at handleAndWait,
 * which hands them to dispatch and turns a thrown error into a log line and a notice on the page.
 * Scripts are dropped unless the editor is ready, loaded and not closed. Each wait can outlast the
 * editor, so the coroutines test a QPointer to it before they touch members again.
 */
#include "documents/word_editor.h"

#include "documents/rich_document.h"
#include "documents/save_file_dialog.h"
#include "documents/word_docx.h"
#include "documents/word_editor_web.h"
#include "platform/app_paths.h"
#include "platform/open_file_dialog.h"
#include "records/errors.h"
#include "records/stored_json.h"
#include "core/background.h"

#include <QBuffer>
#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QJSEngine>
#include <QJsonDocument>
#include <QJsonObject>
#include <QQmlEngine>

#include <QCoro/QCoroSignal>

#include <cmath>
#include <tuple>

namespace {

// The size is passed along, so a zero character inside the text does not cut it short.
QString fromJson(const boost::json::string& s) {
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

std::string utf8(const QString& s) { return s.toStdString(); }

// A text as a script literal.
QString jsonString(const QString& text) {
    // Serializing as JSON adds the quotes and escapes what would end the literal early: a"b
    // becomes "a\"b". Text put into a script has to pass through here.
    return QString::fromStdString(boost::json::serialize(boost::json::value(utf8(text))));
}

QString jsonText(const boost::json::value& value) {
    return QString::fromStdString(boost::json::serialize(value));
}

// The text of a message field, compared as text whatever its kind.
QString fieldText(const boost::json::object& message, const char* key) {
    // A missing or null field gives an empty text, and a field of another kind gives its JSON, so
    // the number 5 reads as "5".
    const boost::json::value* value = message.if_contains(key);
    if (!value || value->is_null()) return {};
    if (value->is_string()) return fromJson(value->as_string());
    return jsonText(*value);
}

QString errorText(const std::exception& error) {
    if (const auto* brelt = dynamic_cast<const BreltError*>(&error)) return brelt->message();
    return QString::fromUtf8(error.what());
}

bool isWholeNumber(const boost::json::value& value) {
    // A whole number may also arrive as a double: 3.0 passes, while 3.5 and infinity do not.
    if (value.is_int64() || value.is_uint64()) return true;
    return value.is_double() && std::isfinite(value.as_double()) &&
           value.as_double() == std::floor(value.as_double());
}

std::optional<boost::json::object> parseObject(const QByteArray& text) {
    boost::system::error_code error;
    // The editor's data is stored with the Job, so it is read as all stored data is.
    boost::json::value value =
        stored_json::parse(std::string_view(text.constData(), static_cast<size_t>(text.size())), error);
    if (error || !value.is_object()) return std::nullopt;
    return std::move(value.as_object());
}

QVariantMap toVariantMap(const boost::json::object& object) {
    return QJsonDocument::fromJson(QByteArray::fromStdString(boost::json::serialize(object)))
        .object()
        .toVariantMap();
}

// The data URI of a chosen picture: at most the limit, and a picture the page can show.
QString readPicture(const QString& path) {
    // The size on disk turns away a large file before it is read. The file may still grow in
    // between, so the read asks for one byte more than the limit, and getting that byte is enough
    // to know it is too large.
    const QFileInfo info(path);
    if (info.size() > kRichDocumentImageLimit) throw StateError(kEditorImageTooLarge);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) throw FileSystemError(kEditorImageUnreadable, path);
    QByteArray bytes = file.read(kRichDocumentImageLimit + 1);
    if (bytes.size() > kRichDocumentImageLimit) throw StateError(kEditorImageTooLarge);
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    // The buffer has no file name, so the format is found from the bytes and a wrong extension
    // does not matter. The name "jpg" is changed because the media type in the URI is image/jpeg.
    QByteArray format = reader.format().toLower();
    if (format == "jpg") format = "jpeg";
    if ((format != "png" && format != "jpeg" && format != "gif" && format != "webp") || !reader.canRead() ||
        !reader.size().isValid())
        throw FormatError(kEditorImageUnreadable);
    return QStringLiteral("data:image/") + QString::fromLatin1(format) + QStringLiteral(";base64,") +
           QString::fromLatin1(bytes.toBase64());
}

}  // namespace

WordEditorState::WordEditorState(QObject* parent) : QObject(parent), bridge_(new WordEditorBridge(this)) {}

WordEditorState::~WordEditorState() { closed_ = true; }

QUrl WordEditorState::pageUrl() const { return QUrl(QStringLiteral("qrc:/assets/editor/word.html")); }

void WordEditorState::setTitle(const QString& v) {
    if (title_ == v) return;
    title_ = v;
    emit inputsChanged();
}

void WordEditorState::setPlainText(const QString& v) {
    if (plainText_ == v) return;
    plainText_ = v;
    emit inputsChanged();
}

void WordEditorState::setDocument(boost::json::object v) {
    // Unlike the setters for simple values, this does not compare first, so it signals even when
    // an equal document is set.
    document_ = std::move(v);
    emit inputsChanged();
}

QVariant WordEditorState::documentValue() const { return toVariantMap(document_); }

void WordEditorState::setDocumentValue(const QVariant& v) {
    // QML can hand over a script object still wrapped in a QJSValue, which has to be unwrapped
    // before it can be read as a map. A value that is no map ends up as an empty document.
    QVariant value = v.metaType() == QMetaType::fromType<QJSValue>() ? v.value<QJSValue>().toVariant() : v;
    const QByteArray text =
        QJsonDocument(QJsonObject::fromVariantMap(value.toMap())).toJson(QJsonDocument::Compact);
    setDocument(parseObject(text).value_or(boost::json::object{}));
}

void WordEditorState::setReadOnly(bool v) {
    if (readOnly_ == v) return;
    readOnly_ = v;
    emit inputsChanged();
}

void WordEditorState::setLibraryFolder(const QString& v) {
    if (libraryFolder_ == v) return;
    libraryFolder_ = v;
    emit inputsChanged();
}

void WordEditorState::setSaveHandler(const QJSValue& v) {
    saveHandler_ = v;
    emit inputsChanged();
}

void WordEditorState::setContext(QQuickItem* v) {
    if (context_ == v) return;
    context_ = v;
    emit inputsChanged();
}

// ---- Start-up ------------------------------------------------------------------------------

void WordEditorState::initialize() { initializeAndWait(); }

QCoro::Task<void> WordEditorState::initializeAndWait() {
    // Start-up runs once: a call is ignored while one is running, after it has succeeded, after
    // closing, and after a failure, because failureText_ is then set.
    if (initializing_ || ready_ || closed_ || !failureText_.isEmpty()) co_return;
    initializing_ = true;
    QPointer<WordEditorState> self(this);
    // The same managed folder the central state keeps the Library in.
    const QString folder = libraryFolder_.isEmpty()
                               ? applicationDataFolder() + QStringLiteral("/Haldrum Assurance/Trusko/Library")
                               : libraryFolder_;
    QString failure;
    try {
        auto computing = initialRichDocument(document_, plainText_, folder);
        boost::json::object initial = co_await computing;
        // The editor may have been destroyed during the wait, and initial_ would then be gone too.
        // The check is repeated after the try because the error path arrives there as well.
        if (!self) co_return;
        initial_ = std::move(initial);
    } catch (const std::exception& error) {
        failure = errorText(error);
    }
    if (!self) co_return;
    initializing_ = false;
    // An editor closed while its document was loading becomes neither ready nor failed.
    if (closed_) co_return;
    if (failure.isEmpty() && !QFile::exists(QStringLiteral(":/assets/editor/word.html")))
        failure = QStringLiteral("The editor page is missing.");
    if (!failure.isEmpty()) {
        openFailed(failure);
        co_return;
    }
    ready_ = true;
    emit stateChanged();
}

void WordEditorState::pageLoaded(bool loaded) { pageLoaded_ = loaded; }

void WordEditorState::openFailed(const QString& error) {
    if (closed_) return;
    // Clearing both flags makes script() drop whatever is still on its way to the page.
    ready_ = false;
    pageLoaded_ = false;
    failureText_ = kEditorOpenFailure + QStringLiteral("\n\n") + error;
    emit stateChanged();
}

// ---- Scripts -------------------------------------------------------------------------------

void WordEditorState::script(const QString& source) {
    // A script that comes too early or too late is dropped, not queued, so a save that finishes
    // after closing reports nothing to the page.
    if (closed_ || !ready_ || !pageLoaded_) return;
    emit scriptRequested(source);
}

void WordEditorState::showEditorNotice(const QString& text) {
    script(QStringLiteral("notice(") + jsonString(text) + QStringLiteral(")"));
}

void WordEditorState::returnKeyboard() {
    // The page keeps its caret in the document while a dialog is open (no button of it takes
    // the keyboard), so the view taking the keyboard back puts the typing there again.
    if (!closed_) emit keyboardReturned();
}

// ---- Messages ------------------------------------------------------------------------------

std::optional<boost::json::object> WordEditorState::decodeMessage(const QVariant& raw) {
    // A message may be JSON text, a map or a script object holding one of these. Both forms end in
    // parseObject, and any other kind gives nothing, which handleAndWait ignores.
    const QVariant value =
        raw.metaType() == QMetaType::fromType<QJSValue>() ? raw.value<QJSValue>().toVariant() : raw;
    if (value.typeId() == QMetaType::QString) return parseObject(value.toString().toUtf8());
    if (value.typeId() == QMetaType::QVariantMap)
        return parseObject(
            QJsonDocument(QJsonObject::fromVariantMap(value.toMap())).toJson(QJsonDocument::Compact));
    return std::nullopt;
}

boost::json::object WordEditorState::messageData(const boost::json::object& message) {
    // The data is returned as a copy, so the caller may move the message or the data on without
    // harming the other.
    const boost::json::value* data = message.if_contains("data");
    if (!data || !data->is_object()) throw FormatError(kEditorInvalidPayload);
    return data->as_object();
}

void WordEditorState::handle(const QVariant& message) { handleAndWait(message); }

QCoro::Task<void> WordEditorState::handleAndWait(QVariant raw) {
    if (closed_) co_return;
    std::optional<boost::json::object> message = decodeMessage(raw);
    if (!message) co_return;
    // Read before the message is moved into dispatch, because the log line below still needs it.
    const QString type = fieldText(*message, "type");
    QPointer<WordEditorState> self(this);
    QString failure;
    try {
        auto running = dispatch(std::move(*message));
        co_await running;
        co_return;
    } catch (const std::exception& error) {
        failure = errorText(error);
    }
    // The log line uses only locals and is written even when the editor is gone. The notice needs
    // the editor.
    qWarning().noquote() << QStringLiteral("Brelt editor bridge error [%1]: %2\n").arg(type, failure);
    if (self) showEditorNotice(failure);
}

QCoro::Task<void> WordEditorState::dispatch(boost::json::object message) {
    const QString type = fieldText(message, "type");
    if (type == u"ready") {
        // A copy of the prepared document is given the title and read-only flag as they stand now,
        // so values set after start-up still count.
        boost::json::object page = initial_;
        page["title"] = utf8(title_);
        page["readOnly"] = readOnly_;
        // If loading throws inside the page, the script posts editorFatal, which comes back
        // through dispatch and ends in stop().
        script(QStringLiteral("try { editor.load(") + jsonText(page) +
               QStringLiteral(
                   "); } catch(e) { post(\"editorFatal\", {message:String(e), stack:String(e && e.stack || "
                   "\"\")}); }"));
    } else if (type == u"change") {
        boost::json::object data = messageData(message);
        // A change may leave out its revision, which then stays null. A given one must be a whole
        // number and goes back to the page unchanged in editor.saved.
        boost::json::value revision = nullptr;
        if (const boost::json::value* given = message.if_contains("revision"); given && !given->is_null()) {
            if (!isWholeNumber(*given)) throw FormatError(kEditorInvalidRevision);
            revision = *given;
        }
        auto saving = save(std::move(data), std::move(revision));
        co_await saving;
    } else if (type == u"close") {
        // A second close is ignored while the first is still saving. The data is checked before
        // closeWith sets closing_, so a malformed message does not leave the editor stuck in
        // closing.
        if (closing_) co_return;
        auto closingTask = closeWith(messageData(message));
        co_await closingTask;
    } else if (type == u"image") {
        auto picking = pickImage();
        co_await picking;
    } else if (type == u"export") {
        auto exporting = exportDocument(std::move(message));
        co_await exporting;
    } else if (type == u"editorFatal" || type == u"editorError") {
        const boost::json::value* text = message.if_contains("message");
        stop(text && text->is_string() ? fromJson(text->as_string())
                                       : QStringLiteral("Unknown editor error"));
    } else if (type == u"editorIssue") {
        const boost::json::value* context = message.if_contains("context");
        const boost::json::value* text = message.if_contains("message");
        qInfo().noquote() << QStringLiteral("Brelt editor issue [%1]: %2")
                                 .arg(context && context->is_string() ? fromJson(context->as_string())
                                                                      : QStringLiteral("runtime"),
                                      text && text->is_string() ? fromJson(text->as_string())
                                                                : QStringLiteral("Unknown editor issue"));
    }
}

void WordEditorState::stop(const QString& message) {
    // From here on save() refuses new changes of an editable document. Saves already handed to the
    // chain are not called back, since the lock is tested before they enter it.
    locked_ = true;
    if (!closed_) {
        ready_ = false;
        pageLoaded_ = false;
        failureText_ = kEditorStopped + QStringLiteral("\n\n") + message;
    }
    emit stateChanged();
}

// ---- Saving --------------------------------------------------------------------------------

WordEditorSave WordEditorState::effectiveSave() {
    // A handler set from C++ wins over the one from QML. With neither, the result is an empty
    // function, and save() then completes without storing.
    if (onSave_) return onSave_;
    if (!saveHandler_.isCallable()) return {};
    // The handler is copied, so a save already under way keeps the one it started with when
    // setSaveHandler is called again.
    QJSValue handler = saveHandler_;
    QPointer<WordEditorState> self(this);
    return [handler, self](boost::json::object map) mutable -> QCoro::Task<void> {
        QJSEngine* engine = self ? qjsEngine(self.data()) : nullptr;
        if (!engine) throw StateError(QStringLiteral("The document could not be saved."));
        QJSValue result = handler.call({engine->toScriptValue(toVariantMap(map))});
        if (result.isError()) throw StateError(result.property(QStringLiteral("message")).toString());
        // A result without a callable "then" is no promise, so the handler has finished its work
        // and there is nothing to wait for.
        if (!result.isObject() || !result.property(QStringLiteral("then")).isCallable()) co_return;
        // A promise: wait until it settles.
        auto outcome = std::make_unique<JsPromiseOutcome>();
        // The outcome has no parent, so the wrapper made by newQObject would otherwise let the
        // script engine delete it as well as the unique_ptr.
        QQmlEngine::setObjectOwnership(outcome.get(), QQmlEngine::CppOwnership);
        QJSValue callbacks = engine->newQObject(outcome.get());
        result.property(QStringLiteral("then"))
            .callWithInstance(result, {callbacks.property(QStringLiteral("resolve")),
                                       callbacks.property(QStringLiteral("reject"))});
        const auto [ok, message] = co_await qCoro(outcome.get(), &JsPromiseOutcome::done);
        if (!ok) throw StateError(message);
    };
}

QCoro::Task<void> WordEditorState::save(boost::json::object map, boost::json::value clientRevision) {
    // A read-only document returns without an error, so closeWith can go on and close it.
    if (readOnly_) co_return;
    if (locked_) throw StateError(kEditorLocked);
    // Each save remembers its number so that only the newest reports success. With two changes in
    // quick succession the first holds 1, finds saveCount_ at 2 when it ends and stays silent, and
    // the second reports. A failure is reported whichever save it belongs to.
    const int mine = ++saveCount_;
    emit stateChanged();
    QPointer<WordEditorState> self(this);
    WordEditorSave onSave = effectiveSave();
    auto saving = saveChain_.enqueue([onSave, map = std::move(map)]() -> QCoro::Task<void> {
        if (!onSave) co_return;
        auto storing = onSave(map);
        co_await storing;
    });
    // The error is held back so that the page hears of the failed save first. It is then thrown on
    // to handleAndWait, which logs it and shows the notice.
    std::exception_ptr error;
    try {
        co_await saving;
    } catch (...) {
        error = std::current_exception();
    }
    if (self) {
        const QString revision = jsonText(clientRevision);
        if (!error && saveCount_ == mine)
            script(QStringLiteral("editor.saved(null, ") + revision + QStringLiteral(")"));
        else if (error)
            script(QStringLiteral("editor.saved(") + jsonString(kEditorSaveFailed) + QStringLiteral(", ") +
                   revision + QStringLiteral(")"));
    }
    if (error) std::rethrow_exception(error);
}

QCoro::Task<void> WordEditorState::closeWith(boost::json::object data) {
    closing_ = true;
    emit stateChanged();
    QPointer<WordEditorState> self(this);
    std::exception_ptr error;
    try {
        auto saving = save(std::move(data), nullptr);
        co_await saving;
    } catch (...) {
        error = std::current_exception();
    }
    if (!self) co_return;
    // Reset before the error goes on: after a failed save the editor stays open and a new close
    // message is accepted. Only a save that succeeded reaches close().
    closing_ = false;
    emit stateChanged();
    if (error) std::rethrow_exception(error);
    close();
}

void WordEditorState::backRequested() {
    if (ready_ && pageLoaded_ && !closed_) {
        // Goes through the page's own close button, because calling close() here would skip the
        // save that a close message brings with it. Without a working page there is no button to
        // press, and the editor closes at once.
        script(QStringLiteral("document.querySelector(\"#close\").click()"));
        return;
    }
    close();
}

void WordEditorState::close() {
    // closed_ is set before the signals go out, so closeRequested is sent only once even if a
    // receiver calls close() again.
    if (closed_) return;
    closed_ = true;
    emit stateChanged();
    emit closeRequested();
}

// ---- Pictures and export -------------------------------------------------------------------

QCoro::Task<void> WordEditorState::pickImage() {
    QPointer<WordEditorState> self(this);
    OpenFileDialog::Request request;
    request.title = QStringLiteral("Choose an image");
    request.filterLabel = QStringLiteral("Images");
    request.extensions = {QStringLiteral("png"), QStringLiteral("jpg"), QStringLiteral("jpeg"),
                          QStringLiteral("gif"), QStringLiteral("webp")};
    request.context = context_;
    auto choosing = OpenFileDialog::platform().open(std::move(request));
    QStringList chosen;
    try {
        chosen = co_await choosing;
    } catch (...) {
        // The keyboard goes back to the page when the dialog fails as well as when it ends
        // normally, and only then does the error travel on to become a notice.
        if (self) returnKeyboard();
        throw;
    }
    if (!self) co_return;
    returnKeyboard();
    if (chosen.isEmpty()) co_return;
    const std::optional<QString> path = chosen.first();
    // The picture is read and checked off the calling thread. The lambda holds its own copy of the
    // path and touches no member, so it does not depend on the editor staying alive.
    auto reading = runInBackground([file = *path]() { return readPicture(file); });
    const QString uri = co_await reading;
    if (self) script(QStringLiteral("editor.image(") + jsonString(uri) + QStringLiteral(")"));
}

QString WordEditorState::exportFileName(const QString& title) {
    QString name = title;
    // Replaces the characters that Windows does not allow in file names, so the title "A/B: plan"
    // is proposed as "A-B- plan.docx".
    for (const QChar c : QStringLiteral("<>:\"/\\|?*")) name.replace(c, u'-');
    return name + QStringLiteral(".docx");
}

QCoro::Task<void> WordEditorState::exportDocument(boost::json::object message) {
    // Data and pages are checked before the dialog opens, so a malformed message fails before the
    // user has chosen a place.
    boost::json::object data = messageData(message);
    const boost::json::value* pages = message.if_contains("pages");
    if (!pages || !pages->is_array()) throw FormatError(kEditorInvalidPages);
    QStringList list;
    for (const boost::json::value& page : pages->as_array())
        list << (page.is_string() ? fromJson(page.as_string()) : jsonText(page));

    QPointer<WordEditorState> self(this);
    SaveFileDialog::Request request;
    request.title = QStringLiteral("Export Word document");
    request.suggestedName = exportFileName(title_);
    request.extensions = {QStringLiteral("docx")};
    request.context = context_;
    // Only the path is asked for, as the document is built after the choice. Cancelling therefore
    // costs no build, and a failed build leaves an existing file untouched.
    request.chooseOnly = true;
    auto choosing = SaveFileDialog::platform().save(std::move(request));
    std::optional<QString> chosen;
    try {
        chosen = co_await choosing;
    } catch (...) {
        if (self) returnKeyboard();
        throw;
    }
    if (!self) co_return;
    returnKeyboard();
    if (!chosen) co_return;

    auto building = buildWordDocument(std::move(data), std::move(list));
    const QByteArray bytes = co_await building;
    if (bytes.isEmpty()) throw FormatError(QStringLiteral("The Word document could not be assembled."));
    QString path = *chosen;
    // The case of the ending is ignored: "Plan.DOCX" stays as it is, "Plan" becomes "Plan.docx"
    // and "Plan.doc" becomes "Plan.doc.docx".
    if (!path.endsWith(QLatin1String(".docx"), Qt::CaseInsensitive)) path += QStringLiteral(".docx");
    // Written beside the target and renamed over it: a failed write never leaves half a file.
    auto writing = runInBackground([path, bytes]() { writeWholeFile(path, bytes); });
    co_await writing;
    // Building and writing use only locals, so a chosen export is finished even if the editor is
    // destroyed meanwhile. Only the notice depends on it.
    if (self) showEditorNotice(kEditorExported);
}
