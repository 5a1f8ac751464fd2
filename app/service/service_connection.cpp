/*
 * Carries out the HTTP exchanges with the service: JSON requests, streamed uploads, capped
 * downloads and account requests. The first three send the identity headers and register their
 * call for as long as it runs, so that abortAll can cut it and listeners learn when the set of
 * open calls changes. Account requests use a separate network manager and stay outside that set.
 * Collaboration replies pass from the transport through error mapping to decoding and the status
 * check, while the raw variant stops before decoding and account replies return their status to
 * the caller.
 */
#include "service/service_connection.h"

#include "records/errors.h"
#include "service/collaboration_protocol.h"
#include "service/multipart_body.h"

#include <QPointer>
#include <QScopeGuard>

namespace {

const QString kOffline = QStringLiteral("Brelt is offline. Check your internet connection and try again.");
const QString kTooSlow = QStringLiteral("Brelt took too long to respond. Please try again.");
const QString kCouldNotConnect = QStringLiteral("Brelt could not connect.");
const QString kUploadFailed = QStringLiteral("The file could not be uploaded.");
const QString kUploadOffline = QStringLiteral("Brelt is offline. The file was not uploaded.");
const QString kUploadTooSlow = QStringLiteral("The upload took too long. Please try again.");
const QString kDownloadGone = QStringLiteral("The shared file is no longer available.");
const QString kDownloadOffline = QStringLiteral("Brelt is offline. The file could not be downloaded.");
const QString kDownloadTooLarge =
    QStringLiteral("The shared file is larger than 50 MB, so it was not downloaded.");
const QString kUploadUnreadable = QStringLiteral("The file could not be read, so it was not uploaded.");

const QByteArray kJsonType = QByteArrayLiteral("application/json; charset=utf-8");

bool isSuccess(int status) { return status >= 200 && status <= 299; }

QByteArray jsonBytes(const boost::json::value& value) {
    return QByteArray::fromStdString(boost::json::serialize(value));
}

QList<QPair<QByteArray, QByteArray>> identityHeaders(const ServiceIdentity& identity) {
    return {{"X-Brelt-Email", identity.email.toUtf8()}, {"X-Brelt-Token", identity.token.toUtf8()}};
}

// Rethrows a transport failure with the sentence of the transport concerned.
[[noreturn]] void rethrowMapped(const ServiceTransportError& error, const QString& offline,
                                const std::optional<QString>& tooSlow,
                                const std::optional<QString>& unreadable = std::nullopt) {
    // An absent optional sentence means that the caller has no wording for that kind, and the
    // original transport error goes on unchanged. Address and Other failures go on unchanged for
    // every caller.
    switch (error.kind()) {
        case ServiceTransportError::Kind::Socket:
            throw ServiceUnreachableError(offline);
        case ServiceTransportError::Kind::Timeout:
            if (tooSlow) throw ServiceUnreachableError(*tooSlow);
            throw error;
        case ServiceTransportError::Kind::Unreadable:
            if (unreadable) throw HttpError(*unreadable);
            throw error;
        case ServiceTransportError::Kind::Address:
        case ServiceTransportError::Kind::Other:
            throw error;
    }
    // Reached only if the kind matches no case above; without it the function could return, which
    // [[noreturn]] forbids.
    throw error;
}

// The reply object of a collaboration exchange; the body is decoded before the status is
// looked at, so an error page that is not JSON fails with the decoding sentences.
boost::json::object replyObject(const ServiceReply& reply, const QString& fallback) {
    boost::json::object object = decodeCollaborationResponse(decodeServiceText(reply.body), reply.status);
    if (isSuccess(reply.status)) return object;
    // The service's own sentence comes first: a 403 with {"error": "Not allowed"} throws "Not
    // allowed", and a reply without that field throws the fallback.
    throw HttpError(jsonTextField(object, "error").value_or(fallback));
}

}  // namespace

boost::json::object collaborationReplyObject(const ServiceReply& reply) {
    // Uses the same fallback as sendCollaboration, so a raw reply decoded later fails with the
    // same sentences as one decoded at once.
    return replyObject(reply, kCouldNotConnect);
}

