// The team document store of a connected team, against a real brelt-service with two people.

#include "state/app_state.h"
#include "support/coro.h"
#include "support/state_seed.h"
#include "support/temp_app_data.h"
#include "support/two_accounts.h"
#include "support/test_helpers.h"
#include "teams/team_document_rules.h"
#include "teams/team_document_state.h"
#include "teams/team_life_cycle.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

using brelt::test::await;
using brelt::test::TwoAccounts;

namespace {

// Waits until no write is in flight and no sync is running, for up to 15 seconds. Both are needed,
// because a finished write can still have a sync going on. qWaitFor keeps the event loop turning
// meanwhile, which the coroutines need to make progress, and gives false on a timeout.
bool settled(PellivaneState& state) {
    return QTest::qWaitFor(
        [&] { return state.teamWritesInFlight() == 0 && !state.teamsState().teamSyncRunning(); }, 15000);
}

using brelt::test::errorOf;
using brelt::test::writeFile;

// Each test starts with its own service and two signed-in people, and a team that Olivia has just
// created. Marek is not in it until joinMarek() runs. The file helpers take the state as an
// argument, so the same question can be put to both sides and the answers compared.
class OnlineTeamDocuments : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(people.start()) << people.error().toStdString();
        // createTeam returns the id before the service has answered. The team counts as connected
        // once it has a token, so the test waits for the writes to settle and then checks for one.
        teamId = olivia().teamsState().createTeam(QStringLiteral("Site Safety"), {});
        ASSERT_TRUE(settled(olivia()));
        ASSERT_TRUE(olivia().teams().first().token.has_value());
    }
    // The order matters: Olivia's invitation must exist before a code can be made for it, and
    // Marek can join only with that code. An empty result from joinTeam means the code was
    // accepted, and the join itself is finished once his state has settled.
    void joinMarek() {
        await(olivia().teamsState().inviteMember(teamId, QStringLiteral("Marek"), TwoAccounts::kSecond.email,
                                                 QStringLiteral("member")));
        const QString code =
            olivia().teamsState().lifeCycle().privateTeamInvitationCode(olivia().teams().first());
        ASSERT_FALSE(marek().teamsState().joinTeam(code).has_value());
        ASSERT_TRUE(settled(marek()));
    }
    PellivaneState& olivia() { return people.first(); }
    PellivaneState& marek() { return people.second(); }
    // Expects the tested team to be the first in the list, so the state must hold at least one
    // team.
    const QList<TeamFile>& files(PellivaneState& state) { return state.teams().first().files; }
    const TeamFile* file(PellivaneState& state, const QString& id) {
        return team_documents::findTeamFile(files(state), id);
    }
    QString source(const QString& name, const QByteArray& bytes) {
        return writeFile(brelt::test::appDataDir() + "/outside/" + name, bytes);
    }

    TwoAccounts people;
    QString teamId;
};

}  // namespace

TEST_F(OnlineTeamDocuments, UploadReadFolderRenameMoveLockAndDeleteThroughTheService) {
    TeamDocumentState& docs = olivia().teamDocuments();
    const TeamFile uploaded =
        await(docs.importTeamDocument(teamId, " plan<1>.pdf ", source("plan.pdf", "plan bytes")));
    EXPECT_FALSE(uploaded.id.isEmpty());
    // The outer blanks are dropped and "<" and ">" each become an underscore, so " plan<1>.pdf "
    // ends up as "plan_1_.pdf".
    EXPECT_EQ(uploaded.name, "plan_1_.pdf");
    EXPECT_EQ(uploaded.size, 10);
    EXPECT_FALSE(uploaded.path) << "no content of a connected team is kept on disk";
    ASSERT_EQ(files(olivia()).size(), 1);
    // The record has no path, so these bytes are fetched from the service rather than read from a
    // local copy.
    EXPECT_EQ(await(docs.readTeamDocument(teamId, uploaded.id)), "plan bytes");

    await(docs.createTeamDocumentFolder(teamId, "Drawings", std::nullopt));
    ASSERT_EQ(files(olivia()).size(), 2);
    // The folder is found by its kind because the order of a list read back from the service is
    // not relied on.
    QString folderId;
    for (const TeamFile& f : files(olivia()))
        if (f.isFolder()) folderId = f.id;
    ASSERT_FALSE(folderId.isEmpty());
    // Despite its name, this call moves documents of a connected team as well.
    await(docs.moveLocalTeamDocument(teamId, uploaded.id, folderId));
    EXPECT_EQ(file(olivia(), uploaded.id)->parentId, folderId);
    await(docs.renameTeamDocument(teamId, uploaded.id, "Plan rev 2.pdf"));
    EXPECT_EQ(file(olivia(), uploaded.id)->name, "Plan rev 2.pdf");
    EXPECT_EQ(errorOf([&] { await(docs.moveLocalTeamDocument(teamId, folderId, folderId)); }),
              "A folder cannot be moved into itself.");
    // The lock stays on from here, since the checks on Marek's side below depend on it.
    await(docs.toggleTeamDocumentLock(teamId, folderId));
    EXPECT_TRUE(file(olivia(), folderId)->locked);
    // Every change above was accepted and its list read back, as a failed read-back would have
    // left a sentence here for the team.
    EXPECT_TRUE(olivia().teamSyncErrors().isEmpty());
    EXPECT_EQ(olivia().teamWritesInFlight(), 0);

    // The member sees the same tree, and the owner's lock binds him.
    joinMarek();
    await(marek().teamsState().syncTeamWorkspaces());
    ASSERT_EQ(files(marek()).size(), 2);
    EXPECT_EQ(await(marek().teamDocuments().readTeamDocument(teamId, uploaded.id)), "plan bytes");
    // Marek could read the document inside the locked folder just above. The lock stops him from
    // adding to the folder, not from reading what it holds.
    EXPECT_EQ(errorOf([&] {
                  await(marek().teamDocuments().importTeamDocument(teamId, "x.txt", source("x.txt", "x"),
                                                                   folderId));
              }),
              "Only the owner can change a protected folder.");

    // The owner may delete the folder while it is locked, and the document inside goes with it.
    // That is why the read below finds nothing under the old id.
    await(docs.deleteTeamDocument(teamId, folderId));
    EXPECT_TRUE(files(olivia()).isEmpty());
    EXPECT_EQ(errorOf([&] { await(docs.readTeamDocument(teamId, uploaded.id)); }),
              "This document is no longer available.");
}

