// The editor's bridge without a web view: messages go in through handle, scripts for the
// page come out through a sink of ours.

#include <gtest/gtest.h>

#include "support/view_test.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QSet>
#include <QTest>

#include "docx_package.h"
#include "documents/save_file_dialog.h"
#include "documents/word_editor.h"
#include "platform/open_file_dialog.h"
#include "records/errors.h"
#include "core/serial_queue.h"
#include "support/coro.h"
#include "support/qml_harness.h"

using brelt::test::await;

namespace {

// Takes the place of the save dialog and finishes at once with answer, where no value means that
// the user cancelled. Requests are recorded first, so a test can check what the editor asked for,
// or that it did not ask.
class FakeSaveDialog : public SaveFileDialog {
public:
    std::optional<QString> answer;
    QList<Request> requests;
    QCoro::Task<std::optional<QString>> save(Request request) override {
        requests.append(request);
        co_return answer;
    }
};

// The same for choosing a file. The interface returns a list, so a cancelled choice becomes an
// empty one.
class FakeChooser : public OpenFileDialog {
public:
    std::optional<QString> answer;
    QList<Request> requests;
    QCoro::Task<QStringList> open(Request request) override {
        requests.append(request);
        co_return answer ? QStringList{*answer} : QStringList{};
    }
};

// An editor state with its surroundings replaced by plain members: scripts collects what would run
// in the page, saved what would be stored, and closes counts the requests to close. The lambdas
// hold this, so a Bridge has to stay where it was built. Unless a test sets gate or failWith, each
// save succeeds at once.
struct Bridge {
    WordEditorState state;
    QStringList scripts;
    // Filled when a save starts, before it waits or fails, so held and failed saves count too.
    QList<boost::json::object> saved;
    std::shared_ptr<PendingResult<void>> gate;  // while set, saves wait for it
    // Read only after the gate has opened, so the outcome of a held save can still be chosen while
    // it waits.
    std::optional<QString> failWith;
    int closes = 0;

