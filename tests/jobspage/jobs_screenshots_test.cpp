// Renders the Jobs page wide and narrow and its inspector, light and dark, into PNG files in
// the build folder (screenshots/), so a person can look at them.

#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QQuickItem>
#include <QTest>

#include "jobs/jobs_screen_state.h"
#include "shell/theme.h"
#include "state/app_state.h"
#include "support/coro.h"
#include "support/qml_harness.h"
#include "support/state_seed.h"
#include "support/view_test.h"
#include "support/test_helpers.h"

using brelt::test::ViewWindow;

namespace {

using brelt::test::screenshotDir;

// Waits 400 ms with the event loop running before the grab, so that bindings and layout set off by
// the last selection or resize can reach the picture. A failed ASSERT returns from this helper
// alone; the calling test goes on to its next picture.
void save(ViewWindow& view, const QString& name) {
    QTest::qWait(400);
    const QImage image = view.window()->grabWindow();
    ASSERT_FALSE(image.isNull());
    EXPECT_TRUE(image.save(screenshotDir() + "/" + name + ".png"));
}

// The offset is added to the day of the month before conversion: on the 10th, day(3) is 09:00 on
// the 13th and day(-3, 15) is 15:00 on the 7th.
RecordTime day(int offset, int hour = 9) {
    const auto f = RecordTime::now().fields();
    return RecordTime::fromLocal(f.year, f.month, f.day + offset, hour);
}

QList<JobItem> workspaceJobs() {
    auto make = [](const char* id, const char* title, const char* status, int created) {
        JobItem j;
        j.id = id;
        j.title = title;
        j.status = status;
        j.origin = "self";
        // The argument counts days back, so a job made with 6 was created six days ago. The six
        // ages all differ, which leaves no ties in creation order.
        j.createdAt = day(-created);
        return j;
    };
    JobItem survey = make("survey", "Fire door survey, east wing", "active", 1);
    survey.description =
        "Check closers, seals, signage and hold-open devices on every floor; record defects with "
        "photographs.";
    survey.dueDate = day(3);
    survey.assigneeNames = {"Ana Ruiz"};
    survey.price = 480;
    survey.documentStarted = true;
    survey.documentBody = "Level 1: two closers need adjusting.\nLevel 2: seals missing on door 2.14.";
    survey.auditTrail = {JobAuditEntry{"a1", "created", "Morgan Reyes", "", "Job created", day(-1, 8)}};
    JobItem boiler = make("boiler", "Boiler service and gas safety record", "ready", 2);
    // Due two days ago and still ready, so this is the one overdue job in the pictures.
    boiler.dueDate = day(-2);
    JobItem ladder = make("ladder", "Ladder inspection", "archived", 6);
    ladder.approvalStatus = "approved";
    ladder.completedAt = day(-3, 15);
    ladder.completedByName = "Morgan Reyes";
    JobItem guard = make("guard", "Guard rail repair", "active", 4);
    guard.origin = "received";
    guard.counterpartyName = "Harbour Works";
    guard.approvalStatus = "changes_requested";
    guard.reviewNote = "Add the photos of the new fixings.";
    JobItem roof = make("roof", "Roof access survey", "archived", 5);
    roof.origin = "sent";
    roof.counterpartyName = "Sam Lee";
    roof.approvalStatus = "pending";
    return {survey, boiler, ladder, guard, roof, make("induction", "Site induction pack", "ready", 3)};
}

TEST(JobsScreenshots, PageWideNarrowAndInspectorLightAndDark) {
    // State, engine and screen are built anew for both tones, so the selection and window size
    // left by the light run do not carry into the dark one.
    for (const bool dark : {false, true}) {
        const QString tone = dark ? "dark" : "light";
        PellivaneState state;
        brelt::test::await(state.initialise());
        StateSeed::setProfile(state, "Morgan Reyes", "morgan@northfield.example");
        StateSeed::load(state, {{"jobs", seedRecords(workspaceJobs())}, {"reduceMotion", true}});
        brelt::test::QmlHarness qml;
        auto* screen =
            qobject_cast<QQuickItem*>(qml.create("JobsScreen", {{"state", QVariant::fromValue(&state)}}));
        ASSERT_NE(screen, nullptr);
        auto* theme = qml.engine().singletonInstance<ThemeData*>(qmlTypeId("Brelt", 1, 0, "Theme"));
        // With the theme name on "system" the tone comes from the platform flag set next, not from
        // the desktop the test runs on.
        theme->setThemeName("system");
        theme->setPlatformDark(dark);
        auto* page = screen->findChild<JobsScreenState*>();
        ASSERT_NE(page, nullptr);
        {
            ViewWindow view(screen, 1440, 900);
            auto* palette = qobject_cast<QQuickItem*>(qml.create("WindowPalette"));
            ASSERT_NE(palette, nullptr);
            palette->setParentItem(view.window()->contentItem());
            // Read after the tone has been set, because the window keeps the colour it is given
            // here.
            view.window()->setColor(theme->canvas());
            page->selectJob("survey");
            save(view, "jobs-" + tone + "-wide");
            page->selectTab("received");
            save(view, "jobs-" + tone + "-inspector-changes");
            // Back to the survey job, so that the two narrower pictures can be compared with the
            // wide one.
            page->selectTab("personal");
            page->selectJob("survey");
            view.resize(1100, 900);
            save(view, "jobs-" + tone + "-inspector-narrow");
            view.resize(760, 900);
            save(view, "jobs-" + tone + "-narrow");
            // Both items were created through the harness, so they are taken out of the window
            // before the view is destroyed at the end of this scope.
            screen->setParentItem(nullptr);
            palette->setParentItem(nullptr);
        }
    }
}

}  // namespace
