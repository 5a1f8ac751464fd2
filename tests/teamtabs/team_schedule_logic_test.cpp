// The team Schedule tab's rules: the time grid, the merged session list, the weeks and months
// it shows and the texts of the details card.

#include "teams/team_schedule_rules.h"

#include <gtest/gtest.h>

#include <QLocale>

using namespace team_schedule;

namespace {

// `start` and `duration` are minutes, `start` counted from midnight of `day`: 540 is 09:00, and 23
// * 60 with a duration of 120 ends at 25:00, on the next day. The defaults give sessions the same
// title and team, so tests that merge copies set their own titles.
ScheduleBlock session(const QString& id, QDate day, qint64 start, qint64 duration,
                      const QString& title = "Walk", const QString& teamId = "team-1") {
    ScheduleBlock s;
    s.id = id;
    s.title = title;
    s.date = RecordTime::fromLocal(day.year(), day.month(), day.day());
    s.startMinutes = start;
    s.durationMinutes = duration;
    s.teamId = teamId;
    return s;
}

// weekDays(kMonday) runs from 9 to 15 March, so addDays(n) of this date is the grid's day column
// n.
const QDate kMonday(2026, 3, 9);
// A moment on a day the tested week does not show.
const QDateTime kElsewhere(QDate(2030, 1, 1), QTime(12, 0));

// A week's input with no session selected. The default `now` lies outside the week, so neither the
// now line nor the current hour changes the grid unless a test passes its own moment.
TimeGridInput week(QList<ScheduleBlock> sessions, QDateTime now = kElsewhere) {
    TimeGridInput in;
    in.days = weekDays(kMonday);
    in.sessions = std::move(sessions);
    // The gutter takes 64 and leaves each of the seven days exactly 100, which keeps the expected
    // positions below easy to work out.
    in.width = 64 + 7 * 100;
    in.gutter = 64;
    in.now = now;
    // With no selected session, the mark goes to the earliest session of this date.
    in.focusDate = kMonday;
    return in;
}

}  // namespace

TEST(TeamTimeGrid, TwTimeKeepsHoursPastMidnight) {
    // Minutes past 1439 must not wrap: 1500 reads 25:00 and not 01:00, which lets a session that
    // runs over midnight show an end later than its start. 65 shows that both parts are padded to
    // two digits.
    const QList<std::pair<qint64, QString>> cases = {{0, "00:00"},    {540, "09:00"},  {1439, "23:59"},
                                                     {1440, "24:00"}, {1500, "25:00"}, {65, "01:05"}};
    for (const auto& [minutes, text] : cases) EXPECT_EQ(twTime(minutes), text) << minutes;
}

// The grid covers 7 to 22 by default and is only widened, to whole hours. A start at 330 (05:30)
// rounds down to 5; a start at 21 * 60 lasting 80 minutes ends at 22:20 and rounds up to 23. The
// current time stretches the range the same way, but only when today is among the days shown:
// 23:40 gives 24 and 06:10 gives 6.
TEST(TeamTimeGrid, HourRangeGrowsForSessionsAndToday) {
    struct Case {
        const char* name;
        QList<ScheduleBlock> sessions;
        QDateTime now;
        int h0, h1;
        bool nowLine;
    };
    const QList<Case> cases = {
        {"empty week away from today", {}, kElsewhere, 7, 22, false},
        {"early and late sessions",
         {session("a", kMonday, 330, 30), session("b", kMonday.addDays(1), 21 * 60, 80)},
         kElsewhere,
         5,
         23,
         false},
        {"past midnight", {session("a", kMonday, 23 * 60, 120)}, kElsewhere, 7, 25, false},
        {"today late", {}, QDateTime(kMonday.addDays(2), QTime(23, 40)), 7, 24, true},
        {"today early", {}, QDateTime(kMonday.addDays(2), QTime(6, 10)), 6, 22, true},
    };
    // An hour is 54 high, so the default 15 hours come to 810. Each check prints the case's name,
    // since a failure in a loop would not say which case it was.
    for (const Case& c : cases) {
        const TimeGrid grid = calendarTimeline(week(c.sessions, c.now));
        EXPECT_EQ(grid.h0, c.h0) << c.name;
        EXPECT_EQ(grid.h1, c.h1) << c.name;
        EXPECT_EQ(grid.span, c.h1 - c.h0) << c.name;
        EXPECT_DOUBLE_EQ(grid.height, grid.span * 54.0) << c.name;
        EXPECT_EQ(grid.nowLine.has_value(), c.nowLine) << c.name;
    }
    // The now line sits at its minute and carries the time.
    const TimeGrid late = calendarTimeline(week({}, QDateTime(kMonday, QTime(23, 40))));
    // Reading the optional's members below needs a value, so a missing line ends the test here.
    ASSERT_TRUE(late.nowLine);
    // 23:40 is 16 hours and 40 minutes below the grid's top at 7, which puts the line at 900.
    EXPECT_DOUBLE_EQ(late.nowLine->y, (23 + 40 / 60.0 - 7) * 54);
    EXPECT_EQ(late.nowLine->label, "23:40");
}

