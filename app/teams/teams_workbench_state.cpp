/*
 * Writes jobs, conversations, messages, details and the user's photo to a team. Job, conversation,
 * message and detail writes share one order: check the user's rights against the stored team, send
 * the request when the team is connected, then change the local team list, persist it and announce
 * it. A refused or failed request throws before the local records change. Claiming and releasing
 * only shape a job record and hand it to the shared job save, which holds the rules. The team is
 * looked up again after the request, because the list can change while a coroutine is suspended.
 */
#include "teams/teams_workbench_state.h"

#include "records/errors.h"
#include "records/json_read.h"
#include "records/record_ids.h"
#include "state/app_state.h"
#include "core/background.h"
#include "teams/team_access_policy.h"
#include "teams/team_access_state.h"
#include "teams/team_life_cycle.h"
#include "teams/team_protocol.h"
#include "teams/team_chat_rules.h"
#include "teams/team_tasks.h"
#include "teams/teams_state.h"

#include <QBuffer>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QPointer>
#include <QSet>
#include <QUrl>

namespace {

const QString kTeamGone = QStringLiteral("This team is no longer available.");

// An empty key matches no claim, so a profile without an account key never counts as the holder of
// a job.
bool claimedBy(const JobItem& job, const QString& key) {
    return job.claimedByEmail && !key.isEmpty() && accountKey(*job.claimedByEmail) == key;
}

// The fields that only a manager may change, and only while nobody holds the claim.
void keepProtectedFields(JobItem& job, const JobItem& stored) {
    // Overwrites the incoming values without an error, so an edit that is not allowed is dropped
    // rather than refused. Status, claim and assignees are not restored here and keep what the
    // caller sent.
    job.title = stored.title;
    job.description = stored.description;
    job.templateIds = stored.templateIds;
    job.templateSnapshots = stored.templateSnapshots;
    job.documentStarted = stored.documentStarted;
    job.dueDate = stored.dueDate;
    job.price = stored.price;
    job.createdByName = stored.createdByName;
    job.createdByEmail = stored.createdByEmail;
}

}  // namespace

bool TeamsWorkbenchState::isTeamMember(const TeamSpace& team) const {
    return TeamAccessPolicy::isMember(team, core_.state().profile().email);
}

void TeamsWorkbenchState::requireTeamMember(const TeamSpace& team) const {
    if (!isTeamMember(team))
        throw StateError(QStringLiteral("Your team membership is not active. Refresh the workspace."));
}

