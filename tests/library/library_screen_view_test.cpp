// The Library screen loaded offscreen over a real workspace, with the host's PDF renderer on
// the other end of the desktop channel and stand-ins for the open and save dialogs. Any QML
// warning fails the test.

#include "documents/save_file_dialog.h"
#include "library/library_file_viewer.h"
#include "library/reference_library_screen_state.h"
#include "shell/desktop_channel.h"
#include "shell/desktop_services.h"
#include "shell/theme.h"
#include "state/app_state.h"
#include "support/coro.h"
#include "support/open_file_dialog_double.h"
#include "support/qml_harness.h"
#include "support/state_seed.h"
#include "support/temp_app_data.h"
#include "support/test_helpers.h"
#include "support/view_test.h"
#include "zip_fixture.h"

#include "desktop_services.h"
#include "test_pdf.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using brelt::test::await;
using brelt::test::ViewWindow;

// Registers itself as the save dialog when constructed and clears the registration when destroyed,
// so it must stay in scope until the save under test has finished.
class SaveDialogDouble : public SaveFileDialog {
public:
    SaveDialogDouble() { SaveFileDialog::setForTesting(this); }
    ~SaveDialogDouble() override { SaveFileDialog::setForTesting(nullptr); }
    // Nothing in here suspends, so the request is recorded and the answer read during the call
    // itself. The answer therefore has to be set before the save starts.
    QCoro::Task<std::optional<QString>> save(Request request) override {
        requests << request;
        std::optional<QString> chosen = answer;
        co_return chosen;
    }
    // Left unset, save() returns nullopt instead of a path.
    std::optional<QString> answer;
    QList<Request> requests;
};

// Each test gets its own state, QML engine, window and host. SetUp connects them in dependency
// order: the state feeds the screen, the screen goes into the window, and the host is given that
// window and the engine. Tests then act through window input, through the screen's QML functions
// or straight through lib, and read results back from the state and the visible items.
class LibraryScreenView : public ::testing::Test {
protected:
    void SetUp() override {
        // Finished before the profile is seeded and before the screen is created, since both work
        // on this state.
        await(state.initialise());
        StateSeed::setProfile(state, QStringLiteral("Ada Byrne"), state.profileEmail());
        screen = qobject_cast<QQuickItem*>(
            qml.create(QStringLiteral("ReferenceLibraryScreen"), {{"state", QVariant::fromValue(&state)}}));
        view = std::make_unique<ViewWindow>(screen, 1200, 800);
        // Needs the window, so it comes after the view and is the first thing TearDown takes down.
        host =
            std::make_unique<host::DesktopServices>(brelt_desktop_channel(), view->window(), &qml.engine());
        lib = screen->findChild<ReferenceLibraryScreenState*>();
        // A fatal failure here keeps the test body from running with a null lib; TearDown still
        // runs.
        ASSERT_NE(lib, nullptr);
    }
    void TearDown() override {
        // The host goes before the window it was given. One test has already reset it by now, and
        // resetting an empty pointer does nothing.
        host.reset();
        // Takes the screen out of the window's item tree before the window is destroyed. It is
        // null when creating the screen failed in SetUp.
        if (screen) screen->setParentItem(nullptr);
        view.reset();
    }

