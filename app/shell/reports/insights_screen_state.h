#pragma once

// The figures of the Reports page and its progress report, computed anew on every build.

#include "records/models.h"

#include <QList>
#include <QString>

#include <array>
#include <optional>

QString durationLabel(qint64 minutes);

struct InsightsMetric {
    QString title;
    QString value;
    QString detail;
    QString icon;
};

struct InsightsAttentionRow {
    QString icon;
    QString title;
    QString subtitle;
};

// What the figures keep of a job: the report lists titles and due dates only, so a build
// over many jobs copies two fields of each, not the whole record.
struct InsightsJob {
    QString title;
    std::optional<RecordTime> dueDate;
};

struct InsightsScreenState {
    RecordTime now;
    QList<InsightsJob> openJobs;
    QList<InsightsJob> completedJobs;
    QList<InsightsJob> overdueJobs;
    QList<InsightsJob> awaitingApproval;
    int completionRate = 0;
    RecordTime weekStart;
    std::array<qint64, 7> dailyMinutes{};
    qint64 barScale = 60;
    qsizetype sessionCount = 0;
    qsizetype teamCount = 0;
    qsizetype memberCount = 0;

    static InsightsScreenState compute(const QList<JobItem>& jobs, const QList<ScheduleBlock>& sessions,
                                       const QList<TeamSpace>& teams, const RecordTime& now);

    QList<InsightsMetric> metrics() const;
    double barHeight(int day) const;  // pixels, at least 8
    int todayIndex() const;           // 0 Monday .. 6 Sunday
    QList<InsightsAttentionRow> attentionRows() const;
    QString reportMarkdown() const;
};

// The width of one metric card for the width available.
double insightsCardWidth(double available);
