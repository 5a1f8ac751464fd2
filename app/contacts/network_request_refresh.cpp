#include "contacts/network_request_refresh.h"

#include "contacts/contact_invitations.h"
#include "contacts/contact_protocol.h"
#include "contacts/contact_request_message.h"
#include "records/errors.h"
#include "records/json_read.h"
#include "service/collaboration_protocol.h"
#include "service/http_error.h"
#include "service/personal_identity.h"
#include "state/app_state.h"
#include "teams/team_codes.h"
#include "teams/team_life_cycle.h"

#include <QHash>
#include <QPointer>
#include <QUrl>

namespace {

QString query(const QString& value) { return QString::fromLatin1(QUrl::toPercentEncoding(value)); }

// What a poll decided for one outbox entry.
struct PollOutcome {
    enum Kind { keep, replace, drop } kind = keep;
    boost::json::object entry;
};

// Whether an accepted answer's code belongs to the request: a team code must name the team
// asked to join, a contact code must be a contact invitation (and name the contact when the
// entry knows it).
bool answerNamesEntry(const boost::json::object& entry, const QString& kind, const QString& payload) {
    if (kind == u"team") {
        const auto code = decodeTeamCodeObject(payload, u"QD1-", nullptr);
        const QString teamId = jsonTextField(entry, "teamId").value_or(QString()).trimmed();
        return code && !teamId.isEmpty() &&
               jsonTextField(*code, "id").value_or(QString()).trimmed() == teamId;
    }
    const auto invitation = decodeContactInvitation(payload);
    if (!invitation) return true;  // the join says what is wrong with it
    const QString contactId = jsonTextField(entry, "contactId").value_or(QString()).trimmed();
    return contactId.isEmpty() || jsonTextField(*invitation, "id").value_or(QString()).trimmed() == contactId;
}

// What the refresh writes, to tell whether it changed anything.
struct RequestLists {
    QList<IncomingContactRequest> contacts;
    QList<IncomingTeamRequest> teams;
    QList<NetworkRequest> outbox;
    int teamRevision = 0;
    QString personalCode;
    QString personalCodeToken;
    bool operator==(const RequestLists&) const = default;
};

RequestLists requestLists(const PellivaneState& state) {
    return {state.inboxState().incomingContactRequests(),
            state.inboxState().incomingTeamRequests(),
            state.inboxState().networkRequestOutbox(),
            state.teamChangeRevision(),
            state.personalCode(),
            state.personalCodeToken()};
}

}  // namespace

PellivaneState& NetworkRequestRefresh::state() { return core_.state(); }

NetworkRequestRefresh::Run NetworkRequestRefresh::noteRun() const {
    return {core_.workspaceGeneration(), accountKey(core_.accountEmail())};
}

bool NetworkRequestRefresh::current(const Run& run) const {
    return core_.workspaceGeneration() == run.generation && accountKey(core_.accountEmail()) == run.account;
}

QCoro::Task<void> NetworkRequestRefresh::refreshNetworkRequests() {
    QPointer<QObject> self(core_.context());
    const Run run = noteRun();
    const RequestLists before = requestLists(state());
    const std::optional<QString> noticeBefore = state().inboxState().networkRequestsNotice();
    state().inboxState().clearNetworkRequestsNotice();
    PersonalIdentity& identity = state().identity();
    identity.ensurePersonalCode();

    auto publishing = state().serviceClient().registerNetworkProfile();
    co_await publishing;
    if (!self) co_return;

    const QString path = QStringLiteral("/api/network-requests?kind=contact&targetCode=") +
                         query(identity.personalCode()) + QStringLiteral("&token=") +
                         query(identity.personalCodeToken());
    auto fetching = state().serviceClient().collaborationRequest(path);
    const boost::json::object reply = co_await fetching;
    if (!self) co_return;
    QList<IncomingContactRequest> incoming;
    for (const boost::json::object& request : pendingNetworkRequests(reply))
        incoming.append(IncomingContactRequest::fromJson(request));
    // The 4-second refresh that found the same requests announces nothing.
    const bool requestsChanged = state().inboxState().replaceIncomingContactRequests(std::move(incoming));
    if (requestsChanged || state().inboxState().networkRequestsNotice() != noticeBefore)
        core_.notifyChanged(Change::Inbox);

    auto registering = registerLocalOwnedTeams();
    co_await registering;
    if (!self) co_return;
    auto teamRequests = refreshTeamRequests();
    co_await teamRequests;
    if (!self) co_return;
    auto polling = pollOutbox();
    co_await polling;
    if (!self) co_return;

    try {
        auto sharing = state().syncSharedJobs();
        co_await sharing;
    } catch (const std::exception&) {
        // The inbox runs the shared-job sync again as a step of its own and reports it there.
    }
    if (!self) co_return;
    try {
        auto mirroring = state().teamsState().syncTeamWorkspaces();
        co_await mirroring;
    } catch (const std::exception&) {
        // The team mirror keeps its own sync errors.
    }
    if (!self || !current(run)) co_return;
    // A refresh that brought nothing new writes nothing (the syncs above write what they change).
    if (requestLists(state()) == before) co_return;
    auto written = core_.persist();
    co_await written;
    if (self) core_.notifyChanged(Change::Inbox | Change::Teams | Change::Account);
}