    // The named visible item; a miss fails the test with the name.
    QQuickItem* item(const QString& name) { return view->need(name); }
    // Whether the named item is there and shown, for conditions.
    bool shown(const QString& name) {
        // A missing item gives false instead of a failed test, so waits can poll for something
        // that does not exist yet. isVisible() also counts hidden ancestors.
        QQuickItem* found = view->find(name);
        return found && found->isVisible();
    }
    void click(QQuickItem* target) { view->click(target); }
    void click(const QString& name) { view->click(name); }
    // Waits until the named item is shown, inside the window, and in the same place over a
    // frame (the details panel slides open), then clicks it.
    void clickSettled(const QString& name) {
        // Starts as an empty rectangle, so a real item needs at least two polls: right edges of
        // 1300, 1210, 1200 and 1200 pass on the fourth.
        QRectF last;
        brelt::test::waitUntil(
            [&] {
                QQuickItem* target = view->find(name);
                if (!target || !target->isVisible()) return false;
                // Without a new frame between polls, two readings of the same frame would agree
                // while the panel is still moving.
                view->waitForFrame();
                // Measured in scene coordinates because the item can move with a sliding ancestor
                // while its own x and y stay the same.
                const QRectF box = target->mapRectToScene(QRectF(0, 0, target->width(), target->height()));
                // The right edge is checked too, so an item resting outside the window is not
                // taken as settled. In a window 1200 wide, 1200.4 passes and 1210 does not.
                const bool still = box == last && box.right() <= view->window()->width() + 0.5;
                last = box;
                return still;
            },
            name + QStringLiteral(" stands still inside the window"));
        view->click(name);
    }
    // A picture of the window for a person to look at, in the build folder.
    void snapshot(const QString& name) {
        // Popups come to rest first and one more frame is drawn, so the picture does not catch a
        // transition halfway.
        view->waitPopupsSettled();
        view->waitForFrame();
        view->screenshot(brelt::test::screenshotDir() + "/" + name + ".png");
    }
    LibraryFileViewerState* openViewer() {
        // Searches the whole object tree and gives null when no viewer is open. Tests use it both
        // to wait for a viewer and to wait until it has gone.
        return view->window()->contentItem()->findChild<LibraryFileViewerState*>();
    }
    bool hasChild(const char* name) {
        // Asks whether the object exists, shown or not, unlike shown(), and so also finds objects
        // that are not items.
        return view->window()->contentItem()->findChild<QObject*>(name) != nullptr;
    }
    QString notice() { return view->needPresent("libraryMessageBar")->property("text").toString(); }
    void waitNotice(const QString& text) {
        // Both conditions are needed, because a bar that is no longer shown could still hold the
        // expected text.
        BRELT_WAIT_UNTIL_FOR(notice() == text && shown("libraryMessageBar"), 10000);
    }
    // Writes a source file into the picked folder, from which the tests then upload, import or
    // drop it.
    QString outside(const QString& name, const QByteArray& bytes) {
        return brelt::test::writeFile(brelt::test::appDataDir() + "/picked/" + name, bytes);
    }
    // Gives the first item with exactly this name, or null. The waits rely on the null to see that
    // a rename or a removal has taken effect.
    const LibraryItem* named(const QString& name) {
        for (const LibraryItem& i : state.libraryItems())
            if (i.name == name) return &i;
        return nullptr;
    }

    brelt::test::QmlHarness qml;
    PellivaneState state;
    QQuickItem* screen = nullptr;
    std::unique_ptr<ViewWindow> view;
    std::unique_ptr<host::DesktopServices> host;
    // Found beneath the screen and not owned here.
    ReferenceLibraryScreenState* lib = nullptr;
};

