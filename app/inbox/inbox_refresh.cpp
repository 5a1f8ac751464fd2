// The inbox refresh: contact and team requests, the activity feed, private messages and job
// offers, one step after the other, each failure leaving a notice and the last saved items.

#include "inbox/inbox_state.h"
#include "service/service_list_reads.h"

#include "records/json_read.h"
#include "records/schedule_records.h"
#include "service/personal_identity.h"
#include "service/service_client.h"
#include "state/app_state.h"
#include "core/serial_queue.h"

#include <QPointer>
#include <QUrl>

#include <algorithm>
#include <numeric>

namespace json = boost::json;

namespace {

// Encodes "&", "+" and "@" among others, so a value cannot end its parameter early or change on
// the way. The encoded bytes are plain ASCII, so Latin-1 loses nothing.
QString queryValue(const QString& value) { return QString::fromLatin1(QUrl::toPercentEncoding(value)); }

// The text form of a member as the feed gives it (untrimmed); empty when absent or null.
QString rawText(const json::object& o, std::string_view key) {
    const json::value* v = json_read::present(o, key);
    return v ? json_read::textFormOf(*v) : QString();
}

// The local moment of "createdAt": epoch milliseconds (a number or integer text), an ISO
// text, else now.
RecordTime automationTime(const json::object& item) {
    // The number forms are tried before text. A fraction of a millisecond is cut off, and a value
    // of another type leaves ms empty, which ends in the current time.
    const json::value* v = item.if_contains("createdAt");
    std::optional<qint64> ms;
    if (v && v->is_int64())
        ms = v->get_int64();
    else if (v && v->is_uint64())
        ms = qint64(std::min<std::uint64_t>(v->get_uint64(), INT64_MAX / 1000));
    else if (v && v->is_double() && std::isfinite(v->get_double()))
        ms = qint64(v->get_double());
    else if (v && v->is_string()) {
        bool ok = false;
        // Digits are tried first, so "1700000000000" is taken as milliseconds; a text with dashes
        // or colons fails here and goes on to inboxDate.
        const qint64 parsed = json_read::toQString(v->get_string()).toLongLong(&ok);
        if (ok) ms = parsed;
        // An ISO text is the moment it names, not "now".
        else if (const auto date = inboxDate(*v))
            return date->toLocal();
    }
    // The bound also protects the multiplication below: 8.64e15 times 1000 is 8.64e18, still under
    // the 64-bit limit of about 9.22e18. The cap on unsigned values above lies beyond this bound,
    // so a huge one ends here too.
    if (!ms || *ms > 8640000000000000 || *ms < -8640000000000000) return RecordTime::now();
    return RecordTime::fromMicrosecondsSinceEpoch(*ms * 1000, false);
}

// "HH:MM" as minutes of the day; anything outside 00:00 to 23:59 gives 09:00.
qint64 automationStart(const json::object& payload) {
    const json::value* given = json_read::present(payload, "timeOfDay");
    const QString text = given ? json_read::textFormOf(*given) : QStringLiteral("09:00");
    const QStringList parts = text.split(QLatin1Char(':'));
    const qint64 hour = parts.value(0).trimmed().toLongLong();
    // A text without a colon is a full hour: "7" gives 420, "07:30" gives 450, and "24:00" falls
    // to 540 through the range test.
    const qint64 minute = parts.size() > 1 ? parts.value(1).trimmed().toLongLong() : 0;
    if (hour < 0 || hour > 23 || minute < 0 || minute > 59) return 9 * 60;
    return hour * 60 + minute;
}

// The feed's items, the newest `cap` when there are more (in their order).
QList<InboxItem> newestItems(QList<InboxItem> items, qsizetype cap) {
    if (items.size() <= cap) return items;
    // Positions are sorted instead of the items, so the feed's order can be restored after the
    // cut.
    QList<qsizetype> order(items.size());
    std::iota(order.begin(), order.end(), 0);
    QList<qint64> times(items.size());
    for (qsizetype i = 0; i < items.size(); ++i) {
        const json::value* v = items[i].stored.if_contains("createdAt");
        const auto t = v ? inboxDate(*v) : std::nullopt;
        // An item with no readable date counts as the oldest and is the first to be dropped.
        times[i] = t ? t->microsecondsSinceEpoch() : std::numeric_limits<qint64>::min();
    }
    // Newest first; the stable sort lets the item that came earlier in the feed win among equal
    // times.
    std::stable_sort(order.begin(), order.end(),
                     [&](qsizetype a, qsizetype b) { return times[a] > times[b]; });
    order.resize(cap);
    // Back to feed order. With times 20, 10, 30 and a cap of 2, the positions sort to 2, 0, 1, are
    // cut to 2, 0 and end as 0, 2.
    std::sort(order.begin(), order.end());
    QList<InboxItem> kept;
    kept.reserve(cap);
    // Each position occurs once, so no item is moved from twice.
    for (qsizetype i : order) kept.append(std::move(items[i]));
    return kept;
}

}  // namespace

