/*
 * Checks the figures and texts that InsightsScreenState works out from jobs, sessions and teams,
 * along with the helpers durationLabel and insightsCardWidth. A test builds small lists, passes
 * them to compute with an explicit "now", and reads the lists and numbers of the result or the
 * metrics, attention rows, bar heights and Markdown made from them. That "now" is Wednesday 11
 * March 2026 at 10:00, so what counts as overdue or as this week does not depend on the day the
 * tests run.
 */
#include <gtest/gtest.h>

#include "page_logic_fixtures.h"
#include "shell/reports/insights_screen_state.h"

using namespace pagetest;

namespace {

TEST(Reports, DurationLabel) {
    // A part that is zero is left out, so 120 reads "2h" and 135 reads "2h 15m", but zero minutes
    // still read "0m".
    const std::pair<qint64, const char*> cases[] = {{0, "0m"},   {45, "45m"},     {59, "59m"},  {60, "1h"},
                                                    {120, "2h"}, {135, "2h 15m"}, {61, "1h 1m"}};
    for (const auto& [minutes, label] : cases) EXPECT_EQ(durationLabel(minutes), QString::fromUtf8(label));
}

TEST(Reports, CompletionRateRoundsHalvesUp) {
    const RecordTime now = at(2026, 3, 11, 10);
    const struct {
        // The rate is archived jobs over all jobs. 1 of 8 is 12.5 and must give 13, which rounding
        // halves to even would miss; no jobs at all gives 0 instead of dividing by zero.
        int archived, open, rate;
    } cases[] = {{0, 0, 0}, {1, 2, 33}, {2, 1, 67}, {1, 1, 50}, {1, 7, 13}, {3, 5, 38}};
    for (const auto& c : cases) {
        QList<JobItem> jobs;
        for (int i = 0; i < c.archived; ++i) jobs << job(QString::number(i), "a", std::nullopt, "archived");
        for (int i = 0; i < c.open; ++i) jobs << job("o" + QString::number(i), "o");
        EXPECT_EQ(InsightsScreenState::compute(jobs, {}, {}, now).completionRate, c.rate)
            << c.archived << "/" << c.open;
    }
}

TEST(Reports, OverdueAwaitingAndAttention) {
    const RecordTime now = at(2026, 3, 11, 10);  // Wednesday
    // An archived job can still wait for approval: it counts as completed and as awaiting, and is
    // the one job of the eight missing from openJobs.
    JobItem pendingArchived = job("p", "Reviewed", std::nullopt, "archived");
    pendingArchived.approvalStatus = QStringLiteral("pending");
    // "Midnight" was due at 00:00 today, ten hours before now, so it is overdue, while "Future" at
    // 11:00 today is not. A job without a date is not overdue either.
    QList<JobItem> jobs = {job("m", "Midnight", at(2026, 3, 11)), job("n", "No date"), pendingArchived,
                           job("f", "Future", at(2026, 3, 11, 11))};
    for (int i = 0; i < 4; ++i)
        jobs << job("o" + QString::number(i), "Old " + QString::number(i), at(2026, 3, 1));
    const auto s = InsightsScreenState::compute(jobs, {}, {}, now);
    const auto titles = [](const QList<InsightsJob>& kept) {
        QStringList out;
        for (const InsightsJob& j : kept) out << j.title;
        return out;
    };
    // The list keeps the order of the input: "Midnight" comes first although the old jobs were due
    // ten days earlier.
    EXPECT_EQ(titles(s.overdueJobs), (QStringList{"Midnight", "Old 0", "Old 1", "Old 2", "Old 3"}));
    EXPECT_EQ(titles(s.awaitingApproval), QStringList{"Reviewed"});
    EXPECT_EQ(s.completedJobs.size(), 1);
    EXPECT_EQ(s.openJobs.size(), 7);
    const auto rows = s.attentionRows();
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0].title, QStringLiteral("5 overdue Jobs"));
    // The subtitle names the first three of the five overdue jobs.
    EXPECT_EQ(rows[0].subtitle, QStringLiteral("Midnight · Old 0 · Old 1"));
    EXPECT_EQ(rows[1].title, QStringLiteral("1 completion review waiting"));
    EXPECT_EQ(s.metrics()[3].value, QStringLiteral("6"));
    EXPECT_EQ(s.metrics()[3].detail, QStringLiteral("5 overdue · 1 awaiting approval"));

    const auto one =
        InsightsScreenState::compute({job("x", "Late", at(2026, 3, 1))}, {}, {}, now).attentionRows();
    EXPECT_EQ(one[0].title, QStringLiteral("1 overdue Job"));
    // With nothing urgent there is still one row, which says so, in place of an empty list.
    const auto none = InsightsScreenState::compute({}, {}, {}, now).attentionRows();
    ASSERT_EQ(none.size(), 1);
    EXPECT_EQ(none[0].title, QStringLiteral("No urgent workflow issues"));
}

