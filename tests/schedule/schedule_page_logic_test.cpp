// The page's week, filters, selection and grid measures, and the editor's values, checks and
// writes, without a window.

#include <gtest/gtest.h>

#include <QSignalSpy>

#include <functional>

#include "schedule/schedule_layout.h"
#include "schedule/schedule_screen_state.h"
#include "schedule/session_editor_state.h"
#include "schedule_fixtures.h"
#include "shell/kit/date_picker.h"
#include "state/app_state.h"
#include "support/coro.h"
#include "support/state_seed.h"

using namespace schedule_test;

namespace {

// Checks the logic behind the schedule page and its session editor by calling it directly and
// reading back plain values. The first tests feed days and sessions to free functions for the
// week, grid, month and date picker. The later ones share a fixture that fixes the clock, seeds
// one application state with a team and four sessions, and hands that state to a page or an
// editor. Page and editor write through the state, so those tests look both at what the object
// reports and at what the state's session list then holds.
QString days(const QList<RecordTime>& list) { return dayList(list); }

// A Sunday belongs to the week before it under a Monday start and opens a new week under a Sunday
// start. With weekends off the start setting makes no difference: Wednesday 11 March gives Monday
// 9 to Friday 13 even for "Sunday".
TEST(ScheduleWeek, StartRulesFollowTheSettings) {
    // The 14:00 must not reach the result: the expected days carry no "!", the mark dayList puts
    // on a time that is not midnight.
    const RecordTime sunday = RecordTime::fromLocal(2026, 3, 15, 14, 0);
    const RecordTime wednesday = day(2026, 3, 11);
    struct {
        RecordTime selected;
        bool weekends;
        const char* start;
        const char* expected;
    } cases[] = {
        {wednesday, true, "Monday",
         "2026-03-09 2026-03-10 2026-03-11 2026-03-12 2026-03-13 2026-03-14 2026-03-15"},
        {sunday, true, "Monday",
         "2026-03-09 2026-03-10 2026-03-11 2026-03-12 2026-03-13 2026-03-14 2026-03-15"},
        {sunday, true, "Sunday",
         "2026-03-15 2026-03-16 2026-03-17 2026-03-18 2026-03-19 2026-03-20 2026-03-21"},
        {wednesday, true, "Sunday",
         "2026-03-08 2026-03-09 2026-03-10 2026-03-11 2026-03-12 2026-03-13 2026-03-14"},
        {wednesday, false, "Sunday", "2026-03-09 2026-03-10 2026-03-11 2026-03-12 2026-03-13"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(days(scheduleWeekDays(c.selected, c.weekends, c.start)), c.expected) << c.start;
}

TEST(ScheduleWeek, WeeksStepAcrossTheAutumnChange) {
    // British clocks go back on Sunday 25 October 2026, so that day lasts 25 hours. Stepping by 24
    // hours from its midnight would land at 23:00 the same day and miss Monday 26.
    ZoneScope zone("Europe/London");
    // The first ten characters are the first date of the joined list, so only the week's opening
    // day is compared here.
    EXPECT_EQ(days(scheduleWeekDays(day(2026, 10, 26), true, "Monday")).left(10), "2026-10-26");
    EXPECT_EQ(dayList({scheduleWeekDays(day(2026, 10, 19), true, "Monday").last()}), "2026-10-25");
}

TEST(ScheduleGrid, MeasuresClipAndMinimumSizes) {
    // The 14 hours from 7 to 21 at 66 each make 924, and the body adds 18 more.
    EXPECT_EQ(scheduleBodyHeight(7, 21), 942);
    const QList<RecordTime> week = scheduleWeekDays(day(2026, 3, 9), true, "Monday");
    // Each entry sits on one edge of the shown hours. Those that only touch 07:00 or 21:00 from
    // outside, and the one starting past the day's end, must get no placement at all.
    const QList<ScheduleBlock> sessions = {
        entry("early", "Early", day(2026, 3, 9), 360, 120),    // 06:00–08:00, clipped at 07:00
        entry("before", "Before", day(2026, 3, 10), 360, 60),  // ends on the first line
        entry("after", "After", day(2026, 3, 10), 1260, 60),   // starts on the last line
        entry("late", "Late", day(2026, 3, 11), 1230, 150),    // 20:30–23:00
        entry("short", "Short", day(2026, 3, 12), 600, 15),
        entry("beyond", "Beyond", day(2026, 3, 13), 2000, 30),  // a start past the day's end
        entry("zero", "Zero", day(2026, 3, 14), 600, 0),
    };
    // Placements refer to sessions by index, so they are mapped back to ids. QMap sorts its keys,
    // which is why the expected list below is alphabetical and not in grid order.
    QMap<QString, GridPlacement> placed;
    for (const GridPlacement& p : placeWeekSessions(week, sessions, 7, 21)) placed[sessions[p.index].id] = p;
    EXPECT_EQ(placed.keys(), (QList<QString>{"early", "late", "short", "zero"}));
    // Clipping leaves 07:00 to 08:00, one hour of 66. The block starts 2 below the hour line and
    // is 4 shorter than the hour, which gives 62.
    EXPECT_EQ(placed["early"].top, 2);
    EXPECT_EQ(placed["early"].height, 62);
    // Only 20:30 to 21:00 is visible: 33, less 4, is 29, so the minimum height of 44 applies. The
    // 15-minute and zero-length sessions reach the same minimum.
    EXPECT_EQ(placed["late"].height, 44);
    // Columns count from zero, so Wednesday in a Monday week is 2.
    EXPECT_EQ(placed["late"].column, 2);
    EXPECT_EQ(placed["short"].height, 44);
    EXPECT_EQ(placed["zero"].height, 44);
}

TEST(ScheduleGrid, OverlappingSessionsShareTheColumnSideBySide) {
    const QList<RecordTime> week = scheduleWeekDays(day(2026, 3, 9), false, "Monday");
    // Session d ends at 09:15, before b starts at 09:30, yet all three need their own lane. A
    // block is at least 44 tall, which is 40 minutes at 66 an hour, so d is drawn past the top of
    // b.
    const QList<ScheduleBlock> sessions = {entry("a", "A", day(2026, 3, 9), 540, 60),
                                           entry("b", "B", day(2026, 3, 9), 570, 60),
                                           entry("c", "C", day(2026, 3, 9), 660, 60),  // after both
                                           entry("d", "D", day(2026, 3, 9), 540, 15)};
    const auto placed = placeWeekSessions(week, sessions, 7, 21);
    QMap<QString, GridPlacement> by;
    for (const GridPlacement& p : placed) by[sessions[p.index].id] = p;
    EXPECT_EQ(by["a"].lanes, 3);
    EXPECT_EQ(by["b"].lanes, 3);
    EXPECT_EQ(by["d"].lanes, 3);
    // Lanes are counted per group of overlapping blocks, not per day: c starts at 11:00, after the
    // others, and keeps the full column.
    EXPECT_EQ(by["c"].lanes, 1);
    // Three distinct values in the set prove that no two overlapping sessions were given the same
    // lane.
    QSet<int> lanes{by["a"].lane, by["b"].lane, by["d"].lane};
    EXPECT_EQ(lanes.size(), 3);
    const GridBox a = gridBlockBox(by["a"], 120), b = gridBlockBox(by["b"], 120),
                  c = gridBlockBox(by["c"], 120);
    // A lone block leaves 4 free on both sides of the 120-wide column: 120 - 4 - 4 = 112.
    EXPECT_EQ(c.left, 4);
    EXPECT_EQ(c.width, 112);
    EXPECT_GE(a.width, 36);
    EXPECT_NE(a.left, b.left);
    // An x of 540 lies in the middle of the fifth column, index 4. An x far beyond the grid is
    // held to the last column, so a caller does not get an index outside the week.
    EXPECT_EQ(gridColumnAt(4.5 * 120, 120, 5), 4);
    EXPECT_EQ(gridColumnAt(99999, 120, 5), 4);
}

TEST(ScheduleGrid, CurrentTimeLineOnlyWithinTheHoursOfAShownToday) {
    const QList<RecordTime> week = scheduleWeekDays(day(2026, 3, 9), true, "Monday");
    // The closing hour itself still has a line, at the very bottom: 14 hours of 66 is 924. One
    // minute later, or when today is not among the shown days, the result is negative, which means
    // no line.
    EXPECT_EQ(currentTimeLineTop(week, RecordTime::fromLocal(2026, 3, 11, 21, 0), 7, 21), 14 * 66);
    EXPECT_LT(currentTimeLineTop(week, RecordTime::fromLocal(2026, 3, 11, 21, 1), 7, 21), 0);
    EXPECT_LT(currentTimeLineTop(week, RecordTime::fromLocal(2026, 3, 20, 10, 0), 7, 21), 0);
}

TEST(ScheduleMonth, GridsStartOnTheMondayAndStepKeepsTheDay) {
    // March 2026 begins on a Sunday, so its grid opens six days earlier on Monday 23 February.
    // From there to 5 April is 42 days, six full weeks.
    EXPECT_EQ(dayList({monthGridDays(day(2026, 3, 17)).first(), monthGridDays(day(2026, 3, 17)).last()}),
              "2026-02-23 2026-04-05");
    // A month that begins on a Monday gets no leading days from the month before.
    EXPECT_EQ(dayList({monthGridDays(day(2026, 6, 1)).first()}), "2026-06-01");
    // February 2027 fills exactly four weeks from Monday the 1st, and the grid still runs to six,
    // so 14 days of March follow.
    EXPECT_EQ(dayList({monthGridDays(day(2027, 2, 1)).last()}), "2027-03-14");
    // There is no 31 February, so the step lands on the month's last day instead of running over
    // into March.
    EXPECT_EQ(dayList({miniCalendarMonthStep(day(2027, 1, 31), 1)}), "2027-02-28");
}

TEST(DatePicker, OpensOnADayInsideItsRange) {
    const QDate first(2025, 12, 17), last(2027, 12, 17);
    // A day inside the range is kept; one outside moves to the nearer end, so the picker opens on
    // a day that can be chosen.
    EXPECT_EQ(datePickerStartDay(QDate(2026, 3, 9), first, last), QDate(2026, 3, 9));
    EXPECT_EQ(datePickerStartDay(QDate(2023, 1, 5), first, last), first);  // an entry older than a year
    EXPECT_EQ(datePickerStartDay(QDate(2030, 1, 5), first, last), last);
    // Both ends belong to the range, and the day before the first does not.
    EXPECT_TRUE(datePickerSelectable(first, first, last));
    EXPECT_FALSE(datePickerSelectable(first.addDays(-1), first, last));
    // An invalid QDate as a bound means no limit on that side.
    EXPECT_TRUE(datePickerSelectable(QDate(1900, 1, 1), QDate(), QDate()));
}

// Holds the state and page that the page tests work on. The signed-in person belongs to the
// setting of one team but does not own it, and one session names a team that is not in the team
// list.
class SchedulePage : public ::testing::Test {
protected:
    void SetUp() override {
        // Fixes today as Wednesday 11 March 2026, which makes 9 to 15 March the page's week. The
        // seeded sessions on the 10th and 12th are visible only because of this.
        setScheduleClock([] { return RecordTime::fromLocal(2026, 3, 11, 9, 30); });
        brelt::test::await(state.initialise());
        StateSeed::setProfile(state, "Ana Bell", "ana@example.com");
        TeamSpace team;
        team.id = "team-a";
        team.name = "Alpha";
        team.ownerEmail = "owner@example.com";
        // A connected team: its writes go through the service, which a signed-out state cannot reach.
        team.token = "team-token";
        StateSeed::load(state, {{"teams", seedRecords(QList<TeamSpace>{team})},
                                {"sessions", seedRecords(QList<ScheduleBlock>{
                                                 entry("plan", "Plan", day(2026, 3, 10), 840),
                                                 [] {
                                                     // This meeting is listed after the plan but starts
                                                     // earlier, 540 against 840, so the tests can tell
                                                     // time order from stored order.
                                                     auto m = entry("meet", "Meet", day(2026, 3, 10), 540);
                                                     m.type = "Meeting";
                                                     return m;
                                                 }(),
                                                 teamEntry("team", "team-a", "all", day(2026, 3, 12)),
                                                 teamEntry("gone", "team-gone", "all", day(2026, 3, 12))})}});
        page = std::make_unique<ScheduleScreenState>();  // made after the clock is set
        page->setState(&state);
    }
    // The clock is set through a free function, not held by the fixture, so it must be cleared
    // here or it would carry over into later tests.
    void TearDown() override { setScheduleClock({}); }
    QString weekIds() {
        QStringList ids;
        for (const ScheduleBlock& b : page->weekSessions()) ids << b.id;
        return ids.join(' ');
    }
    // Declared before the page so that it is destroyed after it: the page holds a pointer to this
    // state.
    PellivaneState state;
    std::unique_ptr<ScheduleScreenState> page;
};

TEST_F(SchedulePage, NewTypesAndTeamsShowUntilUntickedAndUntickedOnesStayHidden) {
    EXPECT_EQ(weekIds(), "meet plan team");  // a team that is gone is not in the filter
    // Hides the personal sessions only; the team's entry has its own tick.
    page->toggleMyCalendar();
    EXPECT_EQ(weekIds(), "team");
    page->toggleMyCalendar();
    page->toggleType("Planning");  // unticks Planning: only meetings stay
    EXPECT_EQ(weekIds(), "meet");
    // A type first seen after the page was built is ticked; Planning stays unticked.
    auto focus = entry("focus", "Focus", day(2026, 3, 10), 600);
    focus.type = "Focus";
    // The page is not told about this save. The new list below shows that it follows the state's
    // changes by itself.
    state.scheduleState().saveSession(focus);
    EXPECT_EQ(weekIds(), "meet focus");
    // So is a team joined later; one the person unticked stays unticked.
    page->toggleType("Planning");
    // Unticks the known team before the new one arrives, so the result shows both rules at once:
    // "gone" appears and "team" stays hidden.
    page->toggleTeam("team-a");
    QList<TeamSpace> teams = state.teams();
    TeamSpace joined;
    joined.id = "team-gone";
    joined.name = "Joined later";
    teams << joined;
    StateSeed::load(state, {{"teams", seedRecords(teams)}});
    EXPECT_EQ(weekIds(), "meet focus plan gone");
    const RowModel* checks = page->teamChecks();
    const int joinedRow = checks->indexOf("team-gone");
    ASSERT_GE(joinedRow, 0);
    // The role after FirstRole carries the row's tick.
    EXPECT_TRUE(checks->value(joinedRow, RowModel::FirstRole + 1).toBool());
}

TEST_F(SchedulePage, ChoosingADaySelectsItsFirstVisibleSession) {
    // With nothing chosen yet, the selection falls back to the first visible session of the week.
    EXPECT_EQ(page->selectedSession()->id, "meet");  // the week's first
    page->selectDate(QDateTime(QDate(2026, 3, 12), QTime(0, 0)));
    EXPECT_EQ(page->selectedSessionId(), "team");  // "gone" is not in the team filter
    // Hiding the chosen session must not leave the details pointing at something that is no longer
    // in the grid.
    page->toggleTeam("team-a");
    EXPECT_EQ(page->selectedSession()->id, "meet");  // filtered out: back to the week's first
    page->toggleTeam("team-a");
    page->selectDate(QDateTime(QDate(2026, 3, 10), QTime(0, 0)));
    EXPECT_EQ(page->selectedSession()->id, "meet");
    page->chooseSession("plan");
    EXPECT_EQ(page->selectedSession()->id, "plan");
    EXPECT_EQ(page->details()->repeat(), "Does not repeat");
    EXPECT_EQ(page->details()->calendar(), "Personal calendar");
}

TEST_F(SchedulePage, TeamEntriesAreChangedOnlyThroughTheTeamByItsManagers) {
    page->chooseSession("team");
    EXPECT_FALSE(page->details()->canChange());
    const auto before = state.sessions().size();
    // Neither call may change the list for a mere member, so the count is compared after both.
    page->duplicateSelected();
    page->deleteSession("team");
    EXPECT_EQ(state.sessions().size(), before);

    // The owner may; signed out, the team write refuses and says so.
    StateSeed::setProfile(state, "Owner", "owner@example.com");
    // Whether an entry may be changed depends on the profile, so the page is rebuilt after the
    // owner signs in and before the entry is chosen again.
    page->rebuild();
    page->chooseSession("team");
    EXPECT_TRUE(page->details()->canChange());
    QSignalSpy messages(page.get(), &ScheduleScreenState::message);
    page->deleteSession("team");
    // The refusal may arrive during the call or later through the event loop. Waiting only when
    // the spy is still empty covers both, since wait() looks for a further signal.
    ASSERT_TRUE(!messages.isEmpty() || messages.wait(1000));
    EXPECT_EQ(messages.count(), 1);
    EXPECT_FALSE(messages[0][0].toString().isEmpty());
    EXPECT_FALSE(page->busy());
    EXPECT_EQ(state.sessions().size(), before);
}

TEST_F(SchedulePage, DuplicateMakesAPersonalCopyOfAPersonalSession) {
    page->chooseSession("plan");
    page->duplicateSelected();
    // The copy is looked up by its title because its id is newly made; the selection must stay on
    // the original.
    const auto copy = std::find_if(state.sessions().cbegin(), state.sessions().cend(),
                                   [](const ScheduleBlock& b) { return b.title == "Plan copy"; });
    ASSERT_NE(copy, state.sessions().cend());
    EXPECT_TRUE(copy->id.startsWith("session-"));
    EXPECT_EQ(copy->startMinutes, 840);
    EXPECT_FALSE(copy->teamId.has_value());
    EXPECT_EQ(page->selectedSession()->id, "plan");
}

// Gives the editor tests the same clock, team and sessions under a suite name of their own.
class SessionEditor : public SchedulePage {};

TEST_F(SessionEditor, ChecksRunInOrderAndKeepWhatWasTyped) {
    JobItem open;
    open.id = "job-1";
    open.title = "Inspect";
    open.status = "open";
    StateSeed::load(state, {{"jobs", seedRecords(QList<JobItem>{open})}});
    SessionEditorState editor;
    editor.start(&state, std::nullopt, day(2026, 3, 10), std::nullopt);
    editor.setJobId("job-1");
    // The job is still open here, so the blank title is the only thing wrong. A refused build
    // keeps the typed text, as the description shows.
    EXPECT_FALSE(editor.buildEntries("  ", "d", "n", "l"));
    EXPECT_EQ(editor.errorText(), "Enter a title");
    EXPECT_EQ(editor.description(), "d");
    open.status = "completed";
    StateSeed::load(state, {{"jobs", seedRecords(QList<JobItem>{open})}});
    EXPECT_FALSE(editor.buildEntries("Walk", "", "", ""));
    EXPECT_EQ(editor.errorText(), "The attached job is no longer available. Choose another job.");
    // An empty id detaches the job, which lifts the refusal.
    editor.setJobId("");
    const auto single = editor.buildEntries(" Walk ", "", "", "");
    ASSERT_TRUE(single);
    ASSERT_EQ(single->size(), 1);
    // A single session is built like a series of one, so its id ends in the first index, and its
    // title is trimmed.
    EXPECT_TRUE(single->first().id.endsWith("-0"));
    EXPECT_EQ(single->first().title, "Walk");
    EXPECT_EQ(single->first().visibility, state.settingsState().defaultPrivacy());
}

TEST_F(SessionEditor, PickingADateMovesAnEarlierUntilAndEditsNeverRepeat) {
    SessionEditorState editor;
    editor.start(&state, std::nullopt, day(2026, 1, 31), std::nullopt);
    // A new entry repeats until six months after its date: 31 January gives 31 July.
    EXPECT_EQ(editor.untilText(), "Fri 31 Jul");
    editor.pickDate(QDateTime(QDate(2026, 3, 1), QTime(0, 0)));
    EXPECT_EQ(editor.untilText(), "Fri 31 Jul");  // still later: kept
    // 31 August lies after the current end of 31 July, so the end is worked out afresh. Six months
    // on is February 2027, which has no 31st.
    editor.pickDate(QDateTime(QDate(2026, 8, 31), QTime(0, 0)));
    EXPECT_EQ(editor.untilText(), "Sun 28 Feb");  // six months on, clamped
    editor.setRepeatRule("weekly");
    // From 31 August to 28 February is 181 days, or 25 whole weeks, and the first date makes 26.
    ASSERT_EQ(editor.buildEntries("W", "", "", "")->size(), 26);

    SessionEditorState edit;
    edit.start(&state, state.sessions().first(), std::nullopt, std::nullopt);
    // The rule is set but must be ignored: editing returns the one entry under its old id, so
    // saving replaces it and adds no series.
    edit.setRepeatRule("daily");
    const auto one = edit.buildEntries("Renamed", "", "", "");
    ASSERT_EQ(one->size(), 1);
    EXPECT_EQ(one->first().id, state.sessions().first().id);
}

TEST_F(SessionEditor, ValuesOutsideWhatThePickersOfferAreRefusedWithASentence) {
    // Uses the machine's date, not the fixture's fixed clock, and states the out-of-range days
    // relative to it.
    const QDate today = QDate::currentDate();
    SessionEditorState editor;
    editor.start(&state, std::nullopt, RecordTime::fromQDateTime(QDateTime(today, QTime(0, 0))),
                 std::nullopt);
    editor.pickTime(10, 30);
    editor.setRepeatRule("weekly");
    // Taken before the cases so that each refusal can be checked to have left both dates as they
    // were.
    const QString date = editor.dateText(), until = editor.untilText();
    struct Case {
        const char* what;
        std::function<void()> act;
        const char* sentenceStart;
    };
    // Neighbours refuse with different sentences, so each case shows its own.
    const Case cases[] = {
        {"year 2999", [&] { editor.pickDate(QDateTime(QDate(2999, 1, 1), QTime(0, 0))); },
         "Choose a date between"},
        {"25:70", [&] { editor.pickTime(25, 70); }, "Choose a time between"},
        {"two years back", [&] { editor.pickDate(QDateTime(today.addYears(-2), QTime(0, 0))); },
         "Choose a date between"},
        {"-30 minutes", [&] { editor.setDuration(-30); }, "Choose a duration"},
        {"minute 70", [&] { editor.pickTime(9, 70); }, "Choose a time between"},
        {"a repeat end 50 years out", [&] { editor.pickUntil(QDateTime(today.addYears(50), QTime(0, 0))); },
         "Choose a repeat end between"},
        {"a length not offered", [&] { editor.setDuration(61); }, "Choose a duration"},
        {"a repeat end before the date", [&] { editor.pickUntil(QDateTime(today.addDays(-1), QTime(0, 0))); },
         "Choose a repeat end between"},
        {"an unknown rule", [&] { editor.setRepeatRule("hourly"); }, "Choose how often"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.act();
        // Only the opening is compared, because the range sentences go on to name limits that move
        // with the current date.
        EXPECT_TRUE(editor.errorText().startsWith(QString::fromLatin1(c.sentenceStart)))
            << editor.errorText().toStdString();
        EXPECT_EQ(editor.dateText(), date);
        EXPECT_EQ(editor.timeText(), "10:30 AM");
        EXPECT_EQ(editor.duration(), 60);
        EXPECT_EQ(editor.untilText(), until);
        EXPECT_EQ(editor.repeatRule(), "weekly");
    }
    // The ends of the offered ranges are taken.
    editor.pickTime(23, 59);
    editor.setDuration(120);
    editor.pickUntil(editor.untilPickerLast());
    EXPECT_EQ(editor.timeText(), "11:59 PM");
    EXPECT_EQ(editor.duration(), 120);
    // The picker opens on the chosen end, here the last day it offers.
    EXPECT_EQ(editor.untilPickerStart(), editor.untilPickerLast());
    editor.pickDate(editor.datePickerLast());
    EXPECT_EQ(editor.date().date(), editor.datePickerLast().date());
}

TEST_F(SessionEditor, TeamEntriesAreReadOnlyForMembersAndChecksTheirAudience) {
    SessionEditorState member;
    // An id opens a stored session; the empty id used further down starts a new one, for the team
    // given last.
    member.start(&state, "team", QDateTime(), QString());
    EXPECT_TRUE(member.readOnly());
    EXPECT_TRUE(member.readOnlyText().endsWith("Only the owner or an administrator can edit team sessions."));

    StateSeed::setProfile(state, "Owner", "owner@example.com");
    SessionEditorState owner;
    owner.start(&state, "", QDateTime(QDate(2026, 3, 10), QTime(0, 0)), "team-a");
    EXPECT_FALSE(owner.readOnly());
    EXPECT_EQ(owner.visibility(), "team");
    EXPECT_EQ(owner.audience(), "none");
    // Choosing selected people without naming one is refused, since the entry would reach nobody.
    owner.setAudience("selected");
    EXPECT_FALSE(owner.buildEntries("Drill", "", "", ""));
    EXPECT_EQ(owner.errorText(), "Select at least one person, or choose Team schedule only.");

    // A save through the team waits with Save disabled and reports the failure; nothing is written.
    owner.setAudience("all");
    QSignalSpy finished(&owner, &SessionEditorState::finished);
    QSignalSpy messages(&owner, &SessionEditorState::message);
    const auto before = state.sessions().size();
    owner.save("Drill", "", "", "");
    ASSERT_TRUE(!messages.isEmpty() || messages.wait(1000));
    // No finished signal means the editor is not told to close, so the person can try again.
    EXPECT_EQ(finished.count(), 0);
    EXPECT_FALSE(owner.busy());
    EXPECT_EQ(state.sessions().size(), before);

    // An entry of a team that is gone is edited as a personal one.
    SessionEditorState orphan;
    // The session's team is not in the team list, so the editor drops the team, and the built
    // entry carries no team id.
    orphan.start(&state, "gone", QDateTime(), QString());
    EXPECT_FALSE(orphan.isTeam());
    const auto saved = orphan.buildEntries("Gone", "", "", "");
    ASSERT_TRUE(saved);
    EXPECT_FALSE(saved->first().teamId.has_value());
}

TEST_F(SessionEditor, StoredOddValuesAreShownAndKept) {
    // A start of 2000 minutes lies past the day's 1440, and no picker would accept it. Stored
    // values must survive an edit that leaves them alone; the limits apply to newly picked ones.
    ScheduleBlock odd = entry("odd", "Odd", day(2026, 3, 10), 2000, 100000);
    odd.type = "Inspection";
    odd.visibility = "friends";
    state.scheduleState().saveSession(odd);
    SessionEditorState editor;
    editor.start(&state, "odd", QDateTime(), QString());
    EXPECT_TRUE(editor.typeChoices().contains("Inspection"));
    // A stored length that is not offered is added as the last choice, so the field can show it.
    EXPECT_EQ(editor.durationChoices().last().toMap().value("value").toInt(), 100000);
    const auto kept = editor.buildEntries("Odd", "", "", "");
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->first().startMinutes, 2000);
    EXPECT_EQ(kept->first().visibility, "friends");
    EXPECT_EQ(kept->first().type, "Inspection");
}

}  // namespace