// Fills in the incoming job, checks it against the stored job with the same id, sends it, and then
// replaces it in the team's list and the personal list. The parameters are taken by value because
// the coroutine uses them after it has been suspended.
QCoro::Task<void> TeamsWorkbenchState::saveTeamJobAndWait(QString teamId, JobItem job, bool reviewAction) {
    const TeamSpace* found = teams_.findTeam(teamId);
    if (!found) throw StateError(kTeamGone);
    // A copy, since the pointer from findTeam need not stay valid once the coroutine is suspended
    // and the team list can be replaced.
    const TeamSpace team = *found;
    requireTeamMember(team);
    const AccountProfile profile = core_.state().profile();
    const QString me = accountKey(profile.email);
    // Stays empty when the team has no job with this id; the save then follows the rules for a new
    // job instead of those for an edit.
    std::optional<JobItem> stored;
    for (const JobItem& j : team.jobs)
        if (j.id == job.id) {
            stored = j;
            break;
        }

    JobItem prepared = job;
    // The team's id and name come from the stored team, whatever the caller put in the job. The
    // creator and creation time are filled in only where they are missing, while the update time
    // is stamped on each save.
    prepared.teamId = team.id;
    prepared.teamName = team.name;
    if (!prepared.createdByName) prepared.createdByName = profile.displayLabel();
    if (!prepared.createdByEmail) prepared.createdByEmail = profile.email;
    if (!prepared.createdAt) prepared.createdAt = RecordTime::now();
    prepared.updatedAt = RecordTime::now();

    const bool manager = teams_.access().canManageTeam(team);
    // As the service rules: only a manager gives a job to someone else; anyone else claims,
    // keeps or releases it for themselves.
    const auto requireOwnAssignment = [&] {
        // A review skips this test because the Job creator may review work that another person has
        // claimed, which would fail the comparison with the user's own key.
        if (manager || reviewAction) return;
        // People already assigned stay allowed, so a member can save a shared job without being
        // accused of assigning it. With a and b stored and a saving, the list a, b passes and a,
        // b, c is refused.
        QSet<QString> allowed{me};
        if (stored)
            for (const QString& e : stored->assigneeEmails) allowed.insert(accountKey(e));
        const QString claimant = accountKey(prepared.claimedByEmail.value_or(QString()));
        // An empty claimant means that nobody holds the job, which is what a release sends, so it
        // passes.
        bool own = claimant.isEmpty() || claimant == me;
        // The first assignee of a new job becomes its claimant further down, so for anyone but a
        // manager that person has to be the user.
        if (!stored && !prepared.assigneeEmails.isEmpty())
            own = own && accountKey(prepared.assigneeEmails.first()) == me;
        for (const QString& e : prepared.assigneeEmails) own = own && allowed.contains(accountKey(e));
        if (!own)
            throw StateError(QStringLiteral(
                "Only the team owner or an administrator can assign this Job to someone else."));
    };
    if (!stored) {
        // Runs before the first assignee is turned into the claimant, so it judges the claim as
        // the caller sent it.
        requireOwnAssignment();
        if (!prepared.assigneeEmails.isEmpty()) {
            const QString first = accountKey(prepared.assigneeEmails.first());
            const TeamMember* assignee = nullptr;
            // Finds the member record of the first assignee. Someone who is not listed, or whose
            // status is still invited in any letter case, does not match, and the save stops.
            for (const TeamMember& m : team.members)
                if (accountKey(m.email) == first && m.status.toLower() != u"invited") {
                    assignee = &m;
                    break;
                }
            if (!assignee) throw StateError(QStringLiteral("Choose an active team member."));
            // A new job with an assignee starts out claimed and active. Name and email are taken
            // from the member record, not from the text the caller supplied.
            prepared.claimedBy = assignee->name;
            prepared.claimedByEmail = assignee->email;
            prepared.status = QStringLiteral("active");
        }
    } else {
        // The present holder is read from the stored job, so the incoming record cannot pretend
        // that the job was free or already the user's. Only `claiming` compares the two: no claim
        // stored, and one by the user coming in.
        const bool mine = claimedBy(*stored, me);
        const bool claiming = !stored->claimedByEmail && claimedBy(prepared, me);
        const bool unclaimed = !stored->claimedByEmail;
        // Archived work takes no ordinary save, even from its claimant or a manager; a review is
        // the one way to change it.
        if (stored->status == u"archived" && !reviewAction)
            throw StateError(QStringLiteral("Completed work is read-only. Request changes to reopen it."));
        // A reviewer usually does not hold the claim, so this test stands in for the claim test
        // that follows it.
        if (reviewAction && !manager && accountKey(stored->createdByEmail.value_or(QString())) != me)
            throw StateError(QStringLiteral("Only a manager or the Job creator can review this work."));
        // Three kinds of save pass: by the claimant, by a user who is claiming now, and by a
        // manager while the job is unclaimed. A manager is refused once somebody else holds the
        // claim, and a member cannot edit an unclaimed job without claiming it.
        if (!reviewAction && !mine && !claiming && !(manager && unclaimed))
            throw StateError(QStringLiteral("Only the person who claimed this Job can complete its work."));
        // An empty assignee list leaves the job open to any member. Otherwise the claimant has to
        // be one of the stored assignees, whatever the incoming list says.
        if (claiming && !stored->assigneeEmails.isEmpty()) {
            bool named = false;
            for (const QString& e : stored->assigneeEmails) named = named || accountKey(e) == me;
            if (!named) throw StateError(QStringLiteral("This Job is assigned to another person."));
        }
        requireOwnAssignment();
        // Only a manager's save of an unclaimed job keeps the incoming title, price, due date and
        // the like. A claimant, or a manager whose job has been claimed, gets the stored values
        // back.
        if (!(manager && unclaimed)) keepProtectedFields(prepared, *stored);
    }

    // Watches the core's context object while the coroutine is suspended. After an await, `core_`
    // and `teams_` are used again only if it is still there.
    QPointer<QObject> self(core_.context());
    // A local team skips the whole exchange with the service. The token is dereferenced below, so
    // a team that is not local must have one.
    if (!TeamAccessState::isLocalTeam(team)) {
        boost::json::object body;
        body["workspaceId"] = json_write::text(team.id);
        body["token"] = json_write::text(*team.token);
        body["actorEmail"] = json_write::text(profile.email);
        body["actorToken"] = json_write::text(core_.state().personalCodeToken());
        body["job"] = prepared.toJson();
        if (reviewAction) body["reviewAction"] = true;
        try {
            auto sending = core_.state().serviceClient().collaborationRequest(
                QStringLiteral("/api/team-jobs"), QStringLiteral("POST"),
                boost::json::value(std::move(body)));
            const boost::json::object reply = co_await sending;
            // The service's copy replaces the prepared job when the reply holds one, so everything
            // below, including the claim test, works on what the service recorded. Without it, the
            // prepared job is stored as sent.
            if (const auto* replied = reply.if_contains("job"); replied && replied->is_object())
                prepared = readServiceJob(replied->get_object(), team.id, team.name);
        } catch (const std::exception& error) {
            // Leaves a message on the team and announces it, then passes the error on to the
            // caller. The job lists have not been touched yet, so they keep the earlier record.
            if (self) {
                teams_.setTeamSyncError(
                    team.id, QStringLiteral("Changes could not sync. ") + team_tasks::sentenceOf(error));
                teams_.access().notifyTeamChange();
            }
            throw;
        }
        if (!self) co_return;
        teams_.clearTeamSyncError(team.id);
    }

    // The position is looked up only now because teams may have been added, moved or removed
    // during the request.
    const qsizetype index = teams_.indexOfTeam(teamId);
    if (index < 0) throw StateError(QStringLiteral("The team was removed."));
    // Starts from the current list rather than the earlier copy of the team, so changes made to
    // other jobs during the request are kept.
    QList<TeamSpace> list = teams_.teams();
    TeamSpace& next = list[index];
    // The saved job goes first and its old copy is skipped, so its id appears once. Saving b in
    // the list a, b, c gives b, a, c.
    QList<JobItem> teamJobs{prepared};
    for (const JobItem& j : next.jobs)
        if (j.id != prepared.id) teamJobs.append(j);
    next.jobs = teamJobs;
    teams_.setTeams(list);
    // The user's own list holds the job first while they have claimed it, and not otherwise.
    JobsState& jobs = core_.state().jobsState();
    jobs.removeJobsIf([&](const JobItem& j) { return j.id == prepared.id; });
    // Tests the job after the service's reply has been applied. If the service shows another
    // claimant, the job stays out of the personal list.
    if (claimedBy(prepared, me)) jobs.putJob(prepared);
    teams_.raiseTeamChangeRevision();
    // The lists in memory already hold the job at this point. Listeners are told once the write
    // has ended, and not at all if it throws.
    auto written = core_.persist();
    co_await written;
    if (self) {
        core_.notifyChanged(Change::Jobs);
        teams_.access().notifyTeamChange();
    }
}

