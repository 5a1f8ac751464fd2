// The online assistant's side of a turn: the one-time registration of the network profile,
// the question with its recent conversation and the workspace snapshot, and what the reply
// leads to (an answer, a change made at once, a change that waits for a yes, or a refusal).

#include "assistant/assistant_state.h"

#include "assistant/assistant_action_executor.h"
#include "assistant/assistant_change_preview.h"
#include "assistant/assistant_labels.h"
#include "records/json_read.h"
#include "service/http_error.h"
#include "state/app_state.h"

#include <QPointer>
#include <QRegularExpression>

#include <boost/json.hpp>

namespace json = boost::json;

namespace {

// These sentences are thrown as the text of PellivaneAiUnavailable, except kCannotPerform, which
// is returned as an ordinary reply.
const QString kUnavailable = QStringLiteral("Brelt AI is unavailable.");
const QString kNotReached = QStringLiteral("Brelt AI could not be reached.");
const QString kOffline = QStringLiteral("Brelt is offline.");
const QString kUnusable = QStringLiteral("Brelt AI returned an unusable response.");
const QString kDiscarded = QStringLiteral("Discarded response because the active workspace changed.");
const QString kCannotPerform =
    QStringLiteral("I cannot safely perform that action in Brelt. Nothing was changed.");

// The first and the last of these count messages; the four between them count UTF-16 units of one
// text. With 32 messages clipped at 12,000 units, a conversation carries at most 384,000 units
// plus the truncation markers.
constexpr qsizetype kConversationWindow = 32;
constexpr qsizetype kMessageLimit = 12'000;
constexpr qsizetype kDescriptionLimit = 4'000;
constexpr qsizetype kDocumentLimit = 16'000;
constexpr qsizetype kTeamMessageLimit = 2'000;
constexpr qsizetype kTeamMessages = 20;

// The action names accepted from a reply; any other name is answered with kCannotPerform. A new
// action must be listed here before assistantAiReply lets it through, while its row in the label
// table is optional.
const QStringList kActionNames = {"create_job",
                                  "update_job",
                                  "delete_job",
                                  "create_schedule",
                                  "update_schedule",
                                  "delete_schedule",
                                  "create_template",
                                  "update_template",
                                  "create_template_category",
                                  "duplicate_template",
                                  "delete_template",
                                  "attach_template",
                                  "detach_template",
                                  "append_job_document",
                                  "replace_job_document",
                                  "clear_job_document",
                                  "set_job_template_values",
                                  "create_team",
                                  "update_team",
                                  "delete_team",
                                  "invite_team_member",
                                  "send_direct_message",
                                  "create_contact_invitation",
                                  "request_contact_by_code",
                                  "request_team_join",
                                  "send_team_message"};

// What goes into the workspace snapshot, copied on the UI thread (the lists share their data,
// so the copy is cheap) and turned into JSON on a worker.
struct AppDataSource {
    RecordTime generatedAt;
    QString profileName;
    QString profileEmail;
    QString weekStartsOn;
    bool showWeekends = true;
    int scheduleStartHour = 0;
    int scheduleEndHour = 0;
    QString defaultPrivacy;
    json::object context;
    QStringList memories;
    QList<JobItem> jobs;
    QList<TeamSpace> teams;
    QStringList templateCategories;
    QList<ScheduleBlock> sessions;
    QList<JobTemplate> templates;
    QList<ContactChannel> contacts;
};

// A missing date becomes an explicit null, so the key is present for every job.
json::value optionalDate(const std::optional<RecordTime>& time) {
    return time ? json_write::text(time->toIso()) : json::value(nullptr);
}

// The two long texts are clipped with a visible marker, so a cut text can be told from a short
// one. The reserve equals the number of keys; keep it in step when adding one, though a wrong
// number costs only an extra allocation.
json::object jobObject(const JobItem& job) {
    json::object o;
    o.reserve(18);
    o.emplace("id", json_write::text(job.id));
    o.emplace("title", json_write::text(job.title));
    o.emplace("description", json_write::text(assistantClip(job.description, kDescriptionLimit)));
    o.emplace("status", json_write::text(job.status));
    o.emplace("dueDate", optionalDate(job.dueDate));
    o.emplace("origin", json_write::text(job.origin));
    // Null means that no price is set, which stays distinct from a price of 0.
    o.emplace("price", job.price ? json::value(*job.price) : json::value(nullptr));
    o.emplace("priority", json_write::text(job.priority));
    o.emplace("templateIds", json_write::textList(job.templateIds));
    o.emplace("templateValues", job.values);
    o.emplace("documentStarted", job.documentStarted);
    o.emplace("documentBody", json_write::text(assistantClip(job.documentBody, kDocumentLimit)));
    o.emplace("assigneeNames", json_write::textList(job.assigneeNames));
    o.emplace("assigneeEmails", json_write::textList(job.assigneeEmails));
    o.emplace("teamId", json_write::optionalText(job.teamId));
    o.emplace("teamName", json_write::optionalText(job.teamName));
    o.emplace("createdAt", optionalDate(job.createdAt));
    o.emplace("updatedAt", optionalDate(job.updatedAt));
    return o;
}

json::object scheduleObject(const ScheduleBlock& entry) {
    json::object o;
    o.reserve(8);
    o.emplace("id", json_write::text(entry.id));
    o.emplace("title", json_write::text(entry.title));
    o.emplace("date", json_write::text(entry.date.toIso()));
    o.emplace("startMinutes", entry.startMinutes);
    o.emplace("durationMinutes", entry.durationMinutes);
    o.emplace("location", json_write::text(entry.location));
    o.emplace("type", json_write::text(entry.type));
    o.emplace("visibility", json_write::text(entry.visibility));
    return o;
}

json::object templateObject(const JobTemplate& form) {
    json::object o;
    o.reserve(5);
    o.emplace("id", json_write::text(form.id));
    o.emplace("name", json_write::text(form.name));
    o.emplace("description", json_write::text(form.description));
    o.emplace("category", json_write::text(form.category));
    json::array sections;
    sections.reserve(std::size_t(form.sections.size()));
    for (const JobTemplateSection& section : form.sections) {
        json::object s;
        s.reserve(4);
        s.emplace("id", json_write::text(section.id));
        s.emplace("title", json_write::text(section.title));
        s.emplace("numbered", section.numbered);
        // The stored field form: the same keys, follow-ups in the same form.
        json::array fields;
        fields.reserve(std::size_t(section.fields.size()));
        for (const JobTemplateField& field : section.fields) fields.emplace_back(field.toJson());
        s.emplace("fields", std::move(fields));
        sections.emplace_back(std::move(s));
    }
    o.emplace("sections", std::move(sections));
    return o;
}

// The team's jobs go in as ids only, because buildAppData puts their full objects into the
// snapshot's "jobs" list. Files are described by their name, size and lock state, without their
// content.
json::object teamObject(const TeamSpace& team) {
    json::object o;
    o.reserve(8);
    o.emplace("id", json_write::text(team.id));
    o.emplace("name", json_write::text(team.name));
    o.emplace("description", json_write::text(team.description));
    o.emplace("ownerEmail", json_write::text(team.ownerEmail));
    json::array members;
    for (const TeamMember& member : team.members) {
        json::object m;
        m.reserve(5);
        m.emplace("id", json_write::text(member.id));
        m.emplace("name", json_write::text(member.name));
        m.emplace("email", json_write::text(member.email));
        m.emplace("role", json_write::text(member.role));
        m.emplace("status", json_write::text(member.status));
        members.emplace_back(std::move(m));
    }
    o.emplace("members", std::move(members));
    json::array jobIds;
    for (const JobItem& job : team.jobs) jobIds.emplace_back(json_write::text(job.id));
    o.emplace("jobIds", std::move(jobIds));
    json::array recent;
    // Starts at the last 20 messages: with 50 the loop runs from 30 to 49. With 5 the difference
    // is -15, which max raises to 0, as a negative index would be out of range. The messages keep
    // their list order.
    for (qsizetype i = std::max<qsizetype>(0, team.messages.size() - kTeamMessages); i < team.messages.size();
         ++i) {
        const TeamMessage& message = team.messages[i];
        json::object m;
        m.reserve(3);
        m.emplace("sender", json_write::text(message.sender));
        m.emplace("body", json_write::text(assistantClip(message.body, kTeamMessageLimit)));
        m.emplace("sentAt", json_write::text(message.sentAt.toIso()));
        recent.emplace_back(std::move(m));
    }
    o.emplace("recentMessages", std::move(recent));
    json::array files;
    for (const TeamFile& file : team.files) {
        json::object f;
        f.reserve(5);
        f.emplace("id", json_write::text(file.id));
        f.emplace("name", json_write::text(file.name));
        f.emplace("size", file.size);
        f.emplace("addedBy", json_write::text(file.addedBy));
        f.emplace("locked", file.locked);
        files.emplace_back(std::move(f));
    }
    o.emplace("files", std::move(files));
    return o;
}

// Reads the copied source alone and touches no application state, which is what lets it run away
// from the UI thread. Keep it that way when adding a key: put the value into AppDataSource first.
json::object buildAppData(const AppDataSource& source) {
    json::object data;
    data.reserve(11);
    // Local time without a zone suffix.
    data.emplace("generatedAt", json_write::text(source.generatedAt.toLocal().toIso()));
    data.emplace("profile", json::object{{"name", json_write::text(source.profileName)},
                                         {"email", json_write::text(source.profileEmail)}});
    json::object preferences;
    preferences.reserve(5);
    preferences.emplace("weekStartsOn", json_write::text(source.weekStartsOn));
    preferences.emplace("showWeekends", source.showWeekends);
    preferences.emplace("scheduleStartHour", source.scheduleStartHour);
    preferences.emplace("scheduleEndHour", source.scheduleEndHour);
    preferences.emplace("defaultPrivacy", json_write::text(source.defaultPrivacy));
    data.emplace("preferences", std::move(preferences));
    data.emplace("currentContext", source.context);
    data.emplace("memories", json_write::textList(source.memories));

    // The user's jobs, then every team's jobs; a job already present is replaced in its place.
    json::array jobs;
    // Maps a job id to its position in the array. Positions are kept rather than pointers, because
    // the array may move its elements once the team jobs outgrow the space reserved for the user's
    // own.
    QHash<QString, std::size_t> at;
    const auto addJob = [&](const JobItem& job) {
        const auto found = at.constFind(job.id);
        if (found != at.constEnd()) {
            // The later copy wins: own jobs A and B followed by a team's B and C give A, the
            // team's B, then C.
            jobs[*found] = jobObject(job);
        } else {
            // Noted before the append, while the size is still the index that the new job will
            // get.
            at.insert(job.id, jobs.size());
            jobs.emplace_back(jobObject(job));
        }
    };
    jobs.reserve(std::size_t(source.jobs.size()));
    for (const JobItem& job : source.jobs) addJob(job);
    for (const TeamSpace& team : source.teams)
        for (const JobItem& job : team.jobs) addJob(job);
    data.emplace("jobs", std::move(jobs));
    data.emplace("templateCategories", json_write::textList(source.templateCategories));
    json::array schedule;
    schedule.reserve(std::size_t(source.sessions.size()));
    for (const ScheduleBlock& entry : source.sessions) schedule.emplace_back(scheduleObject(entry));
    data.emplace("schedule", std::move(schedule));
    json::array templates;
    templates.reserve(std::size_t(source.templates.size()));
    for (const JobTemplate& form : source.templates) templates.emplace_back(templateObject(form));
    data.emplace("templates", std::move(templates));
    json::array teams;
    for (const TeamSpace& team : source.teams) teams.emplace_back(teamObject(team));
    data.emplace("teams", std::move(teams));
    json::array contacts;
    for (const ContactChannel& contact : source.contacts) {
        json::object c;
        c.reserve(4);
        c.emplace("id", json_write::text(contact.id));
        c.emplace("name", json_write::text(contact.peerName));
        c.emplace("email", json_write::text(contact.peerEmail));
        c.emplace("status", json_write::text(contact.status));
        contacts.emplace_back(std::move(c));
    }
    data.emplace("contacts", std::move(contacts));
    return data;
}

}  // namespace