bool VimraInboxState::syncAllowed() const {
    const PellivaneState& state = core_.state();
    return state.authenticated() && !state.workspaceSyncPaused() && !core_.resetBlocksWrites();
}

// Asked again after waits, because the account, the workspace or the permission to sync can change
// while a step is suspended. The generation and account must be the values taken when the run
// began.
bool VimraInboxState::runCurrent(qint64 generation, const QString& account) const {
    return core_.workspaceGeneration() == generation && core_.accountEmail() == account && syncAllowed();
}

QCoro::Task<InboxRefreshResult> VimraInboxState::refreshUnifiedInbox() {
    // Callers that arrive during a refresh share its outcome instead of starting a second one. The
    // local copy keeps the pending result alive after inboxRefresh_ is cleared.
    if (auto running = inboxRefresh_) co_return co_await awaitResult(running);
    auto pending = std::make_shared<PendingResult<InboxRefreshResult>>();
    // Stored before the run starts, since the task runs at once and may finish without suspending;
    // set later, it would leave a finished refresh in place.
    inboxRefresh_ = pending;
    const QPointer<QObject> alive(core_.context());
    // Everything is passed as a parameter, not captured: parameters are copied into the coroutine
    // frame, while captures would die with the temporary lambda.
    auto run = [](VimraInboxState* self, QPointer<QObject> alive,
                  std::shared_ptr<PendingResult<InboxRefreshResult>> pending) -> QCoro::Task<void> {
        std::exception_ptr error;
        InboxRefreshResult result;
        try {
            result = co_await self->loadUnifiedInbox();
        } catch (...) {
            error = std::current_exception();
        }
        // The context is checked before self is touched. Clearing comes before the result is
        // published, so a waiter that asks for another refresh on resuming gets a new run.
        if (alive && self->inboxRefresh_ == pending) self->inboxRefresh_.reset();
        if (error)
            pending->setException(error);
        else
            pending->setValue(result);
    }(this, alive, pending);
    // Lets the run go on independently of this caller, who then waits on the pending result like
    // the others.
    QCoro::connect(std::move(run), core_.context(), [] {});
    co_return co_await awaitResult(pending);
}

// Turns a failed step into a notice so that the following steps still run. The reference to
// notices holds because loadUnifiedInbox keeps the list in its frame and awaits each step; step is
// taken by value, so its captures outlive the suspended task.
QCoro::Task<void> VimraInboxState::refreshStep(QString name, QStringList& notices, qint64 generation,
                                               QString account, std::function<QCoro::Task<void>()> step) {
    // A run that is no longer current skips the step silently, without a notice.
    if (!runCurrent(generation, account)) co_return;
    const QPointer<QObject> alive(core_.context());
    try {
        auto running = step();
        co_await running;
    } catch (const std::exception&) {
        if (!alive) co_return;
        // A failure that arrives after an account change says nothing about the new account, so it
        // is dropped.
        if (runCurrent(generation, account))
            notices.append(name + QStringLiteral(" could not refresh. Last saved items are still shown."));
    }
}

