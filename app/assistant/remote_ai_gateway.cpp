/*
 * Sends one question to the assistant endpoint and turns the answer into a PellivaneAiTurn, or
 * into a PellivaneAiUnavailable that carries a sentence for the user. respond() builds and
 * measures the body on a worker, posts it, and passes the finished status and body to readReply(),
 * which checks them and calls PellivaneAiTurn::fromJson(). Errors from lower layers are translated
 * at each stage, so the stage that fails decides which sentence is shown. requestBody() and
 * readReply() are static and use no gateway state, which lets respond() work from local copies
 * once it has suspended.
 */
#include "assistant/remote_ai_gateway.h"

#include "records/json_read.h"
#include "core/background.h"

#include <QNetworkAccessManager>
#include <QUrl>

#include <boost/json.hpp>

#include <cmath>
#include <memory>

namespace json = boost::json;

namespace {

const QString kTooLarge = QStringLiteral(
    "The selected attachments are too large together. Remove one or send them in separate messages.");
const QString kOffline = QStringLiteral("Brelt is offline.");
const QString kTooSlow = QStringLiteral("Brelt AI took too long to reply.");
const QString kNotReached = QStringLiteral("Brelt AI could not be reached.");
// Used when the body does not parse to a JSON object; kUnusable covers text that cannot be
// decoded, fields of the wrong form, and failures with no sentence of their own.
const QString kUnreadable = QStringLiteral("Brelt AI returned an unreadable response.");
const QString kNoResponse = QStringLiteral("Brelt AI could not respond.");
const QString kFilesNotRead = QStringLiteral(
    "The Online AI service did not receive the attachments. Its file-reading update still needs to be "
    "enabled.");
const QString kEmpty = QStringLiteral("Brelt AI returned an empty response.");
const QString kUnusable = QStringLiteral("Brelt AI returned an unusable response.");

// An absent key and an explicit null both give an empty string, so callers need a single isEmpty()
// test. Values that are not strings go through textFormOf instead of being rejected here.
QString textOrEmpty(const json::object& o, std::string_view key) {
    const json::value* v = o.if_contains(key);
    return v && !v->is_null() ? json_read::textFormOf(*v) : QString();
}

}  // namespace

json::object PellivaneAiAttachment::toRequestJson() const {
    json::object o;
    o.reserve(3);
    o.emplace("name", json_write::text(name));
    o.emplace("mimeType", json_write::text(mimeType));
    o.emplace("data", json_write::text(data));
    return o;
}

// Lenient except for attachmentsReceived: a value that is not an object gives an empty turn, and
// an action that is not an object is left unset. readReply() later decides whether what remains is
// enough to show.
PellivaneAiTurn PellivaneAiTurn::fromJson(const json::value& json) {
    PellivaneAiTurn turn;
    if (!json.is_object()) return turn;
    const json::object& o = json.get_object();
    turn.reply = textOrEmpty(o, "reply").trimmed();
    if (const json::value* action = o.if_contains("action"); action && action->is_object())
        turn.action = PellivaneAiAction::fromJson(*action);
    turn.model = textOrEmpty(o, "model");
    // Boost.JSON parses an integer as int64 when it fits and as uint64 only above that range, so a
    // parsed uint64 is certainly greater than zero. A count of 0, or a value of another type,
    // leaves the flag false.
    if (const json::value* dropped = o.if_contains("droppedChanges"))
        turn.changesDropped = (dropped->is_int64() && dropped->get_int64() > 0) || dropped->is_uint64();
    if (const json::value* received = o.if_contains("attachmentsReceived");
        received && !received->is_null()) {
        // The number may arrive in three forms. 2 is read as int64, 2.0 arrives as a double and is
        // cut to 2, and a uint64 is capped at INT64_MAX so the cast cannot turn negative. A string
        // or a boolean throws, because readReply() compares this count with the number of files
        // sent.
        if (received->is_int64())
            turn.attachmentsReceived = received->get_int64();
        else if (received->is_uint64())
            turn.attachmentsReceived = qint64(std::min<std::uint64_t>(received->get_uint64(), INT64_MAX));
        else if (received->is_double() && std::isfinite(received->get_double()))
            turn.attachmentsReceived = qint64(std::trunc(received->get_double()));
        else
            throw FormatError(QStringLiteral("The reply's attachmentsReceived is not a number."));
    }
    return turn;
}

json::object PellivaneRemoteAiGateway::requestBody(json::object appData,
                                                   const QList<PellivaneAiAttachment>& attachments,
                                                   json::array conversation, const QString& email,
                                                   const QString& modelPreference, const QString& code,
                                                   const QString& token) {
    json::object body;
    // Room for the six keys that are always written plus the optional attachments.
    body.reserve(7);
    body.emplace("email", json_write::text(email));
    body.emplace("code", json_write::text(code));
    body.emplace("token", json_write::text(token));
    body.emplace("conversation", std::move(conversation));
    body.emplace("appData", std::move(appData));
    body.emplace("modelPreference", json_write::text(modelPreference));
    // Without files the key is left out altogether rather than sent as an empty array.
    if (!attachments.isEmpty()) {
        json::array files;
        files.reserve(std::size_t(attachments.size()));
        for (const PellivaneAiAttachment& file : attachments) files.emplace_back(file.toRequestJson());
        body.emplace("attachments", std::move(files));
    }
    return body;
}

