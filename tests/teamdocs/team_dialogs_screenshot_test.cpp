// Pictures of the team dialogs in the light and the dark theme, for a person to look at
// (build/screenshots/team-*.png).

#include "contacts/request_links.h"
#include "shell/theme.h"
#include "state/app_state.h"
#include "support/coro.h"
#include "support/qml_harness.h"
#include "support/state_seed.h"
#include "support/view_test.h"

#include <QDir>
#include <QQmlEngine>
#include <QQuickItem>
#include <QTest>

#include <gtest/gtest.h>

using brelt::test::await;
using brelt::test::QmlHarness;
using brelt::test::ViewWindow;

namespace {

// Each function returns the dialog it opens, so the test can close that dialog later. The host is
// filled with the theme's canvas colour, which puts the right background behind the dialog in both
// themes.
const QByteArray kHost = R"(
import QtQuick
import Brelt
Rectangle {
    id: host
    color: Theme.canvas
    property PellivaneState state: null
    function create() { return TeamDialogs.showCreateTeam(host, host.state) }
    function join() { return TeamDialogs.showJoinTeam(host, host.state) }
    function invite(teamId) { return TeamDialogs.showInviteMember(host, host.state, teamId) }
    function teamJob(teamId) { return TeamDialogs.showTeamJobEditor(host, host.state, teamId) }
}
)";

// The assertion inside leaves this helper alone, not the calling test: a failed grab is recorded
// and the remaining pictures are still taken. A picture of the same name from an earlier run is
// overwritten.
void save(ViewWindow& view, const QString& name) {
    QTest::qWait(400);  // the dialog's opening animation
    const QString dir = QStringLiteral(BRELT_BIN_DIR "/../screenshots");
    // QImage::save does not create folders, so the folder has to exist first.
    QDir().mkpath(dir);
    const QImage image = view.window()->grabWindow();
    ASSERT_FALSE(image.isNull());
    EXPECT_TRUE(image.save(dir + QStringLiteral("/team-") + name + QStringLiteral(".png")));
}

}  // namespace

