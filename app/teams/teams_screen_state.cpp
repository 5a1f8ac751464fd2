/*
 * Holds what the Teams page shows and does: the landing's cards and rail, the open team with its
 * tab and selections, and the running refresh and actions. A change of the central state arrives
 * in stateAreasChanged, goes through followState, which drops selections that no longer exist,
 * then rebuilds the landing and emits `changed` for the views. User actions run as coroutines
 * through `launch` and `run`, which turn a failure into the error notice. The open team is kept by
 * id and looked up again, because the list may change while a coroutine waits. Chat state must be
 * remembered before the team or channel changes.
 */
#include "teams/teams_screen_state.h"

#include "teams/team_documents_tab.h"
#include "teams/team_jobs_tab.h"

#include "records/errors.h"
#include "state/app_state.h"
#include "teams/team_access_policy.h"
#include "teams/team_access_state.h"
#include "teams/team_mirror.h"
#include "teams/team_avatars.h"
#include "teams/team_tab_kit.h"
#include "teams/team_tasks.h"
#include "teams/teams_landing.h"
#include "teams/teams_workbench_state.h"

#include <QCoro/QCoroFuture>
#include <QQmlEngine>
#include <QQuickWindow>

#include <algorithm>

namespace {

constexpr int kTabCount = 5;
// The tabs are addressed by index throughout: 0 is Jobs, 1 Schedule, 2 Documents, 3 the members
// and 4 the chat.
constexpr int kChatTab = 4;
// This channel id is treated as visible without a lookup, which makes it the fallback when a
// remembered channel is gone or hidden.
const QString kGeneral = QStringLiteral("general");

// Areas whose change the page shows: the teams, the user, read marks and requests, settings.
constexpr Change::Areas kScreenAreas = Change::Teams | Change::Account | Change::Inbox |
                                       Change::Notifications | Change::Settings | Change::Sessions |
                                       Change::Jobs;

bool sameEmail(const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

// `kind` comes back through openRailTarget when the row is pressed, so its values must match the
// ones tested there. `index` matters for request rows only.
QVariantMap railRow(const QString& icon, const QString& title, const QString& detail, const QString& kind,
                    int index = 0) {
    return {{QStringLiteral("icon"), icon},
            {QStringLiteral("title"), title},
            {QStringLiteral("detail"), detail},
            {QStringLiteral("kind"), kind},
            {QStringLiteral("index"), index}};
}

}  // namespace

// The column names are positional: rebuildLanding fills each row's values in this same order, so a
// column added or moved here must change there too.
TeamsScreenState::TeamsScreenState(QObject* parent)
    : QObject(parent), landingCards_({"title", "description", "initials", "members", "role", "owner"}) {
    refreshTimer_.setInterval(15000);
    connect(&refreshTimer_, &QTimer::timeout, this, &TeamsScreenState::tickRefresh);
    clockTimer_.setInterval(30000);
    connect(&clockTimer_, &QTimer::timeout, this, &TeamsScreenState::tickClock);
    // The indicator waits for its delay, so a refresh that ends sooner stops this timer and never
    // shows it.
    refreshIndicatorTimer_.setSingleShot(true);
    refreshIndicatorTimer_.setInterval(kRefreshIndicatorDelayMs);
    connect(&refreshIndicatorTimer_, &QTimer::timeout, this, [this] {
        if (!refreshing_ || refreshIndicatorShown_) return;
        refreshIndicatorShown_ = true;
        emit refreshingChanged();
    });
    // Both timers run for the whole life of the object. Their ticks do nothing while no team is
    // open, since `refresh` and tickClock check for one.
    refreshTimer_.start();
    clockTimer_.start();
}

TeamsScreenState::~TeamsScreenState() {
    // A confirmation still open counts as declined.
    for (auto& promise : confirmations_) {
        // Resumes the coroutine waiting in `confirm` with false, so teamSettingsTask ends without
        // deleting or leaving.
        promise->addResult(false);
        promise->finish();
    }
}

// Also accepts null, which detaches the page and empties the landing. The old connection is cut
// first, so a replaced state can no longer drive this object, and the landing is rebuilt before
// the signals so that bindings read the new rows.
void TeamsScreenState::setState(PellivaneState* state) {
    if (state_ == state) return;
    if (stateConnection_) disconnect(stateConnection_);
    state_ = state;
    chat_->setState(state);
    // Views find the decoded member photos through the engine's provider.
    if (QQmlEngine* engine = qmlEngine(this);
        engine && !engine->imageProvider(QLatin1String(TeamAvatarImageProvider::kName)))
        engine->addImageProvider(QLatin1String(TeamAvatarImageProvider::kName), new TeamAvatarImageProvider);
    // The connection is kept so that the next setState can cut exactly this one.
    if (state_)
        stateConnection_ =
            connect(state_, &PellivaneState::areasChanged, this, &TeamsScreenState::stateAreasChanged);
    rebuildLanding();
    emit stateChanged();
    emit changed();
}

void TeamsScreenState::setWindow(QQuickWindow* window) {
    if (window_ == window) return;
    window_ = window;
    emit windowChanged();
}

// ---- Reading ---------------------------------------------------------------------------------

const TeamSpace* TeamsScreenState::team() const {
    // Gives a pointer into the state's own list. Use it at once and call again after a wait or a
    // change of the teams. A result that is not null also means that `state_` is set, which
    // callers rely on.
    if (!state_ || openTeamId_.isEmpty()) return nullptr;
    return state_->teamsState().findTeam(openTeamId_);
}

QVariantList TeamsScreenState::visitedTabList() const {
    // Sorted copy, so the views get the tabs in ascending order whatever order they were visited
    // in.
    QList<int> tabs(visitedTabs_.begin(), visitedTabs_.end());
    std::sort(tabs.begin(), tabs.end());
    QVariantList out;
    for (int t : tabs) out << t;
    return out;
}

// The team's stored error stays hidden until a refresh that was asked to reveal errors has ended;
// `refresh` sets the flag.
QString TeamsScreenState::syncErrorText() const {
    if (!showSyncError_ || !state_ || openTeamId_.isEmpty()) return {};
    return state_->teamSyncErrors().value(openTeamId_);
}

QVariantMap TeamsScreenState::teamSummary() const {
    const TeamSpace* open = team();
    if (!open) return {};
    const QString email = state_->profile().email;
    const int members = teams_landing::railMemberCount(*open);
    const QString role = teams_landing::landingRole(*open, email);
    return {{QStringLiteral("id"), open->id},
            {QStringLiteral("name"), open->name},
            {QStringLiteral("title"), teams_landing::teamTitle(*open)},
            {QStringLiteral("description"), open->description},
            {QStringLiteral("initials"), teamInitials(open->name)},
            {QStringLiteral("ownerEmail"), open->ownerEmail},
            {QStringLiteral("role"), role},
            {QStringLiteral("owner"), state_->teamsState().access().canEditTeamDetails(*open)},
            {QStringLiteral("manager"), state_->teamsState().access().canManageTeam(*open)},
            {QStringLiteral("connected"), !TeamAccessState::isLocalTeam(*open)},
            {QStringLiteral("memberCount"), members},
            {QStringLiteral("memberLabel"), team_kit::countLabel(members, QStringLiteral("member"))}};
}

// Asks the same question as connectionNotice, so a team that is not writable is one that has a
// notice to show, or no team is open.
bool TeamsScreenState::teamWritable() const {
    const TeamSpace* open = team();
    return open && !state_->teamsState().access().teamActionUnavailableReason(*open, false);
}

QString TeamsScreenState::connectionNotice() const {
    const TeamSpace* open = team();
    if (!open) return {};
    return state_->teamsState().access().teamActionUnavailableReason(*open, false).value_or(QString());
}

// Besides "All teams", which switches the filter off, these are the exact texts that landingRole
// returns.
QStringList TeamsScreenState::teamRoleFilters() const {
    return {QStringLiteral("All teams"), QStringLiteral("Owner"), QStringLiteral("Administrator"),
            QStringLiteral("Member")};
}

void TeamsScreenState::setTeamQuery(const QString& query) {
    if (teamQuery_ == query) return;
    teamQuery_ = query;
    rebuildLanding();
    emit changed();
}

void TeamsScreenState::setTeamRoleFilter(const QString& filter) {
    if (teamRoleFilter_ == filter) return;
    teamRoleFilter_ = filter;
    rebuildLanding();
    emit changed();
}

bool TeamsScreenState::landingFiltered() const {
    return teams_landing::isFiltered(teamQuery_, teamRoleFilter_);
}

QString TeamsScreenState::landingCountLabel() const {
    return team_kit::countLabel(listedCount_, QStringLiteral("team"));
}

// Resets both filters before one rebuild, where the two setters would rebuild and notify twice.
void TeamsScreenState::clearLandingFilters() {
    teamQuery_.clear();
    teamRoleFilter_ = QStringLiteral("All teams");
    rebuildLanding();
    emit changed();
}

// Recomputes the cards and the rail without emitting `changed`: each caller does that afterwards,
// so one change gives one notification.
void TeamsScreenState::rebuildLanding() {
    if (!state_) {
        landingCards_.setRows({});
        rail_.clear();
        listedCount_ = 0;
        return;
    }
    const QList<TeamSpace>& teams = state_->teams();
    const AccountProfile& profile = state_->profile();
    const QList<int> listed = teams_landing::listedTeams(teams, teamQuery_, teamRoleFilter_, profile.email);
    QList<RowModel::Row> cards;
    cards.reserve(listed.size());
    for (int i : listed) {
        const TeamSpace& t = teams[i];
        // The team id is the row's key; the values follow the column order given in the
        // constructor.
        cards << RowModel::Row{
            t.id,
            {teams_landing::teamTitle(t), teams_landing::cardDescription(t), teamInitials(t.name),
             team_kit::countLabel(teams_landing::cardMemberCount(t), QStringLiteral("member")),
             teams_landing::landingRole(t, profile.email), TeamAccessPolicy::owner(t, profile.email)}};
    }
    listedCount_ = static_cast<int>(listed.size());
    landingCards_.setRows(std::move(cards));

    // The read marks are indexed again only when the list changed: the copy kept here shares
    // the state's list until the state changes it.
    const QStringList& readIds = state_->readNotificationIds();
    // This works through Qt's implicit sharing: because the kept copy holds a reference to the
    // list's data, a write on the state's side has to detach into new storage, and the two are
    // then no longer shared. A rebuild for another reason, such as typing in the search, skips the
    // indexing.
    if (!readMarksFrom_.isSharedWith(readIds) || readMarksFrom_.size() != readIds.size()) {
        readMarksFrom_ = readIds;
        readMarks_ = teams_landing::TeamReadMarks(readIds);
    }
    // The date is read on each rebuild, so after midnight the due count moves on with the next
    // change that triggers one.
    const teams_landing::Rail r = teams_landing::rail(teams, state_->inboxState().incomingTeamRequests(),
                                                      readMarks_, profile, QDate::currentDate());
    QVariantList rows;
    if (r.unclaimed > 0)
        rows << railRow(
            QStringLiteral("people"), team_kit::countLabel(r.unclaimed, QStringLiteral("unclaimed job")),
            QStringLiteral("Open Jobs to assign or claim shared work."), QStringLiteral("unclaimed"));
    if (r.due > 0)
        rows << railRow(QStringLiteral("calendar"),
                        QString::number(r.due) + QStringLiteral(" due in the next 7 days"),
                        QStringLiteral("Review approaching team deadlines."), QStringLiteral("due"));
    if (r.awaitingReview > 0)
        rows << railRow(QStringLiteral("checklist"),
                        team_kit::countLabel(r.awaitingReview, QStringLiteral("job awaiting review"),
                                             QStringLiteral("jobs awaiting review")),
                        QStringLiteral("Open completed work awaiting sign-off."), QStringLiteral("review"));
    if (r.unread > 0)
        rows << railRow(QStringLiteral("forum"),
                        team_kit::countLabel(r.unread, QStringLiteral("unread message")),
                        QStringLiteral("Catch up with your team conversations."), QStringLiteral("unread"));
    QVariantList requests;
    // At most three rows are shown, but `i` also indexes requestTeamIds below, which holds the
    // whole list in the same order. Filtering or sorting one without the other would open the
    // wrong team.
    for (qsizetype i = 0; i < r.requests.size() && i < 3; ++i)
        requests << railRow(QStringLiteral("people"),
                            r.requests[i].senderName + QStringLiteral(" requested access"),
                            QStringLiteral("Review this request in Team access."), QStringLiteral("request"),
                            static_cast<int>(i));
    QVariantMap rail{
        {QStringLiteral("rows"), rows},
        {QStringLiteral("requests"), requests},
        {QStringLiteral("upToDate"), r.upToDate()},
        {QStringLiteral("workspacesLabel"),
         team_kit::countLabel(r.workspaces, QStringLiteral("workspace")) + QStringLiteral(" available")},
        {QStringLiteral("unclaimedTeamId"), r.unclaimedTeamId},
        {QStringLiteral("dueTeamId"), r.dueTeamId},
        {QStringLiteral("reviewTeamId"), r.reviewTeamId},
        {QStringLiteral("unreadTeamId"), r.unreadTeamId}};
    QStringList requestTeams;
    for (const auto& request : r.requests) requestTeams << request.teamId;
    rail.insert(QStringLiteral("requestTeamIds"), requestTeams);
    // Without a selected team the "continue" keys are absent from the map, not empty.
    if (const auto selected = state_->selectedTeam()) {
        const QString name = selected->name.trimmed();
        rail.insert(QStringLiteral("continueTeamId"), selected->id);
        rail.insert(QStringLiteral("continueTitle"),
                    name.isEmpty() ? QStringLiteral("Open untitled team") : QStringLiteral("Open ") + name);
        rail.insert(
            QStringLiteral("continueDetail"),
            team_kit::countLabel(teams_landing::activeJobCount(*selected), QStringLiteral("active job")) +
                QStringLiteral(" · ") +
                team_kit::countLabel(teams_landing::railMemberCount(*selected), QStringLiteral("member")));
    }
    rail_ = rail;
}

// ---- Opening, closing, tabs ----------------------------------------------------------------

int TeamsScreenState::clampTab(int index) const { return std::clamp(index, 0, kTabCount - 1); }

// Call this before `openTeamId_` or `activeChannelId_` changes: the channel is stored under the
// open team, and the view reacts to the signal by saving under the conversation that is current at
// that moment.
void TeamsScreenState::rememberChatState() {
    if (openTeamId_.isEmpty()) return;
    lastChannelByTeam_[openTeamId_] = activeChannelId_;
    // The chat view stores its composer text and list offset for the open conversation.
    emit rememberChatRequested();
}

// An unchanged text emits nothing, so clearing a notice that is already empty costs no update of
// the page.
void TeamsScreenState::setErrorNotice(const QString& text) {
    if (errorNotice_ == text) return;
    errorNotice_ = text;
    emit changed();
}

// Leaves the previous team, checks the new one, selects it in the central state and only then
// fills this object's fields. If the team is not found, the previous one stays open and a notice
// appears.
void TeamsScreenState::openTeam(const QString& teamId, int tabIndex) {
    if (!state_) return;
    if (!openTeamId_.isEmpty()) {
        rememberChatState();
        lastTabByTeam_[openTeamId_] = clampTab(tabIndex_);
    }
    const qsizetype position = state_->teamsState().indexOfTeam(teamId);
    if (position < 0) {
        setErrorNotice(QStringLiteral("This team is no longer available."));
        return;
    }
    // A negative index means the tab last used in this team, or 0 on the first visit. Others are
    // clamped into 0 to 4, so 9 opens the chat.
    const int tab = clampTab(tabIndex >= 0 ? tabIndex : lastTabByTeam_.value(teamId, 0));
    // The remembered channel may have been removed or hidden since the last visit, so it is
    // checked against the team's channels before it is used.
    QString channel = lastChannelByTeam_.value(teamId, kGeneral);
    {
        // The reference is confined to this block because selectTeam below may change the list it
        // points into.
        const TeamSpace& t = state_->teams()[position];
        bool visible = channel == kGeneral;
        for (const TeamChannel& c : t.channels)
            if (c.id == channel && c.visibleTo(state_->profile().email, t.ownerEmail)) visible = true;
        if (!visible) channel = kGeneral;
    }
    // Has to come before the fields below are set: a change signalled from here runs followState,
    // which must still see the previous team together with its own selections.
    state_->selectTeam(static_cast<int>(position));
    // The listener has run for the previous team; take the team as it stands now.
    const TeamSpace* t = state_->teamsState().findTeam(teamId);
    if (!t) return;
    detailsOpen_ = false;
    openTeamId_ = t->id;
    tabIndex_ = tab;
    lastTabByTeam_[t->id] = tab;
    lastChannelByTeam_[t->id] = channel;
    // Starts again with the one open tab, so tabs visited in the previous team do not count as
    // visited here.
    visitedTabs_ = {tab};
    selectedJobId_ = t->jobs.isEmpty() ? QString() : t->jobs.first().id;
    selectedSessionId_.clear();
    documentFolderId_.clear();
    selectedDocumentId_.clear();
    selectedMemberEmail_ = t->members.isEmpty() ? QString() : t->members.first().email;
    memberDetailsOpen_ = true;
    activeChannelId_ = channel;
    replyToMessageId_.clear();
    composerError_.clear();
    errorNotice_.clear();
    emit changed();
    // Sent after `changed`, so the views already show the new team when they put the draft back.
    emit restoreComposerDraftRequested(channel);
    if (tab == kChatTab) {
        // Messages count as read only when the chat is the tab being opened; opening the team on
        // another tab leaves them unread.
        state_->teamsState().mirror().markTeamMessagesRead(*t);
        // The list has to be laid out for the new conversation before an offset can apply, hence
        // the wait for a frame.
        afterNextFrame([this] { emit restoreChatPositionRequested(); });
    }
    // The user opened the team, so a failing sync may show its error, unlike the timer's refresh.
    startRefresh(true);
}

// The tab and channel are stored first, while the team id is still known, so that openTeam can
// return to them.
void TeamsScreenState::closeTeam() {
    if (!openTeamId_.isEmpty()) {
        rememberChatState();
        lastTabByTeam_[openTeamId_] = clampTab(tabIndex_);
    }
    openTeamId_.clear();
    selectedJobId_.clear();
    selectedSessionId_.clear();
    documentFolderId_.clear();
    selectedDocumentId_.clear();
    selectedMemberEmail_.clear();
    errorNotice_.clear();
    composerError_.clear();
    emit changed();
}

// `update` lets a caller change selections together with the tab, with a single `changed` for
// both. With an update the method runs even when the tab stays the same.
void TeamsScreenState::selectTeamTab(int index, const std::function<void()>& update) {
    index = clampTab(index);
    if (index == tabIndex_ && !update) return;
    if (tabIndex_ == kChatTab) rememberChatState();
    // Done before `update`, so an update that opens the details is not undone here.
    if (index != tabIndex_) detailsOpen_ = false;
    if (update) update();
    tabIndex_ = index;
    if (!openTeamId_.isEmpty()) {
        lastTabByTeam_[openTeamId_] = index;
        visitedTabs_.insert(index);
    }
    emit changed();
    if (index == kChatTab && state_) {
        if (const TeamSpace* t = team()) {
            state_->teamsState().mirror().markTeamMessagesRead(*t);
            afterNextFrame([this] { emit restoreChatPositionRequested(); });
        }
    }
}

// ---- Following the central state -------------------------------------------------------------

void TeamsScreenState::stateAreasChanged(Change::Areas areas) {
    if (!(areas & kScreenAreas)) return;
    followState();
}

// Repairs the page after a change of the central state. Either the open team is gone and the page
// falls back to the landing with a notice, or each selection checked below is cleared when its
// record no longer exists.
void TeamsScreenState::followState() {
    if (!state_) return;
    const TeamSpace* t = team();
    if (!openTeamId_.isEmpty() && !t) {
        // Runs while `openTeamId_` is still set; after the next line it would return without
        // saving anything.
        rememberChatState();
        openTeamId_.clear();
        selectedJobId_.clear();
        selectedDocumentId_.clear();
        selectedMemberEmail_.clear();
        documentFolderId_.clear();
        errorNotice_ = QStringLiteral("This team is no longer available in your workspace.");
    } else if (t) {
        if (!selectedJobId_.isEmpty() && std::none_of(t->jobs.begin(), t->jobs.end(), [&](const JobItem& j) {
                return j.id == selectedJobId_;
            }))
            selectedJobId_.clear();
        if (!selectedMemberEmail_.isEmpty() &&
            std::none_of(t->members.begin(), t->members.end(),
                         [&](const TeamMember& m) { return sameEmail(m.email, selectedMemberEmail_); })) {
            selectedMemberEmail_.clear();
            memberDetailsOpen_ = false;
        }
        if (!selectedDocumentId_.isEmpty() &&
            std::none_of(t->files.begin(), t->files.end(),
                         [&](const TeamFile& f) { return f.id == selectedDocumentId_; }))
            selectedDocumentId_.clear();
        // The open folder must still exist and still be a folder, otherwise the documents go back
        // to the top level.
        if (!documentFolderId_.isEmpty() &&
            std::none_of(t->files.begin(), t->files.end(),
                         [&](const TeamFile& f) { return f.id == documentFolderId_ && f.isFolder(); }))
            documentFolderId_.clear();
        // A channel can vanish by being deleted or by the user losing sight of it; both lead to
        // the general channel.
        bool visible = activeChannelId_ == kGeneral;
        for (const TeamChannel& c : t->channels)
            if (c.id == activeChannelId_ && c.visibleTo(state_->profile().email, t->ownerEmail))
                visible = true;
        if (!visible) {
            // Saves the draft under the old channel first. It also writes that channel as the
            // team's last one, which is why the general channel is stored after it and not before.
            rememberChatState();
            activeChannelId_ = kGeneral;
            lastChannelByTeam_[t->id] = kGeneral;
            replyToMessageId_.clear();
            // The id is copied because the step runs later, when `t` may no longer point to a
            // valid team.
            const QString teamId = t->id;
            afterNextFrame([this, teamId] {
                // Within that frame the user may have opened another team or channel; restoring
                // then would put the wrong draft into it.
                if (openTeamId_ != teamId || activeChannelId_ != kGeneral) return;
                emit restoreComposerDraftRequested(kGeneral);
                emit restoreChatPositionRequested();
            });
        }
    }
    rebuildLanding();
    emit changed();
}

// Runs `step` once, after the window has shown a frame, or on the next turn of the event loop when
// there is no window.
void TeamsScreenState::afterNextFrame(std::function<void()> step) {
    QPointer<TeamsScreenState> self(this);
    if (!window_) {
        QTimer::singleShot(0, this, [self, step] {
            if (self) step();
        });
        return;
    }
    // The handler must disconnect itself, but its handle exists only once `connect` has returned.
    // The shared pointer lets the lambda hold the place that is filled afterwards.
    auto connection = std::make_shared<QMetaObject::Connection>();
    *connection = connect(window_.data(), &QQuickWindow::frameSwapped, this, [self, step, connection] {
        disconnect(*connection);
        if (self) step();
    });
    // An idle window draws nothing, so without this request frameSwapped might not come and the
    // step would keep waiting.
    window_->update();
}

// ---- Refresh, actions, confirmation ------------------------------------------------------------

QCoro::Task<void> TeamsScreenState::refresh(bool revealErrors) {
    // One refresh at a time: a second call returns at once and does not wait for the first.
    if (refreshing_ || !state_) co_return;
    // Nothing is fetched without an open team, for a local team, when signed out or while syncing
    // is paused.
    const TeamSpace* t = team();
    if (!t || TeamAccessState::isLocalTeam(*t) || !state_->authenticated() || state_->workspaceSyncPaused())
        co_return;
    QPointer<TeamsScreenState> self(this);
    QPointer<PellivaneState> state(state_);
    refreshing_ = true;
    // Kept in a member, not read from the argument at the end, because refreshTeam may turn it on
    // while this refresh is still running.
    revealRefreshErrors_ = revealErrors;
    refreshIndicatorTimer_.start();
    emit refreshingChanged();
    // The failure is held back so that the flags below are reset on both paths; otherwise
    // `refreshing_` would stay true and block later refreshes.
    std::exception_ptr failure;
    try {
        auto syncing = state->teamsState().syncTeamWorkspaces();
        co_await syncing;
    } catch (...) {
        failure = std::current_exception();
    }
    // The object may have been destroyed during the wait, and then none of its members may be
    // touched.
    if (self) {
        refreshing_ = false;
        refreshIndicatorShown_ = false;
        refreshAsked_ = false;
        refreshIndicatorTimer_.stop();
        // Uses the team open now, which may differ from the one open at the start.
        const bool show = revealRefreshErrors_ && state_ && state_->teamSyncErrors().contains(openTeamId_);
        emit refreshingChanged();
        // Only a changed line tells the whole page: a refresh that found nothing new leaves
        // every binding of the page as it was.
        if (show != showSyncError_) {
            showSyncError_ = show;
            emit changed();
        }
    }
    // Passed on after the clean-up: `run` turns it into the notice, while startRefresh drops it.
    if (failure) std::rethrow_exception(failure);
}

// Runs one user action and shows its failure as the error notice, unless the user has moved on in
// the meantime.
QCoro::Task<void> TeamsScreenState::run(std::function<QCoro::Task<void>()> action) {
    QPointer<TeamsScreenState> self(this);
    const QString noted = openTeamId_;
    // Numbers the actions so that a late failure can be recognised. If action 4 fails after action
    // 5 has started, the numbers differ and its sentence is dropped.
    const int number = ++actionGeneration_;
    setErrorNotice({});
    emit changed();
    QString failure;
    try {
        auto running = action();
        co_await running;
        // Success leaves without touching a member, so an action during which this object was
        // destroyed ends without harm.
        co_return;
    } catch (const std::exception& error) {
        failure = cleanError(error);
    } catch (...) {
        failure = QStringLiteral("Something went wrong. Please try again.");
    }
    if (!self || openTeamId_ != noted || actionGeneration_ != number) co_return;
    setErrorNotice(failure);
}

void TeamsScreenState::launch(std::function<QCoro::Task<void>()> action) {
    // `run` never fails, so nothing is left unobserved.
    team_tasks::detach(this, run(std::move(action)));
}

// Asks through a signal and waits for answerConfirm with the same id. Several questions can be
// open at once, each with its own promise.
QCoro::Task<bool> TeamsScreenState::confirm(QString title, QString message) {
    auto promise = std::make_shared<QPromise<bool>>();
    promise->start();
    QFuture<bool> answer = promise->future();
    const int id = nextConfirmId_++;
    // Stored before the signal, because a view may answer from inside the handler; answerConfirm
    // would then find no promise and the answer would be lost.
    confirmations_.insert(id, promise);
    emit confirmRequested(id, title, message);
    const bool confirmed = co_await answer;
    co_return confirmed;
}

void TeamsScreenState::answerConfirm(int requestId, bool confirmed) {
    // Taking the promise out of the map makes a second answer to the same question find nothing
    // and return.
    const auto promise = confirmations_.take(requestId);
    if (!promise) return;
    // The result has to be added before `finish`, since a finished future accepts no more results.
    promise->addResult(confirmed);
    promise->finish();
}

// Our own errors carry a sentence for the user; for others the text of what() is used. Both go
// through the same removal of technical prefixes.
QString TeamsScreenState::cleanError(const std::exception& error) {
    if (const auto* ours = dynamic_cast<const BreltError*>(&error)) return cleanError(ours->message());
    return cleanError(QString::fromUtf8(error.what()));
}

QString TeamsScreenState::cleanError(QString text) {
    // Each prefix is removed once, wherever it stands. "HttpException: Bad state: No access" loses
    // the first, then the second, and leaves "No access".
    for (const char* prefix : {"HttpException: ", "Bad state: ", "FormatException: "}) {
        const qsizetype at = text.indexOf(QLatin1String(prefix));
        if (at >= 0) text.remove(at, static_cast<qsizetype>(qstrlen(prefix)));
    }
    return text;
}

// What counts as open details differs by tab: a selected job or document, or a flag for the member
// and the conversation.
void TeamsScreenState::closeAttachedDetails() {
    detailsOpen_ = false;
    switch (tabIndex_) {
        case 0:
            selectedJobId_.clear();
            break;
        case 2:
            selectedDocumentId_.clear();
            break;
        case 3:
            memberDetailsOpen_ = false;
            break;
        case 4:
            conversationDetailsOpen_ = false;
            break;
        default:
            break;
    }
    emit changed();
}

void TeamsScreenState::dismissError() { setErrorNotice({}); }

void TeamsScreenState::refreshTeam() {
    launch([this]() -> QCoro::Task<void> {
        // Marks the running refresh as asked for by the user, once. `refresh` clears the mark when
        // it ends.
        const auto asked = [this] {
            if (!refreshing_ || refreshAsked_) return;
            refreshAsked_ = true;
            emit refreshingChanged();
        };
        // Pressed while a background refresh runs, the press is not lost: that refresh stands
        // for it and reveals its errors.
        if (refreshing_) {
            revealRefreshErrors_ = true;
            asked();
            co_return;
        }
        // QCoro tasks start at once, so by the next line `refresh` has run up to its first wait.
        // If it declined to start, `refreshing_` is false and asked() marks nothing.
        auto refreshing = refresh(true);
        asked();
        co_await refreshing;
    });
}

void TeamsScreenState::teamSettings(const QString& action) {
    launch([this, action]() { return teamSettingsTask(action); });
}

QCoro::Task<void> TeamsScreenState::teamSettingsTask(QString action) {
    const TeamSpace* open = team();
    if (!open || !state_) co_return;
    // A copy, since the team in the list may change or vanish while the question is open.
    const TeamSpace t = *open;
    if (action == u"edit") {
        emit manageTeamRequested(t.id);
        co_return;
    }
    // Unknown actions end here, so below this line anything that is not a delete is a leave.
    if (action != u"delete" && action != u"leave") co_return;
    const bool deleting = action == u"delete";
    QPointer<TeamsScreenState> self(this);
    QPointer<PellivaneState> state(state_);
    auto asking =
        deleting ? confirm(QStringLiteral("Delete ") + t.name + QStringLiteral("?"),
                           QStringLiteral("This removes the shared workspace for everyone. Export any final "
                                          "records first."))
                 : confirm(QStringLiteral("Leave ") + t.name + QStringLiteral("?"),
                           QStringLiteral("You will lose access to this team\u2019s shared work."));
    const bool confirmed = co_await asking;
    // The answer may come much later, so both this object and the state are checked before
    // anything is removed.
    if (!confirmed || !self || !state) co_return;
    if (deleting) {
        // A failure is thrown out of this task, so closeTeam below is skipped and `run` shows the
        // sentence.
        auto removing = state->teamsState().workbench().deleteTeamAndWait(t);
        co_await removing;
    } else {
        auto leaving = state->teamsState().leaveTeam(t.id);
        co_await leaving;
        // A connected team stays when the service refused; its sentence says why.
        if (state && state->teamsState().findTeam(t.id))
            throw StateError(state->teamSyncErrors().value(
                t.id, QStringLiteral("You could not leave this team. Please try again.")));
    }
    // Besides clearing the selections this removes the "no longer available" notice, which
    // followState sets when the team disappears from the list and which would be misleading after
    // the user's own choice.
    if (self) closeTeam();
}

// Reports through teamDetailsSaved in each case, including a blank name, where an empty error
// means success. It does not use `run`, so the page's error notice stays as it is.
void TeamsScreenState::saveTeamDetails(const QString& teamId, const QString& name,
                                       const QString& description) {
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty()) {
        emit teamDetailsSaved(teamId, QStringLiteral("Enter a team name."));
        return;
    }
    QPointer<TeamsScreenState> self(this);
    // The lambda captures nothing and takes its values as parameters, because a coroutine keeps
    // its parameters in its frame, while captures would die with the temporary lambda at its first
    // wait.
    auto saving = [](QPointer<TeamsScreenState> self, QString teamId, QString name,
                     QString description) -> QCoro::Task<void> {
        QString error;
        try {
            // The details belong to one team, so they are saved only while that same team is open.
            const TeamSpace* open = self && self->state_ ? self->team() : nullptr;
            if (!open || open->id != teamId)
                throw StateError(QStringLiteral("This team is no longer available."));
            auto updating =
                self->state_->teamsState().workbench().updateTeamDetailsAndWait(*open, name, description);
            co_await updating;
        } catch (const std::exception& failure) {
            error = cleanError(failure);
        } catch (...) {
            error = QStringLiteral("Something went wrong. Please try again.");
        }
        // Sent after the try block for both outcomes, and only if the page still exists.
        if (self) emit self->teamDetailsSaved(teamId, error);
    }(self, teamId, trimmed, description.trimmed());
    team_tasks::detach(this, std::move(saving));
}

