/*
 * Maps jobs and their audit entries between JSON and structs, makes edited copies of a job, and
 * translates its status word into an enum and a label. Reading a job also reads its nested
 * template snapshots and audit trail, and accepts a single-template field that writing never
 * produces. Edits go through copyWith, which returns a new job and leaves the source alone. The
 * status stays plain text in the record and is interpreted only when jobStatusOf is called, so an
 * unknown word survives being read and written back.
 */
#include "records/job_records.h"

#include "records/json_read.h"

using namespace json_read;

namespace {

// The few words that nearly every job and audit entry holds (a status, an origin, a priority,
// a review state, what an entry records). Read as the program's own constants, a workspace of
// 100,000 jobs does not keep 100,000 copies of "ready".
QString commonWord(QString text) {
    // QStringLiteral keeps its characters in the program's own data, and copies of a QString share
    // them. A match therefore returns a string with no heap text of its own, and the freshly
    // parsed one is released.
    static const QString words[] = {
        QStringLiteral("ready"),        QStringLiteral("active"),
        QStringLiteral("archived"),     QStringLiteral("self"),
        QStringLiteral("personal"),     QStringLiteral("sent"),
        QStringLiteral("received"),     QStringLiteral("team"),
        QStringLiteral("normal"),       QStringLiteral("low"),
        QStringLiteral("high"),         QStringLiteral("urgent"),
        QStringLiteral("not_required"), QStringLiteral("pending"),
        QStringLiteral("approved"),     QStringLiteral("changes_requested"),
        QStringLiteral("created"),      QStringLiteral("updated"),
        QStringLiteral("started"),      QStringLiteral("submitted"),
        QStringLiteral("completed"),
    };
    // The longest word in the table, "changes_requested", has 17 characters, so longer text cannot
    // match and skips the search. Adding a longer word means raising this limit, or it would never
    // be found.
    if (text.size() > 17) return text;
    for (const QString& word : words)
        if (word == text) return word;
    return text;
}

}  // namespace

// ---- JobAuditEntry ---------------------------------------------------------------------------

JobAuditEntry JobAuditEntry::fromJson(const value& json) {
    const object& o = requireMap(json, "audit entry");
    JobAuditEntry entry;
    entry.id = textForm(o, "id", QString());
    entry.action = commonWord(textForm(o, "action", QStringLiteral("updated")));
    entry.actorName = textForm(o, "actorName", QStringLiteral("Brelt user"));
    entry.actorEmail = textForm(o, "actorEmail", QString());
    entry.details = textForm(o, "details", QString());
    entry.createdAt = dateBOrNow(o, "createdAt");
    return entry;
}

object JobAuditEntry::toJson() const {
    object o;
    o.reserve(6);
    o.emplace("id", json_write::text(id));
    o.emplace("action", json_write::text(action));
    o.emplace("actorName", json_write::text(actorName));
    o.emplace("actorEmail", json_write::text(actorEmail));
    o.emplace("details", json_write::text(details));
    o.emplace("createdAt", json_write::date(createdAt));
    return o;
}

// ---- JobItem ---------------------------------------------------------------------------------

JobItem JobItem::fromJson(const value& json) {
    const object& o = requireMap(json, "job");
    JobItem job;
    job.id = strictText(o, "id");
    job.title = strictText(o, "title");
    job.description = textOr(o, "description", QString());
    job.status = commonWord(textOr(o, "status", QStringLiteral("ready")));
    job.dueDate = dateA(o, "dueDate");
    job.origin = commonWord(textOr(o, "origin", QStringLiteral("self")));
    job.price = number(o, "price");
    job.priority = commonWord(textOr(o, "priority", QStringLiteral("normal")));
    job.counterpartyName = optionalText(o, "counterpartyName");
    job.counterpartyEmail = optionalText(o, "counterpartyEmail");
    job.sharedId = optionalText(o, "sharedId");
    job.syncToken = optionalText(o, "syncToken");
    job.offerStatus = optionalText(o, "offerStatus");
    // A record may hold one templateId instead of the list: {"templateId": "t1"} becomes ["t1"].
    // Once templateIds is present, the single field is ignored even if the two differ. toJson
    // writes only the list, so such a record changes form the next time it is written.
    if (present(o, "templateIds")) {
        job.templateIds = textList(o, "templateIds");
    } else if (auto legacy = optionalText(o, "templateId")) {
        job.templateIds = {*legacy};
    }
    job.templateSnapshots = recordList<JobTemplate>(o, "templateSnapshots");
    job.values = map(o, "values");
    job.documentStarted = boolOr(o, "documentStarted", false);
    job.documentBody = textOr(o, "documentBody", QString());
    job.documentEditorData = map(o, "documentEditorData");
    job.claimedBy = optionalText(o, "claimedBy");
    job.claimedByEmail = optionalText(o, "claimedByEmail");
    job.createdByName = optionalText(o, "createdByName");
    job.createdByEmail = optionalText(o, "createdByEmail");
    job.assigneeNames = textList(o, "assigneeNames");
    job.assigneeEmails = textList(o, "assigneeEmails");
    job.teamId = optionalText(o, "teamId");
    job.teamName = optionalText(o, "teamName");
    job.createdAt = dateA(o, "createdAt");
    job.updatedAt = dateA(o, "updatedAt");
    job.approvalStatus = commonWord(textForm(o, "approvalStatus", QStringLiteral("not_required")));
    job.completedAt = dateB(o, "completedAt");
    job.completedByName = optionalText(o, "completedByName");
    job.completedByEmail = optionalText(o, "completedByEmail");
    job.completionNote = textForm(o, "completionNote", QString());
    job.approvedAt = dateB(o, "approvedAt");
    job.approvedByName = optionalText(o, "approvedByName");
    job.approvedByEmail = optionalText(o, "approvedByEmail");
    job.reviewNote = textForm(o, "reviewNote", QString());
    job.auditTrail = recordList<JobAuditEntry>(o, "auditTrail");
    return job;
}

