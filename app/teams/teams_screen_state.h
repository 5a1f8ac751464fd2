#pragma once

// The Teams page's changing state and its logic: which team is open at which tab, what each
// tab has selected, searched and filtered, the per-team memory of tabs, conversations, drafts
// and scroll positions, the refresh of the open team, the runner through which every action
// of the page reports its failure, and the landing's cards and rail. Everything is kept in
// memory only and lives as long as the page.
//
// Tabs: 0 Jobs, 1 Schedule, 2 Documents, 3 People, 4 Chat. A selection or search field that
// holds "" means none. Tab pages write their own fields through the properties below.

#include "records/team_records.h"
#include "shell/kit/row_model.h"
#include "state/app_state.h"
#include "state/change_areas.h"
#include "teams/team_chat_state.h"
#include "teams/teams_landing.h"

#include <QCoro/QCoroTask>
#include <QDate>
#include <QFuture>
#include <QHash>
#include <QImage>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QPromise>
#include <QQuickWindow>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <exception>
#include <functional>
#include <memory>
#include <optional>

namespace rows {
enum TeamLandingCard {
    LandingCardTitle = RowModel::FirstRole,
    LandingCardDescription,
    LandingCardInitials,
    LandingCardMembers,
    LandingCardRole,
    LandingCardOwner
};
}  // namespace rows

// A field of the page state that tab pages read and write.
#define BRELT_TEAMS_FIELD(Type, name, Setter, initial)          \
    Q_PROPERTY(Type name READ name WRITE Setter NOTIFY changed) \