// One long session in which each stage builds on the one before: the uploaded files are previewed,
// the PDF is moved into the new folder, and that folder is still open when the last file is
// dropped.
TEST_F(LibraryScreenView, UploadPreviewFolderMoveRenameCopyDeleteAndDrop) {
    // The empty Library offers the first upload.
    QQuickItem* empty = item("library-empty-action");
    EXPECT_EQ(empty->property("text").toString(), "Upload your first file");

    QDir().mkpath(brelt::test::appDataDir() + "/picked");
    // Three pages, so the viewer can be paged and its label checked as "Page 1 of 3".
    const QString pdf = brelt::test::writePdf(brelt::test::appDataDir() + "/picked/Site plan.pdf",
                                              {QSizeF(200, 260), QSizeF(200, 260), QSizeF(200, 260)});
    // A Heading1 paragraph followed by a table of one row and two cells. The viewer should turn
    // these into a block of level 1 and a block of two columns.
    const QString docx =
        outside("Method statement.docx",
                brelt::test::docxWithBody(
                    "<w:p><w:pPr><w:pStyle w:val=\"Heading1\"/></w:pPr><w:r><w:t>Scope</w:t></w:r></w:p>"
                    "<w:tbl><w:tr><w:tc>" +
                    brelt::test::paragraph("Hazard") + "</w:tc><w:tc>" + brelt::test::paragraph("Control") +
                    "</w:tc></w:tr></w:tbl>"));
    const QString txt = outside("notes.txt", "Site notes\nline two\n");
    // Has to be in place before the click that opens the file dialog.
    brelt::test::OpenFileDialogDouble chooser({{pdf, docx, txt}});
    click(empty);
    waitNotice("3 files added.");
    // Fatal, because the later stages look these three files up and use them.
    ASSERT_EQ(state.libraryItems().size(), 3);
    ASSERT_EQ(chooser.requests.size(), 1);
    EXPECT_TRUE(chooser.requests.first().multiple);

    // At 1,200 wide selecting the .docx opens its details, whose primary action previews it.
    const LibraryItem* doc = named("Method statement.docx");
    ASSERT_NE(doc, nullptr);
    click(item("library-row-" + doc->id));
    EXPECT_EQ(item("library-details-heading")->property("text").toString(), "File details");
    EXPECT_EQ(item("library-primary-action")->property("text").toString(), "Preview document");
    clickSettled("library-primary-action");
    LibraryFileViewerState* viewer = nullptr;
    // The viewer is looked up again on every poll and the && stops at null, so loading() is only
    // called on a viewer that exists.
    BRELT_WAIT_UNTIL_FOR((viewer = openViewer()) && !viewer->loading(), 10000);
    snapshot("library-viewer-docx");
    // The streamed details are evaluated only when the check fails.
    EXPECT_EQ(viewer->error(), "") << viewer->item().value("path").toString().toStdString() << " keys "
                                   << viewer->item().keys().join(",").toStdString() << " managed "
                                   << state.storage().isManagedLibraryPath(*doc->path) << " state "
                                   << (viewer->state() != nullptr);
    // The result is not used; the lookup itself fails the test when the reading view is missing.
    item("library-reading-view");
    const QVariantList blocks = viewer->blocks();
    // Guards the two indexed reads below; further blocks are allowed.
    ASSERT_GE(blocks.size(), 2);
    EXPECT_EQ(blocks[0].toMap().value("text").toString(), "Scope");
    EXPECT_EQ(blocks[0].toMap().value("level").toInt(), 1);
    EXPECT_EQ(blocks[1].toMap().value("columns").toInt(), 2);
    click(item("library-preview-close"));
    // Waits for the old viewer to go, or the next openViewer() could return it instead of the new
    // one.
    BRELT_WAIT_UNTIL(!openViewer());

    // The PDF: its thumbnail from the host, then its preview paged with Page Down.
    const LibraryItem* plan = named("Site plan.pdf");
    ASSERT_NE(plan, nullptr);
    click(item("library-row-" + plan->id));
    BRELT_WAIT_UNTIL_FOR(shown("libraryThumbnailPicture"), 20000);
    snapshot("library-wide-details-pdf");
    clickSettled("library-primary-action");
    // An ended load is not enough here, since it could have ended in an error; hasVisual() asks
    // for the page picture too.
    BRELT_WAIT_UNTIL_FOR((viewer = openViewer()) && !viewer->loading() && viewer->hasVisual(), 20000);
    EXPECT_EQ(viewer->pageLabel(), "Page 1 of 3");
    snapshot("library-viewer-pdf");
    EXPECT_FALSE(viewer->canGoBack());
    view->key(Qt::Key_PageDown);
    // page() counts from zero while the label counts from one, so page 1 reads "Page 2 of 3".
    BRELT_WAIT_UNTIL_FOR(!viewer->loading() && viewer->page() == 1, 20000);
    EXPECT_EQ(viewer->pageLabel(), "Page 2 of 3");
    viewer->zoom(1.25);
    EXPECT_EQ(viewer->scaleLabel(), "125%");
    click(item("library-preview-close"));
    BRELT_WAIT_UNTIL(!openViewer());

    // New folder "Site A", then the PDF moved into it.
    click(item("library-new-folder"));
    // The keys go to the window and not to a named field, so the name field has to be there before
    // typing starts.
    view->needPresent("library-name-field");
    view->type("Site A");
    view->key(Qt::Key_Return);
    // The folder appears in the state some time after Return, so the id is read only once the name
    // can be found.
    BRELT_WAIT_UNTIL(named("Site A") != nullptr);
    // Kept as a copy, so it can be compared after the item list has changed.
    const QString folderId = named("Site A")->id;
    // Only one folder exists, and the PDF is not in it yet.
    EXPECT_EQ(lib->moveDestinations({plan->id}).size(), 1);
    lib->move({plan->id}, folderId);
    BRELT_WAIT_UNTIL(named("Site plan.pdf")->parentId == folderId);
    BRELT_WAIT_EQ(state.undoController()->pendingLabel(), QStringLiteral("Moved 1 item"));

    // Open "Site A" from the directory; F2 renames the row, with undo offered.
    click(item("library-folder-" + folderId));
    // Confirms that the folder is open before one of its rows is clicked.
    BRELT_WAIT_EQ(lib->headingText(), QStringLiteral("Site A"));
    click(item("library-row-" + named("Site plan.pdf")->id));
    // F2 carries no target of its own; the row clicked just before is the one renamed.
    view->key(Qt::Key_F2);
    view->needPresent("library-name-field");
    // Selects the old name so that the typed one replaces it instead of being added to it.
    view->key(Qt::Key_A, Qt::ControlModifier);
    view->type("Site plan rev 2.pdf");
    view->key(Qt::Key_Return);
    BRELT_WAIT_UNTIL(named("Site plan rev 2.pdf") != nullptr);
    // The label puts typographic quotes round the new name, written here as escapes.
    BRELT_WAIT_EQ(state.undoController()->pendingLabel(),
                  QStringLiteral("Renamed to \u201CSite plan rev 2.pdf\u201D"));

    // "Save a copy" through the save dialog, recorded in the download list.
    SaveDialogDouble saver;
    // Set before saveCopy(), because the double reads it as soon as it is called.
    saver.answer = brelt::test::appDataDir() + "/exports/Site plan rev 2.pdf";
    lib->saveCopy(named("Site plan rev 2.pdf")->id, screen);
    waitNotice("A copy of Site plan rev 2.pdf was saved.");
    // Looks on disk at the very path the dialog answered, not only at the notice.
    EXPECT_TRUE(QFileInfo(*saver.answer).isFile()) << saver.answer->toStdString();
    EXPECT_EQ(saver.requests.first().title, "Save a copy");
    EXPECT_EQ(state.storageDownloads().size(), 1);

    // Delete to Recovery, with undo.
    lib->remove({named("Site plan rev 2.pdf")->id});
    BRELT_WAIT_UNTIL(named("Site plan rev 2.pdf") == nullptr);
    BRELT_WAIT_EQ(state.undoController()->pendingLabel(), QStringLiteral("Moved 1 item to Recovery"));
    // Undoes exactly the entry now pending, the removal, and stops the test if that fails, since
    // the restored file is expected next.
    ASSERT_TRUE(await(state.undoController()->undo(state.undoController()->pending())));
    BRELT_WAIT_UNTIL(named("Site plan rev 2.pdf") != nullptr);

    // A dropped file and folder; nothing while the move dialog is open.
    const QString dropped = outside("dropped.txt", "dropped");
    const QString folder = brelt::test::appDataDir() + "/picked/a folder";
    QDir().mkpath(folder);
    // Taken before both drops, so the refused one and the accepted one are measured against the
    // same count.
    const auto before = state.libraryItems().size();
    // An untyped QML function takes its arguments as QVariant, hence the list wrapped in one.
    QMetaObject::invokeMethod(screen, "move", Q_ARG(QVariant, QVariant(QStringList{named("notes.txt")->id})));
    BRELT_WAIT_UNTIL(hasChild("library-move-dialog"));
    emit DesktopServices::droppedFiles()->filesDropped({dropped});
    // Gives the drop a chance to be handled before the count; otherwise the check could pass
    // merely by being early.
    brelt::test::processEvents();
    EXPECT_EQ(state.libraryItems().size(), before);
    view->key(Qt::Key_Escape);
    // The second drop must wait for this, because drops are ignored while the dialog is open.
    BRELT_WAIT_UNTIL(!hasChild("library-move-dialog"));
    // The same file as before, now with a folder beside it: one is added and one refused, which is
    // what the notice counts.
    emit DesktopServices::droppedFiles()->filesDropped({dropped, folder});
    waitNotice("1 file added. 1 could not be added. Drop files, not folders.");
    EXPECT_EQ(state.libraryItems().size(), before + 1);
    // The drop lands in the folder being viewed, "Site A", and not at the top level.
    EXPECT_EQ(named("dropped.txt")->parentId, folderId);
}

