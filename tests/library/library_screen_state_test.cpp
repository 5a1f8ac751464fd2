// The Library screen's state and the viewer's state, without a window.

#include "library/library_file_viewer.h"
#include "library/reference_library_screen_state.h"
#include "state/app_state.h"
#include "support/coro.h"
#include "support/state_seed.h"
#include "support/temp_app_data.h"
#include "support/test_helpers.h"

#include <QAbstractItemModelTester>
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using brelt::test::await;

// Without a parent the item lies at the top level. The default collection "mine" is the user's
// own; tests pass "shared" for items that the user may not change.
LibraryItem record(const QString& id, const QString& name, std::optional<QString> parent = {},
                   bool folder = false, QString collection = "mine") {
    LibraryItem i;
    i.id = id;
    i.name = name;
    i.kind = folder ? QStringLiteral("folder") : QStringLiteral("file");
    i.parentId = parent;
    i.collection = collection;
    return i;
}

using brelt::test::writeFile;

// Holds the workspace that the tests share with their screens. Each screen or viewer is a local of
// the test body, so it is destroyed before the state it points to.
class LibraryScreenState : public ::testing::Test {
protected:
    // Waits until the state is ready, because the tests seed it or import files into it straight
    // away.
    void SetUp() override { await(state.initialise()); }
    // Replaces the whole list of items instead of adding to it; a second call in the same test
    // therefore acts as a change of the workspace.
    void seed(const QList<LibraryItem>& items) {
        StateSeed::load(state, {{"libraryItems", seedRecords(items)}});
    }
    // Reads the ids in the order of the model's rows, so a comparison checks both the filter and
    // the sort.
    QStringList rows(ReferenceLibraryScreenState& s) {
        QStringList out;
        for (const RowModel::Row& r : s.items()->rows()) out << r.id;
        return out;
    }
    PellivaneState state;
};

TEST_F(LibraryScreenState, TheTableFollowsFolderSearchTabAndSortUnderTheModelTester) {
    seed({record("a", "Site A", {}, true), record("doc", "Risk plan.pdf", "a"), record("n", "notes.txt"),
          record("s", "Shared", {}, true, "shared"), record("sf", "risk shared.docx", "s", false, "shared")});
    ReferenceLibraryScreenState screen;
    // Attached before the state is set, so that the first fill of the model is checked as well. In
    // Warning mode the tester logs what it finds and does not end the test.
    QAbstractItemModelTester tester(screen.items(), QAbstractItemModelTester::FailureReportingMode::Warning);
    screen.setState(&state);
    // With no folder open, files inside folders are listed too. Folders come first, then names in
    // ascending order without regard to case: notes, Risk plan, risk shared. The footer is not a
    // count of these rows: it says one folder where two are listed.
    EXPECT_EQ(rows(screen), QStringList({"s", "a", "n", "doc", "sf"}));
    EXPECT_EQ(screen.footer(), "1 folder  \u2022  3 items");
    screen.navigateFolder("a");
    EXPECT_EQ(rows(screen), QStringList({"doc"}));
    EXPECT_EQ(screen.headingText(), "Site A");
    EXPECT_EQ(screen.breadcrumbList().size(), 1);
    // The query is trimmed and ignores case. It also leaves the open folder: "sf" lies in "s", yet
    // it is found while "a" is open.
    screen.setQuery("  RISK ");
    EXPECT_EQ(rows(screen), QStringList({"doc", "sf"}));
    EXPECT_EQ(screen.countLineText(), "2 items found across your Library");
    // The tab and the query apply together, and neither folder has "risk" in its name, so the
    // empty text speaks of a search without matches.
    screen.setTab("folders");
    EXPECT_TRUE(rows(screen).isEmpty());
    EXPECT_EQ(screen.emptyMap().value("title").toString(), "No matching files");
    screen.clearSearch();
    screen.setTab("all");
    screen.navigateFolder("");
    // The reversal takes in the folders as well: "s" was the very first row and is now the last,
    // so folders no longer lead.
    screen.sortBy("name");  // the active column flips
    EXPECT_TRUE(screen.sortDescending());
    EXPECT_EQ(rows(screen).constLast(), "s");
    // A change of the workspace reaches the rows.
    seed({record("n", "notes.txt")});
    EXPECT_EQ(rows(screen), QStringList({"n"}));
}

