#pragma once

// The job list rules that the Jobs page shares with the dashboard, the notification centre
// and the Reports page: the overdue rule, the deadline order, the workspace tabs, the status
// filter, the sorts and the words and tones a job's row shows.

#include "records/models.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

// Overdue on the job screens and the dashboard: not archived, and due before the start of
// today (a job due at any time today is not overdue yet).
bool isJobOverdue(const JobItem& job, const RecordTime& now);
// Overdue on the Reports page: open, and due before this moment (a job due today at 00:00
// counts from that midnight on).
bool isJobPastDue(const JobItem& job, const RecordTime& now);
// Due date ascending, jobs without one last, ties by lower-case title: negative, 0 or positive.
int compareJobDeadline(const JobItem& a, const JobItem& b);

// A choice of the page: its key and the label it shows.
struct JobViewChoice {
    QString key;
    QString label;
};

// "personal" (My Jobs), "received", "sent" (Outgoing) and "team", in tab order.
const QList<JobViewChoice>& jobWorkspaceTabs();
// Whether a job belongs to a workspace tab; any unknown key reads as "personal". A team job
// is the user's own when its claimant's e-mail is the user's, compared by account key.
bool jobInWorkspace(const JobItem& job, const QString& tabKey, const QString& profileEmail);

// "all", "ready", "active", "overdue" and "archived" (Completed), in chip order.
const QList<JobViewChoice>& jobStatusFilters();
// The status filter's test; an unknown key passes every job.
bool matchesJobView(const JobItem& job, const QString& key, const RecordTime& now);

// The six sorts in menu order: "deadline", "title", "newest", "oldest", "price-high",
// "price-low". Any other key sorts as "newest".
const QList<JobViewChoice>& jobSorts();

// What the sorts compare, made once per job so a sort compares numbers and prepared texts.
struct JobSortKey {
    QByteArray lowerTitle;  // as jobSearchBytes encodes it: its byte order is the title's order
    std::optional<qint64> dueMicros;
    qint64 createdMicros = 0;  // 1 January 2000, 00:00 local time, when the job has none
    double price = 0;          // 0 when the job has none
};
JobSortKey jobSortKey(const JobItem& job);
enum class JobSortOrder { deadline, title, newest, oldest, priceHigh, priceLow };
JobSortOrder jobSortOrder(const QString& sortKey);
// Whether `a` goes before `b` under the sort; equal jobs keep their stored order when the
// caller sorts stably.
bool jobSortsBefore(JobSortOrder order, const JobSortKey& a, const JobSortKey& b);
// The jobs sorted stably by the sort.
QList<JobItem> sortJobs(QList<JobItem> jobs, const QString& sortKey);

// The text the search looks through: the title, one blank and the description, lower-cased.
QString jobSearchText(const JobItem& job);
// The search as the page applies it: blank matches every job.
QString jobSearchNeedle(const QString& searchText);
// The search text and the search in bytes, for a list that holds a search text per job: each
// UTF-16 unit encoded on its own as UTF-8 encodes it (CESU-8), so a text of Latin letters takes
// half the bytes, a byte match is exactly a match of the texts, and the bytes order as the
// texts' units do. `titleBytes`, when given, is the length of the title's part.
QByteArray jobSearchBytes(const JobItem& job, qsizetype* titleBytes = nullptr);
QByteArray jobSearchNeedleBytes(const QString& searchText);

// A row's status dot and the status pill: "primary" (in progress), "green" (completed) or
// "muted" (ready).
QString jobStatusTone(const JobItem& job);
QString jobStatusTone(JobStatus status);
// The green of completed and signed-off work.
inline constexpr unsigned kJobCompletionGreen = 0xFF4C9368;

// A row's approval badge: its text and tone ("primary", "error" or "green"); none without one.
struct JobApprovalBadge {
    QString text;
    QString tone;
};
std::optional<JobApprovalBadge> jobApprovalBadge(const JobItem& job);
// Which badge a job's row shows, each with its own text: a list can keep this instead of the
// badge, and make the badge when it is shown.
enum class JobBadgeKind : quint8 { none, reviewNeeded, awaitingReview, changesRequested, approved };
JobBadgeKind jobApprovalBadgeKind(const JobItem& job);
std::optional<JobApprovalBadge> jobApprovalBadge(JobBadgeKind kind);

// The team, sender or assignees a row names first; empty when the job names none.
QString jobCounterpart(const JobItem& job);
// A row's detail line: the counterpart, the status word and the due date, joined by "  ·  ".
QString jobRowDetail(const JobItem& job, const RecordTime& now);
