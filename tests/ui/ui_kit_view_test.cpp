#include <gtest/gtest.h>

#include <QQuickItem>

#include "support/qml_harness.h"
#include "ui/view_window.h"

using brelt::test::QmlHarness;
using brelt::test::ViewWindow;

namespace {

TEST(UiKitViews, EveryComponentLoadsWithoutWarnings) {
    QmlHarness qml;
    const char* types[] = {"WorkspaceButton", "WorkspaceIconButton", "WorkspaceTextField", "InlineNotice",
                           "SectionCard", "DialogIntro", "EmptyState", "Eyebrow", "Avatar", "MetaChip",
                           "VimraNavigationMark", "BrandMark", "WorkspacePageTransition",
                           "WorkspacePanelReveal", "WorkspaceResizablePanel", "SmoothScroll", "MessageBar",
                           "EditorSaveStatus", "DesktopAction", "WorkspaceIcon", "WorkspaceUnreadBadge",
                           "WorkspaceWipBadge", "WorkspaceNavigationItem", "UnifiedNavigationSidebar",
                           "AppHeader", "PageSlot", "LoadingScreen", "ProofAvatar", "WorkspaceCard",
                           "WorkspaceDivider"};
    for (const char* type : types) {
        SCOPED_TRACE(type);
        QObject* made = qml.create(QString::fromLatin1(type));
        EXPECT_NE(made, nullptr);
    }
}

TEST(UiKitViews, EmptyStateHasNoActionSpaceWithoutAnAction) {
    QmlHarness qml;
    auto* withAction = qobject_cast<QQuickItem*>(qml.createFromText(
        "import QtQuick\nimport Brelt\nEmptyState { width: 400; title: 'Nothing yet'; text: 'Add one.';"
        " action: WorkspaceButton { text: 'Add' } }\n"));
    auto* without = qobject_cast<QQuickItem*>(qml.createFromText(
        "import QtQuick\nimport Brelt\nEmptyState { width: 400; title: 'Nothing yet'; text: 'Add one.' }\n"));
    ASSERT_TRUE(withAction && without);
    EXPECT_GT(withAction->implicitHeight(), without->implicitHeight() + 16);
}

TEST(UiKitViews, DialogReportsItsResultAfterClosing) {
    QmlHarness qml;
    auto* root = qobject_cast<QQuickItem*>(qml.createFromText(R"(
import QtQuick
import Brelt
Item {
    id: host
    property var answer: "none"
    property int finishedCount: 0
    function openIt() {
        const d = WorkspaceDialogs.showWorkspaceDialog(dialog, host)
        d.finished.connect(function(r) { host.answer = r; host.finishedCount++ })
        return d
    }
    Component {
        id: dialog
        WorkspaceDialog { title: "Question"; objectName: "question"
            actions: [ WorkspaceButton { objectName: "yes"; text: "Yes"; onClicked: dialog.done(true) } ] }
    }
}
)"));
    ASSERT_NE(root, nullptr);
    ViewWindow view(root, 800, 600);
    QVariant dialogValue;
    QMetaObject::invokeMethod(root, "openIt", Q_RETURN_ARG(QVariant, dialogValue));
    auto* dialog = dialogValue.value<QObject*>();
    ASSERT_NE(dialog, nullptr);
    QTRY_VERIFY(dialog->property("opened").toBool());
    QMetaObject::invokeMethod(dialog, "done", Q_ARG(QVariant, true));
    QTest::qWait(100);
    EXPECT_EQ(root->property("finishedCount").toInt(), 0);  // still closing (260 ms)
    QTRY_COMPARE_WITH_TIMEOUT(root->property("finishedCount").toInt(), 1, 2000);
    EXPECT_EQ(root->property("answer").toBool(), true);
}

TEST(UiKitViews, SimpleNoticeClosesWithDoneOrAClickOutside) {
    QmlHarness qml;
    auto* root = qobject_cast<QQuickItem*>(qml.createFromText(R"(
import QtQuick
import Brelt
Item {
    id: host
    property int closed: 0
    function notice() {
        const d = WorkspaceDialogs.showSimpleNotice(host, "View only", "This job was sent to someone else.")
        d.finished.connect(function() { host.closed++ })
    }
}
)"));
    ASSERT_NE(root, nullptr);
    ViewWindow view(root, 800, 600);
    QMetaObject::invokeMethod(root, "notice");
    QTRY_VERIFY(view.find("simpleNoticeDone") && view.find("simpleNoticeDone")->isVisible());
    view.click(view.find("simpleNoticeDone"));
    QTRY_COMPARE(root->property("closed").toInt(), 1);

    QMetaObject::invokeMethod(root, "notice");
    QTRY_VERIFY(view.find("simpleNoticeDone") && view.find("simpleNoticeDone")->isVisible());
    QTest::mouseClick(view.window(), Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
    QTRY_COMPARE(root->property("closed").toInt(), 2);
}

}  // namespace
