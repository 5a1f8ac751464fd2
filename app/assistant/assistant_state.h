#pragma once

// The assistant's part of the central state: its conversations and the current one's
// messages, what it remembers and was corrected on, its preferences, and the progress of a
// reply under way.

#include "assistant/local_assistant_journal.h"
#include "records/assistant_records.h"
#include "records/job_records.h"
#include "records/schedule_records.h"
#include "state/state_core.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QStringList>

#include <boost/json/object.hpp>

#include <optional>

#include <QCoro/QCoroTask>

class QTimer;
struct LocalIntentResolution;
struct JobTemplate;
struct TeamMember;
struct TeamSpace;

class AssistantState : public StateGroup {
public:
    using StateGroup::StateGroup;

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

    void setAssistantJobId(std::optional<QString> id) { assistantJobId_ = std::move(id); }
    void setAssistantSessionId(std::optional<QString> id) { assistantSessionId_ = std::move(id); }
    // Plain assignment: nothing is written and nobody is told.
    void setAssistantContext(LocalAssistantContext context) { assistantContext_ = std::move(context); }

    // ---- The offline assistant (local_assistant_dialogue.cpp, local_assistant_edits.cpp) ----
    // The offline answer to one message. It may change Jobs and schedule entries (through
    // their operations) and the dialogue context; the turn writes and announces afterwards.
    // `replayed` marks a request the assistant rebuilt itself.
    QCoro::Task<QString> assistantReply(const QString& text, bool replayed = false);
    // Starts an assistant change that one undo takes back; any earlier one becomes permanent.
    void beginAssistantChange(const QString& label);
    // Ends the change begun last: remembers which Jobs and entries it touched. Undo ends a
    // change that nobody ended.
    void recordAssistantChange();

    // Whether the Assistant page is on screen; showing it clears the replied-while-away mark
    // (and announces it when it did).
    void setAssistantPageVisible(bool visible);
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

private:
    void startNewConversation();

    // Offline dialogue helpers.
    std::optional<JobItem> assistantJob(const QString& text) const;
    std::optional<ScheduleBlock> assistantSession(const QString& text) const;
    std::optional<JobTemplate> assistantTemplate(const QString& text) const;
    std::optional<TeamMember> assistantMember(const QString& text) const;
    std::optional<TeamSpace> assistantTeam(const QString& text,
                                           const std::optional<TeamMember>& member) const;
    std::optional<QString> assistantRelationshipReply(const QString& text, std::optional<JobItem> job,
                                                      const std::optional<TeamMember>& member,
                                                      std::optional<TeamSpace> team);
    QString assistantClarify(const QString& question, const QString& intent, const QString& key,
                             const QString& missing, const QString& hint, const QString& source,
                             const std::optional<QString>& finalHint = std::nullopt);
    void recordPending(const QString& intent, const QString& missing, const QString& source);
    QString assistantFallback(const QString& text, const QString& normalized,
                              const LocalIntentResolution& resolution,
                              const std::optional<TeamMember>& member, const std::optional<JobItem>& job,
                              const std::optional<ScheduleBlock>& block);
    QCoro::Task<QString> assistantUndo();
    QCoro::Task<QString> assistantRedo();
    QCoro::Task<QString> assistantEdit(QString intent, QString text, QString normalized,
                                       std::optional<JobItem> job, std::optional<ScheduleBlock> block,
                                       std::optional<JobTemplate> chosenTemplate);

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
};