// The sessions go in out of order, and the checks by index also prove that blocks come out by day
// and then by start. "c" starts at the minute "a" ends, which does not count as an overlap, so
// column 0 is free again; "b" still overlaps "c" and keeps all three in one cluster.
TEST(TeamTimeGrid, OverlapsShareColumnsFirstFit) {
    // 09:00-10:00, 09:30-10:30 and 10:00-11:00 form one cluster of two columns; the third
    // reuses column 0. A second day has back-to-back sessions: two clusters, full width.
    const TimeGrid grid = calendarTimeline(
        week({session("c", kMonday, 600, 60), session("a", kMonday, 540, 60), session("b", kMonday, 570, 60),
              session("d", kMonday.addDays(1), 540, 60), session("e", kMonday.addDays(1), 600, 60)}));
    ASSERT_EQ(grid.blocks.size(), 5);
    const double wd = 100;
    struct Expect {
        QString id;
        int day, column, columns;
    };
    const QList<Expect> expected = {
        {"a", 0, 0, 2}, {"b", 0, 1, 2}, {"c", 0, 0, 2}, {"d", 1, 0, 1}, {"e", 1, 0, 1}};
    for (qsizetype i = 0; i < expected.size(); ++i) {
        const TimeGridBlock& b = grid.blocks[i];
        EXPECT_EQ(b.id, expected[i].id);
        EXPECT_EQ(b.column, expected[i].column) << b.id.toStdString();
        EXPECT_EQ(b.columns, expected[i].columns) << b.id.toStdString();
        // Columns split the day evenly, with 3 kept free on each side of a block. For "b" a column
        // is 50 wide, so left is 64 + 3 + 50 = 117 and width 44; "d" has its day to itself, with
        // left 167 and width 94.
        const double wc = wd / expected[i].columns;
        EXPECT_DOUBLE_EQ(b.left, 64 + 3 + expected[i].day * wd + expected[i].column * wc);
        EXPECT_DOUBLE_EQ(b.width, wc - 6);
        // "b" starts at 9.5 hours, 2.5 below the top hour, so its top is 135. An hour's block is
        // 54 high less a gap of 2, which leaves 52.
        EXPECT_DOUBLE_EQ(b.top, (b.start / 60.0 - 7) * 54);
        EXPECT_DOUBLE_EQ(b.height, 60.0 / 60 * 54 - 2);
    }
    EXPECT_EQ(grid.blocks[1].tooltip, QString::fromUtf8("09:30–10:30 · Walk"));
}

TEST(TeamTimeGrid, TinyBlocksAndTheMarkedBlock) {
    TimeGridInput in = week({session("late", kMonday, 700, 5), session("early", kMonday, 600, 5),
                             session("other", kMonday.addDays(1), 600, 30)});
    in.width = 64 + 7 * 10;  // narrow days keep a minimum width
    TimeGrid grid = calendarTimeline(in);
    ASSERT_EQ(grid.blocks.size(), 3);
    // Five minutes are 4.5 high, less the gap of 2; the height is not raised to a minimum here,
    // while the width is: 10 - 6 = 4 becomes 8.
    EXPECT_DOUBLE_EQ(grid.blocks[0].height, 2.5);
    EXPECT_DOUBLE_EQ(grid.blocks[0].width, 8);
    // No selection: the focus date's earliest session is marked.
    EXPECT_EQ(grid.blocks[0].id, "early");
    EXPECT_TRUE(grid.blocks[0].marked);
    EXPECT_FALSE(grid.blocks[1].marked);
    // A selection wins over the focus date: "other" is on Tuesday and takes the mark, and Monday's
    // earliest session loses it.
    in.selectedSessionId = "other";
    grid = calendarTimeline(in);
    EXPECT_FALSE(grid.blocks[0].marked);
    EXPECT_TRUE(grid.blocks[2].marked);
    // The dialog opens on tap up to 1100 wide.
    EXPECT_TRUE(tapOpensDetailsDialog(1100));
    EXPECT_FALSE(tapOpensDetailsDialog(1101));
}

