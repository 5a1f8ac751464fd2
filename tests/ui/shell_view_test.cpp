/*
 * Drives the shell, the sign-in screen, the whole root view and the reset dialog in windows, by
 * keys, clicks, resizes and state calls, and checks what a user would see. The shell tests start
 * from a fixture that joins fixed answers, an undo controller, an engine and the created shell;
 * each then opens a ViewWindow on it, acts, and reads the navigation state or items found by
 * object name. Selection and bound properties are checked right after the action, while pop-ups,
 * the message bar and pages built late are waited for.
 */
#include <gtest/gtest.h>

#include <QFont>
#include <QGuiApplication>
#include <QPointer>
#include <QQmlEngine>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlProperty>
#include <QQuickItem>
#include <QSignalSpy>

#include <memory>

#include "records/errors.h"
#include "shell/app_entry.h"
#include "shell/auth_screen_state.h"
#include "shell/pellivane_app_model.h"
#include "shell/pellivane_shell_state.h"
#include "shell/theme.h"
#include "state/state_fixtures.h"
#include "state/undo_controller.h"
#include "support/qml_harness.h"
#include "support/view_test.h"

using brelt::test::QmlHarness;
using brelt::test::ViewWindow;

namespace {

// The pointer is captured by value, so the controller must outlive the state that holds these
// callbacks. Callbacks that are not set here stay empty.
ShellServices facts(UndoController* undo = nullptr) {
    ShellServices s;
    s.refreshAllowed = [] { return false; };
    s.displayLabel = [] { return QStringLiteral("Morgan Reyes"); };
    s.themeName = [] { return QStringLiteral("light"); };
    s.undoController = [undo] { return undo; };
    return s;
}

// The member order is a lifetime rule. Members are destroyed in reverse, so the engine goes first,
// then the state its items bind to, and last the undo controller the state points to. The
// constructor cannot assert, so shell may be null and tests check it before relying on it.
struct ShellFixture {
    UndoController undo;
    PellivaneShellState state{facts(&undo)};
    QmlHarness qml;
    QQuickItem* shell = nullptr;

