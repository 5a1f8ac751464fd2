/*
 * Turns the stored feeds of the app (decided requests, activity items, job offers, contact and
 * team requests, private messages) into one list of inbox entries, and filters, orders, labels and
 * counts them. Building runs in fixed steps over a map keyed by entry id: decided requests go in
 * first, and their ids keep the same requests from being listed again as pending. Pending requests
 * follow, then the activity items that no entry already stands for, then one entry per
 * conversation, and a last sort puts the newest first. The stored JSON is read leniently, so a
 * missing or mistyped text reads as empty and usually gets a fallback. An answered entry is
 * written out as a history record, which a later build reads back as a decided entry.
 */
#include "inbox/inbox_entries.h"

#include "records/errors.h"
#include "records/json_read.h"
#include "teams/team_codes.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <array>

namespace json = boost::json;

namespace {

// ---- names -------------------------------------------------------------------------------

template <class E, std::size_t N>
std::optional<E> fromName(const std::array<const char16_t*, N>& names, const QString& name) {
    // The position in the table becomes the enumerator's value, so each table has to list its
    // names in the order of its enum. The comparison is exact, including case, and an unknown name
    // gives no value rather than a default; callers choose their own.
    for (std::size_t i = 0; i < N; ++i)
        if (name == QStringView(names[i])) return static_cast<E>(i);
    return std::nullopt;
}

// These names are written into history records and read back from them by name. Renaming one makes
// older records fall back to the updates tab or the activity kind; reordering them without the
// enum gives entries the wrong name.
constexpr std::array<const char16_t*, 6> categoryNames{u"all",      u"jobs",     u"teams",
                                                       u"contacts", u"messages", u"updates"};
constexpr std::array<const char16_t*, 6> kindNames{u"jobRequest",     u"teamRequest",   u"contactRequest",
                                                   u"teamInvitation", u"directMessage", u"activity"};
constexpr std::array<const char16_t*, 3> originNames{u"collaboration", u"example", u"welcome"};
constexpr std::array<const char16_t*, 3> viewNames{u"all", u"needsReply", u"unread"};

// ---- lenient readers ---------------------------------------------------------------------

// The trimmed text of a value that is a text; anything else reads as empty.
QString textOf(const json::value* v) {
    if (!v || !v->is_string()) return {};
    return json_read::toQString(v->get_string()).trimmed();
}
QString textOf(const json::object& o, std::string_view key) { return textOf(o.if_contains(key)); }
// Text that is blank after trimming counts as missing, so a stored value of spaces also gives the
// fallback.
QString textOr(const json::object& o, std::string_view key, const QString& fallback) {
    QString t = textOf(o, key);
    return t.isEmpty() ? fallback : t;
}

// The map under a key, or an empty map; read in place, as every item of the feed is read on
// every build.
const json::object& mapOf(const json::object& o, std::string_view key) {
    // The shared empty object lets the function return a reference in both cases. The result
    // points into `o` when the key holds an object, so it must not outlive `o`.
    static const json::object none;
    const json::value* v = o.if_contains(key);
    return v && v->is_object() ? v->get_object() : none;
}

std::optional<RecordTime> dateOf(const json::object& o, std::string_view key) {
    const json::value* v = o.if_contains(key);
    return v ? inboxDate(*v) : std::nullopt;
}

// The order of the arguments is the order of preference. Nothing is trimmed here, so a text of
// spaces counts as present unless the caller trimmed it.
QString firstNonEmpty(std::initializer_list<QString> texts) {
    for (const QString& t : texts)
        if (!t.isEmpty()) return t;
    return {};
}

// The key under which a job is matched with history records and activity items. A job without a
// shared id, or with an empty one, goes by its own id, so the key can be built for either sort of
// job.
QString sharedKeyOf(const JobItem& job) {
    return job.sharedId && !job.sharedId->isEmpty() ? *job.sharedId : job.id;
}

// An answered entry sorts by the time of its answer, not of its arrival, so it moves up when it is
// decided. An entry with neither time counts as the epoch and so lands behind everything dated
// later.
qint64 sortTime(const InboxEntry& e) {
    const std::optional<RecordTime>& t = e.respondedAt ? e.respondedAt : e.createdAt;
    if (!t) return 0;
    const std::int64_t micros = t->microsecondsSinceEpoch();
    // Whole milliseconds, rounded down also before the epoch.
    return micros >= 0 ? micros / 1000 : -((-micros + 999) / 1000);
}

// Insertion-ordered map from key to entry; putting an existing key replaces its entry in place.
class EntryMap {
public:
    void reserve(qsizetype n) {
        entries_.reserve(n);
        index_.reserve(n);
    }
    bool contains(const QString& key) const { return index_.contains(key); }
    void put(InboxEntry entry) {
        // The id is looked up and indexed before the entry is moved away, because the move may
        // leave it empty. A replaced entry keeps its position, so the positions held in the index
        // stay valid.
        const auto found = index_.constFind(entry.id);
        if (found != index_.constEnd()) {
            entries_[*found] = std::move(entry);
            return;
        }
        // The current size is the position the entry is about to get, so this has to come before
        // the append.
        index_.insert(entry.id, entries_.size());
        entries_.append(std::move(entry));
    }
    // Empties the list but leaves the index as it was, so the map must not be used after this
    // call.
    QList<InboxEntry> take() { return std::move(entries_); }

private:
    QList<InboxEntry> entries_;
    QHash<QString, qsizetype> index_;
};

QSet<QString> setOf(const QStringList& list) { return QSet<QString>(list.cbegin(), list.cend()); }

// The tab of an activity item, by what its kind mentions.
InboxCategory activityCategoryOf(const QString& kind) {
    // The first match wins, so the order of the tests matters: a kind that mentions both a job and
    // a team goes to jobs. For example, "shared_job_received" goes to jobs, "team_invite" to teams
    // and "contact_message" to contacts.
    if (kind.contains(u"job")) return InboxCategory::jobs;
    if (kind.contains(u"team")) return InboxCategory::teams;
    if (kind.contains(u"contact") || kind.contains(u"client")) return InboxCategory::contacts;
    return InboxCategory::updates;
}

}  // namespace

