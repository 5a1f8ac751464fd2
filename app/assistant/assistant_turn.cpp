// One assistant turn: the question recorded, who answers it (a change that awaits a yes or
// a no, the online assistant or the offline one), the answer recorded with what the turn
// changed in the workspace, and the progress stages shown meanwhile.

#include "assistant/assistant_state.h"

#include "assistant/assistant_labels.h"
#include "assistant/local_assistant_engine.h"
#include "records/json_read.h"
#include "records/record_ids.h"
#include "state/app_state.h"

#include <QPointer>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSet>
#include <QTimer>

#include <boost/json.hpp>

namespace json = boost::json;

namespace {

const QString kUnderstanding = QStringLiteral("Understanding request");
const QString kChecking = QStringLiteral("Checking Brelt data");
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
    QRegularExpression expression(source);
    expression.optimize();
    return expression;
}

bool matches(const QRegularExpression& expression, const QString& text) {
    return expression.match(text).hasMatch();
}

// The user's jobs, then every team's jobs; a later job with an id already present replaces
// the earlier one in its place.
QList<JobItem> mergedJobs(const PellivaneState& state) {
    QList<JobItem> jobs = state.jobs();
    QHash<QString, qsizetype> at;
    for (qsizetype i = 0; i < jobs.size(); ++i) at.insert(jobs[i].id, i);
    for (const TeamSpace& team : state.teams())
        for (const JobItem& job : team.jobs) {
            const auto found = at.constFind(job.id);
            if (found != at.constEnd()) {
                jobs[*found] = job;
            } else {
                at.insert(job.id, jobs.size());
                jobs.append(job);
            }
        }
    return jobs;
}

std::optional<QString> argumentText(const json::object& arguments, std::string_view key) {
    const json::value* value = arguments.if_contains(key);
    if (!value || value->is_null()) return std::nullopt;
    return json_read::textFormOf(*value);
}

// The first record not in `before`, else the one whose id the argument names.
template <class T, class Id>
const T* touchedRecord(const QList<T>& records, const QSet<QString>& before,
                       const std::optional<QString>& argument, Id id) {
    for (const T& record : records)
        if (!before.contains(id(record))) return &record;
    if (argument)
        for (const T& record : records)
            if (id(record) == *argument) return &record;
    return nullptr;
}

}  // namespace

// ---- Progress --------------------------------------------------------------------------------

QStringList AssistantState::assistantProgressStagesFor(const QString& text) {
    static const QRegularExpression document =
        compiled(QStringLiteral(R"(\b(document|report|letter|proposal|quote|write|draft|format)\b)"));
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
    if (matches(verb, lower) && matches(subject, lower))
        return stages(QStringLiteral("Preparing a response"));
    if (text.trimmed().size() < 140) return {};
    return stages(QStringLiteral("Preparing a response"));
}

