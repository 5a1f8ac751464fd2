/*
 * Turns the assistant's records into Boost.JSON objects and back, and decides which proposed
 * changes wait for a yes. Each fromJson picks fields out of a parsed object through the json_read
 * helpers, and the matching toJson writes the same keys, so a key renamed on one side alone loses
 * its field on the next load. Conversations hold messages, which in turn hold attachments. The
 * conversation and the dialogue context are edited by copyWith and remember, which return an
 * altered copy that the caller has to keep; the original stays as it was.
 */
#include "records/assistant_records.h"

#include "records/json_read.h"

#include <QStringList>

using namespace json_read;

// ---- AssistantAttachment ---------------------------------------------------------------------

AssistantAttachment AssistantAttachment::fromJson(const value& json) {
    const object& o = requireMap(json, "attachment");
    AssistantAttachment attachment;
    attachment.name = textForm(o, "name", QStringLiteral("Attachment"));
    attachment.path = textForm(o, "path", QString());
    attachment.mimeType = textForm(o, "mimeType", QStringLiteral("application/octet-stream"));
    attachment.sizeBytes = wholeNumberOr(o, "sizeBytes", 0);
    return attachment;
}

object AssistantAttachment::toJson() const {
    using json_write::text;
    object o;
    o.reserve(4);
    o.emplace("name", text(name));
    o.emplace("path", text(path));
    o.emplace("mimeType", text(mimeType));
    o.emplace("sizeBytes", sizeBytes);
    return o;
}

// ---- AssistantChatMessage --------------------------------------------------------------------

AssistantChatMessage AssistantChatMessage::fromJson(const value& json) {
    const object& o = requireMap(json, "assistant message");
    AssistantChatMessage message;
    message.id = strictText(o, "id");
    message.role = strictText(o, "role");
    message.model = textOr(o, "model", QString());
    message.body = strictText(o, "body");
    message.sentAt = strictDate(o, "sentAt");
    message.progressStages = textList(o, "progressStages");
    message.reviewData = map(o, "reviewData");
    // Unlike the attachments below, one bad entry here spoils the whole message: [{}, 5] ends in
    // failKind at the second entry, while the same list under attachments gives one attachment
    // with default values and no error.
    if (const array* records = listOrNull(o, "activityRecords")) {
        message.activityRecords.reserve(static_cast<qsizetype>(records->size()));
        for (const value& record : *records) {
            if (!record.is_object()) failKind("activityRecords", "a list of maps");
            message.activityRecords.append(record.get_object());
        }
    }
    message.confirmationTitle = textOr(o, "confirmationTitle", QString());
    message.confirmationDetail = textOr(o, "confirmationDetail", QString());
    if (const array* attachments = listOrNull(o, "attachments")) {
        for (const value& attachment : *attachments)
            if (attachment.is_object()) message.attachments.append(AssistantAttachment::fromJson(attachment));
    }
    return message;
}

object AssistantChatMessage::toJson() const {
    using namespace json_write;
    // Built as a local list first so that it can be moved into the object below instead of being
    // copied a second time. The records themselves are copied, because the message keeps its own.
    array records;
    records.reserve(static_cast<std::size_t>(activityRecords.size()));
    for (const object& record : activityRecords) records.emplace_back(record);
    object o;
    o.reserve(11);
    o.emplace("id", text(id));
    o.emplace("role", text(role));
    o.emplace("model", text(model));
    o.emplace("body", text(body));
    o.emplace("sentAt", date(sentAt));
    o.emplace("progressStages", textList(progressStages));
    o.emplace("reviewData", reviewData);
    o.emplace("activityRecords", std::move(records));
    o.emplace("confirmationTitle", text(confirmationTitle));
    o.emplace("confirmationDetail", text(confirmationDetail));
    o.emplace("attachments", recordList(attachments));
    return o;
}

// ---- AssistantConversation -------------------------------------------------------------------

AssistantConversation AssistantConversation::fromJson(const value& json) {
    const object& o = requireMap(json, "assistant conversation");
    AssistantConversation conversation;
    conversation.id = strictText(o, "id");
    conversation.title = textOr(o, "title", QStringLiteral("New conversation"));
    conversation.createdAt = dateBOrNow(o, "createdAt");
    conversation.updatedAt = dateBOrNow(o, "updatedAt");
    conversation.messages = recordList<AssistantChatMessage>(o, "messages");
    return conversation;
}

object AssistantConversation::toJson() const {
    using namespace json_write;
    object o;
    o.reserve(5);
    o.emplace("id", text(id));
    o.emplace("title", text(title));
    o.emplace("createdAt", date(createdAt));
    o.emplace("updatedAt", date(updatedAt));
    o.emplace("messages", recordList(messages));
    return o;
}