// The enum value indexes the table directly with no range check, so a value cast from a stored
// number must be checked before it gets here.
QString inboxCategoryName(InboxCategory c) { return QString::fromUtf16(categoryNames[std::size_t(c)]); }
QString inboxEntryKindName(InboxEntryKind k) { return QString::fromUtf16(kindNames[std::size_t(k)]); }
QString inboxEntryOriginName(InboxEntryOrigin o) { return QString::fromUtf16(originNames[std::size_t(o)]); }
QString inboxViewName(InboxView v) { return QString::fromUtf16(viewNames[std::size_t(v)]); }
std::optional<InboxCategory> inboxCategoryFromName(const QString& name) {
    return fromName<InboxCategory>(categoryNames, name);
}
std::optional<InboxEntryKind> inboxEntryKindFromName(const QString& name) {
    return fromName<InboxEntryKind>(kindNames, name);
}
std::optional<InboxView> inboxViewFromName(const QString& name) {
    return fromName<InboxView>(viewNames, name);
}

// ---- getters -----------------------------------------------------------------------------

RequestMessageParts InboxEntry::messageParts() const { return parseRequestMessage(body); }

// A private message is free text, so its body is not parsed for the structure of a request;
// anything in it that looks like a link section stays part of the text. For other kinds the body
// is parsed again on each call, and so it is in `displayBody`.
QList<RequestLink> InboxEntry::sharedLinks() const {
    if (kind == InboxEntryKind::directMessage) return {};
    return messageParts().links;
}

QString InboxEntry::displayBody() const {
    if (kind == InboxEntryKind::directMessage) return body;
    return messageParts().message;
}

// The tests run from strongest to weakest: an entry that awaits a reply says so whatever its
// status, and a decision hides the read state. An invitation to a team the user already belongs to
// has status "accepted" and needs no reply, so it shows "Accepted".
QString InboxEntry::statusLabel() const {
    if (origin == InboxEntryOrigin::welcome)
        return status == u"read" ? QStringLiteral("Read") : QStringLiteral("Welcome");
    if (needsReply) return QStringLiteral("Needs your reply");
    if (status == u"accepted") return QStringLiteral("Accepted");
    if (status == u"declined") return QStringLiteral("Declined");
    return unread ? QStringLiteral("Unread") : QStringLiteral("Read");
}

// Words the outcome by kind and treats every status but "declined" as accepted, so it is meant for
// an entry that has been decided. Kinds that cannot be answered leave the switch and read "Read".
QString InboxEntry::decisionLabel() const {
    if (status == u"declined") return QStringLiteral("Declined");
    switch (kind) {
        case InboxEntryKind::jobRequest:
            return QStringLiteral("Job accepted");
        case InboxEntryKind::teamRequest:
            return QStringLiteral("Request approved");
        case InboxEntryKind::contactRequest:
            return QStringLiteral("Contact added");
        case InboxEntryKind::teamInvitation:
            return QStringLiteral("Team joined");
        case InboxEntryKind::directMessage:
        case InboxEntryKind::activity:
            break;
    }
    return QStringLiteral("Read");
}

