#pragma once

// The assistant's part of the central state: its conversations and the current one's
// messages, what it remembers and was corrected on, its preferences, and the progress of a
// reply under way. QML reaches it as the state's `assistant` object; its properties follow
// every change of the state.

#include "assistant/local_assistant_journal.h"
#include "assistant/remote_ai_gateway.h"
#include "records/assistant_records.h"
#include "records/job_records.h"
#include "records/schedule_records.h"
#include "state/state_core.h"

#include <QCoro/QCoroTask>
#include <QFuture>
#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include <boost/json/object.hpp>

#include <functional>
#include <memory>
#include <optional>
#include <string>

class QTimer;

class AssistantState : public QObject, public StateGroup {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The assistant belongs to the workspace state.")

    Q_PROPERTY(QString assistantPreference READ assistantPreference NOTIFY changed)
    Q_PROPERTY(QString assistantModelPreference READ assistantModelPreference NOTIFY changed)
    Q_PROPERTY(bool assistantOfflineFallback READ assistantOfflineFallback NOTIFY changed)
    Q_PROPERTY(bool assistantUploadNoticeDismissed READ assistantUploadNoticeDismissed NOTIFY changed)
    Q_PROPERTY(QString assistantReplyLabel READ assistantReplyLabel NOTIFY changed)
    Q_PROPERTY(QString assistantServiceStatus READ assistantServiceStatus NOTIFY changed)
    Q_PROPERTY(QString assistantModelId READ assistantModelId NOTIFY changed)
    Q_PROPERTY(bool assistantBusy READ assistantBusy NOTIFY changed)
    Q_PROPERTY(bool assistantPageVisible READ assistantPageVisible NOTIFY changed)
    Q_PROPERTY(bool assistantRepliedWhileAway READ assistantRepliedWhileAway NOTIFY changed)
    Q_PROPERTY(QStringList assistantProgressStages READ assistantProgressStages NOTIFY changed)
    Q_PROPERTY(int assistantProgressIndex READ assistantProgressIndex NOTIFY changed)
    Q_PROPERTY(QString selectedAssistantConversationId READ selectedAssistantConversationId NOTIFY changed)

public:
    explicit AssistantState(StateCore& core);

    // The records a turn reads, as they stood at one moment: copies of the state's lists,
    // which share their data with the state's until either side changes them.
    struct TurnRecords;
    // The records an offline message names, found before its answer is worked out.
    struct MessageMatches;

    const std::optional<QString>& assistantJobId() const { return assistantJobId_; }
    const std::optional<QString>& assistantSessionId() const { return assistantSessionId_; }
    const LocalAssistantContext& assistantContext() const { return assistantContext_; }
    const QList<LocalAssistantCorrection>& assistantCorrections() const { return assistantCorrections_; }
    const QStringList& assistantMemories() const { return assistantMemories_; }
    const std::optional<PellivaneAiAction>& assistantPendingAction() const { return assistantPendingAction_; }
    const QString& assistantPreference() const { return assistantPreference_; }
    const QString& assistantModelPreference() const { return assistantModelPreference_; }
    bool assistantOfflineFallback() const { return assistantOfflineFallback_; }
    bool assistantUploadNoticeDismissed() const { return assistantUploadNoticeDismissed_; }
    const QString& assistantReplyLabel() const { return assistantReplyLabel_; }
    const QString& assistantServiceStatus() const { return assistantServiceStatus_; }
    const QString& assistantModelId() const { return assistantModelId_; }
    bool assistantBusy() const { return assistantBusy_; }
    bool assistantPageVisible() const { return assistantPageVisible_; }
    bool assistantRepliedWhileAway() const { return assistantRepliedWhileAway_; }
    const QStringList& assistantProgressStages() const { return assistantProgressStages_; }
    int assistantProgressIndex() const { return assistantProgressIndex_; }
    const std::optional<QString>& assistantActionName() const { return assistantActionName_; }
    const boost::json::object& assistantActionArguments() const { return assistantActionArguments_; }
    const QList<AssistantChatMessage>& assistantMessages() const { return assistantMessages_; }
    const QList<AssistantConversation>& assistantConversations() const { return assistantConversations_; }
    const QString& selectedAssistantConversationId() const { return selectedAssistantConversationId_; }

    bool assistantWantsGpt() const { return assistantPreference_ == u"gpt"; }

    void setAssistantJobId(std::optional<QString> id) { assistantJobId_ = std::move(id); }
    void setAssistantSessionId(std::optional<QString> id) { assistantSessionId_ = std::move(id); }
    // Plain assignment: nothing is written and nobody is told.
    void setAssistantContext(LocalAssistantContext context) { assistantContext_ = std::move(context); }

