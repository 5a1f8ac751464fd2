/*
 * Keeps the held teams in step with the service and sends local team changes to it. A round reads
 * a shared team's six lists and its workspace record, rebuilds the team on a worker, merges the
 * outcome into the teams, sessions and jobs, and saves before it announces anything. The digest of
 * the round before lets an unchanged team skip the rebuild. Local edits here raise the team change
 * revision, and a round that finds the revision moved while it waited drops its results, so code
 * that edits a held team has to raise it too.
 */
#include "teams/team_mirror.h"

#include "records/errors.h"
#include "records/json_read.h"
#include "records/record_ids.h"
#include "service/collaboration_protocol.h"
#include "state/app_state.h"
#include "teams/team_access_policy.h"
#include "teams/team_access_state.h"
#include "teams/team_protocol.h"
#include "teams/team_tasks.h"
#include "teams/teams_state.h"
#include "teams/teams_workbench_state.h"
#include "service/service_connection.h"
#include "service/service_list_reads.h"
#include "core/background.h"

#include <QCryptographicHash>
#include <QHash>
#include <QPointer>
#include <QScopeGuard>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <exception>

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace {

const QString kTeamGone = QStringLiteral("This team is no longer available.");
const QString kJobGone = QStringLiteral("This Job is no longer available.");
const QString kNotManager = QStringLiteral("Only an owner or admin can change the team schedule.");

// A round that changed a team lets go of the team's previous lists, replies and encoded
// workspace, much of it on worker threads, once the views have relisted. The allocator keeps
// what was freed for later use, so without this the program would stay at its largest size
// after every change (a team of thousands of messages and jobs held four times what it used).
// Handed back a moment later, on a worker, and at most one at a time.
void releaseFreedMemorySoon() {
#ifdef __GLIBC__
    static std::atomic<bool> pending{false};
    // Only the caller that turns the flag from false to true starts a timer; calls during the next
    // second are covered by that one.
    if (pending.exchange(true)) return;
    QTimer::singleShot(1000, QCoreApplication::instance(), [] {
        workPool()->start([] {
            // Cleared before the trim, not after: memory let go while the trim runs then gets a
            // trim of its own.
            pending = false;
            ::malloc_trim(0);
        });
    });
#endif
}

// A read whose failure is kept until all reads of the team have ended.
struct Settled {
    // Stays default when the read failed, and also for a list refresh, whose result lives in its
    // follower. Look at the error first.
    ServiceReply reply;
    std::exception_ptr error;
};

// Turns a thrown failure into a value, so awaiting several reads in turn cannot leave early at the
// first failing one while the others are still running.
QCoro::Task<Settled> settle(QCoro::Task<ServiceReply> request) {
    Settled settled;
    try {
        settled.reply = co_await std::move(request);
    } catch (...) {
        settled.error = std::current_exception();
    }
    co_return settled;
}

// A list's refresh, its failure kept like a read's.
QCoro::Task<Settled> settleRefresh(QCoro::Task<bool> refresh) {
    Settled settled;
    try {
        // The refresh's yes or no is dropped: the caller learns of a change from the list's
        // revision instead.
        co_await std::move(refresh);
    } catch (...) {
        settled.error = std::current_exception();
    }
    co_return settled;
}

// The objects of a reply's list; a missing list is empty, anything else that is not a list
// of objects fails the team.
const boost::json::array* listOf(const boost::json::object& reply, std::string_view key) {
    // The returned pointer leads into the reply, so it is good only while the reply lives and is
    // not changed. Null stands for a missing or null list.
    const boost::json::value* v = reply.if_contains(key);
    if (!v || v->is_null()) return nullptr;
    if (!v->is_array()) throw FormatError(invalidServerResponseSentence());
    // Checking every element up front is what lets readList call get_object on each one without a
    // check of its own.
    for (const boost::json::value& element : v->get_array())
        if (!element.is_object()) throw FormatError(invalidServerResponseSentence());
    return &v->get_array();
}

// The element type of the list follows from what the reader returns. An exception from the reader
// passes through, so one bad entry fails the whole list rather than being left out.
template <typename Read>
auto readList(const boost::json::object& reply, std::string_view key, Read read) {
    QList<std::invoke_result_t<Read, const boost::json::object&>> out;
    if (const boost::json::array* list = listOf(reply, key)) {
        out.reserve(qsizetype(list->size()));
        for (const boost::json::value& element : *list) out.append(read(element.get_object()));
    }
    return out;
}

// Looking up and marking read must build the same id, so both go through here. Message m2 of team
// t1 becomes "team-message:t1:m2"; the team id keeps equal message ids of two teams apart.
QString messageNotificationId(const TeamSpace& team, const TeamMessage& message) {
    return QStringLiteral("team-message:") + team.id + QLatin1Char(':') + message.id;
}

}  // namespace

