// The team document store of a local team, against real files in a temporary folder.

#include "state/app_state.h"
#include "state/storage_files.h"
#include "support/coro.h"
#include "support/state_seed.h"
#include "support/temp_app_data.h"
#include "support/test_helpers.h"
#include "teams/team_document_rules.h"
#include "teams/team_document_state.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTimer>

#include <gtest/gtest.h>

using brelt::test::await;
using A = StateSeed;

namespace {

// The part before the @ serves as both profile name and member name, which is why an import by
// this account is expected to carry "ada" as addedBy.
const QString kOwner = QStringLiteral("ada@example.com");
const QString kMember = QStringLiteral("ben@example.com");
// Taken from the store's own rules, so the file sizes built here follow the constant. The expected
// sentences spell out 50 MB as text and would have to be changed by hand along with it.
constexpr qint64 kLimit = team_documents::kMaxTeamFileBytes;

using brelt::test::errorOf;
using brelt::test::writeFile;

// Makes a file of an exact length by resizing an empty one, so no buffer of that length is built
// in the test. An empty string comes back when the file cannot be opened or resized, so a failure
// here shows up later as a refused import.
QString sizedFile(const QString& path, qint64 size) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || !file.resize(size)) return {};
    return QFileInfo(path).absoluteFilePath();
}

// A missing file and an empty one both give an empty array. Compare with non-empty content when
// the check is also meant to prove that the file exists.
QByteArray readFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The id doubles as the name, and no parent means the top level of the team's tree.
TeamFile folder(const QString& id, std::optional<QString> parent = std::nullopt, bool locked = false) {
    TeamFile file;
    file.id = id;
    file.name = id;
    file.kind = QStringLiteral("folder");
    file.parentId = std::move(parent);
    file.locked = locked;
    return file;
}

// Grants every right in kTeamPermissions, whatever the role. A refusal met by Ben in these tests
// therefore comes from a lock, from ownership or from bad input, not from a right he lacks.
TeamMember member(const QString& email, const QString& role) {
    TeamMember m;
    m.id = email;
    m.name = email.section(u'@', 0, 0);
    m.email = email;
    m.role = role;
    m.status = QStringLiteral("Available");
    TeamPermissions all;
    // withValue hands back a changed set, so the result has to be assigned on each pass or the
    // right would be lost.
    for (TeamPermission right : kTeamPermissions) all = all.withValue(right, true);
    m.permissions = all;
    return m;
}

// Each test gets a fresh state, signed in as Ada but without any team until seed() is called. The
// helpers look the team and its records up anew on every call, so use them after a write rather
// than holding on to an earlier reference or pointer.
class LocalTeamDocuments : public ::testing::Test {
protected:
    void SetUp() override {
        await(state->initialise());
        signInAs(kOwner);
    }
    // May be called again in mid-test to change the account. The loaded team stays as it is, which
    // lets a test compare what the owner and a member may do with the same records.
    void signInAs(const QString& email) {
        A::setProfile(*state, email.section(u'@', 0, 0), email);
        A::setAuthenticated(*state, true);
    }
    // One local team (no token) owned by Ada, with Ben as a member holding every right.
    void seed(const QList<TeamFile>& files = {}) {
        // A second call replaces the team's records with the new list. The last test uses this to
        // swap in a record with an altered path.
        TeamSpace team;
        team.id = QStringLiteral("team-local");
        team.name = QStringLiteral("Site crew");
        team.ownerEmail = kOwner;
        team.members = {member(kOwner, "Owner"), member(kMember, "Member")};
        team.files = files;
        A::load(*state, {{"teams", seedRecords(QList<TeamSpace>{team})}});
    }
    TeamDocumentState& docs() { return state->teamDocuments(); }
    const TeamSpace& team() { return state->teams().constFirst(); }
    // Gives null for an id that is not in the team. Tests use that to check that a record is gone,
    // and dereference the result only where the record must exist.
    const TeamFile* file(const QString& id) { return team_documents::findTeamFile(team().files, id); }
    // Puts the source beside the vault rather than inside it, so a test can tell the original from
    // the copy the store makes.
    QString outside(const QString& name, const QByteArray& bytes = "content") {
        return writeFile(brelt::test::appDataDir() + "/outside/" + name, bytes);
    }
    QString teamVault() { return docs().teamDocumentsRoot(QStringLiteral("team-local")); }
    // Lists folders only, and gives an empty list when the vault folder does not exist. Each
    // imported document has its own folder here, so the list shows which copies remain.
    QStringList vaultFolders() { return QDir(teamVault()).entryList(QDir::Dirs | QDir::NoDotAndDotDot); }