// Only the id of the passed job is used. The claim is built on the stored record, so stale or
// edited values in the argument do not reach the save.
QCoro::Task<void> TeamsWorkbenchState::claimTeamJobAndWait(QString teamId, JobItem job) {
    const TeamSpace* found = teams_.findTeam(teamId);
    if (!found) throw StateError(kTeamGone);
    requireTeamMember(*found);
    std::optional<JobItem> stored;
    for (const JobItem& j : found->jobs)
        if (j.id == job.id) {
            stored = j;
            break;
        }
    if (!stored) throw StateError(QStringLiteral("This Job is no longer available. Refresh the team."));
    // The save would accept a second claim by the same person as an edit of their own job, so the
    // repeat has to be refused here.
    if (stored->claimedByEmail) throw StateError(QStringLiteral("This Job has already been claimed."));
    const AccountProfile& profile = core_.state().profile();
    JobItem claimed = *stored;
    claimed.status = QStringLiteral("active");
    claimed.claimedBy = profile.displayLabel();
    claimed.claimedByEmail = profile.email;
    // The user becomes the sole assignee. A job assigned to a and b that a claims ends up assigned
    // to a alone; if the user is not among the stored assignees, the save refuses the claim.
    claimed.assigneeNames = {profile.displayLabel()};
    claimed.assigneeEmails = {profile.email};
    auto saving = saveTeamJobAndWait(teamId, claimed);
    co_await saving;
}

