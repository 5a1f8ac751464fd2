/*
 * Keeps a small per-account record that decides which built-in inbox rows, one welcome message and
 * a few sample requests, are shown and in what state. The rows are never stored: entries()
 * rebuilds them from the current snapshot, and only decisions, dismissals, flags and one reference
 * date are saved as JSON. load() must finish first, since until then entries() is empty and
 * changes do nothing or throw. Each change is a function from the old snapshot to a new one, which
 * commit() runs through the preference store before installing the result and emitting changed().
 */
#include "inbox/inbox_local_messages.h"

#include "records/account_key.h"
#include "records/errors.h"
#include "records/json_read.h"
#include "state/workspace_preferences.h"

#include <QPointer>

#include <boost/json.hpp>

#include <algorithm>
#include <chrono>

namespace json = boost::json;

namespace {

const QString kNotAvailable = QStringLiteral("This request is not available.");
const QString kNoReply = QStringLiteral("This request no longer needs a reply.");
const QString kAccountChanged = QStringLiteral("The active account changed.");

// Holds a reference and bare pointers rather than copies, so a Sample must not outlive the id
// constants and literals it is built from.
struct Sample {
    const QString& id;
    InboxCategory category;
    InboxEntryKind kind;
    const char16_t* title;
    const char16_t* body;
    const char16_t* sender;
    const char16_t* target;
    // Age of the request relative to the snapshot's receivedAt, not to the current time.
    int minutesAgo;
    std::initializer_list<std::pair<const char16_t*, const char16_t*>> details;
};

}  // namespace

// The ids that can carry a decision. The welcome id is left out, so respond() refuses it and
// fromJson() drops a stored decision for it.
QStringList inbox_local::sampleIds() { return {jobId, teamId, contactId, teamJoinId}; }
// The ids that can be dismissed, which adds the welcome message to the samples.
QStringList inbox_local::allIds() { return {welcomeId, jobId, teamId, contactId, teamJoinId}; }

// The pointer refers into `decisions`, so it holds only until that list changes. Null means the
// request is still unanswered.
const InboxSampleDecision* LocalInboxSnapshot::decision(const QString& id) const {
    for (const auto& [key, value] : decisions)
        if (key == id) return &value;
    return nullptr;
}

// Reads leniently: a wrong type or unknown version gives the default snapshot, and a bad member is
// skipped without losing the others. A result with no receivedAt makes load() treat the account as
// new.
LocalInboxSnapshot LocalInboxSnapshot::fromJson(const json::value& value) {
    LocalInboxSnapshot s;
    if (!value.is_object()) return s;
    const json::object& o = value.get_object();
    const json::value* version = o.if_contains("version");
    if (!version || !version->is_number()) return s;
    const double v = version->to_number<double>();
    if (v != 1 && v != 2) return s;
    const QStringList samples = inbox_local::sampleIds();
    // Decisions are read from version 2 only; a version 1 record keeps its flags, dismissals and
    // date, and its samples come back as pending.
    if (v == 2) {
        if (const json::value* d = o.if_contains("decisions"); d && d->is_object()) {
            for (const auto& member : d->get_object()) {
                const QString id = json_read::toQString(std::string_view(member.key()));
                if (!samples.contains(id) || !member.value().is_object() || s.decision(id)) continue;
                const json::object& entry = member.value().get_object();
                const json::value* at = entry.if_contains("respondedAt");
                const std::optional<RecordTime> respondedAt = at ? inboxDate(*at) : std::nullopt;
                const json::value* status = entry.if_contains("status");
                // A decision needs both a readable date and a known status. If either fails, it is
                // dropped and the sample asks for a reply again.
                if (!respondedAt || !status || !status->is_string()) continue;
                if (status->get_string() != "accepted" && status->get_string() != "declined") continue;
                s.decisions.append(
                    {id, InboxSampleDecision{status->get_string() == "accepted", *respondedAt}});
            }
        }
    }
    s.hidden = json_read::boolTrueOnly(o, "hidden");
    s.welcomeRead = json_read::boolTrueOnly(o, "welcomeRead");
    const QStringList all = inbox_local::allIds();
    // Ids that match no built-in row are dropped here, so they also vanish from the record at the
    // next write.
    if (const json::value* d = o.if_contains("dismissed"); d && d->is_array())
        for (const json::value& id : d->get_array())
            if (id.is_string() && all.contains(json_read::toQString(id.get_string())))
                s.dismissed.insert(json_read::toQString(id.get_string()));
    if (const json::value* at = o.if_contains("receivedAt")) s.receivedAt = inboxDate(*at);
    return s;
}

