// Renders the Inbox page light and dark, wide and narrow, at text scale 1 and 1.5, with its
// side panel and its details dialog, into PNG files in the build folder (screenshots/), so a
// person can look at them.

#include <gtest/gtest.h>

#include <QDir>
#include <QQmlEngine>
#include <QQuickItem>
#include <QTest>

#include "inbox/inbox_screen_state.h"
#include "inboxpage/inbox_seed.h"
#include "shell/theme.h"
#include "support/coro.h"
#include "support/qml_harness.h"
#include "support/view_test.h"
#include "support/test_helpers.h"

using brelt::test::ViewWindow;

namespace {

using brelt::test::screenshotDir;

// Draws the seeded page in two themes at two text scales and saves five pictures for each of the
// four pairs, twenty in all. Each pair gets a new state, harness and screen, so no selection
// carries over. The order within a pair matters: the wide pictures come first, then the same
// window is narrowed and the details dialog opened. A picture that cannot be grabbed or written
// fails the test, but its look is not compared with anything.
void save(ViewWindow& view, const QString& name) {
    brelt::test::processEvents();
    QTest::qWait(300);  // lets pictures and fades settle; nothing is asserted after it
    const QImage image = view.window()->grabWindow();
    ASSERT_FALSE(image.isNull());
    EXPECT_TRUE(image.save(screenshotDir() + "/" + name + ".png"));
}

TEST(InboxScreenshots, ListPanelAndDialogLightDarkWideNarrowAndEnlarged) {
    for (const bool dark : {false, true}) {
        for (const double scale : {1.0, 1.5}) {
            const QString name =
                QString("inbox-%1-%2").arg(dark ? "dark" : "light").arg(scale == 1.0 ? "1x" : "15x");
            PellivaneState state;
            brelt::test::await(state.initialise());
            StateSeed::setProfile(state, "Morgan Reyes", "morgan@northfield.example");
            StateSeed::load(state, {{"reduceMotion", true}});
            seedInboxOfEveryKind(state);
            brelt::test::QmlHarness qml;
            auto* screen = qobject_cast<QQuickItem*>(
                qml.create("InboxScreen", {{"state", QVariant::fromValue(&state)}}));
            ASSERT_NE(screen, nullptr);
            auto* theme = qml.engine().singletonInstance<Theme*>(qmlTypeId("Brelt", 1, 0, "Theme"));
            // With the "system" theme the page follows the platform's dark setting, which the next
            // line supplies.
            theme->setThemeName("system");
            theme->setPlatformDark(dark);
            theme->setProperty("userTextScale", scale);
            auto* page = screen->findChild<InboxScreenState*>();
            ASSERT_NE(page, nullptr);
            {
                // At scale 1.5 the wide layout starts at 1470 pixels, so 1280 would already be
                // narrow.
                ViewWindow view(screen, scale == 1.0 ? 1280 : 1600, 900);
                auto* palette = qobject_cast<QQuickItem*>(qml.create("WindowPalette"));
                // The palette takes effect inside the window only once it is part of its item
                // tree.
                palette->setParentItem(view.window()->contentItem());
                view.window()->setColor(theme->canvas());
                BRELT_WAIT_UNTIL(page->localLoaded());
                save(view, name + "-wide-overview");
                page->select("job:shared-1", true);
                save(view, name + "-wide-job");
                page->select("dm:c1", true);
                save(view, name + "-wide-message");
                // 720 pixels is below the break at both scales, 980 and 1470.
                view.resize(720, 900);
                BRELT_WAIT_UNTIL(!screen->property("wide").toBool());
                save(view, name + "-narrow-list");
                screen->setProperty("objectName", "inboxScreen");
                // showDetails is a QML function, so it is called by name and takes its argument as
                // a QVariant.
                QMetaObject::invokeMethod(screen, "showDetails", Q_ARG(QVariant, QVariant("contact:cr1")));
                BRELT_WAIT_UNTIL(page->detailsOpen());
                save(view, name + "-narrow-dialog");
                // Both items were made by the harness, which outlives this block, so they are
                // detached while the window still exists.
                screen->setParentItem(nullptr);
                palette->setParentItem(nullptr);
            }
            theme->setProperty("userTextScale", 1.0);
        }
    }
}

}  // namespace