// The held fields are part of the digest because the rebuild uses them too, for instance as the
// fallback for a missing name. Equal replies over a different held team may therefore give a
// different result.
QByteArray TeamMirror::replyDigest(const TeamSpace& held, const std::array<ServiceReply, 7>& replies) {
    QCryptographicHash hash(QCryptographicHash::Sha256);
    const auto add = [&hash](QByteArrayView bytes) {
        // Each part is preceded by its length, so neighbouring parts cannot run together: "ab"
        // then "c" and "a" then "bc" hash differently.
        const qint64 size = bytes.size();
        hash.addData(QByteArrayView(reinterpret_cast<const char*>(&size), sizeof size));
        hash.addData(bytes);
    };
    for (const QString* field : {&held.id, &held.ownerEmail, &held.name, &held.description})
        add(field->toUtf8());
    // The plus sign keeps a missing token apart from an empty one: the first adds nothing but a
    // length of 0, the second adds "+" with a length of 1.
    for (const std::optional<QString>* field : {&held.token, &held.memberToken})
        add(*field ? (QByteArrayLiteral("+") + (*field)->toUtf8()) : QByteArray());
    for (const ServiceReply& reply : replies) {
        add(QByteArray::number(reply.status));
        add(reply.body);
    }
    return hash.result();
}

// Gives the six followers of a team, made on first use and kept between rounds so that they can go
// on from what they already hold. The reference leads into the map, which a later call may clear
// or extend, so a caller that waits must take a copy.
TeamMirror::TeamLists TeamMirror::followedLists(const TeamSpace& team) {
    // Another account follows other lists.
    if (core_.accountEmail() != followedEmail_) {
        followed_.clear();
        followedEmail_ = core_.accountEmail();
    }
    // A new token (the team was joined again) starts the lists afresh.
    const QString key = team.id + QLatin1Char('\n') + team.token.value_or(QString()) + QLatin1Char('\n') +
                        team.memberToken.value_or(QString());
    TeamLists& lists = followed_[key];
    // All six are filled together, so an empty first slot means a new entry.
    if (!lists[0]) {
        using Order = ServiceListFollower::Order;
        // The position in this table is the contract: refreshTeam picks a path by the same index,
        // and readTeamReplies reads the same slot. Slot 4 is the list called "sessions", read from
        // the team-schedule path.
        const std::array<std::pair<const char*, Order>, 6> kinds{{{"members", Order::OldestFirst},
                                                                  {"messages", Order::OldestFirst},
                                                                  {"jobs", Order::SavedFirst},
                                                                  {"files", Order::OldestFirst},
                                                                  {"sessions", Order::OldestFirst},
                                                                  {"channels", Order::OldestFirst}}};
        for (std::size_t i = 0; i < kinds.size(); ++i)
            lists[i] =
                std::make_shared<ServiceListFollower>(QString::fromLatin1(kinds[i].first), kinds[i].second);
    }
    return lists;
}

