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

class SaveDialogDouble : public SaveFileDialog {
public:
    SaveDialogDouble() { SaveFileDialog::setForTesting(this); }
    ~SaveDialogDouble() override { SaveFileDialog::setForTesting(nullptr); }
    QCoro::Task<std::optional<QString>> save(Request request) override {
        requests << request;
        std::optional<QString> chosen = answer;
        co_return chosen;
    }
    std::optional<QString> answer;
    QList<Request> requests;
};

QString writeBytes(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return {};
    file.write(bytes);
    return path;
}

QQuickItem* find(QQuickItem* from, const QString& name) {
    if (!from) return nullptr;
    if (from->objectName() == name) return from;
    for (QQuickItem* child : from->childItems())
        if (QQuickItem* hit = find(child, name)) return hit;
    return nullptr;
}

class LibraryScreenView : public ::testing::Test {
protected:
    void SetUp() override {
        await(state.initialise());
        StateSeed::setProfile(state, QStringLiteral("Ada Byrne"), state.profileEmail());
        window.resize(1200, 800);
        host = std::make_unique<host::DesktopServices>(brelt_desktop_channel(), &window, &qml.engine());
        screen = qobject_cast<QQuickItem*>(
            qml.create(QStringLiteral("ReferenceLibraryScreen"), {{"state", QVariant::fromValue(&state)}}));
        ASSERT_NE(screen, nullptr);
        screen->setParentItem(window.contentItem());
        screen->setSize(QSizeF(1200, 800));
        QObject::connect(&window, &QWindow::widthChanged, screen, [this](int w) { screen->setWidth(w); });
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        lib = screen->findChild<ReferenceLibraryScreenState*>();
        ASSERT_NE(lib, nullptr);
    }
    void TearDown() override {
        if (screen) screen->setParentItem(nullptr);
        host.reset();
    }

    QQuickItem* item(const QString& name) { return find(window.contentItem(), name); }
    QQuickItem* overlayItem(const QString& name) { return find(window.contentItem(), name); }
    void click(QQuickItem* target) {
        ASSERT_NE(target, nullptr);
        const QPointF centre = target->mapToScene(QPointF(target->width() / 2, target->height() / 2));
        QTest::mouseClick(&window, Qt::LeftButton, Qt::NoModifier, centre.toPoint());
        QTest::qWait(20);
    }
    // Shown, inside the window, and done moving (the details panel slides open).
    bool settled(QQuickItem* target) {
        if (!target || !target->isVisible()) return false;
        const QRectF box = target->mapRectToScene(QRectF(0, 0, target->width(), target->height()));
        if (box.right() > window.width() + 0.5) return false;
        QTest::qWait(50);
        return target->mapRectToScene(QRectF(0, 0, target->width(), target->height())) == box;
    }
    // A picture of the window for a person to look at, in the build folder.
    void snapshot(const QString& name) {
        QTest::qWait(400);
        const QString dir = QStringLiteral(BRELT_BIN_DIR "/../screenshots");
        QDir().mkpath(dir);
        const QImage image = window.grabWindow();
        ASSERT_FALSE(image.isNull());
        EXPECT_TRUE(image.save(dir + "/" + name + ".png"));
    }
    void typeText(const QString& text) {
        for (const QChar c : text) QTest::keyClick(&window, c.toLatin1());
    }
    QString notice() { return item("libraryMessageBar")->property("text").toString(); }
    bool waitNotice(const QString& text) {
        return QTest::qWaitFor([&] { return notice() == text && item("libraryMessageBar")->isVisible(); },
                               10000);
    }
    QString outside(const QString& name, const QByteArray& bytes) {
        return writeBytes(brelt::test::appDataDir() + "/picked/" + name, bytes);
    }
    const LibraryItem* named(const QString& name) {
        for (const LibraryItem& i : state.libraryItems())
            if (i.name == name) return &i;
        return nullptr;
    }

    brelt::test::QmlHarness qml;
    QQuickWindow window;
    PellivaneState state;
    std::unique_ptr<host::DesktopServices> host;
    QQuickItem* screen = nullptr;
    ReferenceLibraryScreenState* lib = nullptr;
};

