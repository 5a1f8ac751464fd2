/*
 * Drives rows, page transitions and panels through input and property changes, and checks what
 * they do over time. Each test builds its QML from text with its own QmlHarness, shows it in a
 * ViewWindow and reads the outcome from the item's properties. A value read without a wait must
 * hold at once, while one behind a BRELT_WAIT macro may take some frames to arrive.
 */
#include <gtest/gtest.h>

#include <QQuickItem>
#include <QSignalSpy>

#include "support/qml_harness.h"
#include "support/view_test.h"

using brelt::test::QmlHarness;
using brelt::test::ViewWindow;

namespace {

// The file row opts in to opening, renaming and the menu, while the folder row sets only a tap
// handler. Return, F2 and Shift+F10 go to both, so the folder shows that they do nothing by
// default.
TEST(DesktopActionView, KeysAndClicksReachOnlyTheGivenActions) {
    QmlHarness qml;
    auto* root = qobject_cast<QQuickItem*>(qml.createFromText(R"(
import QtQuick
import Brelt
Column {
    property var events: []
    function note(e) { events = events.concat([e]) }
    DesktopAction {
        objectName: "fileRow"
        width: 300; height: 40
        canOpen: true; canRename: true; hasContextMenu: true
        onTapped: parent.note("tap")
        onOpened: parent.note("open")
        onRenameRequested: parent.note("rename")
        onContextMenuRequested: (p) => parent.note("menu")
        Rectangle { width: 300; height: 40; color: "white" }
    }
    DesktopAction {
        objectName: "folderRow"
        width: 300; height: 40
        onTapped: parent.note("tap2")
        Rectangle { width: 300; height: 40; color: "white" }
    }
}
)"));
    ASSERT_NE(root, nullptr);
    ViewWindow view(root, 400, 200);
    QQuickItem* file = view.find("fileRow");
    QQuickItem* folder = view.find("folderRow");

    view.click(file);
    EXPECT_TRUE(file->hasActiveFocus());
    view.key(Qt::Key_Return);
    view.key(Qt::Key_F2);
    view.key(Qt::Key_F10, Qt::ShiftModifier);
    view.key(Qt::Key_Menu);

    view.click(folder);
    EXPECT_TRUE(folder->hasActiveFocus());
    view.key(Qt::Key_Return);
    view.key(Qt::Key_F2);
    view.key(Qt::Key_F10, Qt::ShiftModifier);

    const QStringList events = root->property("events").toStringList();
    // Nine inputs give six entries: the file's click and four keys give the first five, the
    // folder's click gives tap2, and its three keys add nothing. Comparing the whole list also
    // catches a wrong order or a repeat.
    EXPECT_EQ(events, (QStringList{"tap", "open", "rename", "menu", "menu", "tap2"}));
}

TEST(PageTransitionView, FirstShowIsStillAndANewKeyReplays) {
    QmlHarness qml;
    auto* transition =
        qobject_cast<QQuickItem*>(qml.createFromText("import QtQuick\nimport Brelt\nWorkspacePageTransition "
                                                     "{ width: 200; height: 100; transitionKey: 1 }\n"));
    ASSERT_NE(transition, nullptr);
    ViewWindow view(transition, 200, 100);
    EXPECT_DOUBLE_EQ(transition->property("progress").toDouble(), 1.0);
    transition->setProperty("transitionKey", 1);
    EXPECT_DOUBLE_EQ(transition->property("progress").toDouble(), 1.0);
    transition->setProperty("transitionKey", 2);
    BRELT_WAIT_UNTIL(transition->property("progress").toDouble() < 1.0);
    const double midway = transition->property("progress").toDouble();
    EXPECT_LT(midway, 1.0);
    BRELT_WAIT_EQ(transition->property("progress").toDouble(), 1.0);

    // Reduced motion must be on before the key changes: 3 is a new key, yet progress has to read
    // 1.0 with no wait.
    transition->setProperty("reduceMotion", true);
    transition->setProperty("transitionKey", 3);
    EXPECT_DOUBLE_EQ(transition->property("progress").toDouble(), 1.0);
}

// A key bound to a state that tells of a change (a refresh) but reads the same is no new key.
TEST(PageTransitionView, AKeyThatReadsTheSameAgainDoesNotReplay) {
    QmlHarness qml;
    auto* transition = qobject_cast<QQuickItem*>(qml.createFromText(
        "import QtQuick\nimport Brelt\nWorkspacePageTransition "
        "{ width: 200; height: 100; property int round: 0; transitionKey: 'team/' + (round * 0) }\n"));
    ASSERT_NE(transition, nullptr);
    ViewWindow view(transition, 200, 100);
    for (int round = 1; round <= 3; ++round) {
        // Each round works out 'team/' + (round * 0), which is 'team/0' every time. The frame wait
        // gives a mistaken replay time to pull progress below 1.0.
        transition->setProperty("round", round);
        view.waitForFrame();
        EXPECT_DOUBLE_EQ(transition->property("progress").toDouble(), 1.0) << round;
    }
}

TEST(PanelRevealView, AClosingPanelTakesNoInputAndReducedMotionIsInstant) {
    QmlHarness qml;
    auto* root = qobject_cast<QQuickItem*>(qml.createFromText(
        "import QtQuick\nimport Brelt\nItem { WorkspacePanelReveal { objectName: 'panel'; height: 100; "
        "panelWidth: 300;"
        " open: true; Rectangle { objectName: 'content'; width: 300; height: 100 } } }\n"));
    ASSERT_NE(root, nullptr);
    ViewWindow view(root, 400, 100);
    QQuickItem* panel = view.find("panel");
    EXPECT_DOUBLE_EQ(panel->width(), 300);
    panel->setProperty("open", false);
    view.waitForFrame();  // the closing motion has begun
    QQuickItem* content = view.find("content");
    // While the panel still has width its content is on show, so it must already be disabled here,
    // before the wait for 0.
    EXPECT_GT(panel->width(), 0);
    EXPECT_FALSE(content->isEnabled());
    BRELT_WAIT_EQ(panel->width(), 0.0);

    // Set before open, so that the width goes from 0 to 300 in one step.
    panel->setProperty("reduceMotion", true);
    panel->setProperty("open", true);
    EXPECT_DOUBLE_EQ(panel->width(), 300);
    EXPECT_TRUE(content->isEnabled());
}

}  // namespace
