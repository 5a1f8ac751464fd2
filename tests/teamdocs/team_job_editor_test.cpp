// The team job editor: its submit checks on a local team, and the whole road on a connected
// team through brelt-service, where the member sees the job assigned to him.

#include "state/app_state.h"
#include "support/coro.h"
#include "support/qml_harness.h"
#include "support/state_seed.h"
#include "support/two_accounts.h"
#include "teams/team_job_editor.h"
#include "teams/team_life_cycle.h"
#include "support/view_test.h"

#include <QQuickItem>
#include <QTest>

#include <gtest/gtest.h>

using brelt::test::await;
using brelt::test::QmlHarness;
using brelt::test::TwoAccounts;
using brelt::test::ViewWindow;

namespace {

// The status is the part that varies, since the list of assignable members depends on it. Email
// doubles as id, and role and permissions keep their defaults.
TeamMember member(const QString& name, const QString& email,
                  const QString& status = QStringLiteral("Available")) {
    TeamMember m;
    m.id = email;
    m.name = name;
    m.email = email;
    m.status = status;
    return m;
}

JobTemplate templateNamed(const QString& id) {
    JobTemplate t;
    t.id = id;
    t.name = id;
    return t;
}

// Waits for writes and sync to come to rest while the event loop runs, and gives false after 15
// seconds.
bool settled(PellivaneState& state) {
    return QTest::qWaitFor(
        [&] { return state.teamWritesInFlight() == 0 && !state.teamsState().teamSyncRunning(); }, 15000);
}

}  // namespace

TEST(TeamJobEditor, AssignableMembersAndErrorCleaning) {
    TeamSpace team;
    team.members = {member("A", "a@x.test"), member("Inv", "inv@x.test", "INVITED"),
                    member("Spaced", "s@x.test", " invited "), member("Blank", "  "),
                    member("A again", " A@X.test ")};
    QStringList names;
    for (const TeamMember& m : teamJobAssignableMembers(team)) names << m.name;
    EXPECT_EQ(names, (QStringList{"A", "Spaced"}));
    // A prefix is removed even in the middle of the text, but just once: of two "Bad state: " in a
    // row the second stays. Different prefixes are each removed, which leaves "x" in the next
    // line.
    EXPECT_EQ(cleanTeamJobError("Save failed. Bad state: Bad state: gone"), "Save failed. Bad state: gone");
    EXPECT_EQ(cleanTeamJobError("HttpException: FormatException: x"), "x");
}

