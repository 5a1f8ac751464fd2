/*
 * Turns an action the assistant proposes into lines of text the user reads before agreeing to it.
 * assistantChangePreviewLines drives the work: it finds the record the arguments name, keeps that
 * record's JSON as the old state, and pairs each shown argument with its stored value. Helpers
 * supply the other parts: who receives or shares the change, how a value reads, and one line per
 * answered template field. Everything reads the state through a const reference, and ids that
 * match nothing still produce text. The job lookup and the audience rule also serve
 * assistantActionTarget, so the preview and the action target agree on which jobs are shared.
 */
#include "assistant/assistant_change_preview.h"

#include "assistant/assistant_action_arguments.h"
#include "records/json_read.h"
#include "shell/kit/count_label.h"
#include "state/app_state.h"
#include "teams/team_access_state.h"

#include <boost/json/array.hpp>

namespace {

using boost::json::object;
using boost::json::value;

const QString kArrow = QStringLiteral(" → ");

// The argument keys whose label or stored key differs from the plain rule.
struct KeyLabel {
    // key is the argument name in the action, and recordKey is the name the same value has in the
    // record's toJson output.
    const char* key;
    const char* label;
    const char* recordKey;
};
// An argument stored under another name needs a row here. Without one its old value is looked up
// under the argument name, is not found, and the preview says "Not set".
constexpr KeyLabel kLabels[] = {
    {"title", "Title", "title"},
    {"name", "Name", "name"},
    {"status", "Status", "status"},
    {"due_date", "Deadline", "dueDate"},
    {"start_minutes", "Start time", "start"},
    {"duration_minutes", "Duration", "duration"},
    {"assignee_names", "Assigned to", "assigneeNames"},
    {"assignee_emails", "Assignee email", "assigneeEmails"},
    {"document_body", "Document", "documentBody"},
    {"body", "Content", "body"},
    {"template_ids", "Templates", "templateIds"},
};

// Returns the label to show and sets recordKey to the key for the stored value. A key without a
// table row serves as its own record key, and its label is built from it: "site_notes" becomes
// "Site notes". In that case recordKey views the caller's characters, so the key must outlive it.
QString labelOf(std::string_view key, std::string_view* recordKey) {
    for (const KeyLabel& row : kLabels) {
        if (key == row.key) {
            *recordKey = row.recordKey;
            return QString::fromUtf8(row.label);
        }
    }
    *recordKey = key;
    QString label = QString::fromUtf8(key.data(), qsizetype(key.size()));
    label.replace(u'_', u' ');
    if (!label.isEmpty()) label[0] = label.at(0).toUpper();
    return label;
}

// The text of a list element: a map by its title, label or name; any other value by the
// record its text names, or as itself.
QString elementText(const PellivaneState& state, const value& element) {
    if (element.is_object()) {
        const object& o = element.get_object();
        for (const char* key : {"title", "label", "name"})
            if (const value* v = assistant_args::present(o, key)) return json_read::textFormOf(*v);
        return json_read::textFormOf(element);
    }
    // Ids in a list, such as those in template_ids, read as titles or names this way. Text that
    // matches no id comes back unchanged.
    return assistantEntityLabel(state, json_read::textFormOf(element));
}

// The key selects special wording for status, start time and duration; other values are formatted
// by their JSON type. A null pointer is allowed and means the value is absent, so callers can pass
// a failed lookup straight in. That test must stay first, because the later branches dereference
// v.
QString formatValue(const PellivaneState& state, const value* v, std::string_view key) {
    if (!v || v->is_null() || (v->is_string() && v->get_string().empty())) return QStringLiteral("Not set");
    if (key == "status") {
        const QString status = json_read::textFormOf(*v);
        if (status == u"ready") return QStringLiteral("Ready");
        if (status == u"active") return QStringLiteral("In progress");
        // The stored word and the shown word differ here: "archived" reads as "Completed". A
        // status outside these three is shown as it is.
        if (status == u"archived") return QStringLiteral("Completed");
        return status;
    }
    if (key == "start_minutes" && v->is_number()) {
        // JSON numbers arrive as signed, unsigned or floating point, and each accessor is valid
        // only for its own kind. A fraction is cut off, so 540.5 is passed on as 540.
        const qint64 minutes = v->is_int64()    ? v->get_int64()
                               : v->is_uint64() ? qint64(v->get_uint64())
                                                : qint64(v->get_double());
        return assistant_args::clockText(minutes);
    }
    if (key == "duration_minutes") return json_read::textFormOf(*v) + QStringLiteral(" minutes");
    if (v->is_array()) {
        // An empty list reads "None", which sets it apart from a missing value, "Not set".
        if (v->get_array().empty()) return QStringLiteral("None");
        QStringList parts;
        for (const value& element : v->get_array()) parts.append(elementText(state, element));
        return parts.join(QStringLiteral(", "));
    }
    if (v->is_object()) {
        QStringList parts;
        for (const auto& entry : v->get_object())
            parts.append(QString::fromUtf8(entry.key().data(), qsizetype(entry.key().size())) +
                         QStringLiteral(": ") + json_read::textFormOf(entry.value()));
        return parts.join(QStringLiteral("; "));
    }
    return json_read::textFormOf(*v);
}

// Someone on several teams has an entry in each. The search does not stop at the first match, so
// the entry from the last team in order is returned, or null when nobody has the id.
const TeamMember* memberById(const PellivaneState& state, const QString& id) {
    const TeamMember* found = nullptr;
    for (const TeamSpace& team : state.teams())
        for (const TeamMember& member : team.members)
            if (member.id == id) found = &member;
    return found;
}

const TeamSpace* teamById(const PellivaneState& state, const QString& id) {
    for (const TeamSpace& team : state.teams())
        if (team.id == id) return &team;
    return nullptr;
}

// Gives "name (email)" when both are known and differ, and the email once when they are equal.
// With both empty the result is empty, which assistantJobAudience checks for.
QString personText(const QString& name, const QString& email) {
    if (email.isEmpty()) return name;
    if (name.isEmpty() || name == email) return email;
    return name + QStringLiteral(" (") + email + u')';
}

QString everyoneIn(const TeamSpace& team) {
    // Both values go through one arg call, so a team name that contains "%2" stays as written.
    // Chained calls would put the member count into it.
    return QStringLiteral("everyone in “%1” (%2)")
        .arg(team.name, countLabel(team.members.size(), QStringLiteral("member")));
}

// Who a message or an invitation reaches, so a yes never sends something to an unseen person.
std::optional<QString> recipientOf(const PellivaneState& state, const PellivaneAiAction& action) {
    const object& a = action.arguments;
    const auto arg = [&](std::string_view key) { return assistant_args::text(a, key).value_or(QString()); };
    if (action.name == u"send_direct_message") {
        const TeamMember* member = memberById(state, arg("member_id"));
        // An id that matches nobody still yields a recipient, so the preview keeps its recipient
        // line and says that the person is unknown.
        return member ? personText(member->name, member->email) : QStringLiteral("an unknown team member");
    }
    if (action.name == u"send_team_message") {
        const TeamSpace* team = teamById(state, arg("team_id"));
        if (!team) return QStringLiteral("an unknown team");
        return everyoneIn(*team);
    }
    if (action.name == u"invite_team_member" || action.name == u"create_contact_invitation")
        return personText(arg("name"), arg("email"));
    if (action.name == u"request_contact_by_code")
        return QStringLiteral("the person whose personal code this is");
    if (action.name == u"request_team_join") return QStringLiteral("the owner of the team this code names");
    // No value means the action is not one of those above, and the preview then leaves out the
    // recipient line.
    return std::nullopt;
}

// Who sees the job once it is changed, when that is anyone but the person: the team the job
// goes to (a new team job, a job moved to a team) or the people who share the job named.
std::optional<QString> audienceOf(const PellivaneState& state, const PellivaneAiAction& action) {
    const object& a = action.arguments;
    if (action.name == u"create_job" || action.name == u"update_job") {
        // A team_id in the arguments is where the job will end up, so that team decides the answer
        // and the job's present team is not consulted. An update_job without one goes on to the
        // job_id lookup below.
        if (const QString teamId = assistant_args::text(a, "team_id").value_or(QString());
            !teamId.isEmpty()) {
            const TeamSpace* team = teamById(state, teamId);
            if (team && !TeamAccessState::isLocalTeam(*team)) return everyoneIn(*team);
            return std::nullopt;
        }
    }
    // A team's new name or description reaches everyone on it.
    if (action.name == u"update_team") {
        const TeamSpace* team = teamById(state, assistant_args::text(a, "team_id").value_or(QString()));
        if (team && !TeamAccessState::isLocalTeam(*team)) return everyoneIn(*team);
        return std::nullopt;
    }
    // A new job without a team has no audience to look up.
    if (action.name == u"create_job" || action.name == u"delete_job") return std::nullopt;
    // Any other action that names a job, such as attaching a template, is judged by who shares
    // that job now.
    const auto jobId = assistant_args::text(a, "job_id");
    if (!jobId) return std::nullopt;
    const auto record = assistantJobRecord(state, *jobId);
    return record ? assistantJobAudience(*record) : std::nullopt;
}

// Builds one line for each object in the responses array and skips other elements. A result reads
// like "Kitchen → Inspection / Width: Not set → 40". Missing templates, fields or jobs do not stop
// it: the line falls back to "Template", the field id and "Not set".
QStringList responseLines(const PellivaneState& state, const QString& label, const object& arguments,
                          const boost::json::array& responses) {
    std::optional<AssistantJobRecord> record;
    if (const auto jobId = assistant_args::text(arguments, "job_id"))
        record = assistantJobRecord(state, *jobId);
    QList<JobTemplate> templates;
    // The job's own template copies go first, and the search below stops at the first match. A
    // template edited after it was attached is therefore still read in the form the job holds.
    if (record) templates = record->job.templateSnapshots;
    templates.append(state.templates());
    QStringList lines;
    for (const value& element : responses) {
        if (!element.is_object()) continue;
        const object& response = element.get_object();
        const auto templateId = assistant_args::untrimmedText(response, "template_id");
        const auto fieldId = assistant_args::untrimmedText(response, "field_id");
        // found, and through it section and field, point into the local templates list, so that
        // list must not change while they are in use.
        const JobTemplate* found = nullptr;
        for (const JobTemplate& t : templates)
            if (templateId && t.id == *templateId) {
                found = &t;
                break;
            }
        const JobTemplateSection* section = nullptr;
        const JobTemplateField* field = nullptr;
        if (found && fieldId) {
            for (const JobTemplateSection& s : found->sections) {
                for (const JobTemplateField& f : s.fields)
                    if (f.id == *fieldId) {
                        field = &f;
                        break;
                    }
                if (field) {
                    section = &s;
                    break;
                }
            }
        }
        const QString null = QStringLiteral("null");
        // Answers are stored under "template:section:field". Template t1, section s2 and field f3
        // give "t1:s2:f3"; a part that was not found is written as the word null, as in
        // "t1:null:f9".
        const QString key = (found ? found->id : null) + u':' + (section ? section->id : null) + u':' +
                            (fieldId ? *fieldId : null);
        // The first of the three keys that is present supplies the answer. If none is, the pointer
        // ends as null and the line shows "Not set".
        const value* newValue = nullptr;
        for (const char* k : {"checked", "text_value", "table_rows"})
            if ((newValue = assistant_args::present(response, k))) break;
        const value* oldValue =
            record ? record->job.values.if_contains(json_read::toJsonString(key)) : nullptr;
        // The key "value" matches none of the special cases in formatValue, so answers are
        // formatted by type alone.
        lines.append(label + kArrow + (found ? found->name : QStringLiteral("Template")) +
                     QStringLiteral(" / ") + (field ? field->label : fieldId.value_or(QString())) +
                     QStringLiteral(": ") + formatValue(state, oldValue, "value") + kArrow +
                     formatValue(state, newValue, "value"));
    }
    return lines;
}

}  // namespace

