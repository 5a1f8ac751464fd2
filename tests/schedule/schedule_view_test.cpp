// The Schedule page, its editor, details and month calendar, loaded offscreen from the real
// QML over a seeded state; any QML warning fails the test.

#include <gtest/gtest.h>

#include <QQmlEngine>
#include <QQuickItem>
#include <QSignalSpy>
#include <QTest>
#include <QTime>

#include "schedule/schedule_dialogs.h"
#include "schedule/schedule_rules.h"
#include "schedule_fixtures.h"
#include "state/app_state.h"
#include "support/coro.h"
#include "support/qml_harness.h"
#include "support/state_seed.h"
#include "support/view_test.h"

using namespace schedule_test;
using brelt::test::ViewWindow;

namespace {

// Test members are destroyed in reverse order, so the state goes before the QML engine that shows
// it. The page reads both the state and the clock, which is why TearDown drops the window first,
// while all three still exist.
class ScheduleView : public ::testing::Test {
protected:
    // The clock is in place before the state initialises, so nothing there reads the real time.
    // The lambda reads the member `now` at every call, which lets a test assign another moment
    // after SetUp, as long as it does so before open().
    void SetUp() override {
        setScheduleClock([this] { return now; });
        brelt::test::await(state.initialise());
        StateSeed::load(state, {{"reduceMotion", true}});
    }
    // The clock lambda captures this fixture, so it is replaced before the fixture is gone; left
    // in place, a later reading would follow a dangling pointer.
    void TearDown() override {
        window.reset();
        setScheduleClock({});
    }
    // The screen gets a pointer to the fixture's state, not a copy, so sessions seeded before or
    // after this call reach the same object. When creation fails, the collected QML warnings are
    // printed as the reason.
    void open(int width = 1280, int height = 860) {
        auto* screen =
            qobject_cast<QQuickItem*>(qml.create("ScheduleScreen", {{"state", QVariant::fromValue(&state)}}));
        ASSERT_NE(screen, nullptr) << qml.warnings().join('\n').toStdString();
        window = std::make_unique<ViewWindow>(screen, width, height);
        window->waitForFrame();
    }
    QQuickItem* find(const QString& name) const { return window->find(name); }
    QQuickItem* needPresent(const QString& name) { return window->needPresent(name); }
    void click(const QString& name) { window->click(window->need(name)); }
    QString text(const QString& name) { return needPresent(name)->property("text").toString(); }
    // Waits for every dialog's closing to finish.
    void settle() { window->waitPopupsSettled(); }
    // The singleton is taken from the engine that built the screen. Another engine would hold its
    // own instance, and a spy on that one would miss the page's notices.
    ScheduleDialogs* dialogs() {
        return qml.engine().singletonInstance<ScheduleDialogs*>(qmlTypeId("Brelt", 1, 0, "ScheduleDialogs"));
    }