QString LocalInboxSnapshot::toJsonText() const {
    json::object o;
    // The current version is written whatever was read, so a version 1 record is upgraded by its
    // first change.
    o["version"] = 2;
    o["hidden"] = hidden;
    o["welcomeRead"] = welcomeRead;
    // The set has no stable order; sorting makes equal dismissals give equal text.
    QStringList ids(dismissed.cbegin(), dismissed.cend());
    ids.sort();
    o["dismissed"] = json_write::textList(ids);
    o["receivedAt"] = json_write::optionalDate(receivedAt);
    json::object d;
    for (const auto& [id, decision] : decisions) {
        json::object entry;
        entry["status"] = decision.accepted ? "accepted" : "declined";
        entry["respondedAt"] = json_write::date(decision.respondedAt);
        d[json_read::toJsonString(id)] = std::move(entry);
    }
    o["decisions"] = std::move(d);
    return QString::fromStdString(json::serialize(o));
}

QList<InboxEntry> buildInboxLocalMessages(const QList<std::pair<QString, InboxSampleDecision>>& decisions,
                                          const std::optional<RecordTime>& receivedAt, bool welcomeRead) {
    // The welcome row comes first and gets no createdAt and no needsReply; its read state shows
    // only in its status.
    QList<InboxEntry> out;
    InboxEntry welcome;
    welcome.id = inbox_local::welcomeId;
    welcome.category = InboxCategory::updates;
    welcome.kind = InboxEntryKind::activity;
    welcome.origin = InboxEntryOrigin::welcome;
    welcome.title = QStringLiteral("Welcome to Brelt");
    welcome.body = QStringLiteral(
        "Your work, your team and your next steps — together in one workspace. Accept jobs, respond to "
        "invitations and connect with people straight from your Inbox.");
    welcome.senderName = QStringLiteral("Brelt");
    welcome.targetName = QStringLiteral("Getting started");
    welcome.status = welcomeRead ? QStringLiteral("read") : QStringLiteral("welcome");
    out.append(std::move(welcome));

    const Sample samples[] = {
        {inbox_local::jobId,
         InboxCategory::jobs,
         InboxEntryKind::jobRequest,
         u"Fire door inspection · Riverside House",
         u"Hi, could you carry out the fire door inspection at Riverside House this week? Please check the "
         u"communal doors and add your findings once the visit is complete.",
         u"Rowan Ellery",
         u"Riverside House",
         12,
         {{u"Location", u"West Ashcombe"},
          {u"Requested visit", u"This week"},
          {u"Scope", u"Communal fire doors"},
          {u"Priority", u"Normal"}}},
        {inbox_local::teamId,
         InboxCategory::teams,
         InboxEntryKind::teamInvitation,
         u"Invitation to Site Operations",
         u"I’d like you to join Site Operations. We use this team to organise site visits, share documents "
         u"and keep everyone up to date on upcoming work.",
         u"Tessa Greaves",
         u"Site Operations",
         38,
         {{u"Your role", u"Member"}, {u"Team size", u"6 members"}}},
        {inbox_local::contactId,
         InboxCategory::contacts,
         InboxEntryKind::contactRequest,
         u"Niall Osgood would like to connect",
         u"Hi, I coordinate maintenance at Cedar Property Group. Let’s connect so we can share job requests "
         u"and arrange our next site visit.",
         u"Niall Osgood",
         u"Cedar Property Group",
         64,
         {{u"Role", u"Property coordinator"}, {u"Organisation", u"Cedar Property Group"}}},
        {inbox_local::teamJoinId,
         InboxCategory::teams,
         InboxEntryKind::teamRequest,
         u"Lena Hartwell wants to join Field Team",
         u"Hi, I’m helping with the next round of inspections. Could you approve my request to join Field "
         u"Team "
         u"so I can coordinate the visits with everyone?",
         u"Lena Hartwell",
         u"Field Team",
         95,
         {{u"Requested role", u"Member"}}},
    };
    for (const Sample& sample : samples) {
        InboxEntry e;
        e.id = sample.id;
        e.category = sample.category;
        e.kind = sample.kind;
        e.origin = InboxEntryOrigin::example;
        e.title = QString::fromUtf16(sample.title);
        e.body = QString::fromUtf16(sample.body);
        e.senderName = QString::fromUtf16(sample.sender);
        e.targetName = QString::fromUtf16(sample.target);
        // With receivedAt at 10:00, the sample of 12 minutes is dated 09:48 and the one of 95
        // minutes 08:25. Without receivedAt the row stays undated.
        if (receivedAt) e.createdAt = *receivedAt - std::chrono::minutes(sample.minutesAgo);
        const InboxSampleDecision* decided = nullptr;
        // There is no break, so the last match would win; fromJson() and respond() both refuse a
        // second decision for an id.
        for (const auto& [id, decision] : decisions)
            if (id == sample.id) decided = &decision;
        if (decided) {
            e.respondedAt = decided->respondedAt;
            e.status = decided->accepted ? QStringLiteral("accepted") : QStringLiteral("declined");
        } else {
            e.needsReply = true;
            e.status = QStringLiteral("pending");
        }
        for (const auto& [label, value] : sample.details)
            e.details.append({QString::fromUtf16(label), QString::fromUtf16(value)});
        out.append(std::move(e));
    }
    return out;
}