// One editor goes through all the refusals in turn. Each refused submit keeps the form as filled
// in, so later steps build on the title, price and ticks set earlier, and moving a block changes
// what the next one starts from.
TEST(TeamJobEditor, SubmitChecksInOrderThenSavesOnce) {
    PellivaneState state;
    await(state.initialise());
    StateSeed::setProfile(state, QStringLiteral("Olivia"), QStringLiteral("olivia@example.com"));
    TeamSpace team;
    team.id = QStringLiteral("team-1");
    team.name = QStringLiteral("Site Safety");
    team.ownerEmail = QStringLiteral("olivia@example.com");
    team.members = {member("Olivia", "olivia@example.com"), member("Ben", "ben@example.com")};
    // The team has no token, so it is a local one and the job is saved without a service.
    StateSeed::load(state,
                    {{"teams", seedRecords(QList<TeamSpace>{team})},
                     {"templates", seedRecords(QList<JobTemplate>{templateNamed("A"), templateNamed("B")})}});

    TeamJobEditorState editor;
    editor.start(&state, team.id);
    QString created;
    int finished = 0;
    // Counts the signals as well as keeping the id, so that a job saved twice would show up.
    QObject::connect(&editor, &TeamJobEditorState::finished, [&](const QString& id) {
        created = id;
        ++finished;
    });
    EXPECT_EQ(editor.mainLabel(), "Post open Job");

    struct Case {
        QString title;
        QString price;
        QString titleError;
        QString priceError;
    };
    // An empty price is no error, as the first row shows. "nan" needs a refusal of its own because
    // Qt's number parsing accepts it as a double. Both errors are compared in every row, so the
    // title error must also clear once a title is given.
    for (const Case& c : {Case{"  ", "", "Enter a name for this Team Job.", ""},
                          Case{"Doors", "125,50", "", "Enter a valid amount, for example 125 or 125.50."},
                          Case{"Doors", "nan", "", "Enter a valid amount, for example 125 or 125.50."},
                          Case{"Doors", "12x", "", "Enter a valid amount, for example 125 or 125.50."}}) {
        editor.setTitle(c.title);
        editor.setPrice(c.price);
        editor.submit();
        EXPECT_EQ(editor.titleError(), c.titleError) << c.title.toStdString() << c.price.toStdString();
        EXPECT_EQ(editor.priceError(), c.priceError) << c.price.toStdString();
    }
    // Blanks around the amount are allowed, and the saved job holds 125.5. The title "Doors"
    // remains from the last row above.
    editor.setPrice(QStringLiteral(" 125.50 "));

    // Ticked B then A; A is deleted meanwhile: unticked and reported, nothing created.
    editor.toggleTemplate("B");
    editor.toggleTemplate("A");
    // Only the templates are replaced, while the team stays loaded.
    StateSeed::load(state, {{"templates", seedRecords(QList<JobTemplate>{templateNamed("B")})}});
    editor.submit();
    EXPECT_TRUE(editor.submitError().startsWith("A selected template is no longer available"));
    // The main button changes to "Try again" while a submit error is showing.
    EXPECT_EQ(editor.mainLabel(), "Try again");
    EXPECT_TRUE(
        editor.errorBox().startsWith(QStringLiteral("Couldn\u2019t create this Job. A selected template")));
    StateSeed::load(state,
                    {{"templates", seedRecords(QList<JobTemplate>{templateNamed("A"), templateNamed("B")})}});
    // The failed submit took the tick off A, so it has to be ticked again now that the template is
    // back.
    editor.toggleTemplate("A");

    // The chosen assignee left the team: the choice goes back to open.
    editor.setAssigneeValue(QStringLiteral("ben@example.com"));
    EXPECT_EQ(editor.mainLabel(), "Create Team Job");
    TeamSpace without = team;
    without.members = {member("Olivia", "olivia@example.com")};
    StateSeed::load(state, {{"teams", seedRecords(QList<TeamSpace>{without})}});
    // The shown choice falls back to open as soon as Ben is gone, while the stored one still names
    // him. That is how submit can report the lost assignee and only then reset the stored value.
    EXPECT_EQ(editor.shownAssignee(), TeamJobEditorState::kOpen);
    editor.submit();
    EXPECT_EQ(editor.submitError(),
              "That assignee is no longer an active team member. Choose another person and try again.");
    EXPECT_EQ(editor.assigneeValue(), TeamJobEditorState::kOpen);
    // Ben is back in the team, but the choice stays open after the reset, so the job below is
    // saved without an assignee.
    StateSeed::load(state, {{"teams", seedRecords(QList<TeamSpace>{team})}});

    // A due date can be set and taken off again.
    editor.pickDueDate(QDateTime(QDate::currentDate().addDays(3), QTime(0, 0)));
    EXPECT_TRUE(editor.dueDate().isValid());
    editor.clearDueDate();
    EXPECT_FALSE(editor.dueDate().isValid());
    EXPECT_EQ(editor.dueLabel(), "Add due date");

    editor.submit();
    editor.submit();
    // Waits for at least one signal, not exactly one. The pending saves and events are then worked
    // off before the count is compared, which gives a late second signal the time to arrive.
    ASSERT_TRUE(QTest::qWaitFor([&] { return finished >= 1; }, 5000)) << editor.submitError().toStdString();
    // A second submission would have saved again before it finished.
    ASSERT_TRUE(StateSeed::waitForSaves(state));
    brelt::test::processEvents();
    EXPECT_EQ(finished, 1);
    const QList<JobItem>& jobs = state.teams().first().jobs;
    ASSERT_EQ(jobs.size(), 1);
    const JobItem& job = jobs.first();
    EXPECT_EQ(job.id, created);
    EXPECT_EQ(job.title, "Doors");
    EXPECT_EQ(job.price, 125.5);
    EXPECT_EQ(job.templateIds, (QList<QString>{"A", "B"}));  // the workspace's order, not the ticking order
    EXPECT_EQ(job.origin, "team");
    // A job with nobody assigned starts as "ready". The next test shows that an assigned one is
    // "active".
    EXPECT_EQ(job.status, "ready");
    EXPECT_FALSE(job.dueDate);
    EXPECT_TRUE(job.assigneeEmails.isEmpty());
}