// Sessions of one team count as copies when day, start, duration, title and place agree, ignoring
// letter case and the spaces around the title. The first in the list keeps its id and wording.
TEST(TeamScheduleBlocks, CopiesMergeByContentAndKeepTheEarlierRecord) {
    ScheduleBlock first = session("s1", kMonday, 540, 60, "Site walk");
    first.location = "North yard";
    first.personalAudience = "selected";
    first.participantEmails = {"ANA@X.TEST "};
    ScheduleBlock second = session("s2", kMonday, 540, 60, "  site WALK ");
    second.location = "north yard";
    second.participantEmails = {"ana@x.test", "ben@x.test"};
    ScheduleBlock longer = session("s3", kMonday, 540, 90, "Site walk");
    longer.location = "North yard";
    const ScheduleBlock otherTeam = session("s4", kMonday, 540, 60, "Site walk", "team-2");
    const ScheduleBlock earlierDay = session("s5", kMonday.addDays(-1), 600, 30, "Brief");

    // Five records become three: s2 folds into s1, s4 belongs to another team and is left out, and
    // s5 moves to the front although it was passed last.
    const TeamSessions merged = teamScheduleBlocks({first, second, longer, otherTeam, earlierDay}, "team-1");
    ASSERT_EQ(merged.blocks.size(), 3);
    EXPECT_EQ(merged.blocks[0].id, "s5");  // sorted by day
    const ScheduleBlock& shown = merged.blocks[1];
    EXPECT_EQ(shown.id, "s1");
    EXPECT_EQ(shown.title, "Site walk");
    EXPECT_EQ(shown.personalAudience, "selected");
    EXPECT_EQ(shown.participantEmails, (QList<QString>{"ana@x.test", "ben@x.test"}));
    EXPECT_EQ(merged.blocks[2].id, "s3");  // a different duration stays apart
    // The map goes from the shown id to the ids of all records behind it, its own included. A
    // session without a copy still has an entry.
    EXPECT_EQ(merged.mergedIds.value("s1"), (QStringList{"s1", "s2"}));
    EXPECT_EQ(merged.mergedIds.value("s3"), (QStringList{"s3"}));

    // Either copy seen by all makes the merged one seen by all.
    second.personalAudience = "all";
    EXPECT_EQ(teamScheduleBlocks({first, second}, "team-1").blocks[0].personalAudience, "all");
}

TEST(TeamSchedulePeriods, WeeksMonthsLabelsAndMovement) {
    // Week view from a Sunday shows the six days before it and that Sunday.
    const QList<QDate> days = weekDays(QDate(2026, 3, 15));
    EXPECT_EQ(days.first(), kMonday);
    EXPECT_EQ(days.last(), QDate(2026, 3, 15));
    // A month starting on a Monday starts the grid there; always 42 cells.
    const QList<QDate> june = monthCells(QDate(2026, 6, 20));
    EXPECT_EQ(june.size(), 42);
    EXPECT_EQ(june.first(), QDate(2026, 6, 1));
    // March 2026 starts on a Sunday, so its grid opens with six days of February.
    EXPECT_EQ(monthCells(QDate(2026, 3, 9)).first(), QDate(2026, 2, 23));

    struct Move {
        ScheduleView view;
        QDate from;
        int step;
        QDate to;
    };
    // A month step lands on the first of the month whatever the day it starts from, so 31 January
    // leads to 1 February and not to a clamped 28 February. Day and week steps move 1 and 7 days,
    // across month ends too.
    const QList<Move> moves = {{ScheduleView::Month, QDate(2026, 1, 31), 1, QDate(2026, 2, 1)},
                               {ScheduleView::Month, QDate(2026, 1, 1), -1, QDate(2025, 12, 1)},
                               {ScheduleView::Day, QDate(2026, 3, 1), -1, QDate(2026, 2, 28)},
                               {ScheduleView::Week, kMonday, 1, QDate(2026, 3, 16)}};
    for (const Move& m : moves) EXPECT_EQ(movePeriod(m.view, m.from, m.step), m.to);

    // English names whatever the locale.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(periodLabel(ScheduleView::Month, kMonday), "March 2026");
    EXPECT_EQ(periodLabel(ScheduleView::Day, kMonday), "Mon 9 Mar 2026");
    // Any day of the week gives the same label: Thursday 12 March shows its Monday to Sunday. The
    // year is that of the last day, as the week of 31 December 2026 shows.
    EXPECT_EQ(periodLabel(ScheduleView::Week, kMonday.addDays(3)),
              QString::fromUtf8("Mon 9 Mar – Sun 15 Mar 2026"));
    EXPECT_EQ(periodLabel(ScheduleView::Week, QDate(2026, 12, 31)),
              QString::fromUtf8("Mon 28 Dec – Sun 3 Jan 2027"));
    EXPECT_EQ(scheduleDate(kMonday, false), "Mon 9 Mar");
    // The default locale belongs to the whole process, so German left in place would reach the
    // tests that run after this one.
    QLocale::setDefault(QLocale::c());
}