object JobItem::toJson() const {
    using namespace json_write;
    object o;
    // One slot for each of the 39 keys below, so the object need not regrow while it is filled.
    // Boost.JSON keeps insertion order, so the keys come out in the order of these calls. A new
    // field needs a line here and one in fromJson, or it is lost between runs.
    o.reserve(39);
    o.emplace("id", text(id));
    o.emplace("title", text(title));
    o.emplace("description", text(description));
    o.emplace("status", text(status));
    o.emplace("dueDate", optionalDate(dueDate));
    o.emplace("origin", text(origin));
    // Both branches are wrapped in `value` because the conditional operator needs a common type. A
    // missing price is written as null, which keeps it apart from a price of 0.
    o.emplace("price", price ? value(*price) : value(nullptr));
    o.emplace("priority", text(priority));
    o.emplace("counterpartyName", optionalText(counterpartyName));
    o.emplace("counterpartyEmail", optionalText(counterpartyEmail));
    o.emplace("sharedId", optionalText(sharedId));
    o.emplace("syncToken", optionalText(syncToken));
    o.emplace("offerStatus", optionalText(offerStatus));
    o.emplace("templateIds", textList(templateIds));
    o.emplace("templateSnapshots", recordList(templateSnapshots));
    o.emplace("values", values);
    o.emplace("documentStarted", documentStarted);
    o.emplace("documentBody", text(documentBody));
    o.emplace("documentEditorData", documentEditorData);
    o.emplace("claimedBy", optionalText(claimedBy));
    o.emplace("claimedByEmail", optionalText(claimedByEmail));
    o.emplace("createdByName", optionalText(createdByName));
    o.emplace("createdByEmail", optionalText(createdByEmail));
    o.emplace("assigneeNames", textList(assigneeNames));
    o.emplace("assigneeEmails", textList(assigneeEmails));
    o.emplace("teamId", optionalText(teamId));
    o.emplace("teamName", optionalText(teamName));
    o.emplace("createdAt", optionalDate(createdAt));
    o.emplace("updatedAt", optionalDate(updatedAt));
    o.emplace("approvalStatus", text(approvalStatus));
    o.emplace("completedAt", optionalDate(completedAt));
    o.emplace("completedByName", optionalText(completedByName));
    o.emplace("completedByEmail", optionalText(completedByEmail));
    o.emplace("completionNote", text(completionNote));
    o.emplace("approvedAt", optionalDate(approvedAt));
    o.emplace("approvedByName", optionalText(approvedByName));
    o.emplace("approvedByEmail", optionalText(approvedByEmail));
    o.emplace("reviewNote", text(reviewNote));
    o.emplace("auditTrail", recordList(auditTrail));
    return o;
}

// Not a plain copy: even with nothing given, updatedAt becomes the current time. Copy the struct
// itself to keep the old time.
JobItem JobItem::copyWith() const { return copyWith(Changes{}); }

