// Renders the sign-in screen and the main window into PNG files in the build folder, so a
// person can look at them.

#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QQuickItem>

#include "shell/auth_screen_state.h"
#include "shell/pellivane_shell_state.h"
#include "shell/theme.h"
#include "state/app_state.h"
#include "support/qml_harness.h"
#include "ui/view_window.h"

using brelt::test::QmlHarness;
using brelt::test::ViewWindow;

namespace {

QString screenshotDir() {
    const QString dir = QStringLiteral(BRELT_BIN_DIR "/../screenshots");
    QDir().mkpath(dir);
    return QDir(dir).absolutePath();
}

void save(ViewWindow& view, const QString& name) {
    QTest::qWait(350);  // entrance animations settle
    const QImage image = view.window()->grabWindow();
    ASSERT_FALSE(image.isNull());
    const QString path = screenshotDir() + QLatin1Char('/') + name + QStringLiteral(".png");
    EXPECT_TRUE(image.save(path)) << path.toStdString();
}

ShellServices displayFacts() {
    ShellServices s;
    s.refreshAllowed = [] { return false; };
    s.displayLabel = [] { return QStringLiteral("Morgan Reyes"); };
    s.accountEmail = [] { return QStringLiteral("morgan@northfield.example"); };
    s.themeName = [] { return QStringLiteral("system"); };
    s.inboxUnreadCount = [] { return 3; };
    s.assistantRepliedWhileAway = [] { return true; };
    s.unreadNotifications = [] { return 2; };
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
    }
}

TEST(Screenshots, SignInVerificationWithError) {
    AccountOperations answers;
    answers.signIn = [](QString, QString) -> QCoro::Task<std::optional<QString>> {
        co_return QStringLiteral("Verify your email before logging in.");
    };
    AuthScreenState state(answers);
    state.setEmail(QStringLiteral("avery.quinn@example.com"));
    state.setPassword(QStringLiteral("secret-pass"));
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
        PellivaneShellState state(displayFacts());
        QmlHarness qml;
        auto* shell = qobject_cast<QQuickItem*>(
            qml.create(QStringLiteral("PellivaneShell"), {{"shellState", QVariant::fromValue(&state)}}));
        ASSERT_NE(shell, nullptr);
        auto* theme = qml.engine().singletonInstance<Theme*>(qmlTypeId("Brelt", 1, 0, "Theme"));
        theme->setThemeName(QStringLiteral("system"));
        theme->setPlatformDark(shot.dark);
        ViewWindow view(shell, shot.width, 720);
        save(view, QString::fromLatin1(shot.name) + QStringLiteral("-dashboard"));
        state.navigateTo(2);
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
    QTest::qWait(300);
    view.key(Qt::Key_F1);
    save(view, QStringLiteral("shell-shortcuts"));
    view.key(Qt::Key_Escape);
    QTest::qWait(300);
    view.resize(800, 720);
    view.click(view.find("headerMenuButton"));
    save(view, QStringLiteral("shell-drawer"));
}

}  // namespace
