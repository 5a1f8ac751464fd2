// Answering inbox entries (through the contacts and team operations; team invitations carried
// by activity items are accepted here), seen marks and read acknowledgements.

#include "inbox/inbox_state.h"
#include "records/account_key.h"

#include "contacts/contact_invitations.h"
#include "contacts/shared_jobs.h"
#include "records/errors.h"
#include "records/json_read.h"
#include "records/record_ids.h"
#include "service/personal_identity.h"
#include "service/service_client.h"
#include "state/app_state.h"
#include "teams/team_life_cycle.h"

#include <QPointer>

#include <algorithm>

#include <optional>

namespace json = boost::json;

namespace {

// Absent and blank values both come back as an empty string, so one isEmpty() check in the callers
// covers both. A value that is not a string is turned into text by textFormOf instead of being
// refused.
QString trimmedText(const json::object& o, std::string_view key) {
    const json::value* v = json_read::present(o, key);
    return v ? json_read::textFormOf(*v).trimmed() : QString();
}

// Returns a copy, so the caller can keep the entry across suspensions while the inbox lists behind
// it change.
std::optional<InboxEntry> findEntry(const QList<InboxEntry>& entries, const QString& id) {
    for (const InboxEntry& e : entries)
        if (e.id == id) return e;
    return std::nullopt;
}

}  // namespace

// Appends the ids not yet listed, skipping empty ones, and returns whether the list differs
// afterwards, which callers use to decide on a write. An id already present keeps its old place
// and is not moved to the end.
bool VimraInboxState::addIds(QStringList& list, const QStringList& ids, qsizetype cap) {
    bool changed = false;
    for (const QString& id : ids) {
        if (id.isEmpty() || list.contains(id)) continue;
        list.append(id);
        changed = true;
    }
    // New ids go to the end, so cutting from the front drops the oldest. With a cap of 3, [a, b,
    // c] plus d becomes [a, b, c, d] and then [b, c, d].
    if (list.size() > cap) {
        list.remove(0, list.size() - cap);
        changed = true;
    }
    return changed;
}

// Changes memory only: the entry's own id and its message ids join the capped seen list, and its
// event ids queue for acknowledgement. Callers must persist when this returns true, and
// flushInboxReadReceipts later sends what was queued.
bool VimraInboxState::noteSeen(const InboxEntry& entry) {
    QStringList seen{entry.id};
    seen += entry.messageIds;
    bool changed = addIds(inboxSeenIds_, seen, kSeenIdsKept);
    // Pending acknowledgements are never dropped by a cap: each leaves only once sent.
    changed =
        addIds(inboxPendingReadReceipts_, entry.eventIds, std::numeric_limits<qsizetype>::max()) || changed;
    return changed;
}

// Puts the outcome at the head of the history and marks the entry seen, without writing anything.
// It may be reached more than once for one answer, and the recorded flag makes later calls do
// nothing. That also protects historyBefore: a second pass would overwrite the earlier history
// with one that already holds the outcome.
void VimraInboxState::recordAnswer(AnswerInFlight& answer) {
    if (answer.recorded) return;
    answer.recorded = true;
    answer.historyBefore = inboxRequestHistory_;
    QList<InboxRequestHistoryEntry> history;
    history.reserve(std::min<qsizetype>(inboxRequestHistory_.size() + 1, kHistoryKept));
    history.append(InboxRequestHistoryEntry::fromJson(answer.entry.historyRecord(
        answer.accept ? QStringLiteral("accepted") : QStringLiteral("declined"), RecordTime::now())));
    // The history is newest first and holds one record per entry id. Answering X with [A, X, B]
    // stored gives [X, A, B], the old X being dropped; once kHistoryKept records are in, the
    // remaining older ones fall off.
    for (const InboxRequestHistoryEntry& old : inboxRequestHistory_) {
        if (history.size() >= kHistoryKept) break;
        if (old.id != answer.entry.id) history.append(old);
    }
    inboxRequestHistory_ = std::move(history);
    noteSeen(answer.entry);
}

