// What a person sees after the assistant made its changes: the Teams page of the team it
// invited someone to, wrote to and gave a job, rendered into PNG files under build/screenshots.

#include "action_fixtures.h"

#include "support/qml_harness.h"
#include "support/view_test.h"
#include "teams/teams_screen_state.h"

#include <QDir>
#include <QQuickItem>

using namespace assistant_actions_test;
using brelt::test::ViewWindow;

namespace {

using ActionScreens = ActionTest;

// The three actions run first and each is asserted on its exact answer, so a picture is taken only
// once the invitation, the message and the job are in “Site crew”. A refusal stops the test before
// any window is opened.
TEST_F(ActionScreens, TeamPageShowsTheAssistantsChanges) {
    StateSeed::load(state, {{"reduceMotion", true}});
    ASSERT_EQ(
        run("invite_team_member", R"({"team_id":"team-local","name":"Cy Hale","email":"cy@example.com"})"),
        "Invited Cy Hale to “Site crew” as Member.");
    ASSERT_EQ(run("send_team_message", R"({"team_id":"team-local","body":"Gate code changed to 4411"})"),
              "Sent the message to “Site crew”.");
    ASSERT_EQ(
        run("create_job",
            R"({"title":"Harness inspection","team_id":"team-local","assignee_emails":["ann@example.com"]})"),
        "Created “Harness inspection” in Site crew.");

    brelt::test::QmlHarness qml;
    auto* screen =
        qobject_cast<QQuickItem*>(qml.create("TeamsScreen", {{"state", QVariant::fromValue(&state)}}));
    ASSERT_NE(screen, nullptr);
    ViewWindow view(screen, 1360, 860);
    auto* page = screen->findChild<TeamsScreenState*>();
    ASSERT_NE(page, nullptr);
    const QString dir = QStringLiteral(BRELT_BIN_DIR "/../screenshots");
    QDir().mkpath(dir);
    // The number is the tab passed to openTeam and also goes into the file name, so tab 4 ends up
    // in assistant-actions-team-tab-4.png.
    for (int tab : {0, 1, 4}) {
        page->openTeam("team-local", tab);
        BRELT_WAIT_EQ(page->openTeamId(), QStringLiteral("team-local"));
        EXPECT_FALSE(
            view.screenshot(dir + QStringLiteral("/assistant-actions-team-tab-%1.png").arg(tab)).isEmpty());
    }
    // The screen leaves the window's item tree while both still exist. Locals are destroyed in
    // reverse order, so the view goes before the QML harness that created the screen.
    screen->setParentItem(nullptr);
}

}  // namespace
