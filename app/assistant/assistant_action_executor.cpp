/*
 * Carries out the changes an assistant proposes to jobs, schedule, templates, teams and contacts,
 * and returns the sentence that reports the outcome. runAssistantAction finds the step for the
 * action's name in the steps table and gives it a Scope, through which the workspace is checked
 * again after a wait. A step checks its arguments and rejects bad ones, then saves, and in many
 * cases looks for the result and throws StateError when it is missing. Creating, updating and
 * deleting jobs or schedule entries happens between beginChange and endChange.
 * assistantActionRefusal runs the target checks alone.
 */
#include "assistant/assistant_action_executor.h"

#include "assistant/assistant_action_arguments.h"
#include "assistant/assistant_change_preview.h"
#include "contacts/contact_invitations.h"
#include "jobs/job_operations.h"
#include "records/json_read.h"
#include "records/record_ids.h"
#include "shell/kit/count_label.h"
#include "state/app_state.h"
#include "state/workspace_record_recovery_state.h"
#include "teams/team_access_policy.h"
#include "teams/team_access_state.h"
#include "teams/team_life_cycle.h"
#include "teams/team_mirror.h"

#include <QDate>
#include <QHash>
#include <QPointer>

#include <boost/json/array.hpp>

#include <functional>

namespace {

using boost::json::object;
using boost::json::value;
namespace args = assistant_args;

// The workspace and account an action started on. After every wait the action checks that
// both still hold: a change must never land in a workspace the person has left.
class Scope {
public:
    // Notes the generation and the account at this moment, so a Scope has to be made before the
    // first wait. Steps take it by value, which keeps their copy in the coroutine's frame for as
    // long as they run.
    explicit Scope(PellivaneState& state)
        : state_(&state),
          generation_(state.workspaceGeneration()),
          email_(accountKey(state.profile().email)) {}
    // Throws unless the state object still exists, the workspace generation is the one noted and
    // the account is the same. Some callers drop the returned reference and call it just for this
    // check. After a wait, ask here again instead of going on with a reference taken before it.
    PellivaneState& state() const {
        if (!state_ || state_->workspaceGeneration() != generation_ ||
            accountKey(state_->profile().email) != email_)
            throw StateError(QStringLiteral("The workspace changed while this request was being processed."));
        return *state_;
    }

private:
    // QPointer becomes null when the object is destroyed, so state() can notice a vanished
    // workspace instead of following a dead pointer.
    QPointer<PellivaneState> state_;
    qint64 generation_;
    QString email_;
};

// Being noreturn, it lets callers dereference a pointer or an optional straight after an if that
// ends in reject.
[[noreturn]] void reject(const QString& reason) { throw AssistantRejection(reason); }

QString quoted(const QString& text) { return u'“' + text + u'”'; }

// The pointer leads into the list held by the state, so it is good only until that list changes;
// steps that go on to save or wait copy the record, or the parts they need, first. Null means that
// no team has the id. The same holds for templateById and sessionById.
const TeamSpace* teamById(const PellivaneState& state, const QString& id) {
    for (const TeamSpace& team : state.teams())
        if (team.id == id) return &team;
    return nullptr;
}

const JobTemplate* templateById(const PellivaneState& state, const QString& id) {
    for (const JobTemplate& t : state.templates())
        if (t.id == id) return &t;
    return nullptr;
}

const ScheduleBlock* sessionById(const PellivaneState& state, const QString& id) {
    for (const ScheduleBlock& entry : state.sessions())
        if (entry.id == id) return &entry;
    return nullptr;
}

// The offline assistant's one-level undo takes back the last of these changes: it notes the
// jobs and entries before the change and, once it is made, which of them it touched.
void beginChange(PellivaneState& state, const QString& label) {
    state.assistantState().beginAssistantChange(label);
}
// Goes through scope.state(), so when the workspace changed during the wait it throws before
// anything is recorded.
void endChange(const Scope& scope) { scope.state().assistantState().recordAssistantChange(); }

// ---- Jobs -------------------------------------------------------------------------------------

void ensureEditable(const JobItem& job) {
    // Looks at the origin alone. Whether the account may still edit the job is a separate
    // question, which updateJob puts to jobCanBeEdited before a completion.
    if (job.origin == u"sent")
        reject(QStringLiteral("outgoing Jobs are view only after they have been sent"));
}

// Returns the record by value, so a step can go on using the job and its team as they were after a
// save or a wait.
AssistantJobRecord requireJob(const PellivaneState& state, const QString& id, const QString& reason) {
    auto record = assistantJobRecord(state, id);
    if (!record) reject(reason);
    return *record;
}

// The members of `team` with the given e-mails, in the order given.
void matchAssignees(const std::optional<TeamSpace>& team, const QStringList& emails, QStringList& names,
                    QStringList& stored) {
    // Both lists grow together, so names and stored match by position. Case is ignored in the
    // comparison, but the member's own spelling of the e-mail is what gets stored. Without a team,
    // one e-mail is enough for a rejection, while an empty list passes.
    names.clear();
    stored.clear();
    for (const QString& email : emails) {
        const TeamMember* match = nullptr;
        if (team)
            for (const TeamMember& member : team->members)
                if (member.email.compare(email, Qt::CaseInsensitive) == 0) {
                    match = &member;
                    break;
                }
        if (!match) reject(QStringLiteral("one of the assignees is not on that team"));
        names.append(match->name);
        stored.append(match->email);
    }
}

// Absent or null gives none. Text that is there but cannot be read as a date, an empty string
// included, is rejected with the caller's reason.
std::optional<RecordTime> optionalDate(const object& a, std::string_view key, const QString& reason) {
    const auto given = args::untrimmedText(a, key);
    if (!given) return std::nullopt;
    const auto date = args::parseDate(*given);
    if (!date) reject(reason);
    return date;
}

// The text is compared untrimmed and with case, so "High" or "high " is rejected. An empty
// fallback would be rejected too, which is why updateJob calls this only when a priority is
// present.
QString checkedPriority(const object& a, const QString& fallback) {
    const QString priority = args::untrimmedText(a, "priority").value_or(fallback);
    if (priority != u"low" && priority != u"normal" && priority != u"high")
        reject(QStringLiteral("the priority is invalid"));
    return priority;
}

// Saves a job where it lives: a job of a team through the team's own save, waited for so the
// answer reflects what the team holds; any other job through the job save.
QCoro::Task<void> saveJobRecord(Scope scope, JobItem job, std::optional<QString> teamId) {
    // Only the team save is waited for. The bare scope.state() after it throws if the person has
    // left the workspace meanwhile, so callers need not repeat that check before they build their
    // answer.
    if (teamId) {
        auto saving = scope.state().teamsState().saveTeamJobAndWait(*teamId, job);
        co_await saving;
        scope.state();
        co_return;
    }
    scope.state().jobsState().operations().saveJob(job);
}

// Whatever this step can refuse is read and checked before beginChange, so a rejection leaves the
// workspace as it was. Templates and team are copied out of the state, because pointers into its
// lists may not outlast the save.
QCoro::Task<QString> createJob(Scope scope, object a) {
    PellivaneState& state = scope.state();
    const QString title = args::clip(args::required(a, "title"), 160);
    const QStringList templateIds = args::stringList(args::present(a, "template_ids"));
    QList<JobTemplate> snapshots;
    for (const QString& id : templateIds) {
        const JobTemplate* found = templateById(state, id);
        if (!found) reject(QStringLiteral("one of the templates no longer exists"));
        snapshots.append(*found);
    }
    std::optional<TeamSpace> team;
    // A blank team_id counts as no team, and the job then goes to the person's own list.
    if (const QString teamId = args::text(a, "team_id").value_or(QString()); !teamId.isEmpty()) {
        const TeamSpace* found = teamById(state, teamId);
        if (!found) reject(QStringLiteral("the selected team no longer exists"));
        team = *found;
    }
    QStringList names, emails;
    matchAssignees(team, args::stringList(args::present(a, "assignee_emails")), names, emails);
    const auto dueDate = optionalDate(a, "due_date", QStringLiteral("the due date is invalid"));
    const QString priority = checkedPriority(a, QStringLiteral("normal"));
    const QString body = args::text(a, "document_body").value_or(QString());
    const QString description = args::clip(args::text(a, "description").value_or(QString()), 8000);
    const auto price = args::number(a, "price");

    const RecordTime now = RecordTime::now();
    JobItem job;
    job.id = makeId(u"job");
    job.title = title;
    job.description = description;
    job.status = QStringLiteral("ready");
    job.dueDate = dueDate;
    // A job without a team gets the origin "self", which is one of the conditions deleteJob asks
    // for.
    job.origin = team ? QStringLiteral("team") : QStringLiteral("self");
    job.price = price;
    job.priority = priority;
    job.templateIds = templateIds;
    job.templateSnapshots = snapshots;
    // The body was trimmed on reading, so a document_body of blanks leaves the document unstarted.
    job.documentStarted = !body.isEmpty();
    job.documentBody = args::clip(body, 50000);
    job.createdByName = state.profile().name;
    job.createdByEmail = state.profile().email;
    job.assigneeNames = names;
    job.assigneeEmails = emails;
    if (team) {
        job.teamId = team->id;
        job.teamName = team->name;
    }
    job.createdAt = now;
    job.updatedAt = now;
    // Must come before the save, since the undo needs the jobs as they were.
    beginChange(state, QStringLiteral("the Job ") + quoted(title));
    auto saving = saveJobRecord(scope, job, team ? std::optional(team->id) : std::nullopt);
    co_await saving;
    endChange(scope);
    // The job is looked for where saveJobRecord put it: in the jobs of the team, read anew from
    // the state because the local team is an older copy, or in the person's own list. Without this
    // check the answer could claim a job that is not there.
    const PellivaneState& after = scope.state();
    bool found = false;
    if (team) {
        if (const TeamSpace* now = teamById(after, team->id))
            found = std::any_of(now->jobs.begin(), now->jobs.end(),
                                [&](const JobItem& j) { return j.id == job.id; });
    } else {
        found = std::any_of(after.jobs().begin(), after.jobs().end(),
                            [&](const JobItem& j) { return j.id == job.id; });
    }
    if (!found) throw StateError(QStringLiteral("The new Job is not in the workspace."));
    co_return QStringLiteral("Created ") + quoted(title) +
        (team ? QStringLiteral(" in ") + team->name : QStringLiteral(" in Jobs")) + u'.';
}

// Builds the changed job in memory, saves it and, when the status asks for archived, completes it
// in a second operation. The job keeps its present team unless team_id names another.
QCoro::Task<QString> updateJob(Scope scope, object a) {
    PellivaneState& state = scope.state();
    const QString jobId = args::required(a, "job_id");
    const AssistantJobRecord record = requireJob(state, jobId, QStringLiteral("that Job no longer exists"));
    ensureEditable(record.job);
    const auto status = args::untrimmedText(a, "status");
    if (status && *status != u"ready" && *status != u"active" && *status != u"archived")
        reject(QStringLiteral("the requested Job status is invalid"));
    const auto dueDate = optionalDate(a, "due_date", QStringLiteral("the due date is invalid"));
    std::optional<TeamSpace> team = record.team;
    if (const QString teamId = args::text(a, "team_id").value_or(QString()); !teamId.isEmpty()) {
        const TeamSpace* found = teamById(state, teamId);
        if (!found) reject(QStringLiteral("the selected team no longer exists"));
        team = *found;
    }
    JobItem::Changes changes;
    if (team) {
        // A given list replaces the assignees, and an empty list removes them. Without one, the
        // present assignees are matched against the team the job ends up in, so a move to a team
        // that lacks one of them is rejected.
        const QStringList emails = args::present(a, "assignee_emails")
                                       ? args::stringList(args::present(a, "assignee_emails"))
                                       : QStringList(record.job.assigneeEmails);
        QStringList names, stored;
        matchAssignees(team, emails, names, stored);
        changes.assigneeNames = names;
        changes.assigneeEmails = stored;
        changes.teamId = team->id;
        changes.teamName = team->name;
    }
    // An absent or null argument leaves its change unset. An empty description passes, while an
    // empty title is rejected below.
    changes.title = args::text(a, "title");
    changes.description = args::text(a, "description");
    changes.price = args::number(a, "price");
    if (args::present(a, "priority")) changes.priority = checkedPriority(a, QString());
    changes.dueDate = dueDate;
    if (changes.title && changes.title->isEmpty()) reject(QStringLiteral("a Job title cannot be empty"));
    // Completing goes through the completion itself, so approval and the audit entry apply.
    const bool completing = status && *status == u"archived" && record.job.status != u"archived";
    // The move to archived is held back here, so the first save does not carry it and completeJob
    // makes it. A job that is already archived is not completed a second time; its status is just
    // set again.
    if (status && !completing) changes.status = *status;
    const JobItem updated = record.job.copyWith(changes);
    // Asked about the updated job and before the first save, so a completion refused here does not
    // leave the other edits behind.
    if (completing && !jobCanBeEdited(state, updated))
        reject(QStringLiteral("this Job can no longer be completed from your account"));

    beginChange(state, QStringLiteral("the Job ") + quoted(record.job.title));
    auto saving = saveJobRecord(scope, updated, team ? std::optional(team->id) : std::nullopt);
    co_await saving;
    if (completing) {
        // The job is read back after the save, so completeJob works on the stored record and not
        // on the local copy.
        const auto saved = assistantJobRecord(scope.state(), jobId);
        if (!saved) throw StateError(QStringLiteral("The Job is no longer in the workspace."));
        auto completion = scope.state().jobsState().operations().completeJob(saved->job, QString());
        co_await completion;
    }
    // Comes after the completion, so that the save and the completion count as one change for the
    // undo.
    endChange(scope);
    // For a completion the stored status must be archived; for other updates it is enough that the
    // job can still be found. The answer uses the stored title, which may differ from the one the
    // undo label was given.
    const auto found = assistantJobRecord(scope.state(), jobId);
    if (!found || (completing && found->job.status != u"archived"))
        throw StateError(QStringLiteral("The Job change is not in the workspace."));
    co_return QStringLiteral("Updated ") + quoted(found->job.title) + u'.';
}

QCoro::Task<QString> deleteJob(Scope scope, object a) {
    PellivaneState& state = scope.state();
    const QString jobId = args::required(a, "job_id");
    const AssistantJobRecord record = requireJob(state, jobId, QStringLiteral("that Job no longer exists"));
    // The job must be in the person's own list, have no team id and have the origin "self". A job
    // that createJob made in a team has a team id and the origin "team", so it is rejected here.
    const bool own = std::any_of(state.jobs().begin(), state.jobs().end(),
                                 [&](const JobItem& j) { return j.id == jobId; });
    if (!own || record.job.teamId || record.job.origin != u"self")
        reject(QStringLiteral("shared Jobs must be removed from their owning team or contact workspace"));
    beginChange(state, QStringLiteral("the Job ") + quoted(record.job.title));
    auto deleting = state.recordRecovery().deleteJobWithRecovery(jobId);
    co_await deleting;
    endChange(scope);
    // Uses the same lookup that found the job at the start, so a copy left in any place that
    // lookup covers is noticed.
    if (assistantJobRecord(scope.state(), jobId)) throw StateError(QStringLiteral("The Job is still there."));
    co_return QStringLiteral("Deleted ") + quoted(record.job.title) +
        QStringLiteral(". You can undo this change.");
}

// One body serves both directions: attach sets the filters below and the wording of the answer.
// Either way the job and the template must exist, so a template that has gone from the workspace
// cannot be detached here. Answers already stored in the job's values are left as they are.
QCoro::Task<QString> attachTemplate(Scope scope, object a, bool attach) {
    PellivaneState& state = scope.state();
    const QString jobId = args::required(a, "job_id");
    const QString templateId = args::required(a, "template_id");
    const auto record = assistantJobRecord(state, jobId);
    const JobTemplate* found = templateById(state, templateId);
    if (!record || !found) reject(QStringLiteral("the Job or template no longer exists"));
    ensureEditable(record->job);
    // Copied because found points into the state's list, and the name is still needed for the
    // answer after the wait.
    const JobTemplate chosen = *found;
    JobItem job = record->job;
    // The rebuilt list holds each id once. From A, B, A, detaching A leaves B, while attaching A
    // gives A, B with nothing added at the end.
    QStringList ids;
    for (const QString& id : job.templateIds)
        if (!ids.contains(id) && (attach || id != templateId)) ids.append(id);
    QList<JobTemplate> snapshots;
    for (const JobTemplate& snapshot : job.templateSnapshots)
        if (attach || snapshot.id != templateId) snapshots.append(snapshot);
    if (attach) {
        if (!ids.contains(templateId)) ids.append(templateId);
        // A snapshot the job already has is kept, even if the template has changed since. The
        // present form is copied only when there is no snapshot with this id.
        if (std::none_of(snapshots.begin(), snapshots.end(),
                         [&](const JobTemplate& t) { return t.id == templateId; }))
            snapshots.append(chosen);
    }
    job.templateIds = ids;
    job.templateSnapshots = snapshots;
    auto saving = saveJobRecord(scope, job, record->team ? std::optional(record->team->id) : std::nullopt);
    co_await saving;
    if (attach)
        co_return QStringLiteral("Attached ") + quoted(chosen.name) + QStringLiteral(" to ") +
            quoted(job.title) + u'.';
    co_return QStringLiteral("Detached ") + quoted(chosen.name) + QStringLiteral(" from ") +
        quoted(job.title) + u'.';
}

// Carries the one difference between the three document actions, chosen in the steps table. It
// decides how the body is made, which check follows the save and how the answer is worded.
enum class DocumentChange { append, replace, clear };

QCoro::Task<QString> changeDocument(Scope scope, object a, DocumentChange kind) {
    PellivaneState& state = scope.state();
    const QString jobId = args::required(a, "job_id");
    // Clearing does not read content at all. The other two reject missing or blank content and use
    // the text trimmed.
    const QString content = kind == DocumentChange::clear ? QString() : args::required(a, "content");
    const AssistantJobRecord record = requireJob(state, jobId, QStringLiteral("that Job no longer exists"));
    ensureEditable(record.job);
    JobItem job = record.job;
    QString body = content;
    // Two line feeds part the old text from the new, so "A" and "B" end up with a blank line
    // between them. An old body of blanks gets no separator, though its blanks stay in front.
    if (kind == DocumentChange::append)
        body = job.documentBody +
               (job.documentBody.trimmed().isEmpty() ? QString() : QStringLiteral("\n\n")) + content;
    if (kind != DocumentChange::clear) body = args::clip(body, 100000);
    // Set for all three kinds, so a cleared document still counts as started.
    job.documentStarted = true;
    job.documentBody = body;
    auto saving = saveJobRecord(scope, job, record.team ? std::optional(record.team->id) : std::nullopt);
    co_await saving;
    const auto found = assistantJobRecord(scope.state(), jobId);
    if (kind == DocumentChange::clear) {
        if (found && !found->job.documentBody.isEmpty())
            throw StateError(QStringLiteral("The document is not empty."));
        co_return QStringLiteral("Cleared the document for ") + quoted(job.title) + u'.';
    }
    // body was clipped before the save, so a shortened text is compared in its shortened form and
    // still matches.
    if (!found || found->job.documentBody != body)
        throw StateError(QStringLiteral("The document did not change."));
    co_return (kind == DocumentChange::append ? QStringLiteral("Added to") : QStringLiteral("Replaced")) +
        QStringLiteral(" the document for ") + quoted(job.title) + u'.';
}

// Where each field of a job's templates sits: by template id (the first template with an id)
// and field id (the first section holding it, follow-ups included), built once per change so
// that many answers cost one pass over the forms.
struct LocatedField {
    // Kept beside the field because it is the middle part of the key under which setTemplateValues
    // stores an answer.
    QString sectionId;
    JobTemplateField field;
};
using FieldIndex = QHash<QString, QHash<QString, LocatedField>>;

FieldIndex indexFields(const QList<JobTemplate>& templates) {
    FieldIndex index;
    for (const JobTemplate& t : templates) {
        if (index.contains(t.id)) continue;
        // The brackets create the entry, so a template without fields is known to the index too,
        // and a second template with its id is skipped. The reference stays valid because index
        // gets no new entry until the next template.
        QHash<QString, LocatedField>& fields = index[t.id];
        for (const JobTemplateSection& section : t.sections)
            for (const JobTemplateField& top : section.fields)
                for (const JobTemplateField& candidate : top.allFields())
                    if (!fields.contains(candidate.id)) fields.insert(candidate.id, {section.id, candidate});
    }
    return index;
}

// The type of the field, not the shape of the response, decides which key is read: checked,
// table_rows or text_value. Other keys are ignored, so text sent for a checkbox has no effect.
value responseValue(const object& response, const JobTemplateField& field) {
    if (field.type == u"checkbox") {
        // Anything but a JSON true, a missing key included, is stored as false.
        const value* checked = response.if_contains("checked");
        return value(checked && checked->is_bool() && checked->get_bool());
    }
    if (field.type == u"table") {
        boost::json::array rows;
        const value* given = args::present(response, "table_rows");
        // A table that is missing or not a list is stored as an empty one, which replaces rows
        // saved earlier.
        if (!given || !given->is_array()) return rows;
        const auto& list = given->get_array();
        const qsizetype cells = field.columns.size();
        // Rows beyond rowCount and cells beyond the columns are dropped, and short rows are not
        // filled up. With two columns the row "a", 5, "x" becomes "a", "5", as cells are stored as
        // text. An entry that is not a list is skipped, yet it uses up one of the counted
        // positions.
        for (qsizetype i = 0; i < std::min<qsizetype>(qsizetype(list.size()), field.rowCount); ++i) {
            if (!list[i].is_array()) continue;
            boost::json::array row;
            const auto& items = list[i].get_array();
            for (qsizetype c = 0; c < std::min<qsizetype>(qsizetype(items.size()), cells); ++c)
                row.emplace_back(json_read::toJsonString(json_read::textFormOf(items[c])));
            rows.emplace_back(std::move(row));
        }
        return rows;
    }
    QString text = args::untrimmedText(response, "text_value").value_or(QString());
    // Empty text is allowed, so a dropdown answer can be taken back. Other text must equal one of
    // the options exactly, blanks and case included.
    if (field.type == u"dropdown" && !text.isEmpty() && !field.options.contains(text))
        reject(quoted(text) + QStringLiteral(" is not a valid option for ") + quoted(field.label));
    return value(json_read::toJsonString(args::clip(text, 12000)));
}

QCoro::Task<QString> setTemplateValues(Scope scope, object a) {
    PellivaneState& state = scope.state();
    const QString jobId = args::required(a, "job_id");
    const AssistantJobRecord record = requireJob(state, jobId, QStringLiteral("that Job no longer exists"));
    ensureEditable(record.job);
    // The job's own snapshots come first, since they are the forms it was given. Workspace
    // templates stand in only when the job has no snapshot at all, and then just those whose ids
    // it lists.
    QList<JobTemplate> templates = record.job.templateSnapshots;
    if (templates.isEmpty())
        for (const JobTemplate& t : state.templates())
            if (record.job.templateIds.contains(t.id)) templates.append(t);
    const value* responses = args::present(a, "responses");
    if (!responses || !responses->is_array() || responses->get_array().empty())
        reject(QStringLiteral("no template responses were supplied"));
    const FieldIndex index = indexFields(templates);
    // Starts from the stored answers, so fields this request does not name keep theirs. The
    // changes stay in this local copy until the save, so a rejection halfway through the list
    // stores none of the earlier responses.
    object values = record.job.values;
    int counted = 0;
    const auto& list = responses->get_array();
    // Looks at the first 200 entries at most. One that is not an object is passed over, but one
    // that names an unknown template or field rejects the whole request.
    for (qsizetype i = 0; i < std::min<qsizetype>(qsizetype(list.size()), 200); ++i) {
        if (!list[i].is_object()) continue;
        const object& response = list[i].get_object();
        const QString templateId = args::untrimmedText(response, "template_id").value_or(QString());
        const QString fieldId = args::untrimmedText(response, "field_id").value_or(QString());
        const auto form = index.constFind(templateId);
        const auto located = form == index.constEnd() ? nullptr : &*form;
        if (!located || !located->contains(fieldId))
            reject(QStringLiteral("one of the template fields is not attached to that Job"));
        const LocatedField& found = *located->constFind(fieldId);
        // Template t1, section s1 and field f1 give the key "t1:s1:f1". A later response for the
        // same field overwrites the earlier one, while counted goes up for both.
        const QString key = templateId + u':' + found.sectionId + u':' + fieldId;
        values[json_read::toJsonString(key)] = responseValue(response, found.field);
        ++counted;
    }
    // A list made up of entries that are not objects gets this far without a rejection, so it is
    // stopped here before a save that would change nothing but the status.
    if (counted == 0) reject(QStringLiteral("no usable template responses were supplied"));
    JobItem job = record.job;
    job.values = values;
    // Filling in a form starts a job that was ready; other statuses stay as they are.
    if (job.status == u"ready") job.status = QStringLiteral("active");
    auto saving = saveJobRecord(scope, job, record.team ? std::optional(record.team->id) : std::nullopt);
    co_await saving;
    co_return QStringLiteral("Updated %1 template %2 on ")
            .arg(counted)
            .arg(counted == 1 ? QStringLiteral("response") : QStringLiteral("responses")) +
        quoted(job.title) + u'.';
}

// ---- Schedule ---------------------------------------------------------------------------------

void checkVisibility(const QString& visibility) {
    if (visibility != u"private" && visibility != u"contacts" && visibility != u"selected")
        reject(QStringLiteral("the schedule visibility is invalid"));
}

// Checks the arguments, turns the repeat rule into a list of days and saves one entry for each day
// in a single call. There is no wait in this step, so the state reference taken at the top serves
// to the end.
QCoro::Task<QString> createSchedule(Scope scope, object a) {
    PellivaneState& state = scope.state();
    const QString title = args::clip(args::required(a, "title"), 160);
    const auto first = args::parseDate(args::required(a, "date"));
    const auto start = args::wholeNumber(a, "start_minutes");
    // Minutes count from midnight, so 0 is 00:00 and 1439 is 23:59. The date may carry a time of
    // its own, but the entry starts at start_minutes.
    if (!first || !start || *start < 0 || *start > 1439)
        reject(QStringLiteral("the schedule date or time is invalid"));
    // The length runs from five minutes to a full day, with an hour when none is given. Huge
    // numbers arrive cut to 9e15 by wholeNumber and are rejected here.
    const qint64 duration = args::wholeNumber(a, "duration_minutes").value_or(60);
    if (duration < 5 || duration > 1440) reject(QStringLiteral("the schedule duration is invalid"));
    // The default from the settings goes through the same check as a value sent by the assistant.
    const QString visibility =
        args::untrimmedText(a, "visibility").value_or(state.settingsState().defaultPrivacy());
    checkVisibility(visibility);
    const QString repeat = args::text(a, "repeat").value_or(QStringLiteral("none"));
    static const QStringList kRepeats = {QStringLiteral("none"),    QStringLiteral("daily"),
                                         QStringLiteral("weekly"),  QStringLiteral("fortnightly"),
                                         QStringLiteral("monthly"), QStringLiteral("quarterly")};
    if (!kRepeats.contains(repeat)) reject(QStringLiteral("the repeat interval is invalid"));
    // Without repeat_until a series runs for six calendar months. A monthly series from 31 January
    // then ends on 31 July, which makes seven entries. A repeat_until that cannot be read is
    // rejected even when nothing repeats.
    const RecordTime until =
        optionalDate(a, "repeat_until", QStringLiteral("the repeat-until date is invalid"))
            .value_or(args::monthDate(*first, 6));
    // Compared by calendar day: a series that starts at 08:00 may end "on" that same day.
    const auto day = [](const RecordTime& t) {
        const RecordTime::Fields f = t.fields();
        return QDate(f.year, f.month, f.day);
    };
    if (day(until) < day(*first))
        reject(QStringLiteral("the repeat-until date must be after the first session"));
    // Stops at 120 dates, so a daily series with the six-month default ends before its last day is
    // reached.
    const QList<RecordTime> dates = args::scheduleDates(*first, repeat, until);
    const QString series = makeId(u"assistant-series");
    QList<ScheduleBlock> entries;
    for (qsizetype i = 0; i < dates.size(); ++i) {
        ScheduleBlock entry;
        // Entries of one request share the series part of the id and differ in the number after
        // it. A single entry is numbered too and ends in "-0".
        entry.id = series + u'-' + QString::number(i);
        entry.title = title;
        entry.date = dates[i];
        entry.startMinutes = *start;
        entry.durationMinutes = duration;
        entry.location = args::text(a, "location").value_or(QString());
        entry.type = args::text(a, "type").value_or(QStringLiteral("Planning"));
        entry.visibility = visibility;
        entries.append(entry);
    }
    beginChange(state, entries.size() == 1
                           ? QStringLiteral("the schedule block ") + quoted(title)
                           : QStringLiteral("%1 repeating schedule blocks").arg(entries.size()));
    state.scheduleState().saveSessions(entries);
    endChange(scope);
    // Each entry is looked up, so a series stored only in part is an error and not a success.
    for (const ScheduleBlock& entry : entries)
        if (!sessionById(state, entry.id))
            throw StateError(QStringLiteral("A new schedule entry is missing."));
    if (entries.size() == 1)
        co_return QStringLiteral("Scheduled %1 on %2 at %3 for %4 minutes.")
            .arg(quoted(title), args::dayText(entries.first().date), args::clockText(*start))
            .arg(duration);
    co_return QStringLiteral("Scheduled %1 %2 times through %3 at %4.")
        .arg(quoted(title))
        .arg(entries.size())
        .arg(args::dayText(entries.last().date), args::clockText(*start));
}

QCoro::Task<QString> updateSchedule(Scope scope, object a) {
    PellivaneState& state = scope.state();
    const QString id = args::required(a, "schedule_id");
    const ScheduleBlock* found = sessionById(state, id);
    if (!found) reject(QStringLiteral("that schedule block no longer exists"));
    // Copied because saving may change the list that found points into, and the old title is still
    // needed for the undo label.
    const ScheduleBlock entry = *found;
    const auto date = optionalDate(a, "date", QStringLiteral("the schedule date is invalid"));
    const auto start = args::wholeNumber(a, "start_minutes");
    // Only a value that was given is checked; the ranges are those of createSchedule.
    if (start && (*start < 0 || *start > 1439)) reject(QStringLiteral("the schedule time is invalid"));
    const auto duration = args::wholeNumber(a, "duration_minutes");
    if (duration && (*duration < 5 || *duration > 1440))
        reject(QStringLiteral("the schedule duration is invalid"));
    const auto visibility = args::untrimmedText(a, "visibility");
    if (visibility) checkVisibility(*visibility);
    ScheduleBlock::Changes changes;
    changes.date = date;
    changes.startMinutes = start;
    changes.durationMinutes = duration;
    changes.visibility = visibility;
    changes.title = args::text(a, "title");
    changes.location = args::text(a, "location");
    changes.type = args::text(a, "type");
    const ScheduleBlock updated = entry.copyWith(changes);
    // Tested on the merged entry rather than on the argument, so the title about to be stored is
    // what counts.
    if (updated.title.trimmed().isEmpty()) reject(QStringLiteral("a schedule title cannot be empty"));
    beginChange(state, QStringLiteral("the schedule block ") + quoted(entry.title));
    state.scheduleState().saveSession(updated);
    endChange(scope);
    // Read back so that the answer names the title, day and time that are really stored.
    const ScheduleBlock* saved = sessionById(state, id);
    if (!saved) throw StateError(QStringLiteral("The schedule entry is missing."));
    co_return QStringLiteral("Updated %1 to %2 at %3.")
        .arg(quoted(saved->title), args::dayText(saved->date), args::clockText(saved->startMinutes));
}

QCoro::Task<QString> deleteSchedule(Scope scope, object a) {
    PellivaneState& state = scope.state();
    const QString id = args::required(a, "schedule_id");
    const ScheduleBlock* found = sessionById(state, id);
    if (!found) reject(QStringLiteral("that schedule block no longer exists"));
    // Copied now, because found must not be used once the entry is deleted.
    const QString title = found->title;
    beginChange(state, QStringLiteral("the schedule block ") + quoted(title));
    state.scheduleState().deleteSession(id);
    endChange(scope);
    if (sessionById(state, id)) throw StateError(QStringLiteral("The schedule entry is still there."));
    co_return QStringLiteral("Removed ") + quoted(title) +
        QStringLiteral(" from your schedule. You can undo this change.");
}

// ---- Form templates ----------------------------------------------------------------------------

QCoro::Task<QString> createTemplate(Scope scope, object a) {
    PellivaneState& state = scope.state();
    const QString name = args::clip(args::required(a, "name"), 160);
    // Unusable entries are dropped without a word, so the list can be shorter than what was sent.
    // One titled section is enough, even if it has no fields.
    const QList<JobTemplateSection> sections = args::templateSections(args::present(a, "sections"));
    if (sections.isEmpty()) reject(QStringLiteral("a template needs at least one usable section"));
    JobTemplate made;
    made.id = makeId(u"template");
    made.name = name;
    made.description = args::clip(args::text(a, "description").value_or(QString()), 4000);
    // A blank category is treated like an absent one.
    const QString category = args::text(a, "category").value_or(QString());
    made.category = category.isEmpty() ? QStringLiteral("General") : category;
    made.sections = sections;
    made.updatedAt = RecordTime::now();
    state.jobsState().saveTemplate(made);
    const JobTemplate* saved = templateById(state, made.id);
    if (!saved) throw StateError(QStringLiteral("The new template is missing."));
    // The numbers in the answer come from the saved template, so they show how many sections and
    // fields were kept.
    const qsizetype count = saved->sections.size();
    co_return QStringLiteral("Created the %1 template with %2 and %3 in %4.")
        .arg(quoted(saved->name), countLabel(count, QStringLiteral("section")),
             countLabel(saved->fieldCount(), QStringLiteral("field")), saved->category);
}

QCoro::Task<QString> updateTemplate(Scope scope, object a) {
    PellivaneState& state = scope.state();
    const QString id = args::required(a, "template_id");
    const JobTemplate* found = templateById(state, id);
    if (!found) reject(QStringLiteral("that template no longer exists"));
    JobTemplate updated = *found;
    // An absent name or description keeps the old value. A blank name is rejected below, a blank
    // description clears the old one and a blank category is ignored.
    updated.name = args::text(a, "name").value_or(updated.name);
    if (updated.name.isEmpty()) reject(QStringLiteral("a template name cannot be empty"));
    updated.description = args::text(a, "description").value_or(updated.description);
    if (const QString category = args::text(a, "category").value_or(QString()); !category.isEmpty())
        updated.category = category;
    // contains is asked instead of present, so an explicit null also replaces the sections and is
    // then rejected as empty. A given list replaces the old sections as a whole, and
    // templateSections makes new ids even where titles and labels are the same.
    if (a.contains("sections")) updated.sections = args::templateSections(args::present(a, "sections"));
    if (updated.sections.isEmpty()) reject(QStringLiteral("a template needs at least one usable section"));
    updated.updatedAt = RecordTime::now();
    state.jobsState().saveTemplate(updated);
    co_return QStringLiteral("Updated the ") + quoted(updated.name) + QStringLiteral(" template.");
}

QCoro::Task<QString> duplicateTemplate(Scope scope, object a) {
    PellivaneState& state = scope.state();
    const QString id = args::required(a, "template_id");
    const JobTemplate* found = templateById(state, id);
    if (!found) reject(QStringLiteral("that template no longer exists"));
    // Copied because saveTemplate may change the list that found points into, and the original's
    // name is used in the answer.
    const JobTemplate original = *found;
    JobTemplate copy;
    copy.id = makeId(u"template");
    const QString name = args::text(a, "name").value_or(QString());
    // Without a name, "Intake" is duplicated as "Intake copy".
    copy.name = name.isEmpty() ? original.name + QStringLiteral(" copy") : name;
    const QString category = args::text(a, "category").value_or(QString());
    copy.category = category.isEmpty() ? original.category : category;
    copy.description = original.description;
    // Fresh ids keep answers apart, because their keys are built from section and field ids as
    // well as the template's.
    copy.sections = args::cloneTemplateSections(original.sections);
    copy.updatedAt = RecordTime::now();
    state.jobsState().saveTemplate(copy);
    co_return QStringLiteral("Duplicated ") + quoted(original.name) + QStringLiteral(" as ") +
        quoted(copy.name) + u'.';
}

QCoro::Task<QString> createTemplateCategory(Scope scope, object a) {
    PellivaneState& state = scope.state();
    const QString name = args::required(a, "name");
    // The operation reports its refusal as a plain false, so the reason has to name the possible
    // causes together.
    if (!state.jobsState().addTemplateCategory(name))
        reject(QStringLiteral("that category is empty, too long, or already exists"));
    co_return QStringLiteral("Created the ") + quoted(name) + QStringLiteral(" template category.");
}

QCoro::Task<QString> deleteTemplate(Scope scope, object a) {
    PellivaneState& state = scope.state();
    const QString id = args::required(a, "template_id");
    const JobTemplate* found = templateById(state, id);
    if (!found) reject(QStringLiteral("that template no longer exists"));
    // Taken before the wait, after which found may no longer point to a template.
    const QString name = found->name;
    auto deleting = state.recordRecovery().deleteTemplateWithRecovery(id);
    co_await deleting;
    if (templateById(scope.state(), id)) throw StateError(QStringLiteral("The template is still there."));
    co_return QStringLiteral("Deleted the ") + quoted(name) + QStringLiteral(" template.");
}

// ---- Teams and people ---------------------------------------------------------------------------

TeamSpace requireTeam(const PellivaneState& state, const object& a) {
    // Returns a copy, so a step can use the team's id and name after a wait. The copy does not
    // follow later changes, and steps that check a result look the team up again.
    const QString id = args::required(a, "team_id");
    const TeamSpace* found = teamById(state, id);
    if (!found) reject(QStringLiteral("that team no longer exists"));
    return *found;
}

QCoro::Task<QString> createTeam(Scope scope, object a) {
    PellivaneState& state = scope.state();
    const QString name = args::required(a, "name");
    const QString description = args::text(a, "description").value_or(QString());
    const QString id = state.teamsState().createTeam(name, description);
    const TeamSpace* made = nullptr;
    for (const TeamSpace& team : state.teams())
        if (team.name == name) made = &team;
    if (!made || made->id != id) throw StateError(QStringLiteral("The new team is missing."));
    co_return QStringLiteral("Created the ") + quoted(made->name) + QStringLiteral(" team in Brelt.");
}

QCoro::Task<QString> updateTeam(Scope scope, object a) {
    PellivaneState& state = scope.state();
    const TeamSpace team = requireTeam(state, a);
    TeamSpace::Changes changes;
    changes.name = args::text(a, "name");
    changes.description = args::text(a, "description");
    // The merged team exists only in this copy; nothing is stored until the access check below has
    // passed.
    const TeamSpace updated = team.copyWith(changes);
    if (updated.name.isEmpty()) reject(QStringLiteral("a team name cannot be empty"));
    // The team's record is shared with its members: only those who may edit its details on
    // the Teams page may rename it here.
    if (!state.teamsState().access().canEditTeamDetails(team))
        reject(QStringLiteral("only the team owner can change its name or description"));
    state.teamsState().mirror().updateTeam(updated);
    const TeamSpace* saved = teamById(state, team.id);
    if (!saved || saved->name != updated.name) throw StateError(QStringLiteral("The team was not renamed."));
    co_return QStringLiteral("Updated the ") + quoted(saved->name) + QStringLiteral(" team.");
}

QCoro::Task<QString> deleteTeam(Scope scope, object a) {
    PellivaneState& state = scope.state();
    // Membership is not asked for, in line with requireTargets, which lets a known team through
    // for this action.
    const TeamSpace team = requireTeam(state, a);
    auto deleting = state.teamsState().deleteTeam(team.id);
    co_await deleting;
    if (teamById(scope.state(), team.id)) throw StateError(QStringLiteral("The team is still there."));
    co_return QStringLiteral("Removed ") + quoted(team.name) + QStringLiteral(" from this Brelt app.");
}

// Decides how a result that cannot be found is reported: for a connected team as not yet
// confirmed, for a local one as an error.
bool connected(const TeamSpace& team) { return !TeamAccessState::isLocalTeam(team); }

QCoro::Task<QString> inviteTeamMember(Scope scope, object a) {
    PellivaneState& state = scope.state();
    const TeamSpace team = requireTeam(state, a);
    const QString name = args::required(a, "name");
    const QString email = args::required(a, "email");
    // A light test for an @ sign, made before the invitation is sent.
    if (!email.contains(u'@')) reject(QStringLiteral("the email address is invalid"));
    // Compared without regard to case, so a different spelling of a listed e-mail does not lead to
    // a second invitation.
    for (const TeamMember& member : team.members)
        if (member.email.compare(email, Qt::CaseInsensitive) == 0)
            reject(QStringLiteral("that person is already on the team"));
    // A blank role counts as absent. The second read can be dereferenced because the first one
    // gave text that is not empty.
    const QString role = args::text(a, "role").value_or(QString()).isEmpty() ? QStringLiteral("Member")
                                                                             : *args::text(a, "role");
    auto inviting = state.teamsState().inviteMember(team.id, name, email, role);
    co_await inviting;
    // Looked up anew, because team is a copy from before the invitation and cannot show the new
    // member. A team that has meanwhile gone counts as not listed.
    const TeamSpace* now = teamById(scope.state(), team.id);
    const bool listed =
        now && std::any_of(now->members.begin(), now->members.end(), [&](const TeamMember& m) {
            return m.email.compare(email, Qt::CaseInsensitive) == 0;
        });
    if (!listed) {
        // The service took the invitation; only its echo in the team's list is missing.
        if (connected(team))
            co_return QStringLiteral(
                "I sent the invitation to %1 for %2, but Brelt could not yet confirm "
                "them on the team's member list.")
                .arg(name, quoted(team.name));
        throw StateError(QStringLiteral("The invited member is missing."));
    }
    co_return QStringLiteral("Invited %1 to %2 as %3.").arg(name, quoted(team.name), role);
}

QCoro::Task<QString> sendTeamMessage(Scope scope, object a) {
    PellivaneState& state = scope.state();
    const TeamSpace team = requireTeam(state, a);
    const QString body = args::required(a, "body");
    auto sending = state.teamsState().mirror().addTeamMessage(team.id, body);
    co_await sending;
    const PellivaneState& after = scope.state();
    const TeamSpace* now = teamById(after, team.id);
    // Sender and text must both match. required trimmed the body, and that trimmed form is both
    // sent and compared.
    const bool seen =
        now && std::any_of(now->messages.begin(), now->messages.end(),
                           [&](const TeamMessage& m) { return m.isFrom(after.profile()) && m.body == body; });
    if (!seen) {
        if (connected(team))
            co_return QStringLiteral(
                "I sent the message to %1, but Brelt could not yet confirm it in the "
                "team's conversation.")
                .arg(quoted(team.name));
        throw StateError(QStringLiteral("The team message is missing."));
    }
    co_return QStringLiteral("Sent the message to ") + quoted(team.name) + u'.';
}

QCoro::Task<QString> sendDirectMessage(Scope scope, object a) {
    PellivaneState& state = scope.state();
    const QString memberId = args::required(a, "member_id");
    // Searches the members of all teams. The loop has no early exit, so if the id occurs in
    // several teams the last one is used. The member is copied, so it does not depend on the list
    // afterwards.
    std::optional<TeamMember> member;
    for (const TeamSpace& team : state.teams())
        for (const TeamMember& m : team.members)
            if (m.id == memberId) member = m;
    if (!member) reject(QStringLiteral("that team member no longer exists"));
    const QString body = args::required(a, "body");
    state.contactsState().sendDirectMessage(*member, body);
    // Fetched after the send. A member without a thread gives an empty list, and the check below
    // then throws.
    const QList<TeamMessage> thread = state.contactsState().directMessages().value(member->id);
    if (std::none_of(thread.begin(), thread.end(),
                     [&](const TeamMessage& m) { return m.isFrom(state.profile()) && m.body == body; }))
        throw StateError(QStringLiteral("The direct message is missing."));
    co_return QStringLiteral("Sent the direct message to ") + member->name + u'.';
}

// The named operation's own refusals of what was asked become the answer's reason, each its
// sentence as the operation wrote it.
template <typename T>
QCoro::Task<T> rejectingFormat(QCoro::Task<T> task, const QStringList& refusals = {}) {
    // AssistantRejection is itself a FormatError, so it has to be caught first; otherwise a clause
    // meant to follow "because" would be wrapped again as a finished sentence.
    try {
        co_return co_await task;
    } catch (const AssistantRejection&) {
        throw;
    } catch (const FormatError& error) {
        // ofSentence marks the text as complete, so refusalAnswer sets it as a sentence of its own
        // and keeps the operation's wording.
        throw AssistantRejection::ofSentence(error.message());
    } catch (const BreltError& error) {
        // Another error becomes a rejection only when its message equals one of refusals word for
        // word; the rest go on unchanged. If an operation rewords such a message, the list must be
        // reworded with it.
        if (refusals.contains(error.message())) throw AssistantRejection::ofSentence(error.message());
        throw;
    }
}

QCoro::Task<QString> createContactInvitation(Scope scope, object a) {
    PellivaneState& state = scope.state();
    const QString name = args::required(a, "name");
    const QString email = args::required(a, "email");
    // No refusals are listed, so only a FormatError of the operation is explained to the person;
    // other errors pass through.
    auto creating = rejectingFormat(state.contactsState().invitations().createContactInvitation(email, name));
    const ContactChannel contact = co_await creating;
    const PellivaneState& after = scope.state();
    // Matched by the id of the returned contact, so another contact with the same name does not
    // count.
    if (std::none_of(after.contactsState().contacts().begin(), after.contactsState().contacts().end(),
                     [&](const ContactChannel& c) { return c.id == contact.id; }))
        throw StateError(QStringLiteral("The new contact is missing."));
    co_return QStringLiteral("Created a contact invitation for ") + contact.peerName +
        QStringLiteral(". It is pending until they accept it.");
}

QCoro::Task<QString> requestContactByCode(Scope scope, object a) {
    PellivaneState& state = scope.state();
    const QString code = args::required(a, "code");
    auto requesting = rejectingFormat(state.contactsState().invitations().requestContactByCode(code));
    const QString name = co_await requesting;
    // Called only to confirm that the workspace is still the same. The request is pending, so no
    // contact is looked for, and success rests on the operation having returned a name.
    scope.state();
    co_return QStringLiteral("Sent a contact request to ") + name +
        QStringLiteral(". It is pending until they accept it.");
}

QCoro::Task<QString> requestTeamJoin(Scope scope, object a) {
    PellivaneState& state = scope.state();
    const QString code = args::required(a, "code");
    // The team core refuses a code it cannot read with these sentences.
    static const QStringList kCodeRefusals = {QStringLiteral("That reusable team code is not valid."),
                                              QStringLiteral("That team code is damaged or incomplete."),
                                              QStringLiteral("That team code has no workspace.")};
    auto requesting = rejectingFormat(state.teamsState().lifeCycle().requestJoinTeam(code), kCodeRefusals);
    const QString team = co_await requesting;
    // As with a contact code, only the workspace is checked: the owner has yet to accept, so there
    // is no membership to look for.
    scope.state();
    co_return QStringLiteral("Sent a request to join ") + team +
        QStringLiteral(". It is pending until the owner accepts it.");
}

using Step = std::function<QCoro::Task<QString>(Scope, object)>;

// The one source of action names: runAssistantAction searches it and assistantActionNames lists it
// in this order. It is built on the first call and then kept. Rows with a lambda fix an extra
// argument; the lambda is no coroutine itself and just hands back the task, whose frame holds its
// own copies. A new action that names a record also needs its check in requireTargets.
const QList<QPair<QString, Step>>& steps() {
    static const QList<QPair<QString, Step>> table = {
        {QStringLiteral("create_job"), createJob},
        {QStringLiteral("update_job"), updateJob},
        {QStringLiteral("delete_job"), deleteJob},
        {QStringLiteral("create_schedule"), createSchedule},
        {QStringLiteral("update_schedule"), updateSchedule},
        {QStringLiteral("delete_schedule"), deleteSchedule},
        {QStringLiteral("create_template"), createTemplate},
        {QStringLiteral("update_template"), updateTemplate},
        {QStringLiteral("create_template_category"), createTemplateCategory},
        {QStringLiteral("duplicate_template"), duplicateTemplate},
        {QStringLiteral("delete_template"), deleteTemplate},
        {QStringLiteral("attach_template"),
         [](Scope s, object a) { return attachTemplate(s, std::move(a), true); }},
        {QStringLiteral("detach_template"),
         [](Scope s, object a) { return attachTemplate(s, std::move(a), false); }},
        {QStringLiteral("append_job_document"),
         [](Scope s, object a) { return changeDocument(s, std::move(a), DocumentChange::append); }},
        {QStringLiteral("replace_job_document"),
         [](Scope s, object a) { return changeDocument(s, std::move(a), DocumentChange::replace); }},
        {QStringLiteral("clear_job_document"),
         [](Scope s, object a) { return changeDocument(s, std::move(a), DocumentChange::clear); }},
        {QStringLiteral("set_job_template_values"), setTemplateValues},
        {QStringLiteral("create_team"), createTeam},
        {QStringLiteral("update_team"), updateTeam},
        {QStringLiteral("delete_team"), deleteTeam},
        {QStringLiteral("invite_team_member"), inviteTeamMember},
        {QStringLiteral("send_direct_message"), sendDirectMessage},
        {QStringLiteral("create_contact_invitation"), createContactInvitation},
        {QStringLiteral("request_contact_by_code"), requestContactByCode},
        {QStringLiteral("request_team_join"), requestTeamJoin},
        {QStringLiteral("send_team_message"), sendTeamMessage},
    };
    return table;
}

// ---- The records a change names -----------------------------------------------------------

// A team the person is not on (never was, or has left) is one they cannot change: the app
// cannot tell a team it never held from one that is gone, so the reason says only that.
const QString kNotOnTeam = QStringLiteral("you are not on that team");

// Takes null as well, so callers can pass the result of teamById straight in. An unknown team and
// a team without the person get the same reason.
void requireOnTeam(const PellivaneState& state, const TeamSpace* team) {
    if (!team || !TeamAccessPolicy::isMember(*team, state.profile().email)) reject(kNotOnTeam);
}

// Every record the arguments name is in the workspace, and every team they name or that holds
// the job named is one the person is on. The reasons for records are the ones the steps give.
void requireTargets(const PellivaneState& state, const QString& name, const object& a) {
    // The groups below overlap, so an action can pass through several of them: update_job has its
    // new team checked in the first and the job with its present team in the second.
    const auto is = [&](std::initializer_list<const char*> names) {
        return std::any_of(names.begin(), names.end(),
                           [&](const char* n) { return name == QLatin1String(n); });
    };
    if (is({"create_job", "update_job"})) {
        // Template ids matter only at creation, as updateJob does not read them.
        if (name == u"create_job")
            for (const QString& id : args::stringList(args::present(a, "template_ids")))
                if (!templateById(state, id)) reject(QStringLiteral("one of the templates no longer exists"));
        if (const QString id = args::text(a, "team_id").value_or(QString()); !id.isEmpty())
            requireOnTeam(state, teamById(state, id));
    }
    if (is({"update_job", "delete_job", "append_job_document", "replace_job_document", "clear_job_document",
            "set_job_template_values"})) {
        // A missing or blank job_id ends here too, because required throws the same kind of
        // rejection.
        const auto record =
            requireJob(state, args::required(a, "job_id"), QStringLiteral("that Job no longer exists"));
        // delete_job is left out because deleteJob rejects team jobs with a reason of its own. A
        // job that has a team id but no team in its record passes null and is rejected as not on
        // the team.
        if (record.job.teamId && name != u"delete_job")
            requireOnTeam(state, record.team ? &*record.team : nullptr);
    }
    if (is({"attach_template", "detach_template"})) {
        const auto record = assistantJobRecord(state, args::required(a, "job_id"));
        // The job is tested first, so when it is missing the template_id is not read and its
        // absence is not reported.
        if (!record || !templateById(state, args::required(a, "template_id")))
            reject(QStringLiteral("the Job or template no longer exists"));
        if (record->job.teamId) requireOnTeam(state, record->team ? &*record->team : nullptr);
    }
    if (is({"update_schedule", "delete_schedule"}) && !sessionById(state, args::required(a, "schedule_id")))
        reject(QStringLiteral("that schedule block no longer exists"));
    if (is({"update_template", "duplicate_template", "delete_template"}) &&
        !templateById(state, args::required(a, "template_id")))
        reject(QStringLiteral("that template no longer exists"));
    if (is({"update_team", "delete_team", "invite_team_member", "send_team_message"})) {
        // For delete_team only a team that was found returns early; an unknown id still reaches
        // requireOnTeam and is rejected.
        const TeamSpace* team = teamById(state, args::required(a, "team_id"));
        // Taking a team off this device is the person's own business, on it or not.
        if (name == u"delete_team" && team) return;
        requireOnTeam(state, team);
    }
    if (name == u"send_direct_message") {
        const QString memberId = args::required(a, "member_id");
        bool found = false;
        for (const TeamSpace& team : state.teams())
            for (const TeamMember& m : team.members) found = found || m.id == memberId;
        if (!found) reject(QStringLiteral("that team member no longer exists"));
    }
}

}  // namespace