// Clears the claim and the assignees and leaves the decision to the save: a claimed job can be
// released only by its claimant. Other unprotected edits in the passed job are stored along with
// the release, and the job leaves the personal list.
QCoro::Task<void> TeamsWorkbenchState::releaseTeamJobAndWait(QString teamId, JobItem job) {
    job.status = QStringLiteral("ready");
    job.claimedBy.reset();
    job.claimedByEmail.reset();
    job.assigneeNames.clear();
    job.assigneeEmails.clear();
    auto saving = saveTeamJobAndWait(teamId, job);
    co_await saving;
}

// Having no photo, or a path to a file that does not exist, is not an error and ends the call
// quietly.
QCoro::Task<void> TeamsWorkbenchState::syncTeamAvatar(TeamSpace team) {
    const QString path = core_.state().profile().avatarPath;
    if (path.isEmpty()) co_return;
    const QFileInfo file(path);
    if (!file.exists()) co_return;
    // The key joins team, path and modification time in seconds, so t1, /p/me.png and 1700000000
    // give t1//p/me.png/1700000000. A photo saved again under the same path gets a new key and is
    // sent again.
    const QString key = team.id + QLatin1Char('/') + path + QLatin1Char('/') +
                        QString::number(file.lastModified().toSecsSinceEpoch());
    if (teams_.uploadedTeamAvatars().contains(key)) co_return;
    // The lambda holds its own copy of the path and touches no state object, since decoding and
    // encoding run away from the calling code.
    auto encoding = runInBackground([path]() {
        QImageReader reader(path);
        // Scales while reading, so the result and the request stay small however large the photo
        // is.
        reader.setScaledSize(QSize(96, 96));
        const QImage image = reader.read();
        if (image.isNull())
            throw FileSystemError(QStringLiteral("The profile photo could not be read."), path);
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        return png;
    });
    const QByteArray png = co_await encoding;
    // Encoding can fail and leave no bytes. Nothing is sent then and the key is not recorded, so a
    // later call tries again.
    if (png.isEmpty()) co_return;
    boost::json::object body;
    body["workspaceId"] = json_write::text(team.id);
    body["token"] = json_write::text(team.token.value_or(QString()));
    body["avatarData"] =
        json_write::text(QStringLiteral("data:image/png;base64,") + QString::fromLatin1(png.toBase64()));
    QPointer<QObject> self(core_.context());
    auto sending = core_.state().serviceClient().collaborationRequest(
        QStringLiteral("/api/team-avatar"), QStringLiteral("POST"), boost::json::value(std::move(body)));
    co_await sending;
    // Recorded only after the service has accepted the photo. A failed request throws before this
    // line, which leaves the upload open for another attempt.
    if (self) teams_.uploadedTeamAvatars().insert(key);
}

QCoro::Task<void> TeamsWorkbenchState::deleteTeamAndWait(TeamSpace team) {
    auto deleting = teams_.lifeCycle().deleteTeamAndWait(team.id, true);
    co_await deleting;
}

QCoro::Task<void> TeamsWorkbenchState::updateTeamDetailsAndWait(TeamSpace team, QString name,
                                                                QString description) {
    const TeamSpace* found = teams_.findTeam(team.id);
    if (!found) throw StateError(kTeamGone);
    // Rights are judged on the stored team; the argument supplies nothing but its id.
    if (!teams_.access().canEditTeamDetails(*found))
        throw StateError(QStringLiteral("Only the owner can change team details."));
    const TeamSpace current = *found;
    QPointer<QObject> self(core_.context());
    if (!TeamAccessState::isLocalTeam(current)) {
        boost::json::object body;
        body["workspaceId"] = json_write::text(current.id);
        body["token"] = json_write::text(current.token.value_or(QString()));
        body["name"] = json_write::text(name);
        body["description"] = json_write::text(description);
        // Each begin needs its end, so the failure path and the success path both call
        // endTeamWrite while the context still exists.
        teams_.beginTeamWrite();
        try {
            auto sending = core_.state().serviceClient().collaborationRequest(
                QStringLiteral("/api/team-workspaces"), QStringLiteral("PATCH"),
                boost::json::value(std::move(body)));
            co_await sending;
        } catch (...) {
            if (self) teams_.endTeamWrite();
            throw;
        }
        if (!self) co_return;
        teams_.endTeamWrite();
    }
    TeamSpace::Changes changes;
    changes.name = name;
    changes.description = description;
    // The lambda refers to `changes` in this coroutine's frame, which stays alive because the
    // commit is awaited here.
    auto committing = commitTeamChange(current.id, [&](TeamSpace& next) { next = next.copyWith(changes); });
    co_await committing;
}