TEST_F(LibraryScreenView, NarrowWindowsAndLargeTextBrowseFolders) {
    // The width stays at 1000 for the whole test. Only the text scale changes, so the switch to
    // the compact layout is shown to depend on text size as well as width.
    view->resize(1000, 800);
    view->waitForFrame();
    EXPECT_TRUE(shown("library-directory"));
    EXPECT_FALSE(shown("library-browse-folders"));
    // Fetched from the screen's own engine, so changing it affects the screen under test.
    auto* theme = qml.engine().singletonInstance<ThemeData*>(qmlTypeId("Brelt", 1, 0, "Theme"));
    ASSERT_NE(theme, nullptr);
    theme->setUserTextScale(1.5);
    // The layout follows the scale change with a delay; once the directory has gone, the compact
    // controls can be checked directly.
    BRELT_WAIT_UNTIL(!shown("library-directory"));
    EXPECT_TRUE(shown("library-browse-folders"));
    EXPECT_TRUE(shown("library-compact-search"));
    snapshot("library-narrow-large-text");
    click("library-browse-folders");
    BRELT_WAIT_UNTIL(hasChild("library-browse-dialog"));
    theme->setUserTextScale(1.0);
}

// Pictures of the screen and the viewer in both themes, for a person to look at.
TEST_F(LibraryScreenView, ScreenshotsLightAndDark) {
    auto* theme = qml.engine().singletonInstance<ThemeData*>(qmlTypeId("Brelt", 1, 0, "Theme"));
    ASSERT_NE(theme, nullptr);
    QDir().mkpath(brelt::test::appDataDir() + "/picked");
    const QString pdf =
        brelt::test::writePdf(brelt::test::appDataDir() + "/picked/Fire door survey.pdf", {QSizeF(200, 260)});
    // Creates the folder and returns a copy of its item, which stays usable while the imports
    // below change the list.
    const LibraryItem folder = [&] {
        await(state.libraryState().createLibraryFolder("Site A", std::nullopt));
        return *named("Site A");
    }();
    const LibraryItem survey = await(state.importLibraryFile(pdf, "Fire door survey.pdf", folder.id));
    // Imported under a name that differs from the source file's, and without a folder.
    const LibraryItem notes =
        await(state.importLibraryFile(outside("notes.txt", "Site notes\nline two\n"), "Risk notes.txt"));
    const LibraryItem gone = await(state.importLibraryFile(outside("gone.txt", "x"), "Vanished report.txt"));
    // Removes the file on disk but leaves the item in the library, so its preview has to report an
    // error.
    QFile::remove(*gone.path);
    for (const char* themeName : {"light", "dark"}) {
        theme->setThemeName(QString::fromLatin1(themeName));
        const QString suffix = QStringLiteral("-") + QString::fromLatin1(themeName);
        // Widens the window again, because the previous theme's turn ended at 640.
        view->resize(1280, 800);
        lib->selectOnly(survey.id);
        BRELT_WAIT_UNTIL_FOR(shown("libraryThumbnailPicture"), 20000);
        snapshot("library-wide" + suffix);
        // Inside this loop the name shown means the item and hides the fixture's method.
        for (const LibraryItem& shown : {survey, notes, gone}) {
            QMetaObject::invokeMethod(screen, "preview", Q_ARG(QVariant, QVariant(shown.id)));
            LibraryFileViewerState* viewer = nullptr;
            BRELT_WAIT_UNTIL_FOR((viewer = openViewer()) && !viewer->loading(), 20000);
            // Only the item whose file was removed is checked for an error; the other two are here
            // for their pictures.
            if (shown.id == gone.id) {
                EXPECT_EQ(viewer->error(),
                          "This file is not available on this device. Download a local copy or restore it "
                          "from Sync "
                          "& Backup.");
            }
            // Two of the items end in txt, so the error mark keeps their pictures apart:
            // "library-viewer-txt-light" and "library-viewer-txt-error-light".
            snapshot("library-viewer-" + QFileInfo(shown.name).suffix() +
                     (shown.id == gone.id ? "-error" : "") + suffix);
            view->key(Qt::Key_Escape);
            BRELT_WAIT_UNTIL(!openViewer());
        }
        view->resize(640, 800);
        snapshot("library-narrow" + suffix);
        // The details as a dialog, and an item's context menu, on a narrow window.
        QMetaObject::invokeMethod(screen, "showDetails", Q_ARG(QVariant, QVariant(notes.id)));
        BRELT_WAIT_UNTIL(hasChild("library-details-dialog"));
        snapshot("library-details-dialog" + suffix);
        view->key(Qt::Key_Escape);
        BRELT_WAIT_UNTIL(!hasChild("library-details-dialog"));
        QMetaObject::invokeMethod(screen, "showContextMenu", Q_ARG(QVariant, QVariant(folder.id)),
                                  Q_ARG(QVariant, QVariant(QPointF(200, 300))));
        // The menu is kept as an object and its opened property watched, since closing it does not
        // have to remove it.
        QObject* menu = screen->findChild<QObject*>("library-item-menu");
        ASSERT_NE(menu, nullptr);
        // opened turns true only when the opening transition has ended, so the picture shows the
        // whole menu.
        BRELT_WAIT_UNTIL(menu->property("opened").toBool());
        snapshot("library-folder-menu" + suffix);
        view->key(Qt::Key_Escape);
        BRELT_WAIT_UNTIL(!menu->property("opened").toBool());
    }
    // The loop ends on dark, so light is put back.
    theme->setThemeName(QStringLiteral("light"));
}

