#pragma once

// What a deleted Job or template leaves in the recovery vault, and how such a copy comes
// back into the workspace: never over an existing record, and a Job that was shared always
// as a private local copy.

#include "records/job_records.h"
#include "records/template_records.h"

#include <QList>
#include <QString>

#include <boost/json/object.hpp>

// The templates a Job uses: the workspace's templates named by its templateIds (in the
// workspace's order), then its own snapshots, a snapshot replacing a template of the same
// id in its place.
QList<JobTemplate> collectJobTemplates(const JobItem& job, const QList<JobTemplate>& templates);

// The payload of a "job-deleted" entry: {"job", "templates"}.
boost::json::object jobRecoveryPayload(const JobItem& job, const QList<JobTemplate>& templates);

// The record's compact JSON text, by which "unchanged" is decided.
QString recordJsonText(const boost::json::object& json);

// Jobs after a template was deleted: each Job that lists it and holds no snapshot of it
// gains one, so it keeps the form it was filled from.
QList<JobItem> jobsKeepingTemplate(const QList<JobItem>& jobs, const JobTemplate& deleted);

struct RestoredTemplate {
    JobTemplate record;
    bool idTaken = false;
};
// Reads the template of a "template-deleted" payload; a taken id gives a new id and a name
// ending in " (recovered)".
RestoredTemplate restoredTemplateFrom(const boost::json::object& payload,
                                      const QList<JobTemplate>& templates);
QString templateRestoreSentence(bool idTaken, int unavailableAttachments);

struct RestoredJob {
    JobItem record;
    bool shared = false;
    bool idTaken = false;
};
// Reads the Job of a "job-deleted" payload with every form it used as a snapshot.
RestoredJob restoredJobFrom(const boost::json::object& payload, const QList<JobItem>& jobs);
QString jobRestoreSentence(const RestoredJob& restored);