    // ---- The offline assistant (local_assistant_dialogue.cpp, local_assistant_edits.cpp) ----
    // The offline answer to one message. It may change Jobs and schedule entries (through
    // their operations) and the dialogue context; the turn writes and announces afterwards.
    // `replayed` marks a request the assistant rebuilt itself.
    QCoro::Task<QString> assistantReply(const QString& text, bool replayed = false);
    // Runs on the worker thread that finds the records a message names, before it starts;
    // tests watch where that work runs. None by default.
    static void setReplyWorkObserver(std::function<void()> observer);
    // Starts an assistant change that one undo takes back; any earlier one becomes permanent.
    void beginAssistantChange(const QString& label);
    // Ends the change begun last: remembers which Jobs and entries it touched. Undo ends a
    // change that nobody ended.
    void recordAssistantChange();

    // ---- Conversations and preferences ----------------------------------------------------
    // None of these waits for the save it starts. While a reply is under way, clearing all,
    // deleting and switching conversations and the preference setters do nothing; a new
    // conversation is offered only when no reply runs.

    // Leaves the current conversation (brought up to date) for a new one holding the welcome
    // message, first in the list; the list keeps its first 50.
    Q_INVOKABLE void createAssistantConversation();
    // Removes the conversation; when it was the current one the first remaining one becomes
    // current, and when none remains a new one is made.
    Q_INVOKABLE void deleteAssistantConversation(const QString& id);
    // Makes the conversation current; the proposed change and the dialogue context are dropped.
    Q_INVOKABLE void selectAssistantConversation(const QString& id);
    // Leaves one new conversation holding the welcome message.
    Q_INVOKABLE void clearAllAssistantConversations();
    // "gpt" (Online AI) or "offline"; any other value is ignored.
    Q_INVOKABLE void updateAssistantPreference(const QString& value);
    // "auto", "velmo" or "kessa"; any other value is ignored.
    Q_INVOKABLE void updateAssistantModelPreference(const QString& value);
    Q_INVOKABLE void updateAssistantOfflineFallback(bool value);
    Q_INVOKABLE void dismissAssistantUploadNotice();

    // Whether the Assistant page is on screen; showing it clears the replied-while-away mark
    // (and announces it when it did).
    Q_INVOKABLE void setAssistantPageVisible(bool visible);

    // ---- The turn (assistant_turn.cpp) -----------------------------------------------------

    // One turn for what the user typed and the files attached to it: the question and the
    // answer are recorded in the current conversation, with what the turn changed, and the
    // workspace is saved. Completes when the turn has ended; a turn while another runs or
    // during a reset does nothing. Fails only when an answering step fails with something
    // other than PellivaneAiUnavailable, or when the save fails.
    QCoro::Task<void> sendAssistant(QString text, QList<PellivaneAiAttachment> attachments = {});
    // The stage labels shown while a question is answered (none for a short, plain one).
    static QStringList assistantProgressStagesFor(const QString& text);
    // The executor shows the three stages of the change it makes, the last one current.
    void showActionProgress(const QString& actionName);
    // The change the turn made (the executor sets it when it starts and clears it when
    // nothing was changed).
    void setAssistantAction(std::optional<QString> name, boost::json::object arguments = {});

    // ---- The online assistant (assistant_online.cpp) ---------------------------------------

    // The online answer to a question already appended to the messages; a proposed change
    // runs at once or waits for a yes. Fails with PellivaneAiUnavailable only.
    QCoro::Task<QString> assistantAiReply(QString text, QList<PellivaneAiAttachment> attachments);
    // Registers the network profile once per run; a failed registration is tried again by
    // the next turn.
    QCoro::Task<void> ensureAssistantNetworkProfile();
    // The workspace snapshot that goes with a question. The records are copied here (on the
    // UI thread, cheaply); the returned builder turns them into JSON on any thread.
    std::function<boost::json::object()> assistantAppData() const;
    // A bare greeting or thanks ("Hi there!", "thank you").
    static bool isStandaloneAssistantGreeting(const QString& text);
    // One of the changes the online assistant may propose.
    static bool isAssistantActionName(const QString& name);
    // The client of the assistant endpoint (its limits can be shortened by tests).
    PellivaneRemoteAiGateway& assistantGateway();