QCoro::Task<void> NetworkRequestRefresh::registerLocalOwnedTeams() {
    QPointer<QObject> self(core_.context());
    const QString account = accountKey(state().profile().email);
    const QList<TeamSpace> teams = state().teams();
    for (const TeamSpace& team : teams) {
        if (accountKey(team.ownerEmail) != account || (team.token && !team.token->isEmpty())) continue;
        TeamSpace connected = team;
        connected.token = PersonalIdentity::collaborationToken();
        connected.memberToken = PersonalIdentity::collaborationToken();
        try {
            auto registering = state().teamsState().lifeCycle().registerNativeTeam(connected);
            co_await registering;
        } catch (const std::exception&) {
            // It stays local and is tried again on the next refresh.
            if (!self) co_return;
            continue;
        }
        if (!self) co_return;
        TeamsState& teamsState = state().teamsState();
        const qsizetype index = teamsState.indexOfTeam(connected.id);
        if (index < 0) continue;
        // Only the tokens: the team may have been renamed or given members, messages or jobs
        // while the registration waited, and those stay.
        teamsState.updateTeam(connected.id, [&](TeamSpace& team) {
            team.token = connected.token;
            team.memberToken = connected.memberToken;
        });
        const TeamSpace live = teamsState.teams()[index];
        core_.notifyChanged(Change::Teams);
        // Renamed while it was being registered: the service learns the name it has now, or
        // the next mirror would bring back the one registered.
        if (live.name == connected.name && live.description == connected.description) continue;
        boost::json::object body;
        body["workspaceId"] = json_write::text(live.id);
        body["token"] = json_write::text(*live.token);
        body["name"] = json_write::text(live.name);
        body["description"] = json_write::text(live.description);
        try {
            auto renaming = state().serviceClient().collaborationRequest(
                QStringLiteral("/api/team-workspaces"), QStringLiteral("PATCH"),
                boost::json::value(std::move(body)));
            co_await renaming;
        } catch (const std::exception&) {
            // The team mirror shows the registered name until the owner renames it again.
        }
        if (!self) co_return;
    }
}

QCoro::Task<void> NetworkRequestRefresh::refreshTeamRequests() {
    QPointer<QObject> self(core_.context());
    const Run run = noteRun();
    const QString account = accountKey(state().profile().email);
    const QList<TeamSpace> teams = state().teams();
    QList<IncomingTeamRequest> collected;
    int failures = 0;
    for (const TeamSpace& team : teams) {
        if (accountKey(team.ownerEmail) != account || !team.token || team.token->isEmpty()) continue;
        const QString path = QStringLiteral("/api/network-requests?kind=team&teamId=") + query(team.id) +
                             QStringLiteral("&token=") + query(*team.token);
        try {
            auto fetching = state().serviceClient().collaborationRequest(path);
            const boost::json::object reply = co_await fetching;
            for (boost::json::object request : pendingNetworkRequests(reply)) {
                request["targetName"] = json_write::text(team.name);
                collected.append(IncomingTeamRequest::fromJson(request));
            }
        } catch (const std::exception&) {
            if (!self) co_return;
            ++failures;
            for (const IncomingTeamRequest& previous : state().inboxState().incomingTeamRequests())
                if (jsonTextField(previous.stored, "teamId").value_or(QString()) == team.id)
                    collected.append(previous);
        }
        if (!self || !current(run)) co_return;
    }
    const std::optional<QString> noticeBefore = state().inboxState().networkRequestsNotice();
    const bool requestsChanged = state().inboxState().replaceIncomingTeamRequests(std::move(collected));
    if (failures > 0) state().inboxState().noteTeamRequestsKept();
    if (requestsChanged || state().inboxState().networkRequestsNotice() != noticeBefore)
        core_.notifyChanged(Change::Inbox);
}

