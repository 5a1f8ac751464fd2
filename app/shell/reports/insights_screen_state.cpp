/*
 * Turns jobs, schedule blocks and teams into the numbers and texts of a progress report. compute
 * sorts the jobs into lists and adds up this week's planned minutes; metrics, barHeight,
 * attentionRows and reportMarkdown then read that result and change nothing. They rely on what
 * compute leaves behind, such as a barScale that is not zero. The moment is stored with the
 * figures, so the report's date and weekday agree with the overdue test.
 */
#include "shell/reports/insights_screen_state.h"

#include "jobs/job_view.h"
#include "shell/kit/day_start.h"
#include "shell/kit/count_label.h"
#include "shell/page_labels.h"

#include <algorithm>
#include <chrono>
#include <vector>

using namespace pagelabels;

namespace {

// Takes at most three titles and drops the rest without a mark; an empty list gives an empty
// string.
QString firstTitles(const QList<InsightsJob>& jobs) {
    QStringList titles;
    for (qsizetype i = 0; i < std::min<qsizetype>(3, jobs.size()); ++i) titles << jobs[i].title;
    return titles.join(QStringLiteral(" · "));
}

}  // namespace

// Leaves out a part that is zero: 45 gives "45m", 120 gives "2h" and 135 gives "2h 15m". Zero
// takes the first branch and gives "0m".
QString durationLabel(qint64 minutes) {
    if (minutes < 60) return QString::number(minutes) + QStringLiteral("m");
    if (minutes % 60 == 0) return QString::number(minutes / 60) + QStringLiteral("h");
    return QString::number(minutes / 60) + QStringLiteral("h ") + QString::number(minutes % 60) +
           QStringLiteral("m");
}

InsightsScreenState InsightsScreenState::compute(const QList<JobItem>& jobs,
                                                 const QList<ScheduleBlock>& sessions,
                                                 const QList<TeamSpace>& teams, const RecordTime& now) {
    InsightsScreenState s;
    s.now = now;
    for (const JobItem& job : jobs) {
        const InsightsJob kept{job.title, job.dueDate};
        const bool open = isJobOpen(job);
        (open ? s.openJobs : s.completedJobs) << kept;
        // Approval is tested apart from open or completed, so one job can stand in several lists;
        // an open, overdue job with a pending approval is in three.
        if (job.approvalStatus == QLatin1String("pending")) s.awaitingApproval << kept;
        if (open && isJobPastDue(job, now)) s.overdueJobs << kept;
    }
    if (!jobs.isEmpty()) {
        const qint64 total = jobs.size();
        // Rounds to the nearest percent in whole numbers, halves upwards: 1 of 8 jobs gives (200 +
        // 8) / 16 = 13. The check above keeps the divisor from being zero; without jobs the rate
        // stays 0.
        s.completionRate = static_cast<int>((s.completedJobs.size() * 200 + total) / (2 * total));
    }

    // Goes back to Monday, which is weekday 1, in steps of 24 hours: on a Wednesday that is 48
    // hours. The time of day is not cut off here.
    s.weekStart = now - std::chrono::hours(24 * (now.fields().weekday - 1));
    std::vector<DayWindow> days;
    // The seven windows are built once, before the sessions are walked, and not again for each
    // session.
    for (int i = 0; i < 7; ++i) days.emplace_back(s.weekStart + std::chrono::hours(24 * i));
    // Only the week's entries count: a repeating series adds its occurrences in this week.
    for (const ScheduleBlock& session : sessions)
        for (int i = 0; i < 7; ++i)
            if (days[static_cast<size_t>(i)].contains(session.date)) {
                s.dailyMinutes[i] += session.durationMinutes;
                ++s.sessionCount;
                // A block counts for the first day that contains it; one outside the week adds
                // neither minutes nor a count.
                break;
            }
    // The floor of 60 keeps barHeight from dividing by zero and keeps a light week from filling
    // the chart: a busiest day of 30 minutes is drawn 85 pixels high, not 170.
    s.barScale = std::max<qint64>(60, *std::max_element(s.dailyMinutes.begin(), s.dailyMinutes.end()));
    s.teamCount = teams.size();
    for (const TeamSpace& team : teams) s.memberCount += team.members.size();
    return s;
}