    std::unique_ptr<PellivaneState> state = std::make_unique<PellivaneState>();
};

}  // namespace

TEST_F(LocalTeamDocuments, ImportReadRenameMoveLockAndDeleteABranch) {
    seed();
    const QString source = outside("plan.pdf", "plan bytes");
    const TeamFile imported = await(docs().importTeamDocument("team-local", " con.txt. ", source));
    EXPECT_TRUE(imported.id.startsWith("team-file-"));
    // The outer blanks and the trailing dot go first, which leaves "con.txt". CON is a reserved
    // device name on Windows even with an extension, so the name gets an underscore in front.
    EXPECT_EQ(imported.name, "_con.txt");
    // "plan bytes" is 10 bytes long.
    EXPECT_EQ(imported.size, 10);
    EXPECT_EQ(imported.addedBy, "ada");
    ASSERT_TRUE(imported.path);
    // The copy lies in the account's vault, in its own folder named by the record's id.
    EXPECT_EQ(*imported.path, teamVault() + "/" + imported.id + "/_con.txt");
    EXPECT_TRUE(docs().isManagedTeamDocumentPath(imported.path));
    EXPECT_EQ(team().files.size(), 1);
    EXPECT_EQ(await(docs().readTeamDocument("team-local", imported.id)), "plan bytes");
    EXPECT_TRUE(docs().canOpenLocalTeamDocumentForEditing(team(), imported));

    // Renaming to the same name changes nothing, not even the time.
    const auto stamp = file(imported.id)->updatedAt;
    await(docs().renameTeamDocument("team-local", imported.id, "_con.txt"));
    EXPECT_EQ(file(imported.id)->updatedAt, stamp);
    await(docs().renameTeamDocument("team-local", imported.id, "Plan.pdf"));
    EXPECT_EQ(file(imported.id)->name, "Plan.pdf");
    EXPECT_EQ(*file(imported.id)->path, *imported.path);  // the copy keeps its name

    await(docs().createTeamDocumentFolder("team-local", "Drawings", std::nullopt));
    // Relies on a local team appending the new folder to the end of its list, after the imported
    // document.
    const QString folderId = team().files.last().id;
    EXPECT_TRUE(folderId.startsWith("team-folder-"));
    await(docs().moveLocalTeamDocument("team-local", imported.id, folderId));
    EXPECT_EQ(file(imported.id)->parentId, folderId);
    EXPECT_EQ(errorOf([&] { await(docs().moveLocalTeamDocument("team-local", folderId, folderId)); }),
              "A folder cannot be moved into itself.");

    // One call flips the flag, so the pair leaves the folder unlocked again.
    await(docs().toggleTeamDocumentLock("team-local", folderId));
    EXPECT_TRUE(file(folderId)->locked);
    await(docs().toggleTeamDocumentLock("team-local", folderId));
    EXPECT_FALSE(file(folderId)->locked);

    // Only the folder's id is passed. The document was moved into it above, so its record and its
    // copy on disk must go with the branch.
    await(docs().deleteTeamDocument("team-local", folderId));
    EXPECT_TRUE(team().files.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(*imported.path));
    EXPECT_TRUE(vaultFolders().isEmpty());      // the emptied per-file folder goes too
    EXPECT_EQ(readFile(source), "plan bytes");  // the original is never touched
    EXPECT_FALSE(state->storageBusy());
}