void AssistantState::startAssistantProgress(const QString& text) {
    assistantBusy_ = true;
    assistantProgressStages_ = assistantProgressStagesFor(text);
    assistantProgressIndex_ = 0;
    stopProgressTimer();
    if (!assistantProgressStages_.isEmpty()) {
        assistantProgressTimer_ = new QTimer(this);
        assistantProgressTimer_->setInterval(1500);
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

void AssistantState::stopAssistantProgress() {
    stopProgressTimer();
    assistantBusy_ = false;
    assistantProgressStages_.clear();
    assistantProgressIndex_ = 0;
    core_.notifyChanged(Change::Assistant);
}

void AssistantState::showActionProgress(const QString& actionName) {
    assistantProgressStages_ = {kUnderstanding, kChecking, assistantActionProgressLabel(actionName)};
    assistantProgressIndex_ = int(assistantProgressStages_.size()) - 1;
    core_.notifyChanged(Change::Assistant);
}

void AssistantState::setAssistantAction(std::optional<QString> name, json::object arguments) {
    assistantActionName_ = std::move(name);
    assistantActionArguments_ = std::move(arguments);
}

// ---- What the turn changed -------------------------------------------------------------------

AssistantState::TurnIds AssistantState::turnIds() const {
    const PellivaneState& state = core_.state();
    TurnIds ids;
    for (const JobItem& job : state.jobs()) ids.jobs.insert(job.id);
    for (const TeamSpace& team : state.teams()) {
        ids.teams.insert(team.id);
        for (const JobItem& job : team.jobs) ids.jobs.insert(job.id);
    }
    for (const ScheduleBlock& entry : state.sessions()) ids.sessions.insert(entry.id);
    for (const JobTemplate& form : state.templates()) ids.templates.insert(form.id);
    return ids;
}

json::object AssistantState::assistantOutcomeReview(const TurnIds& before) const {
    if (!assistantActionName_) return {};
    const QString& name = *assistantActionName_;
    const PellivaneState& state = core_.state();
    const json::object& arguments = assistantActionArguments_;

    if (name.contains(u"job") || name.contains(u"document")) {
        const QList<JobItem> jobs = mergedJobs(state);
        if (const JobItem* job = touchedRecord(jobs, before.jobs, argumentText(arguments, "job_id"),
                                               [](const JobItem& j) { return j.id; })) {
            json::object review;
            review.emplace("kind", "job");
            review.emplace("id", json_write::text(job->id));
            review.emplace("title", json_write::text(job->title));
            review.emplace("status", json_write::text(job->status));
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
        if (const ScheduleBlock* entry =
                touchedRecord(state.sessions(), before.sessions, argumentText(arguments, "schedule_id"),
                              [](const ScheduleBlock& s) { return s.id; })) {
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
        if (const JobTemplate* form =
                touchedRecord(state.templates(), before.templates, argumentText(arguments, "template_id"),
                              [](const JobTemplate& t) { return t.id; })) {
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
                touchedRecord(state.teams(), before.teams, argumentText(arguments, "team_id"),
                              [](const TeamSpace& t) { return t.id; })) {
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

AssistantState::ActivitySnapshot AssistantState::activitySnapshot() const {
    const PellivaneState& state = core_.state();
    ActivitySnapshot snapshot;
    const auto add = [&snapshot](const QString& kind, const QString& id, const QString& title,
                                 std::string data) {
        const QString key = kind + u':' + id;
        ActivityEntry entry{kind, id, title, std::move(data)};
        const auto found = snapshot.at.constFind(key);
        if (found != snapshot.at.constEnd()) {
            snapshot.entries[*found] = std::move(entry);
        } else {
            snapshot.at.insert(key, snapshot.entries.size());
            snapshot.entries.append(std::move(entry));
        }
    };
    const QString job = QStringLiteral("job");
    for (const JobItem& item : state.jobs()) add(job, item.id, item.title, json::serialize(item.toJson()));
    for (const TeamSpace& team : state.teams())
        for (const JobItem& item : team.jobs) add(job, item.id, item.title, json::serialize(item.toJson()));
    const QString schedule = QStringLiteral("schedule");
    for (const ScheduleBlock& entry : state.sessions())
        add(schedule, entry.id, entry.title, json::serialize(entry.toJson()));
    const QString form = QStringLiteral("template");
    for (const JobTemplate& item : state.templates())
        add(form, item.id, item.name, json::serialize(item.toJson()));
    const QString teamKind = QStringLiteral("team");
    for (const TeamSpace& team : state.teams()) {
        json::object data = team.toJson();
        data.erase("jobs");
        add(teamKind, team.id, team.name, json::serialize(data));
    }
    const QString contactKind = QStringLiteral("contact");
    for (const ContactChannel& contact : state.contactsState().contacts()) {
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
        data.emplace("messages",
                     json_write::recordList(state.contactsState().directMessages().value(contact.id)));
        add(contactKind, contact.id, contact.peerName, json::serialize(data));
    }
    return snapshot;
}

QList<json::object> AssistantState::activityChanges(const ActivitySnapshot& before) const {
    const ActivitySnapshot after = activitySnapshot();
    QList<json::object> changes;
    const auto record = [&changes](const ActivityEntry& entry, const char* change) {
        json::object o;
        o.reserve(4);
        o.emplace("kind", json_write::text(entry.kind));
        o.emplace("id", json_write::text(entry.id));
        o.emplace("title", json_write::text(entry.title));
        o.emplace("change", change);
        changes.append(std::move(o));
    };
    for (const ActivityEntry& old : before.entries) {
        const QString key = old.kind + u':' + old.id;
        const auto found = after.at.constFind(key);
        if (found == after.at.constEnd()) {
            record(old, "Deleted");
        } else if (after.entries[*found].data != old.data) {
            record(after.entries[*found], "Updated");
        }
    }
    for (const ActivityEntry& entry : after.entries)
        if (!before.at.contains(entry.kind + u':' + entry.id)) record(entry, "Created");
    return changes;
}

// ---- The turn --------------------------------------------------------------------------------

QCoro::Task<void> AssistantState::sendAssistant(QString text, QList<PellivaneAiAttachment> attachments) {
    text = text.trimmed();
    if (text.isEmpty() && attachments.isEmpty()) co_return;
    const PellivaneState& state = core_.state();
    if (assistantBusy_ || state.localResetInProgress() || state.localResetPending()) co_return;
    if (text.isEmpty())
        text = QStringLiteral("Please analyse the attached ") +
               (attachments.size() == 1 ? QStringLiteral("file") : QStringLiteral("files")) + u'.';

    // What the answer belongs to: a reply that comes back after a sign-out, an account switch
    // or a reset is not recorded, and nothing it proposes runs.
    const qint64 generation = core_.workspaceGeneration();
    const QString account = core_.accountEmail();
    const QPointer<AssistantState> self(this);
    const auto stillCurrent = [&] {
        return self && !core_.disposed() && core_.workspaceGeneration() == generation &&
               core_.accountEmail() == account;
    };

    assistantReplyLabel_ = kLocalLabel;
    const ActivitySnapshot before = activitySnapshot();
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

    const TurnIds idsBefore = turnIds();
    assistantActionName_.reset();
    assistantActionArguments_ = json::object();
    startAssistantProgress(text);
    auto progressEnds = qScopeGuard([self] {
        if (self) self->stopAssistantProgress();
    });

    const std::optional<PellivaneAiAction> pendingAction = assistantPendingAction_;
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
        assistantPendingAction_.reset();
        if (!attachments.isEmpty() && !assistantWantsGpt()) {
            assistantReplyLabel_ = kServiceNotice;
            answer = kFilesNeedOnline;
        } else if (assistantWantsGpt()) {
            std::optional<QString> unavailable;
            try {
                auto asking = assistantAiReply(text, attachments);
                answer = co_await asking;
            } catch (const PellivaneAiUnavailable& failure) {
                unavailable = failure.message();
            }
            if (!stillCurrent()) co_return;
            if (unavailable) {
                assistantModelId_.clear();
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
    if (!stillCurrent()) co_return;

    assistantContext_ = assistantContext_.remember(text);
    assistantJobId_ = assistantContext_.jobId;
    assistantSessionId_ = assistantContext_.sessionId;

    if (!assistantActionName_) {
        const PellivaneState& now = core_.state();
        const auto firstNew = [](const auto& records, const QSet<QString>& ids) -> std::optional<QString> {
            for (const auto& record : records)
                if (!ids.contains(record.id)) return record.id;
            return std::nullopt;
        };
        std::optional<QString> created = firstNew(now.jobs(), idsBefore.jobs);
        for (qsizetype i = 0; !created && i < now.teams().size(); ++i)
            created = firstNew(now.teams()[i].jobs, idsBefore.jobs);
        if (created) {
            setAssistantAction(QStringLiteral("create_job"), {{"job_id", json_write::text(*created)}});
        } else if ((created = firstNew(now.sessions(), idsBefore.sessions))) {
            setAssistantAction(QStringLiteral("create_schedule"),
                               {{"schedule_id", json_write::text(*created)}});
        } else if ((created = firstNew(now.templates(), idsBefore.templates))) {
            setAssistantAction(QStringLiteral("create_template"),
                               {{"template_id", json_write::text(*created)}});
        } else if ((created = firstNew(now.teams(), idsBefore.teams))) {
            setAssistantAction(QStringLiteral("create_team"), {{"team_id", json_write::text(*created)}});
        }
    }

    AssistantChatMessage reply;
    reply.id = makeId(u"chat");
    reply.role = QStringLiteral("assistant");
    reply.model = assistantReplyLabel_;
    reply.body = answer;
    reply.sentAt = RecordTime::now();
    if (assistantActionName_) {
        reply.progressStages = {kUnderstanding, kChecking,
                                assistantActionProgressLabel(*assistantActionName_)};
        reply.confirmationTitle = assistantOutcomeTitle(*assistantActionName_);
        reply.confirmationDetail = kConfirmedDetail;
    } else {
        reply.progressStages = assistantProgressStages_;
    }
    reply.reviewData = assistantOutcomeReview(idsBefore);
    reply.activityRecords = activityChanges(before);
    messages = assistantMessages_;
    messages.append(reply);
    assistantMessages_ = messages;

    if (!assistantPageVisible_ && state.authenticated() && !state.localResetInProgress() &&
        !state.localResetPending() && assistantReplyLabel_ != kServiceNotice)
        assistantRepliedWhileAway_ = true;
    syncCurrentAssistantConversation(true);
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
            try {
                if (!state) co_return;
                auto turn = state->assistantState().sendAssistant(std::move(text));
                co_await turn;
            } catch (const std::exception&) {}
        }(QPointer<PellivaneState>(this), question),
        this, [] {});
}