// Tells in advance whether the records an action names rule it out, without running the step. None
// is no promise of success: ranges, dates and edit rights are checked in the step, and a name that
// is not in the table passes here. Only AssistantRejection becomes an answer; other errors go on
// to the caller.
std::optional<QString> assistantActionRefusal(const PellivaneState& state, const PellivaneAiAction& action) {
    try {
        requireTargets(state, action.name, action.arguments);
    } catch (const AssistantRejection& rejection) {
        return args::refusalAnswer(rejection);
    }
    return std::nullopt;
}

const QStringList& assistantActionNames() {
    // Filled once from the table, so the names offered and the names that can be run stay the
    // same.
    static const QStringList names = [] {
        QStringList out;
        for (const auto& row : steps()) out.append(row.first);
        return out;
    }();
    return names;
}

QCoro::Task<QString> runAssistantAction(PellivaneState& state, PellivaneAiAction action) {
    for (const auto& row : steps()) {
        if (row.first != action.name) continue;
        // The Scope is made before the step begins, so it notes the workspace the action was
        // started in. action is held by value in this coroutine, and the step gets its own copy of
        // the arguments. The target checks are not run here; the steps look up their records
        // themselves.
        auto running = row.second(Scope(state), action.arguments);
        co_return co_await running;
    }
    // A rejection rather than a StateError, so refusalAnswer can tell the person the reason.
    throw AssistantRejection(QStringLiteral("that action is not supported"));
}
