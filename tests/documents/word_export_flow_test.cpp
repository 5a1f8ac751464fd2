/*
 * Checks the export of a document to a .doc file at three depths. The flow tests hand
 * exportWordDocumentWith a set of steps, so that choosing options, saving, recording and showing a
 * message can each succeed, stop or fail on demand. The view tests start the export from QML,
 * operate the real options dialog, and put FakeSaveDialog in place of the platform's. The tests at
 * the end leave the export out and drive SaveFileDialog::platform() itself, then read the written
 * file back. Files land in the test's own data folder, and what the fake was asked for stays in
 * `seen`.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QPointer>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>

#include "documents/word_document_export.h"
#include "records/errors.h"
#include "support/coro.h"
#include "support/qml_harness.h"
#include "support/temp_app_data.h"
#include "support/state_seed.h"
#include "support/view_test.h"

namespace {

// Stands in for the platform's save dialog: answers with a path in the test's folder and
// writes the bytes there, as the platform dialog does, or cancels, or fails.
class FakeSaveDialog : public SaveFileDialog {
public:
    enum class Answer { save, cancel, fail };
    Answer answer = Answer::save;
    // Empty until save() is called, so an empty value proves the export stopped before the dialog.
    std::optional<Request> seen;
    QString savedPath;
    // The name typed over the proposed one; empty keeps the proposal.
    QString typedName;

    QCoro::Task<std::optional<QString>> save(Request request) override {
        // Kept before the answer is chosen, so a cancelled or failed save still shows its request.
        seen = request;
        if (answer == Answer::cancel) co_return std::nullopt;
        if (answer == Answer::fail) throw FileSystemError(QStringLiteral("The file could not be written."));
        // A typed name is used exactly as given; unlike the platform dialog, the fake adds no
        // extension.
        const QString path =
            QDir(brelt::test::appDataDir()).filePath(typedName.isEmpty() ? request.suggestedName : typedName);
        writeWholeFile(path, request.bytes);
        savedPath = path;
        co_return path;
    }
};

struct ExportRun {
    QStringList messages;
    QList<int> durations;
    // Path and name of a download follow each other, so one recorded download makes two entries.
    QStringList recorded;
};

// Runs one export with the given outcomes and returns what it did. The lambdas write into the
// local `run` and the steps point at the caller's dialog, which works because await does not
// return before the export has ended.
ExportRun runExport(FakeSaveDialog& dialog, bool optionsChosen, bool recordFails, QQuickItem* context) {
    ExportRun run;
    WordExportSteps steps;
    steps.saveDialog = &dialog;
    steps.context = context;
    steps.today = QDate(2026, 3, 5);
    // No options means the options dialog was dismissed. A coroutine lambda reads its captures
    // through the closure, so the closure has to outlive the task.
    steps.chooseOptions = [optionsChosen]() -> QCoro::Task<std::optional<WordExportOptions>> {
        if (!optionsChosen) co_return std::nullopt;
        co_return WordExportOptions{};
    };
    steps.recordDownload = [&run, recordFails](QString path, QString name) -> QCoro::Task<void> {
        // A refused record throws before anything is appended, so `recorded` stays empty.
        if (recordFails)
            throw StateError(QStringLiteral("Local data is being reset. Please try again afterwards."));
        run.recorded << path << name;
        co_return;
    };
    steps.showMessage = [&run](QString message, int duration) {
        run.messages << message;
        run.durations << duration;
    };
    // The title holds three characters that Windows bars from file names. They are dropped from
    // the proposal, giving `Q3 siteplan.doc`, while the document keeps the title and only writes
    // the slash as `&#47;`.
    brelt::test::await(
        exportWordDocumentWith(QStringLiteral("Q3: site/plan?"), QStringLiteral("Body"), steps));
    return run;
}

class WordExportFlow : public ::testing::Test {
protected:
    void SetUp() override {
        window.resize(400, 300);
        // Gives the item a place in a shown window; the flow shows its message only while this
        // item is visible, as the hidden-item test below checks.
        context.setParentItem(window.contentItem());
        window.show();
    }
    QQuickWindow window;
    QQuickItem context;
};

TEST_F(WordExportFlow, SavesRecordsAndSaysSo) {
    FakeSaveDialog dialog;
    const ExportRun run = runExport(dialog, true, false, &context);
    ASSERT_TRUE(dialog.seen);
    EXPECT_EQ(dialog.seen->title, QStringLiteral("Download Word document"));
    EXPECT_EQ(dialog.seen->suggestedName, QStringLiteral("Q3 siteplan.doc"));
    EXPECT_EQ(dialog.seen->extensions, QStringList{"doc"});
    EXPECT_FALSE(dialog.seen->bytes.startsWith("\xEF\xBB\xBF"));  // UTF-8 without a byte-order mark
    EXPECT_TRUE(dialog.seen->bytes.contains("Brelt \xC2\xB7 Q3: site&#47;plan?"));
    EXPECT_EQ(run.recorded, (QStringList{dialog.savedPath, "Q3 siteplan.doc"}));
    EXPECT_EQ(run.messages, QStringList{kWordExportSaved});
}

TEST_F(WordExportFlow, ReportsEachOutcome) {
    {
        FakeSaveDialog dialog;
        const ExportRun run = runExport(dialog, true, true, &context);
        // The save comes before the record, so a failed record costs the list entry but not the
        // file, and the message differs from that of a failed save.
        EXPECT_TRUE(QFile::exists(dialog.savedPath)) << "the file stays saved";
        EXPECT_EQ(run.messages, QStringList{kWordExportUnrecorded});
    }
    {
        FakeSaveDialog dialog;
        dialog.answer = FakeSaveDialog::Answer::fail;
        const ExportRun run = runExport(dialog, true, false, &context);
        EXPECT_EQ(run.messages, QStringList{kWordExportFailed});
        EXPECT_EQ(run.durations, QList<int>{4000});
        EXPECT_TRUE(run.recorded.isEmpty());
    }
    // There are two places to stop: without options the save dialog is not asked at all, with
    // options it is asked and cancelled. Neither leaves a message or a record.
    for (const bool optionsChosen : {false, true}) {
        FakeSaveDialog dialog;
        dialog.answer = FakeSaveDialog::Answer::cancel;
        const ExportRun run = runExport(dialog, optionsChosen, false, &context);
        EXPECT_EQ(dialog.seen.has_value(), optionsChosen);
        EXPECT_TRUE(run.messages.isEmpty());
        EXPECT_TRUE(run.recorded.isEmpty());
    }
}

TEST_F(WordExportFlow, ARefusedRecordKeepsTheFileAndSaysSo) {
    PellivaneState state;
    StateSeed::setResetFlags(state, true, false);  // the download list refuses changes
    FakeSaveDialog dialog;
    WordExportSteps steps;
    steps.saveDialog = &dialog;
    steps.context = &context;
    steps.chooseOptions = []() -> QCoro::Task<std::optional<WordExportOptions>> {
        co_return WordExportOptions{};
    };
    // Uses the real state in place of a made-up failure, so the refusal comes from the state's own
    // rules and must still end as `unrecorded`.
    steps.recordDownload = [&state](QString path, QString name) {
        return state.recordStorageDownload(path, name);
    };
    QStringList messages;
    steps.showMessage = [&messages](QString message, int) { messages << message; };
    brelt::test::await(exportWordDocumentWith(QStringLiteral("Plan"), QStringLiteral("x"), steps));
    EXPECT_TRUE(QFile::exists(dialog.savedPath));
    EXPECT_TRUE(state.storageDownloads().isEmpty());
    EXPECT_EQ(messages, QStringList{kWordExportUnrecorded});
}

TEST_F(WordExportFlow, SaysNothingOnceTheScreenIsGone) {
    FakeSaveDialog dialog;
    // Hiding the context item is how the test makes the screen go away. Saving and recording go
    // on; only the message is dropped.
    context.setVisible(false);
    const ExportRun run = runExport(dialog, true, false, &context);
    EXPECT_FALSE(run.recorded.isEmpty());
    EXPECT_TRUE(run.messages.isEmpty());
}

// Searches depth first through visual children, which is how dialog content is found from the
// window's content item, and returns the first match. Hidden items count too, so callers check
// visibility themselves. A null start or no match gives null.
QQuickItem* findItem(QQuickItem* from, const QString& name) {
    if (!from) return nullptr;
    if (from->objectName() == name) return from;
    for (QQuickItem* child : from->childItems())
        if (QQuickItem* hit = findItem(child, name)) return hit;
    return nullptr;
}

// Mouse events use window coordinates, hence the mapping of the item's centre. The item must be
// non-null and at its final place, so callers first wait for an opening popup to settle.
void click(QQuickWindow& window, QQuickItem* item) {
    const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
    QTest::mouseClick(&window, Qt::LeftButton, Qt::NoModifier, centre.toPoint());
}

TEST(WordExportView, OptionsDialogDrivesTheExportToASavedFile) {
    FakeSaveDialog dialog;
    dialog.typedName = QStringLiteral("Site plan for Ana.doc");
    SaveFileDialog::setForTesting(&dialog);
    brelt::test::QmlHarness qml;
    auto* screen = qobject_cast<QQuickItem*>(
        qml.createFromText("import QtQuick\nimport Brelt\nItem {\n  id: root\n"
                           "  function exportNow(state) { WordDocumentExport.exportWordDocument(root, 'Site "
                           "plan', '# Findings\\n- one', state) }\n"
                           "  MessageBar { objectName: 'shellMessageBar' }\n"
                           "}\n"));
    ASSERT_NE(screen, nullptr);
    QQuickWindow window;
    window.resize(1000, 700);
    screen->setParentItem(window.contentItem());
    screen->setSize(QSizeF(1000, 700));
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    // The singleton belongs to the engine, so asking the harness's engine gives the very object
    // that the QML text calls.
    auto* exporter =
        qml.engine().singletonInstance<WordDocumentExport*>(qmlTypeId("Brelt", 1, 0, "WordDocumentExport"));
    ASSERT_NE(exporter, nullptr);
    QSignalSpy messages(exporter, &WordDocumentExport::message);
    PellivaneState state;
    // QML functions take their arguments as QVariant. The state goes in as a pointer, so the
    // download recorded by the export can be read from this same object below.
    QMetaObject::invokeMethod(screen, "exportNow", Q_ARG(QVariant, QVariant::fromValue(&state)));

    QQuickItem* header = nullptr;
    // The condition assigns as well as tests: it polls until the dialog's content exists and
    // leaves the item in `header`.
    ASSERT_TRUE(QTest::qWaitFor([&] { return (header = findItem(window.contentItem(), "previewHeader")); }));
    brelt::test::ViewWindow::waitForItsPopup(header);  // the opening transition
    EXPECT_TRUE(header->isVisible());
    // The labels name the Word-HTML format actually written, and the brand is this program's.
    EXPECT_EQ(header->property("text").toString(), QStringLiteral("Brelt"));
    EXPECT_EQ(findItem(window.contentItem(), "wordExportHeading")->property("text").toString(),
              QStringLiteral("Export document (.doc)"));
    EXPECT_EQ(findItem(window.contentItem(), "previewTitle")->property("text").toString(),
              QStringLiteral("Site plan"));

    // Switching the document header off redraws the preview at once.
    QQuickItem* headerSwitch = findItem(window.contentItem(), "switch-header");
    ASSERT_NE(headerSwitch, nullptr);
    headerSwitch->forceActiveFocus();
    QTest::keyClick(&window, Qt::Key_Space);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !header->isVisible(); }));

    click(window, findItem(window.contentItem(), "wordExportChoose"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return messages.size() == 1; }, 3000));
    EXPECT_EQ(messages.first().at(1).toString(), kWordExportSaved);
    QQuickItem* bar = findItem(window.contentItem(), "shellMessageBar");
    ASSERT_NE(bar, nullptr);
    EXPECT_TRUE(bar->isVisible());
    EXPECT_EQ(bar->property("text").toString(), kWordExportSaved);
    ASSERT_FALSE(dialog.savedPath.isEmpty());
    ASSERT_EQ(state.storageDownloads().size(), 1);
    const boost::json::object record = state.storageDownloads().first().toJson();
    // The recorded name follows the file as saved, not the proposal, which stayed `Site plan.doc`.
    EXPECT_EQ(QString::fromStdString(std::string(record.at("name").as_string())),
              QStringLiteral("Site plan for Ana.doc"));
    EXPECT_EQ(QString::fromStdString(std::string(record.at("path").as_string())), dialog.savedPath);
    ASSERT_TRUE(dialog.seen);
    EXPECT_EQ(dialog.seen->suggestedName, QStringLiteral("Site plan.doc"));

    QFile saved(dialog.savedPath);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    const QString html = QString::fromUtf8(saved.readAll());
    // The quote and bracket make this match the opening tag; the bare class name could also occur
    // in a style rule.
    EXPECT_FALSE(html.contains("document-header\">")) << "the header was switched off";
    EXPECT_TRUE(html.contains("<h1>Findings</h1><p style=\"margin-left:18pt\">• one</p>"));
    SaveFileDialog::setForTesting(nullptr);
    // The window is declared after `qml` and is therefore destroyed first, so the screen is taken
    // out of it beforehand.
    screen->setParentItem(nullptr);
}

TEST(WordExportView, CancelClosesWithoutSaving) {
    FakeSaveDialog dialog;
    SaveFileDialog::setForTesting(&dialog);
    brelt::test::QmlHarness qml;
    auto* screen = qobject_cast<QQuickItem*>(qml.createFromText(
        "import QtQuick\nimport Brelt\nItem {\n  id: root\n"
        "  function exportNow() { WordDocumentExport.exportWordDocument(root, 'T', 'x', null) }\n"
        "}\n"));
    ASSERT_NE(screen, nullptr);
    QQuickWindow window;
    window.resize(1000, 700);
    screen->setParentItem(window.contentItem());
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QMetaObject::invokeMethod(screen, "exportNow");
    QQuickItem* cancel = nullptr;
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return (cancel = findItem(window.contentItem(), "wordExportCancel")); }));
    brelt::test::ViewWindow::waitForItsPopup(cancel);
    click(window, cancel);
    BRELT_WAIT_UNTIL(findItem(window.contentItem(), "wordExportCancel") == nullptr);
    EXPECT_FALSE(dialog.seen.has_value());
    EXPECT_EQ(findItem(window.contentItem(), "wordExportCancel"), nullptr) << "the dialog is gone";
    SaveFileDialog::setForTesting(nullptr);
    screen->setParentItem(nullptr);
}

}  // namespace

namespace {

// The toolkit's own save dialog opens over the window; a cancel gives no path, a chosen
// location gets the bytes.
TEST(PlatformSaveDialog, CancelGivesNothingAndAChosenPathGetsTheBytes) {
    brelt::test::QmlHarness qml;
    auto* screen = qobject_cast<QQuickItem*>(qml.createFromText("import QtQuick\nItem {}\n"));
    ASSERT_NE(screen, nullptr);
    QQuickWindow window;
    window.resize(900, 600);
    screen->setParentItem(window.contentItem());
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // The proposal is a whole path in the documents folder, never one relative to the
    // program's working folder.
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    ASSERT_TRUE(documents.startsWith(brelt::test::appDataDir())) << "HOME points into the test folder";
    ASSERT_TRUE(QDir().mkpath(documents));
    const QString target = QDir(documents).filePath("Report.doc");

    for (const bool accept : {false, true}) {
        SaveFileDialog::Request request;
        request.title = QStringLiteral("Download Word document");
        request.suggestedName = QStringLiteral("Report.doc");
        request.extensions = QStringList{QStringLiteral("doc")};
        request.bytes = "<html>x</html>";
        request.context = screen;
        bool finished = false;
        // Starts with a value, so the cancel round passes only if the dialog really delivers an
        // empty result.
        std::optional<QString> path = QStringLiteral("unset");
        // Connecting instead of awaiting leaves this function free to find and answer the dialog
        // while the save is pending.
        QCoro::connect(SaveFileDialog::platform().save(request), screen, [&](std::optional<QString> chosen) {
            path = chosen;
            finished = true;
        });
        QObject* dialog = nullptr;
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                // Searches QObject children, not visual ones as findItem does, and recognises the
                // dialog by a part of its class name.
                for (QObject* child : window.contentItem()->children())
                    if (QString::fromLatin1(child->metaObject()->className()).contains("FileDialog"))
                        dialog = child;
                return dialog != nullptr;
            },
            2000));
        const QPointer<QObject> shown(dialog);
        if (accept) {
            QMetaObject::invokeMethod(dialog, "accept");  // the proposal as it stands
        } else {
            QMetaObject::invokeMethod(dialog, "reject");
        }
        ASSERT_TRUE(QTest::qWaitFor([&] { return finished; }, 2000));
        if (!accept) {
            EXPECT_FALSE(path.has_value());
            continue;
        }
        ASSERT_TRUE(path.has_value());
        EXPECT_EQ(*path, target);
        QFile written(target);
        ASSERT_TRUE(written.open(QIODevice::ReadOnly));
        EXPECT_EQ(written.readAll(), QByteArray("<html>x</html>"));
        // The next round finds its own chooser, not this one on its way out.
        BRELT_WAIT_UNTIL(!shown || !shown->property("visible").toBool());
    }
    screen->setParentItem(nullptr);
}

}  // namespace

namespace {

// Finds a control to press by its label. Hidden branches are skipped whole, and the `clicked()`
// signal is required so that plain text with the same words, such as a dialog title `Save`, does
// not match. Unlike findItem, it needs a non-null start.
QQuickItem* visibleWithText(QQuickItem* from, const QString& text) {
    if (!from->isVisible()) return nullptr;
    if (from->property("text").toString() == text && from->metaObject()->indexOfSignal("clicked()") >= 0)
        return from;
    for (QQuickItem* child : from->childItems())
        if (QQuickItem* hit = visibleWithText(child, text)) return hit;
    return nullptr;
}

// A name typed into the toolkit's own dialog is the file written, with the type's extension
// added when the name lacks it; the filter names the file's real type.
TEST(PlatformSaveDialog, ATypedNameIsWrittenWithItsExtension) {
    brelt::test::QmlHarness qml;
    auto* screen = qobject_cast<QQuickItem*>(qml.createFromText("import QtQuick\nItem {}\n"));
    ASSERT_NE(screen, nullptr);
    QQuickWindow window;
    window.resize(900, 600);
    screen->setParentItem(window.contentItem());
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    ASSERT_TRUE(QDir().mkpath(documents));

    struct Case {
        QStringList extensions;
        QString suggested;
        QString typed;
        QString written;
        QString filter;
    };
    // `Site notes` lacks the extension and gets `.doc`; `Audit 5.DOC` already has it, as case is
    // ignored; `.v2` is not the json type, so `.json` is added after it. The pdf case names no
    // extensions, so the type comes from the proposed `scan.pdf`.
    const QList<Case> cases{
        {{"doc"}, "Report.doc", "Site notes", "Site notes.doc", "Word document (*.doc)"},
        {{"doc"}, "Report.doc", "Audit 5.DOC", "Audit 5.DOC", "Word document (*.doc)"},
        {{}, "scan.pdf", "Boiler scan", "Boiler scan.pdf", "PDF document (*.pdf)"},
        {{"json"}, "export.json", "my data.v2", "my data.v2.json", "JSON file (*.json)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        SaveFileDialog::Request request;
        request.title = QStringLiteral("Save");
        request.suggestedName = c.suggested;
        request.extensions = c.extensions;
        // Bytes differ per case, so a match when read back shows that this round wrote the file.
        request.bytes = "bytes of " + c.typed.toUtf8();
        request.context = screen;
        bool finished = false;
        std::optional<QString> path;
        QCoro::connect(SaveFileDialog::platform().save(request), screen, [&](std::optional<QString> chosen) {
            path = chosen;
            finished = true;
        });
        QQuickItem* field = nullptr;
        // Waits for the proposal to be in the field; typing earlier could be overwritten when it
        // is filled in.
        BRELT_WAIT_UNTIL((field = findItem(window.contentItem(), "fileNameTextField")) &&
                         field->isVisible() && field->property("text").toString() == c.suggested);
        QObject* dialog = nullptr;
        for (QObject* child : window.contentItem()->children())
            if (QString::fromLatin1(child->metaObject()->className()).contains("FileDialog")) dialog = child;
        ASSERT_NE(dialog, nullptr);
        const QPointer<QObject> shown(dialog);  // it is deleted once answered
        EXPECT_EQ(dialog->property("nameFilters").toStringList(), QStringList{c.filter});
        brelt::test::ViewWindow::waitForItsPopup(field);
        field->forceActiveFocus();
        BRELT_WAIT_UNTIL(field->hasActiveFocus());
        // Selects the whole proposal, so that the first typed character replaces it.
        QTest::keyClick(&window, Qt::Key_A, Qt::ControlModifier);
        // toLatin1() gives 0 for characters outside Latin-1, so typed names in the table have to
        // stay within it.
        for (const QChar ch : c.typed) QTest::keyClick(&window, ch.toLatin1());
        BRELT_WAIT_EQ(field->property("text").toString(), c.typed);
        QQuickItem* saveButton = visibleWithText(window.contentItem(), QStringLiteral("Save"));
        ASSERT_NE(saveButton, nullptr);
        click(window, saveButton);
        BRELT_WAIT_UNTIL(finished);
        ASSERT_TRUE(path.has_value());
        EXPECT_EQ(*path, QDir(documents).filePath(c.written));
        QFile written(QDir(documents).filePath(c.written));
        ASSERT_TRUE(written.open(QIODevice::ReadOnly));
        EXPECT_EQ(written.readAll(), request.bytes);
        // A null pointer means the dialog was deleted; otherwise it must at least be hidden, so
        // the next round does not pick this one up by its class name.
        BRELT_WAIT_UNTIL(!shown || !shown->property("visible").toBool());
    }
    screen->setParentItem(nullptr);
}

}  // namespace