TEST_F(LocalTeamDocuments, FiftyMegabytesAreTheLimitBeforeAndDuringTheCopy) {
    seed();
    // The limit is inclusive: a file of exactly kLimit bytes is imported and can be read back.
    const QString exact = sizedFile(brelt::test::appDataDir() + "/outside/exact.bin", kLimit);
    const TeamFile taken = await(docs().importTeamDocument("team-local", "exact.bin", exact));
    EXPECT_EQ(taken.size, kLimit);
    EXPECT_EQ(await(docs().readTeamDocument("team-local", taken.id)).size(), kLimit);

    const QString over = sizedFile(brelt::test::appDataDir() + "/outside/over.bin", kLimit + 1);
    EXPECT_EQ(errorOf([&] { await(docs().importTeamDocument("team-local", "over.bin", over)); }),
              "Team files are limited to 50 MB each.");

    // A file that grows while it is copied: the copy stops, and no folder and no record stay.
    const QString growing = sizedFile(brelt::test::appDataDir() + "/outside/growing.bin", kLimit);
    // A zero timer fires once the event loop runs, which happens while await() waits for the
    // import. The file still has exactly kLimit bytes when the import starts, so the check up
    // front passes and the one made during the copy has to catch the growth. The different error
    // sentence shows which of the two refused it.
    QTimer::singleShot(0, [growing] {
        QFile file(growing);
        // 2 << 20 is 2,097,152 bytes, which takes a file already at the limit well past it.
        if (file.open(QIODevice::Append)) file.write(QByteArray(2 << 20, 'x'));
    });
    EXPECT_EQ(errorOf([&] { await(docs().importTeamDocument("team-local", "growing.bin", growing)); }),
              "The file grew beyond the 50 MB limit.");
    EXPECT_EQ(team().files.size(), 1);
    // Only the folder of the first import remains, so the partly written copy and its folder were
    // removed.
    EXPECT_EQ(vaultFolders(), QStringList{taken.id});

    // A vault copy that grew past the limit on disk is not read.
    QFile grown(*taken.path);
    // The copy has exactly kLimit bytes, so a single extra byte is enough to cross the limit.
    ASSERT_TRUE(grown.open(QIODevice::Append));
    grown.write("!");
    // QFile buffers writes. Without closing it first, the extra byte might not be on disk when the
    // store looks at the size.
    grown.close();
    EXPECT_EQ(errorOf([&] { await(docs().readTeamDocument("team-local", taken.id)); }),
              "The file exceeds the 50 MB limit.");
    // A copy removed by hand.
    QFile::remove(*taken.path);
    // The record outlives its copy, so the error asks for the original to be added again instead
    // of calling the document gone.
    EXPECT_EQ(errorOf([&] { await(docs().readTeamDocument("team-local", taken.id)); }),
              "The local copy is missing. Add the original file again.");
    EXPECT_EQ(errorOf([&] {
                  await(docs().importTeamDocument("team-local", "x", brelt::test::appDataDir() + "/gone"));
              }),
              "The selected file is unavailable. Download cloud-only files to this device first.");
}