    Bridge() {
        QObject::connect(&state, &WordEditorState::scriptRequested,
                         [this](const QString& s) { scripts << s; });
        QObject::connect(&state, &WordEditorState::closeRequested, [this] { ++closes; });
        // The slash, colon and question mark are there for the export test, whose suggested file
        // name must not contain them.
        state.setTitle("Site a/b: plan?");
        state.setPlainText("Hello");
        state.setOnSave([this](boost::json::object map) -> QCoro::Task<void> {
            saved.append(map);
            // The local copy keeps the pending result alive for this coroutine after a test has
            // cleared the member.
            if (auto waiting = gate) co_await *waiting;
            if (failWith) throw StateError(*failWith);
        });
    }
    // Initialising comes first and the report of a loaded page second; scripts are sent only after
    // both. A failing ASSERT_TRUE leaves this function but not the test that called it, which then
    // goes on with a page that was not reported as loaded.
    void open() {
        await(state.initializeAndWait());
        ASSERT_TRUE(state.ready()) << state.failureText().toStdString();
        state.pageLoaded(true);
    }
    // Returns when the message has been dealt with, its save included, so results can be checked
    // on the next line. While a gate is set this would wait for good, so those tests call handle
    // directly and open the gate themselves.
    void send(const QString& json) { await(state.handleAndWait(json)); }
    // Keeps the order in which the scripts were sent, so the result can be compared as a list.
    QStringList scriptsStarting(const QString& prefix) const {
        QStringList out;
        for (const QString& s : scripts)
            if (s.startsWith(prefix)) out << s;
        return out;
    }
};

// The html goes into the JSON unescaped, so it must not contain double quotes or backslashes.
QString change(int revision, const QString& html = "<p>x</p>") {
    return QStringLiteral(R"({"type":"change","revision":%1,"data":{"html":"%2","plain":"x","settings":{}}})")
        .arg(revision)
        .arg(html);
}

// A page may report ready more than once and gets a load script each time. The script is compared
// as exact text: title and readOnly follow the keys of the stored document, and the try block
// reports a failing load as an editorFatal message, the type that stops the editor.
TEST(WordEditorBridge, ReadyLoadsTheStartingDocumentWithTitleAndReadOnly) {
    Bridge bridge;
    bridge.state.setDocument(
        boost::json::parse(R"({"html":"<p>Hello</p>","settings":{"size":"Letter"}})").as_object());
    bridge.state.setReadOnly(true);
    bridge.open();
    bridge.send(R"({"type":"ready"})");
    bridge.send(R"({"type":"ready"})");
    ASSERT_EQ(bridge.scripts.size(), 2);
    EXPECT_EQ(
        bridge.scripts[0],
        QString(
            R"(try { editor.load({"html":"<p>Hello</p>","settings":{"size":"Letter"},"title":"Site a/b: plan?",)"
            R"("readOnly":true}); } catch(e) { post("editorFatal", {message:String(e), stack:String(e && )"
            R"(e.stack || "")}); })"));
}

// Uses initializeAndWait and not open, because open would also report the page as loaded. A script
// sent at this point would have no page to run in, so ready goes unanswered.
TEST(WordEditorBridge, NoScriptReachesAPageThatHasNotLoaded) {
    Bridge bridge;
    await(bridge.state.initializeAndWait());
    bridge.send(R"({"type":"ready"})");
    EXPECT_TRUE(bridge.scripts.isEmpty());
}

// Saves run one at a time. Revision 4 is held at the gate while 5 queues behind it; after the
// release both are stored in order, but only 5 is acknowledged, since 4 is out of date by then.
TEST(WordEditorBridge, QuickChangesSaveInOrderAndOnlyTheNewestIsAcknowledged) {
    Bridge bridge;
    bridge.open();
    bridge.gate = std::make_shared<PendingResult<void>>();
    bridge.state.handle(change(4, "<p>four</p>"));
    bridge.state.handle(change(5, "<p>five</p>"));
    EXPECT_EQ(bridge.saved.size(), 1u) << "the second save waits for the first";
    // The count includes the waiting save as well as the running one.
    EXPECT_EQ(bridge.state.saveCount(), 2);
    // The member is cleared before the release, so the second save, whose handler starts later,
    // finds no gate to wait for.
    auto gate = std::exchange(bridge.gate, nullptr);
    gate->setValue();
    BRELT_WAIT_EQ(bridge.saved.size(), 2);
    BRELT_WAIT_EQ(bridge.scriptsStarting("editor.saved").size(), 1);
    EXPECT_EQ(bridge.saved[0].at("html"), "<p>four</p>");
    EXPECT_EQ(bridge.saved[1].at("html"), "<p>five</p>");
    EXPECT_EQ(bridge.scriptsStarting("editor.saved"), QStringList{"editor.saved(null, 5)"});
}

// A failure sends two scripts: editor.saved gets a fixed sentence with the revision, and a notice
// shows the error's own message. The queue must not stay blocked afterwards, so the next change is
// stored and acknowledged as usual.
TEST(WordEditorBridge, AFailingSaveTellsThePageAndShowsTheSentenceAndLaterSavesGoOn) {
    Bridge bridge;
    bridge.open();
    bridge.failWith = "Storage is not ready. Keep this editor open and retry.";
    bridge.send(change(3));
    EXPECT_EQ(bridge.scripts,
              (QStringList{R"(editor.saved("Could not save. Retry or export a copy before leaving.", 3))",
                           R"(notice("Storage is not ready. Keep this editor open and retry."))"}));
    bridge.failWith.reset();
    bridge.scripts.clear();
    bridge.send(change(4));
    EXPECT_EQ(bridge.scripts, QStringList{"editor.saved(null, 4)"});
    // Two, because the failed attempt was recorded before it threw.
    EXPECT_EQ(bridge.saved.size(), 2u);
}

// A change from a read-only editor is dropped silently, neither stored nor acknowledged. Close
// skips the save and goes straight to the close request.
TEST(WordEditorBridge, ReadOnlyStoresNothingAndClosesAtOnce) {
    Bridge bridge;
    bridge.state.setReadOnly(true);
    bridge.open();
    bridge.send(change(1));
    EXPECT_TRUE(bridge.saved.isEmpty());
    EXPECT_TRUE(bridge.scripts.isEmpty());
    bridge.send(R"({"type":"close","data":{"html":""}})");
    EXPECT_EQ(bridge.closes, 1);
    EXPECT_TRUE(bridge.saved.isEmpty());
}

// Close saves first and asks to close only when that save has ended. While the gate holds it,
// closing is true and a second close message is ignored together with its content.
TEST(WordEditorBridge, CloseSentTwiceSavesOnceAndClosesOnce) {
    Bridge bridge;
    bridge.open();
    bridge.gate = std::make_shared<PendingResult<void>>();
    bridge.state.handle(R"({"type":"close","data":{"html":"<p>a</p>"}})");
    EXPECT_TRUE(bridge.state.closing());
    bridge.state.handle(R"({"type":"close","data":{"html":"<p>b</p>"}})");
    // The exchange empties the member, and the pointer it returns keeps the result alive while
    // setValue runs.
    std::exchange(bridge.gate, nullptr)->setValue();
    BRELT_WAIT_EQ(bridge.closes, 1);
    EXPECT_EQ(bridge.saved.size(), 1u);
    EXPECT_FALSE(bridge.state.closing());
    // A close message has no revision, so null takes its place in the acknowledgement.
    EXPECT_EQ(bridge.scripts, QStringList{"editor.saved(null, null)"});
    // Nothing is handled after closing.
    bridge.send(change(9));
    EXPECT_EQ(bridge.saved.size(), 1u);
}

// Closing after a failed save would lose the text. No close is requested, closing returns to false
// so that another attempt is possible, and the reason is shown as a notice.
TEST(WordEditorBridge, AFailedCloseKeepsTheEditorOpen) {
    Bridge bridge;
    bridge.open();
    bridge.failWith = "This Job is read-only.";
    bridge.send(R"({"type":"close","data":{}})");
    EXPECT_EQ(bridge.closes, 0);
    EXPECT_FALSE(bridge.state.closing());
    EXPECT_TRUE(bridge.scripts.contains(R"(notice("This Job is read-only."))"));
}

// A fatal message locks saving, takes ready back and puts the page's message below a fixed text.
// The stack it sends is not part of what the user sees.
TEST(WordEditorBridge, AFatalPageErrorStopsTheEditorAndLocksSaving) {
    Bridge bridge;
    bridge.open();
    bridge.send(R"({"type":"editorFatal","message":"boom","stack":"at x"})");
    EXPECT_TRUE(bridge.state.locked());
    EXPECT_FALSE(bridge.state.ready());
    EXPECT_EQ(bridge.state.failureText(), kEditorStopped + "\n\nboom");
    try {
        // Called directly and not through a message, which shows that the lock is checked on the
        // way into save and not only when messages are handled. The save handler is not reached.
        await(bridge.state.save(boost::json::object{}, 1));
        ADD_FAILURE() << "saved while locked";
    } catch (const StateError& error) {
        EXPECT_EQ(error.message(), kEditorLocked);
    }
    EXPECT_TRUE(bridge.saved.isEmpty());
    // Stopped: a back request closes at once.
    bridge.state.backRequested();
    EXPECT_EQ(bridge.closes, 1);

    // An editorError message stops the editor in the same way, and a fixed text fills in when it
    // brings no message.
    Bridge unnamed;
    unnamed.open();
    unnamed.send(R"({"type":"editorError"})");
    EXPECT_EQ(unnamed.state.failureText(), kEditorStopped + "\n\nUnknown editor error");
}

// Input that is not a known message is passed over in silence, while a known type with bad
// contents is answered with a notice. Neither kind may save, close or open a dialog.
TEST(WordEditorBridge, InvalidMessagesAreIgnoredOrAnsweredWithASentence) {
    Bridge bridge;
    FakeSaveDialog dialog;
    // The replacement is global but dialog is a local, so it is set back to nullptr at the end.
    // Otherwise later tests would be left with a dangling pointer.
    SaveFileDialog::setForTesting(&dialog);
    bridge.open();
    for (const char* ignored : {"hello", "[1,2]", "{\"type\":\"unknown\"}", "{\"no\":\"type\"}", "{"})
        bridge.send(ignored);
    bridge.state.handle(QVariant(42));
    EXPECT_TRUE(bridge.scripts.isEmpty());

    struct Bad {
        const char* message;
        QString notice;
    };
    // The data must be an object, so text, a list, null and a missing key are all refused. A
    // revision must be a whole number and pages must be a list.
    const Bad cases[] = {
        {R"({"type":"change","revision":1,"data":"<p>x</p>"})", kEditorInvalidPayload},
        {R"({"type":"change","revision":1})", kEditorInvalidPayload},
        {R"({"type":"change","revision":4.5,"data":{}})", kEditorInvalidRevision},
        {R"({"type":"close","data":[]})", kEditorInvalidPayload},
        {R"({"type":"export","data":null,"pages":[]})", kEditorInvalidPayload},
        {R"({"type":"export","data":{},"pages":"<p>x</p>"})", kEditorInvalidPages},
    };
    for (const Bad& bad : cases) {
        bridge.scripts.clear();
        bridge.send(bad.message);
        EXPECT_EQ(bridge.scripts, QStringList{"notice(\"" + bad.notice + "\")"}) << bad.message;
    }
    EXPECT_TRUE(bridge.saved.isEmpty());
    EXPECT_TRUE(dialog.requests.isEmpty()) << "payloads are checked before any dialog opens";
    EXPECT_EQ(bridge.closes, 0);
    // A map is a message too.
    bridge.state.handle(QVariantMap{{"type", "change"}, {"data", QVariantMap{{"html", "<p>m</p>"}}}});
    BRELT_WAIT_EQ(bridge.saved.size(), 1);
    SaveFileDialog::setForTesting(nullptr);
}

// The limit is 15 x 1024 x 1024 = 15728640 bytes and is itself still allowed, so one file has
// exactly that size and the other one byte more.
TEST(WordEditorBridge, PicturesUpToTheLimitAreHandedToThePage) {
    QTemporaryDir dir;
    QImage image(4, 3, QImage::Format_RGB32);
    image.fill(Qt::blue);
    ASSERT_TRUE(image.save(dir.filePath("pic.png"), "png"));
    QFile source(dir.filePath("pic.png"));
    ASSERT_TRUE(source.open(QIODevice::ReadOnly));
    const QByteArray png = source.readAll();
    // Zero bytes behind the end of the PNG bring the file to the wanted size while the picture
    // stays readable. The size must not be smaller than the PNG itself. The file is flushed and
    // closed when f goes out of scope.
    const auto writeSized = [&](const QString& name, qint64 size) {
        QFile f(dir.filePath(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(png + QByteArray(size - png.size(), '\0'));
        return f.fileName();
    };
    // The upper-case ending must not matter: the picture still reaches the page as image/png.
    const QString exact = writeSized("exact.PNG", 15728640);
    const QString over = writeSized("over.png", 15728641);
    const QString garbage = dir.filePath("garbage.jpg");
    {
        QFile f(garbage);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("not a picture at all");
    }

    FakeChooser chooser;
    OpenFileDialog::setForTesting(&chooser);
    Bridge bridge;
    bridge.open();

    chooser.answer = exact;
    bridge.send(R"({"type":"image"})");
    ASSERT_EQ(bridge.scripts.size(), 1);
    EXPECT_TRUE(bridge.scripts[0].startsWith("editor.image(\"data:image/png;base64,iVBORw0KGgo"));
    EXPECT_EQ(chooser.requests[0].extensions, (QStringList{"png", "jpg", "jpeg", "gif", "webp"}));
    EXPECT_FALSE(chooser.requests[0].multiple);

    const struct {
        std::optional<QString> path;
        QStringList scripts;
    } cases[] = {
        {over, {"notice(\"" + kEditorImageTooLarge + "\")"}},
        {garbage, {"notice(\"" + kEditorImageUnreadable + "\")"}},
        {std::nullopt, {}},
    };
    // The scripts are cleared first, so each row sees only its own reply. Cancelling sends the
    // page nothing, not even a notice.
    for (const auto& c : cases) {
        bridge.scripts.clear();
        chooser.answer = c.path;
        bridge.send(R"({"type":"image"})");
        EXPECT_EQ(bridge.scripts, c.scripts) << c.path.value_or("cancel").toStdString();
    }
    OpenFileDialog::setForTesting(nullptr);
}

TEST(WordEditorBridge, ExportSuggestsTheTitleAndWritesADocxPackage) {
    // Each of these characters, which Windows does not allow in file names, becomes one hyphen.
    // Neighbours are not merged, so the three between a and b give three hyphens.
    EXPECT_EQ(WordEditorState::exportFileName("Site a/b: plan?"), QString("Site a-b- plan-.docx"));
    EXPECT_EQ(WordEditorState::exportFileName(R"(<a>|"b"\c*)"), QString("-a---b--c-.docx"));

    QTemporaryDir dir;
    FakeSaveDialog dialog;
    SaveFileDialog::setForTesting(&dialog);
    Bridge bridge;
    bridge.open();
    const QString exportMessage =
        R"({"type":"export","data":{"settings":{"header":"Head"}},"pages":["<p>one</p>","<p>two</p>"]})";

    // The ending is added only when it is missing, and case does not count: report becomes
    // report.docx, while Report.DOCX is kept as chosen.
    const struct {
        QString chosen;
        QString written;
    } cases[] = {{dir.filePath("report"), dir.filePath("report.docx")},
                 {dir.filePath("Report.DOCX"), dir.filePath("Report.DOCX")}};
    for (const auto& c : cases) {
        bridge.scripts.clear();
        dialog.answer = c.chosen;
        bridge.send(exportMessage);
        EXPECT_EQ(bridge.scripts, QStringList{"notice(\"Word document exported\")"});
        QFile written(c.written);
        ASSERT_TRUE(written.open(QIODevice::ReadOnly)) << c.written.toStdString();
        // Reading the written file back shows that both the pages and the settings of the message
        // reached the writer.
        const auto package = brelt::test::openDocxPackage(written.readAll());
        EXPECT_TRUE(package.document().contains("two"));
        EXPECT_TRUE(package.text("word/header.xml").contains("Head"));
    }
    ASSERT_FALSE(dialog.requests.isEmpty());
    EXPECT_EQ(dialog.requests[0].title, QString("Export Word document"));
    EXPECT_EQ(dialog.requests[0].suggestedName, QString("Site a-b- plan-.docx"));
    EXPECT_EQ(dialog.requests[0].extensions, QStringList{"docx"});
    // The request is for a path alone. The fake dialog writes nothing, so the files read above
    // were written by the editor.
    EXPECT_TRUE(dialog.requests[0].chooseOnly);
    EXPECT_TRUE(bridge.saved.isEmpty()) << "an export changes nothing of the job";

    // Cancelled: nothing more happens.
    bridge.scripts.clear();
    dialog.answer.reset();
    bridge.send(exportMessage);
    EXPECT_TRUE(bridge.scripts.isEmpty());

    // A failed build or write is reported and nothing is said to be exported.
    const QString bad = R"({"type":"export","data":{},"pages":["<img src=\"data:image/png;base64,AAAA\">"]})";
    dialog.answer = dir.filePath("bad.docx");
    bridge.send(bad);
    EXPECT_EQ(bridge.scripts, QStringList{"notice(\"A picture in the document could not be read.\")"});
    EXPECT_FALSE(QFile::exists(dir.filePath("bad.docx")));
    bridge.scripts.clear();
    // The folder does not exist and the export does not create it, so this time the build succeeds
    // and the write fails.
    dialog.answer = dir.filePath("missing/folder/x.docx");
    bridge.send(exportMessage);
    EXPECT_EQ(bridge.scripts, QStringList{"notice(\"The file could not be written.\")"});
    // Only the two successful exports may be in the folder, so a partial or temporary file left
    // behind by a failed one would show up here.
    const QStringList files = QDir(dir.path()).entryList(QDir::Files);
    EXPECT_EQ(QSet<QString>(files.begin(), files.end()), (QSet<QString>{"Report.DOCX", "report.docx"}));
    SaveFileDialog::setForTesting(nullptr);
}