    ShellFixture() {
        shell = qobject_cast<QQuickItem*>(
            qml.create(QStringLiteral("PellivaneShell"), {{"shellState", QVariant::fromValue(&state)}}));
    }
};

// A missing item counts as hidden, so the waits below can use this for pop-ups that do not exist
// until they are opened.
bool shown(const ViewWindow& view, const char* name) {
    QQuickItem* item = view.find(QString::fromLatin1(name));
    return item && item->isVisible();
}

TEST(ShellView, RailFromEightHundredSixtyDrawerBelow) {
    // The two sides of one limit: at 859 the header offers the menu button, at 860 the rail is
    // there in its place, and no width shows both.
    for (const auto& [width, wide] : {std::pair{859, false}, std::pair{860, true}}) {
        SCOPED_TRACE(width);
        ShellFixture f;
        ASSERT_NE(f.shell, nullptr);
        ViewWindow view(f.shell, width, 700);
        EXPECT_EQ(f.shell->property("wide").toBool(), wide);
        EXPECT_EQ(shown(view, "headerMenuButton"), !wide);
        QQuickItem* railCollapse = view.find("workspace-navigation-collapse");
        EXPECT_EQ(railCollapse && railCollapse->isVisible(), wide);
    }
}

// The breakpoints compare raw widths: enlarged text does not take the rail, the header's
// arrows or the sign-in screen's second panel away from a window that is wide enough.
TEST(ShellView, BreakpointsCompareRawWidthsAtAnyTextScale) {
    struct Case {
        int width;
        double scale;
        bool wide;
        bool forward;
    };
    // 1280 / 1.5 is about 853, below 860, so a limit that divided by the scale would lose the rail
    // in the first case. The arrow depends on the header's own width: at 860 the rail takes its
    // share of the window and leaves too little, while at 859 there is no rail and the header has
    // the full width.
    for (const Case& c :
         {Case{1280, 1.5, true, true}, Case{860, 2.0, true, false}, Case{859, 1.5, false, true}}) {
        SCOPED_TRACE(testing::Message() << c.width << " at " << c.scale);
        ShellFixture f;
        auto* theme = f.qml.engine().singletonInstance<Theme*>(qmlTypeId("Brelt", 1, 0, "Theme"));
        ASSERT_NE(theme, nullptr);
        theme->setProperty("userTextScale", c.scale);
        ViewWindow view(f.shell, c.width, 720);
        EXPECT_EQ(f.shell->property("wide").toBool(), c.wide);
        QQuickItem* header = view.find("appHeader");
        ASSERT_NE(header, nullptr);
        EXPECT_EQ(header->property("showForward").toBool(), c.forward) << header->width();
        theme->setProperty("userTextScale", 1.0);
    }
    AuthScreenState auth({});  // outlives the view that binds to it
    QmlHarness qml;
    auto* theme = qml.engine().singletonInstance<Theme*>(qmlTypeId("Brelt", 1, 0, "Theme"));
    ASSERT_NE(theme, nullptr);
    theme->setProperty("userTextScale", 1.5);
    auto* screen = qobject_cast<QQuickItem*>(
        qml.create(QStringLiteral("AuthScreen"), {{"authState", QVariant::fromValue(&auth)}}));
    ASSERT_NE(screen, nullptr);
    {
        // Divided by the scale, 800 would count as about 533. The inner block closes the window
        // before the scale is put back.
        ViewWindow view(screen, 800, 720);
        EXPECT_TRUE(screen->property("twoPanels").toBool());
    }
    theme->setProperty("userTextScale", 1.0);
}

// An error box opens below the fields and the form does not move: the fields a user is
// looking at stay where they were.
TEST(SignInView, AnErrorBoxLeavesTheFieldsInPlace) {
    AccountOperations answers;
    answers.signIn = [](QString, QString) -> QCoro::Task<std::optional<QString>> {
        co_return QStringLiteral("That email and password do not match an account.");
    };
    AuthScreenState auth(answers);  // outlives the view that binds to it
    QmlHarness qml;
    auto* screen = qobject_cast<QQuickItem*>(
        qml.create(QStringLiteral("AuthScreen"), {{"authState", QVariant::fromValue(&auth)}}));
    ASSERT_NE(screen, nullptr);
    ViewWindow view(screen, 1280, 760);
    QQuickItem* email = view.find("authEmail");
    QQuickItem* submit = view.find("authSubmit");
    ASSERT_TRUE(email && submit);
    // Scene positions also change when any parent moves, so a form that shifts as a whole would be
    // noticed too.
    const double emailY = email->mapToScene({0, 0}).y();
    const double submitY = submit->mapToScene({0, 0}).y();
    QCoro::waitFor(auth.submitAndWait());
    ASSERT_TRUE(auth.hasError());
    // New positions come with a layout pass after the error is set. Without this turn the old ones
    // could be read again and the email check would pass for nothing.
    QCoreApplication::processEvents();
    EXPECT_EQ(email->mapToScene({0, 0}).y(), emailY);
    EXPECT_GT(submit->mapToScene({0, 0}).y(), submitY);  // the box opens above the button
}

// A laptop-sized window shows every page of the rail, Training and Settings too; a shorter
// one scrolls the rail, and a page chosen by its shortcut scrolls into view. The pop-ups over
// the shell open and close with the kit's dialog motion.
TEST(ShellView, ShortcutsRevealTheirRailItemAndPanelsUseTheDialogMotion) {
    ShellFixture f;
    ASSERT_NE(f.shell, nullptr);
    ViewWindow view(f.shell, 1280, 720);
    // The scrolling list is found by climbing from one of its rows to the nearest flickable. The
    // class is compared by name because QQuickFlickable is not part of Qt's public C++ interface.
    auto* list = qobject_cast<QQuickItem*>(view.find("workspace-nav-8")->parentItem());
    while (list && !list->inherits("QQuickFlickable")) list = list->parentItem();
    ASSERT_NE(list, nullptr);
    // The row's box is taken in the list's own coordinates, so it moves as the list scrolls. A row
    // counts as in view only when its full height fits: a top below 0 or a bottom past the list's
    // height means that it is at least partly cut off.
    const auto inView = [&](const char* name) {
        QQuickItem* row = view.find(QString::fromLatin1(name));
        const QRectF box = row->mapRectToItem(list, QRectF(0, 0, row->width(), row->height()));
        return box.top() >= 0 && box.bottom() <= list->height();
    };
    // The number in a name is the page's number and not its place in the rail: 0 is Dashboard, 12
    // is Training and 8 is Settings.
    for (const char* name : {"workspace-nav-0", "workspace-nav-12", "workspace-nav-8"})
        EXPECT_TRUE(inView(name)) << name;
    EXPECT_FALSE(view.find("workspace-navigation-more")->isVisible());
    EXPECT_GE(view.find("workspace-nav-8")->height(), 36);

    view.resize(1280, 520);
    // The row must be out of view first. Otherwise the check after the shortcut would pass without
    // the rail having scrolled at all.
    ASSERT_FALSE(inView("workspace-nav-8")) << "the window is short enough to scroll the rail";
    EXPECT_TRUE(view.find("workspace-navigation-more")->isVisible());
    view.key(Qt::Key_Comma, Qt::ControlModifier);
    EXPECT_EQ(f.state.navigation()->selectedPage(), WorkspacePage::Settings);
    EXPECT_TRUE(inView("workspace-nav-8"));
    // The way back goes through the state and not a key, and the rail has to scroll up this time,
    // so revealing is covered in both directions.
    f.state.navigateTo(WorkspacePage::Dashboard);
    EXPECT_TRUE(inView("workspace-nav-0"));

    for (const char* source : {"GlobalSearchDialog", "NotificationCentre"}) {
        SCOPED_TRACE(source);
        QQmlComponent component(&f.qml.engine());
        // autoDestroy is off because the unique_ptr below owns the panel. The panel is never
        // opened; it is enough that its enter and exit transitions are set.
        component.setData(QByteArray("import Brelt\n") + source + " { autoDestroy: false }", QUrl());
        std::unique_ptr<QObject> panel(component.create());
        ASSERT_NE(panel, nullptr) << component.errorString().toStdString();
        EXPECT_NE(panel->property("enter").value<QObject*>(), nullptr);
        EXPECT_NE(panel->property("exit").value<QObject*>(), nullptr);
    }
}

// Counts the item itself and everything under it, hidden items included. A lookup by name stops at
// one hit and could not tell a page built twice from a page built once.
int itemsNamed(QQuickItem* item, const QString& name) {
    int count = item->objectName() == name ? 1 : 0;
    for (QQuickItem* child : item->childItems()) count += itemsNamed(child, name);
    return count;
}

// The first page is built a turn after the frame around it. A page chosen before that turn
// comes is built beside it, and neither is built twice.
TEST(ShellView, TheFirstPageFollowsTheFrameOnceEvenAfterAnEarlyNavigation) {
    ShellFixture f;
    ASSERT_NE(f.shell, nullptr);
    // This comes before the window exists and before events are processed, so the first page has
    // not had its turn yet.
    f.state.navigateTo(WorkspacePage::Jobs);
    ViewWindow view(f.shell, 1280, 720);
    view.need(QStringLiteral("workspace-page-2"));
    BRELT_WAIT_UNTIL(view.find(QStringLiteral("workspace-page-0")));
    // One more round of events, so that a second build still waiting in the queue would happen
    // before the pages are counted.
    brelt::test::processEvents();
    EXPECT_EQ(itemsNamed(f.shell, QStringLiteral("workspace-page-0")), 1);
    EXPECT_EQ(itemsNamed(f.shell, QStringLiteral("workspace-page-2")), 1);
    // The first page arrives after Jobs was chosen, and it must not take the selection back.
    EXPECT_EQ(f.state.navigation()->selectedPage(), WorkspacePage::Jobs);
}

TEST(ShellView, RailClicksHistoryKeysSearchAndHelp) {
    ShellFixture f;
    ASSERT_NE(f.shell, nullptr);
    ViewWindow view(f.shell, 1280, 720);
    ShellNavigation* nav = f.state.navigation();

    view.click(view.find("workspace-nav-2"));
    EXPECT_EQ(nav->selectedPage(), WorkspacePage::Jobs);
    EXPECT_EQ(view.find("headerTitle")->property("text").toString(), "Jobs");
    view.click(view.find("workspace-nav-11"));
    EXPECT_EQ(nav->selectedPage(), WorkspacePage::Library);
    EXPECT_NE(view.find("workspace-page-2"), nullptr);  // kept alive, hidden
    EXPECT_FALSE(view.find("workspace-page-2")->isVisible());

    // The history is now Dashboard, Jobs, Library. Two steps back lead to Jobs and then Dashboard,
    // and one step forward returns to Jobs.
    view.key(Qt::Key_Left, Qt::AltModifier);
    EXPECT_EQ(nav->selectedPage(), WorkspacePage::Jobs);
    view.key(Qt::Key_Left, Qt::AltModifier);
    EXPECT_EQ(nav->selectedPage(), WorkspacePage::Dashboard);
    view.key(Qt::Key_Right, Qt::AltModifier);
    EXPECT_EQ(nav->selectedPage(), WorkspacePage::Jobs);
    view.key(Qt::Key_Comma, Qt::ControlModifier);
    EXPECT_EQ(nav->selectedPage(), WorkspacePage::Settings);

    view.key(Qt::Key_F1);
    // The panel opens and closes with a transition, so both ends are waited for.
    BRELT_WAIT_UNTIL(shown(view, "shortcutsDone"));
    view.click(view.find("shortcutsDone"));
    BRELT_WAIT_UNTIL(!shown(view, "shortcutsDone"));

    // The spy is made right before the key press, so the count of 1 belongs to this press alone.
    QSignalSpy search(f.shell, SIGNAL(searchRequested()));
    view.key(Qt::Key_K, Qt::ControlModifier);
    EXPECT_EQ(search.size(), 1);
}

TEST(ShellView, UndoBarShowsTheOfferAndClosesWhenItIsWithdrawn) {
    ShellFixture f;
    ViewWindow view(f.shell, 1280, 720);
    // Counts the undos that ran, which tells an offer that lapsed from one that was taken.
    int undone = 0;
    f.undo.offer(QStringLiteral("Job deleted."), [&]() -> QCoro::Task<void> {
        ++undone;
        co_return;
    });
    QQuickItem* bar = view.find("shellMessageBar");
    ASSERT_NE(bar, nullptr);
    BRELT_WAIT_UNTIL(bar->isVisible());
    EXPECT_EQ(bar->property("text").toString(), "Job deleted.");
    EXPECT_EQ(bar->property("actionText").toString(), "Undo");
    EXPECT_DOUBLE_EQ(bar->width(), 420);
    // Persistent: no timer of the bar counts down to close it; only the withdrawal does.
    for (const QObject* timer : bar->findChildren<QObject*>()) {
        if (timer->inherits("QQmlTimer")) {
            EXPECT_FALSE(timer->property("running").toBool());
        }
    }
    EXPECT_TRUE(bar->isVisible());
    // The offer is withdrawn three seconds after it was made; the bar then plays its closing
    // transition, which a loaded machine can hold back well past that.
    BRELT_WAIT_UNTIL_FOR(!bar->isVisible(), 3000 + 5000);
    // Lapsing is not undoing: the bar closed by itself and the callback never ran.
    EXPECT_EQ(undone, 0);

    f.undo.offer(QStringLiteral("Template deleted."), [&]() -> QCoro::Task<void> {
        ++undone;
        co_return;
    });
    BRELT_WAIT_UNTIL(bar->isVisible());
    view.click(view.find("messageBarAction"));
    // The undo is a coroutine started by the click, so its effect is waited for. The count is 1
    // and not 2 because the first offer never ran.
    BRELT_WAIT_EQ(undone, 1);
    BRELT_WAIT_UNTIL(!bar->isVisible());

    // An undo that fails says so in a plain message bar.
    f.undo.offer(QStringLiteral("Session deleted."), []() -> QCoro::Task<void> {
        // The co_return after the throw is never reached, but it makes the lambda a coroutine.
        // Without it this would be a plain function, and the exception would leave at the call
        // instead of through the task.
        throw StateError(QStringLiteral("The session could not be restored."));
        co_return;
    });
    BRELT_WAIT_UNTIL(bar->isVisible());
    view.click(view.find("messageBarAction"));
    // The bar is already visible with the offer's text, so the wait is for the new text. It is a
    // general sentence, and the message inside the StateError is not what the user reads.
    BRELT_WAIT_EQ(bar->property("text").toString(),
                  QStringLiteral("Could not undo this change. Please try again."));
    EXPECT_TRUE(bar->isVisible());
    // With no action text there is no second undo on offer after the failure.
    EXPECT_TRUE(bar->property("actionText").toString().isEmpty());
}

TEST(ShellView, HiddenPagesHoldTheirAnimationsAndSomePagesGoFullBleed) {
    ShellFixture f;
    ViewWindow view(f.shell, 1280, 720);
    ShellNavigation* nav = f.state.navigation();
    QQuickItem* canvas = view.find("workspace-page-canvas");
    ASSERT_NE(canvas, nullptr);

    f.state.navigateTo(WorkspacePage::Jobs);
    BRELT_WAIT_UNTIL(view.find("workspace-page-2"));
    // The pointer turns null when the page is deleted, so the checks below can tell a page that
    // was kept from one built again under the same name.
    QPointer<QQuickItem> jobs = view.find("workspace-page-2");
    // Two endless animations on the page: one running, one the page paused itself.
    QQmlComponent component(&f.qml.engine());
    component.setData(
        "import QtQuick\nItem { property real t\n"
        "NumberAnimation on t { objectName: \"spinning\"; from: 0; to: 1; duration: 500;"
        " loops: Animation.Infinite }\n"
        "NumberAnimation on t { objectName: \"stopped\"; from: 0; to: 1; duration: 500;"
        " loops: Animation.Infinite } }",
        QUrl());
    // Built in the page's own QML context, as if the page had declared it.
    auto* probe = qobject_cast<QQuickItem*>(component.create(qmlContext(jobs)));
    ASSERT_NE(probe, nullptr) << component.errorString().toStdString();
    // Both parents are needed. The item parent puts the probe on the page, so it is hidden along
    // with it; the object parent puts it in the page's object tree and lets the page delete it.
    probe->setParentItem(jobs);
    probe->setParent(jobs);
    QObject* spinning = probe->findChild<QObject*>("spinning");
    QObject* stopped = probe->findChild<QObject*>("stopped");
    ASSERT_TRUE(spinning && stopped);
    // This pause belongs to the page. It has to survive the hiding and showing below, which may
    // only undo the pauses made by hiding.
    stopped->setProperty("paused", true);
    EXPECT_FALSE(spinning->property("paused").toBool());
    EXPECT_FALSE(canvas->property("fullBleed").toBool());

    // Jobs stays hidden through all three moves, so its animation must stay held when one hidden
    // page follows another, not just on the first change.
    for (WorkspacePage::Page page : {WorkspacePage::Teams, WorkspacePage::Inbox, WorkspacePage::Training}) {
        f.state.navigateTo(page);
        ASSERT_FALSE(jobs.isNull()) << page;
        EXPECT_TRUE(canvas->property("fullBleed").toBool()) << page;
        EXPECT_TRUE(spinning->property("paused").toBool()) << page;
    }
    f.state.navigateTo(WorkspacePage::Library);
    EXPECT_FALSE(canvas->property("fullBleed").toBool());
    // Both animations drive t, and both are paused now, so the value must stand still. A running
    // one would move it by about 0.03 in a frame of 16 ms, since a full turn takes 500 ms.
    const double heldAt = probe->property("t").toDouble();
    // A running animation moves on every frame.
    for (int frame = 0; frame < 3; ++frame) view.waitForFrame();
    EXPECT_DOUBLE_EQ(probe->property("t").toDouble(), heldAt);

    f.state.navigateTo(WorkspacePage::Jobs);
    EXPECT_EQ(nav->selectedPage(), WorkspacePage::Jobs);
    // The very page built first is shown again, not a rebuilt one.
    ASSERT_FALSE(jobs.isNull());
    EXPECT_EQ(view.find("workspace-page-2"), jobs.data());
    // Showing the page releases the animation that hiding it had held, and leaves alone the one
    // that was paused beforehand.
    EXPECT_FALSE(spinning->property("paused").toBool());
    EXPECT_TRUE(stopped->property("paused").toBool());
    BRELT_WAIT_UNTIL(probe->property("t").toDouble() != heldAt);
}

TEST(ShellView, PagesFollowTheTextScale) {
    ShellFixture f;
    auto* theme = f.qml.engine().singletonInstance<Theme*>(qmlTypeId("Brelt", 1, 0, "Theme"));
    ASSERT_NE(theme, nullptr);
    ViewWindow view(f.shell, 1280, 720);
    QQuickItem* page = view.needPresent("workspace-page-0");
    ASSERT_NE(page, nullptr);
    const double base = QGuiApplication::font().pointSizeF();
    // Qt gives -1 for a font sized in pixels, and the products below would then mean nothing.
    ASSERT_GT(base, 0);
    EXPECT_NEAR(page->property("font").value<QFont>().pointSizeF(), base, 0.01);
    theme->setProperty("userTextScale", 1.5);
    // The live page follows without being rebuilt: a base of 10 points has to become 15.
    EXPECT_NEAR(page->property("font").value<QFont>().pointSizeF(), base * 1.5, 0.01);
    theme->setProperty("userTextScale", 1.0);
}

// The pages' stock controls take the theme's colours from the window, in every theme.
TEST(ShellView, PagesDrawStockControlsInTheThemesColours) {
    ShellFixture f;
    auto* theme = f.qml.engine().singletonInstance<Theme*>(qmlTypeId("Brelt", 1, 0, "Theme"));
    ASSERT_NE(theme, nullptr);
    ViewWindow view(f.shell, 1280, 720);
    QQuickItem* page = view.needPresent("workspace-page-0");
    ASSERT_NE(page, nullptr);
    for (const char* name : {"dark", "light"}) {
        SCOPED_TRACE(name);
        // The theme is changed under a page that already exists, so this checks that the palette
        // follows a change and not only that it starts out right.
        theme->setThemeName(QString::fromLatin1(name));
        // palette is a grouped property, so a dotted path such as palette.windowText cannot be
        // read with QObject::property(). QQmlProperty resolves the path.
        EXPECT_EQ(QQmlProperty(page, "palette.windowText").read().value<QColor>(), theme->onSurface());
        EXPECT_EQ(QQmlProperty(page, "palette.button").read().value<QColor>(), theme->surfaceContainerLow());
        EXPECT_EQ(QQmlProperty(page, "palette.highlight").read().value<QColor>(), theme->primaryContainer());
    }
    theme->setThemeName(QStringLiteral("system"));
}

TEST(RootView, ResetScreenShowsWhileAResetIsPending) {
    boost::json::object prefs;
    prefs["pellivane.localResetPending"] = true;
    // A reset left behind by another account cannot be finished here.
    prefs["pellivane.localResetManifest"] =
        R"({"version":2,"owner":"someone@else.example","libraryPaths":[]})";
    // The preferences have to be written before the root is created, since the pending reset is
    // picked up while the app starts.
    state_test::writePrefs(prefs);
    QmlHarness qml;
    QString error;
    // The root comes from the app's own entry point and not from the harness, so the real start-up
    // path runs. On failure it is null and the reason is in error.
    QQuickItem* root = brelt_create_root(&qml.engine(), {}, &error);
    ASSERT_NE(root, nullptr) << error.toStdString();
    auto* model = root->property("app").value<PellivaneAppModel*>();
    ViewWindow view(root, 1000, 700);
    // The model changes first and the view follows, so they are waited for in that order; the
    // longer limit leaves room for the whole start-up.
    BRELT_WAIT_UNTIL_FOR((model->screen()) == (QStringLiteral("reset")), 10000);
    BRELT_WAIT_UNTIL(shown(view, "localDataResetScreen"));
    EXPECT_EQ(view.find("resetHeading")->property("text").toString(), "Finish workspace reset");
    EXPECT_EQ(view.find("resetText")->property("text").toString(), model->state()->storageNoticeText());
    EXPECT_TRUE(shown(view, "resetRetry"));
    view.click(view.find("resetRetry"));
    // A retry that worked would need a moment to change the screen. Checking straight after the
    // click would pass whether or not the reset is still pending.
    QTest::qWait(50);
    EXPECT_EQ(model->screen(), "reset");  // still pending after a failed retry
    // The root is the test's to delete, and it goes while the engine that made it still exists.
    delete root;
}

TEST(ResetDialog, ConfirmsOnlyAnExactReset) {
    QmlHarness qml;
    auto* host = qobject_cast<QQuickItem*>(qml.createFromText(R"(
import QtQuick
import Brelt
Item {
    id: host
    property var answer: "none"
    function openIt() {
        const d = WorkspaceDialogs.showWorkspaceDialog(dialog, host)
        d.finished.connect(function(r) { host.answer = r })
    }
    Component { id: dialog; ResetLocalDataDialog {} }
}
)"));
    ASSERT_NE(host, nullptr);
    ViewWindow view(host, 900, 800);
    // The host's answer starts as the text "none" and changes only when the dialog finishes, so a
    // dialog still open can be told from one that closed without a result.
    QMetaObject::invokeMethod(host, "openIt");
    BRELT_WAIT_UNTIL(shown(view, "storage-confirm-reset"));
    QQuickItem* field = view.find("storage-reset-confirmation");
    QQuickItem* confirm = view.find("storage-confirm-reset");
    // Wrong case, a trailing space and a missing letter. All three are refused, so the text is
    // neither trimmed nor compared without regard to case.
    for (const char* text : {"reset", "RESET ", "RESE"}) {
        field->setProperty("text", QString::fromLatin1(text));
        EXPECT_FALSE(confirm->isEnabled()) << text;
    }
    field->setProperty("text", "RESET");
    EXPECT_TRUE(confirm->isEnabled());
    // The instruction is a label, still there once something is typed.
    QQuickItem* label = view.find("storage-reset-confirmation-label");
    ASSERT_NE(label, nullptr);
    EXPECT_TRUE(label->isVisible());
    EXPECT_EQ(label->property("text").toString(), QStringLiteral("Type RESET to continue"));
    // Escape closes it with no answer: nothing is confirmed.
    view.key(Qt::Key_Escape);
    // A dismissed dialog answers undefined, which reaches C++ as an invalid QVariant. Its text is
    // empty and so differs from "none", which ends the wait; the next check then makes sure that
    // it was no real answer.
    BRELT_WAIT_UNTIL(host->property("answer").toString() != QStringLiteral("none"));
    EXPECT_FALSE(host->property("answer").isValid()) << host->property("answer").toString().toStdString();
}

}  // namespace
