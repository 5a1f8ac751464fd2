// The Library's operations on the central state, against real files in a temporary folder.

#include "library/library_state.h"
#include "platform/preference_file.h"
#include "state/app_state.h"
#include "state/storage_files.h"
#include "support/coro.h"
#include "support/state_seed.h"
#include "support/temp_app_data.h"
#include "support/test_helpers.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>

using brelt::test::await;
using A = StateSeed;

namespace {

using brelt::test::errorOf;
using brelt::test::writeFile;

// A file that cannot be opened reads as empty, so comparisons should expect real content to tell
// the two apart.
QByteArray readFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The id doubles as the name, so a parent given by id can be recognised in messages and labels.
LibraryItem folderRecord(const QString& id, std::optional<QString> parent = {}, QString collection = "mine") {
    LibraryItem item;
    item.id = id;
    item.name = id;
    item.kind = QStringLiteral("folder");
    item.parentId = parent;
    item.collection = collection;
    return item;
}

// The path may be empty: moving and sharing work on the record alone and need no file on disk.
// Kind and collection keep the defaults of LibraryItem.
LibraryItem fileRecord(const QString& id, const QString& path, std::optional<QString> parent = {}) {
    LibraryItem item;
    item.id = id;
    item.name = id + QStringLiteral(".txt");
    item.path = path;
    item.parentId = parent;
    return item;
}

// Hidden files are included so that a temporary file with a leading dot would also show up as a
// leftover.
QStringList filesIn(const QString& folder) { return QDir(folder).entryList(QDir::Files | QDir::Hidden); }

class LibraryOperations : public ::testing::Test {
protected:
    // The state has to finish initialising before the profile is set. The name given here is the
    // one that the tests expect as owner and in each "... by Ada Byrne" line.
    void SetUp() override {
        await(state->initialise());
        A::setProfile(*state, QStringLiteral("Ada Byrne"), state->profileEmail());
    }
    LibraryState& library() { return state->libraryState(); }
    // Loads records straight into the state without going through an operation, so no recovery
    // version or undo entry comes from the setup.
    void seed(const QList<LibraryItem>& items) { A::load(*state, {{"libraryItems", seedRecords(items)}}); }
    // Writes a source file in a folder apart from the Library's root, so an import has to copy it
    // in and an export must refuse a record that points at it.
    QString outside(const QString& name, const QByteArray& bytes = "content") {
        return writeFile(brelt::test::appDataDir() + "/outside/" + name, bytes);
    }
    // Makes every later write of the preference file fail: its place is taken by a folder.
    void breakWrites() {
        // The file has to go first, because a folder cannot be made while a plain file holds its
        // path. The inner folder keeps the new one from being empty, so a simple removal of it
        // fails too. Call this after anything that still has to be saved.
        const QString file = A::store(*state)->filePath();
        QFile::remove(file);
        QDir().mkpath(file + "/blocked");
    }
    // The list must not be empty, so tests check its size or import a file before calling this.
    const LibraryItem& only() { return library().libraryItems().constFirst(); }

