/*
 * Sends the user's public profile into each contact's private workspace, reads back that
 * workspace's members, messages and jobs, and commits the results to the app state. Requests enter
 * through refreshContactState, which lets one pass run at a time and hands its outcome to every
 * caller that joined. The pass itself collects replies into a PassResult and touches no stored
 * list until the last contact has been read. It then merges, replaces the lists, persists and
 * notifies, in that order. Account e-mail and workspace generation are captured at the start and
 * compared again after waits, so replies never land in another workspace.
 */
#include "contacts/contact_sync.h"
#include "service/service_list_reads.h"

#include "contacts/contacts_state.h"
#include "records/errors.h"
#include "records/json_read.h"
#include "service/collaboration_protocol.h"
#include "service/http_error.h"
#include "state/app_state.h"
#include "teams/team_protocol.h"

#include <QPointer>

#include <boost/json.hpp>

#include <exception>

namespace json = boost::json;

std::function<QDateTime()> contactClock = [] { return QDateTime::currentDateTime(); };

namespace {

constexpr qsizetype kProfileTeams = 20;
constexpr qsizetype kProfileJobs = 10;

json::value textValue(const QString& text) { return json_write::text(text); }

// A contact's own failure: the service refused or garbled this contact's replies. The pass
// goes on with the others. Anything else (no connection, a time-out, sign-out, a reply
// discarded after a workspace change) ends the whole pass.
bool contactOnlyFailure(const std::exception_ptr& error) {
    // Rethrowing is how a stored exception is sorted by type. The unreachable case is caught ahead
    // of HttpError, so it ends the pass whatever its base class is.
    try {
        std::rethrow_exception(error);
    } catch (const ServiceUnreachableError&) {
        return false;
    } catch (const HttpError&) {
        return true;
    } catch (const FormatError&) {
        return true;
    } catch (...) {
        return false;
    }
}

}  // namespace

// ---- The public profile --------------------------------------------------------------------