// Covers an answer still running whose request has already left the local lists. Recording it now
// lets a write made at that moment carry the outcome together with the removal, before
// respondToInboxRequest resumes.
void VimraInboxState::recordAnswersWhoseRequestLeft() {
    for (AnswerInFlight& answer : answersInFlight_) {
        if (answer.recorded) continue;
        const QString& source = answer.entry.sourceId;
        // Stays true for kinds without a check below, such as team invitations, and for a job
        // request without a job, so those are not recorded here.
        bool held = true;
        if (answer.entry.kind == InboxEntryKind::contactRequest)
            held = std::any_of(incomingContactRequests_.begin(), incomingContactRequests_.end(),
                               [&](const IncomingContactRequest& r) { return r.id == source; });
        else if (answer.entry.kind == InboxEntryKind::teamRequest)
            held = std::any_of(incomingTeamRequests_.begin(), incomingTeamRequests_.end(),
                               [&](const IncomingTeamRequest& r) { return r.id == source; });
        else if (answer.entry.kind == InboxEntryKind::jobRequest && answer.entry.job) {
            const QList<JobItem>& jobs = core_.state().jobs();
            // A job counts as gone when it is missing or when its offer is no longer pending,
            // since an answered job can stay in the list with a new status.
            held = std::any_of(jobs.begin(), jobs.end(), [&](const JobItem& j) {
                return j.id == answer.entry.job->id && j.offerStatus.value_or(QString()) == u"pending";
            });
        }
        if (!held) recordAnswer(answer);
    }
}

// Runs one answer from start to end: check, mark as busy, send by kind, record, write, then flush
// acknowledgements. The checks above the busy mark throw with nothing to undo; any failure after
// it passes through the cleanup at the bottom before reaching the caller.
QCoro::Task<void> VimraInboxState::respondToInboxRequest(QString entryId, bool accept) {
    PellivaneState& state = core_.state();
    if (busyInboxRequests_.contains(entryId))
        throw StateError(QStringLiteral("This request is already being processed."));
    if (state.workspaceSyncPaused())
        throw StateError(QStringLiteral("Resume workspace sync before answering requests."));
    if (!state.authenticated() || core_.resetBlocksWrites())
        throw StateError(QStringLiteral("Sign in and finish any local reset before answering requests."));
    const std::optional<InboxEntry> found = findEntry(state.inboxState().unifiedInbox(), entryId);
    if (!found || !found->needsReply)
        throw StateError(QStringLiteral("This request no longer needs a reply."));
    const InboxEntry entry = *found;

    // Generation and account are taken before the first suspension, so that a switch of workspace
    // or account during the answer can be noticed afterwards.
    const qint64 generation = core_.workspaceGeneration();
    const QString account = core_.accountEmail();
    // Becomes null when the context object is destroyed. It lives in the coroutine frame, so it
    // can be tested after each co_await before any member or core_ is touched.
    const QPointer<QObject> alive(core_.context());
    // Both marks are set before the first suspension: the busy id turns away a second answer to
    // the same entry, and the in-flight record lets other code record the outcome while this one
    // waits.
    busyInboxRequests_.insert(entryId);
    answersInFlight_.insert(entryId, AnswerInFlight{entry, accept});
    core_.notifyChanged(Change::Inbox);

    std::exception_ptr error;
    try {
        switch (entry.kind) {
            case InboxEntryKind::teamInvitation:
                // Declining a team invitation calls no service; the refusal exists only as the
                // history record made below.
                if (accept) {
                    auto accepting = acceptInboxTeamInvitation(entry);
                    co_await accepting;
                }
                break;
            case InboxEntryKind::contactRequest: {
                std::optional<json::object> request;
                // The answer needs the request's stored JSON, which is looked up by source id.
                // Copying it keeps it valid in this frame even if the incoming list is replaced
                // while the answer is awaited.
                for (const IncomingContactRequest& r : incomingContactRequests_)
                    if (r.id == entry.sourceId) {
                        request = r.stored;
                        break;
                    }
                if (!request) throw StateError(QStringLiteral("This contact request is no longer pending."));
                auto answering = state.contactsState().invitations().answerContactRequest(*request, accept);
                co_await answering;
                break;
            }
            case InboxEntryKind::teamRequest: {
                std::optional<json::object> request;
                for (const IncomingTeamRequest& r : incomingTeamRequests_)
                    if (r.id == entry.sourceId) {
                        request = r.stored;
                        break;
                    }
                if (!request) throw StateError(QStringLiteral("This team request is no longer pending."));
                auto answering = state.teamsState().lifeCycle().answerTeamRequest(*request, accept);
                co_await answering;
                break;
            }
            case InboxEntryKind::jobRequest: {
                std::optional<JobItem> job;
                if (entry.job)
                    for (const JobItem& j : state.jobs())
                        if (j.id == entry.job->id && j.origin == u"received" &&
                            j.offerStatus.value_or(QString()) == u"pending") {
                            job = j;
                            break;
                        }
                if (!job)
                    throw StateError(QStringLiteral("This job request has already changed. Refresh Inbox."));
                auto answering = state.contactsState().sharedJobs().answerSharedJob(*job, accept);
                co_await answering;
                break;
            }
            case InboxEntryKind::directMessage:
            case InboxEntryKind::activity:
                throw StateError(QStringLiteral("This request no longer needs a reply."));
        }
        if (!alive) co_return;
        // Thrown before anything is recorded here, so an answer begun in one workspace does not
        // add its outcome to the history of another.
        if (core_.workspaceGeneration() != generation || core_.accountEmail() != account ||
            !state.authenticated())
            throw StateError(QStringLiteral("The workspace changed while this request was being processed."));

        // Looked up afresh because the container may have changed during the awaits. recordAnswer
        // does nothing if the outcome was already recorded on the way.
        auto answer = answersInFlight_.find(entryId);
        if (answer != answersInFlight_.end()) recordAnswer(*answer);
        // Removed before the write, so from here on the cleanup finds no in-flight answer: if the
        // write throws, the error still reaches the caller but the recorded outcome stays.
        answersInFlight_.remove(entryId);
        // Written by the answer's own write when it carried the outcome: this one then finds
        // the workspace as written and leaves the file alone.
        auto written = core_.persist();
        co_await written;
        if (!alive) co_return;
        core_.notifyChanged(Change::Inbox);
        auto flushing = flushInboxReadReceipts();
        co_await flushing;
    } catch (...) {
        // A handler cannot contain co_await, and the cleanup may have to write, so the exception
        // is kept and rethrown at the end.
        error = std::current_exception();
    }
    if (!alive) co_return;
    busyInboxRequests_.remove(entryId);
    // A failed answer takes back an outcome recorded while it ran.
    if (auto answer = answersInFlight_.find(entryId); answer != answersInFlight_.end()) {
        const bool recorded = answer->recorded;
        // After a workspace change the history in memory belongs to another workspace and must be
        // left alone.
        if (recorded && core_.workspaceGeneration() == generation) {
            // Only this answer's record goes: others may have been answered meanwhile.
            inboxRequestHistory_.removeIf(
                [&](const InboxRequestHistoryEntry& record) { return record.id == entryId; });
            const QList<InboxRequestHistoryEntry>& before = answer->historyBefore;
            // An earlier record of the same entry returns to its old index, limited to the present
            // size. If [A, B, X] became [X, A, B] and the answer then fails, removing X leaves [A,
            // B], and the old X goes back in at index 2.
            for (qsizetype i = 0; i < before.size(); ++i)
                if (before[i].id == entryId) {
                    inboxRequestHistory_.insert(std::min(i, inboxRequestHistory_.size()), before[i]);
                    break;
                }
        }
        // The erase invalidates the iterator, which is why recorded was copied out first. Erasing
        // before the write also means no iterator is held across a suspension.
        answersInFlight_.erase(answer);
        if (recorded && core_.workspaceGeneration() == generation) {
            auto taking = core_.persist();
            // A failure of this write is swallowed so that the caller receives the error that made
            // the answer fail.
            try {
                co_await taking;
            } catch (...) {}
            if (!alive) co_return;
        }
    }
    if (core_.workspaceGeneration() == generation) core_.notifyChanged(Change::Inbox);
    if (error) std::rethrow_exception(error);
}