TEST(TeamDialogsScreenshots, LightAndDark) {
    // Declared outside the loop so that it outlives both harnesses, whose pages hold a pointer to
    // it, and so that both themes show the same data.
    PellivaneState state;
    await(state.initialise());
    // The address matches ownerEmail below, which makes the signed-in person the owner of both
    // teams.
    StateSeed::setProfile(state, QStringLiteral("Olivia Hart"), QStringLiteral("olivia@example.com"));
    TeamSpace team;
    team.id = QStringLiteral("team-1");
    team.name = QStringLiteral("Site Safety");
    team.ownerEmail = QStringLiteral("olivia@example.com");
    TeamMember owner;
    owner.id = owner.email = QStringLiteral("olivia@example.com");
    owner.name = QStringLiteral("Olivia Hart");
    owner.role = QStringLiteral("Owner");
    // Copied before either member list is filled, so each team gets its own: team-1 has the owner
    // alone, team-2 also has a colleague. Apart from the id, the other fields set so far stay
    // equal.
    TeamSpace other = team;
    other.id = QStringLiteral("team-2");
    TeamMember colleague;
    colleague.id = colleague.email = QStringLiteral("marek@example.com");
    colleague.name = QStringLiteral("Marek Lind");
    other.members = {owner, colleague};
    team.members = {owner};
    JobTemplate form;
    form.id = QStringLiteral("template-1");
    form.name = QStringLiteral("Fire door checklist");
    StateSeed::load(state, {{"teams", seedRecords(QList<TeamSpace>{team, other})},
                            {"templates", seedRecords(QList<JobTemplate>{form})}});

    // Each pass builds a new engine, page and window, so no open dialog or theme setting carries
    // over from the light pictures to the dark ones.
    for (const bool dark : {false, true}) {
        const QString theme = dark ? QStringLiteral("dark-") : QStringLiteral("light-");
        QmlHarness qml;
        auto* root =
            qobject_cast<QQuickItem*>(qml.createFromText(kHost, {{"state", QVariant::fromValue(&state)}}));
        ASSERT_NE(root, nullptr);
        // The singleton belongs to one engine and must be fetched again in each pass. The page is
        // created first, because its import brings in the Brelt module that the type lookup relies
        // on.
        auto* themeData = qml.engine().singletonInstance<Theme*>(qmlTypeId("Brelt", 1, 0, "Theme"));
        ASSERT_NE(themeData, nullptr);
        // With the theme set to follow the system, the platform flag on the next line decides
        // between light and dark.
        themeData->setThemeName(QStringLiteral("system"));
        themeData->setPlatformDark(dark);
        ViewWindow view(root, 760, 900);

        QVariant dialog;
        // Functions written in QML without types take and return QVariant, so the dialog arrives
        // wrapped and is unpacked when it is closed.
        QMetaObject::invokeMethod(root, "create", Q_RETURN_ARG(QVariant, dialog));
        // The assertion ends the test when the field does not appear, so the unchecked find()
        // calls that follow do not use a null pointer.
        ASSERT_TRUE(QTest::qWaitFor([&] { return view.find("team-create-name") != nullptr; }, 3000));
        view.find("team-create-name")->setProperty("text", "Site Safety North");
        save(view, theme + "create");
        // Finishing with an empty value closes the dialog without a result. The wait that follows
        // keeps the old dialog out of the next picture.
        QMetaObject::invokeMethod(dialog.value<QObject*>(), "done", Q_ARG(QVariant, QVariant()));
        ASSERT_TRUE(QTest::qWaitFor([&] { return view.find("team-create-name") == nullptr; }, 3000));

        QMetaObject::invokeMethod(root, "join", Q_RETURN_ARG(QVariant, dialog));
        ASSERT_TRUE(QTest::qWaitFor([&] { return view.find("team-request-code") != nullptr; }, 3000));
        view.find("team-request-code")->setProperty("text", "QDT1-7F3K-PQ2M");
        view.find("team-request-message")
            ->setProperty("text", "Hi, I'd like to join the team to help with the monthly fire-door checks.");
        save(view, theme + "join-request");
        // The dialog stays open and only the code changes: the QDT1- prefix gives the request
        // form, the QD1- prefix the private invitation.
        view.find("team-request-code")->setProperty("text", "QD1-eyJ0ZWFtIjoiU2l0ZSJ9");
        save(view, theme + "join-private");
        QMetaObject::invokeMethod(dialog.value<QObject*>(), "done", Q_ARG(QVariant, QVariant()));
        ASSERT_TRUE(QTest::qWaitFor([&] { return view.find("team-request-code") == nullptr; }, 3000));

        QMetaObject::invokeMethod(root, "invite", Q_RETURN_ARG(QVariant, dialog), Q_ARG(QVariant, "team-1"));
        ASSERT_TRUE(QTest::qWaitFor([&] { return view.find("team-invite-email") != nullptr; }, 3000));
        view.find("team-invite-email")->setProperty("text", "sam@example");
        // Setting the text from code does not emit textEdited, which stands for typing, so the
        // signal is raised by hand to make the dialog react to the incomplete address.
        QMetaObject::invokeMethod(view.find("team-invite-email"), "textEdited");
        save(view, theme + "invite");
        QMetaObject::invokeMethod(dialog.value<QObject*>(), "done", Q_ARG(QVariant, QVariant()));
        ASSERT_TRUE(QTest::qWaitFor([&] { return view.find("team-invite-email") == nullptr; }, 3000));

        // Uses team-2, the team that has a second member besides the owner.
        QMetaObject::invokeMethod(root, "teamJob", Q_RETURN_ARG(QVariant, dialog), Q_ARG(QVariant, "team-2"));
        ASSERT_TRUE(QTest::qWaitFor([&] { return view.find("team-job-title") != nullptr; }, 3000));
        view.find("team-job-title")->setProperty("text", "Fire door inspection \u2013 Block A");
        view.find("team-job-price")->setProperty("text", "125.50");
        save(view, theme + "job-editor");
        QMetaObject::invokeMethod(dialog.value<QObject*>(), "done", Q_ARG(QVariant, QVariant()));
        ASSERT_TRUE(QTest::qWaitFor([&] { return view.find("team-job-title") == nullptr; }, 3000));
    }
}