// The result holds its own copies of the job and team, so it does not follow later changes to the
// state.
std::optional<AssistantJobRecord> assistantJobRecord(const PellivaneState& state, const QString& id) {
    for (const JobItem& job : state.jobs()) {
        if (job.id != id) continue;
        AssistantJobRecord record{job, std::nullopt};
        // If no team has the job's team id, team stays empty and assistantJobAudience names nobody
        // for the job.
        if (job.teamId)
            if (const TeamSpace* team = teamById(state, *job.teamId)) record.team = *team;
        return record;
    }
    for (const TeamSpace& team : state.teams())
        for (const JobItem& job : team.jobs)
            if (job.id == id) return AssistantJobRecord{job, team};
    return std::nullopt;
}

std::optional<QString> assistantJobAudience(const AssistantJobRecord& record) {
    const JobItem& job = record.job;
    if (record.team && job.teamId && !TeamAccessState::isLocalTeam(*record.team))
        return everyoneIn(*record.team);
    // Text made only of spaces counts as missing, so a blank shared id or sync token does not make
    // a job shared.
    const auto given = [](const std::optional<QString>& text) { return text && !text->trimmed().isEmpty(); };
    // A handed-over job's changes go back to the contact who sent it.
    if (!job.teamId && job.origin == u"received" && given(job.sharedId) && given(job.syncToken)) {
        const QString who = personText(job.counterpartyName.value_or(QString()).trimmed(),
                                       job.counterpartyEmail.value_or(QString()).trimmed());
        // A contact without name and email still gets a description, so the preview line does not
        // end in an empty name.
        return who.isEmpty() ? QStringLiteral("the contact who sent it") : who;
    }
    return std::nullopt;
}

