#pragma once

// One offline message on its way to its answer: what the dialogue knows of it (its text, its
// intent, the records it names) and one handler per intent. The dialogue
// (local_assistant_dialogue.cpp) answers questions and dispatches; the edits
// (local_assistant_edits.cpp) change Jobs and schedule entries. A reply lives in the frame of
// the assistantReply call that made it, so its handlers may wait.

#include "assistant/assistant_state.h"
#include "assistant/local_assistant_engine.h"
#include "assistant/local_intent.h"
#include "records/job_records.h"
#include "records/record_time.h"
#include "records/schedule_records.h"
#include "records/team_records.h"
#include "records/template_records.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <optional>
#include <tuple>

class PellivaneState;

struct AssistantState::LocalReply {
    LocalReply(AssistantState& owner, const QString& text, bool replayed, const MessageMatches& matches);

    AssistantState& owner;
    PellivaneState& state;
    const QString text;
    const QString normalized;
    const LocalIntentResolution resolution;
    // The resolution's intent, or a clue's for a vague request.
    LocalIntent intent;
    // A request the assistant rebuilt itself: it neither continues a pending request nor
    // replays a confirmation.
    const bool replayed;
    const RecordTime now;
    const MessageMatches& matches;
    // The records the message names (or the dialogue had in focus).
    const std::optional<JobItem>& job;
    const std::optional<ScheduleBlock>& block;
    const std::optional<JobTemplate>& chosenTemplate;
    const std::optional<TeamMember>& member;
    const std::optional<TeamSpace>& team;

    // ---- The steps before the dispatch (local_assistant_dialogue.cpp) ----------------------
    // Moves the focus to every record the message names.
    void focusOnNamed();
    // The request rebuilt from this message as the answer to the pending question; none
    // when the message does not answer it or the record it needs is not known.
    std::optional<QString> continuation() const;
    // The answer to a question about who is in which team and who does which Job.
    std::optional<QString> relationshipAnswer();
    // A vague request takes the intent of its clue; the clarification to send when the
    // clue's record is not known yet.
    std::optional<QString> readClue();
    // The answer of the intent's handler.
    QCoro::Task<QString> dispatch();

    // ---- Shared by the handlers --------------------------------------------------------------
    void focus(const LocalAssistantContext::Changes& changes);
    // Records the pending request and returns the question, the hint or the final hint, by
    // how often the same key was asked.
    QString clarify(const QString& question, LocalIntent asked, const QString& key, const QString& missing,
                    const QString& hint, const QString& source,
                    const std::optional<QString>& finalHint = std::nullopt);
    // Records a pending detail without touching the clarification count.
    // Notes what the reply waits for, beside what `also` puts in focus (the Job or block asked about).
    void recordPending(LocalIntent asked, const QString& missing, const QString& source,
                       LocalAssistantContext::Changes also = {});
    QString fallback();

    using Handler = QCoro::Task<QString> (LocalReply::*)();
    static Handler handlerOf(LocalIntent intent);

    // ---- Answers (local_assistant_dialogue.cpp) ---------------------------------------------
    QCoro::Task<QString> undo();
    QCoro::Task<QString> redo();
    QCoro::Task<QString> dismissal();
    QCoro::Task<QString> confirmation();
    QCoro::Task<QString> greeting();
    QCoro::Task<QString> thanks();
    QCoro::Task<QString> acknowledgement();
    QCoro::Task<QString> memoryAdd();
    QCoro::Task<QString> jobSetupHelp();
    QCoro::Task<QString> jobList();
    QCoro::Task<QString> templateExplain();
    QCoro::Task<QString> templateList();
    QCoro::Task<QString> templateHelp();
    QCoro::Task<QString> itemEdit();
    QCoro::Task<QString> documentHelp();
    QCoro::Task<QString> scheduleAgenda();
    QCoro::Task<QString> scheduleFreeTime();
    QCoro::Task<QString> scheduleNext();
    QCoro::Task<QString> scheduleWorkload();
    QCoro::Task<QString> teamInvite();
    QCoro::Task<QString> teamJoin();
    QCoro::Task<QString> teamAssignWork();
    QCoro::Task<QString> teamAvailability();
    QCoro::Task<QString> teamMembers();
    QCoro::Task<QString> teamFiles();
    QCoro::Task<QString> teamMessage();
    QCoro::Task<QString> helpTeam();
    QCoro::Task<QString> supportOverwhelmed();
    QCoro::Task<QString> conversation();

    // ---- Changes (local_assistant_edits.cpp) ------------------------------------------------
    QCoro::Task<QString> jobCreate();
    QCoro::Task<QString> jobDescriptionUpdate();
    QCoro::Task<QString> jobPriceUpdate();
    // Starting, completing and reopening.
    QCoro::Task<QString> jobProgress();
    QCoro::Task<QString> jobDelete();
    QCoro::Task<QString> itemRename();
    QCoro::Task<QString> templateAttach();
    // A single block or a repeating series.
    QCoro::Task<QString> scheduleCreate();
    QCoro::Task<QString> scheduleLocation();
    QCoro::Task<QString> scheduleDuration();
    QCoro::Task<QString> scheduleVisibility();
    QCoro::Task<QString> scheduleMove();
    QCoro::Task<QString> scheduleDelete();

private:
    std::optional<QString> memberRelationshipAnswer(bool teamsQuestion, bool jobsQuestion);
    QString clarifyBlock(const QString& question, const QString& key, const QString& extra = QString());

    // The undo journal as it stood before a change that may still fail: a failed change
    // puts it back, so an undo does not claim to restore what never changed.
    using Journal =
        std::tuple<std::optional<AssistantChange>, std::optional<AssistantChange>, std::optional<QString>>;
    Journal journal() const;
    void abandonChange(Journal before);
};
