#pragma once

// What the dashboard shows, selected afresh from the workspace on every build.

#include "jobs/job_view.h"
#include "records/models.h"
#include "shell/kit/day_start.h"

#include <QList>
#include <QString>

#include <functional>

// The one clock of the dashboard: the current local date and time. Tests may replace it.
RecordTime dashboardClock();
void setDashboardClock(std::function<RecordTime()> clock);

enum class DashboardCreateAction { job, session, template_ };

struct DashboardDocumentKind {
    QString label;   // "PDF", "Word", "Spreadsheet", "Image", "File"
    QString icon;    // "pdf", "document", "grid", "image", "file"
    quint32 colour;  // ARGB
};

struct DashboardStatusPill {
    QString text;
    QString colourRole;  // "error", "primary" or "muted"
};

QString dashboardGreeting(const RecordTime& now, const QString& displayLabel);
QString dashboardLongDate(const RecordTime& date);
QList<JobItem> dashboardPriorityJobs(const QList<JobItem>& jobs, const RecordTime& today);
QString dashboardDueLabel(const RecordTime& date, const RecordTime& now);
QString dashboardRelativeDate(const RecordTime& stamp, const RecordTime& now);
DashboardDocumentKind dashboardDocumentSpec(const QString& name, const QString& contentType);

DashboardStatusPill dashboardStatusPill(const JobItem& job, const RecordTime& now);
QString dashboardAssigneeText(const JobItem& job);
QString dashboardSiteText(const JobItem& job);
QString dashboardInitials(const QString& name);
quint32 dashboardSessionColour(const QString& type);
bool dashboardSessionRunning(const ScheduleBlock& session, const RecordTime& now);

// Whether the Today card lists a job: open, and due on the day of `today`.
inline bool dashboardListsJob(const JobItem& job, const DayWindow& today) {
    return job.dueDate && today.contains(*job.dueDate) && isJobOpen(job);
}
// The Today card's order (compareJobDeadline), with each job's lower-cased title made once.
bool dashboardJobBefore(const JobItem& a, const QString& lowerTitleA, const JobItem& b,
                        const QString& lowerTitleB);
bool dashboardJobBefore(const std::optional<RecordTime>& dueA, const QString& lowerTitleA,
                        const std::optional<RecordTime>& dueB, const QString& lowerTitleB);
// One job's part of the Today card's identity: its id, status and due date.
QString dashboardJobKeyPart(const JobItem& job);

// The cards' selections, each from the sources it reads, so a card is selected again only
// when one of them changed.
QList<JobItem> dashboardTodayJobs(const QList<JobItem>& jobs, const RecordTime& now);
QList<ScheduleBlock> dashboardTodaySessions(const QList<ScheduleBlock>& sessions,
                                            const AccountProfile& profile, const RecordTime& now);
QList<LibraryItem> dashboardRecentDocuments(const QList<LibraryItem>& libraryItems);

// The cards' contents for one build.
struct HomeScreenState {
    RecordTime now;
    QString greeting;
    QString longDate;
    QList<JobItem> todayJobs;            // every open job due today, deadline order
    QList<ScheduleBlock> todaySessions;  // at most four, earliest first
    QList<LibraryItem> recentDocuments;  // at most four, newest change first

    static HomeScreenState select(const QList<JobItem>& jobs, const QList<ScheduleBlock>& sessions,
                                  const QList<LibraryItem>& libraryItems, const AccountProfile& profile,
                                  const RecordTime& now);

    // A card's identity: its rows' keys, then whether its optional columns show. A view
    // joins the key and the columns itself, as "-true"/"-false" each.
    QString jobsKey() const;
    QString jobsIdentity(bool siteShown, bool assigneeShown) const;
    QString sessionsIdentity() const;
    QString documentsKey() const;
    QString documentsIdentity(bool typeShown, bool ownerShown) const;
};
