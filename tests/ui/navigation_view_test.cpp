/*
 * Builds the header and the navigation rail straight from QML, with plain properties and no shell
 * around them, and checks what shows at given widths, text scales and counts. Each test creates
 * its item through a QmlHarness, puts it in a ViewWindow of a chosen size and looks parts up by
 * object name. The harness is declared first, so the window closes before the engine goes.
 */
#include <gtest/gtest.h>

#include <QQuickItem>
#include <QSignalSpy>

#include "shell/theme.h"

#include "support/qml_harness.h"
#include "support/view_test.h"

using brelt::test::QmlHarness;
using brelt::test::ViewWindow;

namespace {

QQuickItem* header(QmlHarness& qml, const QVariantMap& properties = {}) {
    return qobject_cast<QQuickItem*>(qml.create(QStringLiteral("AppHeader"), properties));
}

// A missing item counts as hidden, so false does not tell the two apart.
bool shown(ViewWindow& view, const char* name) {
    QQuickItem* item = view.find(QString::fromLatin1(name));
    return item && item->isVisible();
}

TEST(AppHeaderView, ButtonsAppearAtTheirBreakpoints) {
    struct Case {
        int width;
        bool back, forward, wideSearch;
    };
    // 559 and 560 are the two sides of the back button's limit, 849 and 850 those of the wide
    // search field. 700 and 720 only bracket the forward button's limit, which lies somewhere
    // between them.
    const Case cases[] = {{559, false, false, false}, {560, true, false, false}, {700, true, false, false},
                          {720, true, true, false},   {849, true, true, false},  {850, true, true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        QmlHarness qml;
        QQuickItem* item = header(qml, {{"title", "Jobs"}, {"displayLabel", "Quality Lead"}});
        ASSERT_NE(item, nullptr);
        ViewWindow view(item, c.width, 100);
        EXPECT_EQ(shown(view, "headerBackButton"), c.back);
        EXPECT_EQ(shown(view, "headerForwardButton"), c.forward);
        EXPECT_EQ(shown(view, "headerSearchField"), c.wideSearch);
        EXPECT_EQ(shown(view, "headerSearchButton"), !c.wideSearch);
        EXPECT_EQ(shown(view, "headerDisplayLabel"), c.wideSearch);
    }
}

TEST(AppHeaderView, LargeTextNarrowsTheHeaderAndDropsTheBadgeNumber) {
    QmlHarness qml;
    QQuickItem* item =
        header(qml, {{"unreadNotifications", 12}, {"displayLabel", "  quality   lead  office "}});
    ASSERT_NE(item, nullptr);
    auto* theme = qml.engine().singletonInstance<Theme*>(qmlTypeId("Brelt", 1, 0, "Theme"));
    ASSERT_NE(theme, nullptr);
    theme->setProperty("userTextScale", 20.0 / 14.0);
    // 1400 is far above the 850 at which the search field shows with normal text, so its absence
    // below comes from the text scale.
    ViewWindow view(item, 1400, 120);
    EXPECT_FALSE(shown(view, "headerSearchField"));
    EXPECT_FALSE(shown(view, "headerDisplayLabel"));
    EXPECT_GE(item->height(), 88);
    EXPECT_TRUE(shown(view, "headerBellBadge"));
    EXPECT_FALSE(shown(view, "headerBellBadgeText"));
    // The initials are taken from the first two words, in capitals and whatever the spacing, and
    // the third word is dropped.
    EXPECT_EQ(view.find("headerInitialsText")->property("text").toString(), "QL");
    theme->setProperty("userTextScale", 1.0);
    EXPECT_TRUE(shown(view, "headerBellBadgeText"));
    EXPECT_EQ(view.find("headerBellBadgeText")->property("text").toString(), "9+");
}

TEST(NavigationRailView, BadgesDotAndWorkInProgress) {
    QmlHarness qml;
    auto* rail = qobject_cast<QQuickItem*>(
        qml.create(QStringLiteral("UnifiedNavigationSidebar"),
                   {{"selectedIndex", 0}, {"inboxUnreadCount", 100}, {"assistantRepliedWhileAway", true}}));
    ASSERT_NE(rail, nullptr);
    ViewWindow view(rail, 227, 900);
    QQuickItem* inbox = view.find("workspace-nav-9");
    ASSERT_NE(inbox, nullptr);
    EXPECT_EQ(inbox->property("hint").toString(), "100 unread Inbox notifications");
    EXPECT_EQ(ViewWindow::find(inbox, "workspace-inbox-unread-badge")->isVisible(), true);
    QQuickItem* assistant = view.find("workspace-nav-4");
    EXPECT_TRUE(assistant->property("showDot").toBool());
    EXPECT_EQ(assistant->property("hint").toString(), "Assistant has replied while you were away");
    QQuickItem* training = view.find("workspace-nav-12");
    EXPECT_TRUE(training->property("showWip").toBool());
    EXPECT_TRUE(ViewWindow::find(training, "workspace-training-wip-badge")->isVisible());

    rail->setProperty("selectedIndex", 4);
    // assistantRepliedWhileAway is still true here; selecting row 4 is enough to put the dot out.
    EXPECT_FALSE(assistant->property("showDot").toBool());
    rail->setProperty("inboxUnreadCount", 1);
    EXPECT_EQ(inbox->property("hint").toString(), "1 unread Inbox notification");
}

TEST(NavigationRailView, TappingARowSelectsItsPage) {
    QmlHarness qml;
    auto* rail = qobject_cast<QQuickItem*>(qml.create(QStringLiteral("UnifiedNavigationSidebar")));
    ASSERT_NE(rail, nullptr);
    ViewWindow view(rail, 227, 900);
    // The string form of SIGNAL is needed because the signal is declared in QML and has no C++
    // member to point to.
    QSignalSpy select(rail, SIGNAL(select(int)));
    QQuickItem* jobs = view.find("workspace-nav-2");
    ASSERT_NE(jobs, nullptr);
    view.click(jobs);
    ASSERT_EQ(select.size(), 1);
    EXPECT_EQ(select[0][0].toInt(), 2);
}

}  // namespace