QString InboxEntry::kindLabel() const {
    // The origin is tested before the kind, so a welcome entry gets its own label whichever kind
    // it carries.
    if (origin == InboxEntryOrigin::welcome) return QStringLiteral("Getting started");
    switch (kind) {
        case InboxEntryKind::jobRequest:
            return QStringLiteral("Job request");
        case InboxEntryKind::teamRequest:
            return QStringLiteral("Team join request");
        case InboxEntryKind::contactRequest:
            return QStringLiteral("Contact request");
        case InboxEntryKind::teamInvitation:
            return QStringLiteral("Team invitation");
        case InboxEntryKind::directMessage:
            return QStringLiteral("Direct message");
        case InboxEntryKind::activity:
            break;
    }
    return QStringLiteral("Activity update");
}

bool InboxEntry::matches(const QString& query) const { return matchesLowered(query.trimmed().toLower()); }

// Expects a query already trimmed and lowered; one with a capital letter would match nothing,
// since the fields are lowered before comparing. `filterInboxPositions` prepares the query once
// and calls this for each entry, while `matches` does both for a single one. An empty query
// matches everything.
bool InboxEntry::matchesLowered(const QString& q) const {
    if (q.isEmpty()) return true;
    for (const QString* field : {&title, &body, &senderName, &senderEmail, &targetName})
        if (field->toLower().contains(q)) return true;
    // The visible kind label is searched too, so "team inv" finds every team invitation even when
    // no other field holds those words.
    return kindLabel().toLower().contains(q);
}

// Step 1 of `buildInboxEntries` reads these keys back, so a key renamed here must be renamed
// there. That step takes just "accepted" and "declined" as `decided`; a record with another status
// is passed over and the request can appear as pending again. The job and the request are not
// stored: the job is found again through "sourceId".
json::object InboxEntry::historyRecord(const QString& decided, const RecordTime& decidedAt) const {
    json::object o;
    // The full entry id with its kind prefix is stored, not the bare request id, because later
    // builds compare it with the keys they form for pending requests.
    o["id"] = json_write::text(id);
    o["category"] = json_write::text(inboxCategoryName(category));
    o["kind"] = json_write::text(inboxEntryKindName(kind));
    o["title"] = json_write::text(title);
    o["body"] = json_write::text(body);
    o["senderName"] = json_write::text(senderName);
    o["senderEmail"] = json_write::text(senderEmail);
    o["targetName"] = json_write::text(targetName);
    o["createdAt"] = json_write::optionalDate(createdAt);
    o["respondedAt"] = json_write::date(decidedAt);
    o["status"] = json_write::text(decided);
    o["sourceId"] = json_write::text(sourceId);
    o["eventIds"] = json_write::textList(eventIds);
    return o;
}

// ---- codes and activity items ------------------------------------------------------------

json::object decodeInboxTeamInvitation(const QString& code) {
    // Starts as damaged, so the text about an invalid invitation appears only when the decoder
    // reports a wrong prefix, and every other failure reads as damaged or incomplete.
    TeamCodeFailure failure = TeamCodeFailure::damaged;
    std::optional<json::object> decoded = decodeTeamCodeObject(code, u"QD1-", &failure);
    if (decoded) return std::move(*decoded);
    if (failure == TeamCodeFailure::wrongPrefix)
        throw FormatError(QStringLiteral("This team invitation is not valid."));
    throw FormatError(QStringLiteral("This team invitation is damaged or incomplete."));
}

