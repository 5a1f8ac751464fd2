// Renders the sign-in screen and the main window into PNG files in the build folder, so a
// person can look at them.

#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QQuickItem>

#include "documents/save_file_dialog.h"
#include "settings/data_storage_page_state.h"
#include "settings/reference_settings_screen_state.h"
#include "teams/teams_screen_state.h"
#include "shell/auth_screen_state.h"
#include "shell/pellivane_app_model.h"
#include "state/undo_controller.h"
#include "shell/pellivane_shell_state.h"
#include "shell/theme.h"
#include "state/app_state.h"
#include "support/qml_harness.h"
#include "support/state_seed.h"
#include "support/view_test.h"
#include "support/test_helpers.h"

using brelt::test::QmlHarness;
using brelt::test::ViewWindow;

namespace {

using brelt::test::screenshotDir;

// The failed assertion on an empty image returns from this function only, so the calling test goes
// on with its next picture. The name is the whole key of the file: two calls with the same name
// leave only the later picture, which is why callers put theme, width or state into it.
void save(ViewWindow& view, const QString& name) {
    QTest::qWait(350);  // entrance animations settle
    const QImage image = view.window()->grabWindow();
    ASSERT_FALSE(image.isNull());
    const QString path = screenshotDir() + QLatin1Char('/') + name + QStringLiteral(".png");
    EXPECT_TRUE(image.save(path)) << path.toStdString();
}

// Fixed answers for the shell's callbacks, so that the shell can be drawn with no workspace state
// behind it. The counts are above zero and the assistant flag is set, which gives the badges and
// the dot something to show.
ShellServices displayFacts() {
    ShellServices s;
    s.refreshAllowed = [] { return false; };
    s.displayLabel = [] { return QStringLiteral("Morgan Reyes"); };
    s.accountEmail = [] { return QStringLiteral("morgan@northfield.example"); };
    s.themeName = [] { return QStringLiteral("system"); };
    s.inboxUnreadCount = [] { return 3; };
    s.assistantRepliedWhileAway = [] { return true; };
    // The areas asked about are ignored: the answer is 2 for every combination.
    s.unreadNotifications = [](Change::Areas) { return 2; };
    return s;
}

TEST(Screenshots, SignInScreen) {
    for (const auto& [width, name] : {std::pair{1280, "sign-in-wide"}, std::pair{720, "sign-in-narrow"}}) {
        AuthScreenState state({});  // outlives the view that binds to it
        QmlHarness qml;
        auto* screen = qobject_cast<QQuickItem*>(
            qml.create(QStringLiteral("AuthScreen"), {{"authState", QVariant::fromValue(&state)}}));
        ASSERT_NE(screen, nullptr);
        ViewWindow view(screen, width, 760);
        save(view, QString::fromLatin1(name));
        // The state changes under the live view, so the second picture needs no new screen. Each
        // width gives two files, such as sign-in-wide and sign-in-wide-create.
        state.showCreateAccount();
        save(view, QString::fromLatin1(name) + QStringLiteral("-create"));
    }
}

TEST(Screenshots, SignInVerificationWithError) {
    AccountOperations answers;
    // A text in the answer is a refusal that carries its message. The lambda captures nothing, so
    // the coroutine holds no reference that could go stale while its task is waiting.
    answers.signIn = [](QString, QString) -> QCoro::Task<std::optional<QString>> {
        co_return QStringLiteral("Verify your email before logging in.");
    };
    AuthScreenState state(answers);
    state.setEmail(QStringLiteral("avery.quinn@example.com"));
    state.setPassword(QStringLiteral("secret-pass"));
    // The submission runs to its end before any view exists. The screen is therefore built with
    // the message already in place, and the picture cannot catch it halfway through opening.
    QCoro::waitFor(state.submitAndWait());
    QmlHarness qml;
    auto* screen = qobject_cast<QQuickItem*>(
        qml.create(QStringLiteral("AuthScreen"), {{"authState", QVariant::fromValue(&state)}}));
    ASSERT_NE(screen, nullptr);
    ViewWindow view(screen, 1100, 760);
    save(view, QStringLiteral("sign-in-verify"));
}

TEST(Screenshots, MainWindowShell) {
    struct Shot {
        bool dark;
        int width;
        const char* name;
    };
    for (const Shot& shot : {Shot{false, 1280, "shell-light-wide"}, Shot{true, 1280, "shell-dark-wide"},
                             Shot{false, 800, "shell-light-narrow"}, Shot{true, 800, "shell-dark-narrow"}}) {
        SCOPED_TRACE(shot.name);
        // State and engine are made afresh for each shot, so the Jobs page chosen at the end of
        // one shot does not become the starting page of the next.
        PellivaneShellState state(displayFacts());
        QmlHarness qml;
        auto* shell = qobject_cast<QQuickItem*>(
            qml.create(QStringLiteral("PellivaneShell"), {{"shellState", QVariant::fromValue(&state)}}));
        ASSERT_NE(shell, nullptr);
        auto* theme = qml.engine().singletonInstance<Theme*>(qmlTypeId("Brelt", 1, 0, "Theme"));
        // Under the name "system" the theme follows the platform flag, so the next line alone
        // decides between light and dark. The name agrees with what displayFacts() answers, and it
        // has to be set per shot because the Theme singleton belongs to the engine.
        theme->setThemeName(QStringLiteral("system"));
        theme->setPlatformDark(shot.dark);
        ViewWindow view(shell, shot.width, 720);
        // Taken before any navigation, so it shows the page the shell starts on. The Jobs picture
        // below keeps the plain name of the shot.
        save(view, QString::fromLatin1(shot.name) + QStringLiteral("-dashboard"));
        state.navigateTo(WorkspacePage::Jobs);
        save(view, QString::fromLatin1(shot.name));
    }
}

TEST(Screenshots, MenusDialogsAndDrawer) {
    PellivaneShellState state(displayFacts());
    QmlHarness qml;
    auto* shell = qobject_cast<QQuickItem*>(
        qml.create(QStringLiteral("PellivaneShell"), {{"shellState", QVariant::fromValue(&state)}}));
    ASSERT_NE(shell, nullptr);
    ViewWindow view(shell, 1280, 720);
    view.click(view.find("headerAccountButton"));
    save(view, QStringLiteral("shell-account-menu"));
    view.key(Qt::Key_Escape);
    // The closing is waited out, so the next key goes to the shell and not to a menu on its way
    // out, and the next picture has no fading rest of it.
    view.waitPopupsClosed();
    view.key(Qt::Key_F1);
    save(view, QStringLiteral("shell-shortcuts"));
    view.key(Qt::Key_Escape);
    view.waitPopupsClosed();
    // 800 is below the 860 from which the shell shows its rail, so the header now has the menu
    // button that opens the drawer.
    view.resize(800, 720);
    view.click(view.find("headerMenuButton"));
    save(view, QStringLiteral("shell-drawer"));
    // The window is widened while the drawer is still open, and Escape is sent after that. No wait
    // for the closing is needed, since save() pauses before it takes the picture.
    view.resize(1280, 560);
    view.key(Qt::Key_Escape);
    save(view, QStringLiteral("shell-short-window"));
}

}  // namespace