// One team's part of a round. A result without a refreshed team means nothing changed since
// lastDigest; an empty lastDigest forces the rebuild. A failed read leaves as an exception, which
// runRound turns into the team's sync error.
QCoro::Task<TeamMirror::TeamRound> TeamMirror::refreshTeam(TeamSpace held, QByteArray lastDigest) {
    auto avatar = teams_.workbench().syncTeamAvatar(held);
    co_await avatar;
    ServiceClient& client = core_.state().serviceClient();
    // Held for the round: an account switch meanwhile drops the map's copies.
    const TeamLists lists = followedLists(held);
    // A plain lambda that returns the task, not a coroutine itself. It borrows the lists, the
    // client and the held team from this frame, which outlives the tasks because all of them are
    // awaited below.
    const auto follow = [&](std::size_t i, const char* path) -> QCoro::Task<Settled> {
        return settleRefresh(
            lists[i]->refresh(collaborationPages(client, teamQueryPath(QString::fromLatin1(path), held))));
    };
    // The reads run at the same time; the team waits for all of them. The lists come whole
    // across the service's pages, and after the first round only what changed travels.
    auto members = follow(0, "/api/team-members");
    auto messages = follow(1, "/api/team-messages");
    auto jobs = follow(2, "/api/team-jobs");
    auto files = follow(3, "/api/team-files");
    auto schedule = follow(4, "/api/team-schedule");
    auto channels = follow(5, "/api/team-channels");
    auto workspace =
        settle(client.collaborationRead(teamQueryPath(QStringLiteral("/api/team-workspaces"), held)));
    std::array<Settled, 7> settled;
    // The tasks began when they were created, so these awaits only collect results and their order
    // does not slow the reads down.
    settled[0] = co_await members;
    settled[1] = co_await messages;
    settled[2] = co_await jobs;
    settled[3] = co_await files;
    settled[4] = co_await schedule;
    settled[5] = co_await channels;
    settled[6] = co_await workspace;
    std::array<ServiceReply, 7> replies;
    for (std::size_t i = 0; i < settled.size(); ++i) {
        // Reached only after every read has ended. With several failures the lowest slot wins, so
        // a failed members read is reported before a failed messages read.
        if (settled[i].error) std::rethrow_exception(settled[i].error);
        replies[i] = std::move(settled[i].reply);
    }
    // A list stands in the fingerprint by its revision: equal revisions are the same list.
    for (std::size_t i = 0; i < lists.size(); ++i) {
        // Slots 0 to 5 get a made-up reply, since the list contents stay in the followers: a list
        // at revision 12 is hashed as "list 12". Only slot 6 carries a real status and body from
        // the service.
        replies[i].status = 200;
        replies[i].body = QByteArrayLiteral("list ") + QByteArray::number(lists[i]->revision());
    }
    // Fingerprinting, decoding and rebuilding grow with the team, so none of it runs on the
    // UI thread. A failed read is decoded every time, so it fails the team every time. The
    // lists are not touched by anything else until this round ends.
    auto rebuilding = runInBackground([held = std::move(held), replies = std::move(replies), lists,
                                       lastDigest = std::move(lastDigest)]() -> TeamRound {
        TeamRound round;
        round.digest = replyDigest(held, replies);
        // The list slots were just set to 200, so only the workspace read needs its status
        // checked. Without this check, a failing reply equal to the last one could pass as an
        // unchanged team.
        const bool allRead = replies[6].status >= 200 && replies[6].status <= 299;
        if (allRead && !lastDigest.isEmpty() && round.digest == lastDigest) return round;
        TeamReplies objects;
        for (std::size_t i = 0; i < lists.size(); ++i) objects[i] = lists[i]->whole();
        objects[6] = collaborationReplyObject(replies[6]);
        round.refreshed = readTeamReplies(held, objects);
        // A different digest can still decode to the same team. Saying so lets runRound keep the
        // held record, and with it the held lists, instead of replacing it with an equal copy.
        round.sameAsHeld = round.refreshed->team.toJson() == held.toJson();
        return round;
    });
    TeamRound round = co_await rebuilding;
    co_return round;
}

// Builds the team from nothing rather than editing the held one, so entries the service no longer
// lists disappear. The id and both tokens always come from the held team.
TeamMirror::TeamRefresh TeamMirror::readTeamReplies(const TeamSpace& held, const TeamReplies& replies) {
    TeamRefresh refreshed;
    TeamSpace& team = refreshed.team;
    team.id = held.id;
    team.ownerEmail = held.ownerEmail;
    team.token = held.token;
    team.memberToken = held.memberToken;
    team.members = readList(replies[0], "members", readServiceMember);
    team.messages = readList(replies[1], "messages", readServiceMessage);
    // Jobs are read with the name held before this round. After a rename the next round holds the
    // new name, its digest differs for that reason, and the jobs are read again with the new one.
    team.jobs = readList(replies[2], "jobs", [&](const boost::json::object& job) {
        return readServiceJob(job, held.id, held.name);
    });
    team.files = readList(replies[3], "files", readServiceFile);
    refreshed.sessions = readList(replies[4], "sessions",
                                  [](const boost::json::object& s) { return ScheduleBlock::fromJson(s); });
    team.name = json_read::textForm(replies[6], "name", held.name);
    team.description = json_read::textForm(replies[6], "description", held.description);
    // Who owns the team is the service's word: the owner first stored here came from an
    // invitation code, which whoever sent it wrote. The held text stays while it names the
    // same account, so a difference in case alone changes nothing.
    const QString owner = json_read::textForm(replies[6], "ownerEmail", QString()).trimmed();
    // A missing owner, or a text without an at sign, leaves the held owner in place, so an
    // incomplete reply cannot leave the team without one.
    if (owner.contains(QLatin1Char('@')) && accountKey(owner) != accountKey(held.ownerEmail))
        team.ownerEmail = owner;
    team.channels = readList(replies[5], "channels",
                             [](const boost::json::object& c) { return TeamChannel::fromJson(c); });
    // The version travels with the members reply. Missing or null counts as 0, a number goes
    // through safeEpoch with 0 as its fallback, and any other type fails the team.
    const boost::json::value* version = replies[0].if_contains("permissionsVersion");
    if (!version || version->is_null()) {
        team.memberPermissionsVersion = 0;
    } else if (version->is_number()) {
        team.memberPermissionsVersion = safeEpoch(*version, 0);
    } else {
        throw FormatError(invalidServerResponseSentence());
    }
    return refreshed;
}