// ---- the store ---------------------------------------------------------------------------

namespace {
// Part of the stored key and separate from the JSON "version" number. Changing it would leave
// existing records unread.
const QString kKeyPrefix = QStringLiteral("vimra.inbox.introduction.v1.");
}  // namespace

InboxLocalMessages::InboxLocalMessages(QObject* parent)
    : InboxLocalMessages(createWorkspacePreferences(), parent) {}

InboxLocalMessages::InboxLocalMessages(PreferenceStore preferences, QObject* parent)
    : QObject(parent), store_(std::move(preferences), kKeyPrefix) {}

InboxLocalMessages::~InboxLocalMessages() { dispose(); }

QString InboxLocalMessages::preferencesKey(const QString& email) {
    return AccountPreferenceStore::keyFor(kKeyPrefix, email);
}

// Dismissed rows are filtered out after building, so their decisions stay in the snapshot and show
// again after restore().
QList<InboxEntry> InboxLocalMessages::entries() const {
    if (!loaded_ || snapshot_.hidden) return {};
    QList<InboxEntry> out;
    for (InboxEntry& e :
         buildInboxLocalMessages(snapshot_.decisions, snapshot_.receivedAt, snapshot_.welcomeRead))
        if (!snapshot_.dismissed.contains(e.id)) out.append(std::move(e));
    return out;
}

void InboxLocalMessages::notify() {
    if (!store_.disposed()) emit changed();
}

// May be called more than once; the destructor calls it too. It also cuts every receiver of
// changed(), so none hears from this object afterwards.
void InboxLocalMessages::dispose() {
    if (store_.disposed()) return;
    store_.dispose();
    disconnect(this, &InboxLocalMessages::changed, nullptr, nullptr);
}

// Switches to another account. A second call for the same account returns at once, even if the
// first is still waiting and nothing is loaded yet.
QCoro::Task<void> InboxLocalMessages::load(QString email) {
    const QString normalised = accountKey(email);
    if (accountEmail_ && *accountEmail_ == normalised) co_return;
    const qint64 generation = store_.switchAccount(normalised);
    accountEmail_ = normalised;
    // The old account's state is cleared and announced before the first suspension, so its rows
    // are not shown while the new record is being read.
    loaded_ = false;
    snapshot_ = LocalInboxSnapshot{};
    responding_.clear();
    notify();

    // The object may be destroyed while this coroutine is suspended, so `self` is tested before
    // any member is touched.
    const QPointer<InboxLocalMessages> self(this);
    auto draining = store_.drained();
    co_await draining;
    // If load() ran for another account during the wait, the generation has moved on and this
    // older call must not overwrite the newer state.
    if (!self || !store_.current(generation)) co_return;
    std::optional<QString> stored;
    try {
        stored = store_.readText();
    } catch (const BreltError&) {
        // An unreadable preference file still shows the samples, dated from now.
    }
    if (stored) {
        boost::system::error_code error;
        const json::value parsed = json::parse(stored->toStdString(), error);
        // Text that does not parse leaves the default snapshot in place, which then counts as
        // fresh below.
        if (!error) snapshot_ = LocalInboxSnapshot::fromJson(parsed);
    }
    // Taken before receivedAt is filled in, because it decides whether the record must be written.
    const bool fresh = !snapshot_.receivedAt;
    if (fresh) snapshot_.receivedAt = clock();
    loaded_ = true;
    notify();
    if (!fresh) co_return;
    try {
        // The unchanged snapshot is saved just to fix receivedAt; otherwise the samples would be
        // dated afresh on each load.
        auto writing = commit([](const LocalInboxSnapshot& s) { return s; });
        co_await writing;
    } catch (const std::exception&) {
        // The samples show anyway; the next change writes the record again.
    }
}

