// The private note thread kept for a team member, and the member profile and note dialogs
// over a seeded workspace.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QQuickItem>
#include <QTest>

#include "../teams/team_fixtures.h"
#include "platform/preference_file.h"
#include "state/app_state.h"
#include "support/coro.h"
#include "support/qml_harness.h"
#include "support/state_seed.h"
#include "shell/pellivane_shell_state.h"
#include "shell/workspace_intents.h"
#include "state/undo_controller.h"
#include "teams/member_dialogs.h"
#include "support/view_test.h"

using brelt::test::await;
using brelt::test::ViewWindow;
using team_test::member;

// Sends notes through a live application state and checks them in memory, in the stored snapshot
// and in the dialogs. The fixture signs in an owner and seeds three teams, two of which hold the
// same member, so the note thread and the count of shared teams have known answers. The storage
// test blocks the preference folder and then puts it back; the dialog tests click through the
// views and wait for items to appear. The printer lets gtest show a QString as quoted text, and it
// stands outside the unnamed namespace because gtest finds it through the namespace of QString.
inline void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }

namespace {

class MemberNotes : public ::testing::Test {
protected:
    void SetUp() override {
        await(state.initialise());
        // This address becomes the sender of the notes, and it is also the owner of the seeded
        // teams.
        StateSeed::setProfile(state, QStringLiteral("Olivia Hart"), QStringLiteral("owner@x.test"));
        TeamSpace first = team_test::team(QStringLiteral("team-1"));
        first.members << marek;
        TeamSpace second = team_test::team(QStringLiteral("team-2"));
        second.name = QStringLiteral("Night Crew");
        // The same record is put into two teams, which is what makes the profile say "2 teams" and
        // name Site Safety and Night Crew.
        second.members << marek;
        // The same address in other letter case is not the same person here.
        TeamSpace third = team_test::team(QStringLiteral("team-3"));
        third.name = QStringLiteral("Depot");
        third.members << member(QStringLiteral("Marek@X.test"));
        StateSeed::load(state, {{"teams", seedRecords(QList<TeamSpace>{first, second, third})}});
    }
    // A member without any note gives an empty list here, so tests can ask for the size without
    // first checking that a thread exists.
    const QList<TeamMessage> thread() const { return state.contactsState().directMessages().value(marek.id); }