ServiceConnection::ServiceConnection(const QString& baseUrl, QObject* parent)
    : QObject(parent), baseUrl_(normaliseServiceBaseUrl(baseUrl)) {
    // Only the transports' own time-outs apply; Qt's transfer time-out would also cut a
    // slow but steady body.
    collaborationNetwork_.setTransferTimeout(0);
    accountNetwork_.setTransferTimeout(0);
}

// Aborting here, in the destructor's body, means the members still exist: a call that unregisters
// itself in response still finds openCalls_.
ServiceConnection::~ServiceConnection() { abortAll(); }

QUrl ServiceConnection::urlFor(const QString& path) const {
    // The two parts are joined as plain text and no slash is added between them.
    return QUrl(baseUrl_ + path, QUrl::TolerantMode);
}

void ServiceConnection::registerCall(ServiceCall* call) {
    // The set does not own the calls. Each lives inside a running coroutine, which has to take its
    // pointer out again before the call is destroyed.
    openCalls_.insert(call);
    emit openClientsChanged();
}

void ServiceConnection::unregisterCall(ServiceCall* call) {
    // The signal goes out only when the call was really in the set, so a repeated removal stays
    // silent.
    if (openCalls_.remove(call)) emit openClientsChanged();
}

void ServiceConnection::abortAll() {
    // Works on a copy, because an aborted call may unregister itself at once and change the set
    // during the loop.
    const QList<ServiceCall*> calls(openCalls_.cbegin(), openCalls_.cend());
    for (ServiceCall* call : calls) call->abort();
}

QCoro::Task<boost::json::object> ServiceConnection::sendCollaboration(QString method, QString path,
                                                                      std::optional<boost::json::value> body,
                                                                      ServiceIdentity identity) {
    auto sending =
        sendCollaborationReply(std::move(method), std::move(path), std::move(body), std::move(identity));
    const ServiceReply reply = co_await sending;
    // Status and body are judged only here; sendCollaborationReply returns a reply with an error
    // status like any other.
    co_return replyObject(reply, kCouldNotConnect);
}

QCoro::Task<ServiceReply> ServiceConnection::sendCollaborationRaw(QString method, QString path,
                                                                  ServiceIdentity identity) {
    // Hands on the inner task as it is, so the caller receives the body undecoded and must look at
    // the status or use collaborationReplyObject.
    return sendCollaborationReply(std::move(method), std::move(path), std::nullopt, std::move(identity));
}

QCoro::Task<ServiceReply> ServiceConnection::sendCollaborationReply(QString method, QString path,
                                                                    std::optional<boost::json::value> body,
                                                                    ServiceIdentity identity) {
    ServiceCall call(collaborationNetwork_);
    registerCall(&call);
    // The connection may end while the request waits (its owner is destroyed).
    const QPointer<ServiceConnection> self(this);
    // Declared after the call and the guard pointer, so it is destroyed before them: on return and
    // on exception alike, the call is still alive when its pointer leaves the set.
    const auto unregister = qScopeGuard([&] {
        if (self) unregisterCall(&call);
    });

    ServiceRequest request;
    request.method = method.toUtf8();
    request.url = urlFor(path);
    request.timeouts = timeouts_.collaboration;
    request.headers = {{"Accept", "application/json"}};
    request.headers += identityHeaders(identity);
    // Tests whether a body was given, not what it holds: a JSON null counts as a body and is sent
    // as the text null.
    if (body) {
        request.headers.append({"Content-Type", kJsonType});
        request.body = jsonBytes(*body);
        request.hasBody = true;
    }
    ServiceReply reply;
    try {
        auto sent = call.run(std::move(request));
        reply = co_await sent;
    } catch (const ServiceTransportError& error) {
        // Always throws, so the return below is reached only with a reply that arrived.
        rethrowMapped(error, kOffline, kTooSlow, invalidServerResponseSentence());
    }
    co_return reply;
}

