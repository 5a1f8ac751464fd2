// One assistant turn: the question recorded, who answers it (a change that awaits a yes or
// a no, the online assistant or the offline one), the answer recorded with what the turn
// changed in the workspace, and the progress stages shown meanwhile.

#include "assistant/assistant_state.h"

#include "assistant/assistant_labels.h"
#include "assistant/local_assistant_engine.h"
#include "records/json_read.h"
#include "records/record_ids.h"
#include "state/app_state.h"
#include "core/background.h"

#include <QMap>
#include <QPointer>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSet>
#include <QTimer>

#include <boost/json.hpp>

namespace json = boost::json;

namespace {

// The first two stages are shared by the live progress and by the stages stored on a reply, so an
// answer keeps the wording that was shown while it was being worked out.
const QString kUnderstanding = QStringLiteral("Understanding request");
const QString kChecking = QStringLiteral("Checking Brelt data");
// Doubles as a marker: sendAssistant compares the reply label with this text at the end of the
// turn, so that a notice does not count as a reply that arrived while the user was away.
const QString kServiceNotice = QStringLiteral("Service notice");
const QString kLocalLabel = QStringLiteral("Brelt local");
const QString kFilesNeedOnline = QStringLiteral(
    "File and image reading requires Online AI. Switch the Assistant to Online AI, then attach the file "
    "again.");
const QString kStayedOnline = QStringLiteral(
    "Online AI stayed selected and did not switch to the offline assistant. Please try again.");
const QString kCancelled = QStringLiteral("Cancelled. Nothing was changed.");
const QString kConfirmedDetail = QStringLiteral("Brelt confirmed the change in your workspace.");

// Patterns are compiled once (held in statics); they run on lower-cased text.
QRegularExpression compiled(const QString& source) {
    // optimize() compiles the pattern now rather than during later matching, so the cost falls on
    // the first call that initialises the static holding it.
    QRegularExpression expression(source);
    expression.optimize();
    return expression;
}

bool matches(const QRegularExpression& expression, const QString& text) {
    return expression.match(text).hasMatch();
}

// The user's jobs, then every team's jobs; a later job with an id already present replaces
// the earlier one in its place.
QList<JobItem> mergedJobs(const QList<JobItem>& userJobs, const QList<TeamSpace>& teams) {
    // The index maps an id to its position in the result, which lets a team's copy take over the
    // place of the user's copy. User jobs A, B and team jobs B, C give A, the team's B, C.
    QList<JobItem> jobs = userJobs;
    QHash<QString, qsizetype> at;
    for (qsizetype i = 0; i < jobs.size(); ++i) at.insert(jobs[i].id, i);
    for (const TeamSpace& team : teams)
        for (const JobItem& job : team.jobs) {
            const auto found = at.constFind(job.id);
            if (found != at.constEnd()) {
                jobs[*found] = job;
            } else {
                // The size is read before the append, so it is the position the new job is about
                // to take. Swapping the two lines would make the index point one past it.
                at.insert(job.id, jobs.size());
                jobs.append(job);
            }
        }
    return jobs;
}

// A missing key and a JSON null both come back as nullopt, so touchedRecord treats them alike and
// looks up no record by argument.
std::optional<QString> argumentText(const json::object& arguments, std::string_view key) {
    const json::value* value = arguments.if_contains(key);
    if (!value || value->is_null()) return std::nullopt;
    return json_read::textFormOf(*value);
}

}  // namespace

// ---- Progress --------------------------------------------------------------------------------

