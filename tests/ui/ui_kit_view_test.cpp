/*
 * Loads the kit's components in a real QML engine and checks their sizes, colours, dialogs and
 * reported warnings. Each test starts its own QmlHarness, so no theme or warning carries over, and
 * declares it before the ViewWindow so that the window goes first. The dialog tests call a
 * function on the host item, which opens the dialog through WorkspaceDialogs; the dialog's
 * finished signal then writes to a host property that the test waits on. The theme tests fetch the
 * engine's Theme singleton, switch it and compare the colours that the QML shows.
 */
#include <gtest/gtest.h>

#include <tuple>

#include <QQmlEngine>
#include <QQmlProperty>
#include <QQuickItem>
#include <QQuickWindow>

#include "shell/theme.h"
#include "support/qml_harness.h"
#include "support/view_test.h"

using brelt::test::QmlHarness;
using brelt::test::ViewWindow;

namespace {

TEST(UiKitViews, EveryComponentLoadsWithoutWarnings) {
    QmlHarness qml;
    const char* types[] = {"WorkspaceButton",
                           "WorkspaceIconButton",
                           "WorkspaceTextField",
                           "InlineNotice",
                           "SectionCard",
                           "DialogIntro",
                           "EmptyState",
                           "Eyebrow",
                           "Avatar",
                           "MetaChip",
                           "VimraNavigationMark",
                           "BrandMark",
                           "WorkspacePageTransition",
                           "WorkspacePanelReveal",
                           "WorkspaceResizablePanel",
                           "SmoothScroll",
                           "MessageBar",
                           "EditorSaveStatus",
                           "DesktopAction",
                           "WorkspaceIcon",
                           "WorkspaceUnreadBadge",
                           "WorkspaceWipBadge",
                           "WorkspaceNavigationItem",
                           "UnifiedNavigationSidebar",
                           "AppHeader",
                           "PageSlot",
                           "LoadingScreen",
                           "ProofAvatar",
                           "WorkspaceCard",
                           "WorkspaceDivider"};
    for (const char* type : types) {
        // The trace puts the component's name in the failure message, and EXPECT rather than
        // ASSERT lets the loop go on, so one run lists every component that fails to load.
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
    // The two differ only in the action, so the gap in height is the room it takes. It must be
    // more than 16: if the plain one is 120 high, the other has to be above 136.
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
    // A QML function without type annotations takes and returns QVariant, so the return argument
    // must be one too, and the dialog pointer is unpacked from it afterwards.
    QVariant dialogValue;
    QMetaObject::invokeMethod(root, "openIt", Q_RETURN_ARG(QVariant, dialogValue));
    auto* dialog = dialogValue.value<QObject*>();
    ASSERT_NE(dialog, nullptr);
    // The dialog must be fully open first; otherwise the later wait for opened to turn false could
    // pass before the dialog had opened at all.
    BRELT_WAIT_UNTIL(dialog->property("opened").toBool());
    QMetaObject::invokeMethod(dialog, "done", Q_ARG(QVariant, true));
    BRELT_WAIT_UNTIL(!dialog->property("opened").toBool());
    // As closing starts, opened turns false while visible stays true until the motion ends. This
    // assertion shows that the dialog is still closing, which gives the count of 0 below its
    // meaning: the result must not be reported early.
    ASSERT_TRUE(dialog->property("visible").toBool());
    EXPECT_EQ(root->property("finishedCount").toInt(), 0);  // still closing (260 ms)
    BRELT_WAIT_UNTIL_FOR((root->property("finishedCount").toInt()) == (1), 2000);
    EXPECT_EQ(root->property("answer").toBool(), true);
}

TEST(UiKitViews, ADialogPropertyTheDialogLacksIsAWarning) {
    QmlHarness qml;
    auto* root = qobject_cast<QQuickItem*>(qml.createFromText(R"(
import QtQuick
import Brelt
Item {
    id: host
    function openIt(properties) { return WorkspaceDialogs.showWorkspaceDialog(dialog, host, properties) }
    Component {
        id: dialog
        WorkspaceDialog { property string note: ""; title: "Note" }
    }
}
)"));
    ASSERT_NE(root, nullptr);
    ViewWindow view(root, 800, 600);
    QVariant opened;
    // The maps are wrapped in QVariant because Q_ARG has to match the parameter type of the QML
    // function exactly.
    const QVariant declared = QVariantMap{{"note", "kept"}};
    const QVariant misspelt = QVariantMap{{"nte", "lost"}};
    // Declared: set, and nothing reported.
    QMetaObject::invokeMethod(root, "openIt", Q_RETURN_ARG(QVariant, opened), Q_ARG(QVariant, declared));
    ASSERT_NE(opened.value<QObject*>(), nullptr);
    EXPECT_EQ(opened.value<QObject*>()->property("note").toString(), "kept");
    EXPECT_TRUE(qml.warnings().isEmpty()) << qml.warnings().join('\n').toStdString();
    // Misspelt: still opens, and the view test hears of it.
    QMetaObject::invokeMethod(root, "openIt", Q_RETURN_ARG(QVariant, opened), Q_ARG(QVariant, misspelt));
    ASSERT_NE(opened.value<QObject*>(), nullptr);
    // Exactly one, since the declared property before it reported nothing. It is an ASSERT because
    // first() below needs a list that is not empty.
    ASSERT_EQ(qml.warnings().size(), 1);
    EXPECT_TRUE(qml.warnings().first().contains("Could not set initial property nte"))
        << qml.warnings().first().toStdString();
    // This warning was expected, so it is dropped and the harness does not still hold it when the
    // test ends.
    qml.clearWarnings();
}

// The 900 high content cannot fit in a 480 high window, so the dialog has to limit its own height
// and still leave the action row where it can be clicked.
TEST(UiKitViews, ATallDialogOnAShortWindowKeepsItsActionsInView) {
    QmlHarness qml;
    auto* root = qobject_cast<QQuickItem*>(qml.createFromText(R"(
import QtQuick
import Brelt
Item {
    id: host
    property var answer: "none"
    function openIt() {
        const d = WorkspaceDialogs.showWorkspaceDialog(dialog, host)
        d.finished.connect(function(r) { host.answer = r })
    }
    Component {
        id: dialog
        WorkspaceDialog { id: tall; title: "Long form"
            Rectangle { width: 100; height: 900; color: "transparent" }
            actions: [ WorkspaceButton { objectName: "save"; text: "Save"; onClicked: tall.done("saved") } ] }
    }
}
)"));
    ASSERT_NE(root, nullptr);
    ViewWindow view(root, 800, 480);
    QMetaObject::invokeMethod(root, "openIt");
    // Until the dialog is built find can return null, so the pointer is tested before isVisible is
    // called on it.
    BRELT_WAIT_UNTIL(view.find("save") && view.find("save")->isVisible());
    QQuickItem* save = view.find("save");
    ViewWindow::waitForItsPopup(save);  // the opening motion
    // Scene coordinates are the window's own, so the button is wholly in view when its top is at
    // least 0 and its bottom at most 480. Measured during the opening motion, the rectangle would
    // be a passing one.
    const QRectF inWindow = save->mapRectToScene(QRectF(0, 0, save->width(), save->height()));
    EXPECT_GE(inWindow.top(), 0);
    EXPECT_LE(inWindow.bottom(), 480);
    view.click(save);
    BRELT_WAIT_EQ(root->property("answer").toString(), QString("saved"));
}

// The 700 high spacer between the fields is taller than the 480 high window, so both can never be
// in view together. Moving focus from one to the other therefore always needs a scroll.
TEST(UiKitViews, TabToAFieldOutOfViewScrollsTheDialogToIt) {
    QmlHarness qml;
    auto* root = qobject_cast<QQuickItem*>(qml.createFromText(R"(
import QtQuick
import Brelt
Item {
    id: host
    function openIt() { WorkspaceDialogs.showWorkspaceDialog(dialog, host) }
    Component {
        id: dialog
        WorkspaceDialog { title: "Long form"
            WorkspaceTextField { objectName: "first"; width: 300; focus: true }
            Rectangle { width: 100; height: 700; color: "transparent" }
            WorkspaceTextField { objectName: "last"; width: 300 } }
    }
}
)"));
    ASSERT_NE(root, nullptr);
    ViewWindow view(root, 800, 480);
    QMetaObject::invokeMethod(root, "openIt");
    QQuickItem* first = view.need("first");
    ViewWindow::waitForItsPopup(first);
    const auto inView = [&](QQuickItem* item) {
        const QRectF r = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
        return r.top() >= 0 && r.bottom() <= 480;
    };
    // The order matters: Tab starts from the first field, which has the initial focus, and
    // Shift+Tab then starts from the last one. Qt reports Shift+Tab as Key_Backtab with the shift
    // modifier.
    for (const auto& [key, modifiers, name] : {std::tuple{Qt::Key_Tab, Qt::NoModifier, "last"},
                                               std::tuple{Qt::Key_Backtab, Qt::ShiftModifier, "first"}}) {
        SCOPED_TRACE(name);
        QQuickItem* target = view.need(name);
        view.key(key, modifiers);
        BRELT_WAIT_UNTIL(target->hasActiveFocus());
        // A separate wait, because the scroll may still be moving when focus has already arrived.
        BRELT_WAIT_UNTIL(inView(target));
    }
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
    BRELT_WAIT_UNTIL(view.find("simpleNoticeDone") && view.find("simpleNoticeDone")->isVisible());
    view.click(view.find("simpleNoticeDone"));
    BRELT_WAIT_EQ(root->property("closed").toInt(), 1);

    // A second notice with its own finished handler. The counter is not reset, so closing this one
    // must take it from 1 to 2.
    QMetaObject::invokeMethod(root, "notice");
    BRELT_WAIT_UNTIL(view.find("simpleNoticeDone") && view.find("simpleNoticeDone")->isVisible());
    QTest::mouseClick(view.window(), Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
    BRELT_WAIT_EQ(root->property("closed").toInt(), 2);
}

}  // namespace

TEST(UiKitViews, PageSurfaceFlattensTheThemeOnlyWhenFullBleed) {
    struct Case {
        const char* theme;
        bool fullBleed;
    };
    for (const Case c :
         {Case{"light", false}, Case{"light", true}, Case{"dark", false}, Case{"dark", true}}) {
        SCOPED_TRACE(std::string(c.theme) + (c.fullBleed ? " full-bleed" : " plain"));
        // A new engine for each case, so the theme set in one does not leak into the next.
        QmlHarness qml;
        auto* surface = qobject_cast<QQuickItem*>(
            qml.createFromText("import QtQuick\nimport QtQuick.Controls.Basic\nimport Brelt\n"
                               "InboxPageSurface { Pane { objectName: \"content\" } }",
                               {{"fullBleed", c.fullBleed}}));
        ASSERT_NE(surface, nullptr);
        auto* theme = qml.engine().singletonInstance<Theme*>(qmlTypeId("Brelt", 1, 0, "Theme"));
        ASSERT_NE(theme, nullptr);
        // The surface already exists, so its colours have to follow this change. It also comes
        // before the expected colours are read, since canvas and low are copies that would not
        // follow a later switch.
        theme->setThemeName(QString::fromLatin1(c.theme));
        ViewWindow view(surface, 400, 300);

        // Full-bleed or not, the page lies on the theme's canvas like every other page.
        const QColor canvas = theme->canvas();
        // Only the light full-bleed case expects the blend of canvas and onSurface at 0.025. Plain
        // pages in either theme, and dark full-bleed ones, keep the theme's own
        // surfaceContainerLow.
        const QColor low = !c.fullBleed || theme->dark()
                               ? theme->surfaceContainerLow()
                               : QColor::fromRgba(blendOver(canvas.rgba(), theme->onSurface().rgba(), 0.025));
        EXPECT_EQ(view.find("pageSurfaceBackground")->property("color").value<QColor>(), canvas);
        EXPECT_EQ(surface->property("pageBackground").value<QColor>(), canvas);
        EXPECT_EQ(surface->property("surfaceColor").value<QColor>(), c.fullBleed ? canvas : theme->surface());
        EXPECT_EQ(surface->property("surfaceContainerLowest").value<QColor>(),
                  c.fullBleed ? canvas : theme->surfaceContainerLowest());
        const QColor shownLow = surface->property("surfaceContainerLow").value<QColor>();
        // Each channel may be off by one step, so an expected 244 accepts 243 to 245.
        EXPECT_NEAR(shownLow.red(), low.red(), 1);
        EXPECT_NEAR(shownLow.green(), low.green(), 1);
        EXPECT_NEAR(shownLow.blue(), low.blue(), 1);
        // Here surface and surfaceContainerLowest both equal the canvas, so this shade must stay
        // apart from it or nothing would set a container off from the page.
        if (c.fullBleed && !theme->dark()) {
            EXPECT_NE(shownLow, canvas);
        }

        // The child fills the canvas, drawn above the background, and its stock controls
        // take the canvas for their window colour.
        QQuickItem* content = view.find("content");
        ASSERT_NE(content, nullptr);
        EXPECT_EQ(content->parentItem(), surface);
        EXPECT_EQ(content->size(), QSizeF(400, 300));
        const QImage shot = view.window()->grabWindow();
        // The middle is taken from the image's own size, because a grab on a scaled display has
        // more pixels than the 400 by 300 window.
        const QColor pixel = shot.pixelColor(shot.width() / 2, shot.height() / 2);
        // The Pane covers the middle, so this is its own fill: the canvas when full-bleed, the
        // surface colour when plain. Comparing rgb() values keeps it to eight bits a channel, as
        // in the grabbed image.
        EXPECT_EQ(pixel.rgb(), (c.fullBleed ? canvas : theme->surface()).rgb());
    }
}

// Pop-ups live in the window's overlay, outside every view, so the window itself must carry
// the theme's palette.
TEST(UiKitViews, WindowPaletteFollowsTheTheme) {
    QmlHarness qml;
    auto* item = qobject_cast<QQuickItem*>(
        qml.createFromText("import QtQuick\nimport QtQuick.Controls.Basic\nimport Brelt\n"
                           "Item { WindowPalette {} }"));
    ASSERT_NE(item, nullptr);
    auto* theme = qml.engine().singletonInstance<Theme*>(qmlTypeId("Brelt", 1, 0, "Theme"));
    ASSERT_NE(theme, nullptr);
    ViewWindow view(item, 300, 200);
    // Whatever theme the engine starts with, the step from dark to light is a real change, so a
    // palette filled in only once would fail.
    for (const char* name : {"dark", "light"}) {
        SCOPED_TRACE(name);
        theme->setThemeName(QString::fromLatin1(name));
        // QQmlProperty can follow the dotted path into the grouped palette, which
        // QObject::property cannot. There is no wait, so the palette must be up to date as soon as
        // setThemeName returns.
        EXPECT_EQ(QQmlProperty(view.window(), "palette.windowText").read().value<QColor>(),
                  theme->onSurface());
        EXPECT_EQ(QQmlProperty(view.window(), "palette.brightText").read().value<QColor>(),
                  theme->onPrimary());
    }
}