TEST(Reports, WeeklyLoadBars) {
    const RecordTime now = at(2026, 3, 11, 10);  // Wednesday
    ScheduleBlock team = session("t", "Team only", at(2026, 3, 9), 0, 30);
    team.teamId = QStringLiteral("team");
    team.personalAudience = QStringLiteral("none");
    // The week runs from Monday 9 to Sunday 15 March, so the 500 minutes on the 8th and on the
    // 16th stay out. Wednesday adds up 45 + 90 = 135, and the team's block counts 30 on Monday.
    const QList<ScheduleBlock> sessions = {session("a", "a", at(2026, 3, 11), 540, 45),
                                           session("b", "b", at(2026, 3, 11), 600, 90), team,
                                           session("n", "next week", at(2026, 3, 16), 0, 500),
                                           session("p", "last week", at(2026, 3, 8), 0, 500)};
    const auto s = InsightsScreenState::compute({}, sessions, {}, now);
    EXPECT_EQ(s.dailyMinutes, (std::array<qint64, 7>{30, 0, 135, 0, 0, 0, 0}));
    EXPECT_EQ(durationLabel(s.dailyMinutes[2]), QStringLiteral("2h 15m"));
    EXPECT_EQ(s.barScale, 135);
    EXPECT_EQ(s.todayIndex(), 2);
    // The busiest day sets the scale and gets the full height of 170; an empty day keeps a stub of
    // 8.
    EXPECT_DOUBLE_EQ(s.barHeight(2), 170.0);
    EXPECT_DOUBLE_EQ(s.barHeight(1), 8.0);
    EXPECT_EQ(s.metrics()[0].value, QStringLiteral("2h 45m"));
    EXPECT_EQ(s.metrics()[0].detail, QStringLiteral("3 saved blocks"));  // this week's only

    // A daily series of 27 entries counts the seven of this week.
    QList<ScheduleBlock> series;
    for (int i = 0; i < 27; ++i)
        series << session(QStringLiteral("series-%1").arg(i), "Daily walk",
                          at(2026, 3, 2) + std::chrono::hours(24 * i), 480, 15);
    EXPECT_EQ(InsightsScreenState::compute({}, series, {}, now).metrics()[0].detail,
              QStringLiteral("7 saved blocks"));

    // The scale does not drop below 60 minutes, so a single half hour fills half the height: 30 /
    // 60 * 170 = 85.
    const auto half = InsightsScreenState::compute({}, {session("h", "h", at(2026, 3, 9), 0, 30)}, {}, now);
    EXPECT_EQ(half.metrics()[0].detail, QStringLiteral("1 saved block"));
    EXPECT_EQ(half.barScale, 60);
    EXPECT_DOUBLE_EQ(half.barHeight(0), 85.0);

    // The widths fit gaps of 12: three cards in (924 - 24) / 3 = 300, two in (600 - 12) / 2 = 294,
    // and below that one card across the full width.
    EXPECT_DOUBLE_EQ(insightsCardWidth(924), 300);
    EXPECT_DOUBLE_EQ(insightsCardWidth(600), 294);
    EXPECT_DOUBLE_EQ(insightsCardWidth(579), 579);
}

TEST(Reports, MetricsOfAnEmptyWorkspaceAndTeams) {
    const RecordTime now = at(2026, 3, 11, 10);
    // The members are default-built and alike, so the 5 people are the plain sum of the two lists'
    // lengths.
    TeamSpace a, b;
    a.members.resize(3);
    b.members.resize(2);
    const auto s = InsightsScreenState::compute({}, {}, {a, b}, now);
    const auto m = s.metrics();
    EXPECT_EQ(m[1].value, QStringLiteral("0"));
    EXPECT_EQ(m[1].detail, QStringLiteral("0 still open · 0% complete"));
    EXPECT_EQ(m[2].value, QStringLiteral("2"));
    EXPECT_EQ(m[2].detail, QStringLiteral("5 people connected"));
}

TEST(Reports, MarkdownIsExact) {
    const RecordTime now = at(2026, 3, 11, 10);
    // "Old" is past its date but archived, so it counts as completed and not as overdue; one of
    // three gives 33%.
    const QList<JobItem> jobs = {job("1", "Fire door", at(2026, 3, 12), "active"), job("2", "Hose reel"),
                                 job("3", "Old", at(2026, 3, 1), "archived")};
    EXPECT_EQ(InsightsScreenState::compute(jobs, {}, {}, now).reportMarkdown(),
              QStringLiteral("# Brelt progress report\n"
                             "\n"
                             "**Created:** Wed 11 Mar\n"
                             "\n"
                             "## Work summary\n"
                             "\n"
                             "- 1 completed Job\n"
                             "- 2 open Jobs\n"
                             "- 0 overdue Jobs\n"
                             "- 0 awaiting approval\n"
                             "- 33% overall completion rate\n"
                             "\n"
                             "## Open Jobs\n"
                             "\n"
                             "- **Fire door** — Due Thu 12 Mar\n"
                             "- **Hose reel** — No deadline"));
    EXPECT_TRUE(InsightsScreenState::compute({}, {}, {}, now)
                    .reportMarkdown()
                    .endsWith("## Open Jobs\n\nNo open Jobs."));
}

}  // namespace