// The whole trimmed text has to be a greeting, followed by nothing but !, ?, full stops or spaces:
// "Hi there!" matches, "Hi, add a job" does not. The optional second word is accepted only after
// hi, hello or hey. The expression is compiled once and reused by later calls.
bool AssistantState::isStandaloneAssistantGreeting(const QString& text) {
    static const QRegularExpression greeting(
        QStringLiteral("^(?:(?:hi|hello|hey)(?: there| pellivane| trusko| vimra)?|good "
                       "(?:morning|afternoon|evening)|thanks|thank you|how are you)[!?.\\s]*$"),
        QRegularExpression::CaseInsensitiveOption);
    return greeting.match(text.trimmed()).hasMatch();
}

bool AssistantState::isAssistantActionName(const QString& name) { return kActionNames.contains(name); }

// Built on first use with the service address the state holds at that moment, then reused by later
// turns.
PellivaneRemoteAiGateway& AssistantState::assistantGateway() {
    if (!assistantGateway_) assistantGateway_.emplace(core_.state().serviceBaseUrl());
    return *assistantGateway_;
}

// Copies what the snapshot needs now and returns a function that builds the JSON when called. That
// function owns its copies and refers neither to this object nor to the state, so later changes to
// the workspace do not show in it.
std::function<json::object()> AssistantState::assistantAppData() const {
    const PellivaneState& state = core_.state();
    AppDataSource source;
    source.generatedAt = RecordTime::now();
    source.profileName = state.profile().displayLabel();
    source.profileEmail = state.profile().email;
    source.weekStartsOn = state.settingsState().weekStartsOn();
    source.showWeekends = state.settingsState().showWeekends();
    source.scheduleStartHour = state.settingsState().scheduleStartHour();
    source.scheduleEndHour = state.settingsState().scheduleEndHour();
    source.defaultPrivacy = state.settingsState().defaultPrivacy();
    source.context = assistantContext_.toJson();
    source.memories = assistantMemories_;
    source.jobs = state.jobs();
    source.teams = state.teams();
    source.templateCategories = state.templateCategories();
    source.sessions = state.sessions();
    source.templates = state.templates();
    source.contacts = state.contactsState().contacts();
    return [source = std::move(source)] { return buildAppData(source); };
}