QStringList AssistantState::assistantProgressStagesFor(const QString& text) {
    // The tests run from document to job to schedule, and the first match wins: "create a job
    // report" contains "report" and so shows the document stage, not the job one. Whole words are
    // needed, so "documents" misses this pattern and can match only further down.
    static const QRegularExpression document =
        compiled(QStringLiteral(R"(\b(document|report|letter|proposal|quote|write|draft|format)\b)"));
    // The verb may stand on either side of "job" with at most 30 characters between them, so "add
    // a new job" and "job to create" both match.
    static const QRegularExpression job = compiled(
        QStringLiteral(R"(\b(create|make|add|new).{0,30}\bjob\b|\bjob\b.{0,30}\b(create|make|add|new)\b)"));
    static const QRegularExpression schedule =
        compiled(QStringLiteral(R"(\b(schedule|calendar|meeting|session|time|date|day|week|tomorrow)\b)"));
    static const QRegularExpression verb = compiled(QStringLiteral(
        R"(\b(create|make|add|edit|update|change|remove|delete|assign|send|review|check|find|show|list|summari[sz]e|analyse|analyze|compare|prepare|plan|organise|organize)\b)"));
    static const QRegularExpression subject = compiled(QStringLiteral(
        R"(\b(job|jobs|team|teams|contact|contacts|template|templates|document|documents|schedule|calendar|form|forms|report|reports|pellivane|trusko|vimra|day|week|tomorrow)\b)"));

    const QString lower = text.toLower();
    const auto stages = [](const QString& third) { return QStringList{kUnderstanding, kChecking, third}; };
    if (matches(document, lower)) return stages(QStringLiteral("Creating the document"));
    if (matches(job, lower)) return stages(QStringLiteral("Creating the Job"));
    if (matches(schedule, lower)) return stages(QStringLiteral("Preparing the schedule"));
    // A verb or a subject alone is not enough: "show teams" gets stages, while a short "show me"
    // falls through to the length test.
    if (matches(verb, lower) && matches(subject, lower))
        return stages(QStringLiteral("Preparing a response"));
    // An empty list means no staged progress, though the turn still counts as busy. At 139 trimmed
    // characters an unmatched question gets none; at 140 it gets the general stages.
    if (text.trimmed().size() < 140) return {};
    return stages(QStringLiteral("Preparing a response"));
}

// Marks the assistant busy before the turn first suspends, which is what makes a second
// sendAssistant return early. The stages are fixed here from the question and may be replaced
// later by showActionProgress.
void AssistantState::startAssistantProgress(const QString& text) {
    assistantBusy_ = true;
    assistantProgressStages_ = assistantProgressStagesFor(text);
    assistantProgressIndex_ = 0;
    // Any earlier timer goes before a new one takes over the pointer; otherwise two timers could
    // advance the same index.
    stopProgressTimer();
    if (!assistantProgressStages_.isEmpty()) {
        assistantProgressTimer_ = new QTimer(this);
        assistantProgressTimer_->setInterval(1500);
        // Each tick moves one stage and stops at the last. With three stages the second shows
        // after about 1.5 seconds and the third after about 3, where it stays until the turn ends.
        connect(assistantProgressTimer_, &QTimer::timeout, this, [this] {
            if (!assistantBusy_) return;
            if (assistantProgressIndex_ + 1 >= assistantProgressStages_.size()) return;
            ++assistantProgressIndex_;
            core_.notifyChanged(Change::Assistant);
        });
        assistantProgressTimer_->start();
    }
    core_.notifyChanged(Change::Assistant);
}

// Clears the stages as well as the busy flag, so a reply that wants to keep them has to copy them
// first, as sendAssistant does.
void AssistantState::stopAssistantProgress() {
    stopProgressTimer();
    assistantBusy_ = false;
    assistantProgressStages_.clear();
    assistantProgressIndex_ = 0;
    core_.notifyChanged(Change::Assistant);
}

// Replaces the guessed stages with ones for a known action and jumps straight to the last. The
// index becomes 2 of 3, so a running timer finds nothing left to advance.
void AssistantState::showActionProgress(const QString& actionName) {
    assistantProgressStages_ = {kUnderstanding, kChecking, assistantActionProgressLabel(actionName)};
    assistantProgressIndex_ = int(assistantProgressStages_.size()) - 1;
    core_.notifyChanged(Change::Assistant);
}

void AssistantState::setAssistantAction(std::optional<QString> name, json::object arguments) {
    // Name and arguments are replaced together, because the review card looks up its record by an
    // id in the arguments, such as job_id. Arguments left from another action would show the wrong
    // record.
    assistantActionName_ = std::move(name);
    assistantActionArguments_ = std::move(arguments);
}

// ---- What the turn changed -------------------------------------------------------------------

struct AssistantState::TurnRecords {
    // These Qt containers are implicitly shared, so a snapshot copies no records. While it is
    // held, a write to a container sharing its data detaches that container and leaves the
    // snapshot as it was.
    QList<JobItem> jobs;
    QList<TeamSpace> teams;
    QList<ScheduleBlock> sessions;
    QList<JobTemplate> templates;
    QList<ContactChannel> contacts;
    QMap<QString, QList<TeamMessage>> directMessages;

    // Both lists count, because jobs live in the user's list and inside the teams. Shared storage
    // proves that nothing changed; separate storage means only that the contents have to be
    // compared.
    bool jobsSharedWith(const TurnRecords& o) const {
        return jobs.isSharedWith(o.jobs) && teams.isSharedWith(o.teams);
    }
    bool sameAs(const TurnRecords& o) const {
        return jobsSharedWith(o) && sessions.isSharedWith(o.sessions) &&
               templates.isSharedWith(o.templates) && contacts.isSharedWith(o.contacts) &&
               directMessages.isSharedWith(o.directMessages);
    }
};