// Works only on its arguments: sessions and jobs come in as held and leave merged, and the
// returned areas name what was really changed. Teams absent from both lists keep their entries,
// which is how a failed or unchanged team is left alone.
Change::Areas TeamMirror::mergeMirror(const QList<TeamSpace>& rebuilt,
                                      const QList<QPair<QString, QList<ScheduleBlock>>>& recorded,
                                      const QString& userEmail, QList<ScheduleBlock>& sessions,
                                      QList<JobItem>& jobs) {
    Change::Areas areas = Change::None;
    // Read through const views: a non-const look would copy a list that others share.
    const QList<ScheduleBlock>& heldSessions = sessions;
    const QList<JobItem>& heldJobs = jobs;
    if (!recorded.isEmpty()) {
        QSet<QString> refreshed;
        QList<ScheduleBlock> wanted;
        for (const auto& [teamId, entries] : recorded) {
            refreshed.insert(teamId);
            wanted.append(entries);
        }
        QList<ScheduleBlock> current;
        for (const ScheduleBlock& entry : heldSessions)
            if (entry.teamId && refreshed.contains(*entry.teamId)) current.append(entry);
        // Compares only the refreshed teams' entries, in order. With personal entry p, team
        // entries a1 and b1 held, and a2 recorded for team a, [a1] differs from [a2] and the
        // result is [p, b1, a2]. A team recorded with no entries loses all it had.
        if (current != wanted) {
            QList<ScheduleBlock> nextSessions;
            nextSessions.reserve(heldSessions.size() - current.size() + wanted.size());
            for (const ScheduleBlock& entry : heldSessions)
                if (!entry.teamId || !refreshed.contains(*entry.teamId)) nextSessions.append(entry);
            nextSessions.append(wanted);
            sessions = std::move(nextSessions);
            areas |= Change::Sessions;
        }
    }
    if (!rebuilt.isEmpty()) {
        QSet<QString> rebuiltIds;
        for (const TeamSpace& team : rebuilt) rebuiltIds.insert(team.id);
        const auto ofRebuilt = [&rebuiltIds](const JobItem& job) {
            return job.origin == u"team" && job.teamId && rebuiltIds.contains(*job.teamId);
        };
        const QString me = accountKey(userEmail);
        QList<JobItem> claimed;
        // The personal list carries just the team jobs this user claimed. A job released or
        // claimed by someone else is not collected here and so drops out below; without a user
        // email nothing counts as claimed.
        for (const TeamSpace& team : rebuilt)
            for (const JobItem& job : team.jobs)
                if (job.claimedByEmail && !me.isEmpty() && accountKey(*job.claimedByEmail) == me)
                    claimed.append(job);
        // Unchanged means the claimed jobs stand, equal and in order, after every other job.
        qsizetype k = 0;
        bool same = true;
        // First index at which the claimed jobs may stand. Held [p, t1, t2] with claimed [t1, t2]
        // gives 1, and both match from there. Held [t1, p] with claimed [t1] also gives 1, but t1
        // stands at 0, so the list is rebuilt as [p, t1].
        const qsizetype tail = heldJobs.size() - claimed.size();
        for (qsizetype i = 0; same && i < heldJobs.size(); ++i) {
            if (!ofRebuilt(heldJobs[i])) continue;
            same = i >= tail && k < claimed.size() && heldJobs[i] == claimed[k];
            ++k;
        }
        // The count is checked as well because the loop sees only held jobs: with [p] held and t1
        // newly claimed it finds no mismatch, but k is 0 and not 1.
        if (!same || k != claimed.size()) {
            QList<JobItem> nextJobs;
            nextJobs.reserve(heldJobs.size() + claimed.size());
            for (const JobItem& job : heldJobs)
                if (!ofRebuilt(job)) nextJobs.append(job);
            nextJobs.append(claimed);
            jobs = std::move(nextJobs);
            areas |= Change::Jobs;
        }
    }
    return areas;
}

namespace {

// The team as a round left it: the same fields and the very same lists (shared, not copied),
// so nothing has changed it since.
bool sharesRecord(const TeamSpace& a, const TeamSpace& b) {
    // Comparing addresses is enough because the record in mirrored_ shares the list data: a write
    // to the held list must first detach and so moves it to a new address. Empty lists may have
    // any address, so their size decides.
    const auto sameList = [](const auto& x, const auto& y) {
        return x.size() == y.size() && (x.isEmpty() || x.constData() == y.constData());
    };
    return a.id == b.id && a.name == b.name && a.description == b.description &&
           a.ownerEmail == b.ownerEmail && a.token == b.token && a.memberToken == b.memberToken &&
           a.memberPermissionsVersion == b.memberPermissionsVersion && sameList(a.members, b.members) &&
           sameList(a.jobs, b.jobs) && sameList(a.messages, b.messages) && sameList(a.files, b.files) &&
           sameList(a.channels, b.channels);
}

}  // namespace