// Gives the id that the entry of the item's request would have, so that the item can be folded
// into that entry. The keys must be formed exactly as steps 3 to 5 of `buildInboxEntries` form
// them. No value means that the item belongs to no request and stands on its own.
std::optional<QString> eventRequestKey(const json::object& item) {
    const QString kind = textOf(item, "kind");
    const json::object& payload = mapOf(item, "payload");
    // The request id in the payload wins over the item's own entity id, which is the fallback when
    // the payload names none.
    const QString requestId = textOr(payload, "requestId", textOf(item, "entityId"));
    if (kind == u"contact_request" || kind == u"contact_request_received") {
        if (!requestId.isEmpty()) return inbox_key::contact + requestId;
        return std::nullopt;
    }
    if (kind == u"team_request" || kind == u"team_join_request") return inbox_key::team + requestId;
    if (kind == u"job_request" || kind == u"job_offer" || kind == u"shared_job" ||
        kind == u"shared_job_received" || kind == u"job_received") {
        // The order follows how specific the ids are to the job, with the general request id last.
        // A "job_offer" whose payload has just a "sharedId" of J7 yields the job prefix plus J7,
        // the same key step 3 gives to a job with shared id J7.
        const QString jobId =
            firstNonEmpty({textOf(payload, "jobId"), textOf(payload, "sharedId"), requestId});
        if (!jobId.isEmpty()) return inbox_key::job + jobId;
    }
    return std::nullopt;
}

// Looks for the inviter's words in three places, in order: inside the invitation code, in the
// payload, then in the item's body. The result is empty when none has a text.
QString teamInvitationIntroduction(const json::object& payload, const json::object& item) {
    const QString code = textOf(payload, "invitationCode");
    if (!code.isEmpty()) {
        try {
            const QString message = contactRequestMessageFrom(decodeInboxTeamInvitation(code));
            if (!message.isEmpty()) return message;
        } catch (const FormatError&) {
            // An unreadable code still lists the invitation; accepting it says what is wrong.
        }
    }
    const QString message = contactRequestMessageFrom(payload);
    if (!message.isEmpty()) return message;
    return textOf(item, "body");
}

// ---- ordering and filtering --------------------------------------------------------------

int compareInboxNewestFirst(const InboxEntry& a, const InboxEntry& b) {
    const qint64 ta = sortTime(a);
    const qint64 tb = sortTime(b);
    if (ta != tb) return tb < ta ? -1 : 1;
    return a.id.compare(b.id);
}

// Works on the half-open range from `from` to `to`, clamped to the list, so an oversized range is
// harmless and an inverted one gives nothing. The positions returned count from the start of
// `entries`, not from `from`, and hold only until that list changes.
QList<qsizetype> filterInboxPositions(const QList<InboxEntry>& entries, qsizetype from, qsizetype to,
                                      InboxCategory category, bool oldestFirst, const QString& query,
                                      InboxView view) {
    const QString q = query.trimmed().toLower();
    QList<qsizetype> out;
    for (qsizetype i = std::max<qsizetype>(0, from); i < std::min(to, entries.size()); ++i) {
        const InboxEntry& e = entries[i];
        // The category "all" switches this test off; no entry needs to carry it.
        if (category != InboxCategory::all && e.category != category) continue;
        if (view == InboxView::needsReply && !e.needsReply) continue;
        if (view == InboxView::unread && !e.unread) continue;
        if (!e.matchesLowered(q)) continue;
        out.append(i);
    }
    // Three levels: entries that need a reply, then private messages, then time. `oldestFirst`
    // swaps the arguments of the time comparison alone, so the first two groups stay on top in
    // either direction, while ties on time also reverse their order by id.
    std::stable_sort(out.begin(), out.end(), [&entries, oldestFirst](qsizetype ia, qsizetype ib) {
        const InboxEntry& a = entries[ia];
        const InboxEntry& b = entries[ib];
        if (a.needsReply != b.needsReply) return a.needsReply;
        const bool am = a.kind == InboxEntryKind::directMessage;
        const bool bm = b.kind == InboxEntryKind::directMessage;
        if (am != bm) return am;
        return (oldestFirst ? compareInboxNewestFirst(b, a) : compareInboxNewestFirst(a, b)) < 0;
    });
    return out;
}

// The same filter over the whole list, returning copies of the entries instead of positions, so
// the result stays valid after `entries` changes.
QList<InboxEntry> filterInboxEntries(const QList<InboxEntry>& entries, InboxCategory category,
                                     bool oldestFirst, const QString& query, InboxView view) {
    QList<InboxEntry> out;
    for (qsizetype i : filterInboxPositions(entries, 0, entries.size(), category, oldestFirst, query, view))
        out.append(entries[i]);
    return out;
}

qint64 inboxUnreadCountOf(const QList<InboxEntry>& entries) {
    qint64 count = 0;
    // A conversation counts each of its unread messages and any other entry counts once: a
    // conversation with 3 unread messages and two unread requests make 3 + 1 + 1 = 5.
    for (const InboxEntry& e : entries)
        if (e.unread) count += e.kind == InboxEntryKind::directMessage ? e.unreadCount : 1;
    return count;
}