// The snapshot is const and held by a shared pointer, so a background comparison can read it and
// keep it alive without locking.
std::shared_ptr<const AssistantState::TurnRecords> AssistantState::turnRecords() const {
    const PellivaneState& state = core_.state();
    return std::make_shared<const TurnRecords>(
        TurnRecords{state.jobs(), state.teams(), state.sessions(), state.templates(),
                    state.contactsState().contacts(), state.contactsState().directMessages()});
}

namespace {

using TurnRecords = AssistantState::TurnRecords;

// What the turn made of the workspace: the change it names, the record that change shows,
// and the records it created, updated or deleted.
struct TurnOutcome {
    // The name is empty when the turn named no change; turnOutcome may then fill it in. An empty
    // review means there is no card to show.
    std::optional<QString> actionName;
    json::object arguments;
    json::object review;
    QList<json::object> changes;
};

template <class T>
QSet<QString> idsOf(const QList<T>& records) {
    QSet<QString> ids;
    ids.reserve(records.size());
    for (const T& record : records) ids.insert(record.id);
    return ids;
}

// The ids of the records that existed before the turn, each set made only when asked for.
class IdsBefore {
public:
    // Holds a reference, so the snapshot must outlive this object. The returned sets are cached
    // here too, and pointers to them are valid only as long as it lives.
    explicit IdsBefore(const TurnRecords& before) : before_(before) {}
    const QSet<QString>& jobs() {
        // Personal and team jobs share one set, so a job that moves from the user's list into a
        // team is not taken for a new one.
        if (!jobs_) {
            jobs_ = idsOf(before_.jobs);
            for (const TeamSpace& team : before_.teams)
                for (const JobItem& job : team.jobs) jobs_->insert(job.id);
        }
        return *jobs_;
    }
    const QSet<QString>& sessions() { return made(sessions_, before_.sessions); }
    const QSet<QString>& templates() { return made(templates_, before_.templates); }
    const QSet<QString>& teams() { return made(teams_, before_.teams); }

private:
    template <class T>
    static const QSet<QString>& made(std::optional<QSet<QString>>& ids, const QList<T>& records) {
        // Naming the change and building its card may both ask for the same set; the second
        // request reuses the first result.
        if (!ids) ids = idsOf(records);
        return *ids;
    }
    const TurnRecords& before_;
    std::optional<QSet<QString>> jobs_, sessions_, templates_, teams_;
};

template <class T>
std::optional<QString> firstNew(const QList<T>& records, const QSet<QString>& known) {
    // List order decides when several records are new: with A known and the list A, C, B, the
    // result is C.
    for (const T& record : records)
        if (!known.contains(record.id)) return record.id;
    return std::nullopt;
}

// The first record not in `before` (none is new when `before` is null: the list is the one
// the turn started with), else the one whose id the argument names.
template <class T, class Id>
const T* touchedRecord(const QList<T>& records, const QSet<QString>* before,
                       const std::optional<QString>& argument, Id id) {
    // A created record takes precedence over the one named in the arguments. If j2 is new while
    // the argument names j1, the card shows j2; if nothing is new, it shows j1. The result points
    // into the given list, which must outlive its use.
    if (before)
        for (const T& record : records)
            if (!before->contains(id(record))) return &record;
    if (argument)
        for (const T& record : records)
            if (id(record) == *argument) return &record;
    return nullptr;
}

// The review card of the change the turn made: the record of the change's kind that the turn
// created, else the one its argument names; the first check that finds one gives the card.
json::object outcomeReview(const TurnOutcome& outcome, const TurnRecords& before, const TurnRecords& after,
                           IdsBefore& ids) {
    // Without a named change there is no card, even if records differ; those still appear in the
    // activity records.
    if (!outcome.actionName) return {};
    const QString& name = *outcome.actionName;
    const json::object& arguments = outcome.arguments;

    // The name is searched for keywords, so one action can satisfy several checks. A check that
    // finds no record falls through to the next, and one that finds a record returns at once.
    // Document actions are shown through their job.
    if (name.contains(u"job") || name.contains(u"document")) {
        // The merged list must stay in a named local, because the pointer found below refers to an
        // element of it.
        const QList<JobItem> jobs = mergedJobs(after.jobs, after.teams);
        if (const JobItem* job =
                touchedRecord(jobs, after.jobsSharedWith(before) ? nullptr : &ids.jobs(),
                              argumentText(arguments, "job_id"), [](const JobItem& j) { return j.id; })) {
            json::object review;
            review.emplace("kind", "job");
            review.emplace("id", json_write::text(job->id));
            review.emplace("title", json_write::text(job->title));
            review.emplace("status", json_write::text(job->status));
            // Missing values become display text here: no assignees gives "Unassigned", no due
            // date gives an empty deadline, and an absent or empty team name gives "Personal
            // Jobs".
            review.emplace("assignee", json_write::text(job->assigneeNames.isEmpty()
                                                            ? QStringLiteral("Unassigned")
                                                            : job->assigneeNames.join(QStringLiteral(", "))));
            review.emplace("deadline", json_write::text(job->dueDate ? job->dueDate->toIso() : QString()));
            review.emplace("team", json_write::text(job->teamName && !job->teamName->isEmpty()
                                                        ? *job->teamName
                                                        : QStringLiteral("Personal Jobs")));
            return review;
        }
    }
    if (name.contains(u"schedule")) {
        if (const ScheduleBlock* entry = touchedRecord(
                after.sessions, after.sessions.isSharedWith(before.sessions) ? nullptr : &ids.sessions(),
                argumentText(arguments, "schedule_id"), [](const ScheduleBlock& s) { return s.id; })) {
            json::object review;
            review.emplace("kind", "schedule");
            review.emplace("id", json_write::text(entry->id));
            review.emplace("title", json_write::text(entry->title));
            review.emplace("date", json_write::text(entry->date.toIso()));
            review.emplace("time", json_write::text(formatAssistantMinutes(int(entry->startMinutes))));
            review.emplace("location", json_write::text(entry->location));
            return review;
        }
    }
    if (name.contains(u"template")) {
        if (const JobTemplate* form = touchedRecord(
                after.templates, after.templates.isSharedWith(before.templates) ? nullptr : &ids.templates(),
                argumentText(arguments, "template_id"), [](const JobTemplate& t) { return t.id; })) {
            json::object review;
            review.emplace("kind", "template");
            review.emplace("id", json_write::text(form->id));
            review.emplace("title", json_write::text(form->name));
            review.emplace("category", json_write::text(form->category));
            review.emplace("fields", std::int64_t(form->fieldCount()));
            return review;
        }
    }
    if (name.contains(u"team")) {
        if (const TeamSpace* team =
                touchedRecord(after.teams, after.teams.isSharedWith(before.teams) ? nullptr : &ids.teams(),
                              argumentText(arguments, "team_id"), [](const TeamSpace& t) { return t.id; })) {
            json::object review;
            review.emplace("kind", "team");
            review.emplace("id", json_write::text(team->id));
            review.emplace("title", json_write::text(team->name));
            review.emplace("members", std::int64_t(team->members.size()));
            return review;
        }
    }
    return {};
}

// One record of the activity comparison: where it is in its list, so its data is compared
// only when it may have changed.
struct ActivityEntry {
    // The id and title are copies, but the record is a bare address inside a snapshot, so the
    // snapshot must outlive the entry. The type is erased so that one comparison serves every
    // kind.
    QString id;
    QString title;
    const void* record;
};

// The entries of one kind in the order they are added; a later entry with an id already
// present replaces the earlier one in its place.
class ActivityEntries {
public:
    // Keeping the first position while taking the last value matches mergedJobs, so a job held
    // both by the user and by a team counts once, with the team's data.
    void add(const QString& id, const QString& title, const void* record) {
        const auto found = at_.constFind(id);
        if (found != at_.constEnd()) {
            entries_[*found] = {id, title, record};
        } else {
            at_.insert(id, entries_.size());
            entries_.append({id, title, record});
        }
    }
    const QList<ActivityEntry>& entries() const { return entries_; }
    // The pointer refers into the entry list and is valid until the next add, which may move or
    // overwrite the entry.
    const ActivityEntry* find(const QString& id) const {
        const auto found = at_.constFind(id);
        return found == at_.constEnd() ? nullptr : &entries_[*found];
    }

private:
    QList<ActivityEntry> entries_;
    QHash<QString, qsizetype> at_;
};

// The activity records of one kind, in two parts: what the walk over the earlier entries
// finds (updated, deleted), and the entries the later side adds (created).
struct KindChanges {
    QList<json::object> walked;
    QList<json::object> created;
};

json::object activityRecord(const char* kind, const ActivityEntry& entry, const char* change) {
    json::object o;
    o.reserve(4);
    o.emplace("kind", kind);
    o.emplace("id", json_write::text(entry.id));
    o.emplace("title", json_write::text(entry.title));
    o.emplace("change", change);
    return o;
}

// `same(a, b)` says whether two records of the kind have the same JSON text.
template <class Same>
KindChanges kindChanges(const char* kind, const ActivityEntries& before, const ActivityEntries& after,
                        Same same) {
    // Before A, B and after a changed B plus C gives walked A "Deleted" and B "Updated", then
    // created C. A deleted record carries its old title and an updated one its new title.
    KindChanges out;
    for (const ActivityEntry& old : before.entries()) {
        // An equal address skips the text comparison. A team that was copied but still shares its
        // jobs list has its jobs at the same addresses, so renaming that team does not serialize
        // all of them.
        const ActivityEntry* now = after.find(old.id);
        if (!now)
            out.walked.append(activityRecord(kind, old, "Deleted"));
        else if (now->record != old.record && !same(old.record, now->record))
            out.walked.append(activityRecord(kind, *now, "Updated"));
    }
    for (const ActivityEntry& entry : after.entries())
        if (!before.find(entry.id)) out.created.append(activityRecord(kind, entry, "Created"));
    return out;
}

// Equal records have the same text; records that differ field by field are compared by
// their text, as the JSON forms decide.
template <class T>
bool sameRecordJson(const void* a, const void* b) {
    // The casts are unchecked: the type chosen here must be the one whose addresses were put into
    // the entries for that kind.
    const T& x = *static_cast<const T*>(a);
    const T& y = *static_cast<const T*>(b);
    return x == y || json::serialize(x.toJson()) == json::serialize(y.toJson());
}

json::object teamData(const TeamSpace& team) {
    // A team's jobs are compared under the job kind. Leaving them in would also report the team as
    // updated whenever one of its jobs changed.
    json::object data = team.toJson();
    data.erase("jobs");
    return data;
}

json::object contactData(const ContactChannel& contact, const QMap<QString, QList<TeamMessage>>& messages) {
    json::object data;
    data.emplace("id", json_write::text(contact.id));
    data.emplace("token", json_write::text(contact.token));
    data.emplace("memberToken", json_write::optionalText(contact.memberToken));
    data.emplace("role", json_write::text(contact.role));
    data.emplace("peerName", json_write::text(contact.peerName));
    data.emplace("peerEmail", json_write::text(contact.peerEmail));
    data.emplace("status", json_write::text(contact.status));
    data.emplace("invitedEmail", json_write::optionalText(contact.invitedEmail));
    data.emplace("peerProfile", contact.peerProfile);
    data.emplace("messages", json_write::recordList(messages.value(contact.id)));
    return data;
}

// The records the turn created, updated and deleted: each kind's earlier entries in their
// order, then the entries the later side adds. A kind whose lists are the very lists the turn
// started with changed nothing and is not looked at, so a question that changes nothing
// compares nothing.
QList<json::object> activityChanges(const TurnRecords& before, const TurnRecords& after) {
    QList<KindChanges> kinds;
    // Replacing either list brings both into the comparison, since a job may have moved between
    // the user's list and a team.
    if (!after.jobsSharedWith(before)) {
        const auto entries = [](const TurnRecords& r) {
            ActivityEntries e;
            // User jobs go in before team jobs, so a team's copy of the same id wins, as it does
            // on the review card.
            for (const JobItem& job : r.jobs) e.add(job.id, job.title, &job);
            for (const TeamSpace& team : r.teams)
                for (const JobItem& job : team.jobs) e.add(job.id, job.title, &job);
            return e;
        };
        // The entry lists are temporaries that live until the call returns. The change records
        // copy their texts, so no address into the snapshots escapes.
        kinds.append(kindChanges("job", entries(before), entries(after), sameRecordJson<JobItem>));
    }
    if (!after.sessions.isSharedWith(before.sessions)) {
        const auto entries = [](const TurnRecords& r) {
            ActivityEntries e;
            for (const ScheduleBlock& entry : r.sessions) e.add(entry.id, entry.title, &entry);
            return e;
        };
        kinds.append(kindChanges("schedule", entries(before), entries(after), sameRecordJson<ScheduleBlock>));
    }
    if (!after.templates.isSharedWith(before.templates)) {
        const auto entries = [](const TurnRecords& r) {
            ActivityEntries e;
            for (const JobTemplate& form : r.templates) e.add(form.id, form.name, &form);
            return e;
        };
        kinds.append(kindChanges("template", entries(before), entries(after), sameRecordJson<JobTemplate>));
    }
    if (!after.teams.isSharedWith(before.teams)) {
        const auto entries = [](const TurnRecords& r) {
            ActivityEntries e;
            for (const TeamSpace& team : r.teams) e.add(team.id, team.name, &team);
            return e;
        };
        kinds.append(kindChanges("team", entries(before), entries(after), [](const void* a, const void* b) {
            return json::serialize(teamData(*static_cast<const TeamSpace*>(a))) ==
                   json::serialize(teamData(*static_cast<const TeamSpace*>(b)));
        }));
    }
    if (!after.contacts.isSharedWith(before.contacts) ||
        !after.directMessages.isSharedWith(before.directMessages)) {
        const auto entries = [](const TurnRecords& r) {
            ActivityEntries e;
            for (const ContactChannel& contact : r.contacts) e.add(contact.id, contact.peerName, &contact);
            return e;
        };
        // A contact's entry holds its messages, which live beside it: the same contact record
        // may still have other messages.
        kinds.append(
            kindChanges("contact", entries(before), entries(after), [&](const void* a, const void* b) {
                return json::serialize(
                           contactData(*static_cast<const ContactChannel*>(a), before.directMessages)) ==
                       json::serialize(
                           contactData(*static_cast<const ContactChannel*>(b), after.directMessages));
            }));
    }
    // The updates and deletions of all kinds come before any creation. If a turn creates a job and
    // renames a team, the team's "Updated" is listed first and the job's "Created" after it.
    QList<json::object> changes;
    for (const KindChanges& kind : kinds) changes.append(kind.walked);
    for (const KindChanges& kind : kinds) changes.append(kind.created);
    return changes;
}

// The end of a turn, over the records before and after it: the change a turn that
// named none made (the first record it created), its review card and the activity records.
TurnOutcome turnOutcome(const TurnRecords& before, const TurnRecords& after, TurnOutcome outcome) {
    // One id cache serves both the search for a created record and the review card, so a set
    // needed by both is built once.
    IdsBefore ids(before);
    // A change named during the turn is kept as it is. Otherwise jobs are tried first, then
    // sessions, templates and teams, so a turn that creates a team with a new job in it is named
    // create_job.
    if (!outcome.actionName) {
        std::optional<QString> created;
        if (!after.jobsSharedWith(before)) {
            created = firstNew(after.jobs, ids.jobs());
            // The user's own list is searched first and then the teams in order; the loop ends as
            // soon as one new job is found.
            for (qsizetype i = 0; !created && i < after.teams.size(); ++i)
                created = firstNew(after.teams[i].jobs, ids.jobs());
        }
        if (created) {
            outcome.actionName = QStringLiteral("create_job");
            // The inferred id goes under the same key that outcomeReview reads, so an inferred
            // change and a named one find their record in the same way.
            outcome.arguments = {{"job_id", json_write::text(*created)}};
        } else if (!after.sessions.isSharedWith(before.sessions) &&
                   (created = firstNew(after.sessions, ids.sessions()))) {
            outcome.actionName = QStringLiteral("create_schedule");
            outcome.arguments = {{"schedule_id", json_write::text(*created)}};
        } else if (!after.templates.isSharedWith(before.templates) &&
                   (created = firstNew(after.templates, ids.templates()))) {
            outcome.actionName = QStringLiteral("create_template");
            outcome.arguments = {{"template_id", json_write::text(*created)}};
        } else if (!after.teams.isSharedWith(before.teams) &&
                   (created = firstNew(after.teams, ids.teams()))) {
            outcome.actionName = QStringLiteral("create_team");
            outcome.arguments = {{"team_id", json_write::text(*created)}};
        }
    }
    // Runs after the naming step, because the card depends on the name. A turn that only updated
    // or deleted records without naming an action gets no card but still gets its activity list.
    outcome.review = outcomeReview(outcome, before, after, ids);
    outcome.changes = activityChanges(before, after);
    return outcome;
}

}  // namespace

