#pragma once

// The main window shell's logic: the page history, the 4-second collaboration refresh
// with its skip rules, and the wiring of the workspace facts the rail and header show.

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>

#include "shell/kit/row_model.h"
#include "shell/shell_navigation.h"
#include "state/change_areas.h"

class UndoController;
struct UndoNotice;

// What the shell reads from and asks of the workspace state.
struct ShellServices {
    // Signed in, sync not paused, no reset pending or running.
    std::function<bool()> refreshAllowed;
    std::function<QCoro::Task<void>()> refreshInbox;
    std::function<QCoro::Task<void>()> syncTeamWorkspaces;
    std::function<QCoro::Task<void>()> syncContacts;
    // Selects the team with this id (the first team when it has gone).
    std::function<void(const QString&)> selectTeam;
    // Tells the state whether the Assistant page shows (with a notification).
    std::function<void(bool)> setAssistantPageVisible;
    // Clears the flag directly, without a notification, when the shell goes away.
    std::function<void()> clearAssistantPageVisible;

    // Facts shown by the rail and the header.
    std::function<QString()> displayLabel;
    std::function<QString()> accountEmail;  // empty for the local placeholder profile
    std::function<QString()> themeName;
    std::function<int()> inboxUnreadCount;
    // When set and it gives work (a large workspace), the count runs on a worker thread and
    // the badge follows when it is done; otherwise `inboxUnreadCount` counts here.
    std::function<std::function<int()>()> inboxUnreadCountWork;
    std::function<bool()> assistantRepliedWhileAway;
    // Told which areas changed since it was last asked, so it can count only what moved.
    std::function<int(Change::Areas)> unreadNotifications;
    // The workspace's single-step undo offer, shown as the undo bar.
    std::function<UndoController*()> undoController;
};

class PellivaneShellState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The root view creates the shell's state.")

    Q_PROPERTY(ShellNavigation* navigation READ navigation CONSTANT)
    Q_PROPERTY(QString displayLabel READ displayLabel NOTIFY factsChanged)
    Q_PROPERTY(QString accountEmail READ accountEmail NOTIFY factsChanged)
    Q_PROPERTY(QString themeName READ themeName NOTIFY factsChanged)
    Q_PROPERTY(int inboxUnreadCount READ inboxUnreadCount NOTIFY factsChanged)
    Q_PROPERTY(bool assistantRepliedWhileAway READ assistantRepliedWhileAway NOTIFY factsChanged)
    Q_PROPERTY(int unreadNotifications READ unreadNotifications NOTIFY factsChanged)
    Q_PROPERTY(bool refreshing READ refreshing NOTIFY refreshingChanged)
    // The badges of the rail and the header, one row each ("notifications", "inbox",
    // "assistant"), with the role "count".
    Q_PROPERTY(RowModel* badges READ badges CONSTANT)
    // The central state, handed to the page screens.
    Q_PROPERTY(QObject* workspaceState READ workspaceState CONSTANT)

public:
    static constexpr int kRefreshMilliseconds = 4000;

    explicit PellivaneShellState(ShellServices services, QObject* parent = nullptr);
    ~PellivaneShellState() override;

    ShellNavigation* navigation() { return &navigation_; }
    QString displayLabel() const { return displayLabel_; }
    QString accountEmail() const { return accountEmail_; }
    QString themeName() const { return themeName_; }
    int inboxUnreadCount() const { return inboxUnreadCount_; }
    bool assistantRepliedWhileAway() const { return assistantRepliedWhileAway_; }
    int unreadNotifications() const { return unreadNotifications_; }
    RowModel* badges() { return &badges_; }
    bool refreshing() const { return refreshing_; }
    bool timerActive() const { return timer_.isActive(); }
    QObject* workspaceState() const { return workspaceState_; }
    void setWorkspaceState(QObject* state) { workspaceState_ = state; }

    // Creation: the Assistant page is hidden, one refresh runs, the timer starts.
    void start();
    // Sign-out or a reset: the timer stops; a running round finishes but none starts.
    void dispose();

    Q_INVOKABLE void navigateTo(WorkspacePage::Page page);
    // Selects a team and shows the Teams page, both at once.
    Q_INVOKABLE void openTeam(const QString& teamId);
    // The conversation dialog of a contact, asked for by the Inbox page: nothing for a contact
    // that is gone or blocked; otherwise `conversationRequested` asks the shell's view to open it.
    Q_INVOKABLE void openInboxConversation(const QString& contactId);
    Q_INVOKABLE void goBack();
    Q_INVOKABLE void goForward();

    // One round of the collaboration refresh.
    QCoro::Task<void> refreshCollaboration();

    // The undo bar's "Undo": runs the offer it shows, if that is still the pending one.
    Q_INVOKABLE void undo();
    QCoro::Task<void> undoAndWait();
    QString shownUndoLabel() const;

public slots:
    // The workspace state notified a change of `areas`: re-read the facts the rail and header
    // show that depend on them; factsChanged only when one of them differs.
    void reloadFacts(Change::Areas areas = Change::All);

signals:
    void factsChanged();
    void refreshingChanged();
    // Keyboard focus should return to the shell so its shortcuts keep working.
    void focusRequested();
    // The undo bar: show an offer (replacing any message bar), or close it.
    void undoOffered(const QString& label);
    void undoClosed();
    // A transient message bar.
    void message(const QString& text, int milliseconds);
    void conversationRequested(const QString& contactId);

private:
    void pageShown();
    void undoControllerChanged();
    void countInboxInBackground(std::function<int()> work);
    // Sets the badges' rows; announces the facts when they or `changed` say so.
    void publishBadges(bool changed);

    ShellServices services_;
    ShellNavigation navigation_;
    QTimer timer_;
    bool refreshing_ = false;
    bool disposed_ = false;
    QString displayLabel_;
    QString accountEmail_;
    QString themeName_ = QStringLiteral("system");
    int inboxUnreadCount_ = 0;
    quint64 inboxCountRound_ = 0;  // only the newest count asked for is taken
    bool assistantRepliedWhileAway_ = false;
    int unreadNotifications_ = 0;
    RowModel badges_{{QByteArrayLiteral("count")}};
    QPointer<QObject> workspaceState_;
    QPointer<UndoController> undoController_;
    std::shared_ptr<const UndoNotice> shownUndo_;
    bool undoBarOpen_ = false;
};
