// The pure steps of a contact pass: reading one contact's replies and merging a pass into the
// lists as they are now. Nothing here touches the state, so the readers can be fuzzed alone.

#include "contacts/contact_sync.h"

#include "records/errors.h"
#include "records/json_read.h"
#include "records/record_ids.h"
#include "service/collaboration_protocol.h"

#include <QCryptographicHash>
#include <QHash>
#include <QSet>

#include <boost/json.hpp>

#include <cmath>

namespace json = boost::json;

namespace {

// Put before the peer's name in readContactJobs to form the team name of that contact's jobs, so a
// peer called Ann gives "Direct · Ann".
const QString kDirectPrefix = QStringLiteral("Direct · ");

json::value textValue(const QString& text) { return json_write::text(text); }

// The objects of a reply's list; a missing or null list is empty, anything else that is not a
// list of objects makes the reply unreadable.
const json::array* objectList(const json::object& reply, std::string_view key) {
    // The returned pointer points into the reply, so it holds only while the reply lives. Every
    // element is checked before returning, which is why callers use get_object() without a check
    // of their own.
    const json::value* v = reply.if_contains(key);
    if (!v || v->is_null()) return nullptr;
    if (!v->is_array()) throw FormatError(invalidServerResponseSentence());
    for (const json::value& element : v->get_array())
        if (!element.is_object()) throw FormatError(invalidServerResponseSentence());
    return &v->get_array();
}

// A present, non-null value's text form, or none.
std::optional<QString> presentText(const json::object& o, std::string_view key) {
    // An empty string counts as present. A caller's value_or() default therefore replaces a
    // missing or null field but not an empty one.
    const json::value* v = o.if_contains(key);
    if (!v || v->is_null()) return std::nullopt;
    return jsonValueText(*v);
}

// Stricter than presentText: a number or other non-string value gives none instead of its text
// form.
std::optional<QString> stringOnly(const json::object& o, std::string_view key) {
    const json::value* v = o.if_contains(key);
    if (!v || !v->is_string()) return std::nullopt;
    return json_read::toQString(v->get_string());
}

// The lenient counterpart of objectList: a value that is no array gives an empty list and
// non-string elements are dropped, so one odd entry doesn't cost the rest.
QList<QString> stringList(const json::object& o, std::string_view key) {
    QList<QString> out;
    const json::value* v = o.if_contains(key);
    if (!v || !v->is_array()) return out;
    for (const json::value& element : v->get_array())
        if (element.is_string()) out.append(json_read::toQString(element.get_string()));
    return out;
}

// These fields decide whether mergePass reports a thread as changed. A field left out here can
// differ without threadsChanged being set.
bool sameMessage(const TeamMessage& a, const TeamMessage& b) {
    return a.id == b.id && a.sender == b.sender && a.senderEmail == b.senderEmail &&
           a.channelId == b.channelId && a.replyTo == b.replyTo && a.body == b.body && a.sentAt == b.sentAt;
}

// Compares position by position, so the same messages in another order count as a change.
bool sameThread(const QList<TeamMessage>& a, const QList<TeamMessage>& b) {
    if (a.size() != b.size()) return false;
    for (qsizetype i = 0; i < a.size(); ++i)
        if (!sameMessage(a[i], b[i])) return false;
    return true;
}

}  // namespace

// Builds the read mark of a message: contact "c1" and message "m1" give "contact-message:c1:m1".
// Having the contact in it keeps equal message ids of two contacts apart. Read marks are stored
// and compared as this text, so another format would make messages already read look unread.
QString inboxContactMessageId(const QString& contactId, const QString& messageId) {
    return QStringLiteral("contact-message:") + contactId + QLatin1Char(':') + messageId;
}