// ---- The turn --------------------------------------------------------------------------------
// ---- The turn --------------------------------------------------------------------------------

QCoro::Task<void> AssistantState::sendAssistant(QString text, QList<PellivaneAiAttachment> attachments) {
    // Text and attachments are taken by value because the coroutine uses them after it suspends,
    // when the caller's objects may be gone.
    text = text.trimmed();
    if (text.isEmpty() && attachments.isEmpty()) co_return;
    const PellivaneState& state = core_.state();
    // One turn runs at a time, and none starts while a local reset is running or waiting. The
    // message is dropped here without being recorded.
    if (assistantBusy_ || state.localResetInProgress() || state.localResetPending()) co_return;
    // One file without text becomes "Please analyse the attached file." and three become "files".
    // This wording is both stored as the question and sent on as the request.
    if (text.isEmpty())
        text = QStringLiteral("Please analyse the attached ") +
               (attachments.size() == 1 ? QStringLiteral("file") : QStringLiteral("files")) + u'.';

    // What the answer belongs to: a reply that comes back after a sign-out, an account switch
    // or a reset is not recorded, and nothing it proposes runs.
    const qint64 generation = core_.workspaceGeneration();
    const QString account = core_.accountEmail();
    const QPointer<AssistantState> self(this);
    // The pointer is tested first, so the members behind the other checks are not read once this
    // object is gone. It has to be called again after each wait, since any of these may change
    // while the turn is suspended.
    const auto stillCurrent = [&] {
        return self && !core_.disposed() && core_.workspaceGeneration() == generation &&
               core_.accountEmail() == account;
    };

    // The default label for the reply; the notice branches below replace it.
    assistantReplyLabel_ = kLocalLabel;
    // The records as the turn found them, kept to tell afterwards what it changed.
    std::shared_ptr<const TurnRecords> before = turnRecords();
    AssistantChatMessage question;
    question.id = makeId(u"chat");
    question.role = QStringLiteral("user");
    question.body = text;
    question.sentAt = RecordTime::now();
    for (const PellivaneAiAttachment& file : attachments) {
        AssistantAttachment kept;
        kept.name = file.name;
        kept.path = file.path;
        kept.mimeType = file.mimeType;
        kept.sizeBytes = file.sizeBytes;
        question.attachments.append(kept);
    }
    QList<AssistantChatMessage> messages = assistantMessages_;
    messages.append(question);
    assistantMessages_ = messages;

    // Cleared before anything runs, so an action left from the previous turn cannot title this
    // reply or supply its card.
    assistantActionName_.reset();
    assistantActionArguments_ = json::object();
    startAssistantProgress(text);
    // Covers the early returns and exceptions from here on, which would otherwise leave the
    // assistant busy and block later questions. The guard holds a weak pointer because the object
    // may be destroyed during a wait.
    auto progressEnds = qScopeGuard([self] {
        if (self) self->stopAssistantProgress();
    });

    // A copy, because the member is cleared before the action runs.
    const std::optional<PellivaneAiAction> pendingAction = assistantPendingAction_;
    // Anchored at both ends, so "yes please" confirms but "yes and rename it" does not match this
    // pattern. The resolver's intent is a second way to be understood as yes or no.
    static const QRegularExpression yes = compiled(
        QStringLiteral("^(?:yes|yep|yeah|confirm|confirmed|proceed|go ahead|do it|okay|ok)(?: please)?$"));
    static const QRegularExpression no =
        compiled(QStringLiteral("^(?:no|nope|cancel|stop|leave it|never mind|nevermind)(?: please)?$"));
    const QString intent = LocalAssistantEngine::resolve(text, assistantCorrections_).intent;
    const QString normalized = LocalAssistantEngine::normalize(text);
    const bool saysYes = intent == u"confirmation" || matches(yes, normalized);
    const bool saysNo = intent == u"dismissal" || matches(no, normalized);

    QString answer;
    if (pendingAction && saysYes) {
        // Cleared before the wait, so this confirmation cannot be used again for the same change.
        // A yes with nothing pending skips this branch and is answered as an ordinary question.
        assistantPendingAction_.reset();
        if (pendingAction->name == u"apply_local_plan") {
            auto applying = applyLocalPlan(*pendingAction);
            answer = co_await applying;
        } else {
            auto executing = executeAssistantAiAction(*pendingAction);
            answer = co_await executing;
        }
    } else if (pendingAction && saysNo) {
        assistantPendingAction_.reset();
        answer = kCancelled;
    } else {
        // Any other message drops the pending change, so a later "yes" cannot confirm something
        // proposed before the conversation moved on.
        assistantPendingAction_.reset();
        // With the offline assistant selected, files are answered with a notice and no engine is
        // called.
        if (!attachments.isEmpty() && !assistantWantsGpt()) {
            assistantReplyLabel_ = kServiceNotice;
            answer = kFilesNeedOnline;
        } else if (assistantWantsGpt()) {
            // The failure text is carried out of the handler because C++ does not allow co_await
            // inside a catch block, and the offline fallback has to be awaited.
            std::optional<QString> unavailable;
            try {
                auto asking = assistantAiReply(text, attachments);
                answer = co_await asking;
            } catch (const PellivaneAiUnavailable& failure) {
                unavailable = failure.message();
            }
            // Checked before the failure is handled, because that code writes members and may
            // start the offline assistant for a workspace that is no longer current.
            if (!stillCurrent()) co_return;
            if (unavailable) {
                assistantModelId_.clear();
                // Falling back needs the setting to be on, no attachments, and one of these two
                // exact messages. Any other failure, or a question with files, leaves the online
                // assistant selected and answers with the reason followed by a notice. Rewording
                // either message at its source would turn the fallback off.
                if (assistantOfflineFallback_ && attachments.isEmpty() &&
                    (*unavailable == u"Brelt is offline." || *unavailable == u"Trusko is offline.")) {
                    assistantServiceStatus_ = QStringLiteral("fallback");
                    auto offline = assistantReply(text);
                    answer = co_await offline;
                } else {
                    assistantServiceStatus_ = QStringLiteral("offline");
                    assistantReplyLabel_ = kServiceNotice;
                    answer = *unavailable + QStringLiteral("\n\n") + kStayedOnline;
                }
            }
        } else {
            auto offline = assistantReply(text);
            answer = co_await offline;
        }
    }
    // Applies to every branch, including confirmed actions. A stale turn ends here without
    // recording a reply, and the guard ends its progress.
    if (!stillCurrent()) co_return;

    assistantContext_ = assistantContext_.remember(text);
    assistantJobId_ = assistantContext_.jobId;
    assistantSessionId_ = assistantContext_.sessionId;

    // What the turn changed is worked out on a worker: the lists are compared only where the
    // turn replaced them, and records only where they differ.
    std::shared_ptr<const TurnRecords> after = turnRecords();
    TurnOutcome outcome{assistantActionName_, assistantActionArguments_, {}, {}};
    // With no named action and every container still shared, there is nothing to compare, so the
    // worker is skipped and the card and activity list stay empty. A named action goes through
    // even when nothing changed, because its card may come from an id in the arguments.
    if (outcome.actionName || !after->sameAs(*before)) {
        // The worker owns shared pointers to both snapshots, so they stay alive even if this turn
        // is destroyed while it waits.
        auto comparing = runInBackground([before, after, outcome = std::move(outcome)]() mutable {
            return turnOutcome(*before, *after, std::move(outcome));
        });
        outcome = co_await comparing;
        if (!stillCurrent()) co_return;
    }
    // An inferred action is stored only if the turn named none. Its arguments are moved out here,
    // which leaves the review and the changes for the reply below.
    if (outcome.actionName && !assistantActionName_)
        setAssistantAction(outcome.actionName, std::move(outcome.arguments));
    // The last copies of lists the state has replaced are let go off the window's thread.
    releaseInBackground(std::move(before), std::move(after));

    AssistantChatMessage reply;
    reply.id = makeId(u"chat");
    reply.role = QStringLiteral("assistant");
    reply.model = assistantReplyLabel_;
    reply.body = answer;
    reply.sentAt = RecordTime::now();
    // With an action, named or inferred, the reply gets that action's final stage and a
    // confirmation. Otherwise it copies the live stages, which must happen before
    // stopAssistantProgress clears them.
    if (assistantActionName_) {
        reply.progressStages = {kUnderstanding, kChecking,
                                assistantActionProgressLabel(*assistantActionName_)};
        reply.confirmationTitle = assistantOutcomeTitle(*assistantActionName_);
        reply.confirmationDetail = kConfirmedDetail;
    } else {
        reply.progressStages = assistantProgressStages_;
    }
    reply.reviewData = std::move(outcome.review);
    reply.activityRecords = std::move(outcome.changes);
    // Read again rather than reusing the earlier copy, so messages added during the waits are not
    // overwritten.
    messages = assistantMessages_;
    messages.append(reply);
    assistantMessages_ = messages;

    // Marks an unseen reply only when the page is hidden, the user is signed in and no reset is
    // running or waiting. Service notices do not count.
    if (!assistantPageVisible_ && state.authenticated() && !state.localResetInProgress() &&
        !state.localResetPending() && assistantReplyLabel_ != kServiceNotice)
        assistantRepliedWhileAway_ = true;
    syncCurrentAssistantConversation(true);
    // The guard is dismissed so that progress ends once, explicitly, before saving. The assistant
    // is therefore free for the next question while the save is still running.
    progressEnds.dismiss();
    stopAssistantProgress();
    auto saving = core_.persist();
    co_await saving;
}

void PellivaneState::sendAssistant(const QString& question) {
    // The caller does not wait: a failure of the turn has already ended its progress, and a
    // failed save shows in the storage notice.
    QCoro::connect(
        [](QPointer<PellivaneState> state, QString text) -> QCoro::Task<void> {
            // The state and the text are parameters rather than captures, because the lambda is a
            // temporary that dies at the end of this statement, while parameters are copied into
            // the coroutine's own frame.
            try {
                if (!state) co_return;
                auto turn = state->assistantState().sendAssistant(std::move(text));
                co_await turn;
            } catch (const std::exception&) {}
        }(QPointer<PellivaneState>(this), question),
        this, [] {});
}