json::object ContactSync::publicContactProfile() const {
    // Switched-off details are treated in two ways: jobTitle, company and the two time keys are
    // left out, while email, phone and location keep their keys and are built from an empty
    // QString. The teams and jobs arrays are present even when their switches are off.
    const PellivaneState& state = core_.state();
    const AccountProfile& profile = state.profile();
    const ContactVisibility& visible = state.settingsState().contactVisibility();
    json::object out;
    out["version"] = 1;
    if (visible.professionalDetails) {
        out["jobTitle"] = textValue(profile.jobTitle);
        out["company"] = textValue(profile.company);
    }
    out["email"] = textValue(visible.email ? profile.email : QString());
    out["phone"] = textValue(visible.phone ? profile.phone : QString());
    out["location"] = textValue(visible.location ? profile.location : QString());
    // One clock reading serves the zone name, the offset and updatedAt, so the three can't
    // disagree across a clock change.
    const QDateTime now = contactClock();
    // For a clock at UTC+5:30 the offset is 19800 seconds, which gives 330; at UTC-3:30 it is
    // -12600 seconds and gives -210.
    if (visible.localTime) {
        out["timeZone"] =
            textValue(profile.timeZone.isEmpty() ? now.timeZoneAbbreviation() : profile.timeZone);
        // Whole minutes, truncated toward zero; east of UTC is positive.
        out["utcOffsetMinutes"] = now.offsetFromUtc() / 60;
    }
    json::array teams;
    if (visible.sharedTeams) {
        // A team counts when one of its members has the account's e-mail, compared without regard
        // to case. The inner break keeps a team from being listed twice if that e-mail appears
        // twice.
        const QString self = profile.email.toLower();
        for (const TeamSpace& team : state.teams()) {
            if (qsizetype(teams.size()) >= kProfileTeams) break;
            for (const TeamMember& member : team.members)
                if (member.email.toLower() == self) {
                    teams.emplace_back(textValue(team.name));
                    break;
                }
        }
    }
    out["teams"] = std::move(teams);
    json::array jobs;
    if (visible.sharedJobs) {
        // Only the user's own jobs: team jobs and the jobs of other contacts' workspaces are
        // not the user's to show to everyone.
        for (const JobItem& job : state.jobs()) {
            // The cap counts jobs already taken, not jobs looked at, so skipped archived or team
            // jobs don't use up places.
            if (qsizetype(jobs.size()) >= kProfileJobs) break;
            if (job.status == u"archived" || job.origin != u"self" || job.teamId) continue;
            jobs.emplace_back(json::object{{"title", textValue(job.title)},
                                           {"status", textValue(job.status)},
                                           {"dueDate", json_write::optionalDate(job.dueDate)}});
        }
    }
    out["jobs"] = std::move(jobs);
    out["visibility"] = visible.toJson();
    out["updatedAt"] = textValue(now.toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss.zzz")));
    return out;
}

// ---- The pass and its gate ------------------------------------------------------------------

bool ContactSync::workCurrent(const QString& email, qint64 generation) const {
    // A pass must stop as soon as the account or generation differs from those it began with, or
    // when sign-out, a sync pause or a reset forbids writing.
    const PellivaneState& state = core_.state();
    return core_.accountEmail() == email && core_.workspaceGeneration() == generation &&
           state.authenticated() && !state.workspaceSyncPaused() && !core_.resetBlocksWrites();
}

QCoro::Task<void> ContactSync::syncContacts() { return refreshContactState(true); }

QCoro::Task<void> ContactSync::syncInboxMessages() { return refreshContactState(false); }

void ContactSync::publishContactProfile() {
    if (contacts_.contacts().isEmpty()) return;
    // The pass is handed to the lambda as a parameter because a coroutine keeps its parameters in
    // its frame, whereas captures would vanish with this temporary lambda.
    QCoro::connect(
        [](QCoro::Task<void> pass) -> QCoro::Task<void> {
            try {
                co_await std::move(pass);
            } catch (const std::exception&) {
                // The next full pass sends the profile again.
            }
        }(syncContacts()),
        core_.context(), [] {});
}

QCoro::Task<void> ContactSync::refreshContactState(bool full) {
    const PellivaneState& state = core_.state();
    if (contacts_.contacts().isEmpty() || !state.authenticated() || state.workspaceSyncPaused() ||
        core_.resetBlocksWrites())
        co_return;
    // Nothing is in flight, so this caller starts the pass. The gate is set before the coroutine
    // is run, because its first part may execute at once and others must already find the gate
    // closed.
    if (!contactRefresh_) {
        contactRefreshFull_ = full;
        ++passesStarted_;
        auto pending = std::make_shared<PendingResult<void>>();
        contactRefresh_ = pending;
        const QPointer<QObject> alive(core_.context());
        auto run = [](ContactSync* self, QPointer<QObject> alive, bool messagesOnly,
                      std::shared_ptr<PendingResult<void>> pending) -> QCoro::Task<void> {
            std::exception_ptr error;
            try {
                co_await self->syncContactsOnce(messagesOnly);
            } catch (...) {
                error = std::current_exception();
            }
            // The gate opens before the result is published, so a woken waiter can start a new
            // pass. Checking alive first keeps self from being touched after its owner has gone,
            // and comparing with pending keeps this run from clearing a later pass's gate.
            if (alive && self->contactRefresh_ == pending) self->contactRefresh_.reset();
            if (error)
                pending->setException(error);
            else
                pending->setValue();
        }(this, alive, !full, pending);
        QCoro::connect(std::move(run), core_.context(), [] {});
        co_await awaitResult(pending);
        co_return;
    }
    auto inFlight = contactRefresh_;
    // A messages-only request is satisfied by either kind of pass, and a full request by a full
    // one. Only a full request meeting a messages-only pass has to go on.
    if (!full || contactRefreshFull_) {
        co_await awaitResult(inFlight);
        co_return;
    }
    // A full pass asked for while a messages-only one runs follows it.
    co_await awaitResult(inFlight);
    // Going back through the gate lets several waiting full requests share one follow-up: the
    // first to wake starts it and the rest join.
    auto following = syncContacts();
    co_await following;
}

// Followers live on between passes, keyed by path alone; listKey and order matter only when the
// path is first seen.
std::shared_ptr<ServiceListFollower> ContactSync::followed(const QString& path, const char* listKey,
                                                           ServiceListFollower::Order order) {
    // Another account follows other lists.
    if (core_.accountEmail() != followedEmail_) {
        followed_.clear();
        followedEmail_ = core_.accountEmail();
    }
    std::shared_ptr<ServiceListFollower>& list = followed_[path];
    if (!list) list = std::make_shared<ServiceListFollower>(QString::fromLatin1(listKey), order);
    return list;
}

// The path is taken by value because the coroutine may outlive the caller's temporary string. The
// list key stays a bare pointer, so callers must pass text that lasts, such as a literal.
QCoro::Task<json::object> ContactSync::readList(QString path, const char* listKey,
                                                ServiceListFollower::Order order) {
    // Held for the read: a sign-out meanwhile drops the map's copy.
    const std::shared_ptr<ServiceListFollower> list = followed(path, listKey, order);
    auto reading = list->refresh(collaborationPages(core_.state().serviceClient(), path));
    co_await reading;
    co_return list->whole();
}

QCoro::Task<void> ContactSync::syncContactsOnce(bool messagesOnly) {
    const bool full = !messagesOnly;
    const QString email = core_.accountEmail();
    const qint64 generation = core_.workspaceGeneration();
    if (!workCurrent(email, generation) || contacts_.contacts().isEmpty()) co_return;
    const QPointer<QObject> alive(core_.context());
    PellivaneState& state = core_.state();

    // The targets are copied because the contact list can be replaced while the pass waits on the
    // network, which would break a loop over the live list.
    QList<ContactChannel> targets;
    const QStringList& blocked = contacts_.blockedContactIds();
    for (const ContactChannel& c : contacts_.contacts())
        if (!blocked.contains(c.id)) targets.append(c);

    PassResult pass;
    std::exception_ptr contactError;
    for (const ContactChannel& target : targets) {
        if (!alive || !workCurrent(email, generation)) co_return;
        ServiceClient& client = state.serviceClient();
        // Only the id and token are filled in; the contact's workspace is addressed in the form
        // teamQueryPath takes.
        TeamSpace workspace;
        workspace.id = target.id;
        workspace.token = target.token;
        try {
            json::object members;
            json::object jobs;
            // The user's own member record is posted before the members are read, and a refused
            // post skips this contact's reads altogether.
            if (full) {
                json::object body{{"workspaceId", textValue(target.id)},
                                  {"token", textValue(target.token)},
                                  {"name", textValue(state.profile().displayLabel())},
                                  {"email", textValue(email)},
                                  {"profile", publicContactProfile()}};
                auto publishing =
                    client.collaborationRequest(QStringLiteral("/api/team-members"), QStringLiteral("POST"),
                                                json::value(std::move(body)));
                co_await publishing;
                if (!alive) co_return;
                auto reading = readList(teamQueryPath(QStringLiteral("/api/team-members"), workspace),
                                        "members", ServiceListFollower::Order::OldestFirst);
                members = co_await reading;
                if (!alive) co_return;
            }
            auto readingMessages = readList(teamQueryPath(QStringLiteral("/api/team-messages"), workspace),
                                            "messages", ServiceListFollower::Order::OldestFirst);
            const json::object messages = co_await readingMessages;
            if (!alive) co_return;
            if (full) {
                auto readingJobs = readList(teamQueryPath(QStringLiteral("/api/team-jobs"), workspace),
                                            "jobs", ServiceListFollower::Order::SavedFirst);
                jobs = co_await readingJobs;
                if (!alive) co_return;
            }
            // Results enter the pass only after the last wait for this contact. If any request
            // fails, none of its replies are kept, so a contact is refreshed as a whole or not at
            // all.
            ContactChannel updated = full ? contactFromMembers(target, members, email) : target;
            QList<TeamMessage> thread =
                readContactMessages(target.id, messages, contacts_.directMessages().value(target.id));
            if (full) {
                pass.jobs.insert(target.id, readContactJobs(updated, jobs));
                pass.updated.insert(target.id, std::move(updated));
            }
            pass.threads.insert(target.id, std::move(thread));
            pass.synced.append(target.id);
        } catch (...) {
            std::exception_ptr error = std::current_exception();
            if (!contactOnlyFailure(error)) std::rethrow_exception(error);
            // This contact keeps what it had; the others still commit, and the callers still
            // learn of the first such failure afterwards.
            if (!contactError) contactError = error;
        }
    }
    // From this check to the persist call nothing suspends, so the merge sees the lists as they
    // are now and the replacements can't interleave with other work.
    if (!alive || !workCurrent(email, generation)) co_return;
    // Every contact failed on its own (a rejected session does that): nothing to commit.
    if (contactError && pass.synced.isEmpty()) std::rethrow_exception(contactError);

    Committed committed =
        mergePass(pass, full, contacts_.contacts(), contacts_.directMessages(), state.jobs(),
                  state.readNotificationIds(), contacts_.openContactConversations(), state.profile());
    // A messages-only pass that changed nothing skips the write and the change signal, but still
    // reports a contact's failure.
    if (messagesOnly && !committed.threadsChanged && !committed.readMarksChanged) {
        if (contactError) std::rethrow_exception(contactError);
        co_return;
    }
    Change::Areas areas = Change::Contacts;
    if (full) {
        contacts_.setContacts(std::move(committed.contacts));
        state.jobsState().replaceJobs(std::move(committed.jobs));
        areas |= Change::Jobs;
    }
    contacts_.setDirectMessages(std::move(committed.directMessages));
    if (committed.readMarksChanged) {
        state.readMarks().replaceReadMarks(std::move(committed.readNotificationIds));
        areas |= Change::Notifications;
    }
    std::exception_ptr writeError;
    // A failed write is held back so that listeners still hear of the lists already replaced in
    // memory. It is rethrown after the notification and takes precedence over a contact's failure.
    try {
        auto writing = core_.persist();
        co_await writing;
    } catch (...) {
        writeError = std::current_exception();
    }
    if (!alive) co_return;
    core_.notifyChanged(areas);
    if (writeError) std::rethrow_exception(writeError);
    if (contactError) std::rethrow_exception(contactError);
}