// The checks run in a fixed order: decoding, JSON shape, status, fields, attachment count, then
// content. The shape is tested before the status because the error sentence is read from the
// object, so a 502 with an HTML page reports kUnreadable, not kNoResponse.
PellivaneAiTurn PellivaneRemoteAiGateway::readReply(int status, const QByteArray& bytes,
                                                    qsizetype attachmentsSent) {
    QString text;
    try {
        text = decodeServiceText(bytes);
    } catch (const HttpError&) {
        throw PellivaneAiUnavailable(kUnusable);
    }
    json::value parsed;
    {
        boost::system::error_code ec;
        const QByteArray utf8 = text.toUtf8();
        parsed = json::parse(json::string_view(utf8.constData(), std::size_t(utf8.size())), ec);
        if (ec || !parsed.is_object()) throw PellivaneAiUnavailable(kUnreadable);
    }
    const json::object& reply = parsed.get_object();
    if (status < 200 || status > 299) {
        // The service's own sentence wins when it has one: a 503 with {"error": " Busy "} shows
        // "Busy", while a missing or blank error falls back to kNoResponse.
        const QString error = textOrEmpty(reply, "error").trimmed();
        throw PellivaneAiUnavailable(error.isEmpty() ? kNoResponse : error);
    }
    PellivaneAiTurn turn;
    try {
        turn = PellivaneAiTurn::fromJson(parsed);
    } catch (const FormatError&) {
        throw PellivaneAiUnavailable(kUnusable);
    }
    // The optional is compared as a whole, so a missing count fails just like a wrong one: with 2
    // files sent, both an absent field and a 1 are refused. With no files sent the field is not
    // looked at.
    if (attachmentsSent > 0 && turn.attachmentsReceived != std::optional<qint64>(attachmentsSent))
        throw PellivaneAiUnavailable(kFilesNotRead);
    // An action without text is a valid turn. fromJson() has trimmed the reply, so one made of
    // blanks counts as empty here.
    if (turn.reply.isEmpty() && !turn.action) throw PellivaneAiUnavailable(kEmpty);
    return turn;
}

QCoro::Task<PellivaneAiTurn> PellivaneRemoteAiGateway::respond(std::function<json::object()> appData,
                                                               QList<PellivaneAiAttachment> attachments,
                                                               json::array conversation, QString email,
                                                               QString modelPreference, QString code,
                                                               QString token) const {
    // Copied before the first co_await, because the gateway's address and time limits can be
    // changed while this coroutine is suspended. The file count is also taken now, since the list
    // is moved into the worker below.
    const QString baseUrl = baseUrl_;
    const ServiceTimeouts limits = timeouts;
    const qsizetype fileCount = attachments.size();

    // The whole body is built, encoded and measured away from the UI thread, before any
    // connection is opened.
    std::optional<QByteArray> encoded;
    try {
        // The closure owns its data, as it runs on another thread; it is mutable so that the
        // conversation can be moved on into the body.
        auto building = runInBackground([appData = std::move(appData), attachments = std::move(attachments),
                                         conversation = std::move(conversation), email, modelPreference, code,
                                         token]() mutable -> std::optional<QByteArray> {
            const json::object body = requestBody(appData(), attachments, std::move(conversation), email,
                                                  modelPreference, code, token);
            const std::string text = json::serialize(body);
            // Measured on the serialized text, where base64 turns 3 bytes into 4 characters:
            // 10,500,000 bytes of files alone become 14,000,000 characters, so the other keys
            // would push the body over the limit. A body of exactly the limit still goes out.
            if (qint64(text.size()) > kMaxAssistantRequestBytes) return std::nullopt;
            return QByteArray(text.data(), qsizetype(text.size()));
        });
        encoded = co_await building;
    } catch (const std::exception&) {
        throw PellivaneAiUnavailable(kUnusable);
    }
    if (!encoded) throw PellivaneAiUnavailable(kTooLarge);

    // A client of its own, closed with the request whatever happens.
    auto network = std::make_unique<QNetworkAccessManager>();
    auto call = std::make_unique<ServiceCall>(*network);
    ServiceRequest request;
    request.method = "POST";
    request.url = QUrl(baseUrl + QStringLiteral("/api/assistant"), QUrl::StrictMode);
    request.headers = {{"Content-Type", "application/json; charset=utf-8"},
                       {"accept", "application/json"},
                       {"Content-Length", QByteArray::number(encoded->size())}};
    request.body = *encoded;
    request.hasBody = true;
    request.timeouts = limits;

    ServiceReply reply;
    try {
        auto running = call->run(std::move(request));
        reply = co_await running;
    } catch (const ServiceTransportError& error) {
        // Failures of the connection get a sentence by kind; Other leaves the switch for the
        // general one below.
        switch (error.kind()) {
            case ServiceTransportError::Kind::Socket:
                throw PellivaneAiUnavailable(kOffline);
            case ServiceTransportError::Kind::Timeout:
                throw PellivaneAiUnavailable(kTooSlow);
            case ServiceTransportError::Kind::Unreadable:
            case ServiceTransportError::Kind::Address:
                throw PellivaneAiUnavailable(kNotReached);
            case ServiceTransportError::Kind::Other:
                break;
        }
        throw PellivaneAiUnavailable(kUnusable);
    } catch (const PellivaneAiUnavailable&) {
        // Stands ahead of the general handler so that a sentence already chosen passes through
        // unchanged.
        throw;
    } catch (const std::exception&) {
        throw PellivaneAiUnavailable(kUnusable);
    }
    call->abort();
    // Outside the try block, so the sentence readReply() picks reaches the caller as it is.
    co_return readReply(reply.status, reply.body, fileCount);
}