// With a working page, back clicks the page's own close button, and nothing closes until the page
// answers with a close message. Before the page is shown, or after opening has failed, nobody
// could answer, so the close request comes at once.
TEST(WordEditorBridge, BackAsksTheShownPageToCloseAndOtherwiseClosesAtOnce) {
    Bridge loading;
    loading.state.backRequested();
    EXPECT_EQ(loading.closes, 1);

    Bridge shown;
    shown.open();
    shown.state.backRequested();
    EXPECT_EQ(shown.closes, 0);
    EXPECT_EQ(shown.scripts, QStringList{R"(document.querySelector("#close").click())"});

    Bridge failed;
    failed.state.openFailed("no runtime");
    EXPECT_EQ(failed.state.failureText(), kEditorOpenFailure + "\n\nno runtime");
    EXPECT_FALSE(failed.state.ready());
    failed.state.backRequested();
    EXPECT_EQ(failed.closes, 1);
}

// The stored html counts only while the plain text kept beside it equals the current text. Here it
// says Old and the text has changed, so the stored document is dropped, settings included. The
// html is rebuilt from the text: the # line becomes a heading, the form feed a page break and the
// last line a paragraph.
TEST(WordEditorBridge, StartsFromHtmlRebuiltWhenTheStoredDocumentNoLongerMatches) {
    Bridge bridge;
    bridge.state.setPlainText("# Changed\f\nNext");
    bridge.state.setDocument(
        boost::json::parse(R"({"html":"<p>Old</p>","plain":"Old","settings":{}})").as_object());
    bridge.open();
    EXPECT_EQ(bridge.state.initial(),
              boost::json::parse(
                  R"({"html":"<h1>Changed</h1>\n\n<div class=\"break\"><br></div><p>Next</p>\n\n"})"));
}

}  // namespace

namespace {

// Views give the save as a script function: returning saves, throwing or a rejected promise
// fails with the error's message.
TEST(WordEditorBridge, ASaveHandlerFromAViewCompletesOrFailsTheSave) {
    brelt::test::QmlHarness qml;
    // The handler picks its outcome from map.html and records the call in got before it can fail.
    // For any other value it returns nothing, which counts as a successful save.
    auto* state = qobject_cast<WordEditorState*>(qml.createFromText(R"(
import QtQuick
import Brelt
WordEditorState {
    property var got: []
    saveHandler: function(map) {
        got.push(map.html)
        if (map.html === "throws") throw new Error("Storage is not ready. Keep this editor open and retry.")
        if (map.html === "rejects") return Promise.reject(new Error("This Job is read-only."))
        if (map.html === "resolves") return Promise.resolve(true)
    }
}
)"));
    ASSERT_NE(state, nullptr);
    const struct {
        const char* html;
        std::optional<QString> error;
    } cases[] = {{"plain", std::nullopt},
                 {"resolves", std::nullopt},
                 {"throws", QString("Storage is not ready. Keep this editor open and retry.")},
                 {"rejects", QString("This Job is read-only.")}};
    // One state takes all four saves in turn, so the save that throws must not keep the next one
    // from reaching the handler.
    for (const auto& c : cases) {
        boost::json::object map;
        map["html"] = c.html;
        try {
            await(state->save(map, 1));
            EXPECT_FALSE(c.error) << c.html;
        } catch (const StateError& error) {
            // Rows that expect success fall back to the text "saved", which matches none of the
            // error messages, so an unexpected failure is reported with its own text.
            EXPECT_EQ(error.message(), c.error.value_or("saved")) << c.html;
        }
    }
    EXPECT_EQ(state->property("got").toStringList(), (QStringList{"plain", "resolves", "throws", "rejects"}));
}

}  // namespace