namespace {

const QString kConversationGone = QStringLiteral("This conversation is no longer available.");

// The result points into the given team and is valid only as long as that object and its channel
// list are unchanged.
const TeamChannel* storedChannel(const TeamSpace& team, const QString& channelId) {
    for (const TeamChannel& channel : team.channels)
        if (channel.id == channelId) return &channel;
    return nullptr;
}

}  // namespace

QCoro::Task<void> TeamsWorkbenchState::createTeamChannel(QString teamId, TeamChannel channel, bool replace) {
    const TeamSpace* found = teams_.findTeam(teamId);
    if (!found) throw StateError(kTeamGone);
    const TeamSpace team = *found;
    requireTeamMember(team);
    // Addresses are compared trimmed and in lower case, so eligibleParticipants has to supply them
    // in that form. A single ineligible address refuses the whole conversation; the member list of
    // a public one is not checked.
    if (channel.isPrivate) {
        const QSet<QString> eligible = team_chat::eligibleParticipants(team);
        for (const QString& email : channel.memberEmails)
            if (!eligible.contains(email.trimmed().toLower()))
                throw StateError(
                    QStringLiteral("Private conversations can only include active team members."));
    }
    // The creator is read from the stored channel, not from the one passed in, so a caller cannot
    // gain the right to replace it by filling in their own email.
    if (replace) {
        const TeamChannel* stored = storedChannel(team, channel.id);
        if (!stored) throw StateError(kConversationGone);
        if (stored->createdByEmail.toLower() != core_.state().profile().email.toLower() &&
            !teams_.access().canEditTeamDetails(team))
            throw StateError(QStringLiteral("Only the creator or owner can manage this conversation."));
    }
    QPointer<QObject> self(core_.context());
    if (!TeamAccessState::isLocalTeam(team)) {
        boost::json::object body;
        body["workspaceId"] = json_write::text(team.id);
        body["token"] = json_write::text(*team.token);
        body["channel"] = channel.toJson();
        auto sending = core_.state().serviceClient().collaborationRequest(
            QStringLiteral("/api/team-channels"), replace ? QStringLiteral("PATCH") : QStringLiteral("POST"),
            boost::json::value(std::move(body)));
        co_await sending;
        if (!self) co_return;
    }
    // Dropping the old entry before appending keeps the id unique and moves the conversation to
    // the end: replacing a in a, b gives b, a.
    auto committing = commitTeamChange(teamId, [&](TeamSpace& next) {
        QList<TeamChannel> channels;
        for (const TeamChannel& c : next.channels)
            if (c.id != channel.id) channels.append(c);
        channels.append(channel);
        next.channels = channels;
    });
    co_await committing;
}

QCoro::Task<void> TeamsWorkbenchState::deleteTeamChannel(QString teamId, QString channelId) {
    const TeamSpace* found = teams_.findTeam(teamId);
    if (!found) throw StateError(kTeamGone);
    const TeamSpace team = *found;
    requireTeamMember(team);
    const TeamChannel* stored = storedChannel(team, channelId);
    // The general conversation cannot be deleted, and a request for it gets the same answer as an
    // unknown id.
    if (!stored || channelId == team_chat::kGeneralId) throw StateError(kConversationGone);
    if (stored->createdByEmail.toLower() != core_.state().profile().email.toLower() &&
        !teams_.access().canEditTeamDetails(team))
        throw StateError(QStringLiteral("Only the creator or owner can delete this conversation."));
    QPointer<QObject> self(core_.context());
    if (!TeamAccessState::isLocalTeam(team)) {
        // The values travel in the query string, so each is percent-encoded. An id such as a&b
        // becomes a%26b and does not split into two parameters.
        const QString path = QStringLiteral("/api/team-channels?workspaceId=") +
                             QString::fromLatin1(QUrl::toPercentEncoding(team.id)) +
                             QStringLiteral("&token=") +
                             QString::fromLatin1(QUrl::toPercentEncoding(*team.token)) +
                             QStringLiteral("&id=") + QString::fromLatin1(QUrl::toPercentEncoding(channelId));
        auto sending = core_.state().serviceClient().collaborationRequest(path, QStringLiteral("DELETE"));
        co_await sending;
        if (!self) co_return;
    }
    // The conversation and its messages go in one change, so no stored message is left pointing at
    // a removed channel.
    auto committing = commitTeamChange(teamId, [&](TeamSpace& next) {
        QList<TeamChannel> channels;
        for (const TeamChannel& c : next.channels)
            if (c.id != channelId) channels.append(c);
        QList<TeamMessage> messages;
        for (const TeamMessage& m : next.messages)
            if (m.channelId != channelId) messages.append(m);
        next.channels = channels;
        next.messages = messages;
    });
    co_await committing;
}