// An action is offered when the whole selection allows it. The shared file rules out moving and
// deleting; the folder rules out sharing. Each pair below includes "own", which allows all three,
// so the other item decides.
TEST_F(LibraryScreenState, SelectionOffersOnlyWhatEveryItemAllows) {
    seed({record("own", "own.pdf"), record("shared", "theirs.pdf", {}, false, "shared"),
          record("f", "F", {}, true)});
    ReferenceLibraryScreenState screen;
    screen.setState(&state);
    screen.setSelected("own", true);
    screen.setSelected("shared", true);
    // A copy of the facts at this moment; it has to be fetched again after the selection changes.
    QVariantMap facts = screen.selectionFacts();
    EXPECT_EQ(facts.value("label").toString(), "2 selected");
    EXPECT_FALSE(facts.value("canMove").toBool());
    EXPECT_TRUE(facts.value("canShare").toBool());
    EXPECT_FALSE(facts.value("canDelete").toBool());
    screen.setSelected("shared", false);
    screen.setSelected("f", true);
    facts = screen.selectionFacts();
    EXPECT_TRUE(facts.value("canMove").toBool());
    EXPECT_FALSE(facts.value("canShare").toBool());
    EXPECT_TRUE(facts.value("canDelete").toBool());
    EXPECT_EQ(screen.selectedItem().value("id").toString(), "f");  // the last added
    // Selects the rows now listed. The search edit that follows must clear them even though "own"
    // itself still matches, or actions could reach items that are out of sight.
    screen.setAllVisibleSelected(true);
    EXPECT_TRUE(screen.allVisibleSelected());
    screen.setQuery("own");  // every search edit empties the selection
    EXPECT_EQ(screen.selectedCount(), 0);
}

TEST_F(LibraryScreenState, ImportsGoToTheOpenFolderAndSharedFoldersRefuse) {
    seed({record("mine", "Mine", {}, true), record("theirs", "Theirs", {}, true, "shared")});
    ReferenceLibraryScreenState screen;
    screen.setState(&state);
    QSignalSpy notices(&screen, &ReferenceLibraryScreenState::notice);
    // The folder passed later is the one holding this file, so one batch can contain both an item
    // that is accepted and one that is refused.
    const QString file = writeFile(brelt::test::appDataDir() + "/in/report.txt", "r");
    const QString folder = brelt::test::appDataDir() + "/in";

    screen.navigateFolder("theirs");
    EXPECT_FALSE(screen.canEditCurrent());
    screen.importPaths({file});
    ASSERT_EQ(notices.size(), 1);
    // Taking the notice out empties the spy, so the next check starts from none.
    EXPECT_EQ(notices.takeFirst().at(0).toString(), "Choose a folder in My library to upload files.");

    screen.importPaths({file}, true);  // a dialog is open: nothing, no message
    EXPECT_TRUE(notices.isEmpty());

    screen.navigateFolder("mine");
    // One bad path does not stop the batch: the file is added, the folder is counted as a failure,
    // and a single notice reports both.
    screen.importPaths({file, folder});
    // Leaving the folder before the import has finished shows that the destination was fixed at
    // the start; if it were read at the end, the parent would be the top level.
    screen.navigateFolder("");  // the batch keeps its destination
    // The import finishes through the event loop, so the test has to keep it running instead of
    // checking at once.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !notices.isEmpty(); }, 5000));
    EXPECT_EQ(notices.takeFirst().at(0).toString(),
              "1 file added. 1 could not be added. Drop files, not folders.");
    EXPECT_EQ(state.libraryItems().constLast().parentId, "mine");
    EXPECT_EQ(state.libraryItems().constLast().name, "report.txt");
}

TEST_F(LibraryScreenState, AFolderRememberedButDeletedOpensTheTopLevel) {
    // Remembered before the screen gets its state, because the screen picks up the stored folder
    // from there. No seeded record has this id, and the empty id stands for the top level.
    await(state.libraryState().rememberLibraryFolder(QStringLiteral("gone")));
    seed({record("n", "notes.txt")});
    ReferenceLibraryScreenState screen;
    screen.setState(&state);
    EXPECT_EQ(screen.effectiveFolder(), "");
    EXPECT_EQ(screen.headingText(), "All files");
}

TEST_F(LibraryScreenState, ProgramsAreOpenedOnlyAfterAQuestionNamingTheFile) {
    // Both files get the same script text, so the different answers below can come from nothing
    // but their names.
    const auto import = [&](const QString& name) {
        const QString source = writeFile(brelt::test::appDataDir() + "/src/" + name, "#!/bin/sh\n");
        return await(state.importLibraryFile(source, name));
    };
    const LibraryItem script = import("cleanup.sh");
    const LibraryItem notes = import("notes.txt");
    ReferenceLibraryScreenState screen;
    screen.setState(&state);
    // A question that is not empty means the user must be asked first; an empty one means the file
    // can be opened directly.
    EXPECT_TRUE(screen.openQuestion(script.id).contains(QStringLiteral("\u201Ccleanup.sh\u201D")));
    EXPECT_EQ(screen.openQuestion(notes.id), "");
    // A record whose file has gone is reported, never opened.
    QSignalSpy notices(&screen, &ReferenceLibraryScreenState::notice);
    // Removes the file but leaves its record, so the screen still finds the item and has to notice
    // the loss when opening it. The notice is expected before open() returns.
    QFile::remove(*notes.path);
    screen.open(notes.id);
    ASSERT_EQ(notices.size(), 1);
    EXPECT_EQ(notices.first().at(0).toString(), "This file is no longer available on this device.");
}

// ---- Viewer ----------------------------------------------------------------------------------

