/*
 * Turns Jobs and templates into vault payloads and reads them back as records ready to be added to
 * the workspace. Nothing here touches the workspace or the vault: callers pass in the current
 * lists, get new values and do the storing themselves. Restoring works on a JSON copy, which is
 * given a new identity where needed and a fresh update time before it is parsed into a record. The
 * flags set on the way then choose the sentence shown to the user.
 */
#include "state/workspace_record_recovery.h"

#include "records/errors.h"
#include "records/json_read.h"
#include "records/record_ids.h"
#include "records/record_time.h"
#include "shell/kit/count_label.h"

#include <boost/json.hpp>

namespace {

// Keeps list and ids parallel: the position of an id in ids is the position of its object in list,
// so both must grow together. A repeated id replaces the earlier object without moving it.
void upsertInPlace(QList<boost::json::object>& list, QList<QString>& ids, const QString& id,
                   const boost::json::object& value) {
    const qsizetype at = ids.indexOf(id);
    if (at >= 0) {
        list[at] = value;
    } else {
        ids << id;
        list << value;
    }
}

// Missing, null and non-string values all give an empty string, so the callers' isEmpty() test
// rejects each of them as a missing identity.
QString textOf(const boost::json::value* value) {
    return value && value->is_string() ? json_read::toQString(value->as_string()) : QString();
}

}  // namespace

// With workspace templates a, b and d, templateIds b and a, and snapshots of a and c, the result
// is a (the snapshot), b, c. Should ids repeat, the first workspace template is kept, but the last
// snapshot wins.
QList<JobTemplate> collectJobTemplates(const JobItem& job, const QList<JobTemplate>& templates) {
    QList<JobTemplate> collected;
    QList<QString> ids;
    for (const JobTemplate& t : templates) {
        if (job.templateIds.contains(t.id) && !ids.contains(t.id)) {
            ids << t.id;
            collected << t;
        }
    }
    for (const JobTemplate& snapshot : job.templateSnapshots) {
        const qsizetype at = ids.indexOf(snapshot.id);
        if (at >= 0) {
            collected[at] = snapshot;
        } else {
            ids << snapshot.id;
            collected << snapshot;
        }
    }
    return collected;
}

boost::json::object jobRecoveryPayload(const JobItem& job, const QList<JobTemplate>& templates) {
    boost::json::array list;
    for (const JobTemplate& t : templates) list.push_back(t.toJson());
    boost::json::object payload;
    payload["job"] = job.toJson();
    payload["templates"] = std::move(list);
    return payload;
}

// The order of members counts in this text, so compare only texts whose JSON came from the same
// toJson().
QString recordJsonText(const boost::json::object& json) {
    return QString::fromStdString(boost::json::serialize(json));
}

QList<JobItem> jobsKeepingTemplate(const QList<JobItem>& jobs, const JobTemplate& deleted) {
    QList<JobItem> out;
    out.reserve(jobs.size());
    for (const JobItem& job : jobs) {
        bool hasSnapshot = false;
        for (const JobTemplate& s : job.templateSnapshots) hasSnapshot = hasSnapshot || s.id == deleted.id;
        // A Job that already holds a snapshot keeps it, since that may differ from the template as
        // it was when deleted.
        if (job.templateIds.contains(deleted.id) && !hasSnapshot) {
            JobItem copy = job;
            copy.templateSnapshots = job.templateSnapshots;
            copy.templateSnapshots.append(deleted);
            out << copy;
        } else {
            out << job;
        }
    }
    return out;
}

RestoredTemplate restoredTemplateFrom(const boost::json::object& payload,
                                      const QList<JobTemplate>& templates) {
    const auto* stored = payload.if_contains("template");
    if (!stored || !stored->is_object())
        throw FormatError(QStringLiteral("This template backup is incomplete."));
    boost::json::object copy = stored->as_object();
    const QString id = textOf(copy.if_contains("id"));
    if (id.isEmpty()) throw FormatError(QStringLiteral("Missing template identity."));
    RestoredTemplate restored;
    // Compared with the templates of today, not those at the time of the delete, so an id reused
    // since then is noticed.
    for (const JobTemplate& t : templates) restored.idTaken = restored.idTaken || t.id == id;
    if (restored.idTaken) {
        copy["id"] = json_read::toJsonString(makeId(u"template-recovered"));
        copy["name"] =
            json_read::toJsonString(textOf(copy.if_contains("name")) + QStringLiteral(" (recovered)"));
    }
    copy["updatedAt"] = json_read::toJsonString(RecordTime::nowUtc().toIso());
    restored.record = JobTemplate::fromJson(copy).withStableIds();
    return restored;
}