QList<InsightsMetric> InsightsScreenState::metrics() const {
    qint64 planned = 0;
    for (qint64 minutes : dailyMinutes) planned += minutes;
    return {
        {QStringLiteral("Planned this week"), durationLabel(planned),
         countLabel(sessionCount, QStringLiteral("saved block")), QStringLiteral("calendar")},
        {QStringLiteral("Jobs completed"), QString::number(completedJobs.size()),
         QString::number(openJobs.size()) + QStringLiteral(" still open · ") +
             QString::number(completionRate) + QStringLiteral("% complete"),
         QStringLiteral("task")},
        {QStringLiteral("Team spaces"), QString::number(teamCount),
         countLabel(memberCount, QStringLiteral("person connected"), QStringLiteral("people connected")),
         QStringLiteral("group")},
        {QStringLiteral("Needs attention"), QString::number(overdueJobs.size() + awaitingApproval.size()),
         QString::number(overdueJobs.size()) + QStringLiteral(" overdue · ") +
             QString::number(awaitingApproval.size()) + QStringLiteral(" awaiting approval"),
         QStringLiteral("checklist")},
    };
}

double InsightsScreenState::barHeight(int day) const {
    // The day that sets barScale reaches 170 pixels; with a scale of 240, 60 minutes give 42.5.
    // Empty days still show a stub of 8. The day must be 0 to 6, as the array access does not
    // check it.
    return std::max(8.0, static_cast<double>(dailyMinutes[day]) * 170.0 / static_cast<double>(barScale));
}

int InsightsScreenState::todayIndex() const { return now.fields().weekday - 1; }

QList<InsightsAttentionRow> InsightsScreenState::attentionRows() const {
    QList<InsightsAttentionRow> rows;
    if (!overdueJobs.isEmpty())
        rows.push_back({QStringLiteral("warning"),
                        countLabel(overdueJobs.size(), QStringLiteral("overdue Job")),
                        firstTitles(overdueJobs)});
    if (!awaitingApproval.isEmpty())
        rows.push_back({QStringLiteral("checklist"),
                        countLabel(awaitingApproval.size(), QStringLiteral("completion review")) +
                            QStringLiteral(" waiting"),
                        firstTitles(awaitingApproval)});
    // Without a problem to show, one reassuring row is added, so the list is not empty for the
    // view.
    if (rows.isEmpty())
        rows.push_back({QStringLiteral("verified"), QStringLiteral("No urgent workflow issues"),
                        QStringLiteral("There are no overdue Jobs or outstanding completion reviews.")});
    return rows;
}

QString InsightsScreenState::reportMarkdown() const {
    // The empty strings become blank lines when joined, which set the headings apart from the text
    // in Markdown.
    QStringList lines = {
        QStringLiteral("# Brelt progress report"),
        QString(),
        QStringLiteral("**Created:** ") + dateLabel(now),
        QString(),
        QStringLiteral("## Work summary"),
        QString(),
        QStringLiteral("- ") + countLabel(completedJobs.size(), QStringLiteral("completed Job")),
        QStringLiteral("- ") + countLabel(openJobs.size(), QStringLiteral("open Job")),
        QStringLiteral("- ") + countLabel(overdueJobs.size(), QStringLiteral("overdue Job")),
        QStringLiteral("- ") + QString::number(awaitingApproval.size()) +
            QStringLiteral(" awaiting approval"),
        QStringLiteral("- ") + QString::number(completionRate) + QStringLiteral("% overall completion rate"),
        QString(),
        QStringLiteral("## Open Jobs"),
        QString(),
    };
    for (const InsightsJob& job : openJobs)
        lines << QStringLiteral("- **") + job.title + QStringLiteral("** — ") +
                     (job.dueDate ? QStringLiteral("Due ") + dateLabel(*job.dueDate)
                                  : QStringLiteral("No deadline"));
    if (openJobs.isEmpty()) lines << QStringLiteral("No open Jobs.");
    return lines.join(QLatin1Char('\n'));
}

double insightsCardWidth(double available) {
    // The subtracted widths are gaps of 12 between cards: 900 holds three cards of 292 with two
    // gaps, 580 holds two of 284 with one gap.
    if (available >= 900) return (available - 24) / 3;
    if (available >= 580) return (available - 12) / 2;
    return available;
}