// ---- building ----------------------------------------------------------------------------

namespace {

// Makes at most one entry per contact, which stands for the whole conversation and shows its
// latest incoming message. Contacts that are blocked or have no incoming message are left out. The
// entries come in the order of `contacts`; sorting is left to the caller.
QList<InboxEntry> contactMessageEntries(const QSet<QString>& blocked, const QList<ContactChannel>& contacts,
                                        const QMap<QString, QList<TeamMessage>>& directMessages,
                                        const AccountProfile& profile, const QSet<QString>& readIds,
                                        const QSet<QString>& seenIds) {
    QList<InboxEntry> out;
    for (const ContactChannel& contact : contacts) {
        if (blocked.contains(contact.id)) continue;
        const auto thread = directMessages.constFind(contact.id);
        if (thread == directMessages.constEnd() || thread->isEmpty()) continue;
        QList<TeamMessage> messages;
        QHash<QString, qsizetype> byId;
        for (const TeamMessage& m : *thread) {
            // The user's own messages are dropped before anything else, so the entry never shows a
            // reply the user sent as the latest message and never counts it as unread. A message
            // without an id cannot be given a receipt and is dropped too.
            if (m.id.isEmpty() || m.isFrom(profile)) continue;
            const auto known = byId.constFind(m.id);
            if (known != byId.constEnd()) {
                // A message that occurs twice in the thread is kept once, with the later copy's
                // content, so it cannot be counted as unread twice.
                messages[*known] = m;
            } else {
                byId.insert(m.id, messages.size());
                messages.append(m);
            }
        }
        if (messages.isEmpty()) continue;
        // The last element becomes the preview below, so the sort must run oldest first. The id
        // settles equal times, which keeps the preview the same whatever order the thread is
        // stored in.
        std::sort(messages.begin(), messages.end(), [](const TeamMessage& a, const TeamMessage& b) {
            if (a.sentAt.instant() != b.sentAt.instant()) return a.sentAt.instant() < b.sentAt.instant();
            return a.id < b.id;
        });
        QStringList unreadIds;
        for (const TeamMessage& m : messages) {
            // The receipt joins the contact and the message id, and it counts as read when either
            // the seen list or the read list holds it. These receipts, not the bare message ids,
            // are what the entry carries in `messageIds`.
            const QString receipt = inboxContactMessageId(contact.id, m.id);
            if (!seenIds.contains(receipt) && !readIds.contains(receipt)) unreadIds.append(receipt);
        }
        // A reference into `messages`, which must not be changed from here on. The check for an
        // empty list above is what makes taking the last element valid.
        const TeamMessage& latest = messages.constLast();
        InboxEntry e;
        e.id = inbox_key::directMessage + contact.id;
        e.category = InboxCategory::messages;
        e.kind = InboxEntryKind::directMessage;
        e.title = contact.peerName.trimmed().isEmpty() ? latest.sender : contact.peerName;
        e.body = latest.body;
        e.senderName = latest.sender;
        e.senderEmail = contact.peerEmail;
        e.targetName = QStringLiteral("Private conversation");
        e.createdAt = latest.sentAt;
        e.unread = !unreadIds.isEmpty();
        e.status = QStringLiteral("message");
        e.sourceId = contact.id;
        // The count has to be taken before the list is moved into `messageIds` on the next line;
        // afterwards it could read as zero.
        e.unreadCount = unreadIds.size();
        e.messageIds = std::move(unreadIds);
        out.append(std::move(e));
    }
    return out;
}

}  // namespace

// Builds the conversations alone, without the rest of the feed. Unlike the full build it neither
// sorts them nor fills `eventIds`, as it is given no activity items.
QList<InboxEntry> buildContactMessageInbox(const QStringList& blockedContactIds,
                                           const QList<ContactChannel>& contacts,
                                           const QMap<QString, QList<TeamMessage>>& directMessages,
                                           const AccountProfile& profile,
                                           const QStringList& readNotificationIds,
                                           const QStringList& inboxSeenIds) {
    return contactMessageEntries(setOf(blockedContactIds), contacts, directMessages, profile,
                                 setOf(readNotificationIds), setOf(inboxSeenIds));
}