// Does nothing while a team write is under way, since a read taken meanwhile may not contain that
// write yet. Callers therefore cannot count on fresh data when this returns.
QCoro::Task<void> TeamMirror::syncTeamWorkspaces() {
    if (teams_.teamWritesInFlight() > 0) co_return;
    auto round = rounds_.request({});
    co_await round;
}

QCoro::Task<void> TeamMirror::runRound() {
    // Asked again here because a write may have begun between the request and the start of the
    // round.
    if (teams_.teamWritesInFlight() > 0) co_return;
    QList<TeamSpace> held = teams_.teams();
    // Without a team there is nothing to ask the service for and nothing to merge.
    if (held.isEmpty()) {
        mirrored_.clear();
        co_return;
    }
    teams_.setTeamSyncRunning(true);
    QPointer<QObject> self(core_.context());
    // Covers each way out, exceptions included. After the context is gone teams_ must not be
    // touched, so the guard looks at it first.
    const auto stopped = qScopeGuard([&] {
        if (self) teams_.setTeamSyncRunning(false);
    });
    // What the round was started from. The waits below let the user edit a team, switch account or
    // change the profile, and each of these is compared again before anything is stored.
    const int revision = teams_.teamChangeRevision();
    const qint64 generation = core_.workspaceGeneration();
    const QString email = core_.state().profile().email;
    QList<TeamSpace> rebuilt;  // the teams whose replies were decoded this round
    QHash<QString, TeamSpace> replaced;
    QList<QPair<QString, QList<ScheduleBlock>>> recorded;
    QHash<QString, Mirrored> staged;
    const QMap<QString, QString> errorsBefore = teams_.teamSyncErrors();
    for (const TeamSpace& team : held) {
        // A team kept on this device only is its own rebuild.
        if (!team.token || team.token->isEmpty()) {
            // It counts as rebuilt so that its claimed jobs are merged, but it is not recorded, so
            // its schedule entries stay untouched.
            rebuilt.append(team);
            continue;
        }
        const auto last = mirrored_.constFind(team.id);
        // Replies equal to the last round's rebuild the same team only while the held team is
        // still the one that round left.
        const QByteArray lastDigest =
            last != mirrored_.cend() && sharesRecord(last->team, team) ? last->digest : QByteArray();
        try {
            auto refreshing = refreshTeam(team, lastDigest);
            TeamRound round = co_await refreshing;
            if (!self) co_return;
            teams_.clearTeamSyncError(team.id);
            if (!round.refreshed) {
                // Left out of rebuilt and recorded on purpose: the merge then does not touch this
                // team's jobs and sessions.
                staged.insert(team.id, {round.digest, team});
                continue;
            }
            recorded.append({team.id, round.refreshed->sessions});
            rebuilt.append(round.refreshed->team);
            if (round.sameAsHeld) {
                // Stages the held record, not the equal new one. The held lists stay in the state,
                // and sharesRecord would not recognise the new copies next time.
                staged.insert(team.id, {round.digest, team});
            } else {
                staged.insert(team.id, {round.digest, round.refreshed->team});
                replaced.insert(team.id, round.refreshed->team);
            }
        } catch (const std::exception& error) {
            if (!self) co_return;
            // The team keeps its held record and the loop goes on with the next one. Nothing is
            // staged for it, so its digest is forgotten and the next round rebuilds it in full.
            teams_.setTeamSyncError(team.id, QStringLiteral("Could not refresh the shared workspace. ") +
                                                 team_tasks::sentenceOf(error));
        }
    }
    // Example: the revision was 7 at the start and an edit during the reads made it 8; storing the
    // replies now would undo that edit. Leaving before mirrored_ is exchanged keeps the old
    // digests, so the next round does not mistake the dropped data for data already stored.
    if (!self || teams_.teamChangeRevision() != revision || core_.workspaceGeneration() != generation ||
        core_.state().profile().email != email || teams_.teamWritesInFlight() != 0)
        co_return;

    QHash<QString, Mirrored> mirroredBefore = std::exchange(mirrored_, std::move(staged));
    QList<ScheduleBlock> sessions = core_.state().sessions();
    QList<JobItem> jobs = core_.state().jobs();
    Change::Areas areas = mergeMirror(rebuilt, recorded, email, sessions, jobs);
    if (!replaced.isEmpty()) areas |= Change::Teams;
    // A refresh that found nothing new writes nothing (it runs every few seconds); a changed
    // sync error is still announced.
    if (areas == Change::None) {
        if (teams_.teamSyncErrors() != errorsBefore) core_.notifyChanged(Change::Teams);
        co_return;
    }
    if (areas & Change::Sessions) core_.state().scheduleState().replaceSessions(std::move(sessions));
    if (!replaced.isEmpty()) {
        // Starts from the held teams, so their order and the teams that were not replaced stay as
        // they are. This is valid only because the revision check has just passed, with no wait
        // since.
        QList<TeamSpace> next = held;
        for (TeamSpace& team : next)
            if (const auto found = replaced.constFind(team.id); found != replaced.cend()) team = *found;
        teams_.setTeams(std::move(next));
    }
    // Keeps the old job list alive past replaceJobs, so that its last reference can be given up on
    // the worker.
    QList<JobItem> jobsBefore = core_.state().jobs();
    if (areas & Change::Jobs) core_.state().jobsState().replaceJobs(std::move(jobs));
    if (teams_.teamSyncErrors() != errorsBefore) areas |= Change::Teams;
    // What this round replaced (a large team's jobs and messages) is let go on a worker:
    // freeing it here held the window for longer than a frame.
    releaseInBackground(std::move(held), std::move(mirroredBefore), std::move(jobsBefore));
    auto written = core_.persist();
    co_await written;
    if (!self) co_return;
    core_.notifyChanged(areas);
    releaseFreedMemorySoon();
}