// The real root view over a signed-in workspace with a little work in it.
struct SignedInWorkspace {
    // Seeds the account first and then one batch of stored values. The callers run initialise() to
    // its end before this and create the root view after it, so the view is built over a state
    // that is already signed in.
    static void signIn(PellivaneState& s, const QString& theme, double textScale) {
        StateSeed::setAuthenticated(s, true);
        StateSeed::setProfile(s, QStringLiteral("Morgan Reyes"), QStringLiteral("morgan@northfield.example"));
        QList<JobItem> jobs;
        QList<ScheduleBlock> blocks;
        // The time is read once and shared, so due dates, creation times and session dates are all
        // offsets from the same instant, even if the clock passes midnight during the loops.
        const RecordTime today = RecordTime::now();
        const char* titles[] = {"Fire door inspection, block C", "Ladder register review",
                                "Contractor induction: North depot", "Quarterly COSHH assessment",
                                "Evacuation drill debrief"};
        for (int i = 0; i < 5; ++i) {
            JobItem job;
            // The ids run from job-1700000000000000 to job-1700000000000004: distinct within the
            // list and the same on every run.
            job.id = QStringLiteral("job-%1").arg(1700000000000000LL + i);
            job.title = QString::fromLatin1(titles[i]);
            job.status = i == 1 ? QStringLiteral("active") : QStringLiteral("ready");
            job.origin = QStringLiteral("personal");
            // The offsets run from -1 to 3 days, so the first job was due yesterday, the second is
            // due today and the other three lie ahead.
            job.dueDate = today + std::chrono::hours(24 * (i - 1));
            job.createdAt = today;
            job.updatedAt = today;
            job.assigneeNames = {i % 2 ? QStringLiteral("Ana Ruiz") : QStringLiteral("Morgan Reyes")};
            jobs.append(job);
        }
        const char* sessions[] = {"Toolbox talk", "Site walk with facilities", "Risk review"};
        for (int i = 0; i < 3; ++i) {
            ScheduleBlock block;
            block.id = QStringLiteral("session-%1").arg(i);
            block.title = QString::fromLatin1(sessions[i]);
            block.date = today;
            // The starts are 540, 690 and 840. With a length of 60 minutes each, 90 minutes stay
            // free between one session and the next, so no two overlap.
            block.startMinutes = 540 + i * 150;
            block.durationMinutes = 60;
            block.location = QStringLiteral("North depot");
            blocks.append(block);
        }
        StateSeed::load(s, {{"theme", json_write::text(theme)},
                            {"textScale", textScale},
                            {"jobs", seedRecords(jobs)},
                            {"sessions", seedRecords(blocks)}});
    }
    // The notification comes after the flags are written, so whoever listens for storage changes
    // reads the new values. Callers still have to wait for the view to follow.
    static void setReset(PellivaneState& s) {
        StateSeed::setResetFlags(s, true, false);
        s.notifyChanged(Change::Storage);
    }
};