// The order of the steps matters: step 1 fills `answered`, which steps 3 to 6 consult, and step 6
// looks in the map for the entries made before it. Moving step 6 forward would list a request
// twice, once as itself and once as an activity item.
QList<InboxEntry> buildInboxEntries(const InboxSources& s) {
    const QSet<QString> seen = setOf(s.inboxSeenIds);
    EntryMap map;
    map.reserve(s.inboxRequestHistory.size() + s.inboxItems.size() + s.incomingContactRequests.size() +
                s.incomingTeamRequests.size() + s.contacts.size() + 16);
    QSet<QString> answered;

    // Jobs by their shared key, for relinking history records: only the keys the history
    // names, so a large workspace is not indexed whole on every change of its jobs.
    QSet<QString> namedKeys;
    for (const InboxRequestHistoryEntry& record : s.inboxRequestHistory)
        if (const json::value* source = record.stored.if_contains("sourceId"); source && source->is_string())
            namedKeys.insert(json_read::toQString(source->get_string()));
    QHash<QString, qsizetype> jobBySharedKey;
    if (!namedKeys.isEmpty())
        for (qsizetype i = 0; i < s.jobs.size(); ++i) {
            const QString key = sharedKeyOf(s.jobs[i]);
            // When several jobs share a key, the first in the list is kept. The value is a
            // position in `s.jobs`, so no job is copied until a record claims it.
            if (namedKeys.contains(key) && !jobBySharedKey.contains(key)) jobBySharedKey.insert(key, i);
        }

    // 1. Decided entries.
    for (const InboxRequestHistoryEntry& record : s.inboxRequestHistory) {
        const json::object& r = record.stored;
        const QString id = textOf(r, "id");
        if (id.isEmpty()) continue;
        const json::value* statusValue = r.if_contains("status");
        const QString status = statusValue && statusValue->is_string()
                                   ? json_read::toQString(statusValue->get_string())
                                   : QString();
        // The status must match exactly. A record with any other status is skipped before its id
        // reaches `answered`, so it does not hide a request that is still pending.
        if (status != u"accepted" && status != u"declined") continue;
        answered.insert(id);
        InboxEntry e;
        e.id = id;
        // A category or kind that is unknown or missing does not cost the record its place: it
        // shows under updates as a plain activity.
        e.category = inboxCategoryFromName(textOf(r, "category")).value_or(InboxCategory::updates);
        e.kind = inboxEntryKindFromName(textOf(r, "kind")).value_or(InboxEntryKind::activity);
        e.title = textOr(r, "title", QStringLiteral("Request"));
        e.body = textOf(r, "body");
        e.senderName = textOr(r, "senderName", QStringLiteral("Brelt contact"));
        e.senderEmail = textOf(r, "senderEmail");
        e.targetName = textOf(r, "targetName");
        e.sourceId = textOf(r, "sourceId");
        e.createdAt = dateOf(r, "createdAt");
        e.respondedAt = dateOf(r, "respondedAt");
        e.status = status;
        if (const json::value* ids = r.if_contains("eventIds"); ids && ids->is_array())
            for (const json::value& v : ids->get_array())
                if (v.is_string()) e.eventIds.append(json_read::toQString(v.get_string()));
        // The source id as stored (untrimmed) names the job.
        const json::value* sourceValue = r.if_contains("sourceId");
        if (sourceValue && sourceValue->is_string()) {
            const auto job = jobBySharedKey.constFind(json_read::toQString(sourceValue->get_string()));
            if (job != jobBySharedKey.constEnd()) e.job = s.jobs[*job];
        }
        map.put(std::move(e));
    }

    // 2. Activity items grouped by the request they belong to.
    QHash<QString, QStringList> eventGroups;
    QList<std::optional<QString>> itemKeys;
    itemKeys.reserve(s.inboxItems.size());
    for (const InboxItem& item : s.inboxItems) {
        std::optional<QString> key = eventRequestKey(item.stored);
        if (key) {
            const QString id = textOf(item.stored, "id");
            // Creates the group even when the item has no id; an empty group then gives the same
            // empty list as a missing one.
            QStringList& group = eventGroups[*key];
            if (!id.isEmpty()) group.append(id);
        }
        // One element is added for every item, with no value where there is no request, because
        // step 6 reads this list by the item's position. Skipping an item here would shift all the
        // keys after it.
        itemKeys.append(std::move(key));
    }
    const auto eventIdsFor = [&](const QString& key) { return eventGroups.value(key); };

    // 3. Jobs offered by contacts.
    for (const JobItem& job : s.jobs) {
        // A job with no offer status reads as an empty text and is passed over, so a received job
        // is listed only while its offer is explicitly pending.
        if (job.origin != u"received" || job.offerStatus.value_or(QString()) != u"pending") continue;
        const QString shared = sharedKeyOf(job);
        const QString key = inbox_key::job + shared;
        // The job can still be stored as pending after it was answered. Without this test, `put`
        // would replace the decided entry with a pending one, since both have the same key.
        if (answered.contains(key)) continue;
        InboxEntry e;
        e.id = key;
        e.category = InboxCategory::jobs;
        e.kind = InboxEntryKind::jobRequest;
        e.title = job.title;
        e.body = job.description;
        e.senderName =
            firstNonEmpty({job.createdByName.value_or(QString()), job.counterpartyName.value_or(QString()),
                           QStringLiteral("Brelt contact")});
        e.senderEmail = firstNonEmpty(
            {job.createdByEmail.value_or(QString()), job.counterpartyEmail.value_or(QString())});
        e.targetName = job.teamName.value_or(QString());
        e.createdAt = job.createdAt ? job.createdAt : job.updatedAt;
        // Unread here means that the entry's key is not in the seen list; the state of the
        // activity items folded into it plays no part.
        e.unread = !seen.contains(key);
        e.needsReply = true;
        e.status = QStringLiteral("pending");
        e.sourceId = shared;
        e.eventIds = eventIdsFor(key);
        e.job = job;
        map.put(std::move(e));
    }

    // 4 and 5. Contact requests and join requests of owned teams.
    const auto addRequests = [&](const QList<json::object>& requests, bool team) {
        for (const json::object& request : requests) {
            const QString id = textOf(request, "id");
            if (id.isEmpty()) continue;
            // A request with no status counts as pending; only one with a different status is left
            // out.
            if (textOr(request, "status", QStringLiteral("pending")) != u"pending") continue;
            const QString key = (team ? inbox_key::team : inbox_key::contact) + id;
            if (answered.contains(key)) continue;
            const QString senderName = textOr(request, "senderName", QStringLiteral("Brelt contact"));
            const QString targetName =
                team ? textOr(request, "targetName", QStringLiteral("your team")) : QString();
            const QString message = contactRequestMessageFrom(request);
            InboxEntry e;
            e.id = key;
            e.category = team ? InboxCategory::teams : InboxCategory::contacts;
            e.kind = team ? InboxEntryKind::teamRequest : InboxEntryKind::contactRequest;
            e.title = team ? senderName + QStringLiteral(" wants to join ") + targetName
                           : senderName + QStringLiteral(" wants to connect");
            e.body = !message.isEmpty() ? message
                     : team
                         ? QStringLiteral("Review this request before granting access to the team workspace.")
                         : QStringLiteral("No message included.");
            e.senderName = senderName;
            e.senderEmail = textOf(request, "senderEmail");
            e.targetName = targetName;
            e.createdAt = dateOf(request, "createdAt");
            e.unread = !seen.contains(key);
            e.needsReply = true;
            e.status = QStringLiteral("pending");
            e.sourceId = id;
            e.eventIds = eventIdsFor(key);
            // The stored request travels with the entry, so whoever answers it has the fields that
            // are not copied above.
            e.request = request;
            map.put(std::move(e));
        }
    };
    addRequests(storedObjects(s.incomingContactRequests), false);
    addRequests(storedObjects(s.incomingTeamRequests), true);

    // 6. Activity items not folded into a live entry.
    QSet<QString> contactsWithMessages;
    // Blocked contacts are not left out here. Their message items are therefore dropped below like
    // those of any conversation, and since step 7 makes no entry for a blocked contact, the
    // messages do not come back as activity.
    for (const ContactChannel& contact : s.contacts) {
        const auto thread = s.directMessages.constFind(contact.id);
        if (thread != s.directMessages.constEnd() && !thread->isEmpty())
            contactsWithMessages.insert(contact.id);
    }
    QSet<QString> teamIds;
    teamIds.reserve(s.teams.size());
    for (const TeamSpace& team : s.teams) teamIds.insert(team.id);
    // The unread message items each conversation stands for: reading it acknowledges them.
    QHash<QString, QStringList> conversationItems;
    for (qsizetype i = 0; i < s.inboxItems.size(); ++i) {
        const json::object& item = s.inboxItems[i].stored;
        const QString id = textOf(item, "id");
        if (id.isEmpty()) continue;
        // The request already has an entry, pending or decided, that stands for this item. If the
        // request has no entry, for example because its job is gone, the item goes on and is
        // listed as an update of its own.
        if (itemKeys[i] && map.contains(*itemKeys[i])) continue;
        const QString kind = textOf(item, "kind");
        const json::object& payload = mapOf(item, "payload");
        const QString conversation = textOr(payload, "workspaceId", textOf(payload, "contactId"));
        if ((kind == u"direct_message" || kind == u"contact_message" ||
             kind == u"contact_message_received") &&
            contactsWithMessages.contains(conversation)) {
            // Items already read are dropped without being noted, as there is nothing left to
            // acknowledge for them.
            if (textOf(item, "status") == u"unread") conversationItems[conversation].append(id);
            continue;
        }
        // An invitation without a code cannot be answered, so it becomes a plain update under the
        // event prefix and asks for no reply.
        const bool invitation = kind == u"team_invite" && !textOf(payload, "invitationCode").isEmpty();
        const QString key = (invitation ? inbox_key::invite : inbox_key::event) + id;
        if (answered.contains(key)) continue;
        // Membership is judged from the current teams, not from the history: an invitation to a
        // team already in the list shows as accepted, is not unread and needs no reply, even if no
        // answer was ever recorded.
        const bool member =
            invitation && teamIds.contains(textOr(item, "entityId", textOf(payload, "teamId")));
        InboxEntry e;
        e.id = key;
        e.category = activityCategoryOf(kind);
        e.kind = invitation ? InboxEntryKind::teamInvitation : InboxEntryKind::activity;
        e.title = textOr(
            item, "title",
            invitation ? QStringLiteral("You have a team invitation") : QStringLiteral("Brelt update"));
        e.body = invitation ? teamInvitationIntroduction(payload, item) : textOf(item, "body");
        e.senderName = firstNonEmpty({textOf(payload, "senderName"), textOf(item, "senderName"),
                                      textOf(payload, "ownerName"), QStringLiteral("Brelt")});
        e.senderEmail = firstNonEmpty(
            {textOf(payload, "senderEmail"), textOf(item, "senderEmail"), textOf(payload, "ownerEmail")});
        e.targetName = textOr(payload, "teamName", textOf(payload, "targetName"));
        e.createdAt = dateOf(item, "createdAt");
        e.unread = !member && !seen.contains(key) && textOf(item, "status") == u"unread";
        e.needsReply = invitation && !member;
        e.status = member       ? QStringLiteral("accepted")
                   : invitation ? QStringLiteral("pending")
                                : QStringLiteral("update");
        e.sourceId = id;
        e.eventIds = QStringList{id};
        // Only an invitation is answered from its item; a plain update is never read again.
        if (invitation) e.request = item;
        map.put(std::move(e));
    }

    // 7. Conversations.
    for (InboxEntry& e : contactMessageEntries(setOf(s.blockedContactIds), s.contacts, s.directMessages,
                                               s.profile, setOf(s.readNotificationIds), seen)) {
        // The source id of a conversation is its contact's id, the same value that step 6 used as
        // the key of `conversationItems`. The entries belong to this loop's own list, so moving
        // them into the map is harmless.
        e.eventIds = conversationItems.value(e.sourceId);
        map.put(std::move(e));
    }

    // 8. Newest first.
    QList<InboxEntry> out = map.take();
    // This sort is not stable, but ids are unique in the map and the comparison falls back on
    // them, so the result does not depend on the order of the steps above.
    std::sort(out.begin(), out.end(),
              [](const InboxEntry& a, const InboxEntry& b) { return compareInboxNewestFirst(a, b) < 0; });
    return out;
}

QList<InboxEntry> buildInboxEntries(
    const QStringList& blockedContactIds, const QList<IncomingContactRequest>& incomingContactRequests,
    const QList<ContactChannel>& contacts, const QMap<QString, QList<TeamMessage>>& directMessages,
    const QList<InboxItem>& inboxItems, const QList<InboxRequestHistoryEntry>& inboxRequestHistory,
    const QList<JobItem>& jobs, const AccountProfile& profile, const QStringList& readNotificationIds,
    const QStringList& inboxSeenIds, const QList<IncomingTeamRequest>& incomingTeamRequests,
    const QList<TeamSpace>& teams) {
    // The values are matched to the members of `InboxSources` by position. Several neighbours have
    // the same type, such as the read and the seen ids, so swapping two of them would still
    // compile and mix up the lists.
    return buildInboxEntries(InboxSources{blockedContactIds, incomingContactRequests, contacts,
                                          directMessages, inboxItems, inboxRequestHistory, jobs, profile,
                                          readNotificationIds, inboxSeenIds, incomingTeamRequests, teams});
}