// Lays the given changes over a full copy, then applies the clear switches, so the order matters.
// id, counterpartyName, counterpartyEmail, sharedId and syncToken have no line here and pass
// through untouched. An absent change means "keep", so an optional field such as dueDate or price
// can be replaced but not made absent this way.
JobItem JobItem::copyWith(const Changes& c) const {
    JobItem copy = *this;
    if (c.title) copy.title = *c.title;
    if (c.description) copy.description = *c.description;
    if (c.status) copy.status = *c.status;
    if (c.dueDate) copy.dueDate = c.dueDate;
    if (c.origin) copy.origin = *c.origin;
    if (c.price) copy.price = c.price;
    if (c.priority) copy.priority = *c.priority;
    if (c.offerStatus) copy.offerStatus = c.offerStatus;
    if (c.templateIds) copy.templateIds = *c.templateIds;
    if (c.templateSnapshots) copy.templateSnapshots = *c.templateSnapshots;
    if (c.values) copy.values = *c.values;
    if (c.documentStarted) copy.documentStarted = *c.documentStarted;
    if (c.documentBody) copy.documentBody = *c.documentBody;
    if (c.documentEditorData) copy.documentEditorData = *c.documentEditorData;
    if (c.claimedBy) copy.claimedBy = c.claimedBy;
    if (c.claimedByEmail) copy.claimedByEmail = c.claimedByEmail;
    if (c.createdByName) copy.createdByName = c.createdByName;
    if (c.createdByEmail) copy.createdByEmail = c.createdByEmail;
    if (c.assigneeNames) copy.assigneeNames = *c.assigneeNames;
    if (c.assigneeEmails) copy.assigneeEmails = *c.assigneeEmails;
    if (c.teamId) copy.teamId = c.teamId;
    if (c.teamName) copy.teamName = c.teamName;
    if (c.createdAt) copy.createdAt = c.createdAt;
    copy.updatedAt = c.updatedAt ? *c.updatedAt : RecordTime::now();
    if (c.approvalStatus) copy.approvalStatus = *c.approvalStatus;
    if (c.completedAt) copy.completedAt = c.completedAt;
    if (c.completedByName) copy.completedByName = c.completedByName;
    if (c.completedByEmail) copy.completedByEmail = c.completedByEmail;
    if (c.completionNote) copy.completionNote = *c.completionNote;
    if (c.approvedAt) copy.approvedAt = c.approvedAt;
    if (c.approvedByName) copy.approvedByName = c.approvedByName;
    if (c.approvedByEmail) copy.approvedByEmail = c.approvedByEmail;
    if (c.reviewNote) copy.reviewNote = *c.reviewNote;
    if (c.auditTrail) copy.auditTrail = *c.auditTrail;
    // Wins over a claimedBy given in the same call. The two assignee lists are judged separately,
    // and a given one is kept: with assigneeNames given and assigneeEmails not, the new names stay
    // and the old e-mails go. One call can thus release a claim and set new assignees.
    if (c.clearClaim) {
        copy.claimedBy.reset();
        copy.claimedByEmail.reset();
        if (!c.assigneeNames) copy.assigneeNames.clear();
        if (!c.assigneeEmails) copy.assigneeEmails.clear();
    }
    // Removes who approved and when, even if the same call gives them. approvalStatus and
    // reviewNote stay as set above, so a caller that takes back an approval passes the new status
    // as well.
    if (c.clearApproval) {
        copy.approvedAt.reset();
        copy.approvedByName.reset();
        copy.approvedByEmail.reset();
    }
    return copy;
}

// A body of only spaces and line breaks does not count as a document, but documentStarted alone is
// enough even when the body is empty. documentEditorData is not consulted.
bool JobItem::hasDocument() const { return documentStarted || !documentBody.trimmed().isEmpty(); }

// Follows the same rule as the single-template branch in fromJson. An empty string that is present
// still gives a list of one entry; only an absent id gives an empty list.
QList<QString> JobItem::templateIdsFromLegacy(const std::optional<QString>& templateId) {
    return templateId ? QList<QString>{*templateId} : QList<QString>{};
}

JobStatus jobStatusOf(const JobItem& job) { return jobStatusOf(job.status); }

// Compares exactly, letter case included. Any other text, such as "Active", an empty string or a
// word unknown here, counts as ready, so there is no failure for a caller to handle.
JobStatus jobStatusOf(const QString& status) {
    if (status == QLatin1String("active")) return JobStatus::active;
    if (status == QLatin1String("archived")) return JobStatus::archived;
    return JobStatus::ready;
}

QString jobStatusLabel(JobStatus status) {
    // There is no default case, so a compiler that warns about unhandled enumerators can point
    // here when JobStatus grows. ready leaves by the break and takes the label after the switch.
    switch (status) {
        case JobStatus::active:
            return QStringLiteral("In progress");
        case JobStatus::archived:
            return QStringLiteral("Completed");
        case JobStatus::ready:
            break;
    }
    return QStringLiteral("Ready");
}

// Only ready has a wording of its own here; the other states reuse the short label, so a change to
// that label shows in both places.
QString jobStatusLongLabel(JobStatus status) {
    return status == JobStatus::ready ? QStringLiteral("Ready to begin") : jobStatusLabel(status);
}