// Each shot walks one live root through its screens in a fixed order. A step starts from the page
// and focus that the step before left behind, so every pop-up is closed again before the next one
// is opened.
TEST(Screenshots, SignedInScreensOfTheRealRootView) {
    struct Shot {
        const char* theme;
        int width;
        int height;
        double textScale = 1.0;
    };
    for (const Shot& shot : {Shot{"light", 1280, 760}, Shot{"dark", 1280, 760}, Shot{"light", 760, 900},
                             Shot{"dark", 760, 900}, Shot{"light", 1280, 760, 1.6}}) {
        // The limit of 1000 only picks a word for the file name. The last shot has the same theme
        // and size as the first, and the "-large-text" part keeps it from overwriting the first
        // one's pictures.
        const QString prefix = QStringLiteral("root-%1-%2%3-")
                                   .arg(QLatin1String(shot.theme), shot.width > 1000 ? "wide" : "narrow",
                                        shot.textScale > 1 ? "-large-text" : "");
        SCOPED_TRACE(prefix.toStdString());
        QmlHarness qml;
        auto* model = new PellivaneAppModel(new PellivaneState);
        // The state becomes a child of the model, and further down the model becomes a child of
        // the root. Deleting the root then takes all three with it, and the model lives as long as
        // the view that binds to it.
        model->state()->setParent(model);
        // Start-up is a coroutine. It is run to its end here so that the seeding below does not
        // happen while it is still under way.
        QCoro::waitFor(model->state()->initialise());
        SignedInWorkspace::signIn(*model->state(), QString::fromLatin1(shot.theme), shot.textScale);
        auto* root = qobject_cast<QQuickItem*>(
            qml.create(QStringLiteral("PellivaneApp"), {{"app", QVariant::fromValue(model)}}));
        ASSERT_NE(root, nullptr);
        model->setParent(root);
        ViewWindow view(root, shot.width, shot.height);
        // The shell need not be there as soon as the root is, so the first picture waits for it.
        BRELT_WAIT_UNTIL(view.find("pellivaneShell"));
        save(view, prefix + "dashboard");

        model->shellState()->navigateTo(WorkspacePage::Reports);
        save(view, prefix + "reports");
        model->shellState()->navigateTo(WorkspacePage::Teams);
        save(view, prefix + "teams");
        // Back to the start page, so that the search and the pop-ups after it are all drawn over
        // the same background.
        model->shellState()->navigateTo(WorkspacePage::Dashboard);

        view.key(Qt::Key_K, Qt::ControlModifier);
        save(view, prefix + "search");
        view.key(Qt::Key_Escape);
        view.waitPopupsClosed();

        // If the header has no bell to find, only the notifications picture is left out and the
        // walk goes on.
        if (QQuickItem* bell = view.find("headerBell")) {
            view.click(bell);
            save(view, prefix + "notifications");
            view.key(Qt::Key_Escape);
            view.waitPopupsClosed();
        }
        view.click(view.find("headerAccountButton"));
        save(view, prefix + "account-menu");
        view.key(Qt::Key_Escape);
        // The click left the pointer on the account button. In a 1280 x 760 window it moves to
        // (640, 758), just inside the bottom edge and far from the header.
        QTest::mouseMove(view.window(), QPoint(shot.width / 2, shot.height - 2));  // no tooltip left pending
        view.waitPopupsClosed();
        view.key(Qt::Key_F1);
        save(view, prefix + "shortcuts");
        view.key(Qt::Key_Escape);
        view.waitPopupsClosed();

        // The undo itself does nothing; only the offer is wanted, because it opens the bar. An
        // offer lapses after three seconds, so the picture has to follow at once.
        model->state()->undoController()->offer(QStringLiteral("Job deleted."),
                                                []() -> QCoro::Task<void> { co_return; });
        save(view, prefix + "undo-bar");

        // This has to stay the last step: the reset screen takes the shell's place, and the
        // earlier steps need the shell's header and pages.
        SignedInWorkspace::setReset(*model->state());
        BRELT_WAIT_UNTIL(!view.find("pellivaneShell"));
        save(view, prefix + "reset-screen");
    }
}

