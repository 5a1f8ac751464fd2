// The Settings page through the real root view and shell: appearance chosen there restyles
// every page at once and survives a restart, and "Log out" returns to the sign-in screen.

#include "records/models.h"
#include "settings/reference_settings_screen_state.h"
#include "shell/pellivane_app_model.h"
#include "shell/pellivane_shell_state.h"
#include "shell/theme.h"
#include "shell/workspace_pages.h"
#include "state/app_state.h"
#include "support/coro.h"
#include "support/qml_harness.h"
#include "support/state_seed.h"
#include "support/view_test.h"

#include <QQuickItem>

#include <gtest/gtest.h>

using brelt::test::await;
using brelt::test::QmlHarness;
using brelt::test::ViewWindow;

namespace {

// Signs a seeded account in and opens the real root view over it. Ownership is a chain: the state
// is a child of the model and the model a child of the root item, so the raw pointers need no
// deletes here. The view is declared after the harness and is therefore destroyed before it.
struct SignedInApp {
    QmlHarness qml;
    PellivaneAppModel* model = nullptr;
    QQuickItem* root = nullptr;
    std::unique_ptr<ViewWindow> view;
    Theme* theme = nullptr;

    SignedInApp() {
        model = new PellivaneAppModel(new PellivaneState);
        model->state()->setParent(model);
        await(model->state()->initialise());
        StateSeed::setAuthenticated(*model->state(), true);
        StateSeed::setProfile(*model->state(), QStringLiteral("Ada Byrne"),
                              QStringLiteral("ada@example.com"));
        // The model was made before the account was seeded, so the seeded values are announced as
        // a change to everything before the root view is built.
        model->state()->notifyChanged(Change::All);
        root = qobject_cast<QQuickItem*>(
            qml.create(QStringLiteral("PellivaneApp"), {{"app", QVariant::fromValue(model)}}));
        model->setParent(root);
        view = std::make_unique<ViewWindow>(root, 1400, 900);
        view->need("pellivaneShell");
        theme = qml.engine().singletonInstance<Theme*>(qmlTypeId("Brelt", 1, 0, "Theme"));
    }
    PellivaneState& state() { return *model->state(); }
    // A destructor's body runs before the members are destroyed, so the engine that holds the
    // theme still exists here.
    ~SignedInApp() { theme->setProperty("userTextScale", 1.0); }
};

TEST(SettingsThroughTheShell, DarkAndLargeTextFollowEveryPageAndSurviveARestart) {
    {
        // The inner block ends this app before the second state is created below, which can then
        // know the choices only from what was stored.
        SignedInApp app;
        ASSERT_NE(app.root, nullptr);
        app.model->shellState()->navigateTo(WorkspacePage::Settings);
        app.view->click("settings-nav-appearance");
        app.view->click("settings-theme-dark");
        BRELT_WAIT_UNTIL(app.theme->dark());
        app.view->click("settings-nav-accessibility");
        auto* settings =
            app.view->need("referenceSettingsScreen")->findChild<ReferenceSettingsScreenState*>();
        ASSERT_NE(settings, nullptr);
        settings->setTextScale(1.5);
        BRELT_WAIT_EQ(app.theme->textScale(), 1.5);
        // Every page is built on the theme: each shows with the dark canvas and the larger text.
        for (int page : {int(WorkspacePage::Dashboard), int(WorkspacePage::Jobs), int(WorkspacePage::Library),
                         int(WorkspacePage::Settings)}) {
            app.model->shellState()->navigateTo(WorkspacePage::Page(page));
            QQuickItem* shown = app.view->need(QStringLiteral("workspace-page-%1").arg(page));
            // Compared with the theme's own scaled size instead of a fixed number, so a new base
            // size does not break the test.
            EXPECT_DOUBLE_EQ(shown->property("font").value<QFont>().pointSizeF(),
                             app.theme->scaledPointSize());
        }
        EXPECT_EQ(app.view->need("pellivaneApp")->property("color").value<QColor>(), app.theme->canvas());
        // The comparison above would also pass with a light canvas, as it only shows that window
        // and theme agree. Lightness runs from 0 to 255, so below 80 means really dark.
        BRELT_WAIT_UNTIL(app.theme->canvas().lightness() < 80);
        await(StateSeed::persist(app.state()));
    }
    PellivaneState again;
    await(again.initialise());
    EXPECT_EQ(again.settingsState().theme(), "dark");
    EXPECT_EQ(again.settingsState().textScale(), 1.5);
}

TEST(SettingsThroughTheShell, LogOutReturnsToTheSignInScreen) {
    SignedInApp app;
    ASSERT_NE(app.root, nullptr);
    app.model->shellState()->navigateTo(WorkspacePage::Settings);
    app.view->click("settings-nav-security");
    app.view->click("settings-log-out");
    // Leaving is checked in three places: the model's screen name, the view that is shown and the
    // flag in the state.
    BRELT_WAIT_EQ(app.model->screen(), QString("auth"));
    app.view->need("authScreen");
    EXPECT_FALSE(app.state().authenticated());
}

}  // namespace