// Only the id of the given team is used; rights, name and token come from the team held now,
// copied because the held list may change during the waits.
QCoro::Task<void> TeamMirror::saveTeamSessions(TeamSpace given, QList<ScheduleBlock> entries) {
    const TeamSpace* found = teams_.findTeam(given.id);
    if (!found) throw StateError(kTeamGone);
    const TeamSpace team = *found;
    if (!teams_.access().canManageTeam(team)) throw StateError(kNotManager);
    // The team's id, name and visibility overwrite whatever the entries carried, so an entry
    // cannot land in another team's schedule.
    for (ScheduleBlock& entry : entries) {
        entry.teamId = team.id;
        entry.teamName = team.name;
        entry.visibility = QStringLiteral("team");
    }
    if (TeamAccessState::isLocalTeam(team)) {
        core_.state().scheduleState().saveSessions(entries);
        auto written = core_.persist();
        co_await written;
        co_return;
    }
    // Sent one after another. An exception ends the loop, and entries sent before it stay on the
    // service. Nothing is stored here directly; the round that follows brings the entries in.
    for (const ScheduleBlock& entry : entries) {
        boost::json::object body;
        body["workspaceId"] = json_write::text(team.id);
        // Relies on isLocalTeam having caught every team without a token; the same holds where
        // addTeamMessage sends.
        body["token"] = json_write::text(*team.token);
        body["actorEmail"] = json_write::text(core_.state().profile().email);
        body["actorToken"] = json_write::text(core_.state().personalCodeToken());
        body["session"] = entry.toJson();
        auto sending = core_.state().serviceClient().collaborationRequest(
            QStringLiteral("/api/team-schedule"), QStringLiteral("POST"),
            boost::json::value(std::move(body)));
        co_await sending;
    }
    auto mirroring = syncTeamWorkspaces();
    co_await mirroring;
}

QCoro::Task<void> TeamMirror::deleteTeamSession(TeamSpace given, QString id) {
    const TeamSpace* found = teams_.findTeam(given.id);
    if (!found) throw StateError(kTeamGone);
    const TeamSpace team = *found;
    if (!teams_.access().canManageTeam(team)) throw StateError(kNotManager);
    QPointer<QObject> self(core_.context());
    // The service goes first: if the request throws, the entry stays in the local schedule too,
    // and the two do not drift apart.
    if (!TeamAccessState::isLocalTeam(team)) {
        auto deleting = core_.state().serviceClient().collaborationRequest(
            teamQueryPath(QStringLiteral("/api/team-schedule"), team,
                          {{"actorEmail", core_.state().profile().email},
                           {"actorToken", core_.state().personalCodeToken()},
                           {"id", id}}),
            QStringLiteral("DELETE"));
        co_await deleting;
        if (!self) co_return;
    }
    core_.state().scheduleState().deleteSession(id);
    auto written = core_.persist();
    co_await written;
}

// Returns before the job is saved, so a failure does not reach the caller as an exception.
void TeamMirror::saveTeamJob(const QString& teamId, const JobItem& job) {
    teams_.runInBackground(teams_.workbench().saveTeamJobAndWait(teamId, job, false));
}