namespace {

// A text of any item under `from` that shows exactly `text`.
QQuickItem* itemWithText(QQuickItem* from, const QString& text) {
    // The item itself is tested before its children, so the outermost match wins. The text must be
    // equal as a whole: "Save report" is no hit for "Save". An item without a text property reads
    // as an empty string and is simply passed over.
    if (from->property("text").toString() == text && from->isVisible()) return from;
    for (QQuickItem* child : from->childItems())
        if (QQuickItem* hit = itemWithText(child, text)) return hit;
    return nullptr;
}

}  // namespace

// The screens of the looks-and-feel fixes, in light and dark, at the common 1280 x 720.
TEST(Screenshots, LooksAndFeelScreens) {
    for (const char* themeName : {"light", "dark"}) {
        const QString prefix = QStringLiteral("looks-%1-").arg(QLatin1String(themeName));
        SCOPED_TRACE(prefix.toStdString());
        QmlHarness qml;
        auto* model = new PellivaneAppModel(new PellivaneState);
        model->state()->setParent(model);
        QCoro::waitFor(model->state()->initialise());
        SignedInWorkspace::signIn(*model->state(), QString::fromLatin1(themeName), 1.0);
        auto* root = qobject_cast<QQuickItem*>(
            qml.create(QStringLiteral("PellivaneApp"), {{"app", QVariant::fromValue(model)}}));
        ASSERT_NE(root, nullptr);
        model->setParent(root);
        ViewWindow view(root, 1280, 720);
        BRELT_WAIT_UNTIL(view.find("pellivaneShell"));
        save(view, prefix + "rail");

        // Settings is opened by its shortcut here, not through navigateTo(), so the picture also
        // shows that the key reaches the shell.
        view.key(Qt::Key_Comma, Qt::ControlModifier);
        save(view, prefix + "settings-shortcut");

        model->shellState()->navigateTo(WorkspacePage::Reports);
        save(view, prefix + "reports");
        view.click(view.find("exportReport"));
        // The preview can be found only while the export options are open, so its presence marks
        // the opening here and its absence marks the closing below.
        BRELT_WAIT_UNTIL(view.find("wordExportPreview"));
        save(view, prefix + "word-export-options");
        view.key(Qt::Key_Escape);
        BRELT_WAIT_UNTIL(!view.find("wordExportPreview"));

        // The save dialog the export goes on to, as the toolkit draws it here.
        SaveFileDialog::Request request;
        request.title = QStringLiteral("Save report");
        request.suggestedName = QStringLiteral("Brelt progress report.doc");
        request.extensions = {QStringLiteral("doc")};
        request.context = root;
        request.chooseOnly = true;
        // The task is kept and not awaited yet. Waiting for it here would block until the dialog
        // is answered, while the dialog has to stay open for the picture and the checks.
        auto saving = SaveFileDialog::platform().save(request);
        // The search starts at the window's content item and not at the root, because a pop-up
        // dialog sits beside the root in the window's overlay.
        BRELT_WAIT_UNTIL(itemWithText(view.window()->contentItem(), QStringLiteral("Save")) != nullptr);
        save(view, prefix + "save-dialog");
        EXPECT_NE(itemWithText(view.window()->contentItem(), QStringLiteral("Save")), nullptr);
        // A visible "Save" and no visible "Open" show that the dialog came up for saving and not
        // for choosing an existing file.
        EXPECT_EQ(itemWithText(view.window()->contentItem(), QStringLiteral("Open")), nullptr);
        view.key(Qt::Key_Escape);
        // Escape must end the save with no answer. Waiting for the task also makes sure it has
        // finished before the view and the root, which is its context, go away.
        EXPECT_EQ(QCoro::waitFor(saving), std::nullopt);

        model->shellState()->navigateTo(WorkspacePage::Dashboard);
        view.key(Qt::Key_K, Qt::ControlModifier);
        save(view, prefix + "search");
        view.key(Qt::Key_Escape);
        view.waitPopupsClosed();
        view.click(view.find("headerBell"));
        save(view, prefix + "notifications");
        view.key(Qt::Key_Escape);
        view.waitPopupsClosed();
    }
}