// Accepts ISO text, a number, or a number written as text. ISO text is tried first and returns at
// once, so the range checks below apply to numeric values only.
std::optional<RecordTime> inboxDate(const json::value& value) {
    double number = 0;
    if (value.is_string()) {
        const QString text = json_read::toQString(value.get_string());
        if (const auto parsed = RecordTime::parseIso(text)) return parsed->toUtc();
        bool ok = false;
        number = text.trimmed().toDouble(&ok);
        if (!ok) return std::nullopt;
    } else if (value.is_number()) {
        number = value.to_number<double>();
    } else {
        return std::nullopt;
    }
    // Text such as "nan" or "inf" can parse as a double, so finiteness is checked here. Zero and
    // negative numbers count as no date.
    if (!std::isfinite(number) || number <= 0) return std::nullopt;
    // Numbers below 100,000,000,000 are read as seconds, larger ones as milliseconds: 1700000000
    // becomes 1700000000000, while 1700000000000 stays as it is.
    const double millis = number < 100000000000.0 ? number * 1000.0 : number;
    // The bound also protects the conversion below: 8.64e15 milliseconds are 8.64e18 microseconds,
    // which still fits a signed 64-bit integer.
    if (millis > 8640000000000000.0) return std::nullopt;
    return RecordTime::fromMicrosecondsSinceEpoch(std::int64_t(std::llround(millis * 1000.0)), true);
}

// ---- Reading one contact's replies -------------------------------------------------------

QString ContactSync::legacyMessageId(const QString& contactId, const json::object& message) {
    // A missing field becomes null, so the array below has five places whatever the message lacks,
    // and a missing field hashes like a null one.
    const auto field = [&](std::string_view key) -> json::value {
        const json::value* v = message.if_contains(key);
        return v ? *v : json::value(nullptr);
    };
    // The fields and their order are part of the id. Changing either gives the same message a new
    // id, and its stored e-mail and read mark would no longer be found.
    json::array key{textValue(contactId), field("authorEmail"), field("authorName"), field("createdAt"),
                    field("body")};
    const std::string compact = json::serialize(key);
    // The byte array borrows the string's memory without copying, so compact must outlive the hash
    // call. The id is the prefix plus 64 hex digits, the same on every pass as long as the five
    // values stay the same.
    const QByteArray digest = QCryptographicHash::hash(
        QByteArray::fromRawData(compact.data(), qsizetype(compact.size())), QCryptographicHash::Sha256);
    return QStringLiteral("legacy-") + QString::fromLatin1(digest.toHex());
}

QList<TeamMessage> ContactSync::readContactMessages(const QString& contactId, const json::object& reply,
                                                    const QList<TeamMessage>& stored) {
    // Builds the whole thread anew in the reply's order. The stored thread serves only to fill in
    // e-mail addresses the reply leaves out, and a reply without messages gives an empty thread.
    QList<TeamMessage> thread;
    const json::array* list = objectList(reply, "messages");
    if (!list) return thread;
    // Built only when a message arrives without its author's e-mail.
    std::optional<QHash<QString, QString>> storedEmails;
    // Gives an empty address for an id the stored thread doesn't hold. The table is built on the
    // first call and reused for later messages.
    const auto storedEmail = [&](const QString& id) {
        if (!storedEmails) {
            storedEmails.emplace();
            for (const TeamMessage& m : stored) storedEmails->insert(m.id, m.senderEmail);
        }
        return storedEmails->value(id);
    };
    thread.reserve(qsizetype(list->size()));
    for (const json::value& element : *list) {
        const json::object& o = element.get_object();
        TeamMessage m;
        const std::optional<QString> id = presentText(o, "id");
        // A blank id is replaced by the hashed one. A usable id is kept exactly as received,
        // untrimmed, since it is compared with stored ids and read marks.
        m.id = id && !id->trimmed().isEmpty() ? *id : legacyMessageId(contactId, o);
        const QString email = presentText(o, "authorEmail").value_or(QString()).trimmed();
        // Must come after the id is settled, because the stored address is looked up by it.
        m.senderEmail = !email.isEmpty() ? email : storedEmail(m.id);
        m.sender = presentText(o, "authorName").value_or(QStringLiteral("Contact"));
        m.body = presentText(o, "body").value_or(QString());
        const json::value* created = o.if_contains("createdAt");
        const std::optional<RecordTime> sent = created ? inboxDate(*created) : std::nullopt;
        // A missing or unreadable date becomes the epoch instead of failing the message, so it
        // stays in the thread with time 0.
        m.sentAt = RecordTime::fromMicrosecondsSinceEpoch(sent ? sent->microsecondsSinceEpoch() : 0, false);
        m.channelId = QStringLiteral("general");
        m.replyTo.clear();
        thread.append(std::move(m));
    }
    return thread;
}