QString templateRestoreSentence(bool idTaken, int unavailableAttachments) {
    QString sentence = idTaken ? QStringLiteral("A separate template copy was") : QStringLiteral("Template");
    sentence += QStringLiteral(" restored to Templates.");
    if (unavailableAttachments > 0)
        sentence += QStringLiteral(" ") +
                    countLabel(unavailableAttachments, QStringLiteral("linked Library item")) +
                    (unavailableAttachments == 1 ? QStringLiteral(" is unavailable; restore it")
                                                 : QStringLiteral(" are unavailable; restore those")) +
                    QStringLiteral(" separately from Library recovery.");
    return sentence;
}

RestoredJob restoredJobFrom(const boost::json::object& payload, const QList<JobItem>& jobs) {
    const auto* stored = payload.if_contains("job");
    if (!stored || !stored->is_object()) throw FormatError(QStringLiteral("This Job backup is incomplete."));
    boost::json::object copy = stored->as_object();
    const QString id = textOf(copy.if_contains("id"));
    if (id.isEmpty()) throw FormatError(QStringLiteral("Missing Job identity."));

    RestoredJob restored;
    const auto present = [&](const char* key) {
        const auto* v = copy.if_contains(key);
        return v && !v->is_null();
    };
    const auto* origin = copy.if_contains("origin");
    // A Job counts as private only if its origin is exactly "self" and all three link fields are
    // absent or null. A missing origin, or "self" together with a teamId, makes it shared. This
    // has to be decided before the block below overwrites these same fields.
    restored.shared = !(origin && origin->is_string() && origin->as_string() == "self") ||
                      present("teamId") || present("sharedId") || present("syncToken");
    for (const JobItem& job : jobs) restored.idTaken = restored.idTaken || job.id == id;
    // A shared Job gets a new id even when no local Job holds the old one, so the private copy
    // stays distinct from the shared Job. The title changes only when the id is taken.
    if (restored.shared || restored.idTaken) copy["id"] = json_read::toJsonString(makeId(u"job-recovered"));
    if (restored.idTaken)
        copy["title"] =
            json_read::toJsonString(textOf(copy.if_contains("title")) + QStringLiteral(" (recovered)"));
    if (restored.shared) {
        copy["origin"] = "self";
        for (const char* key :
             {"sharedId", "syncToken", "offerStatus", "teamId", "teamName", "claimedBy", "claimedByEmail"})
            copy[key] = nullptr;
        copy["assigneeNames"] = boost::json::array();
        copy["assigneeEmails"] = boost::json::array();
        copy["approvalStatus"] = "not_required";
    }

    QList<boost::json::object> snapshots;
    QList<QString> snapshotIds;
    // The job's own snapshots come second so that they win. Payload templates a and b with job
    // snapshots b and c give a, b (the job's version), c. Elements that are not objects or have no
    // string id are skipped.
    for (const char* source : {"templates", "templateSnapshots"}) {
        const boost::json::object& from = std::string_view(source) == "templates" ? payload : copy;
        const auto* list = from.if_contains(source);
        if (!list || !list->is_array()) continue;
        for (const auto& element : list->as_array()) {
            if (!element.is_object()) continue;
            const auto* elementId = element.as_object().if_contains("id");
            if (!elementId || !elementId->is_string()) continue;
            upsertInPlace(snapshots, snapshotIds, json_read::toQString(elementId->as_string()),
                          element.as_object());
        }
    }
    boost::json::array rebuilt;
    for (const auto& s : snapshots) rebuilt.push_back(s);
    // Replaced only after the loop, which still reads the old list from copy.
    copy["templateSnapshots"] = std::move(rebuilt);
    copy["updatedAt"] = json_read::toJsonString(RecordTime::nowUtc().toIso());
    restored.record = JobItem::fromJson(copy);
    return restored;
}

QString jobRestoreSentence(const RestoredJob& restored) {
    // Tested first because both flags can be set; the user is then told about the private copy
    // rather than the taken id.
    if (restored.shared)
        return QStringLiteral(
            "Job restored to Jobs as a private local copy. No shared workspace or permissions were changed.");
    if (restored.idTaken)
        return QStringLiteral("Job restored as a separate copy. Your newer Job was not overwritten.");
    return QStringLiteral("Job restored to Jobs, including its saved form, document and template snapshots.");
}
