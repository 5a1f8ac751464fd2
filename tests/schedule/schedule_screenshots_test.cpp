// Renders the Schedule page, its editor and its month calendar, light and dark, into PNG files
// in the build folder (screenshots/), so a person can look at them.

#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QQuickItem>
#include <QTest>

#include "schedule/schedule_dialogs.h"
#include "schedule/schedule_rules.h"
#include "schedule_fixtures.h"
#include "shell/theme.h"
#include "state/app_state.h"
#include "support/coro.h"
#include "support/qml_harness.h"
#include "support/state_seed.h"
#include "support/view_test.h"
#include "support/test_helpers.h"

using namespace schedule_test;
using brelt::test::ViewWindow;

namespace {

using brelt::test::screenshotDir;

// Draws the real schedule screen in a window and writes pictures of it, with checks only that each
// grab and file write succeeded. A sample week is seeded into a fresh state for each of the two
// tones, and the fixed clock makes the screen open on that week. One window is then taken through
// its views in turn by clicks and resizes, so each picture depends on the steps before it, and a
// pop-up must be closed before the next click.
void save(ViewWindow& view, const QString& name) {
    QTest::qWait(400);
    const QImage image = view.window()->grabWindow();
    ASSERT_FALSE(image.isNull());
    EXPECT_TRUE(image.save(screenshotDir() + "/" + name + ".png"));
}

// Covers what the grid can show: the four types, a short session, and two on 10 March that
// overlap, 10:00 to 12:00 and 10:30 to 11:30, and so share a column.
QList<ScheduleBlock> week() {
    auto typed = [](ScheduleBlock b, const char* type, const char* location = "") {
        b.type = type;
        b.location = location;
        return b;
    };
    QList<ScheduleBlock> list = {
        typed(entry("s1", "Site induction", day(2026, 3, 9), 540, 90), "Planning", "North gate"),
        typed(entry("s2", "Toolbox talk", day(2026, 3, 10), 480, 30), "Meeting", "Canteen"),
        typed(entry("s3", "Scaffold inspection", day(2026, 3, 10), 600, 120), "Focus", "Block B"),
        typed(entry("s4", "Contractor review", day(2026, 3, 10), 630, 60), "Meeting", "Office 2"),
        typed(entry("s5", "Fire drill", day(2026, 3, 12), 840, 60), "Planning", "Assembly point"),
        typed(entry("s6", "Dentist", day(2026, 3, 13), 1020, 45), "Personal"),
    };
    // Four entries with one title, a week apart, make a repeating series. Only the first falls in
    // the shown week; the others are there for the repeat text.
    for (int i = 0; i < 4; ++i)
        list << typed(entry("w" + QString::number(i), "Weekly walkround",
                            day(2026, 3, 11).toLocal() + std::chrono::hours(24 * 7 * i)),
                      "Focus", "Yard");
    return list;
}

TEST(ScheduleScreenshots, PageEditorAndMonthCalendarLightAndDark) {
    // Tuesday at 10:20 lies within the sample week and its working hours, so the current time line
    // has a place in the pictures.
    setScheduleClock([] { return RecordTime::fromLocal(2026, 3, 10, 10, 20); });
    for (const bool dark : {false, true}) {
        const QString tone = dark ? "dark" : "light";
        PellivaneState state;
        brelt::test::await(state.initialise());
        StateSeed::setProfile(state, "Morgan Reyes", "morgan@northfield.example");
        StateSeed::load(state, {{"sessions", seedRecords(week())}, {"reduceMotion", true}});
        brelt::test::QmlHarness qml;
        auto* screen =
            qobject_cast<QQuickItem*>(qml.create("ScheduleScreen", {{"state", QVariant::fromValue(&state)}}));
        ASSERT_NE(screen, nullptr);
        // The theme is a singleton of this QML engine, and each pass has a new engine, so it has
        // to be fetched and set again.
        auto* theme = qml.engine().singletonInstance<Theme*>(qmlTypeId("Brelt", 1, 0, "Theme"));
        // The "system" theme follows the platform's tone, which the next line then sets by hand.
        theme->setThemeName("system");
        theme->setPlatformDark(dark);
        {
            ViewWindow view(screen, 1360, 860);
            // The main window's palette, which stock controls and pop-ups draw with.
            auto* palette = qobject_cast<QQuickItem*>(qml.create("WindowPalette"));
            ASSERT_NE(palette, nullptr);
            palette->setParentItem(view.window()->contentItem());
            view.window()->setColor(theme->canvas());  // the page surface the shell paints
            // Chooses one of the overlapping sessions, so the first picture shows a selection and
            // its details.
            view.click(view.need("scheduleBlock-s4"));
            save(view, "schedule-" + tone + "-wide");
            view.click(view.find("scheduleNewSession"));
            save(view, "schedule-" + tone + "-editor");
            // A click in the window's corner, outside the pop-up, dismisses it. The wait after it
            // keeps the next click from meeting a pop-up that is still closing.
            QTest::mouseClick(view.window(), Qt::LeftButton, Qt::NoModifier, QPoint(3, 3));
            view.waitPopupsClosed();
            view.click(view.find("scheduleMonthToggle"));
            save(view, "schedule-" + tone + "-month");
            QTest::mouseClick(view.window(), Qt::LeftButton, Qt::NoModifier, QPoint(3, 3));
            view.waitPopupsClosed();
            view.resize(1054, 860);  // the page in a 1280-wide window, beside the navigation
            save(view, "schedule-" + tone + "-1280-window");
            // Narrower still, to show how the page arranges itself with little room.
            view.resize(820, 860);
            save(view, "schedule-" + tone + "-narrow");
            // The harness made both items and the window only shows them, so they are taken out of
            // its scene before it is destroyed at the end of this block.
            screen->setParentItem(nullptr);
            palette->setParentItem(nullptr);
        }
    }
    setScheduleClock({});
}

}  // namespace