ContactChannel ContactSync::contactFromMembers(const ContactChannel& contact, const json::object& reply,
                                               const QString& accountEmail) {
    // Finds the other person as the first member whose e-mail differs from the account's, ignoring
    // case. A member without an e-mail compares as empty text and so counts as the other person
    // when the account has an address.
    const QString self = accountEmail.toLower();
    const json::array* list = objectList(reply, "members");
    const json::object* peer = nullptr;
    if (list)
        for (const json::value& element : *list) {
            const json::object& member = element.get_object();
            const json::value* profile = member.if_contains("profile");
            // Tested for each member, even after the peer is found, so a malformed profile
            // anywhere in the list makes the reply unreadable.
            if (profile && !profile->is_null() && !profile->is_object())
                throw FormatError(invalidServerResponseSentence());
            if (!peer && presentText(member, "email").value_or(QString()).toLower() != self) peer = &member;
        }
    // With nobody but the account itself in the list, or no list at all, the contact goes to
    // pending.
    if (!peer) return contact.copyWith({.status = QStringLiteral("pending")});
    // As copyWith would, but without copying the old and the new profile over each other.
    ContactChannel updated;
    // Every field to be kept has to be copied here by hand; one that is forgotten falls back to
    // its default. The old profile is left out on purpose: a peer without a profile object ends up
    // with the default one.
    updated.id = contact.id;
    updated.token = contact.token;
    updated.memberToken = contact.memberToken;
    updated.role = contact.role;
    updated.invitedEmail = contact.invitedEmail;
    // The old name or address stays only when the reply's is missing or null; an empty string
    // replaces it.
    updated.peerName = presentText(*peer, "name").value_or(contact.peerName);
    updated.peerEmail = presentText(*peer, "email").value_or(contact.peerEmail);
    updated.status = QStringLiteral("connected");
    if (const json::value* profile = peer->if_contains("profile"); profile && profile->is_object())
        updated.peerProfile = profile->get_object();
    return updated;
}

QList<JobItem> ContactSync::readContactJobs(const ContactChannel& contact, const json::object& reply) {
    QList<JobItem> jobs;
    const json::array* list = objectList(reply, "jobs");
    if (!list) return jobs;
    const QString teamName = kDirectPrefix + contact.peerName;
    jobs.reserve(qsizetype(list->size()));
    for (const json::value& element : *list) {
        // A copy, because the fields below are overwritten and the reply is const.
        json::object job = element.get_object();
        // Whatever team the job names is replaced by this contact. mergePass relies on it: it
        // finds the jobs to replace by comparing teamId with the synced contact ids.
        job["teamId"] = textValue(contact.id);
        job["teamName"] = textValue(teamName);
        job["origin"] = "team";
        // A job without a body takes its HTML in that place, or an empty string when it has
        // neither. An empty body that is present is kept.
        if (const json::value* body = job.if_contains("documentBody"); !body || body->is_null()) {
            const json::value* html = job.if_contains("documentHtml");
            job["documentBody"] = html ? *html : json::value(json::string());
        }
        try {
            jobs.append(JobItem::fromJson(job));
            continue;
        } catch (const BreltError&) {}
        // The job reader refused it: what can be read still shows, so the job is not lost.
        JobItem minimal;
        // Starts from the same edited copy, with each field read by its own type: a title that is
        // a number, say, falls back to "Shared Job". A job without an id gets a newly made one.
        minimal.id = presentText(job, "id").value_or(makeId(u"job"));
        minimal.title = stringOnly(job, "title").value_or(QStringLiteral("Shared Job"));
        minimal.description = stringOnly(job, "description").value_or(QString());
        minimal.status = stringOnly(job, "status").value_or(QStringLiteral("ready"));
        if (const json::value* price = job.if_contains("price"); price && price->is_number())
            minimal.price = price->to_number<double>();
        minimal.createdByName = stringOnly(job, "createdByName");
        minimal.createdByEmail = stringOnly(job, "createdByEmail");
        minimal.assigneeNames = stringList(job, "assigneeNames");
        minimal.assigneeEmails = stringList(job, "assigneeEmails");
        if (const auto created = stringOnly(job, "createdAt"))
            minimal.createdAt = RecordTime::parseIso(*created);
        if (const auto updated = stringOnly(job, "updatedAt"))
            minimal.updatedAt = RecordTime::parseIso(*updated);
        minimal.origin = QStringLiteral("team");
        minimal.priority = QStringLiteral("normal");
        minimal.approvalStatus = QStringLiteral("not_required");
        // Set directly because this job bypasses fromJson; without it the next full merge would
        // not recognise the job as this contact's.
        minimal.teamId = contact.id;
        minimal.teamName = teamName;
        jobs.append(std::move(minimal));
    }
    return jobs;
}