// Joins the team named by the item's invitation code. All checks come before the request, and the
// local team is added only after the service has accepted, so a failed join leaves no team behind.
// The parameter is taken by value because the coroutine still reads it after suspending.
QCoro::Task<void> VimraInboxState::acceptInboxTeamInvitation(InboxEntry entry) {
    PellivaneState& state = core_.state();
    const json::value* payloadValue = entry.request.if_contains("payload");
    // A payload that is missing or not an object is read as an empty one, so the lookups below
    // find nothing instead of throwing.
    const json::object payload =
        payloadValue && payloadValue->is_object() ? payloadValue->get_object() : json::object();
    const json::value* codeValue = payload.if_contains("invitationCode");
    const QString code =
        codeValue && codeValue->is_string() ? json_read::toQString(codeValue->get_string()) : QString();
    const json::object invitation = decodeInboxTeamInvitation(code);
    const QString teamId = trimmedText(invitation, "id");
    const QString token = trimmedText(invitation, "token");
    // The code is written by whoever sent it and only its id and token are checked by the
    // service; the item around it is the service's own account of the team. Its owner and
    // name win, so a made-up owner never makes this account believe it owns the team.
    const bool served = !teamId.isEmpty() && trimmedText(payload, "teamId") == teamId;
    // Each field falls back on its own: if the item gives a team name but no owner address, the
    // name comes from the item and the address from the code.
    const QString servedName = served ? trimmedText(payload, "teamName") : QString();
    const QString servedOwner = served ? trimmedText(payload, "ownerEmail") : QString();
    const QString name = servedName.isEmpty() ? trimmedText(invitation, "name") : servedName;
    const QString ownerEmail = servedOwner.isEmpty() ? trimmedText(invitation, "ownerEmail") : servedOwner;

    // The invitation must name this account: an item that names no recipient at all is not
    // accepted by whoever happens to hold it.
    QString invited = trimmedText(invitation, "invitedEmail");
    // The item's recipient is consulted only when the code names nobody. If both are blank,
    // invited stays empty and is compared like any other value.
    if (invited.isEmpty()) invited = trimmedText(payload, "recipientEmail");
    invited = invited.toLower();
    if (invited != accountKey(state.profile().email))
        throw StateError(QStringLiteral("This invitation belongs to a different account."));
    // The test for @ also rejects an empty owner address, so that needs no check of its own.
    if (teamId.isEmpty() || name.isEmpty() || !ownerEmail.contains(QLatin1Char('@')) || token.isEmpty())
        throw StateError(QStringLiteral("This invitation is missing its team connection details."));
    // Already a member: nothing is sent or added, and the normal return lets respondToInboxRequest
    // record the invitation as accepted.
    if (state.teamsState().indexOfTeam(teamId) >= 0) co_return;

    const QPointer<QObject> alive(core_.context());
    const qint64 generation = core_.workspaceGeneration();
    const QString account = core_.accountEmail();
    json::object body;
    body["workspaceId"] = json_write::text(teamId);
    body["token"] = json_write::text(token);
    body["name"] = json_write::text(state.profile().displayLabel());
    body["email"] = json_write::text(state.profile().email);
    auto joining = state.serviceClient().collaborationRequest(QStringLiteral("/api/team-members"),
                                                              QStringLiteral("POST"), json::value(body));
    co_await joining;
    if (!alive) co_return;
    if (core_.workspaceGeneration() != generation || core_.accountEmail() != account)
        throw StateError(QStringLiteral("The workspace changed while this request was being processed."));

    TeamSpace team;
    team.id = teamId;
    team.name = name;
    const json::value* description = json_read::present(invitation, "description");
    team.description =
        description ? json_read::textFormOf(*description) : QStringLiteral("A shared Brelt workspace.");
    team.ownerEmail = ownerEmail;
    TeamMember owner;
    owner.id = makeId(u"member-owner");
    const json::value* ownerName = json_read::present(invitation, "ownerName");
    // The owner's name must come from the same source as the address. With an address from the
    // item, only the item's name is used; the code's name is taken only when the address came from
    // the code too. Otherwise the neutral label stands in, so one person's name is never paired
    // with another's address.
    const QString servedOwnerName = servedOwner.isEmpty() ? QString() : trimmedText(payload, "ownerName");
    if (!servedOwnerName.isEmpty())
        owner.name = servedOwnerName;
    else if (servedOwner.isEmpty() && ownerName)
        owner.name = json_read::textFormOf(*ownerName);
    else
        owner.name = QStringLiteral("Team owner");
    owner.email = ownerEmail;
    owner.role = QStringLiteral("Owner");
    owner.status = QStringLiteral("Available");
    TeamMember self;
    self.id = makeId(u"member-self");
    self.name = state.profile().displayLabel();
    self.email = state.profile().email;
    self.role = QStringLiteral("Member");
    self.status = QStringLiteral("Available");
    team.members = {owner, self};
    team.token = token;

    TeamsState& teams = state.teamsState();
    // The team is moved away here, so the selection uses the separate teamId.
    teams.addTeam(std::move(team));
    teams.selectTeamById(teamId);
    // The team is in: the write that keeps it keeps the answer too.
    if (auto answer = answersInFlight_.find(entry.id); answer != answersInFlight_.end())
        recordAnswer(*answer);
    auto written = core_.persist();
    co_await written;
    if (alive) core_.notifyChanged(Change::Teams | Change::Inbox);
}