    // The page is no longer on screen; nobody is told.
    void clearAssistantPageVisible() { assistantPageVisible_ = false; }
    // Signing out: the page is gone and nothing replied while away.
    void forgetPageState() {
        assistantRepliedWhileAway_ = false;
        assistantPageVisible_ = false;
    }

    // The current conversation starts with the welcome message.
    void seedAssistant();
    // Writes the current messages (and their title) into the selected conversation; `touch`
    // also moves its update time.
    void syncCurrentAssistantConversation(bool touch = true);
    // The title a conversation takes from its first question.
    static QString assistantConversationTitle(const QList<AssistantChatMessage>& messages);
    // Start-up: selects the stored conversation (or the first), seeds the welcome message and
    // creates the first conversation when there is none.
    void completeLoad();
    // Stops the progress of a reply under way (local reset, disposal).
    void stopProgressTimer();

    // ---- Changes the online assistant proposes (assistant_actions.cpp) ---------------------
    // Carries the change out and returns the one sentence that answers it: what was done, or
    // why nothing was changed. Never fails.
    QCoro::Task<QString> executeAssistantAiAction(const PellivaneAiAction& action);
    // Applies a confirmed list of record changes whose records still hold the values it was
    // previewed with, inside the storage gate; answers with the plan's reply. Fails with a
    // sentence when the workspace changed or storage refused.
    QCoro::Task<QString> applyLocalPlan(const PellivaneAiAction& action);
    // The preview lines of a change, one per line ("<record> → <field>: <old> → <new>").
    QString assistantChangePreview(const PellivaneAiAction& action) const;
    QStringList assistantChangePreviewLines(const PellivaneAiAction& action) const;

    void registerKeys(SnapshotKeys& keys) override;
    void prepareFreshWorkspace() override;
    void clearLocalData() override;
    void beforePersist() override { syncCurrentAssistantConversation(false); }
    void dispose() override { stopProgressTimer(); }

signals:
    // After every change that touched the assistant.
    void changed();

private:
    std::shared_ptr<const TurnRecords> turnRecords() const;
    void startAssistantProgress(const QString& text);
    void stopAssistantProgress();

    void startNewConversation();
    // Empties the current conversation down to the welcome message.
    void clearAssistantConversation();
    // The empty dialogue context, no proposed change and nothing in focus.
    void forgetDialogue();
    // Starts a save without waiting for it and announces the change.
    void saveAndAnnounce();

    // Offline dialogue helpers.
    // Reads a large workspace's names on the program's pool once the page shows, so the first
    // question scores them without reading them first.
    void prepareNamesAhead();
    const void* namesPreparedFor_ = nullptr;
    // That reading while it runs: a question asked meanwhile waits for it on its worker
    // instead of reading the same names again beside it.
    QFuture<void> namesPreparing_;
    // One offline message on its way to its answer, with a handler per intent
    // (local_assistant_reply.h).
    struct LocalReply;
    QCoro::Task<QString> assistantUndo();
    QCoro::Task<QString> assistantRedo();

    std::optional<QString> assistantJobId_;
    std::optional<QString> assistantSessionId_;
    LocalAssistantContext assistantContext_;
    QList<LocalAssistantCorrection> assistantCorrections_;
    QStringList assistantMemories_;
    std::optional<PellivaneAiAction> assistantPendingAction_;
    QString assistantPreference_ = QStringLiteral("gpt");
    QString assistantModelPreference_ = QStringLiteral("auto");
    bool assistantOfflineFallback_ = true;
    bool assistantUploadNoticeDismissed_ = false;
    QString assistantReplyLabel_;
    QString assistantServiceStatus_ = QStringLiteral("offline");
    QString assistantModelId_;
    bool assistantBusy_ = false;
    bool assistantPageVisible_ = false;
    bool assistantRepliedWhileAway_ = false;
    QStringList assistantProgressStages_;
    int assistantProgressIndex_ = 0;
    QTimer* assistantProgressTimer_ = nullptr;
    std::optional<QString> assistantActionName_;
    boost::json::object assistantActionArguments_;
    // The lists as an assistant change found them, until the change is recorded.
    std::optional<QList<JobItem>> assistantChangeStartJobs_;
    std::optional<QList<ScheduleBlock>> assistantChangeStartSessions_;
    std::optional<AssistantChange> assistantUndo_;
    std::optional<AssistantChange> assistantRedo_;
    std::optional<QString> assistantChangeLabel_;
    QList<AssistantChatMessage> assistantMessages_;
    QList<AssistantConversation> assistantConversations_;
    QString selectedAssistantConversationId_;
    std::optional<PellivaneRemoteAiGateway> assistantGateway_;
};
