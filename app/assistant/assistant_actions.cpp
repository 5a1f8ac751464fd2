// The assistant group's side of a proposed change: the answer frame around the action steps
// (assistant_action_executor.cpp), the preview, and the confirmed local change plan.

#include "assistant/assistant_action_arguments.h"
#include "assistant/assistant_action_executor.h"
#include "assistant/assistant_change_preview.h"
#include "assistant/assistant_state.h"
#include "records/json_read.h"
#include "state/app_state.h"
#include "state/storage_gate.h"
#include "state/undo_controller.h"
#include "state/workspace_record_recovery_state.h"

#include <QPointer>

#include <boost/json/serialize.hpp>

namespace {

// The answer for any error that is not an AssistantRejection. A rejection means nothing was
// written, but another error can come after writing began, so the sentence says only that the
// change is unconfirmed.
const QString kGeneralFailure =
    QStringLiteral("Brelt did not confirm the change, so I will not say it succeeded.");

// The progress stage shown while the named change is made.
QString progressLabel(const QString& name) {
    // Several names share one label, and the table need not hold every name: one without a row
    // gets the general label after the loop.
    static const QList<QPair<QString, QString>> labels = {
        {QStringLiteral("create_job"), QStringLiteral("Creating the Job")},
        {QStringLiteral("update_job"), QStringLiteral("Updating the Job")},
        {QStringLiteral("delete_job"), QStringLiteral("Removing the Job")},
        {QStringLiteral("create_schedule"), QStringLiteral("Creating the schedule entry")},
        {QStringLiteral("update_schedule"), QStringLiteral("Updating the schedule")},
        {QStringLiteral("delete_schedule"), QStringLiteral("Removing the schedule entry")},
        {QStringLiteral("create_template"), QStringLiteral("Creating the template")},
        {QStringLiteral("update_template"), QStringLiteral("Updating the form")},
        {QStringLiteral("set_job_template_values"), QStringLiteral("Updating the form")},
        {QStringLiteral("append_job_document"), QStringLiteral("Creating the document")},
        {QStringLiteral("replace_job_document"), QStringLiteral("Creating the document")},
        {QStringLiteral("create_team"), QStringLiteral("Creating the team")},
        {QStringLiteral("invite_team_member"), QStringLiteral("Inviting the team member")},
        {QStringLiteral("send_direct_message"), QStringLiteral("Sending the message")},
        {QStringLiteral("send_team_message"), QStringLiteral("Sending the message")},
    };
    for (const auto& row : labels)
        if (row.first == name) return row.second;
    return QStringLiteral("Completing the action");
}

// ---- The local change plan ----------------------------------------------------------------

struct PlanChange {
    // False stands for a schedule entry, so this flag decides which of the two workspace lists the
    // id is looked up in.
    bool job = false;
    QString id;
    // A null value means no record on that side: null `before` is a creation, null `after` a
    // removal, and two values an update. A key left out of the plan stays null and reads the same
    // way.
    boost::json::value before;
    boost::json::value after;
};

// Only a missing or non-array `changes`, or an element that is not an object, stops the reading.
// The other fields fall back to defaults: any `kind` but "job" counts as a schedule entry, and a
// missing id becomes an empty string.
QList<PlanChange> readPlan(const boost::json::object& arguments) {
    const boost::json::value* changes = arguments.if_contains("changes");
    if (!changes || !changes->is_array())
        throw FormatError(QStringLiteral("The confirmed changes could not be read. No plan was applied."));
    QList<PlanChange> plan;
    for (const boost::json::value& element : changes->get_array()) {
        if (!element.is_object())
            throw FormatError(
                QStringLiteral("The confirmed changes could not be read. No plan was applied."));
        const boost::json::object& change = element.get_object();
        PlanChange read;
        const boost::json::value* kind = change.if_contains("kind");
        read.job = kind && json_read::textFormOf(*kind) == u"job";
        const boost::json::value* id = change.if_contains("id");
        read.id = id && !id->is_null() ? json_read::textFormOf(*id) : QString();
        if (const auto* before = change.if_contains("before")) read.before = *before;
        if (const auto* after = change.if_contains("after")) read.after = *after;
        plan.append(read);
    }
    return plan;
}

// The compact JSON text of the record the change names as it stands now ("null" for none).
std::string currentText(const PellivaneState& state, const PlanChange& change) {
    // The text is compared character by character with the plan's own JSON, so key order and
    // number form count: 1 and 1.0 serialize differently. The plan's values must therefore have
    // the shape that toJson produces.
    if (change.job) {
        for (const JobItem& job : state.jobs())
            if (job.id == change.id) return boost::json::serialize(job.toJson());
    } else {
        for (const ScheduleBlock& entry : state.sessions())
            if (entry.id == change.id) return boost::json::serialize(entry.toJson());
    }
    // This equals the serialized form of a null JSON value, so a creation matches exactly while no
    // record with its id exists.
    return "null";
}

// With `useAfter` false this asks whether the plan can still be applied, with true whether it can
// still be undone. One differing record fails the whole plan, so it is never applied in part.
bool allMatch(const PellivaneState& state, const QList<PlanChange>& plan, bool useAfter) {
    for (const PlanChange& change : plan)
        if (currentText(state, change) != boost::json::serialize(useAfter ? change.after : change.before))
            return false;
    return true;
}

// Each record the plan names leaves its list and, when `to` holds one, comes back: a job at
// the end, a schedule entry in the schedule's date order.
void replaceRecords(PellivaneState& state, const QList<PlanChange>& plan, bool toAfter) {
    // The edits are made on local copies, and the state receives both lists only once every change
    // has been worked in.
    QList<JobItem> jobs = state.jobs();
    QList<ScheduleBlock> sessions = state.sessions();
    for (const PlanChange& change : plan) {
        const boost::json::value& to = toAfter ? change.after : change.before;
        if (change.job) {
            // Removing an id that is not there does nothing, so creation, update and removal share
            // these two steps. Updating A in the jobs [A, B] gives [B, A], with the new A last.
            jobs.removeIf([&](const JobItem& job) { return job.id == change.id; });
            if (!to.is_null()) jobs.append(JobItem::fromJson(to));
        } else {
            sessions.removeIf([&](const ScheduleBlock& entry) { return entry.id == change.id; });
            if (!to.is_null()) sessions.append(ScheduleBlock::fromJson(to));
        }
    }
    state.jobsState().replaceJobs(std::move(jobs));
    state.scheduleState().replaceSessions(std::move(sessions));
}

}  // namespace