TEST_F(LocalTeamDocuments, ProtectionFromALockedGrandparentBindsEveryoneButTheOwner) {
    // The tree is grandparent (locked) > parent > doc, and box > sealed (locked), with open on its
    // own at the top level. The folders a and b name each other as parent, so a walk up from
    // either one goes round in a circle and must be stopped by the code that does it.
    TeamFile doc;
    doc.id = "doc";
    doc.name = "doc.txt";
    doc.parentId = QStringLiteral("parent");
    TeamFile sealed = doc;
    sealed.id = "sealed";
    sealed.parentId = QStringLiteral("box");
    sealed.locked = true;
    seed({folder("grandparent", std::nullopt, true), folder("parent", QStringLiteral("grandparent")), doc,
          folder("a", QStringLiteral("b")), folder("b", QStringLiteral("a")), folder("open"), folder("box"),
          sealed});

    signInAs(kMember);
    // Neither doc nor its direct parent is locked. The lock sits two levels up, so a check of the
    // record and its parent alone would give the wrong answer.
    EXPECT_FALSE(docs().canEditTeamDocument(team(), *file("doc")));
    EXPECT_FALSE(docs().canDeleteTeamDocument(team(), *file("doc")));
    EXPECT_TRUE(docs().canEditTeamDocument(team(), *file("open")));
    // Each row is a call Ben makes and the exact sentence he must get, which shows which check
    // stopped him. In the last two rows " ... " has nothing left once blanks and dots are trimmed,
    // and 181 characters is one over the limit.
    const struct {
        std::function<void()> call;
        const char* error;
    } refusals[] = {
        {[&] { await(docs().renameTeamDocument("team-local", "doc", "new")); },
         "You do not have permission to edit this document."},
        {[&] { await(docs().moveLocalTeamDocument("team-local", "doc", std::nullopt)); },
         "You do not have permission to move this document."},
        {[&] { await(docs().deleteTeamDocument("team-local", "doc")); },
         "You do not have permission to delete this document."},
        {[&] { await(docs().moveLocalTeamDocument("team-local", "open", QStringLiteral("parent"))); },
         "Only the owner can change a protected folder."},
        {[&] { await(docs().toggleTeamDocumentLock("team-local", "open")); },
         "Only the owner can change protected-file locks."},
        {[&] { await(docs().moveLocalTeamDocument("team-local", "a", QStringLiteral("b"))); },
         "A folder cannot be moved into itself."},
        {[&] { await(docs().moveLocalTeamDocument("team-local", "open", QStringLiteral("gone"))); },
         "The destination folder is no longer available."},
        {[&] { await(docs().renameTeamDocument("team-local", "open", " ... ")); },
         "Enter a file or folder name."},
        {[&] { await(docs().renameTeamDocument("team-local", "open", QString(181, u'n'))); },
         "Use a name of 180 characters or fewer."},
    };
    for (const auto& refusal : refusals) EXPECT_EQ(errorOf(refusal.call), refusal.error);
    // The branch of an unlocked folder that holds a protected record.
    EXPECT_TRUE(docs().canDeleteTeamDocument(team(), *file("box")));
    // canDeleteTeamDocument says yes to box because neither it nor a folder above it is locked.
    // The delete also looks down into the branch, finds sealed and refuses, so a yes from the
    // first check is no promise that the delete goes through.
    EXPECT_EQ(errorOf([&] { await(docs().deleteTeamDocument("team-local", "box")); }),
              "This folder contains protected files. Only the owner can delete it.");
    // All eight seeded records are still there, so a refused delete removes nothing, not even the
    // unlocked folder at the top of the branch.
    EXPECT_EQ(team().files.size(), 8);

    signInAs(kOwner);
    // The owner now makes calls that were refused to Ben above, on the same records with the same
    // locks.
    await(docs().renameTeamDocument("team-local", "doc", "renamed.txt"));
    await(docs().moveLocalTeamDocument("team-local", "open", QStringLiteral("parent")));
    await(docs().deleteTeamDocument("team-local", "box"));
    EXPECT_FALSE(file("box") || file("sealed"));
    EXPECT_EQ(file("doc")->name, "renamed.txt");
    EXPECT_EQ(file("open")->parentId, QStringLiteral("parent"));
}

TEST_F(LocalTeamDocuments, OnlyThisAccountsVaultIsManaged) {
    seed();
    const TeamFile imported = await(docs().importTeamDocument("team-local", "a.txt", outside("a.txt")));
    EXPECT_TRUE(docs().isManagedTeamDocumentPath(imported.path));
    // Another account on this device: the same file is not its team document.
    signInAs(QStringLiteral("cy@example.com"));
    // The path and the file are unchanged. Only the signed-in account differs, and that alone
    // turns the answer to no.
    EXPECT_FALSE(docs().isManagedTeamDocumentPath(imported.path));
    // A record whose path was pointed at a file elsewhere is never deleted through the vault.
    signInAs(kOwner);
    const QString elsewhere = outside("keep.txt", "keep");
    // Keeps everything from the imported record except id and path, so the path is what sets it
    // apart from a managed document.
    TeamFile linked = imported;
    linked.id = "linked";
    linked.path = elsewhere;
    seed({linked});
    // The delete has to finish without an error although the file is not the vault's, since an
    // exception from await() would fail the test.
    await(docs().deleteTeamDocument("team-local", "linked"));
    EXPECT_EQ(readFile(elsewhere), "keep");
}