// Starts from a full copy and overwrites only what is given, so id and createdAt cannot change
// here. updatedAt also stays unless the caller passes one, unlike JobItem::copyWith, which stamps
// the current time. Given messages replace the whole list: to add one, pass the old messages plus
// the new.
AssistantConversation AssistantConversation::copyWith(const Changes& c) const {
    AssistantConversation copy = *this;
    if (c.title) copy.title = *c.title;
    if (c.updatedAt) copy.updatedAt = *c.updatedAt;
    if (c.messages) copy.messages = *c.messages;
    return copy;
}

// ---- LocalAssistantContext -------------------------------------------------------------------

LocalAssistantContext LocalAssistantContext::fromJson(const value& json) {
    const object& o = requireMap(json, "assistant context");
    LocalAssistantContext context;
    context.jobId = optionalText(o, "jobId");
    context.sessionId = optionalText(o, "sessionId");
    context.memberId = optionalText(o, "memberId");
    context.teamId = optionalText(o, "teamId");
    context.templateId = optionalText(o, "templateId");
    context.documentJobId = optionalText(o, "documentJobId");
    context.pendingIntent = optionalText(o, "pendingIntent");
    context.pendingMissing = optionalText(o, "pendingMissing");
    context.pendingSource = optionalText(o, "pendingSource");
    context.clarificationKey = optionalText(o, "clarificationKey");
    context.clarificationAttempts = wholeNumberOr(o, "clarificationAttempts", 0);
    // A stored list longer than kRecentLimit is not cut here; toJson() and remember() do that.
    context.recent = textList(o, "recent");
    return context;
}

object LocalAssistantContext::toJson() const {
    using namespace json_write;
    object o;
    o.reserve(12);
    o.emplace("jobId", optionalText(jobId));
    o.emplace("sessionId", optionalText(sessionId));
    o.emplace("memberId", optionalText(memberId));
    o.emplace("teamId", optionalText(teamId));
    o.emplace("templateId", optionalText(templateId));
    o.emplace("documentJobId", optionalText(documentJobId));
    o.emplace("pendingIntent", optionalText(pendingIntent));
    o.emplace("pendingMissing", optionalText(pendingMissing));
    o.emplace("pendingSource", optionalText(pendingSource));
    o.emplace("clarificationKey", optionalText(clarificationKey));
    o.emplace("clarificationAttempts", clarificationAttempts);
    // The newest phrases are the ones worth keeping, as remember() does.
    o.emplace("recent", textList(recent.size() > kRecentLimit ? recent.last(kRecentLimit) : recent));
    return o;
}

// Works in two passes, given values first and the clear switches after them, which is what lets a
// switch win when both are set: with jobId "j2" and clearJob together, the copy ends with no job.
// An absent value means "keep", so a field without a switch, such as teamId, can be replaced here
// but not made absent.
LocalAssistantContext LocalAssistantContext::copyWith(const Changes& c) const {
    LocalAssistantContext copy = *this;
    if (c.jobId) copy.jobId = c.jobId;
    if (c.sessionId) copy.sessionId = c.sessionId;
    if (c.memberId) copy.memberId = c.memberId;
    if (c.teamId) copy.teamId = c.teamId;
    if (c.templateId) copy.templateId = c.templateId;
    if (c.documentJobId) copy.documentJobId = c.documentJobId;
    if (c.pendingIntent) copy.pendingIntent = c.pendingIntent;
    if (c.pendingMissing) copy.pendingMissing = c.pendingMissing;
    if (c.pendingSource) copy.pendingSource = c.pendingSource;
    if (c.clarificationKey) copy.clarificationKey = c.clarificationKey;
    if (c.clarificationAttempts) copy.clarificationAttempts = *c.clarificationAttempts;
    if (c.recent) copy.recent = *c.recent;
    if (c.clearJob) copy.jobId.reset();
    if (c.clearSession) copy.sessionId.reset();
    // The count goes back to 0 along with the four texts, even when the same call gives one: a
    // clarificationAttempts of 2 was copied above and is overwritten here. The recent phrases are
    // left alone.
    if (c.clearPending) {
        copy.pendingIntent.reset();
        copy.pendingMissing.reset();
        copy.pendingSource.reset();
        copy.clarificationKey.reset();
        copy.clarificationAttempts = 0;
    }
    return copy;
}