// A received PDF whose page tree points at itself: its thumbnail gives way to the placeholder,
// its preview shows the sentence, another PDF still previews, and the host still closes.
TEST_F(LibraryScreenView, APdfThatNeverFinishesShowsItsSentenceAndHoldsNothing) {
    // Set before anything is rendered, so that the looping file gives up after 1.5 seconds, well
    // inside the 20 second waits below.
    host->setRenderLimitForTesting(std::chrono::milliseconds(1500));
    QDir().mkpath(brelt::test::appDataDir() + "/picked");
    const LibraryItem looping = await(state.importLibraryFile(
        brelt::test::writeCyclicPdf(brelt::test::appDataDir() + "/picked/Looping plan.pdf"),
        "Looping plan.pdf"));
    const LibraryItem plan = await(state.importLibraryFile(
        brelt::test::writePdf(brelt::test::appDataDir() + "/picked/Site plan.pdf", {QSizeF(200, 260)}),
        "Site plan.pdf"));

    // Selecting the item is enough to ask for its thumbnail; no viewer is open yet.
    lib->selectOnly(looping.id);
    BRELT_WAIT_UNTIL_FOR(shown("libraryThumbnailPlaceholder"), 20000);

    QMetaObject::invokeMethod(screen, "preview", Q_ARG(QVariant, QVariant(looping.id)));
    LibraryFileViewerState* viewer = nullptr;
    BRELT_WAIT_UNTIL_FOR((viewer = openViewer()) && !viewer->loading(), 20000);
    const QString sentence =
        QStringLiteral("This PDF is taking too long to preview. Try again or open the original.");
    // Checked on the viewer's state here and on the visible text below, so a sentence that is set
    // but not displayed also fails.
    EXPECT_EQ(viewer->error(), sentence);
    BRELT_WAIT_UNTIL(shown("library-viewer-error"));
    EXPECT_EQ(item("library-viewer-error-text")->property("text").toString(), sentence);
    view->key(Qt::Key_Escape);
    BRELT_WAIT_UNTIL(!openViewer());

    // The good file under the usual limit: on a loaded machine a fresh render process can
    // take longer than the short one to start.
    host->setRenderLimitForTesting(std::chrono::milliseconds(0));
    QMetaObject::invokeMethod(screen, "preview", Q_ARG(QVariant, QVariant(plan.id)));
    BRELT_WAIT_UNTIL_FOR((viewer = openViewer()) && !viewer->loading(), 20000);
    EXPECT_TRUE(viewer->hasVisual()) << viewer->error().toStdString();
    EXPECT_EQ(viewer->pageLabel(), "Page 1 of 1");

    view->key(Qt::Key_Escape);
    BRELT_WAIT_UNTIL(!openViewer());

    // Quitting while the looping file renders again leaves within the host's bound.
    QMetaObject::invokeMethod(screen, "preview", Q_ARG(QVariant, QVariant(looping.id)));
    // Makes sure a render is really under way; otherwise the timing below could measure an idle
    // host.
    BRELT_WAIT_UNTIL(host->pendingRenders() > 0);
    QElapsedTimer shutdown;
    shutdown.start();
    // Destroys the host here instead of in TearDown, while the viewer is still open.
    host.reset();
    // elapsed() is in milliseconds, so the count of shutdownWait is read as milliseconds too.
    EXPECT_LT(shutdown.elapsed(), 5 * host::shutdownWait.count());
}

}  // namespace