QCoro::Task<boost::json::object> ServiceConnection::sendUpload(QList<QPair<QString, QString>> fields,
                                                               QString filePath, QString fileName,
                                                               QString path, QByteArray boundary,
                                                               ServiceIdentity identity) {
    ServiceCall call(collaborationNetwork_);
    registerCall(&call);
    // The connection may end while the request waits (its owner is destroyed).
    const QPointer<ServiceConnection> self(this);
    const auto unregister = qScopeGuard([&] {
        if (self) unregisterCall(&call);
    });

    // The request holds only a pointer to this device, so it must stay alive until the transfer
    // ends; as a local of the coroutine it survives the await.
    MultipartFileBody body(boundary, fields, filePath, fileName);
    // Opening has to come before the headers, because body.size() counts the file only once it is
    // open. A file that cannot be read fails here, before anything is sent, and the guard above
    // still unregisters the call.
    if (!body.open(QIODevice::ReadOnly)) throw FileSystemError(kUploadUnreadable, filePath);

    ServiceRequest request;
    request.method = "POST";
    request.url = urlFor(path);
    request.timeouts = timeouts_.upload;
    request.headers = identityHeaders(identity);
    request.headers.append({"Content-Type", body.contentType()});
    // The length covers the whole multipart body, not just the file: a head of 200 bytes, a file
    // of 1000 and a closing of 40 announce 1240.
    request.headers.append({"Content-Length", QByteArray::number(body.size())});
    request.bodyDevice = &body;
    ServiceReply reply;
    try {
        auto sent = call.run(std::move(request));
        reply = co_await sent;
    } catch (const ServiceTransportError& error) {
        rethrowMapped(error, kUploadOffline, kUploadTooSlow, invalidServerResponseSentence());
    }
    co_return replyObject(reply, kUploadFailed);
}

QCoro::Task<qint64> ServiceConnection::download(QString path, ServiceIdentity identity, QIODevice& sink,
                                                qint64 limit) {
    // The sink is taken by reference, so the caller must keep it alive until the task has
    // finished.
    ServiceCall call(collaborationNetwork_);
    registerCall(&call);
    // The connection may end while the request waits (its owner is destroyed).
    const QPointer<ServiceConnection> self(this);
    const auto unregister = qScopeGuard([&] {
        if (self) unregisterCall(&call);
    });

    ServiceRequest request;
    request.method = "GET";
    request.url = urlFor(path);
    request.timeouts = timeouts_.download;
    request.headers = identityHeaders(identity);
    ServiceCall::Download result;
    try {
        auto sent = call.runDownload(std::move(request), sink, limit);
        result = co_await sent;
    } catch (const ServiceTransportError& error) {
        // No sentence is given for time-outs or unreadable replies, so both leave as the original
        // transport error; only a lost connection gets the download wording.
        rethrowMapped(error, kDownloadOffline, std::nullopt);
    }
    // The status is tested before the size, so an oversized error page is reported as a missing
    // file. Every status outside 200 to 299 gives this one sentence, whether 404 or 500.
    if (!isSuccess(result.status)) throw HttpError(kDownloadGone);
    if (result.oversize) throw HttpError(kDownloadTooLarge);
    co_return result.bytes;
}

QCoro::Task<std::pair<int, boost::json::object>> ServiceConnection::sendAccount(
    QString method, QString path, std::optional<boost::json::value> body, QString sessionToken) {
    // Not registered: a reset or the end of the state does not cut an account request.
    ServiceCall call(accountNetwork_);
    ServiceRequest request;
    request.method = method.toUtf8();
    request.url = urlFor(path);
    request.timeouts = timeouts_.account;
    request.headers = {{"Accept", "application/json"}, {"X-Brelt-Client", "native"}};
    // Without a session the header is left out altogether, rather than sent with an empty token.
    if (!sessionToken.isEmpty()) request.headers.append({"Authorization", "Bearer " + sessionToken.toUtf8()});
    if (body) {
        request.headers.append({"Content-Type", kJsonType});
        request.body = jsonBytes(*body);
        request.hasBody = true;
    }
    // There is no mapping around this await: transport failures reach the caller with their own
    // kind and message, unlike those of the collaboration requests.
    auto sent = call.run(std::move(request));
    const ServiceReply reply = co_await sent;
    const QString text = decodeServiceText(reply.body);
    // An empty body is not valid JSON, so it is answered with an empty object before parsing; the
    // caller still gets the status.
    if (text.isEmpty()) co_return std::pair{reply.status, boost::json::object()};
    boost::json::value value = parseJsonText(text.toUtf8());
    // Valid JSON of another shape, such as a list or a bare string, is refused here, because
    // as_object needs an object. The status is not judged: a 401 with an object body returns
    // normally as a pair.
    if (!value.is_object()) throw FormatError(QStringLiteral("Unexpected response shape"));
    co_return std::pair{reply.status, std::move(value.as_object())};
}
