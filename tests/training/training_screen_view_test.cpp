// The Training page loaded offscreen from the real QML over a real workspace, with stand-ins
// for the save dialog, the browser launcher and the clipboard; any QML warning fails the test.

#include "documents/save_file_dialog.h"
#include "shell/theme.h"
#include "state/app_state.h"
#include "support/clipboard_double.h"
#include "support/coro.h"
#include "support/launcher_double.h"
#include "support/qml_harness.h"
#include "support/state_seed.h"
#include "support/temp_app_data.h"
#include "support/view_test.h"
#include "support/test_helpers.h"
#include "training/training_documents.h"
#include "training/training_screen_state.h"

#include <QDir>

#include <algorithm>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QPdfDocument>

#include <gtest/gtest.h>

namespace {

using brelt::test::await;
using brelt::test::ViewWindow;

// The export test looks for this same address, written out again there, in the saved JSON, so the
// two have to change together.
const QString kAda = QStringLiteral("ada@northfield.example");

// Writes the bytes where the user "chose", as the platform dialog does.
class SaveDialogDouble : public SaveFileDialog {
public:
    // Registers itself as the dialog in use for as long as it lives. The fixture holds one as a
    // member, so each test starts with its own empty list of requests.
    SaveDialogDouble() { SaveFileDialog::setForTesting(this); }
    ~SaveDialogDouble() override { SaveFileDialog::setForTesting(nullptr); }
    QCoro::Task<std::optional<QString>> save(Request request) override {
        // Recorded before the cancel check, so a cancelled save is still counted as a request.
        requests << request;
        if (cancel) co_return std::nullopt;
        // The name typed over the proposed one, when the test types one.
        const QString name = typedNames.isEmpty() ? request.suggestedName : typedNames.takeFirst();
        // Typed names are used up in order, one per save, and once the list is empty the proposed
        // name is taken.
        const QString path = brelt::test::appDataDir() + "/chosen/" + name;
        // Writing a file does not create its folder, so that comes first; mkpath also succeeds
        // when the folder already exists.
        QDir().mkpath(QFileInfo(path).absolutePath());
        writeWholeFile(path, request.bytes);
        co_return path;
    }
    bool cancel = false;
    QStringList typedNames;
    QList<Request> requests;
};

using brelt::test::screenshotDir;

class TrainingView : public ::testing::Test {
protected:
    // The state is fully initialised before the profile and settings are seeded, and all of this
    // happens before a test calls open(), so the page is built over finished data.
    void SetUp() override {
        await(state.initialise());
        StateSeed::setProfile(state, "Ada Byrne", kAda);
        StateSeed::load(state, {{"reduceMotion", true}});
    }
    // A QML singleton belongs to its engine, so the theme is taken from the harness's own engine,
    // the one the page is created in.
    Theme* theme() { return qml.engine().singletonInstance<Theme*>(qmlTypeId("Brelt", 1, 0, "Theme")); }
    // Builds the page from scratch and may be called several times in one test. The dark and
    // textScale fields are read only here, so a test sets them before the call.
    void open(int width = 1320, int height = 900) {
        // The old window goes before its replacement is built. The raw screen and training
        // pointers are stale from here until they are assigned again below.
        view.reset();
        screen = qobject_cast<QQuickItem*>(
            qml.create(QStringLiteral("TrainingScreen"), {{"state", QVariant::fromValue(&state)}}));
        ASSERT_NE(screen, nullptr);
        // With the name "system" the platform setting decides, so the dark flag on the next line
        // picks the colours.
        theme()->setThemeName("system");
        theme()->setPlatformDark(dark);
        theme()->setUserTextScale(textScale);
        // The window comes after the theme calls, so the first layout already uses the requested
        // colours and text size.
        view = std::make_unique<ViewWindow>(screen, width, height);
        // Found by type among the screen's descendants: each screen has its own
        // TrainingScreenState, and a new open() gives a new one.
        training = screen->findChild<TrainingScreenState*>();
        ASSERT_NE(training, nullptr);
        // Progress is loaded asynchronously; without this wait a test could read or change the
        // page before its saved progress is there.
        BRELT_WAIT_UNTIL(training->store().loaded());
    }
    // Scrolls the named item's scrolling page until the item stands inside it and inside the
    // window, then clicks it. The scroll is set again while waiting: a page that is still laying
    // out (a record just saved grows its block) changes its extent under the first move.
    void clickInView(const QString& name) {
        QQuickItem* item = view->needPresent(name);
        QQuickItem* page = nullptr;
        // Takes the nearest Flickable above the item, including types derived from it such as
        // ListView. With none, page stays null and only the window's bounds count.
        for (QQuickItem* p = item->parentItem(); p && !page; p = p->parentItem())
            if (p->inherits("QQuickFlickable")) page = p;
        const auto scrolled = [&] {
            if (page) {
                // A position within the content does not depend on the current scroll, so
                // repeating the calculation does not drift.
                QQuickItem* content = page->property("contentItem").value<QQuickItem*>();
                const QPointF at = item->mapToItem(content, QPointF(0, 0));
                // Never below zero, even when the content is shorter than the page; std::clamp
                // needs an upper bound no smaller than the lower one.
                const double maxY =
                    std::max(0.0, page->property("contentHeight").toDouble() - page->height());
                // Aims to put the item a third of the way down. With a page 900 high and content
                // 2000 high, an item at 1000 scrolls to 700, one at 100 stays at 0 and one at 1900
                // stops at 1100.
                page->setProperty("contentY", std::clamp(at.y() - page->height() / 3, 0.0, maxY));
            }
            brelt::test::processEvents();
            const QRectF box = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
            // Both edges are tested against the page as well as the window, since a page may be
            // smaller than the window and clip the item. An item taller than its page can never
            // pass.
            const bool inPage =
                !page || (item->mapToItem(page, QPointF(0, item->height())).y() <= page->height() &&
                          item->mapToItem(page, QPointF(0, 0)).y() >= 0);
            return inPage && box.top() >= 0 && box.bottom() <= view->window()->height();
        };
        BRELT_WAIT_UNTIL(scrolled());
        view->click(name);
    }
    // Tests poll this rather than read it once, because the message appears only after an
    // asynchronous save has finished.
    QString notice() { return view->property("trainingMessageBar", "text").toString(); }
    void shoot(const QString& name) {
        brelt::test::processEvents();
        // Whatever the screen leaves unpainted shows the theme's canvas instead of the window's
        // default white, which matters most in the dark pictures.
        view->window()->setColor(theme()->canvas());
        view->screenshot(screenshotDir() + "/" + name + ".png");
    }