    // The test framework builds a new fixture for each test, so every test starts with its own
    // state, which exists before SetUp runs.
    std::unique_ptr<PellivaneState> state = std::make_unique<PellivaneState>();
};

TEST_F(LibraryOperations, ImportCopiesTheFileUnderASanitisedNameAndKeepsTheRecordName) {
    const QString source = outside("source.pdf", "pdf bytes");
    const LibraryItem item = await(library().importLibraryFile(
        source, QStringLiteral("Fire door – risk assessment (rev 2).pdf"), QStringLiteral("folder-1")));
    // Stops the test here if no record was added, since only() needs one.
    ASSERT_EQ(library().libraryItems().size(), 1);
    EXPECT_EQ(only().id, item.id);
    EXPECT_TRUE(item.id.startsWith("library-file-"));
    EXPECT_EQ(item.name, "Fire door – risk assessment (rev 2).pdf");
    // The file name on disk is the id, an underscore and the cleaned name. The dash and both
    // brackets become underscores while spaces, letters and the extension stay, so "(rev 2)" turns
    // into "_rev 2_".
    EXPECT_EQ(QFileInfo(*item.path).fileName(), item.id + "_Fire door _ risk assessment _rev 2_.pdf");
    // The copy lies directly in the Library's root although the record has a parent: folders exist
    // as records, not as directories.
    EXPECT_EQ(QFileInfo(*item.path).absolutePath(), QFileInfo(state->libraryRoot()).absoluteFilePath());
    EXPECT_EQ(readFile(*item.path), "pdf bytes");
    EXPECT_EQ(readFile(source), "pdf bytes");  // copied, never moved
    // The size is that of the content in bytes: "pdf bytes" has 9.
    EXPECT_EQ(item.size, 9);
    EXPECT_EQ(item.contentType, "PDF");
    // The tags come from the name passed to the import. The source is called source.pdf and its
    // content mentions none of these words.
    EXPECT_EQ(item.tags, QStringList({"Fire safety", "Fire doors", "Risk assessment"}));
    // No folder with this id was seeded, so the import stores the parent as given without looking
    // it up.
    EXPECT_EQ(item.parentId, "folder-1");
    EXPECT_EQ(item.owner, "Ada Byrne");
    EXPECT_EQ(item.lastActivity, "Uploaded by Ada Byrne");
    EXPECT_EQ(item.collection, "mine");
    // No temporary file is left beside the copy.
    EXPECT_EQ(filesIn(state->libraryRoot()), QStringList{QFileInfo(*item.path).fileName()});
    // The record reached the stored snapshot.
    EXPECT_EQ(A::snapshot(*state).at("libraryItems").as_array().size(), 1u);
}

TEST_F(LibraryOperations, ImportTakesOnlyARegularFileAndLeavesNothingOnFailure) {
    const QString folder = brelt::test::appDataDir() + "/outside/folder";
    QDir().mkpath(folder);
    const QString pipe = brelt::test::appDataDir() + "/outside/pipe";
    // A pipe exists and is no folder, yet it is not a regular file either. Opening one for reading
    // can block until a writer appears, so it has to be refused before it is opened. If it could
    // not be made, its case would report a missing file instead.
    ASSERT_EQ(::mkfifo(pipe.toLocal8Bit().constData(), 0600), 0);
    const struct {
        QString path;
        QString error;
    } cases[] = {
        {brelt::test::appDataDir() + "/outside/gone.txt", "That file is no longer available."},
        {folder, "Only files can be added to the Library."},
        {pipe, "Only files can be added to the Library."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        EXPECT_EQ(errorOf([&] { await(library().importLibraryFile(c.path, "x.txt")); }), c.error);
        EXPECT_TRUE(library().libraryItems().isEmpty());
        EXPECT_TRUE(filesIn(state->libraryRoot()).isEmpty());
        // A refusal must also release the busy mark, or later storage work would find the state
        // still occupied.
        EXPECT_FALSE(state->storageBusy());
    }
}

TEST_F(LibraryOperations, AFailedWriteDuringImportLeavesNoRecordAndNoCopy) {
    const QString source = outside("notes.txt");
    // The source is written and the state initialised before this, so the write that fails is the
    // one that saves the new record, when a copy may already be on disk.
    breakWrites();
    int notices = 0;
    // The signal carries a set of areas, so the Library is tested as one bit among possible
    // others.
    QObject::connect(state.get(), &PellivaneState::areasChanged, [&](Change::Areas a) {
        if (a & Change::Library) ++notices;
    });
    // Only the presence of an error is checked, as its text depends on how the write failed.
    EXPECT_NE(errorOf([&] { await(library().importLibraryFile(source, "notes.txt")); }), "");
    EXPECT_TRUE(library().libraryItems().isEmpty());
    EXPECT_TRUE(filesIn(state->libraryRoot()).isEmpty());
    // Listeners hear nothing, so no screen can show an item that was never saved.
    EXPECT_EQ(notices, 0);
}

TEST_F(LibraryOperations, ImportIsRefusedWhileAResetIsPending) {
    const QString source = outside("notes.txt");
    // The flag is set after the source is written and before the import starts, so the refusal
    // comes from the pending reset and not from the file.
    A::setResetFlags(*state, true, false);
    EXPECT_EQ(errorOf([&] { await(library().importLibraryFile(source, "notes.txt")); }),
              "Local data is being reset. Please try again afterwards.");
    EXPECT_TRUE(library().libraryItems().isEmpty());
}

TEST_F(LibraryOperations, NamesOfFoldersAndRenamesAreChecked) {
    seed({folderRecord("f1")});
    const struct {
        QString name;
        QString error;
        QString stored;
    } cases[] = {
        {"  Site A  ", "", "Site A"},
        {"   ", "", ""},  // a blank name does nothing
        {"a/b", "Use a name without /, \\ or control characters.", ""},
        {"a\\b", "Use a name without /, \\ or control characters.", ""},
        {QString("a") + QChar(0x07) + "b", "Use a name without /, \\ or control characters.", ""},
    };
    // Each name goes through both creating a folder and renaming f1, which must give the same
    // error. An empty stored name in the table means that no folder may be added.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        // Taken anew for each row, because the first row adds a folder.
        const auto before = library().libraryItems().size();
        EXPECT_EQ(errorOf([&] { await(library().createLibraryFolder(c.name, QStringLiteral("f1"))); }),
                  c.error);
        if (c.stored.isEmpty()) {
            EXPECT_EQ(library().libraryItems().size(), before);
        } else {
            // A new record is put at the end of the list. The name is stored trimmed: "  Site A  "
            // becomes "Site A".
            const LibraryItem& made = library().libraryItems().constLast();
            EXPECT_EQ(made.name, c.stored);
            EXPECT_EQ(made.kind, "folder");
            EXPECT_EQ(made.contentType, "Folder");
            EXPECT_EQ(made.parentId, "f1");
            EXPECT_EQ(made.lastActivity, "Created by Ada Byrne");
        }
        EXPECT_EQ(errorOf([&] { await(library().renameLibraryItem("f1", c.name)); }), c.error);
    }
    // The first row renamed f1, and the blank and refused names after it left that name alone.
    EXPECT_EQ(library().item("f1")->name, "Site A");
}

TEST_F(LibraryOperations, RenameChangesOnlyTheRecordAndUndoRestoresTheName) {
    const QString source = outside("Plan.txt", "plan");
    const LibraryItem item = await(library().importLibraryFile(source, "Plan"));
    // Kept aside to compare with the record after the rename.
    const QString path = *item.path;
    await(library().renameLibraryItem(item.id, "  Plan 2 "));
    EXPECT_EQ(only().name, "Plan 2");
    EXPECT_EQ(only().lastActivity, "Renamed by Ada Byrne");
    EXPECT_EQ(only().path, path);  // the managed copy keeps its file name
    EXPECT_TRUE(QFileInfo::exists(path));
    EXPECT_EQ(state->undoController()->pendingLabel(), "Renamed to \u201CPlan 2\u201D");
    // The rename first captures a recovery version, labelled with the old name, while the undo
    // label shows the new one.
    const auto entries = await(state->storage().recoveryRepository()->listAndPrune());
    ASSERT_EQ(entries.size(), 1);
    EXPECT_EQ(entries.first().label, "Before renaming Plan");
    EXPECT_EQ(entries.first().kind, "library-version");

    // The same name, a blank one or an unknown id change nothing and capture nothing.
    for (const auto& [id, name] :
         {std::pair<QString, QString>{item.id, "Plan 2"}, {item.id, " "}, {"nope", "X"}})
        await(library().renameLibraryItem(id, name));
    // Still the one version from the real rename: the calls above returned without an error and
    // captured nothing.
    EXPECT_EQ(await(state->storage().recoveryRepository()->listAndPrune()).size(), 1);

    // Undo takes the pending entry itself. It puts back the name only, so the last activity still
    // speaks of the rename.
    EXPECT_TRUE(await(state->undoController()->undo(state->undoController()->pending())));
    EXPECT_EQ(only().name, "Plan");
    EXPECT_EQ(only().lastActivity, "Renamed by Ada Byrne");
}

TEST_F(LibraryOperations, MoveChecksItsTargetAndUndoPutsItemsBack) {
    // Folder b lies in a, which gives the descendant case. The shared folder exists but is refused
    // in the same words as a missing one.
    seed({folderRecord("a"), folderRecord("b", "a"), folderRecord("shared", {}, "shared"),
          fileRecord("doc", "")});
    const struct {
        QSet<QString> ids;
        std::optional<QString> target;
        QString error;
    } refused[] = {
        {{"a"}, "a", "A folder cannot be moved into itself."},
        {{"a"}, "b", "A folder cannot be moved inside a descendant."},
        {{"doc"}, "deleted-folder", "That folder is no longer available."},
        {{"doc"}, "doc", "A folder cannot be moved into itself."},
        {{"b"}, "shared", "That folder is no longer available."},
    };
    // Moving doc into itself gets the "into itself" message although doc is a file, so that check
    // comes before the one for a folder.
    for (const auto& c : refused) {
        SCOPED_TRACE(c.error.toStdString());
        EXPECT_EQ(errorOf([&] { await(library().moveLibraryItems(c.ids, c.target)); }), c.error);
    }
    // A target that is a file is no folder either.
    seed({folderRecord("a"), folderRecord("b", "a"), fileRecord("doc", ""), fileRecord("doc2", "")});
    EXPECT_EQ(errorOf([&] { await(library().moveLibraryItems({"doc2"}, QStringLiteral("doc"))); }),
              "That folder is no longer available.");
    // The checks run before anything is captured, so refused moves leave no recovery version
    // behind.
    EXPECT_TRUE(await(state->storage().recoveryRepository()->listAndPrune()).isEmpty());

    await(library().moveLibraryItems({"doc"}, QStringLiteral("b")));
    EXPECT_EQ(library().item("doc")->parentId, "b");
    EXPECT_EQ(library().item("doc")->lastActivity, "Moved by Ada Byrne");
    EXPECT_EQ(state->undoController()->pendingLabel(), "Moved 1 item");
    EXPECT_EQ(await(state->storage().recoveryRepository()->listAndPrune()).first().label,
              "Before moving 1 Library item");
    // The parent goes back to what it was before the move, here none.
    EXPECT_TRUE(await(state->undoController()->undo(state->undoController()->pending())));
    EXPECT_EQ(library().item("doc")->parentId, std::nullopt);

    // No target means the top level. After the undo doc is already there, yet it is counted, so
    // the label says 2 items.
    await(library().moveLibraryItems({"b", "doc"}, std::nullopt));
    EXPECT_EQ(library().item("b")->parentId, std::nullopt);
    EXPECT_EQ(state->undoController()->pendingLabel(), "Moved 2 items");
}

TEST_F(LibraryOperations, ShareAddsEachTrimmedNameOnce) {
    seed({fileRecord("doc", ""), fileRecord("other", "")});
    // Names are trimmed before they are compared, so " Site crew " and "Site crew" are one. The
    // empty name is dropped, and the rest keep the order in which they first appear.
    await(library().shareLibraryItems({"doc"}, {" Site crew ", "", "Site crew", "Lee"}));
    EXPECT_EQ(library().item("doc")->sharedWith, QStringList({"Site crew", "Lee"}));
    EXPECT_EQ(library().item("doc")->lastActivity, "Shared by Ada Byrne");
    EXPECT_TRUE(library().item("other")->sharedWith.isEmpty());
    // Sharing again adds to the earlier names: Lee is already there, so only Ann goes on the end.
    await(library().shareLibraryItems({"doc"}, {"Lee", "Ann"}));
    EXPECT_EQ(library().item("doc")->sharedWith, QStringList({"Site crew", "Lee", "Ann"}));
    const auto updated = library().item("doc")->updatedAt;
    // With nothing left after trimming, the call does not touch the record, which the unchanged
    // time shows.
    await(library().shareLibraryItems({"doc"}, {" ", ""}));
    EXPECT_EQ(library().item("doc")->updatedAt, updated);
}

TEST_F(LibraryOperations, SaveACopyWritesOnlyAManagedFileAndNeverIntoTheLibrary) {
    const LibraryItem item =
        await(library().importLibraryFile(outside("report.txt", "report"), "report.txt"));
    // The folder "new folder" does not exist yet, so the export has to create it.
    const QString destination = brelt::test::appDataDir() + "/exports/new folder/report.txt";
    EXPECT_EQ(await(library().exportLibraryFile(item, destination)), destination);
    EXPECT_EQ(readFile(destination), "report");
    // The copy is alone in its folder, with no temporary file left beside it.
    EXPECT_EQ(filesIn(QFileInfo(destination).absolutePath()), QStringList{"report.txt"});
    ASSERT_EQ(state->storageDownloads().size(), 1);

    // A link in the Library to a file outside is never copied, nor a record pointing outside.
    const QString secret = outside("secret.txt", "secret");
    // The link sits in the Library's root under a name shaped like a managed copy, so neither its
    // place nor its name gives it away. The file has to be recognised as a link.
    const QString link = state->libraryRoot() + "/library-file-1_link.txt";
    std::filesystem::create_symlink(secret.toStdString(), link.toStdString());
    // These are altered copies of the record and are never stored in the state, so the export has
    // to check the path of the record it is handed.
    LibraryItem linked = item;
    linked.path = link;
    LibraryItem pointing = item;
    pointing.path = secret;
    LibraryItem folder = folderRecord("f");
    const QString elsewhere = brelt::test::appDataDir() + "/exports/other.txt";
    const struct {
        LibraryItem item;
        QString destination;
        QString error;
    } cases[] = {
        {linked, elsewhere, "That Library file is unavailable."},
        {pointing, elsewhere, "That Library file is unavailable."},
        {folder, elsewhere, "Only files can be exported."},
        {item, state->libraryRoot() + "/" + QFileInfo(*item.path).fileName(),
         "Choose a folder outside the Brelt Library for the copy."},
        {item, state->libraryRoot() + "/sub/x.txt",
         "Choose a folder outside the Brelt Library for the copy."},
    };
    // The last two rows aim at the managed copy itself and at a subfolder of the Library that does
    // not exist, so the destination is judged by its path even where nothing is there yet.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.error.toStdString());
        EXPECT_EQ(errorOf([&] { await(library().exportLibraryFile(c.item, c.destination)); }), c.error);
    }
    // The first three rows share this destination, and none of them may leave even an empty file
    // there.
    EXPECT_FALSE(QFileInfo::exists(elsewhere));
    // The row that aimed at the managed copy did not overwrite it.
    EXPECT_EQ(readFile(*item.path), "report");
    // The same rule is visible without an export: a link yields no managed file, a real copy
    // yields its own path.
    EXPECT_EQ(library().managedFile(linked), std::nullopt);
    EXPECT_EQ(library().managedFile(item), item.path);
}

TEST_F(LibraryOperations, TheFolderOpenedLastIsStoredUnderItsOwnKey) {
    // No item has this id, so the folder is remembered without being looked up.
    await(library().rememberLibraryFolder(QStringLiteral("folder-7")));
    EXPECT_EQ(library().libraryFolder(), "folder-7");
    EXPECT_EQ(A::store(*state)->getString(PreferenceKeys::libraryFolder), "folder-7");
    // Having no folder is stored as an empty string, not by leaving the old value in place.
    await(library().rememberLibraryFolder(std::nullopt));
    EXPECT_EQ(A::store(*state)->getString(PreferenceKeys::libraryFolder), "");
    A::setResetFlags(*state, true, false);
    // While a reset is pending the call does nothing and reports no error, unlike an import. Both
    // the value in memory and the stored one stay as they were.
    await(library().rememberLibraryFolder(QStringLiteral("other")));
    EXPECT_EQ(library().libraryFolder(), std::nullopt);
    EXPECT_EQ(A::store(*state)->getString(PreferenceKeys::libraryFolder), "");
}

}  // namespace