TEST(Screenshots, LooksAndFeelDialogsAndSignIn) {
    for (const bool dark : {false, true}) {
        const QString prefix = QStringLiteral("looks-%1-").arg(dark ? "dark" : "light");
        SCOPED_TRACE(prefix.toStdString());
        AccountOperations answers;
        answers.signIn = [](QString, QString) -> QCoro::Task<std::optional<QString>> {
            co_return QStringLiteral("That email and password do not match an account.");
        };
        AuthScreenState auth(answers);  // outlives the view that binds to it
        // One engine serves both views of this round, so the light or dark set on its Theme for
        // the sign-in screen also colours the reset dialog.
        QmlHarness qml;
        {
            auto* screen = qobject_cast<QQuickItem*>(
                qml.create(QStringLiteral("AuthScreen"), {{"authState", QVariant::fromValue(&auth)}}));
            ASSERT_NE(screen, nullptr);
            auto* theme = qml.engine().singletonInstance<Theme*>(qmlTypeId("Brelt", 1, 0, "Theme"));
            ASSERT_NE(theme, nullptr);
            theme->setThemeName(QStringLiteral("system"));
            theme->setPlatformDark(dark);
            // This window ends with the inner block, before the second one is opened for the
            // dialog.
            ViewWindow view(screen, 1280, 720);
            save(view, prefix + "sign-in");
            // The screen is already showing when the submission fails, so this covers the error
            // opening in a live view; the verification picture starts with the error in place.
            QCoro::waitFor(auth.submitAndWait());
            save(view, prefix + "sign-in-error");
        }
        // The dialog is made from a Component and needs an item to open over. This host is just a
        // surface in the theme's colour, with a function that C++ can call by name.
        auto* host = qobject_cast<QQuickItem*>(qml.createFromText(R"(
import QtQuick
import Brelt
Rectangle {
    id: host
    color: Theme.canvas
    function openIt() { WorkspaceDialogs.showWorkspaceDialog(dialog, host) }
    Component { id: dialog; ResetLocalDataDialog {} }
}
)"));
        ASSERT_NE(host, nullptr);
        ViewWindow view(host, 1280, 720);
        QMetaObject::invokeMethod(host, "openIt");
        BRELT_WAIT_UNTIL(view.find("storage-reset-confirmation"));
        // Typed keys go to the item with active focus, so the field must have it before type() is
        // called.
        view.find("storage-reset-confirmation")->forceActiveFocus();
        // Half of the word the dialog asks for, so the picture shows the field in use while the
        // reset is not yet confirmed.
        view.type(QStringLiteral("RES"));
        save(view, prefix + "reset-dialog-typing");
    }
}

namespace {

// The first object of type T held by an item shown under `from` (pages are made by the shell,
// so their states are reached through the items, not through the root's children).
template <typename T>
T* heldBy(QQuickItem* from) {
    // Two trees are involved: findChild() follows object ownership, one level deep here, and
    // childItems() follows what is drawn. The walk is depth first and does not look at visibility,
    // so a state on a hidden page is found too. The result is null while the page has not been
    // built.
    if (T* here = from->findChild<T*>(QString(), Qt::FindDirectChildrenOnly)) return here;
    for (QQuickItem* child : from->childItems())
        if (T* hit = heldBy<T>(child)) return hit;
    return nullptr;
}

// Only id, name and size vary. The time is a fixed local one, so the row reads the same on every
// run.
TeamFile teamDocument(const QString& id, const QString& name, qint64 size) {
    TeamFile f;
    f.id = id;
    f.name = name;
    f.addedBy = QStringLiteral("Morgan Reyes");
    f.size = size;
    f.updatedAt = RecordTime::fromLocal(2026, 3, 4, 9, 5);
    return f;
}

}  // namespace

// Every page of the main window, the team tabs and every Settings section at the common
// 1280 x 720 with text at 150 %, light and dark, for a person to look over for clipped text.
TEST(Screenshots, EveryPageAtLargeText) {
    for (const char* themeName : {"light", "dark"}) {
        const QString prefix = QStringLiteral("large-text-%1-").arg(QLatin1String(themeName));
        SCOPED_TRACE(prefix.toStdString());
        QmlHarness qml;
        auto* model = new PellivaneAppModel(new PellivaneState);
        model->state()->setParent(model);
        QCoro::waitFor(model->state()->initialise());
        SignedInWorkspace::signIn(*model->state(), QString::fromLatin1(themeName), 1.5);
        TeamSpace crew;
        crew.id = QStringLiteral("crew");
        crew.name = QStringLiteral("Harbour Crew");
        // The same address that signIn() gives the profile, and also that of the first member, so
        // the signed-in account is looking at a team of its own.
        crew.ownerEmail = QStringLiteral("morgan@northfield.example");
        crew.members = {TeamMember{.id = QStringLiteral("m1"),
                                   .name = QStringLiteral("Morgan Reyes"),
                                   .email = QStringLiteral("morgan@northfield.example"),
                                   .role = QStringLiteral("Owner")},
                        TeamMember{.id = QStringLiteral("m2"),
                                   .name = QStringLiteral("Ana Ruiz"),
                                   .email = QStringLiteral("ana@northfield.example")}};
        // The sizes run from under a thousand to over a million, so the documents list has to show
        // small and large values side by side.
        crew.files = {teamDocument("d1", "Quay edge risk assessment 2026.pdf", 1832000),
                      teamDocument("d2", "Crane lift plan.docx", 48200),
                      teamDocument("d3", "Toolbox talk register.xlsx", 920)};
        LibraryItem plan;
        plan.id = QStringLiteral("lib-1");
        plan.name = QStringLiteral("Site plan north depot.pdf");
        plan.size = 240000;
        // This second batch uses keys that signIn() does not touch, and it is loaded before the
        // root exists, so the view starts with the team and the library file in place.
        StateSeed::load(*model->state(), {{"reduceMotion", true},
                                          {"teams", seedRecords(QList<TeamSpace>{crew})},
                                          {"libraryItems", seedRecords(QList<LibraryItem>{plan})}});
        auto* root = qobject_cast<QQuickItem*>(
            qml.create(QStringLiteral("PellivaneApp"), {{"app", QVariant::fromValue(model)}}));
        ASSERT_NE(root, nullptr);
        model->setParent(root);
        ViewWindow view(root, 1280, 720);
        BRELT_WAIT_UNTIL(view.find("pellivaneShell"));
        using namespace WorkspacePage;
        // Settings is missing here because its sections are walked one by one further down. The
        // texts are only parts of file names and need not match the enumerators, as with Schedules
        // and "schedule".
        const std::pair<Page, const char*> pages[] = {
            {Dashboard, "dashboard"}, {Schedules, "schedule"}, {Jobs, "jobs"},   {Templates, "templates"},
            {Assistant, "assistant"}, {People, "people"},      {Inbox, "inbox"}, {Library, "library"},
            {Training, "training"},   {Reports, "reports"},    {Teams, "teams"}};
        for (const auto& [page, name] : pages) {
            model->shellState()->navigateTo(page);
            save(view, prefix + QString::fromLatin1(name));
        }
        TeamsScreenState* teams = nullptr;
        // The assignment inside the condition is intended: the search is repeated until the page's
        // state turns up, and the pointer found stays set for the loop below.
        BRELT_WAIT_UNTIL((teams = heldBy<TeamsScreenState>(root)));
        for (const auto& [tab, name] : {std::pair{0, "jobs"}, std::pair{1, "schedule"},
                                        std::pair{2, "documents"}, std::pair{3, "people"}}) {
            // The same team is opened again each time, so only the tab differs from one picture to
            // the next.
            teams->openTeam(QStringLiteral("crew"), tab);
            save(view, prefix + "team-" + QString::fromLatin1(name));
        }
        model->shellState()->navigateTo(Settings);
        ReferenceSettingsScreenState* settings = nullptr;
        BRELT_WAIT_UNTIL((settings = heldBy<ReferenceSettingsScreenState>(root)));
        for (const QString section :
             {QStringLiteral("profile"), QStringLiteral("appearance"), QStringLiteral("accessibility"),
              QStringLiteral("notifications"), QStringLiteral("collaboration"), QStringLiteral("security"),
              QStringLiteral("storage-files"), QStringLiteral("storage-data-management"),
              QStringLiteral("storage-sync-backup"), QStringLiteral("assistant-models"),
              QStringLiteral("terms")}) {
            settings->selectSection(section);
            // Without this check a section name that the state does not accept would save the
            // previous section again under a new file name.
            BRELT_WAIT_EQ(settings->section(), section);
            if (section.startsWith("storage-")) {
                // The storage sections fill in after they open. The picture waits until the
                // inventory is there and loading has ended, and the pointer is looked up anew on
                // every try, so a page replaced on a section change is not read through an old
                // one.
                DataStorageSettingsPageState* storage = nullptr;
                BRELT_WAIT_UNTIL((storage = heldBy<DataStorageSettingsPageState>(root)) &&
                                 storage->hasInventory() && !storage->loading());
            }
            save(view, prefix + "settings-" + section);
        }
        // The last section is not a storage one, so the storage state may be gone by now. If it is
        // still there, its scans are waited out before the root is torn down.
        if (auto* storage = heldBy<DataStorageSettingsPageState>(root))
            BRELT_WAIT_EQ(storage->scansRunning(), 0);
    }
}