public:                                                         \
    Type name() const { return name##_; }                       \
    void Setter(const Type& value) {                            \
        if (name##_ == value) return;                           \
        name##_ = value;                                        \
        emit changed();                                         \
    }                                                           \
                                                                \
private:                                                        \
    Type name##_ = initial;

class TeamsScreenState : public QObject {
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(PellivaneState* state READ state WRITE setState NOTIFY stateChanged)
    // The window whose next frame "after the next frame" waits for.
    Q_PROPERTY(QQuickWindow* window READ window WRITE setWindow NOTIFY windowChanged)

    Q_PROPERTY(QString openTeamId READ openTeamId NOTIFY changed)
    Q_PROPERTY(int tabIndex READ tabIndex NOTIFY changed)
    Q_PROPERTY(QVariantList visitedTabs READ visitedTabList NOTIFY changed)
    Q_PROPERTY(int actionGeneration READ actionGeneration NOTIFY changed)
    Q_PROPERTY(QString errorNotice READ errorNotice NOTIFY changed)
    Q_PROPERTY(bool refreshing READ refreshing NOTIFY refreshingChanged)
    // The header shows its progress indicator in place of the refresh button only once a
    // refresh has run for a while: most background refreshes end within milliseconds, and an
    // indicator shown for those would flash (and redraw the window) every round.
    Q_PROPERTY(bool refreshIndicatorShown READ refreshIndicatorShown NOTIFY refreshingChanged)
    // The person pressed refresh and that refresh still runs: the button shows it at once.
    Q_PROPERTY(bool refreshAsked READ refreshAsked NOTIFY refreshingChanged)
    Q_PROPERTY(bool showSyncError READ showSyncError NOTIFY changed)
    // The open team's last refresh error, when a refresh that reveals errors left one.
    Q_PROPERTY(QString syncErrorText READ syncErrorText NOTIFY changed)
    Q_PROPERTY(bool teamOpen READ teamOpen NOTIFY changed)
    // The open team for the header and the tabs: id, name, title, description, initials,
    // ownerEmail, role (shown form), owner, manager, connected, memberCount, memberLabel.
    Q_PROPERTY(QVariantMap team READ teamSummary NOTIFY changed)
    Q_PROPERTY(bool teamWritable READ teamWritable NOTIFY changed)
    // Why the open team cannot be written now; "" when it can.
    Q_PROPERTY(QString connectionNotice READ connectionNotice NOTIFY changed)

    // Landing.
    Q_PROPERTY(RowModel* landingCards READ landingCards CONSTANT)
    // The Chat tab's conversations, thread and composer; its drafts live as long as the page.
    Q_PROPERTY(TeamChatState* chat READ chat CONSTANT)
    Q_PROPERTY(QVariantMap rail READ rail NOTIFY changed)
    Q_PROPERTY(bool landingFiltered READ landingFiltered NOTIFY changed)
    Q_PROPERTY(QString landingCountLabel READ landingCountLabel NOTIFY changed)
    Q_PROPERTY(QStringList teamRoleFilters READ teamRoleFilters CONSTANT)

    BRELT_TEAMS_FIELD(QString, selectedJobId, setSelectedJobId, {})
    BRELT_TEAMS_FIELD(QString, selectedSessionId, setSelectedSessionId, {})
    BRELT_TEAMS_FIELD(QString, documentFolderId, setDocumentFolderId, {})
    BRELT_TEAMS_FIELD(QString, selectedDocumentId, setSelectedDocumentId, {})
    BRELT_TEAMS_FIELD(QString, selectedMemberEmail, setSelectedMemberEmail, {})
    BRELT_TEAMS_FIELD(QString, activeChannelId, setActiveChannelId, QStringLiteral("general"))
    BRELT_TEAMS_FIELD(QString, jobQuery, setJobQuery, {})
    BRELT_TEAMS_FIELD(QString, memberQuery, setMemberQuery, {})
    BRELT_TEAMS_FIELD(QString, documentQuery, setDocumentQuery, {})
    BRELT_TEAMS_FIELD(QString, jobStatusFilter, setJobStatusFilter, QStringLiteral("All statuses"))
    BRELT_TEAMS_FIELD(QString, memberRoleFilter, setMemberRoleFilter, QStringLiteral("All roles"))
    BRELT_TEAMS_FIELD(QString, memberStatusFilter, setMemberStatusFilter, QStringLiteral("All statuses"))
    BRELT_TEAMS_FIELD(bool, sending, setSending, false)
    BRELT_TEAMS_FIELD(bool, uploading, setUploading, false)
    BRELT_TEAMS_FIELD(bool, uploadCancelRequested, setUploadCancelRequested, false)
    BRELT_TEAMS_FIELD(bool, savingMemberAccess, setSavingMemberAccess, false)
    BRELT_TEAMS_FIELD(QString, uploadProgress, setUploadProgress, {})
    BRELT_TEAMS_FIELD(QString, uploadTeamId, setUploadTeamId, {})
    BRELT_TEAMS_FIELD(QStringList, documentCommands, setDocumentCommands, {})
    BRELT_TEAMS_FIELD(QString, accessTeamId, setAccessTeamId, {})
    BRELT_TEAMS_FIELD(QString, accessMemberEmail, setAccessMemberEmail, {})
    BRELT_TEAMS_FIELD(QString, accessError, setAccessError, {})
    BRELT_TEAMS_FIELD(QString, accessRole, setAccessRole, QStringLiteral("member"))
    BRELT_TEAMS_FIELD(QString, accessBaseRole, setAccessBaseRole, QStringLiteral("member"))
    BRELT_TEAMS_FIELD(QString, replyToMessageId, setReplyToMessageId, {})
    BRELT_TEAMS_FIELD(QString, composerError, setComposerError, {})
    BRELT_TEAMS_FIELD(QString, conversationQuery, setConversationQuery, {})
    BRELT_TEAMS_FIELD(QString, messageQuery, setMessageQuery, {})
    BRELT_TEAMS_FIELD(QString, jobAssigneeFilter, setJobAssigneeFilter, {})
    BRELT_TEAMS_FIELD(QString, pendingMessageId, setPendingMessageId, {})
    BRELT_TEAMS_FIELD(QString, pendingMessageKey, setPendingMessageKey, {})
    BRELT_TEAMS_FIELD(QStringList, loadingFiles, setLoadingFiles, {})
    BRELT_TEAMS_FIELD(QVariantMap, fileErrors, setFileErrors, {})
    BRELT_TEAMS_FIELD(QDate, scheduleFocusDate, setScheduleFocusDate, QDate::currentDate())
    BRELT_TEAMS_FIELD(QString, scheduleView, setScheduleView, QStringLiteral("Week"))
    BRELT_TEAMS_FIELD(bool, conversationDetailsOpen, setConversationDetailsOpen, true)
    BRELT_TEAMS_FIELD(bool, memberDetailsOpen, setMemberDetailsOpen, true)
    BRELT_TEAMS_FIELD(QVariantMap, filePaths, setFilePaths, {})
    BRELT_TEAMS_FIELD(bool, detailsOpen, setDetailsOpen, false)
    BRELT_TEAMS_FIELD(QString, documentTypeFilter, setDocumentTypeFilter, QStringLiteral("All file types"))

    // Setting these also selects the landing again.
    Q_PROPERTY(QString teamQuery READ teamQuery WRITE setTeamQuery NOTIFY changed)
    Q_PROPERTY(QString teamRoleFilter READ teamRoleFilter WRITE setTeamRoleFilter NOTIFY changed)

public:
    explicit TeamsScreenState(QObject* parent = nullptr);
    ~TeamsScreenState() override;

    PellivaneState* state() const { return state_; }
    void setState(PellivaneState* state);
    TeamChatState* chat() { return chat_; }
    QQuickWindow* window() const { return window_; }
    void setWindow(QQuickWindow* window);

    QString openTeamId() const { return openTeamId_; }
    int tabIndex() const { return tabIndex_; }
    const QSet<int>& visitedTabs() const { return visitedTabs_; }
    QVariantList visitedTabList() const;
    int actionGeneration() const { return actionGeneration_; }
    QString errorNotice() const { return errorNotice_; }
    bool refreshing() const { return refreshing_; }
    bool refreshIndicatorShown() const { return refreshIndicatorShown_; }
    bool refreshAsked() const { return refreshAsked_; }
    bool showSyncError() const { return showSyncError_; }
    QString syncErrorText() const;
    bool teamOpen() const { return team() != nullptr; }
    QVariantMap teamSummary() const;
    bool teamWritable() const;
    QString connectionNotice() const;
    QString teamQuery() const { return teamQuery_; }
    void setTeamQuery(const QString& query);
    QString teamRoleFilter() const { return teamRoleFilter_; }
    void setTeamRoleFilter(const QString& filter);
    QStringList teamRoleFilters() const;

    RowModel* landingCards() { return &landingCards_; }
    QVariantMap rail() const { return rail_; }
    bool landingFiltered() const;
    QString landingCountLabel() const;

    // The open team as it stands in the central state now; null when none is open or it is gone.
    const TeamSpace* team() const;
    const QMap<QString, int>& lastTabByTeam() const { return lastTabByTeam_; }
    const QMap<QString, QString>& lastChannelByTeam() const { return lastChannelByTeam_; }
    QMap<QString, QString>& chatDrafts() { return chatDrafts_; }
    QMap<QString, double>& chatOffsets() { return chatOffsets_; }
    TeamPermissions accessPermissions() const { return accessPermissions_; }
    void setAccessPermissions(const TeamPermissions& p) {
        accessPermissions_ = p;
        emit changed();
    }
    TeamPermissions accessBasePermissions() const { return accessBasePermissions_; }
    void setAccessBasePermissions(const TeamPermissions& p) {
        accessBasePermissions_ = p;
        emit changed();
    }

    // Opens a team at a tab (-1: the team's last tab); "This team is no longer available."
    // in the notice when it is gone.
    Q_INVOKABLE void openTeam(const QString& teamId, int tabIndex = -1);
    Q_INVOKABLE void closeTeam();
    Q_INVOKABLE void selectTeamTab(int index) { selectTeamTab(index, {}); }
    // Links from the chat and the inspectors: the tab opens on the record whatever its filters.
    Q_INVOKABLE void inspectJob(const QString& jobId);
    Q_INVOKABLE void selectDocument(const QString& fileId);
    // `update` runs inside the same change, before the tab changes.
    void selectTeamTab(int index, const std::function<void()>& update);

    // Refreshes every connected team when the open one is connected, the user signed in and
    // sync not paused; fails with the team sync's failure.
    QCoro::Task<void> refresh(bool revealErrors = true);
    // Runs an action of the page; its failure shows in the notice only while it is the latest
    // action and the same team is open. Never fails.
    QCoro::Task<void> run(std::function<QCoro::Task<void>()> action);
    // `run` without waiting.
    void launch(std::function<QCoro::Task<void>()> action);
    // True only when the user confirms; the view answers `confirmRequested`.
    QCoro::Task<bool> confirm(QString title, QString message);
    Q_INVOKABLE void answerConfirm(int requestId, bool confirmed);
    // The sentence of a failure, without the kind prefixes some failures carry.
    static QString cleanError(const std::exception& error);
    static QString cleanError(QString text);

    // The header's refresh (revealing errors) through `run`. Pressed while a background
    // refresh runs, it waits for that one and reveals its errors.
    Q_INVOKABLE void refreshTeam();
    // "edit", "delete" or "leave" on the open team through `run`.
    Q_INVOKABLE void teamSettings(const QString& action);
    QCoro::Task<void> teamSettingsTask(QString action);
    // The Manage team dialog's save; `teamDetailsSaved` answers with "" or the sentence.
    Q_INVOKABLE void saveTeamDetails(const QString& teamId, const QString& name, const QString& description);
    Q_INVOKABLE void dismissError();
    // Closes the current tab's attached inspector: Jobs and Documents drop their selection,
    // People and Chat only close their inspector; the narrow overlay closes too.
    Q_INVOKABLE void closeAttachedDetails();
    Q_INVOKABLE void clearLandingFilters();
    // The landing card's menu: "people", "edit", "delete" or "leave".
    Q_INVOKABLE void landingCardAction(const QString& teamId, const QString& action);
    // The rail's rows open their teams.
    Q_INVOKABLE void openRailTarget(const QString& kind, int requestIndex = 0);

    // Scroll positions of the page's lists, by key (team id, "-", list id, "-rows" ...).
    Q_INVOKABLE double scrollPosition(const QString& key) const { return scrollPositions_.value(key, 0.0); }
    Q_INVOKABLE void rememberScroll(const QString& key, double position) { scrollPositions_[key] = position; }

    // A member's avatar for the views: {name, initials, source} where source is the address of
    // the decoded photo, or "" when there is none (or it cannot be decoded).
    Q_INVOKABLE QVariantMap memberAvatar(const QString& teamId, const QString& email);
    QVariantMap memberAvatar(const TeamMember& member);
    QString memberAvatarUrl(const TeamMember& member);

    // Runs `step` after the window's next frame while this page lives (at once without a window).
    void afterNextFrame(std::function<void()> step);

    // The two clocks; tests tick them by hand.
    void tickRefresh();
    void tickClock();
    QTimer& refreshTimer() { return refreshTimer_; }
    // How long a refresh runs before its indicator shows.
    QTimer& refreshIndicatorTimer() { return refreshIndicatorTimer_; }
    static constexpr int kRefreshIndicatorDelayMs = 400;
    QTimer& clockTimer() { return clockTimer_; }

signals:
    void stateChanged();
    void windowChanged();
    void changed();
    void refreshingChanged();
    // The Schedule tab's now line moves.
    void clockTick();
    // The view asks; `answerConfirm` replies.
    void confirmRequested(int requestId, const QString& title, const QString& message);
    // The view opens the Manage team dialog for the team.
    void manageTeamRequested(const QString& teamId);
    void teamDetailsSaved(const QString& teamId, const QString& error);
    // The chat's memory: the view stores and restores its composer and list position.
    void rememberChatRequested();
    void restoreComposerDraftRequested(const QString& channelId);
    void restoreChatPositionRequested();

private:
    void stateAreasChanged(Change::Areas areas);
    void startRefresh(bool revealErrors);
    void followState();
    void rebuildLanding();
    void rememberChatState();
    int clampTab(int index) const;
    void setErrorNotice(const QString& text);

    QPointer<PellivaneState> state_;
    QPointer<QQuickWindow> window_;
    QMetaObject::Connection stateConnection_;

    QString openTeamId_;
    QString teamQuery_;
    QString teamRoleFilter_ = QStringLiteral("All teams");
    int tabIndex_ = 0;
    QMap<QString, int> lastTabByTeam_;
    QMap<QString, QString> lastChannelByTeam_;
    QSet<int> visitedTabs_{0};
    TeamPermissions accessPermissions_;
    TeamPermissions accessBasePermissions_;
    int actionGeneration_ = 0;
    QString errorNotice_;
    QMap<QString, double> chatOffsets_;
    QMap<QString, QString> chatDrafts_;
    QHash<QString, QImage> avatarProviders_;
    QMap<QString, double> scrollPositions_;
    bool refreshing_ = false;
    bool refreshIndicatorShown_ = false;
    bool refreshAsked_ = false;
    bool revealRefreshErrors_ = false;
    bool showSyncError_ = false;
    QTimer refreshTimer_;
    QTimer refreshIndicatorTimer_;
    QTimer clockTimer_;

    int nextConfirmId_ = 1;
    QHash<int, std::shared_ptr<QPromise<bool>>> confirmations_;

    RowModel landingCards_;
    QStringList readMarksFrom_;
    teams_landing::TeamReadMarks readMarks_;
    QVariantMap rail_;
    int listedCount_ = 0;
    TeamChatState* chat_ = new TeamChatState(this);
};

#undef BRELT_TEAMS_FIELD