TEST_F(LibraryScreenView, UploadPreviewFolderMoveRenameCopyDeleteAndDrop) {
    // The empty Library offers the first upload.
    QQuickItem* empty = item("library-empty-action");
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->property("text").toString(), "Upload your first file");

    QDir().mkpath(brelt::test::appDataDir() + "/picked");
    const QString pdf = brelt::test::writePdf(brelt::test::appDataDir() + "/picked/Site plan.pdf",
                                              {QSizeF(200, 260), QSizeF(200, 260), QSizeF(200, 260)});
    const QString docx =
        outside("Method statement.docx",
                brelt::test::docxWithBody(
                    "<w:p><w:pPr><w:pStyle w:val=\"Heading1\"/></w:pPr><w:r><w:t>Scope</w:t></w:r></w:p>"
                    "<w:tbl><w:tr><w:tc>" +
                    brelt::test::paragraph("Hazard") + "</w:tc><w:tc>" + brelt::test::paragraph("Control") +
                    "</w:tc></w:tr></w:tbl>"));
    const QString txt = outside("notes.txt", "Site notes\nline two\n");
    brelt::test::OpenFileDialogDouble chooser({{pdf, docx, txt}});
    click(empty);
    ASSERT_TRUE(waitNotice("3 files added.")) << notice().toStdString();
    ASSERT_EQ(state.libraryItems().size(), 3);
    ASSERT_EQ(chooser.requests.size(), 1);
    EXPECT_TRUE(chooser.requests.first().multiple);

    // At 1,200 wide selecting the .docx opens its details, whose primary action previews it.
    const LibraryItem* doc = named("Method statement.docx");
    ASSERT_NE(doc, nullptr);
    click(item("library-row-" + doc->id));
    const bool opened = QTest::qWaitFor([&] { return settled(item("library-primary-action")); });
    snapshot("library-details-debug");
    ASSERT_TRUE(opened);
    EXPECT_EQ(item("library-details-heading")->property("text").toString(), "File details");
    EXPECT_EQ(item("library-primary-action")->property("text").toString(), "Preview document");
    click(item("library-primary-action"));
    LibraryFileViewerState* viewer = nullptr;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            viewer = window.contentItem()->findChild<LibraryFileViewerState*>();
            return viewer && !viewer->loading();
        },
        10000));
    snapshot("library-viewer-docx");
    EXPECT_EQ(viewer->error(), "") << viewer->item().value("path").toString().toStdString() << " keys "
                                   << viewer->item().keys().join(",").toStdString() << " managed "
                                   << state.storage().isManagedLibraryPath(*doc->path) << " state "
                                   << (viewer->state() != nullptr);
    QQuickItem* reading = item("library-reading-view");
    ASSERT_TRUE(reading && reading->isVisible());
    const QVariantList blocks = viewer->blocks();
    ASSERT_GE(blocks.size(), 2);
    EXPECT_EQ(blocks[0].toMap().value("text").toString(), "Scope");
    EXPECT_EQ(blocks[0].toMap().value("level").toInt(), 1);
    EXPECT_EQ(blocks[1].toMap().value("columns").toInt(), 2);
    click(item("library-preview-close"));
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return !window.contentItem()->findChild<LibraryFileViewerState*>(); }, 5000));

    // The PDF: its thumbnail from the host, then its preview paged with Page Down.
    const LibraryItem* plan = named("Site plan.pdf");
    ASSERT_NE(plan, nullptr);
    click(item("library-row-" + plan->id));
    const bool thumbnailShown = QTest::qWaitFor(
        [&] {
            QQuickItem* picture = item("libraryThumbnailPicture");
            return picture && picture->isVisible();
        },
        20000);
    snapshot("library-wide-details-pdf");
    ASSERT_TRUE(thumbnailShown);
    click(item("library-primary-action"));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            viewer = window.contentItem()->findChild<LibraryFileViewerState*>();
            return viewer && !viewer->loading() && viewer->hasVisual();
        },
        20000));
    EXPECT_EQ(viewer->pageLabel(), "Page 1 of 3");
    snapshot("library-viewer-pdf");
    EXPECT_FALSE(viewer->canGoBack());
    QTest::keyClick(&window, Qt::Key_PageDown);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !viewer->loading() && viewer->page() == 1; }, 20000));
    EXPECT_EQ(viewer->pageLabel(), "Page 2 of 3");
    viewer->zoom(1.25);
    EXPECT_EQ(viewer->scaleLabel(), "125%");
    click(item("library-preview-close"));
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return !window.contentItem()->findChild<LibraryFileViewerState*>(); }, 5000));

    // New folder "Site A", then the PDF moved into it.
    click(item("library-new-folder"));
    QQuickItem* field = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] { return (field = item("library-name-field")) != nullptr; }));
    typeText("Site A");
    QTest::keyClick(&window, Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return named("Site A") != nullptr; }, 5000));
    const QString folderId = named("Site A")->id;
    EXPECT_EQ(lib->moveDestinations({plan->id}).size(), 1);
    lib->move({plan->id}, folderId);
    ASSERT_TRUE(QTest::qWaitFor([&] { return named("Site plan.pdf")->parentId == folderId; }, 5000));
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return state.undoController()->pendingLabel() == QStringLiteral("Moved 1 item"); }, 5000))
        << state.undoController()->pendingLabel().toStdString();

    // Open "Site A" from the directory; F2 renames the row, with undo offered.
    click(item("library-folder-" + folderId));
    ASSERT_TRUE(QTest::qWaitFor([&] { return lib->headingText() == "Site A"; }));
    QQuickItem* row = item("library-row-" + named("Site plan.pdf")->id);
    ASSERT_NE(row, nullptr);
    click(row);
    QTest::keyClick(&window, Qt::Key_F2);
    ASSERT_TRUE(QTest::qWaitFor([&] { return item("library-name-field") != nullptr; }));
    QTest::keyClick(&window, Qt::Key_A, Qt::ControlModifier);
    typeText("Site plan rev 2.pdf");
    QTest::keyClick(&window, Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return named("Site plan rev 2.pdf") != nullptr; }, 5000));
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            return state.undoController()->pendingLabel() ==
                   QStringLiteral("Renamed to \u201CSite plan rev 2.pdf\u201D");
        },
        5000))
        << state.undoController()->pendingLabel().toStdString();

    // "Save a copy" through the save dialog, recorded in the download list.
    SaveDialogDouble saver;
    saver.answer = brelt::test::appDataDir() + "/exports/Site plan rev 2.pdf";
    lib->saveCopy(named("Site plan rev 2.pdf")->id, screen);
    ASSERT_TRUE(waitNotice("A copy of Site plan rev 2.pdf was saved."));
    EXPECT_TRUE(QFileInfo(*saver.answer).isFile()) << saver.answer->toStdString();
    EXPECT_EQ(saver.requests.first().title, "Save a copy");
    EXPECT_EQ(state.storageDownloads().size(), 1);

    // Delete to Recovery, with undo.
    lib->remove({named("Site plan rev 2.pdf")->id});
    ASSERT_TRUE(QTest::qWaitFor([&] { return named("Site plan rev 2.pdf") == nullptr; }, 5000));
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return state.undoController()->pendingLabel() == QStringLiteral("Moved 1 item to Recovery"); },
        5000))
        << state.undoController()->pendingLabel().toStdString();
    ASSERT_TRUE(await(state.undoController()->undo(state.undoController()->pending())));
    ASSERT_TRUE(QTest::qWaitFor([&] { return named("Site plan rev 2.pdf") != nullptr; }, 5000));

    // A dropped file and folder; nothing while the move dialog is open.
    const QString dropped = outside("dropped.txt", "dropped");
    const QString folder = brelt::test::appDataDir() + "/picked/a folder";
    QDir().mkpath(folder);
    const auto before = state.libraryItems().size();
    QMetaObject::invokeMethod(screen, "move", Q_ARG(QVariant, QVariant(QStringList{named("notes.txt")->id})));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return window.contentItem()->findChild<QObject*>("library-move-dialog") != nullptr; }));
    emit DesktopServices::droppedFiles()->filesDropped({dropped});
    QTest::qWait(200);
    EXPECT_EQ(state.libraryItems().size(), before);
    QTest::keyClick(&window, Qt::Key_Escape);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return window.contentItem()->findChild<QObject*>("library-move-dialog") == nullptr; }, 5000));
    emit DesktopServices::droppedFiles()->filesDropped({dropped, folder});
    ASSERT_TRUE(waitNotice("1 file added. 1 could not be added. Drop files, not folders."));
    EXPECT_EQ(state.libraryItems().size(), before + 1);
    EXPECT_EQ(named("dropped.txt")->parentId, folderId);
}