// "all" leaves out Ben, whose status is Invited, but takes in Cy, whose status is empty.
TEST(TeamSessionDetails, RecipientsAttendeesAndTexts) {
    TeamSpace team;
    team.id = "team-1";
    TeamMember ana;
    ana.name = "Ana";
    ana.email = "ana@x.test";
    TeamMember ben;
    ben.email = "Ben@x.test";
    ben.status = "Invited";
    TeamMember cy;
    cy.email = "cy@x.test";
    cy.status = "";
    team.members = {ana, ben, cy};

    ScheduleBlock s = session("s1", kMonday, 540, 90, "Site walk");
    s.personalAudience = "all";
    EXPECT_EQ(scheduleRecipientEmails(s, team), (QStringList{"ana@x.test", "cy@x.test"}));
    s.personalAudience = "selected";
    // Picked addresses match members whatever their letter case, and an invited member may be
    // picked. An address that no member has yields no attendee.
    s.participantEmails = {"nobody@x.test", "BEN@X.TEST"};
    const QList<TeamMember> attendees = sessionAttendees(scheduleRecipientEmails(s, team), team);
    ASSERT_EQ(attendees.size(), 1);
    // Ben has no name, so the part of the address before the @ stands in for it.
    EXPECT_EQ(memberDisplayName(attendees[0]), "Ben");
    s.personalAudience = "none";
    EXPECT_TRUE(scheduleRecipientEmails(s, team).isEmpty());

    // Only whole hours are given in hours, so 90 stays in minutes; 0 counts as whole hours and
    // takes the plural.
    const QList<std::pair<qint64, QString>> durations = {
        {45, "45 minutes"}, {60, "1 hour"}, {90, "90 minutes"}, {120, "2 hours"}, {0, "0 hours"}};
    for (const auto& [minutes, text] : durations) EXPECT_EQ(durationText(minutes), text);
    EXPECT_EQ(sessionDateLine(s), QString::fromUtf8("Mon 9 Mar 2026 · 09:00–10:30"));
    EXPECT_EQ(sessionWhenText(s), QString::fromUtf8("Monday 9 March 2026\n09:00 – 10:30"));

    JobItem job;
    job.id = "job-1";
    JobTemplate permit;
    permit.name = "Permit";
    JobTemplate checklist;
    checklist.name = "Checklist";
    job.templateSnapshots = {permit, checklist};
    job.documentStarted = true;
    // Template names come first in their own order, then one entry for a started site document.
    // Without snapshots, template ids alone give the general "Inspection form".
    EXPECT_EQ(sessionAttachments(&job), (QStringList{"Permit", "Checklist", "Site documents"}));
    job.templateSnapshots.clear();
    job.templateIds = {"t-1"};
    job.documentStarted = false;
    EXPECT_EQ(sessionAttachments(&job), QStringList{"Inspection form"});
    EXPECT_TRUE(sessionAttachments(nullptr).isEmpty());

    // Each duplication adds another " copy" and leaves the start as it was.
    const ScheduleBlock copy = duplicateSession(duplicateSession(s));
    EXPECT_EQ(copy.title, "Site walk copy copy");
    EXPECT_NE(copy.id, s.id);
    EXPECT_EQ(copy.startMinutes, s.startMinutes);
}