// ---- Committing a pass --------------------------------------------------------------------

ContactSync::Committed ContactSync::mergePass(PassResult pass, bool full,
                                              const QList<ContactChannel>& contacts,
                                              const QMap<QString, QList<TeamMessage>>& directMessages,
                                              const QList<JobItem>& jobs,
                                              const QStringList& readNotificationIds,
                                              const QStringList& openConversations,
                                              const AccountProfile& profile) {
    // The pass is taken by value so its threads, contacts and jobs can be moved out. The lists
    // passed beside it are the current ones, and results for a contact no longer among them are
    // dropped through known.
    Committed out;
    QSet<QString> known;
    known.reserve(contacts.size());
    for (const ContactChannel& c : contacts) known.insert(c.id);
    QSet<QString> synced;
    for (const QString& id : pass.synced)
        if (known.contains(id)) synced.insert(id);

    out.contacts = contacts;
    // Contact details and jobs are taken over only on a full pass; threads and read marks are
    // merged on either kind.
    if (full)
        for (ContactChannel& c : out.contacts)
            if (const auto it = pass.updated.find(c.id); it != pass.updated.end()) c = std::move(it.value());

    out.directMessages = directMessages;
    for (auto it = pass.threads.begin(); it != pass.threads.end(); ++it) {
        if (!known.contains(it.key())) continue;
        // The comparison has to come before the move below empties the new thread. Once one thread
        // differs the rest are not compared. An empty thread for a contact that had none is no
        // change.
        if (!out.threadsChanged && !sameThread(it.value(), directMessages.value(it.key())))
            out.threadsChanged = true;
        out.directMessages.insert(it.key(), std::move(it.value()));
    }

    out.readNotificationIds = readNotificationIds;
    QSet<QString> marked(readNotificationIds.cbegin(), readNotificationIds.cend());
    // Runs on the merged threads, so messages that arrived in this pass for an open conversation
    // are marked read at once. The person's own messages get no mark.
    for (const QString& id : openConversations) {
        if (!known.contains(id)) continue;
        for (const TeamMessage& m : out.directMessages.value(id)) {
            if (m.isFrom(profile)) continue;
            const QString mark = inboxContactMessageId(id, m.id);
            if (marked.contains(mark)) continue;
            marked.insert(mark);
            out.readNotificationIds.append(mark);
        }
    }
    // Marks are only ever appended, so a different size is enough to show a change.
    out.readMarksChanged = out.readNotificationIds.size() != readNotificationIds.size();

    if (full) {
        out.jobs.reserve(jobs.size());
        // Jobs without a team, or of a team not synced in this pass, stay in their order. Those of
        // a synced contact are dropped and replaced by the pass's list below, so a job that left
        // the reply disappears here too.
        for (const JobItem& j : jobs)
            if (!j.teamId || !synced.contains(*j.teamId)) out.jobs.append(j);
        for (const QString& id : pass.synced)
            if (known.contains(id)) out.jobs.append(std::move(pass.jobs[id]));
    } else {
        out.jobs = jobs;
    }
    return out;
}