// Runs the real dialog in a window on Olivia's side and then looks at the result from Marek's. The
// job has to pass through the service in between, so each side must sync before its copy is
// checked.
TEST(TeamJobEditor, TheOwnerAssignsAJobThatTheMemberSeesClaimed) {
    TwoAccounts people;
    ASSERT_TRUE(people.start()) << people.error().toStdString();
    PellivaneState& olivia = people.first();
    PellivaneState& marek = people.second();
    const QString teamId = olivia.teamsState().createTeam(QStringLiteral("Site Safety"), {});
    ASSERT_TRUE(settled(olivia));
    await(olivia.teamsState().inviteMember(teamId, QStringLiteral("Marek"), TwoAccounts::kSecond.email,
                                           QStringLiteral("member")));
    ASSERT_FALSE(marek.teamsState().joinTeam(
        olivia.teamsState().lifeCycle().privateTeamInvitationCode(olivia.teams().first())));
    ASSERT_TRUE(settled(marek));
    // Olivia's copy of the team has to learn that Marek joined before the dialog opens, because
    // members still marked as invited are not offered as assignees.
    await(olivia.teamsState().syncTeamWorkspaces());

    QmlHarness qml;
    // The host item opens the dialog and keeps the id it finishes with. Finishing without an id
    // leaves "created" empty, so a non-empty value is the sign that a job was made.
    auto* root = qobject_cast<QQuickItem*>(qml.createFromText(R"(
import QtQuick
import Brelt
Item {
    id: host
    property PellivaneState state: null
    property string created: ""
    function open(teamId) {
        const d = TeamDialogs.showTeamJobEditor(host, host.state, teamId)
        d.finished.connect((id) => { host.created = id === undefined ? "" : id })
    }
}
)",
                                                              {{"state", QVariant::fromValue(&olivia)}}));
    ASSERT_NE(root, nullptr);
    ViewWindow view(root, 900, 900);
    QMetaObject::invokeMethod(root, "open", Q_ARG(QVariant, teamId));
    // The dialog's items are looked for until they appear, since they need not exist yet when
    // open() returns.
    ASSERT_TRUE(QTest::qWaitFor([&] { return view.find("team-job-title") != nullptr; }, 3000));
    auto* title = view.find("team-job-title");
    title->setProperty("text", "Fire door inspection");
    // Setting the text from code does not raise textEdited, which Qt Quick sends for typing by the
    // user. It is raised by hand so that the editor takes the new title over.
    QMetaObject::invokeMethod(title, "textEdited");
    auto* assignee = view.find("team-job-assignee");
    ASSERT_EQ(assignee->property("count").toInt(), 3);  // open, Olivia, Marek
    // Marek's row is found by its value, so the test does not depend on the order of the members.
    // It stays -1 if he is not offered, and the check below then stops the test.
    int marekIndex = -1;
    for (int i = 0; i < 3; ++i) {
        QVariant value;
        QMetaObject::invokeMethod(assignee, "valueAt", Q_RETURN_ARG(QVariant, value), Q_ARG(int, i));
        if (value.toString() == TwoAccounts::kSecond.email) marekIndex = i;
    }
    ASSERT_GE(marekIndex, 0);
    assignee->setProperty("currentIndex", marekIndex);
    // As with the title, changing currentIndex from code does not count as a choice by the user,
    // so the signal is raised by hand.
    QMetaObject::invokeMethod(assignee, "activated", Q_ARG(int, marekIndex));
    EXPECT_EQ(view.find("team-job-submit")->property("text").toString(), "Create Team Job");
    // Two clicks in a row must still give a single job, which is checked once everything has
    // settled.
    view.click(view.find("team-job-submit"));
    view.click(view.find("team-job-submit"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !root->property("created").toString().isEmpty(); }, 15000));
    ASSERT_TRUE(settled(olivia));
    EXPECT_EQ(olivia.teams().first().jobs.size(), 1);

    await(marek.teamsState().syncTeamWorkspaces());
    ASSERT_EQ(marek.teams().first().jobs.size(), 1);
    const JobItem& job = marek.teams().first().jobs.first();
    EXPECT_EQ(job.id, root->property("created").toString());
    // Marek has done nothing but sync. Being assigned by the owner is enough for the job to reach
    // him as active and claimed by him.
    EXPECT_EQ(job.status, "active");
    // value_or turns a missing claim into an empty string, so the comparison fails plainly instead
    // of reading an empty optional.
    EXPECT_EQ(job.claimedByEmail.value_or(QString()).toLower(), TwoAccounts::kSecond.email);
}