    TeamMember marek = member(QStringLiteral("marek@x.test"));
    PellivaneState state;
};

TEST_F(MemberNotes, ANoteIsKeptUnderTheMembersIdAndWritten) {
    // Blank text must not even leave an empty thread under the member's id, so the whole map is
    // checked.
    state.contactsState().sendDirectMessage(marek, QStringLiteral("   "));
    EXPECT_TRUE(state.contactsState().directMessages().isEmpty());

    state.contactsState().sendDirectMessage(marek, QStringLiteral("  Bring the ladder  "));
    // Stops the test if there is no note, because first() needs a non-empty list.
    ASSERT_EQ(thread().size(), 1);
    const TeamMessage note = thread().first();
    EXPECT_TRUE(note.id.startsWith(QStringLiteral("direct"))) << note.id.toStdString();
    EXPECT_EQ(note.body, "Bring the ladder");
    EXPECT_EQ(note.senderEmail, "owner@x.test");
    // A private note carries the same channel id that a service message gets by default; what
    // makes it private is the map it is kept in.
    EXPECT_EQ(note.channelId, "general");
    EXPECT_TRUE(note.isFrom(state.profile()));
    // The write has to finish before the snapshot is examined.
    await(StateSeed::persist(state));
    const auto stored = StateSeed::snapshot(state).at("directMessages").as_object();
    // This is the member's id, built from the address, and so the key of the thread in memory too.
    ASSERT_TRUE(stored.contains("member-marek@x.test"));
    EXPECT_EQ(stored.at("member-marek@x.test").as_array().size(), 1u);
    EXPECT_FALSE(state.storageNotice().has_value());
}

TEST_F(MemberNotes, AFailedWriteReachesTheStorageNoticeAndTheNoteWaitsForTheNextWrite) {
    // A file where the preference file's folder should be makes every write fail.
    const QString file = StateSeed::store(state)->filePath();
    const QString folder = QFileInfo(file).absolutePath();
    // The folder is moved rather than deleted, so that it can be put back with its contents later
    // in the test.
    ASSERT_TRUE(QDir().rename(folder, folder + QStringLiteral(".aside")));
    QFile blocker(folder);
    // Opening for writing creates the empty file that takes the folder's name.
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();

    state.contactsState().sendDirectMessage(marek, QStringLiteral("Site closed Friday"));
    ASSERT_EQ(thread().size(), 1);
    // Nothing here asks for a write: sending the note starts one by itself. Its failure arrives
    // later, so the test keeps the event loop running for up to five seconds.
    ASSERT_TRUE(QTest::qWaitFor([&] { return state.storageNotice().has_value(); }, 5000));
    EXPECT_EQ(state.storageNoticeText(), saveFailureMessage());
    // The failed write must not take the note back out of memory.
    EXPECT_EQ(thread().size(), 1);

    // Once the folder is back, the next write keeps the note.
    ASSERT_TRUE(QFile::remove(folder));
    // Works only after the blocking file is gone, since both use the same name.
    ASSERT_TRUE(QDir().rename(folder + QStringLiteral(".aside"), folder));
    // The note is not sent again; this write has to pick it up from memory.
    await(StateSeed::persist(state));
    // A second state knows nothing of the first one's memory, so finding the note here shows that
    // it reached storage.
    PellivaneState reread;
    await(reread.initialise());
    ASSERT_EQ(reread.contactsState().directMessages().value(marek.id).size(), 1);
    EXPECT_EQ(reread.contactsState().directMessages().value(marek.id).first().body, "Site closed Friday");
}

TEST_F(MemberNotes, ProfileListsSharedTeamsAndOpensTheNoteThread) {
    brelt::test::QmlHarness qml;
    auto* host = qobject_cast<QQuickItem*>(qml.createFromText("import QtQuick\nItem {}"));
    ASSERT_NE(host, nullptr);
    ViewWindow view(host, 900, 900);
    MemberDialogs dialogs;
    EXPECT_EQ(dialogs.sharedLine(1), "Private contact profile · visible because you share 1 team.");
    EXPECT_EQ(dialogs.sharedLine(0), "Private contact profile · visible because you share 0 teams.");
    // Only the first word of the name is used, and an empty name leaves just the space before the
    // dots.
    EXPECT_EQ(dialogs.composerHint(QStringLiteral("Marek Lind")), "Message Marek…");
    EXPECT_EQ(dialogs.composerHint(QString()), "Message …");

    // A search result names the person by address, in any letter case.
    ASSERT_NE(dialogs.showContactProfileFor(host, &state, QStringLiteral(" MAREK@x.test ")), nullptr);
    // The lambda assigns the item while it waits, so the pointer is set once the wait succeeds.
    QQuickItem* line = nullptr;
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return (line = view.find(QStringLiteral("member-profile-shared-line"))); }));
    EXPECT_EQ(line->property("text").toString(),
              "Private contact profile · visible because you share 2 teams.");
    EXPECT_EQ(view.find(QStringLiteral("member-profile-connected"))->property("text").toString(),
              "Connected through Site Safety, Night Crew");
    // An address found in no team opens nothing and gives null.
    EXPECT_EQ(dialogs.showContactProfileFor(host, &state, QStringLiteral("nobody@x.test")), nullptr);

    view.click(view.find(QStringLiteral("member-profile-message")));
    QQuickItem* composer = nullptr;
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return (composer = view.find(QStringLiteral("member-notes-composer"))); }));
    EXPECT_EQ(composer->property("placeholderText").toString(), "Message marek…");
    QQuickItem* send = view.find(QStringLiteral("member-notes-send"));
    // Blank text does nothing.
    composer->setProperty("text", QStringLiteral("   "));
    view.click(send);
    EXPECT_TRUE(thread().isEmpty());
    // A refused send leaves the text as typed; only an accepted one empties the box.
    EXPECT_EQ(composer->property("text").toString(), "   ");

    composer->setProperty("text", QStringLiteral("Thanks for today"));
    view.click(send);
    ASSERT_EQ(thread().size(), 1);
    EXPECT_EQ(composer->property("text").toString(), "");
    QQuickItem* list = view.find(QStringLiteral("member-notes-thread"));
    ASSERT_NE(list, nullptr);
    // The view may catch up after the state does, so the list is waited for although the note is
    // already in the thread.
    EXPECT_TRUE(QTest::qWaitFor([&] { return list->property("count").toInt() == 1; }));
}

TEST_F(MemberNotes, APersonSearchResultOpensTheirProfileOverTheShell) {
    // Declared before the shell state, whose service below captures it by reference, so it is
    // destroyed after it.
    UndoController undo;
    ShellServices services;
    services.refreshAllowed = [] { return false; };
    services.displayLabel = [] { return QStringLiteral("Olivia Hart"); };
    services.themeName = [] { return QStringLiteral("light"); };
    services.undoController = [&undo] { return &undo; };
    PellivaneShellState shellState(services);
    shellState.setWorkspaceState(&state);
    brelt::test::QmlHarness qml;
    // The view receives a bare pointer to the shell state. The harness is declared later and
    // therefore goes away first, so the pointer stays valid while the view lives.
    auto* shell = qobject_cast<QQuickItem*>(
        qml.create(QStringLiteral("PellivaneShell"), {{"shellState", QVariant::fromValue(&shellState)}}));
    ASSERT_NE(shell, nullptr);
    ViewWindow view(shell, 1200, 900);
    // The singleton belongs to one QML engine, so it must come from the engine that created the
    // shell; another engine would have its own instance.
    auto* intents =
        qml.engine().singletonInstance<WorkspaceIntents*>(qmlTypeId("Brelt", 1, 0, "WorkspaceIntents"));
    ASSERT_NE(intents, nullptr);
    // Only the address is sent and no dialog is called directly, so the profile can appear only if
    // the shell reacts to the signal.
    emit intents->openContact(QStringLiteral("marek@x.test"));
    QQuickItem* email = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] { return (email = view.find(QStringLiteral("member-profile-email"))); }));
    EXPECT_EQ(email->property("text").toString(), "marek@x.test");
}

}  // namespace