// Does nothing, without an error, when no account is loaded or the store is disposed. An exception
// from `transform` is how a change is refused; respond() relies on it.
QCoro::Task<void> InboxLocalMessages::commit(Transform transform, bool requireCurrentAccount) {
    if (!loaded_ || store_.key().isEmpty() || store_.disposed()) co_return;
    // The snapshot as this change leaves it, worked out when its turn comes. The store drops
    // the change when the account moved on, and it is disposed with this object, so `this`
    // is alive whenever either step runs.
    auto next = std::make_shared<LocalInboxSnapshot>();
    // The first step computes the new text from snapshot_ as it is at that moment, so a queued
    // change builds on the ones before it. The second installs the result and notifies.
    auto step = store_.change(
        store_.generation(),
        [this, next, transform = std::move(transform)] {
            *next = transform(snapshot_);
            return next->toJsonText();
        },
        [this, next] {
            snapshot_ = std::move(*next);
            notify();
        },
        requireCurrentAccount ? std::optional<QString>(kAccountChanged) : std::nullopt);
    co_await step;
}

// Records the answer to a sample request. Throws StateError for an unknown id, an answer already
// under way, or a request that no longer needs a reply.
QCoro::Task<void> InboxLocalMessages::respond(QString id, bool accepted) {
    if (!loaded_ || store_.disposed() || !inbox_local::sampleIds().contains(id))
        throw StateError(kNotAvailable);
    if (responding_.contains(id))
        throw StateError(QStringLiteral("This request is already being processed."));
    // Set before the first suspension, so a second click during the write is refused rather than
    // queued.
    responding_.insert(id);
    const qint64 generation = store_.generation();
    const QPointer<InboxLocalMessages> self(this);
    std::exception_ptr error;
    try {
        auto writing = commit(
            [id, accepted](const LocalInboxSnapshot& s) {
                // Checked inside the transform because a dismissal or hideAll() queued earlier may
                // have changed the snapshot since the call.
                if (s.hidden || s.dismissed.contains(id) || s.decision(id)) throw StateError(kNoReply);
                LocalInboxSnapshot next = s;
                next.decisions.append({id, InboxSampleDecision{accepted, clock()}});
                return next;
            },
            true);
        co_await writing;
    } catch (...) {
        // Held back so that the id leaves responding_ on failure too, then rethrown to the caller.
        error = std::current_exception();
    }
    // Sample ids are the same for all accounts. After a switch, load() has already cleared the
    // set, and removing the id could release the new account's own pending answer.
    if (self && self->store_.current(generation)) self->responding_.remove(id);
    if (error) std::rethrow_exception(error);
}

// An unknown id gives an already finished task and no write. Dismissing the same id twice is
// harmless, as the ids form a set.
QCoro::Task<void> InboxLocalMessages::dismiss(QString id) {
    if (!inbox_local::allIds().contains(id)) return []() -> QCoro::Task<void> { co_return; }();
    return commit([id](const LocalInboxSnapshot& s) {
        LocalInboxSnapshot next = s;
        next.dismissed.insert(id);
        return next;
    });
}

// Brings back hidden and dismissed rows but keeps decisions, so an answered sample returns as
// answered.
QCoro::Task<void> InboxLocalMessages::restore() {
    return commit([](const LocalInboxSnapshot& s) {
        LocalInboxSnapshot next = s;
        next.hidden = false;
        next.dismissed.clear();
        return next;
    });
}

// Sets only the flag; dismissals and decisions stay underneath, and respond() refuses answers
// while it is set.
QCoro::Task<void> InboxLocalMessages::hideAll() {
    return commit([](const LocalInboxSnapshot& s) {
        LocalInboxSnapshot next = s;
        next.hidden = true;
        return next;
    });
}

// Makes the samples pending again and dates them from now. The welcome row keeps its read state
// and, if dismissed, stays dismissed.
QCoro::Task<void> InboxLocalMessages::resetRequests() {
    return commit([](const LocalInboxSnapshot& s) {
        LocalInboxSnapshot next = s;
        next.hidden = false;
        next.receivedAt = clock();
        next.decisions.clear();
        for (const QString& id : inbox_local::sampleIds()) next.dismissed.remove(id);
        return next;
    });
}

// Only the welcome row has a stored read state; other ids finish without a write.
QCoro::Task<void> InboxLocalMessages::markSeen(QString id) {
    if (id != inbox_local::welcomeId) return []() -> QCoro::Task<void> { co_return; }();
    return commit([](const LocalInboxSnapshot& s) {
        LocalInboxSnapshot next = s;
        next.welcomeRead = true;
        return next;
    });
}