// Returns at once when the profile is already registered. The failures caught here all leave as
// PellivaneAiUnavailable, so the caller has one type to deal with; a throw from inside one handler
// is not caught by the handlers next to it.
QCoro::Task<void> AssistantState::ensureAssistantNetworkProfile() {
    ServiceClient& client = core_.state().serviceClient();
    if (client.networkProfileRegistered()) co_return;
    try {
        auto registering = client.registerNetworkProfile();
        co_await registering;
    } catch (const ServiceUnreachableError& error) {
        // No connection at all: the same sentence as an unreachable assistant, so the offline
        // assistant can take over whether or not the profile was registered before.
        if (error.message().startsWith(u"Brelt is offline")) throw PellivaneAiUnavailable(kOffline);
        // Told apart from the offline case only by the opening words of the message, so rewording
        // that message where it is raised would bring the offline case here.
        throw PellivaneAiUnavailable(kNotReached);
    } catch (const HttpError&) {
        throw PellivaneAiUnavailable(kNotReached);
    } catch (const std::exception&) {
        // Handlers are tried in order, so this broadest one has to stay last or it could take the
        // cases above it.
        throw PellivaneAiUnavailable(kUnusable);
    }
}

// Failures leave as exceptions, while refusals are returned as ordinary replies. The text
// parameter only feeds the greeting check: what goes to the service is the conversation from
// assistantMessages_, so the question must already be there when this is called. The parameters
// are taken by value because the coroutine still needs them after it has been suspended.
QCoro::Task<QString> AssistantState::assistantAiReply(QString text,
                                                      QList<PellivaneAiAttachment> attachments) {
    if (!core_.state().authenticated()) throw PellivaneAiUnavailable(kUnavailable);
    // Noted before the first wait and compared after the registration and again after the reply,
    // since a reply belongs to the workspace and account that asked for it.
    const qint64 generation = core_.workspaceGeneration();
    const QString account = core_.accountEmail();
    const QPointer<AssistantState> self(this);
    // self is tested first because the other conditions read members of this object, which may be
    // gone when the coroutine resumes; the short circuit then keeps them from being read.
    const auto stale = [&] {
        return !self || core_.disposed() || core_.workspaceGeneration() != generation ||
               core_.accountEmail() != account;
    };

    auto registering = ensureAssistantNetworkProfile();
    co_await registering;
    // Without this check, a workspace switched during registration would have its data sent for a
    // question asked in the previous one.
    if (stale()) throw PellivaneAiUnavailable(kDiscarded);

    const PellivaneState& state = core_.state();
    json::array conversation;
    // The window counts messages of every role, and the loop then drops those that are neither
    // user nor assistant, so fewer than 32 may be sent. With 40 messages it starts at index 8.
    const qsizetype from = std::max<qsizetype>(0, assistantMessages_.size() - kConversationWindow);
    for (qsizetype i = from; i < assistantMessages_.size(); ++i) {
        const AssistantChatMessage& message = assistantMessages_[i];
        if (message.role != u"user" && message.role != u"assistant") continue;
        conversation.emplace_back(
            json::object{{"role", json_write::text(message.role)},
                         {"content", json_write::text(assistantClip(message.body, kMessageLimit))}});
    }
    // A copy, so that picking velmo for a bare greeting holds for this turn only and leaves the
    // saved preference on auto. An explicit choice of model is kept, and a greeting with
    // attachments stays on auto.
    QString modelPreference = assistantModelPreference_;
    if (modelPreference == u"auto" && attachments.isEmpty() && isStandaloneAssistantGreeting(text))
        modelPreference = QStringLiteral("velmo");

    // assistantAppData() copies the state before the wait, so the snapshot and the conversation
    // describe the same moment.
    auto responding = assistantGateway().respond(assistantAppData(), attachments, std::move(conversation),
                                                 state.profile().email, modelPreference, state.personalCode(),
                                                 state.personalCodeToken());
    const PellivaneAiTurn turn = co_await responding;
    if (stale()) throw PellivaneAiUnavailable(kDiscarded);

    // Set only after the second check, so a discarded reply leaves the status and the labels as
    // they were.
    assistantServiceStatus_ = QStringLiteral("online");
    assistantModelId_ = turn.model;
    assistantReplyLabel_ =
        turn.model.isEmpty() ? QStringLiteral("Online AI \u00b7 model unreported") : turn.model;
    if (!turn.action) co_return turn.reply;
    // An unknown name ends the turn before anything looks up its target, and an action already
    // waiting for an answer stays as it was.
    if (!isAssistantActionName(turn.action->name)) co_return kCannotPerform;
    // The model's text is never shown beside a change, but the service's word that it left
    // some of the proposed changes out is.
    const QString dropped = turn.changesDropped ? turn.reply : QString();
    const auto withDropped = [&dropped](const QString& answer) {
        return dropped.isEmpty() ? answer : answer + QStringLiteral("\n\n") + dropped;
    };
    // A change naming a record that is not here, or a team the person is not on, is refused
    // now: a preview of it would name nothing real and a yes could not make it.
    if (const auto refusal = assistantActionRefusal(core_.state(), *turn.action)) co_return *refusal;
    // Whether to ask first depends on the action and on the record it targets, so the target is
    // looked up in the state as it is now, after the wait.
    if (!requiresConfirmation(*turn.action, assistantActionTarget(core_.state(), *turn.action))) {
        auto executing = executeAssistantAiAction(*turn.action);
        co_return withDropped(co_await executing);
    }
    // Nothing in the workspace is changed on this path. The action is only kept, and it takes the
    // place of one still waiting from an earlier turn.
    assistantPendingAction_ = turn.action;
    // Each non-empty line of the preview becomes one list item, so the lines "Title: A" and
    // "Status: Done" turn into "- Title: A" and "- Status: Done".
    QStringList lines;
    for (const QString& line : assistantChangePreview(*turn.action).split(u'\n', Qt::SkipEmptyParts))
        lines.append(QStringLiteral("- ") + line);
    co_return withDropped(
        QStringLiteral("Please review these changes before I apply them:\n\n") + lines.join(u'\n') +
        QStringLiteral("\n\nplease confirm with \u201cyes\u201d or cancel with \u201cno\u201d."));
}