    bool dark = false;
    double textScale = 1.0;
    // Members are destroyed in reverse order, so the window and the QML engine go before the state
    // that the page points to. Keep state declared above them.
    PellivaneState state;
    brelt::test::QmlHarness qml;
    std::unique_ptr<ViewWindow> view;
    QQuickItem* screen = nullptr;
    TrainingScreenState* training = nullptr;
    SaveDialogDouble saveDialog;
};

// One long journey in which later steps rely on earlier ones: the reviewed step is what the
// reopened page shows, and the edited record is what the export must contain.
TEST_F(TrainingView, ReadSaveRecordExportAndComeBackAfterARestart) {
    open();
    view->need("training-card-coshh");
    EXPECT_EQ(view->text("training-count"), "7 paths");
    clickInView("training-open-coshh");
    BRELT_WAIT_EQ(view->text("training-path-title"), QString("COSHH & hazardous substances"));
    EXPECT_EQ(view->text("training-step-label"), "Step 1 of 5");
    EXPECT_EQ(view->text("training-workbook-section"), "You are on workbook section 1.");

    // Continue marks the current step as reviewed and moves on, which is why the label reads step
    // 2 while the count reads 1.
    clickInView("training-review-continue");
    BRELT_WAIT_EQ(view->text("training-step-label"), QString("Step 2 of 5"));
    BRELT_WAIT_EQ(view->text("training-resources-count"), QString("1 of 5 steps reviewed"));
    view->need("training-reading-coshh-essentials");

    // The workbook, through the save dialog, into the download list under the name it was
    // saved as.
    saveDialog.typedNames = {"coshh notes.pdf", "my learning.json"};
    // Two names are queued above: this save takes the first, and the export further down takes the
    // second.
    clickInView("training-download-workbook");
    BRELT_WAIT_EQ(notice(),
                  QString("PDF saved. It is an introductory learning document, not a certificate."));
    // An ASSERT, because the lines below index into the list and must not run when it is empty.
    ASSERT_EQ(saveDialog.requests.size(), 1);
    EXPECT_EQ(saveDialog.requests[0].suggestedName, "Brelt-coshh-workbook.pdf");
    EXPECT_EQ(saveDialog.requests[0].title, "Save Brelt learning document");
    EXPECT_EQ(saveDialog.requests[0].extensions, QStringList({"pdf"}));
    EXPECT_TRUE(saveDialog.requests[0].bytes.startsWith("%PDF"));
    ASSERT_EQ(state.storageDownloads().size(), 1);
    // The list shows the name from the path the dialog returned, not the suggested one.
    EXPECT_EQ(state.storageDownloads()[0].name, "coshh notes.pdf");

    // Recording an outside course, then editing it.
    clickInView("training-add-record");
    view->need("training-record-dialog");
    EXPECT_EQ(view->text("training-record-issued"), training->todayText());
    // Spaces alone count as no course. The dialog stays open after the error, so the next lines
    // type into the same form.
    view->typeInto("training-record-course", "   ");
    view->click("training-record-save");
    BRELT_WAIT_EQ(view->text("training-record-course-error"), QString("Enter the completed course."));
    view->typeInto("training-record-course", "Working with Hazardous Substances");
    view->typeInto("training-record-provider", "British Safety Council");
    view->click("training-record-save");
    BRELT_WAIT_EQ(notice(), QString("Personal training record saved. It has not been verified by Brelt."));
    BRELT_WAIT_EQ(view->text("training-record-heading"), QString("Working with Hazardous Substances"));
    EXPECT_EQ(view->text("training-add-record"), "Edit personal record");

    clickInView("training-add-record");
    view->need("training-record-dialog");
    // Opening the form again fills it from the saved record, so changing one field keeps the
    // others.
    EXPECT_EQ(view->text("training-record-provider"), "British Safety Council");
    view->typeInto("training-record-reference", "BSC-2291");
    view->click("training-record-save");
    // The notice may still read as it did after the first save, so the store is what proves the
    // edit arrived. The record is tested for presence before it is dereferenced.
    BRELT_WAIT_UNTIL(training->store().progress("coshh").record &&
                     training->store().progress("coshh").record->reference == "BSC-2291");
    view->waitGone("training-record-dialog");

    // The learning record from the catalogue.
    BRELT_WAIT_UNTIL(!training->busy());
    // Goes back only once the save is over, and the export button is on the catalogue, not on the
    // path's page.
    view->click("training-back");
    clickInView("training-export");
    BRELT_WAIT_EQ(
        notice(),
        QString("Learning record exported. Keep the file private; it includes your account email."));
    ASSERT_EQ(saveDialog.requests.size(), 2);
    EXPECT_EQ(saveDialog.requests[1].suggestedName, "Brelt-learning-record.json");
    // The match includes the space after the colon, so it also fixes how the JSON is laid out.
    EXPECT_TRUE(saveDialog.requests[1].bytes.contains("\"account\": \"ada@northfield.example\""));
    EXPECT_TRUE(saveDialog.requests[1].bytes.contains("\"reference\": \"BSC-2291\""));
    ASSERT_EQ(state.storageDownloads().size(), 2);
    EXPECT_EQ(state.storageDownloads()[1].name, "my learning.json");

    // A new screen, as after a restart, reads the same progress.
    view.reset();
    // The state object stays the same; the screen and its TrainingScreenState are new, so the
    // progress has to be read back through the state.
    open();
    BRELT_WAIT_EQ(view->text("training-card-status-coshh"), QString("1 of 5 reviewed"));
    EXPECT_EQ(view->text("training-resume-title"), "Continue COSHH & hazardous substances");
    EXPECT_EQ(view->text("training-resume-subtitle"), "Step 2 of 5 · pick up where you left off");
}

TEST_F(TrainingView, AnOutsidePageOpensOnlyAfterConfirmation) {
    // Both doubles exist before the first click, so nothing the page does can reach the real
    // browser or clipboard.
    brelt::test::LauncherDouble launcher;
    brelt::test::ClipboardDouble clipboard;
    open();
    clickInView("training-open-fire-safety");
    clickInView("training-provider-0");
    view->need("training-external-link-confirmation");
    view->click("training-copy-address");
    ASSERT_EQ(clipboard.copied.size(), 1);
    EXPECT_TRUE(clipboard.copied[0].startsWith("https://"));
    view->need("training-open-browser");  // copying leaves the dialog open
    view->click("training-link-cancel");
    view->waitGone("training-external-link-confirmation");
    BRELT_WAIT_UNTIL(!training->busy());
    // Checked only after the dialog has gone and the work has ended, so a launch that came late
    // would be caught too.
    EXPECT_TRUE(launcher.launched.isEmpty());

    clickInView("training-provider-1");
    clickInView("training-open-browser");
    BRELT_WAIT_EQ(launcher.launched.size(), 1);
    // Button and provider share the index 1, and the expected address comes from the catalogue
    // itself, so editing the catalogue does not break the test.
    EXPECT_EQ(launcher.launched[0].toString(), trainingPath("fire-safety")->providers[1].address);
}

TEST_F(TrainingView, RemovingTheRecordAsksFirstAndKeepsTheReading) {
    open();
    clickInView("training-open-working-at-height");
    // Leaves one reviewed step behind, the reading that has to survive the removal at the end.
    clickInView("training-review-continue");
    BRELT_WAIT_EQ(view->text("training-step-label"), QString("Step 2 of 5"));
    clickInView("training-add-record");
    view->typeInto("training-record-course", "Working at Height");
    view->typeInto("training-record-provider", "British Safety Council");
    view->click("training-record-save");
    view->need("training-remove-record");
    BRELT_WAIT_UNTIL(!training->busy());

    view->waitGone("training-record-dialog");
    // The button is present while disabled, and a click on it then would do nothing, so being
    // visible is not enough.
    BRELT_WAIT_UNTIL(view->property("training-remove-record", "enabled").toBool());
    clickInView("training-remove-record");
    view->click("training-confirm-cancel");
    view->waitGone("training-confirm-dialog");
    BRELT_WAIT_UNTIL(view->property("training-remove-record", "enabled").toBool());
    EXPECT_TRUE(training->hasRecord());
    clickInView("training-remove-record");
    view->click("training-confirm-accept");
    view->waitGone("training-remove-record");
    // "role" is the step Continue marked and "essentials" the one it moved to; removing the record
    // leaves both as they were.
    EXPECT_TRUE(training->store().progress("working-at-height").reviewedStepIds.contains("role"));
    EXPECT_EQ(training->store().progress("working-at-height").lastStepId, QString("essentials"));
}

TEST_F(TrainingView, NarrowPagesUseTheStepPickerAndTheResourcesDialog) {
    textScale = 2.0;
    open(1300, 900);
    clickInView("training-open-manual-handling");
    // 1300 / 2 is below 720: the drop-down instead of the tiles.
    view->need("training-step-picker-manual-handling-0");
    // Set on the theme directly, because textScale is read only in open(). At scale 1 a width of
    // 900 counts as 900, above 720, so the tiles return.
    theme()->setUserTextScale(1.0);
    view->resize(900, 900);
    view->need("training-step-0");
    EXPECT_EQ(view->text("training-back"), "All learning paths");
    EXPECT_EQ(view->text("training-resources-toggle"), "Resources");
    view->click("training-resources-toggle");
    view->need("training-resources-dialog");
    view->click("training-resources-close");
    view->waitGone("training-resources-dialog");
    // Narrower still, the back button's label shortens and the resources button is looked for as
    // an icon.
    view->resize(470, 900);
    EXPECT_EQ(view->text("training-back"), "All paths");
    view->need("training-resources-icon");
}

TEST_F(TrainingView, Screenshots) {
    struct Shot {
        bool dark;
        int width;
        double scale;
        const char* name;
    } shots[] = {
        {false, 1320, 1.0, "light-wide"},           {true, 1320, 1.0, "dark-wide"},
        {false, 760, 1.0, "light-narrow"},          {true, 760, 1.0, "dark-narrow"},
        {false, 1320, 1.5, "light-wide-scale-1.5"}, {true, 760, 1.5, "dark-narrow-scale-1.5"},
    };
    // Each shot rebuilds the page and writes two pictures, for example
    // training-catalogue-light-wide.png and training-path-light-wide.png.
    for (const Shot& shot : shots) {
        SCOPED_TRACE(shot.name);
        dark = shot.dark;
        textScale = shot.scale;
        open(shot.width, 900);
        shoot(QStringLiteral("training-catalogue-") + shot.name);
        clickInView("training-open-coshh");
        view->need("training-path-title");
        shoot(QStringLiteral("training-path-") + shot.name);
    }
    // One page of a guide and of a workbook.
    for (const QString& asset :
         {trainingPath("fire-safety")->guideAsset(), trainingPath("fire-safety")->workbookAsset()}) {
        QFile file(":/" + asset);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        // Declared after the file it reads from, so it is destroyed first and never outlives its
        // device.
        QPdfDocument document;
        document.load(&file);
        ASSERT_EQ(document.status(), QPdfDocument::Status::Ready);
        // Pages count from zero, so index 1 is the second page, as the "-page2" in the file name
        // says.
        QImage page = document.render(1, QSize(850, 1202));
        // The rendered page can have a transparent background, so it is painted over white in a
        // format without alpha before saving.
        QImage shown(page.size(), QImage::Format_RGB32);
        shown.fill(Qt::white);
        // The temporary painter is destroyed at the end of this statement, which finishes the
        // drawing before the image is saved.
        QPainter(&shown).drawImage(0, 0, page);
        EXPECT_TRUE(shown.save(screenshotDir() + "/" + QFileInfo(asset).completeBaseName() + "-page2.png"));
    }
}

}  // namespace