    // A Monday morning, so the week on show runs from 9 to 15 March unless a test moves the clock.
    RecordTime now = RecordTime::fromLocal(2026, 3, 9, 8, 0);
    brelt::test::QmlHarness qml;
    PellivaneState state;
    std::unique_ptr<ViewWindow> window;
};

TEST_F(ScheduleView, ARepeatingSessionIsCreatedShownDetailedAndDeletedWithUndo) {
    open(1280, 1150);  // the whole editor in view
    EXPECT_TRUE(needPresent("scheduleNothingSelected")->isVisible());
    // The spy is attached before anything is saved, since it records only the signals sent after
    // its creation.
    QSignalSpy notices(dialogs(), &ScheduleDialogs::notice);

    click("scheduleNewSession");
    needPresent("sessionEditorTitle")->forceActiveFocus();
    window->type("Site walk");
    EXPECT_EQ(text("sessionEditorDate"), "Mon 9 Mar");
    click("sessionEditorDate");
    EXPECT_EQ(text("datePickerMonth"), "March 2026");
    click("datePickerDay-10");  // Tuesday
    settle();
    click("sessionEditorTime");
    needPresent("timePickerHours")->setProperty("currentIndex", 10);
    needPresent("timePickerMinutes")->setProperty("currentIndex", 0);
    click("timePickerOk");
    settle();
    QQuickItem* repeat = needPresent("sessionEditorRepeat");
    // Setting currentIndex from code does not send the combo box's activated signal, which Qt
    // keeps for user choices. The test therefore invokes it by hand, or the editor's handler would
    // not run.
    repeat->setProperty("currentIndex", 2);
    QMetaObject::invokeMethod(repeat, "activated", Q_ARG(int, 2));
    BRELT_WAIT_EQ(text("sessionEditorUntil"), "Repeat until Wed 9 Sep");
    EXPECT_EQ(text("sessionEditorDate"), "Tue 10 Mar");
    EXPECT_EQ(text("sessionEditorTime"), "10:00 AM");
    click("sessionEditorUntil");
    EXPECT_EQ(text("datePickerMonth"), "September 2026");  // six months on
    // Six steps back lead from September to March. With the end on 31 March, the weekly dates are
    // 10, 17, 24 and 31 March: the end date counts, which gives the four sessions checked below.
    for (int i = 0; i < 6; ++i) click("datePickerPrevious");
    click("datePickerDay-31");  // three weeks on
    settle();
    EXPECT_EQ(text("sessionEditorTitle"), "Site walk");
    click("sessionEditorSave");
    settle();

    ASSERT_EQ(state.sessions().size(), 4);
    // Ids are a shared series part, a dash and the position. Chopping two characters removes the
    // "-0" of the first session, which works because that position has one digit.
    const QString series = state.sessions()[0].id.chopped(2);
    for (int i = 0; i < 4; ++i) {
        const ScheduleBlock& s = state.sessions()[i];
        EXPECT_EQ(s.id, series + "-" + QString::number(i));
        EXPECT_EQ(s.title, "Site walk");
        EXPECT_EQ(s.startMinutes, 600);
        EXPECT_EQ(calendarDate(s.date), QDate(2026, 3, 10).addDays(7 * i));
    }
    // Saving a series sends one notice for the whole of it, not one for each session.
    ASSERT_EQ(notices.count(), 1);
    EXPECT_EQ(notices[0][0].toString(), "4 repeating sessions added.");

    // The first of the series shows in the week's grid and in the details.
    QQuickItem* block = needPresent("scheduleBlock-" + series + "-0");
    EXPECT_TRUE(block->isVisible());
    EXPECT_EQ(text("scheduleDetailsTitle"), "Site walk");
    EXPECT_EQ(needPresent("scheduleDetailsRepeat")->property("text").toString(), "Every week");
    EXPECT_EQ(text("scheduleDetailsStatus"), "Scheduled");

    // Delete asks first, then offers undo.
    click("scheduleDeleteSession");
    click("confirmSessionDeleteYes");
    settle();
    // Only the chosen session goes; the other three of the series stay. Undo then has to bring the
    // count back to four.
    EXPECT_EQ(state.sessions().size(), 3);
    auto notice = state.undoController()->pending();
    ASSERT_TRUE(notice);
    EXPECT_EQ(notice->label, "Session deleted");
    EXPECT_TRUE(brelt::test::await(state.undoController()->undo(notice)));
    EXPECT_EQ(state.sessions().size(), 4);
}

// The editor's time picker, opened over the editor, moves by the mouse wheel as X11 turns it.
TEST_F(ScheduleView, TheWheelMovesTheEditorsTimePicker) {
    open(1280, 1150);
    click("scheduleNewSession");
    click("sessionEditorTime");
    QQuickItem* hours = window->need("timePickerHours");
    QQuickItem* minutes = window->need("timePickerMinutes");
    // The wheel events go to positions in the window, so the popup must have finished opening
    // before they are sent.
    brelt::test::ViewWindow::waitForItsPopup(minutes);
    // The starting values are read rather than assumed, and the expected ones are worked out from
    // them. From 8:00, three minutes on and one hour back give 7:03.
    const int hour = hours->property("currentIndex").toInt();
    const int minute = minutes->property("currentIndex").toInt();
    window->wheel(minutes, 3);
    BRELT_WAIT_EQ(minutes->property("currentIndex").toInt(), (minute + 3) % 60);
    window->wheel(hours, -1);
    // One hour back is written as plus 23 so that the remainder stays positive: from hour 0 it
    // gives 23, where (0 - 1) % 24 would be -1 in C++.
    BRELT_WAIT_EQ(hours->property("currentIndex").toInt(), (hour + 23) % 24);
    click("timePickerOk");
    settle();
    const int chosen = ((hour + 23) % 24) * 60 + (minute + 3) % 60;
    const QString shown = QTime(chosen / 60, chosen % 60).toString(QStringLiteral("h:mm AP"));
    BRELT_WAIT_EQ(text("sessionEditorTime"), shown);
}

TEST_F(ScheduleView, OverlappingSessionsLieSideBySideAndEachCanBeChosen) {
    // The first session runs from 9:00 to 10:00 and the second from 9:30 to 10:30, so they share
    // half an hour and cannot both have the full width of the day's column.
    StateSeed::load(
        state,
        {{"sessions", seedRecords(QList<ScheduleBlock>{entry("a", "Audit", day(2026, 3, 10), 540, 60),
                                                       entry("b", "Briefing", day(2026, 3, 10), 570, 60)})}});
    open();
    QQuickItem* a = needPresent("scheduleBlock-a");
    QQuickItem* b = needPresent("scheduleBlock-b");
    // The first block must end where the second begins; the extra 1 allows for less than a pixel
    // of rounding.
    EXPECT_LT(a->x() + a->width(), b->x() + 1);
    EXPECT_GE(a->width(), 36);
    window->click(b);
    BRELT_WAIT_EQ(text("scheduleDetailsTitle"), "Briefing");
    window->click(a);
    BRELT_WAIT_EQ(text("scheduleDetailsTitle"), "Audit");
}

// The page as it stands in a 1280-wide window: an hour-long session's times are whole or
// left to the hour lines (never "11:0…"), and its title is not squeezed onto one line ("Wee…").
TEST_F(ScheduleView, AnHourLongSessionReadsInTheColumnsOfA1280WideWindow) {
    StateSeed::load(state,
                    {{"sessions", seedRecords(QList<ScheduleBlock>{
                                      entry("walk", "Weekly walkround", day(2026, 3, 11), 540, 60),
                                      entry("review", "Contractor review", day(2026, 3, 10), 630, 60)})}});
    // The page alone gets 1054 of the 1280 pixels, and the day columns become narrower still once
    // the details open.
    open(1054, 860);
    window->click(needPresent("scheduleBlock-review"));  // the details pane takes its room
    window->waitForFrame();
    for (const char* id : {"walk", "review"}) {
        SCOPED_TRACE(id);
        QQuickItem* title = needPresent(QStringLiteral("scheduleBlockTitle-") + id);
        QQuickItem* times = needPresent(QStringLiteral("scheduleBlockTimes-") + id);
        // Truncation means nothing before the title has been given a width, so the check waits for
        // the layout.
        BRELT_WAIT_UNTIL(title->width() > 0);
        if (times->isVisible()) {
            EXPECT_FALSE(times->property("truncated").toBool());
        }
        // A long title may still be cut off, but only after it has used at least two lines.
        if (title->property("truncated").toBool()) {
            EXPECT_GE(title->property("lineCount").toInt(), 2) << title->width();
        }
    }
}

TEST_F(ScheduleView, PreviousWeekAcrossTheSpringChangeKeepsCalendarWeeks) {
    // The zone is set before fromLocal, which turns local time into an instant. British clocks go
    // forward on Sunday 29 March 2026, so the week before has 167 hours. Taking 168 hours from
    // Monday 30 March 00:00 would land on Sunday 22 March at 23:00, one week too far back.
    ZoneScope zone("Europe/London");
    now = RecordTime::fromLocal(2026, 3, 30, 12, 0);
    open();
    click("miniDay-30");
    EXPECT_EQ(text("scheduleRangeLabel"), "30 March – 5 April 2026");
    click("schedulePreviousWeek");
    EXPECT_EQ(text("scheduleRangeLabel"), "23–29 March 2026");
    click("scheduleNextWeek");
    click("scheduleNextWeek");
    EXPECT_EQ(text("scheduleRangeLabel"), "6–12 April 2026");
}

TEST_F(ScheduleView, NextWeekAcrossTheAutumnChangeKeepsCalendarWeeks) {
    // Clocks go back on Sunday 25 October 2026, so this week has 169 hours. Adding 168 hours to
    // Monday 19 October 00:00 would reach only Sunday 25 October at 23:00, and the page would stay
    // on the same week.
    ZoneScope zone("Europe/London");
    now = RecordTime::fromLocal(2026, 10, 21, 12, 0);
    open();
    click("miniDay-19");
    EXPECT_EQ(text("scheduleRangeLabel"), "19–25 October 2026");
    click("scheduleNextWeek");
    EXPECT_EQ(text("scheduleRangeLabel"), "26 October – 1 November 2026");
}

TEST_F(ScheduleView, AFailedCheckKeepsTheEditorAndWhatWasTyped) {
    open(1280, 1150);
    click("scheduleNewSession");
    needPresent("sessionEditorLocation")->forceActiveFocus();
    window->type("Yard");
    click("sessionEditorSave");
    // Waiting here gives a wrongly closing editor time to disappear, so the checks below would
    // notice it.
    settle();
    EXPECT_EQ(text("sessionEditorError"), "Enter a title");
    EXPECT_EQ(text("sessionEditorLocation"), "Yard");
    EXPECT_TRUE(state.sessions().isEmpty());
    click("sessionEditorCancel");
    settle();
    EXPECT_EQ(find("sessionEditorTitle"), nullptr);
    EXPECT_TRUE(state.sessions().isEmpty());
}

TEST_F(ScheduleView, MiniCalendarMonthStepsKeepTheDayInTheMonth) {
    // A month after 31 January there is no 31 February. The day is held at 28 February, a Sunday,
    // so its week is 22 to 28 February; running over into March would change the month label.
    now = RecordTime::fromLocal(2027, 1, 31, 12, 0);
    open();
    EXPECT_EQ(text("miniMonthLabel"), "January 2027");
    click("miniNextMonth");
    EXPECT_EQ(text("miniMonthLabel"), "February 2027");
    EXPECT_EQ(text("scheduleRangeLabel"), "22–28 February 2027");
}

TEST_F(ScheduleView, MonthCalendarCountsTheRestAndAClickOutsideReturnsNothing) {
    QList<ScheduleBlock> busy;
    for (int i = 0; i < 5; ++i)
        busy << entry("m" + QString::number(i), "Item " + QString::number(i), day(2026, 3, 12), 480 + 60 * i);
    StateSeed::load(state, {{"sessions", seedRecords(busy)}});
    open();
    const QString before = text("scheduleRangeLabel");
    click("scheduleMonthToggle");
    settle();
    EXPECT_EQ(text("monthCalendarLabel"), "March 2026");
    // 12 March 2026 is cell 17: the grid starts on Monday 23 February.
    EXPECT_EQ(text("monthCellMore-17"), "+2 more");
    click("monthCell-24");  // 19 March
    // This point near the window's corner lies outside the calendar, so the click dismisses it and
    // the day picked just before is dropped.
    QTest::mouseClick(window->window(), Qt::LeftButton, Qt::NoModifier, QPoint(3, 3));
    settle();
    EXPECT_EQ(find("monthCalendarLabel"), nullptr);
    EXPECT_EQ(text("scheduleRangeLabel"), before);

    click("scheduleMonthToggle");
    settle();
    // The same pick, ended with the close button, does take effect: 19 March lies in the week from
    // 16 to 22 March.
    click("monthCell-24");
    click("monthCalendarClose");
    settle();
    EXPECT_EQ(text("scheduleRangeLabel"), "16–22 March 2026");
}

TEST_F(ScheduleView, NarrowWindowsShowTheDayList) {
    ScheduleBlock team = teamEntry("t", "team-x", "all", day(2026, 3, 9));
    team.startMinutes = 600;
    StateSeed::load(
        state, {{"sessions", seedRecords(QList<ScheduleBlock>{entry("a", "Audit", day(2026, 3, 9)), team})}});
    open(900, 800);
    EXPECT_TRUE(needPresent("scheduleCompact")->isVisible());
    EXPECT_NE(needPresent("compactSession-a"), nullptr);
    EXPECT_NE(needPresent("compactSession-t"), nullptr);  // the page's filters do not apply here
    // Both sessions are on Monday the 9th. Choosing another day takes the entry out of the item
    // tree altogether, so find() returns null instead of a hidden item.
    click("compactDay-1");
    EXPECT_EQ(find("compactSession-a"), nullptr);
    // Widening the same window has to switch layouts without loading the page again. The compact
    // item still exists then, but is hidden.
    window->resize(1300, 800);
    EXPECT_FALSE(needPresent("scheduleCompact")->isVisible());
}

}  // namespace
