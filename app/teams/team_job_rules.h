#pragma once

// The team Jobs tab's and job inspector's rules over plain records: the reference and status
// label of a job, the filters and summary of the table, the assignee choices, and what the
// inspector lists and which of its buttons a person sees.

#include "records/schedule_records.h"
#include "records/team_records.h"

#include <QDate>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

namespace team_jobs {

inline const QString kAllStatuses = QStringLiteral("All statuses");
inline const QString kUnclaimed = QStringLiteral("Unclaimed");
// The status filter's values in their shown order.
QStringList statusFilterValues();

// "TEAM-" and the last seven ASCII letters and digits of the id, upper-cased; "Team Job" when
// the id has none.
QString jobReference(const QString& id);
// "Awaiting sign-off", "Completed", "In progress" or "Ready".
QString jobStatusLabel(const JobItem& job);
// The member holding the job's claim (e-mails trimmed and lower-cased), or none.
const TeamMember* claimant(const TeamSpace& team, const JobItem& job);

// The team's members by account key, so the claimants of many jobs are found without a pass
// over the members for each; the first member with a key holds it, as for `claimant`.
class MemberIndex {
public:
    explicit MemberIndex(const TeamSpace& team);
    const TeamMember* claimant(const JobItem& job) const;

private:
    QHash<QString, const TeamMember*> byKey_;
};

struct JobFilter {
    QString query;
    QString assignee;  // a lower-case e-mail; empty: anyone
    QString status = kAllStatuses;
    bool inUse() const { return !query.isEmpty() || !assignee.isEmpty() || status != kAllStatuses; }
};
// The indices of the team's jobs that pass, in stored order. One pass over the jobs (and one
// over the members to check the assignee).
QList<qsizetype> filteredTeamJobs(const TeamSpace& team, const JobFilter& filter);

struct JobSummary {
    int active = 0;
    int unclaimed = 0;
    int dueSoon = 0;
};
// Over all the team's jobs, whatever the filters; never counts completed ones.
JobSummary jobSummary(const TeamSpace& team, const QDate& today);
// "3 active · 1 unclaimed · 0 due in the next 7 days".
QString jobSummaryText(const JobSummary& summary);

struct AssigneeOption {
    QString value;
    QString label;
};
// "Assigned to anyone", then each member who is not invited and has an e-mail.
QList<AssigneeOption> assigneeOptions(const TeamSpace& team);

// The inspector.
struct AttachmentLine {
    QString name;
    QString action;
    bool document = false;  // opens the working document instead of the form
};
// Empty means "No attachments".
QList<AttachmentLine> jobAttachmentLines(const JobItem& job, bool mayWork);
// The newest 20 audit entries, newest first.
QList<JobAuditEntry> jobHistory(const JobItem& job);
// The team's sessions of this job in ascending date order.
QList<ScheduleBlock> linkedSessions(const QList<ScheduleBlock>& sessions, const QString& teamId,
                                    const QString& jobId);
// "Site walk · Mon 9 Mar, 09:00–10:30".
QString linkedSessionText(const ScheduleBlock& session);

struct JobButtons {
    bool claim = false;
    bool complete = false;
    bool approve = false;  // also "Request changes"
    bool release = false;
    bool forceRelease = false;
    bool edit = false;
    bool remove = false;
};
struct Viewer {
    QString email;  // the signed-in profile's
    bool manager = false;
    bool owner = false;
    bool controller = false;  // holds the job's claim and is an active member
};
// The creator counts by account key (trimmed, lower-cased), as the write compares it.
JobButtons jobButtons(const JobItem& job, const Viewer& viewer);

}  // namespace team_jobs
