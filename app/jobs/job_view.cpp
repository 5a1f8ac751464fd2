#include "jobs/job_view.h"

bool isJobOverdue(const JobItem& job, const RecordTime& now) {
    const auto today = now.fields();
    return isJobOpen(job) && job.dueDate &&
           job.dueDate->isBefore(RecordTime::fromLocal(today.year, today.month, today.day));
}

bool isJobPastDue(const JobItem& job, const RecordTime& now) {
    return isJobOpen(job) && job.dueDate && job.dueDate->isBefore(now);
}

int compareJobDeadline(const JobItem& a, const JobItem& b) {
    if (a.dueDate && !b.dueDate) return -1;
    if (!a.dueDate && b.dueDate) return 1;
    if (a.dueDate && b.dueDate && !a.dueDate->isAtSameMomentAs(*b.dueDate))
        return a.dueDate->isBefore(*b.dueDate) ? -1 : 1;
    return a.title.toLower().compare(b.title.toLower());
}