// Without a job_id, or when no job has that id, sharedJob keeps the value a new target starts
// with.
PellivaneAiActionTarget assistantActionTarget(const PellivaneState& state, const PellivaneAiAction& action) {
    PellivaneAiActionTarget target;
    if (const auto jobId = assistant_args::text(action.arguments, "job_id"))
        if (const auto record = assistantJobRecord(state, *jobId))
            target.sharedJob = assistantJobAudience(*record).has_value();
    return target;
}

// Searches jobs first, then schedule entries, templates and teams, and the first match wins.
QString assistantEntityLabel(const PellivaneState& state, const QString& id) {
    if (const auto record = assistantJobRecord(state, id)) return record->job.title;
    for (const ScheduleBlock& entry : state.sessions())
        if (entry.id == id) return entry.title;
    for (const JobTemplate& t : state.templates())
        if (t.id == id) return t.name;
    if (const TeamSpace* team = teamById(state, id)) return team->name;
    return id;
}

QStringList assistantChangePreviewLines(const PellivaneState& state, const PellivaneAiAction& action) {
    const object& arguments = action.arguments;
    QString label;
    object stored;
    bool keyed = false;
    // The first key present names the record and ends the search, so the order matters. An action
    // with both job_id and template_id is labelled by the job, and the job's values serve as the
    // old ones.
    for (const char* key : {"job_id", "schedule_id", "template_id", "team_id"}) {
        const value* given = assistant_args::present(arguments, key);
        if (!given) continue;
        // Set even when no record has the id. The label is then the id itself and stored stays
        // empty, so only new values are shown.
        keyed = true;
        const QString id = json_read::textFormOf(*given);
        label = assistantEntityLabel(state, id);
        const std::string_view k(key);
        if (k == "job_id") {
            if (const auto record = assistantJobRecord(state, id)) stored = record->job.toJson();
        } else if (k == "schedule_id") {
            for (const ScheduleBlock& entry : state.sessions())
                if (entry.id == id) {
                    stored = entry.toJson();
                    break;
                }
        } else if (k == "template_id") {
            for (const JobTemplate& t : state.templates())
                if (t.id == id) {
                    stored = t.toJson();
                    break;
                }
        } else if (const TeamSpace* team = teamById(state, id)) {
            stored = team->toJson();
        }
        break;
    }
    if (!keyed) {
        label = QStringLiteral("New record");
        for (const char* key : {"title", "name", "email"})
            if (const value* given = assistant_args::present(arguments, key)) {
                label = json_read::textFormOf(*given);
                break;
            }
    }
    // A deletion is complete in one line, so recipients, audience and arguments are not examined.
    if (action.name.startsWith(u"delete_")) return {label + kArrow + QStringLiteral("Delete record")};

    QStringList lines;
    if (action.name.startsWith(u"create_")) lines.append(label + kArrow + QStringLiteral("Create record"));
    if (const auto recipient = recipientOf(state, action))
        lines.append(label + kArrow + QStringLiteral("Recipient: ") + *recipient);
    if (const auto audience = audienceOf(state, action))
        lines.append(label + kArrow + QStringLiteral("Shared with: ") + *audience);
    // The invitation's name, e-mail and role describe the person, not the team they join.
    if (action.name == u"invite_team_member") stored = {};

    for (const auto& entry : arguments) {
        const std::string_view key(entry.key().data(), entry.key().size());
        // Ids mean nothing to the reader and tokens are not for display. The test is for "_id" at
        // the end, so template_ids passes and is shown by name.
        if (key.ends_with("_id") || key.find("token") != std::string_view::npos) continue;
        if (key == "responses" && entry.value().is_array()) {
            lines.append(responseLines(state, label, arguments, entry.value().get_array()));
            continue;
        }
        std::string_view recordKey;
        const QString fieldLabel = labelOf(key, &recordKey);
        const QString newValue = formatValue(state, &entry.value(), key);
        if (stored.empty()) {
            lines.append(label + kArrow + fieldLabel + QStringLiteral(": ") + newValue);
        } else {
            // The old value is found by its record key but formatted by the argument key, so both
            // sides read alike: a stored duration of 30 and a new one of 45 give "30 minutes → 45
            // minutes". A missing stored value gives a null pointer, which reads "Not set".
            const QString oldValue = formatValue(state, stored.if_contains(recordKey), key);
            lines.append(label + kArrow + fieldLabel + QStringLiteral(": ") + oldValue + kArrow + newValue);
        }
    }
    // The loop above skipped template_id, so the template is named here. The second test is needed
    // because "detach_template" does not contain "attach_template".
    if (action.name.contains(u"attach_template") || action.name == u"detach_template") {
        const QString templateId =
            assistant_args::present(arguments, "template_id")
                ? json_read::textFormOf(*assistant_args::present(arguments, "template_id"))
                : QString();
        lines.append(
            label + kArrow +
            (action.name == u"detach_template" ? QStringLiteral("Remove") : QStringLiteral("Attach")) +
            QStringLiteral(" template: ") + assistantEntityLabel(state, templateId));
    }
    // Keeps the preview from being empty: an action with nothing to show is described by its own
    // name, with spaces for underscores.
    if (lines.isEmpty()) {
        QString words = action.name;
        words.replace(u'_', u' ');
        lines.append(label + kArrow + words);
    }
    return lines;
}