TEST_F(LibraryScreenView, NarrowWindowsAndLargeTextBrowseFolders) {
    window.resize(1000, 800);
    QTest::qWait(50);
    EXPECT_TRUE(item("library-directory")->isVisible());
    EXPECT_FALSE(item("library-browse-folders")->isVisible());
    auto* theme = qml.engine().singletonInstance<ThemeData*>(qmlTypeId("Brelt", 1, 0, "Theme"));
    ASSERT_NE(theme, nullptr);
    theme->setUserTextScale(1.5);
    QTest::qWait(50);
    EXPECT_FALSE(item("library-directory")->isVisible());
    EXPECT_TRUE(item("library-browse-folders")->isVisible());
    EXPECT_TRUE(item("library-compact-search")->isVisible());
    snapshot("library-narrow-large-text");
    click(item("library-browse-folders"));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return window.contentItem()->findChild<QObject*>("library-browse-dialog") != nullptr; }));
    theme->setUserTextScale(1.0);
}

// Pictures of the screen and the viewer in both themes, for a person to look at.
TEST_F(LibraryScreenView, ScreenshotsLightAndDark) {
    auto* theme = qml.engine().singletonInstance<ThemeData*>(qmlTypeId("Brelt", 1, 0, "Theme"));
    ASSERT_NE(theme, nullptr);
    QDir().mkpath(brelt::test::appDataDir() + "/picked");
    const QString pdf =
        brelt::test::writePdf(brelt::test::appDataDir() + "/picked/Fire door survey.pdf", {QSizeF(200, 260)});
    const LibraryItem folder = [&] {
        await(state.libraryState().createLibraryFolder("Site A", std::nullopt));
        return *named("Site A");
    }();
    const LibraryItem survey = await(state.importLibraryFile(pdf, "Fire door survey.pdf", folder.id));
    const LibraryItem notes =
        await(state.importLibraryFile(outside("notes.txt", "Site notes\nline two\n"), "Risk notes.txt"));
    const LibraryItem gone = await(state.importLibraryFile(outside("gone.txt", "x"), "Vanished report.txt"));
    QFile::remove(*gone.path);
    for (const char* themeName : {"light", "dark"}) {
        theme->setThemeName(QString::fromLatin1(themeName));
        const QString suffix = QStringLiteral("-") + QString::fromLatin1(themeName);
        window.resize(1280, 800);
        lib->selectOnly(survey.id);
        EXPECT_TRUE(QTest::qWaitFor(
            [&] { return item("libraryThumbnailPicture") && item("libraryThumbnailPicture")->isVisible(); },
            20000));
        snapshot("library-wide" + suffix);
        for (const LibraryItem& shown : {survey, notes, gone}) {
            QMetaObject::invokeMethod(screen, "preview", Q_ARG(QVariant, QVariant(shown.id)));
            LibraryFileViewerState* viewer = nullptr;
            ASSERT_TRUE(QTest::qWaitFor(
                [&] {
                    viewer = window.contentItem()->findChild<LibraryFileViewerState*>();
                    return viewer && !viewer->loading();
                },
                20000));
            if (shown.id == gone.id) {
                EXPECT_EQ(viewer->error(),
                          "This file is not available on this device. Download a local copy or restore it "
                          "from Sync "
                          "& Backup.");
            }
            snapshot("library-viewer-" + QFileInfo(shown.name).suffix() +
                     (shown.id == gone.id ? "-error" : "") + suffix);
            QTest::keyClick(&window, Qt::Key_Escape);
            ASSERT_TRUE(QTest::qWaitFor(
                [&] { return !window.contentItem()->findChild<LibraryFileViewerState*>(); }, 5000));
        }
        window.resize(640, 800);
        snapshot("library-narrow" + suffix);
        // The details as a dialog, and an item's context menu, on a narrow window.
        QMetaObject::invokeMethod(screen, "showDetails", Q_ARG(QVariant, QVariant(notes.id)));
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return window.contentItem()->findChild<QObject*>("library-details-dialog") != nullptr; }));
        snapshot("library-details-dialog" + suffix);
        QTest::keyClick(&window, Qt::Key_Escape);
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return window.contentItem()->findChild<QObject*>("library-details-dialog") == nullptr; },
            5000));
        QMetaObject::invokeMethod(screen, "showContextMenu", Q_ARG(QVariant, QVariant(folder.id)),
                                  Q_ARG(QVariant, QVariant(QPointF(200, 300))));
        QObject* menu = screen->findChild<QObject*>("library-item-menu");
        ASSERT_NE(menu, nullptr);
        ASSERT_TRUE(QTest::qWaitFor([&] { return menu->property("opened").toBool(); }));
        snapshot("library-folder-menu" + suffix);
        QTest::keyClick(&window, Qt::Key_Escape);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !menu->property("opened").toBool(); }));
    }
    theme->setThemeName(QStringLiteral("light"));
}