QCoro::Task<void> NetworkRequestRefresh::pollOutbox() {
    QPointer<QObject> self(core_.context());
    const Run run = noteRun();
    const QList<NetworkRequest> entries = state().inboxState().networkRequestOutbox();
    QHash<QString, PollOutcome> outcomes;
    for (const NetworkRequest& entry : entries) {
        if (joining_.contains(entry.id) || outcomes.contains(entry.id)) continue;
        const QString path = QStringLiteral("/api/network-requests?requestId=") + query(entry.id) +
                             QStringLiteral("&token=") +
                             query(jsonTextField(entry.stored, "senderToken").value_or(QString()));
        PollOutcome outcome;
        try {
            auto fetching = state().serviceClient().collaborationRequest(path);
            const boost::json::object reply = co_await fetching;
            if (!self) co_return;
            boost::json::object request;
            if (const auto* given = reply.if_contains("request"); given && !given->is_null()) {
                if (!given->is_object()) throw HttpError(invalidServerResponseSentence());
                request = given->as_object();
            }
            const QString status = jsonTextField(request, "status").value_or(QStringLiteral("pending"));
            const QString payload = jsonTextField(request, "responsePayload").value_or(QString());
            if (status == u"accepted" && !payload.isEmpty()) {
                QString kind = jsonTextField(request, "kind").value_or(QString());
                if (kind.isEmpty()) kind = jsonTextField(entry.stored, "kind").value_or(QString());
                if (joining_.contains(entry.id)) {
                    // Another refresh took up this answer while the poll waited; it drops the entry.
                    outcome.kind = PollOutcome::keep;
                } else if (!answerNamesEntry(entry.stored, kind, payload)) {
                    // An answer whose code leads somewhere else than what was asked is not
                    // followed; nothing more will come for this request.
                    outcome.kind = PollOutcome::drop;
                } else if (kind == u"team") {
                    state().teamsState().joinTeam(payload);
                    outcome.kind = PollOutcome::drop;
                } else {
                    joining_.insert(entry.id);
                    try {
                        auto joiningContact = state().contactsState().invitations().joinContact(payload);
                        co_await joiningContact;
                    } catch (...) {
                        if (self) joining_.remove(entry.id);
                        throw;
                    }
                    if (!self) co_return;
                    joining_.remove(entry.id);
                    outcome.kind = PollOutcome::drop;
                }
            } else if (status == u"pending") {
                outcome.kind = PollOutcome::replace;
                outcome.entry = mergePendingNetworkRequest(entry.stored, request);
            } else {
                outcome.kind = PollOutcome::drop;
            }
        } catch (const std::exception&) {
            if (!self) co_return;
            outcome.kind = PollOutcome::keep;
        }
        outcomes.insert(entry.id, outcome);
    }
    if (!current(run)) co_return;
    // Applied to the outbox as it is now: requests sent while the poll waited stay, and an
    // entry another refresh dropped meanwhile is not brought back.
    QList<NetworkRequest> outbox;
    for (const NetworkRequest& entry : state().inboxState().networkRequestOutbox()) {
        const auto found = outcomes.constFind(entry.id);
        if (found == outcomes.constEnd() || found->kind == PollOutcome::keep)
            outbox.append(entry);
        else if (found->kind == PollOutcome::replace)
            outbox.append(NetworkRequest::fromJson(found->entry));
    }
    const bool outboxChanged = state().inboxState().replaceNetworkRequestOutbox(std::move(outbox));
    if (outboxChanged) core_.notifyChanged(Change::Inbox);
}

QCoro::Task<void> ContactsState::refreshNetworkRequests() {
    return networkRequests().refreshNetworkRequests();
}