QCoro::Task<QString> AssistantState::executeAssistantAiAction(const PellivaneAiAction& action) {
    // The coroutine can suspend below, and the caller's object behind the reference may be gone
    // when it resumes, so it works on its own copy.
    const PellivaneAiAction given = action;
    assistantActionName_ = given.name;
    assistantActionArguments_ = given.arguments;
    if (assistantBusy_) {
        assistantProgressStages_ = {QStringLiteral("Understanding request"),
                                    QStringLiteral("Checking Brelt data"), progressLabel(given.name)};
        // The index counts from zero, so 2 marks the third stage, the label of this action.
        assistantProgressIndex_ = 2;
        core_.notifyChanged(Change::Assistant);
    }
    // The pointer turns null if the context object is destroyed during the await. Members may be
    // touched afterwards only while it is set; `answer` and `failed` are locals and stay usable.
    QPointer<QObject> self(core_.context());
    QString answer;
    bool failed = false;
    try {
        auto running = runAssistantAction(core_.state(), given);
        // An error thrown inside the task comes out at this await, so it must stay within the try
        // block.
        answer = co_await running;
    } catch (const AssistantRejection& rejection) {
        failed = true;
        answer = assistant_args::refusalAnswer(rejection);
    } catch (...) {
        failed = true;
        answer = kGeneralFailure;
    }
    // The stored name and arguments are dropped only on failure; after a success they stay set.
    if (failed && self) {
        assistantActionName_.reset();
        assistantActionArguments_ = {};
    }
    co_return answer;
}

