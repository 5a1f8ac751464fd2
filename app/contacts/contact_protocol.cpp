/*
 * Translates between the service's JSON and the program's own values, without state or network
 * calls of its own. Pasted invitations are treated leniently: whatever cannot be decoded yields an
 * empty optional, for the caller to word the error. Service replies are treated strictly: a
 * missing or null list means no entries, but a wrong type throws an HttpError and drops the whole
 * reply.
 */
#include "contacts/contact_protocol.h"

#include "contacts/contact_request_message.h"
#include "records/json_read.h"
#include "service/collaboration_protocol.h"
#include "service/http_error.h"

#include <QRegularExpression>
#include <QStringDecoder>
#include <QUrl>

namespace {

QString withoutInvitationPrefix(QString text) {
    static const QString prefix = QStringLiteral("QDC1-");
    if (text.startsWith(prefix, Qt::CaseInsensitive)) text.remove(0, prefix.size());
    return text;
}

}  // namespace

// Accepts a bare code or a link. It picks out the value, undoes percent encoding and Base64, then
// requires valid UTF-8 holding a JSON object.
std::optional<boost::json::object> decodeContactInvitation(const QString& pasted) {
    const QString text = pasted.trimmed();
    static const QRegularExpression inLink(QStringLiteral("[#?]contact=([^&]*)"),
                                           QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = inLink.match(text);
    QString value = match.hasMatch() ? match.captured(1) : withoutInvitationPrefix(text);
    // The prefix is stripped again because in a link it appears inside the captured value,
    // possibly as "QDC1%2D", which is recognisable after percent decoding.
    value = withoutInvitationPrefix(QUrl::fromPercentEncoding(value.toUtf8()));
    // Undoes the URL alphabet and the dropped padding: a 10-character value gets "==" and reaches
    // 12.
    value.replace(u'-', u'+').replace(u'_', u'/');
    while (value.size() % 4 != 0) value += u'=';
    const auto bytes =
        QByteArray::fromBase64Encoding(value.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!bytes || bytes.decoded.isEmpty()) return std::nullopt;
    // In stateless mode a character cut off at the end counts as an error instead of waiting for
    // more input, so a truncated text is refused.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString decoded = utf8(bytes.decoded);
    if (utf8.hasError()) return std::nullopt;
    try {
        boost::json::value json = parseJsonText(decoded.toUtf8());
        if (!json.is_object()) return std::nullopt;
        return std::move(json.as_object());
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

// Lays the record's sharing fields over the job it carries, so the id, origin and statuses come
// from the service rather than from the job's contents.
QList<JobItem> sharedJobsFromReply(const boost::json::object& reply, const QString& personalToken) {
    QList<JobItem> fetched;
    const auto* list = reply.if_contains("jobs");
    if (!list || list->is_null()) return fetched;
    if (!list->is_array()) throw HttpError(invalidServerResponseSentence());
    for (const boost::json::value& element : list->as_array()) {
        if (!element.is_object()) throw HttpError(invalidServerResponseSentence());
        const boost::json::object& record = element.as_object();
        boost::json::object job;
        if (const auto* given = record.if_contains("job"); given && !given->is_null()) {
            if (!given->is_object()) throw HttpError(invalidServerResponseSentence());
            job = given->as_object();
        }
        const std::optional<QString> recordId = jsonTextField(record, "id");
        const std::optional<QString> jobId = jsonTextField(job, "id");
        // The record's id wins whenever it is present, even if blank: "" beside a job id "j1"
        // stays blank and is skipped below. With neither id, the clock supplies one.
        QString id = recordId.value_or(QString());
        if (!recordId) id = jobId.value_or(QString());
        if (!recordId && !jobId)
            id = QStringLiteral("job-") + QString::number(RecordTime::now().microsecondsSinceEpoch());
        // A blank id names no job: it could not be answered, opened or told apart from the
        // next one, so the record is passed over.
        if (id.trimmed().isEmpty()) continue;
        // Any role but "sender", a missing one included, makes the job a received one.
        const bool sent = jsonTextField(record, "role").value_or(QString()) == u"sender";
        job["id"] = json_write::text(id);
        job["sharedId"] = json_write::optionalText(recordId);
        job["syncToken"] = json_write::text(personalToken);
        job["origin"] = sent ? "sent" : "received";
        job["status"] = json_write::text(jsonTextField(record, "status").value_or(QStringLiteral("ready")));
        job["offerStatus"] =
            json_write::text(jsonTextField(record, "offerStatus").value_or(QStringLiteral("pending")));
        // The counterparty stays as the service wrote it for this side: on a received job it is
        // the account that sent it, while the job's own "created by" is whatever the sender wrote.
        fetched.append(JobItem::fromJson(job));
    }
    return fetched;
}

boost::json::object sharedJobForService(const JobItem& job) {
    boost::json::object json = job.toJson();
    // The token in a local job is this account's own, set when the job was fetched, so it is
    // blanked before the job goes out.
    json["syncToken"] = nullptr;
    return json;
}

// The pending elements of a reply's "requests"; an element that is not an object fails.
QList<boost::json::object> pendingNetworkRequests(const boost::json::object& reply) {
    QList<boost::json::object> pending;
    const auto* list = reply.if_contains("requests");
    if (!list || list->is_null()) return pending;
    if (!list->is_array()) throw HttpError(invalidServerResponseSentence());
    for (const boost::json::value& element : list->as_array()) {
        if (!element.is_object()) throw HttpError(invalidServerResponseSentence());
        const auto* status = element.as_object().if_contains("status");
        // A missing, non-text or different status skips the element without an error.
        if (status && status->is_string() && status->as_string() == "pending")
            pending.append(element.as_object());
    }
    return pending;
}

// The polled request wins field by field, and fields found just in the stored entry survive, such
// as a sender token the poll does not repeat.
boost::json::object mergePendingNetworkRequest(const boost::json::object& entry,
                                               const boost::json::object& request) {
    boost::json::object merged = entry;
    for (const auto& member : request) merged[member.key()] = member.value();
    QString kind = jsonTextField(entry, "kind").value_or(QString());
    if (kind.isEmpty()) kind = jsonTextField(request, "kind").value_or(QString());
    if (kind == u"contact" || kind == u"team") {
        const QString polled = contactRequestMessageFrom(request);
        const QString own = contactRequestMessageFrom(entry);
        // The loop above may have replaced a stored message with an empty one. Stored "Hello" and
        // polled "" gives "Hello"; a polled text that is not empty replaces it.
        if (!polled.isEmpty() || !own.isEmpty())
            merged["message"] = json_write::text(!polled.isEmpty() ? polled : own);
    }
    return merged;
}