LocalAssistantContext LocalAssistantContext::remember(const QString& phrase) const {
    LocalAssistantContext copy = *this;
    // Shares its data with `recent` until the append detaches it, so this object's own phrases do
    // not change. An empty or repeated phrase is added like any other.
    QList<QString> recentPhrases = recent;
    recentPhrases.append(phrase);
    // QList::last(n) needs at least n elements, so the size is tested first. With 12 phrases
    // stored, the append makes 13 and last(12) drops the oldest; with 5 stored, all 6 stay.
    if (recentPhrases.size() > kRecentLimit) recentPhrases = recentPhrases.last(kRecentLimit);
    copy.recent = recentPhrases;
    return copy;
}

// ---- LocalAssistantCorrection ----------------------------------------------------------------

LocalAssistantCorrection LocalAssistantCorrection::fromJson(const value& json) {
    const object& o = requireMap(json, "assistant correction");
    LocalAssistantCorrection correction;
    correction.id = textOr(o, "id", QString());
    correction.phrase = textOr(o, "phrase", QString());
    correction.normalizedPhrase = textOr(o, "normalizedPhrase", QString());
    correction.intent = textOr(o, "intent", QStringLiteral("conversation"));
    correction.createdAt = dateAOrNow(o, "createdAt");
    return correction;
}

object LocalAssistantCorrection::toJson() const {
    using json_write::text;
    object o;
    o.reserve(5);
    o.emplace("id", text(id));
    o.emplace("phrase", text(phrase));
    o.emplace("normalizedPhrase", text(normalizedPhrase));
    o.emplace("intent", text(intent));
    o.emplace("createdAt", json_write::date(createdAt));
    return o;
}

// ---- PellivaneAiAction -----------------------------------------------------------------------

PellivaneAiAction PellivaneAiAction::fromJson(const value& json) {
    PellivaneAiAction action;
    // A reply that is not an object gives an action with an empty name and no arguments.
    // requiresConfirmation answers false for it, because no rule there matches an empty name.
    if (!json.is_object()) return action;
    const object& o = json.get_object();
    action.name = textForm(o, "name", QString());
    // if_contains returns a null pointer for a missing key. Arguments that are missing, null or of
    // another kind leave the object empty instead of failing the read.
    if (const value* arguments = o.if_contains("arguments"); arguments && arguments->is_object())
        action.arguments = arguments->get_object();
    return action;
}

object PellivaneAiAction::toJson() const {
    object o;
    o.reserve(2);
    o.emplace("name", json_write::text(name));
    o.emplace("arguments", arguments);
    return o;
}

// The first rule that matches decides: names that wait in every case, then changes to a shared
// job, then names whose arguments matter. For attach_template the answer is true on a shared job
// and false on any other, as no later rule mentions it. Names are compared exactly, letter case
// included.
bool PellivaneAiAction::requiresConfirmation(const PellivaneAiActionTarget& target) const {
    static const QStringList kAlways = {QStringLiteral("delete_job"),
                                        QStringLiteral("delete_schedule"),
                                        QStringLiteral("delete_template"),
                                        QStringLiteral("delete_team"),
                                        QStringLiteral("detach_template"),
                                        QStringLiteral("replace_job_document"),
                                        QStringLiteral("clear_job_document"),
                                        QStringLiteral("create_contact_invitation"),
                                        QStringLiteral("request_contact_by_code"),
                                        QStringLiteral("request_team_join"),
                                        QStringLiteral("invite_team_member"),
                                        QStringLiteral("send_direct_message"),
                                        QStringLiteral("send_team_message"),
                                        QStringLiteral("create_team"),
                                        QStringLiteral("update_team")};
    if (kAlways.contains(name)) return true;
    // Whatever the arguments say, a change to a shared job is posted to everyone who shares it.
    static const QStringList kJobChanges = {
        QStringLiteral("update_job"), QStringLiteral("append_job_document"),
        QStringLiteral("set_job_template_values"), QStringLiteral("attach_template")};
    if (target.sharedJob && kJobChanges.contains(name)) return true;
    // An argument counts only when it carries something: a missing key, null, or text that is
    // blank after trimming is treated as not given. So update_job with a team_id of spaces and no
    // status does not wait, unless the job is shared.
    const auto given = [this](std::string_view key) {
        const value* v = arguments.if_contains(key);
        return v && !v->is_null() && !textFormOf(*v).trimmed().isEmpty();
    };
    // The key's presence is enough here, whatever its value: null or an empty list under sections
    // still waits, while given() would pass over the null.
    if (name == u"update_template") return arguments.contains("sections");
    // Moving a job to a team shows it to that team; a status change can complete it.
    if (name == u"update_job") return given("team_id") || given("status");
    if (name == u"create_job") return given("team_id");
    // A name that no rule above mentions ends here and does not wait, so a new action that needs
    // the person's yes has to be added to one of the rules.
    return false;
}