void TeamsScreenState::landingCardAction(const QString& teamId, const QString& action) {
    if (action == u"people") {
        openTeam(teamId, 3);
        return;
    }
    openTeam(teamId);
    // openTeam can refuse and leave another team open. Without this check the action, possibly a
    // delete, would be offered for that other team.
    if (openTeamId_ == teamId) teamSettings(action);
}

void TeamsScreenState::openRailTarget(const QString& kind, int requestIndex) {
    // The ids come from the last built rail, so a row opens the team its count was taken from.
    const auto target = [&](const char* key) { return rail_.value(QLatin1String(key)).toString(); };
    if (kind == u"unclaimed")
        openTeam(target("unclaimedTeamId"), 0);
    else if (kind == u"due")
        openTeam(target("dueTeamId"), 0);
    else if (kind == u"review")
        openTeam(target("reviewTeamId"), 0);
    else if (kind == u"unread")
        openTeam(target("unreadTeamId"), kChatTab);
    else if (kind == u"request") {
        const QStringList teams = rail_.value(QStringLiteral("requestTeamIds")).toStringList();
        // The rail may have been rebuilt with fewer requests since the row was drawn, so the index
        // is checked.
        if (requestIndex >= 0 && requestIndex < teams.size()) openTeam(teams[requestIndex], 3);
    } else if (kind == u"continue")
        openTeam(target("continueTeamId"));
}