// An id no longer in the inbox is ignored without an error. The write happens only if a list
// changed, but the flush runs either way, which retries acknowledgements left over from earlier
// attempts.
QCoro::Task<void> VimraInboxState::markInboxEntrySeen(QString entryId) {
    if (core_.resetBlocksWrites()) co_return;
    const std::optional<InboxEntry> entry = findEntry(core_.state().inboxState().unifiedInbox(), entryId);
    if (!entry) co_return;
    const QPointer<QObject> alive(core_.context());
    if (noteSeen(*entry)) {
        auto written = core_.persist();
        co_await written;
        if (!alive) co_return;
        core_.notifyChanged(Change::Inbox);
    }
    auto flushing = flushInboxReadReceipts();
    co_await flushing;
}

QCoro::Task<void> VimraInboxState::markAllUnifiedInboxSeen() {
    if (core_.resetBlocksWrites()) co_return;
    const QPointer<QObject> alive(core_.context());
    bool changed = false;
    for (const InboxEntry& entry : core_.state().inboxState().unifiedInbox())
        if (entry.unread) changed = noteSeen(entry) || changed;
    if (changed) {
        auto written = core_.persist();
        co_await written;
        if (!alive) co_return;
        core_.notifyChanged(Change::Inbox);
    }
    auto flushing = flushInboxReadReceipts();
    co_await flushing;
}