QCoro::Task<void> TeamsWorkbenchState::sendTeamChannelMessage(QString teamId, QString channelId, QString text,
                                                              std::optional<QString> messageId,
                                                              QString replyTo) {
    const TeamSpace* found = teams_.findTeam(teamId);
    if (!found) throw StateError(kTeamGone);
    const TeamSpace team = *found;
    requireTeamMember(team);
    const QString body = text.trimmed();
    if (body.isEmpty()) co_return;
    const AccountProfile profile = core_.state().profile();
    // The general conversation needs no stored channel and skips the lookup. Any other must exist
    // and be visible to the user.
    if (channelId != team_chat::kGeneralId) {
        const TeamChannel* channel = storedChannel(team, channelId);
        if (!channel || !channel->visibleTo(profile.email, team.ownerEmail))
            throw StateError(QStringLiteral("You cannot access this conversation."));
    }
    TeamMessage message;
    message.id = messageId && !messageId->isEmpty() ? *messageId : makeId(u"message");
    message.sender = profile.displayLabel();
    message.senderEmail = profile.email;
    message.channelId = channelId;
    message.replyTo = replyTo;
    message.body = body;
    message.sentAt = RecordTime::now();

    QPointer<QObject> self(core_.context());
    if (!TeamAccessState::isLocalTeam(team)) {
        boost::json::object request;
        request["workspaceId"] = json_write::text(team.id);
        request["token"] = json_write::text(*team.token);
        request["authorName"] = json_write::text(message.sender);
        request["authorEmail"] = json_write::text(message.senderEmail);
        request["body"] = json_write::text(body);
        request["channelId"] = json_write::text(channelId);
        request["replyTo"] = json_write::text(replyTo);
        request["messageId"] = json_write::text(message.id);
        auto sending = core_.state().serviceClient().collaborationRequest(
            QStringLiteral("/api/team-messages"), QStringLiteral("POST"),
            boost::json::value(std::move(request)));
        const boost::json::object reply = co_await sending;
        if (!self) co_return;
        // The service's record is kept in place of the local one, but conversation and reply
        // target are set again from the request, whatever the reply says about them.
        if (const auto* stored = reply.if_contains("message"); stored && stored->is_object()) {
            message = readServiceMessage(stored->get_object());
            message.channelId = channelId;
            message.replyTo = replyTo;
        }
    }
    auto committing = commitTeamChange(teamId, [&](TeamSpace& next) {
        QList<TeamMessage> messages;
        messages.reserve(next.messages.size() + 1);
        // A message sent again under its id is taken out and added at the end, so m1, m2 becomes
        // m2, m1 rather than holding m1 twice.
        for (const TeamMessage& m : next.messages)
            if (m.id != message.id) messages.append(m);
        messages.append(message);
        next.messages = messages;
    });
    co_await committing;
}

// Runs `change` on a copy of the list before the first suspension and then stores the whole list.
// If `change` throws, the stored teams stay as they were.
QCoro::Task<void> TeamsWorkbenchState::commitTeamChange(QString teamId,
                                                        std::function<void(TeamSpace&)> change) {
    // Callers come here after a request, during which the team may have been removed, so its
    // position is looked up anew.
    const qsizetype index = teams_.indexOfTeam(teamId);
    if (index < 0) throw StateError(kTeamGone);
    QPointer<QObject> self(core_.context());
    QList<TeamSpace> list = teams_.teams();
    change(list[index]);
    teams_.setTeams(list);
    teams_.raiseTeamChangeRevision();
    auto written = core_.persist();
    co_await written;
    if (self) teams_.access().notifyTeamChange();
}