// ---- Timers ------------------------------------------------------------------------------------

void TeamsScreenState::tickRefresh() { startRefresh(false); }

void TeamsScreenState::startRefresh(bool revealErrors) {
    // Not an action of the user: it neither counts as the latest action nor reports; a
    // failing team keeps its sentence in the team sync errors.
    auto guarded = [](QPointer<TeamsScreenState> self, bool reveal) -> QCoro::Task<void> {
        // The pointer is passed as a parameter for the same reason as in saveTeamDetails: it must
        // survive in the coroutine's frame.
        if (!self) co_return;
        try {
            auto refreshing = self->refresh(reveal);
            co_await refreshing;
        } catch (...) {}
    }(QPointer<TeamsScreenState>(this), revealErrors);
    team_tasks::detach(this, std::move(guarded));
}

void TeamsScreenState::tickClock() {
    // The tick matters only on the Schedule tab in the views with a time grid, since the month
    // cells have no line for the present moment.
    if (team() && tabIndex_ == 1 && scheduleView_ != u"Month") emit clockTick();
}

// ---- Avatars -------------------------------------------------------------------------------------

QString TeamsScreenState::memberAvatarUrl(const TeamMember& member) {
    // Decodes each photo once per source key and then answers from the map. An empty result means
    // that the view has no picture to load.
    if (!state_) return {};
    const auto source = teamMemberAvatarSource(member, state_->profile());
    if (!source) return {};
    auto it = avatarProviders_.constFind(source->key);
    if (it == avatarProviders_.constEnd()) {
        const QImage image = decodeTeamAvatar(*source);
        // A null image is kept as well, so a photo that cannot be decoded is not tried again on
        // each call.
        it = avatarProviders_.insert(source->key, image);
        // Stored before the URL is returned, so the image is there when a view asks the provider
        // for it.
        if (!image.isNull()) TeamAvatarImages::shared().store(teamAvatarImageId(source->key), image);
    }
    return it->isNull() ? QString() : teamAvatarUrl(source->key);
}

QVariantMap TeamsScreenState::memberAvatar(const TeamMember& member) {
    return {{QStringLiteral("name"), memberDisplayName(member)},
            {QStringLiteral("initials"), memberInitials(member)},
            {QStringLiteral("source"), memberAvatarUrl(member)}};
}

// Falls back to a member made of the address alone when the team or the member is gone, so content
// left by a former member still gets a name and initials entry. Without a state the map is empty.
QVariantMap TeamsScreenState::memberAvatar(const QString& teamId, const QString& email) {
    if (!state_) return {};
    if (const TeamSpace* t = state_->teamsState().findTeam(teamId))
        for (const TeamMember& m : t->members)
            if (sameEmail(m.email, email)) return memberAvatar(m);
    TeamMember unknown;
    unknown.email = email;
    return memberAvatar(unknown);
}

void TeamsScreenState::inspectJob(const QString& jobId) { inspectTeamJob(this, jobId); }

void TeamsScreenState::selectDocument(const QString& fileId) { selectTeamDocument(this, fileId); }