// Queues the read acknowledgements of one contact's conversation without adding anything to the
// seen list, unlike markInboxEntrySeen. The entry id is the direct message prefix followed by the
// contact id.
QCoro::Task<void> VimraInboxState::acknowledgeConversation(QString contactId) {
    if (core_.resetBlocksWrites()) co_return;
    const std::optional<InboxEntry> entry =
        findEntry(core_.state().inboxState().unifiedInbox(), inbox_key::directMessage + contactId);
    if (!entry) co_return;
    const QPointer<QObject> alive(core_.context());
    if (addIds(inboxPendingReadReceipts_, entry->eventIds, std::numeric_limits<qsizetype>::max())) {
        auto written = core_.persist();
        co_await written;
        if (!alive) co_return;
        core_.notifyChanged(Change::Inbox);
    }
    auto flushing = flushInboxReadReceipts();
    co_await flushing;
}

// Sends the queued acknowledgements one at a time, in order. An id leaves the queue only after its
// request succeeded, so whatever is unsent waits for the next flush.
QCoro::Task<void> VimraInboxState::flushInboxReadReceipts() {
    if (!syncAllowed() || inboxPendingReadReceipts_.isEmpty()) co_return;
    const qint64 generation = core_.workspaceGeneration();
    const QString account = core_.accountEmail();
    const QPointer<QObject> alive(core_.context());
    // A copy, because the member list can change during each await and must not be iterated
    // meanwhile.
    const QStringList pending = inboxPendingReadReceipts_;
    bool removed = false;
    for (const QString& id : pending) {
        if (!runCurrent(generation, account)) co_return;
        try {
            auto marking = markInboxRead(id);
            co_await marking;
        } catch (const std::exception&) {
            if (!alive) co_return;
            // The first failure ends the round and keeps this id and the later ones queued. It
            // breaks instead of returning so that ids already removed are still announced below.
            break;
        }
        if (!alive || !runCurrent(generation, account)) co_return;
        // Starts from the current list, not the copy, so ids queued during the await are kept and
        // only the one just sent is removed.
        QStringList next = inboxPendingReadReceipts_;
        if (next.removeAll(id) > 0) {
            inboxPendingReadReceipts_ = std::move(next);
            removed = true;
        }
    }
    // The acknowledgements sent leave the list without a write of their own: the next write
    // carries them, and one still listed in the file is only sent again, which the service
    // takes as it took the first.
    if (removed && runCurrent(generation, account)) core_.notifyChanged(Change::Inbox);
}

// Tells the service first and changes the local item only once that succeeded. Failures pass to
// flushInboxReadReceipts, which then leaves the id queued.
QCoro::Task<void> VimraInboxState::markInboxRead(QString itemId) {
    PellivaneState& state = core_.state();
    const QPointer<QObject> alive(core_.context());
    json::object body;
    body["email"] = json_write::text(state.profile().email);
    body["token"] = json_write::text(state.personalCodeToken());
    body["id"] = json_write::text(itemId);
    auto sending = state.serviceClient().collaborationRequest(QStringLiteral("/api/inbox"),
                                                              QStringLiteral("PATCH"), json::value(body));
    co_await sending;
    if (!alive) co_return;
    bool changed = false;
    for (InboxItem& item : inboxItems_) {
        if (item.id != itemId) continue;
        const json::value* status = item.stored.if_contains("status");
        // An item already marked read is skipped, so repeating an acknowledgement causes no change
        // notice.
        if (status && status->is_string() && status->get_string() == "read") continue;
        // The status is changed in a copy of the stored JSON and the item rebuilt from it, which
        // keeps its parsed fields in step with what is stored.
        json::object stored = item.stored;
        stored["status"] = "read";
        item = InboxItem::fromJson(stored);
        changed = true;
    }
    if (changed && alive) core_.notifyChanged(Change::Inbox);
}
