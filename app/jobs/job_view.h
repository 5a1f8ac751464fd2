#pragma once

// The job list rules that the Jobs page shares with the dashboard, the notification centre
// and the Reports page.

#include "records/models.h"

// Overdue on the job screens and the dashboard: not archived, and due before the start of
// today (a job due at any time today is not overdue yet).
bool isJobOverdue(const JobItem& job, const RecordTime& now);
// Overdue on the Reports page: open, and due before this moment (a job due today at 00:00
// counts from that midnight on).
bool isJobPastDue(const JobItem& job, const RecordTime& now);
// Due date ascending, jobs without one last, ties by lower-case title: -1, 0 or 1.
int compareJobDeadline(const JobItem& a, const JobItem& b);