QCoro::Task<InboxRefreshResult> VimraInboxState::loadUnifiedInbox() {
    if (!syncAllowed()) co_return InboxRefreshResult{};
    // Taken before the first wait; later checks compare against these two values to notice that
    // the workspace has changed underneath.
    const qint64 generation = core_.workspaceGeneration();
    const QString account = core_.accountEmail();
    const QPointer<QObject> alive(core_.context());
    PellivaneState& state = core_.state();

    // The loading flag and the notices are announced only when someone can see them change:
    // the first refresh of the session (the page shows that it is loading) and a notice that
    // appears, goes or changes. The 4-second refresh with nothing new announces nothing.
    const std::optional<QString> errorBefore = inboxError_;
    // A failed first refresh leaves an error behind, so the next one no longer counts as first and
    // does not announce its loading flag.
    const bool firstRefresh = !inboxRefreshedAt_ && !errorBefore;
    inboxLoading_ = true;
    if (firstRefresh) core_.notifyChanged(Change::Inbox);
    QStringList notices;

    try {
        auto requests = refreshStep(QStringLiteral("Contact and team requests"), notices, generation, account,
                                    [&state] { return state.contactsState().refreshNetworkRequests(); });
        co_await requests;
        // After each wait this comes before any member is read, as the state may be gone by then.
        if (!alive) co_return InboxRefreshResult{};
        // This step can also leave a notice without throwing, so the member is read in addition to
        // the catch in refreshStep.
        if (runCurrent(generation, account) && networkRequestsNotice_)
            notices.append(*networkRequestsNotice_);
        auto activity = refreshStep(QStringLiteral("Activity"), notices, generation, account,
                                    [this] { return syncInbox(); });
        co_await activity;
        if (!alive) co_return InboxRefreshResult{};
        // Read after the requests step rather than at the start, so contacts that arrived in this
        // run count. With no contacts there are no conversations to fetch.
        if (!state.contactsState().contacts().isEmpty()) {
            auto messages = refreshStep(QStringLiteral("Private messages"), notices, generation, account,
                                        [&state] { return state.contactsState().syncInboxMessages(); });
            co_await messages;
            if (!alive) co_return InboxRefreshResult{};
        }
        auto jobs = refreshStep(QStringLiteral("Job requests"), notices, generation, account,
                                [&state] { return state.syncSharedJobs(); });
        co_await jobs;
        if (!alive) co_return InboxRefreshResult{};

        if (runCurrent(generation, account)) {
            // Not wrapped in refreshStep: an exception from here reaches the outer catch and fails
            // the whole refresh.
            auto flushing = flushInboxReadReceipts();
            co_await flushing;
            if (!alive) co_return InboxRefreshResult{};
        }
        // The notices gathered so far are discarded. In the same workspace, for instance when sync
        // was paused midway, the loading flag is cleared; after a generation change it is left
        // alone, as it may belong to the newer workspace.
        if (!runCurrent(generation, account)) {
            if (core_.workspaceGeneration() == generation) {
                inboxLoading_ = false;
                if (firstRefresh) core_.notifyChanged(Change::Inbox);
            }
            co_return InboxRefreshResult{};
        }
        if (!inboxPendingReadReceipts_.isEmpty())
            notices.append(QStringLiteral(
                "Read status is saved on this device; online acknowledgement will retry on refresh."));
        // Moves only when there is no notice, unsent read receipts included. If the last clean
        // refresh was at 10:00 and one at 10:04 has a failed step, the result still carries 10:00.
        if (notices.isEmpty()) inboxRefreshedAt_ = RecordTime::now();
        inboxError_ =
            notices.isEmpty() ? std::nullopt : std::optional<QString>(notices.join(QLatin1Char(' ')));
        // The loading flag, notices and refresh time are not stored: the steps wrote what they
        // changed, so a refresh that brought nothing new writes nothing.
        InboxRefreshResult result{inboxRefreshedAt_};
        inboxLoading_ = false;
        // Compares the joined text, so the same failure repeated on each refresh is announced
        // once.
        if (firstRefresh || inboxError_ != errorBefore) core_.notifyChanged(Change::Inbox);
        co_return result;
    } catch (...) {
        // Announces even when this was not the first refresh. The rethrow carries the error to the
        // shared pending result and so to all callers waiting on it.
        if (alive && core_.workspaceGeneration() == generation) {
            inboxLoading_ = false;
            core_.notifyChanged(Change::Inbox);
        }
        throw;
    }
}