TEST_F(OnlineTeamDocuments, FiftyMegabytesTravelBothWaysAndOneByteMoreIsRefused) {
    TeamDocumentState& docs = olivia().teamDocuments();
    const QString exact = brelt::test::appDataDir() + "/outside/exact.bin";
    QDir().mkpath(QFileInfo(exact).absolutePath());
    {
        // The inner block closes the file before the import opens it.
        QFile f(exact);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_TRUE(f.resize(team_documents::kMaxTeamFileBytes));
    }
    const TeamFile uploaded = await(docs.importTeamDocument(teamId, "exact.bin", exact));
    EXPECT_EQ(uploaded.size, team_documents::kMaxTeamFileBytes);
    EXPECT_EQ(await(docs.readTeamDocument(teamId, uploaded.id)).size(), team_documents::kMaxTeamFileBytes);

    {
        // Adds one byte to the very file that was just accepted, so the size is the only thing
        // that can cause the refusal. Leaving the block closes the file and writes the buffered
        // byte out.
        QFile f(exact);
        ASSERT_TRUE(f.open(QIODevice::Append));
        f.write("!");
    }
    EXPECT_EQ(errorOf([&] { await(docs.importTeamDocument(teamId, "over.bin", exact)); }),
              "Team files are limited to 50 MB each.");
    EXPECT_EQ(files(olivia()).size(), 1);
}

TEST_F(OnlineTeamDocuments, AWriteWhoseListCannotBeReadBackSaysSoAndIsNotRepeated) {
    TeamDocumentState& docs = olivia().teamDocuments();
    const TeamFile uploaded = await(docs.importTeamDocument(teamId, "a.txt", source("a.txt", "a")));

    // Sync is paused while the rename is on its way, so its read-back is refused.
    QTimer pause;
    // With an interval of 0 the timer fires on every pass of the event loop and looks for a write
    // in flight. The pause has to fall between the start of the rename and the reading back of the
    // list, and this catches that moment without a fixed delay.
    QObject::connect(&pause, &QTimer::timeout, [&] {
        if (olivia().teamWritesInFlight() > 0) {
            StateSeed::setSyncPaused(olivia(), true);
            // Without the stop, the timer would pause sync again during the folder creation at the
            // end, and that read-back would fail too.
            pause.stop();
        }
    });
    pause.start(0);
    // The same sentence is expected in two places: alone as the team's sync error, and behind
    // "Document renamed. " in the exception.
    const QString sentence = QStringLiteral(
        "The server accepted the change, but the document list could not be refreshed. Refresh Documents "
        "before "
        "repeating the action.");
    // Caught by type rather than through errorOf, because the type is what tells a change that was
    // accepted but not read back from one that failed. Any other exception leaves the block and
    // fails the test.
    try {
        await(docs.renameTeamDocument(teamId, uploaded.id, "b.txt"));
        ADD_FAILURE() << "the rename reported success";
    } catch (const TeamDocumentRefreshPending& pending) {
        EXPECT_EQ(pending.message(), QStringLiteral("Document renamed. ") + sentence);
    }
    EXPECT_EQ(olivia().teamSyncErrors().value(teamId), sentence);
    // The local list keeps the old name, since it changes only when the list is read back.
    EXPECT_EQ(file(olivia(), uploaded.id)->name, "a.txt");
    EXPECT_EQ(olivia().teamWritesInFlight(), 0);

    // The service holds the change; the next read-back clears the sentence.
    StateSeed::setSyncPaused(olivia(), false);
    // Creating a folder reads the whole list back, so it also brings in the rename that was held
    // up before.
    await(docs.createTeamDocumentFolder(teamId, "Later", std::nullopt));
    EXPECT_EQ(file(olivia(), uploaded.id)->name, "b.txt");
    EXPECT_FALSE(olivia().teamSyncErrors().contains(teamId));
}