// Releases a job that someone else may hold. The given job serves only for its id; what is sent
// and stored is built from the held copy, so outdated fields in the caller's copy cannot overwrite
// newer ones.
QCoro::Task<void> TeamMirror::forceUnclaimTeamJob(QString teamId, JobItem job) {
    const TeamSpace* found = teams_.findTeam(teamId);
    if (!found) throw StateError(kTeamGone);
    const TeamSpace team = *found;
    if (accountKey(team.ownerEmail) != accountKey(core_.state().profile().email))
        throw StateError(QStringLiteral("Only the team owner can release another person’s claim."));
    const JobItem* stored = nullptr;
    for (const JobItem& j : team.jobs)
        if (j.id == job.id) {
            stored = &j;
            break;
        }
    if (!stored) throw StateError(kJobGone);
    if (!stored->claimedByEmail) throw StateError(QStringLiteral("This Job is not currently claimed."));
    JobItem released = *stored;
    released.status = QStringLiteral("ready");
    released.claimedBy.reset();
    released.claimedByEmail.reset();
    released.assigneeNames.clear();
    released.assigneeEmails.clear();
    QPointer<QObject> self(core_.context());
    if (!TeamAccessState::isLocalTeam(team)) {
        auto sending = saveTeamJobRemote(team, released, true);
        co_await sending;
        if (!self) co_return;
    }
    // The team is looked up again because it may have moved, changed or gone during the request.
    // Only this one job is replaced in the present record, so other changes made meanwhile
    // survive.
    const qsizetype index = teams_.indexOfTeam(teamId);
    if (index < 0) throw StateError(kTeamGone);
    TeamSpace next = teams_.teams()[index];
    bool replaced = false;
    for (JobItem& j : next.jobs)
        if (j.id == released.id) {
            j = released;
            replaced = true;
            break;
        }
    if (!replaced) throw StateError(kJobGone);
    QList<TeamSpace> list = teams_.teams();
    list[index] = next;
    teams_.setTeams(list);
    teams_.raiseTeamChangeRevision();
    // An unclaimed job no longer belongs in the personal list, where only the user's claimed team
    // jobs are kept.
    core_.state().jobsState().removeJobsIf([&](const JobItem& j) { return j.id == released.id; });
    auto written = core_.persist();
    co_await written;
    if (self) core_.notifyChanged(Change::Teams | Change::Jobs);
}

// In a shared team the message is shown and saved first and sent afterwards; if that fails it is
// taken out again and the failure is passed to the caller. A blank text ends quietly.
QCoro::Task<void> TeamMirror::addTeamMessage(QString teamId, QString body) {
    const TeamSpace* found = teams_.findTeam(teamId);
    if (!found) throw StateError(kTeamGone);
    const TeamSpace team = *found;
    if (!teams_.workbench().isTeamMember(team))
        throw StateError(QStringLiteral("Your team membership is not active. Refresh the workspace."));
    body = body.trimmed();
    if (body.isEmpty()) co_return;
    // A copy, so the sender stays the same across the waits even if the account changes.
    const AccountProfile profile = core_.state().profile();
    TeamMessage message;
    message.sender = profile.displayLabel();
    message.senderEmail = profile.email;
    message.channelId = QStringLiteral("general");
    message.body = body;
    message.sentAt = RecordTime::now();
    if (TeamAccessState::isLocalTeam(team)) {
        message.id = makeId(u"message");
        TeamSpace next = team;
        next.messages.append(message);
        updateTeam(next);
        co_return;
    }
    // A temporary id made on this device, by which the message can be found again if it has to be
    // removed. A later round replaces the whole message list with the service's.
    message.id = makeId(u"message-local");
    QPointer<QObject> self(core_.context());
    // Looks the team up on each call, since its index may have changed between adding and
    // removing. False means the team is gone and there is nothing to save.
    const auto withLocal = [&](bool add) {
        const qsizetype index = teams_.indexOfTeam(teamId);
        if (index < 0) return false;
        QList<TeamSpace> list = teams_.teams();
        if (add)
            list[index].messages.append(message);
        else
            list[index].messages.removeIf([&](const TeamMessage& m) { return m.id == message.id; });
        teams_.setTeams(list);
        teams_.raiseTeamChangeRevision();
        return true;
    };
    withLocal(true);
    {
        auto written = core_.persist();
        co_await written;
    }
    if (!self) co_return;
    core_.notifyChanged(Change::Teams);
    // The language allows no co_await inside a catch block, so the exception is carried out of it
    // and the removal and the save happen below.
    std::exception_ptr failure;
    try {
        boost::json::object request;
        request["workspaceId"] = json_write::text(team.id);
        request["token"] = json_write::text(*team.token);
        request["authorName"] = json_write::text(profile.displayLabel());
        request["authorEmail"] = json_write::text(profile.email);
        request["body"] = json_write::text(body);
        auto sending = core_.state().serviceClient().collaborationRequest(
            QStringLiteral("/api/team-messages"), QStringLiteral("POST"),
            boost::json::value(std::move(request)));
        co_await sending;
        auto mirroring = syncTeamWorkspaces();
        co_await mirroring;
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure) co_return;
    // With the context gone the state must not be touched, so the failure is passed on without
    // removing the message.
    if (!self) std::rethrow_exception(failure);
    if (withLocal(false)) {
        auto written = core_.persist();
        co_await written;
        if (self) core_.notifyChanged(Change::Teams);
    }
    std::rethrow_exception(failure);
}