// A received PDF whose page tree points at itself: its thumbnail gives way to the placeholder,
// its preview shows the sentence, another PDF still previews, and the host still closes.
TEST_F(LibraryScreenView, APdfThatNeverFinishesShowsItsSentenceAndHoldsNothing) {
    host->setRenderLimitForTesting(std::chrono::milliseconds(1500));
    QDir().mkpath(brelt::test::appDataDir() + "/picked");
    const LibraryItem looping = await(state.importLibraryFile(
        brelt::test::writeCyclicPdf(brelt::test::appDataDir() + "/picked/Looping plan.pdf"),
        "Looping plan.pdf"));
    const LibraryItem plan = await(state.importLibraryFile(
        brelt::test::writePdf(brelt::test::appDataDir() + "/picked/Site plan.pdf", {QSizeF(200, 260)}),
        "Site plan.pdf"));

    lib->selectOnly(looping.id);
    BRELT_WAIT_UNTIL_FOR(
        item("libraryThumbnailPlaceholder") && item("libraryThumbnailPlaceholder")->isVisible(), 20000);

    QMetaObject::invokeMethod(screen, "preview", Q_ARG(QVariant, QVariant(looping.id)));
    LibraryFileViewerState* viewer = nullptr;
    BRELT_WAIT_UNTIL_FOR(
        (viewer = window.contentItem()->findChild<LibraryFileViewerState*>()) && !viewer->loading(), 20000);
    const QString sentence =
        QStringLiteral("This PDF is taking too long to preview. Try again or open the original.");
    EXPECT_EQ(viewer->error(), sentence);
    BRELT_WAIT_UNTIL(item("library-viewer-error") && item("library-viewer-error")->isVisible());
    EXPECT_EQ(item("library-viewer-error-text")->property("text").toString(), sentence);
    QTest::keyClick(&window, Qt::Key_Escape);
    BRELT_WAIT_UNTIL(!window.contentItem()->findChild<LibraryFileViewerState*>());

    // The good file under the usual limit: on a loaded machine a fresh render process can
    // take longer than the short one to start.
    host->setRenderLimitForTesting(std::chrono::milliseconds(0));
    QMetaObject::invokeMethod(screen, "preview", Q_ARG(QVariant, QVariant(plan.id)));
    BRELT_WAIT_UNTIL_FOR(
        (viewer = window.contentItem()->findChild<LibraryFileViewerState*>()) && !viewer->loading(), 20000);
    EXPECT_TRUE(viewer->hasVisual()) << viewer->error().toStdString();
    EXPECT_EQ(viewer->pageLabel(), "Page 1 of 1");

    QTest::keyClick(&window, Qt::Key_Escape);
    BRELT_WAIT_UNTIL(!window.contentItem()->findChild<LibraryFileViewerState*>());

    // Quitting while the looping file renders again leaves within the host's bound.
    QMetaObject::invokeMethod(screen, "preview", Q_ARG(QVariant, QVariant(looping.id)));
    BRELT_WAIT_UNTIL(host->pendingRenders() > 0);
    QElapsedTimer shutdown;
    shutdown.start();
    host.reset();
    EXPECT_LT(shutdown.elapsed(), 5 * host::shutdownWait.count());
}

}  // namespace