QString AssistantState::assistantChangePreview(const PellivaneAiAction& action) const {
    return assistantChangePreviewLines(action).join(u'\n');
}

QStringList AssistantState::assistantChangePreviewLines(const PellivaneAiAction& action) const {
    // The leading `::` picks the free function. Without it the name would resolve to this member,
    // which takes no state.
    return ::assistantChangePreviewLines(core_.state(), action);
}

QCoro::Task<QString> AssistantState::applyLocalPlan(const PellivaneAiAction& action) {
    const boost::json::object arguments = action.arguments;
    auto applying = core_.storageGate().mutate([this, arguments]() -> QCoro::Task<QString> {
        PellivaneState& state = core_.state();
        const QList<PlanChange> plan = readPlan(arguments);
        // The first check comes before any recovery copy is made, so an outdated plan ends here
        // with no side effects.
        if (!allMatch(state, plan, false))
            co_return QStringLiteral(
                "A record changed since this preview. Nothing was changed. Please ask again to review the "
                "latest "
                "values.");
        // The account and workspace generation are noted before the first await, to be compared
        // once the recovery copies are saved.
        const QString email = core_.accountEmail();
        const qint64 generation = core_.workspaceGeneration();
        QPointer<QObject> self(core_.context());
        for (const PlanChange& change : plan) {
            // Only removed jobs get a recovery copy; updates, creations and all schedule changes
            // skip this loop.
            if (!change.job || !change.after.is_null()) continue;
            std::optional<JobItem> removed;
            for (const JobItem& job : core_.state().jobs())
                if (job.id == change.id) removed = job;
            // The check above does not rule this out: a job can go while an earlier copy is being
            // saved, and a change with both sides null matches a job that never existed.
            if (!removed) throw StateError(QStringLiteral("A Job this plan removes is no longer there."));
            auto keeping = core_.state().recordRecovery().captureDeletedJobSnapshot(*removed);
            co_await keeping;
            // Tested after every await, because the next round and the checks below reach through
            // `core_`.
            if (!self) throw StateError(QStringLiteral("The workspace changed. No plan was applied."));
        }
        if (core_.accountEmail() != email || core_.workspaceGeneration() != generation)
            throw StateError(QStringLiteral("The workspace changed. No plan was applied."));
        // The records may have changed during the awaits, so the plan is compared again. Nothing
        // is awaited between here and the replacement, so the records checked are the ones
        // replaced.
        if (!allMatch(core_.state(), plan, false))
            co_return QStringLiteral(
                "A record changed while its backup was saved. No plan was applied. Please review again.");
        beginAssistantChange(QStringLiteral("the confirmed changes"));
        replaceRecords(core_.state(), plan, true);
        recordAssistantChange();
        // The undo offer and the change notice come after this await, so a write that throws
        // reaches neither.
        auto written = core_.persist();
        co_await written;
        if (!self) co_return QString();
        StateCore* core = &core_;
        core_.undo().offer(QStringLiteral("Assistant changes applied"),
                           [core, plan, self]() -> QCoro::Task<void> {
                               if (!self) co_return;
                               // Undo needs every record to still equal its `after` value. If one
                               // job of a three-record plan was edited since, the whole undo is
                               // refused and that edit is kept.
                               if (!allMatch(core->state(), plan, true))
                                   throw StateError(QStringLiteral("A changed record needs review."));
                               replaceRecords(core->state(), plan, false);
                               auto undone = core->persist();
                               co_await undone;
                               if (self) core->notifyChanged(Change::Jobs | Change::Sessions);
                           });
        core_.notifyChanged(Change::Jobs | Change::Sessions);
        // A plan without a reply, or with a null one, still succeeds and returns an empty string.
        const boost::json::value* reply = arguments.if_contains("reply");
        co_return reply && !reply->is_null() ? json_read::textFormOf(*reply) : QString();
    });
    co_return co_await applying;
}