// Makes a job or a schedule block out of one feed item. The result tells syncInbox whether there
// is something to save: true after a creation, false for other kinds and for ids already handled,
// and the outcome of addIds when the record exists but its id was not yet noted.
bool VimraInboxState::applyAutomationItem(const json::object& item) {
    const QString kind = rawText(item, "kind");
    if (kind != u"automation_job" && kind != u"automation_schedule") return false;
    const json::value* payloadValue = item.if_contains("payload");
    // A missing or malformed payload becomes an empty object, so the lookups below fall through to
    // the item's own fields and the fixed texts.
    const json::object payload =
        payloadValue && payloadValue->is_object() ? payloadValue->get_object() : json::object();
    const QString id = rawText(item, "id");
    const auto first = [&](std::initializer_list<std::pair<const json::object*, std::string_view>> keys,
                           const QString& fallback) {
        // Takes the first text that is not empty, in the order given. Texts are not trimmed, so
        // one made of blanks counts as present.
        for (const auto& [o, key] : keys) {
            const QString t = rawText(*o, key);
            if (!t.isEmpty()) return t;
        }
        return fallback;
    };
    PellivaneState& state = core_.state();
    const bool job = kind == u"automation_job";
    // Derived from the feed id alone, so the same item leads to the same record on each refresh:
    // id "42" gives "automation-job-42".
    const QString recordId =
        (job ? QStringLiteral("automation-job-") : QStringLiteral("automation-session-")) + id;
    // Created once; one the user deleted stays deleted.
    if (inboxSeenIds_.contains(automationSeenId(recordId))) return false;
    const RecordTime created = automationTime(item);
    if (job) {
        // The record can exist without its id being noted; then only the id is added, and the
        // user's record is neither doubled nor overwritten.
        for (const JobItem& existing : state.jobs())
            if (existing.id == recordId)
                return addIds(inboxSeenIds_, {automationSeenId(recordId)}, kSeenIdsKept);
        JobItem j;
        j.id = recordId;
        j.title = first({{&payload, "title"}, {&item, "title"}}, QStringLiteral("Recurring Job"));
        j.description = first({{&payload, "description"}, {&item, "body"}},
                              QStringLiteral("Created by a Brelt automation."));
        j.status = QStringLiteral("ready");
        j.origin = QStringLiteral("self");
        j.createdAt = created;
        j.updatedAt = created;
        state.jobsState().putJob(std::move(j));
    } else {
        for (const ScheduleBlock& existing : state.sessions())
            if (existing.id == recordId)
                return addIds(inboxSeenIds_, {automationSeenId(recordId)}, kSeenIdsKept);
        ScheduleBlock b;
        b.id = recordId;
        b.title = first({{&payload, "title"}, {&item, "title"}}, QStringLiteral("Recurring block"));
        b.date = created;
        // The start comes from the payload's time of day, not from the clock part of the creation
        // moment used as the date.
        b.startMinutes = automationStart(payload);
        b.durationMinutes = 30;
        b.location = first({{&payload, "location"}}, QStringLiteral("Brelt automation"));
        state.scheduleState().addSession(b);
    }
    // Noted in the same pass as the record, so the single write in syncInbox covers both.
    addIds(inboxSeenIds_, {automationSeenId(recordId)}, kSeenIdsKept);
    return true;
}

QCoro::Task<void> VimraInboxState::syncInbox() {
    const QPointer<QObject> alive(core_.context());
    PellivaneState& state = core_.state();
    // Has to come before the path is built, because the token becomes part of it.
    state.identity().ensurePersonalCode();
    const QString path = QStringLiteral("/api/inbox?email=") + queryValue(state.profile().email) +
                         QStringLiteral("&token=") + queryValue(state.personalCodeToken());
    // Another account or personal token reads another feed.
    if (path != activityFeedPath_) {
        // Must happen before the refresh below, or pages of the former feed could be mixed into
        // the new one.
        activityFeed_.forget();
        activityFeedPath_ = path;
    }
    auto fetching = activityFeed_.refresh(collaborationPages(state.serviceClient(), path));
    co_await fetching;
    if (!alive) co_return;
    const json::object reply = activityFeed_.whole();
    QList<InboxItem> items;
    // A reply without an item array gives an empty list, and entries that are not objects are
    // skipped.
    if (const json::value* list = reply.if_contains("items"); list && list->is_array())
        for (const json::value& v : list->get_array())
            if (v.is_object()) items.append(InboxItem::fromJson(v));
    items = newestItems(std::move(items), kItemsKept);

    Change::Areas changed = Change::None;
    // Comparing whole lists keeps an unchanged feed from causing a write or an announcement.
    if (items != inboxItems_) {
        inboxItems_ = std::move(items);
        changed |= Change::Inbox;
    }
    bool jobsChanged = false;
    bool sessionsChanged = false;
    // Runs even when the list is unchanged; the noted ids prevent repeats. Items cut by the cap
    // are no longer in this list and create nothing.
    for (const InboxItem& item : inboxItems_) {
        const bool job = rawText(item.stored, "kind") == u"automation_job";
        if (applyAutomationItem(item.stored)) (job ? jobsChanged : sessionsChanged) = true;
    }
    if (jobsChanged) changed |= Change::Jobs | Change::Inbox;
    if (sessionsChanged) changed |= Change::Sessions | Change::Inbox;
    // With nothing changed, the sync ends without touching the disk or the views.
    if (!changed) co_return;
    // Saved before it is announced. A failed write throws past the announcement and becomes the
    // "Activity" notice in refreshStep.
    auto written = core_.persist();
    co_await written;
    if (alive) core_.notifyChanged(changed);
}