// Stores the team at once and tells the service in the background. Raised before the lookup, the
// revision makes a running round drop its older copy. A failed send leaves the local change and
// shows a sync error.
void TeamMirror::updateTeam(const TeamSpace& team) {
    teams_.raiseTeamChangeRevision();
    const qsizetype index = teams_.indexOfTeam(team.id);
    if (index < 0) return;
    // Taken before the list is replaced; otherwise the comparison below would see the new name and
    // description on both sides.
    const TeamSpace previous = teams_.teams()[index];
    QList<TeamSpace> list = teams_.teams();
    list[index] = team;
    teams_.setTeams(list);
    team_tasks::detach(core_.context(), core_.persist());
    core_.notifyChanged(Change::Teams);
    // Only the owner of a shared team sends, and only when the name or description differs. Other
    // changes, such as an added message, end here and stay local.
    if (accountKey(team.ownerEmail) != accountKey(core_.state().profile().email) || !team.token ||
        team.token->isEmpty() || (team.name == previous.name && team.description == previous.description))
        return;
    boost::json::object body;
    body["workspaceId"] = json_write::text(team.id);
    body["token"] = json_write::text(*team.token);
    body["name"] = json_write::text(team.name);
    body["description"] = json_write::text(team.description);
    const QString id = team.id;
    teams_.runInBackground(team_tasks::ignoringReply(core_.state().serviceClient().collaborationRequest(
                               QStringLiteral("/api/team-workspaces"), QStringLiteral("PATCH"),
                               boost::json::value(std::move(body)))),
                           [this, id](const std::exception& error) {
                               teams_.setTeamSyncError(id, QStringLiteral("Changes could not sync. ") +
                                                               team_tasks::sentenceOf(error));
                               core_.notifyChanged(Change::Teams);
                           });
}

// Unread is worked out, not stored: messages by the user are left out, and so are those whose
// notification id is in the read list. The set spares a search through that list for each message.
QList<TeamMessage> TeamMirror::unreadTeamMessages(const TeamSpace& team) const {
    const AccountProfile& profile = core_.state().profile();
    const QStringList& read = core_.state().readNotificationIds();
    const QSet<QString> readIds(read.cbegin(), read.cend());
    QList<TeamMessage> unread;
    for (const TeamMessage& message : team.messages)
        if (!message.isFrom(profile) && !readIds.contains(messageNotificationId(team, message)))
            unread.append(message);
    return unread;
}

void TeamMirror::markTeamMessagesRead(const TeamSpace& team) {
    QStringList ids;
    for (const TeamMessage& message : unreadTeamMessages(team))
        ids.append(messageNotificationId(team, message));
    // With nothing unread the state is not called at all.
    if (!ids.isEmpty()) core_.state().markNotificationsRead(ids);
}

// Takes the team and job by value so that the coroutine owns them while it waits. An exception
// reaches whoever awaits it: forceUnclaimTeamJob then stops before changing anything held.
QCoro::Task<void> TeamMirror::saveTeamJobRemote(TeamSpace team, JobItem job, bool forceUnclaim) {
    boost::json::object body;
    body["workspaceId"] = json_write::text(team.id);
    body["token"] = json_write::text(team.token.value_or(QString()));
    body["actorEmail"] = json_write::text(core_.state().profile().email);
    if (forceUnclaim) body["forceUnclaim"] = true;
    body["job"] = job.toJson();
    auto sending = core_.state().serviceClient().collaborationRequest(
        QStringLiteral("/api/team-jobs"), QStringLiteral("POST"), boost::json::value(std::move(body)));
    co_await sending;
}

// The background form of saveTeamJobRemote. The id is copied for the error handler, which may run
// after the caller's team is gone.
void TeamMirror::pushTeamJob(const TeamSpace& team, const JobItem& job) {
    const QString id = team.id;
    teams_.runInBackground(saveTeamJobRemote(team, job), [this, id](const std::exception& error) {
        teams_.setTeamSyncError(id,
                                QStringLiteral("Changes could not sync. ") + team_tasks::sentenceOf(error));
        core_.notifyChanged(Change::Teams);
    });
}