class LibraryViewerState : public LibraryScreenState {
protected:
    // Goes through the real import, so the record has a path to a stored file that a test can then
    // remove or replace.
    LibraryItem imported(const QString& name, const QByteArray& bytes) {
        const QString source = writeFile(brelt::test::appDataDir() + "/src/" + name, bytes);
        return await(state.importLibraryFile(source, name));
    }
    // Builds the item in the form that the viewer's setItem takes, from the state's current record
    // and not from the copy passed in.
    QVariantMap facts(const LibraryItem& item) { return LibraryFiles().item(&state, item.id).toMap(); }
    // A fatal failure here leaves this helper but not the calling test, which goes on to its own
    // checks.
    void waitLoaded(LibraryFileViewerState& v) {
        ASSERT_TRUE(QTest::qWaitFor([&] { return !v.loading(); }, 10000));
    }
};

TEST_F(LibraryViewerState, ZoomStepsAndLimits) {
    // A real picture is needed: zooming is offered after a successful decode, not for the file
    // name alone.
    QImage picture(64, 48, QImage::Format_RGB32);
    picture.fill(Qt::darkGreen);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "PNG");
    const LibraryItem photo = imported("Site photo.png", png);
    LibraryFileViewerState viewer;
    viewer.setState(&state);
    viewer.setItem(facts(photo));
    waitLoaded(viewer);
    ASSERT_EQ(viewer.error(), "");
    ASSERT_TRUE(viewer.hasVisual());
    // The fitted size is 100% and also the lower limit.
    EXPECT_FALSE(viewer.canZoomOut());
    QStringList steps;
    // The scale is kept unrounded and only its label is rounded: 1.25 to the seventh is 4.768,
    // shown as 477%, where stepping from the rounded 381% would give 476%. The eighth step would
    // reach 596% and stops at 500%; the ninth changes nothing.
    for (int i = 0; i < 9; ++i) {
        viewer.zoom(1.25);
        steps << viewer.scaleLabel();
    }
    EXPECT_EQ(steps, QStringList({"125%", "156%", "195%", "244%", "305%", "381%", "477%", "500%", "500%"}));
    EXPECT_FALSE(viewer.canZoomIn());
    viewer.fit();
    EXPECT_EQ(viewer.scaleLabel(), "100%");
    // Paging means nothing without a PDF.
    viewer.changePage(1);
    EXPECT_EQ(viewer.page(), 0);
}

TEST_F(LibraryViewerState, FailuresAreOneSentenceEach) {
    const LibraryItem doc = imported("Old form.doc", "binary");
    // One byte over the limit and no image at all: the size must be checked before decoding, or
    // the message would be about a broken picture.
    const LibraryItem big =
        imported("Huge.png", QByteArray(LibraryFileViewerState::kImageFileLimit + 1, 'x'));
    const LibraryItem gone = imported("gone.txt", "x");
    QFile::remove(*gone.path);
    const LibraryItem linked = imported("linked.txt", "x");
    QFile::remove(*linked.path);
    const QString secret = writeFile(brelt::test::appDataDir() + "/secret.txt", "secret");
    // The record's path now leads to a file that exists and can be read, so the refusal must come
    // from its being a link and not from a failed read.
    ASSERT_TRUE(QFile::link(secret, *linked.path));
    const QString notAvailable = QStringLiteral(
        "This file is not available on this device. Download a local copy or restore it from Sync & Backup.");
    const struct {
        LibraryItem item;
        QString error;
    } cases[] = {
        {doc,
         "This format does not have an in-app preview yet. Use Open original to view it in its usual app."},
        {big, "This image is too large for a quick preview. Open the original instead."},
        {gone, notAvailable},
        {linked, notAvailable},  // a link in the Library is never followed
    };
    // A new viewer for each case, so that an error or picture from the one before cannot satisfy
    // the checks.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.item.name.toStdString());
        LibraryFileViewerState viewer;
        viewer.setState(&state);
        viewer.setItem(facts(c.item));
        waitLoaded(viewer);
        EXPECT_EQ(viewer.error(), c.error);
        EXPECT_FALSE(viewer.hasVisual());
        EXPECT_FALSE(viewer.canZoom());
    }
}

TEST_F(LibraryViewerState, OnlyTheNewestLoadIsShown) {
    const LibraryItem first = imported("first.txt", "first body");
    const LibraryItem second = imported("second.txt", "second body");
    LibraryFileViewerState viewer;
    viewer.setState(&state);
    viewer.setItem(facts(first));
    // Both reads may be running now. Whichever ends first, the result for the earlier item has to
    // be dropped, or it could replace the newer text.
    viewer.setItem(facts(second));  // before the first read finished
    waitLoaded(viewer);
    ASSERT_FALSE(viewer.blocks().isEmpty());
    EXPECT_TRUE(viewer.blocks().first().toMap().value("text").toString().contains("second"));
    // Closing drops a load that is still running.
    viewer.reload();
    viewer.close();
    // Gives the dropped read time to finish and report. Loading is still true afterwards because
    // close() does not reset it and the late result was not applied.
    QTest::qWait(200);
    EXPECT_TRUE(viewer.loading());
}

}  // namespace
