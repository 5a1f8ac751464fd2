// The editor with the real web view, in a window under Xvfb: the page loads a two-page
// document, typing reaches the save callback, export writes a .docx, the page stays where
// it is, and nothing in a loaded document runs or fetches. Screenshots of the editor and of
// its failure view land in the build folder.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTcpServer>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

#include "docx_package.h"
#include "web_engine_start.h"
#include "documents/save_file_dialog.h"
#include "documents/word_editor.h"
#include "platform/open_file_dialog.h"
#include "shell/kit/workspace_motion.h"
#include "support/qml_harness.h"
#include "support/temp_app_data.h"
#include "support/view_test.h"
#include "support/test_helpers.h"

namespace {

class FakeOpenDialog : public OpenFileDialog {
public:
    QString answer;
    QCoro::Task<QStringList> open(Request) override { co_return QStringList{answer}; }
};

class FakeSaveDialog : public SaveFileDialog {
public:
    std::optional<QString> answer;
    QCoro::Task<std::optional<QString>> save(Request) override { co_return answer; }
};

using brelt::test::screenshotDir;

const char* kHost = R"(
import QtQuick
import QtQuick.Window
import Brelt
Window {
    id: window
    width: 1200; height: 860; visible: true
    property alias root: root
    Item { id: root; anchors.fill: parent }
    Component { id: editor; WordEditor {} }
    property var finishedWith: "open"
    function open(properties) {
        const dialog = WorkspaceDialogs.showWorkspaceDialog(editor, root, properties, false)
        dialog.finished.connect(function(result) { window.finishedWith = "closed" })
        return dialog
    }
    // Runs a script in the page and keeps its result.
    property var result
    property int results: 0
    function run(view, source) {
        view.runJavaScript(source, function(value) { window.result = value; window.results++ })
    }
}
)";

class WebViewEditor : public ::testing::Test {
protected:
    void SetUp() override {
        qml = std::make_unique<brelt::test::QmlHarness>();
        host = qobject_cast<QQuickWindow*>(qml->createFromText(kHost));
        ASSERT_NE(host, nullptr);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(host));
        SaveFileDialog::setForTesting(&dialog);
        OpenFileDialog::setForTesting(&picker);
    }
    void TearDown() override {
        SaveFileDialog::setForTesting(nullptr);
        OpenFileDialog::setForTesting(nullptr);
        qml.reset();
    }

    WordEditorState* open(const QVariantMap& properties) {
        QVariant dialog;
        QMetaObject::invokeMethod(host, "open", Q_RETURN_ARG(QVariant, dialog),
                                  Q_ARG(QVariant, QVariant(properties)));
        QObject* editor = host->findChild<QObject*>(QStringLiteral("wordEditor"));
        EXPECT_NE(editor, nullptr);
        return editor ? editor->property("editorState").value<WordEditorState*>() : nullptr;
    }

    QQuickItem* webView() { return host->findChild<QQuickItem*>(QStringLiteral("wordEditorWebView")); }

    QVariant js(const QString& source) {
        QQuickItem* view = webView();
        if (!view) return {};
        const int before = host->property("results").toInt();
        QMetaObject::invokeMethod(host, "run", Q_ARG(QVariant, QVariant::fromValue(view)),
                                  Q_ARG(QVariant, source));
        if (!QTest::qWaitFor([&] { return host->property("results").toInt() > before; }, 10000)) return {};
        return host->property("result");
    }

    bool waitForPage(const QString& condition) {
        if (QTest::qWaitFor([&] { return js(condition).toBool(); }, 30000)) return true;
        ADD_FAILURE() << "page: "
                      << js("location.href + ' ' + document.readyState + ' ' + typeof editor + ' ' + "
                            "typeof QWebChannel + ' ' + (window.qt ? 'qt' : 'no qt') + ' ' + "
                            "document.getElementById('title').textContent + ' ' + "
                            "document.getElementById('document').innerHTML.slice(0, 600)")
                             .toString()
                             .toStdString();
        return false;
    }

    void screenshot(const QString& name) {
        QTest::qWait(400);
        const QImage image = host->grabWindow();
        ASSERT_FALSE(image.isNull());
        EXPECT_TRUE(image.save(screenshotDir() + QLatin1Char('/') + name + QStringLiteral(".png")));
    }

    std::unique_ptr<brelt::test::QmlHarness> qml;
    QQuickWindow* host = nullptr;
    FakeSaveDialog dialog;
    FakeOpenDialog picker;
};

TEST_F(WebViewEditor, EditsSavesExportsAndStaysOnItsOwnPage) {
    QTemporaryDir dir;
    QTcpServer outside;
    ASSERT_TRUE(outside.listen(QHostAddress::LocalHost));
    const QString trap = QStringLiteral("http://127.0.0.1:%1/").arg(outside.serverPort());

    const QString html =
        "<h1>Site inspection</h1><p>Page one text.</p><table><tr><th>Item</th><th>State</th></tr>"
        "<tr><td>Fire door</td><td>Closed</td></tr></table>"
        "<img src=\"" +
        trap +
        "a.png\" onerror=\"window.pwned=1\"><script>window.pwned=2</script>"
        "<iframe srcdoc=\"<script>parent.pwned=3</script>\"></iframe><p "
        "onclick=\"window.pwned=4\">Clicked</p>"
        "<div class=\"break\"><br></div><h2>Second page</h2><p>Page two text.</p>";
    // The job's text matches the stored document, so the editor starts from it.
    const QString plain = "Site inspection\nPage two text.";
    QVariantMap document{{"html", html},
                         {"plain", plain},
                         {"settings", QVariantMap{{"header", "Northfield depot"}, {"footer", "Brelt"}}}};
    WordEditorState* state =
        open({{"title", "Site inspection"}, {"plainText", plain}, {"document", document}});
    ASSERT_NE(state, nullptr);
    QList<boost::json::object> saved;
    state->setOnSave([&saved](boost::json::object map) -> QCoro::Task<void> {
        saved.append(map);
        co_return;
    });

    ASSERT_TRUE(QTest::qWaitFor([&] { return webView() != nullptr; }, 20000))
        << state->failureText().toStdString();
    ASSERT_TRUE(
        waitForPage("document.querySelectorAll('#document .break').length === 1 && "
                    "document.getElementById('title').textContent === 'Site inspection'"));
    // Nothing of the loaded document ran, and what could run is gone.
    EXPECT_EQ(js("String(window.pwned)").toString(), QString("undefined"));
    EXPECT_EQ(js("document.querySelectorAll('#document script, #document iframe, #document [onerror], "
                 "#document [onclick], #document img').length")
                  .toInt(),
              0);
    screenshot("word-editor");

    // Typing into the page reaches the save callback.
    const QVariantList box =
        js("(function(){ var r = document.querySelector('#document h2').getBoundingClientRect();"
           " return [r.right - 2, r.top + r.height / 2]; })()")
            .toList();
    ASSERT_EQ(box.size(), 2);
    QQuickItem* view = webView();
    const QPointF at = view->mapToScene(QPointF(box[0].toDouble(), box[1].toDouble()));
    QTest::mouseClick(host, Qt::LeftButton, Qt::NoModifier, at.toPoint());
    QTest::qWait(200);
    for (const char c : std::string(" typed here")) QTest::keyClick(host, c);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !saved.isEmpty(); }, 10000));
    const boost::json::object& last = saved.last();
    ASSERT_TRUE(last.at("html").is_string());
    ASSERT_TRUE(last.at("plain").is_string());
    ASSERT_TRUE(last.at("settings").is_object());
    EXPECT_NE(std::string(last.at("plain").as_string()).find("Second page typed here"), std::string::npos)
        << last.at("plain").as_string();
    EXPECT_EQ(last.at("settings").as_object().at("header"), "Northfield depot");
    ASSERT_TRUE(waitForPage("document.getElementById('status').textContent === 'All changes saved'"));

    // A paste is cleaned like a loaded document.
    js("(function(){ var data = new DataTransfer(); data.setData('text/html', '<p>Pasted <b>bold</b>"
       "<img src=x onerror=\"window.pwned=5\"><script>window.pwned=6</script>"
       "<a href=\"javascript:window.pwned=7\">bad link</a></p>');"
       " document.getElementById('document').dispatchEvent(new ClipboardEvent('paste',"
       " {clipboardData: data, bubbles: true, cancelable: true})); return true; })()");
    ASSERT_TRUE(waitForPage("document.getElementById('document').textContent.indexOf('Pasted bold') >= 0"));
    EXPECT_EQ(js("String(window.pwned) + ' ' + document.querySelectorAll('#document script, #document img, "
                 "#document [onerror], #document a[href]').length")
                  .toString(),
              QString("undefined 0"));

    // Text the host could not read as UTF-8 arrives mended, not lost.
    const qsizetype savesBefore = saved.size();
    js("document.querySelector('#document h2').appendChild(document.createTextNode(' lone\\ud800 "
       "\\ud83d\\ude00'));"
       " document.getElementById('document').dispatchEvent(new Event('input')); true");
    ASSERT_TRUE(QTest::qWaitFor([&] { return saved.size() > savesBefore; }, 10000));
    EXPECT_NE(std::string(saved.last().at("plain").as_string()).find("lone\xEF\xBF\xBD \xF0\x9F\x98\x80"),
              std::string::npos)
        << saved.last().at("plain").as_string();

    // A picture chosen from a file lands in the page.
    QImage photo(60, 40, QImage::Format_RGB32);
    photo.fill(QColor(30, 120, 60));
    picker.answer = dir.filePath("photo.png");
    ASSERT_TRUE(photo.save(picker.answer, "png"));
    js("document.getElementById('picture').click(); true");
    ASSERT_TRUE(waitForPage(
        "document.querySelectorAll('#document img[src^=\"data:image/png;base64,\"]').length === 1"));

    // Export writes a .docx of both pages.
    dialog.answer = dir.filePath("inspection");
    js("document.getElementById('export').click(); true");
    ASSERT_TRUE(QTest::qWaitFor([&] { return QFile::exists(dir.filePath("inspection.docx")); }, 10000));
    QTest::qWait(100);
    QFile exported(dir.filePath("inspection.docx"));
    ASSERT_TRUE(exported.open(QIODevice::ReadOnly));
    const auto package = brelt::test::openDocxPackage(exported.readAll());
    EXPECT_TRUE(package.document().contains("typed here"));
    EXPECT_EQ(package.document().count("<w:br w:type=\"page\"/>"), 1);
    EXPECT_EQ(QImage::fromData(package.parts.value("word/media/image1.png"), "png").size(), QSize(60, 40));
    EXPECT_TRUE(package.text("word/header.xml").contains("Northfield depot"));

    // The page stays: navigation, new windows and outside requests are refused.
    js("window.location.href = '" + trap + "page'; true");
    js("window.open('" + trap + "window'); true");
    js("(function(){ var i = new Image(); i.src = '" + trap +
       "b.png'; document.body.appendChild(i);"
       " fetch('" +
       trap + "c').catch(function(){}); return true; })()");
    QTest::qWait(1500);
    EXPECT_EQ(view->property("url").toUrl(), state->pageUrl());
    EXPECT_EQ(js("typeof editor.load").toString(), QString("function"));
    EXPECT_FALSE(outside.hasPendingConnections()) << "a request left the page";
    EXPECT_FALSE(outside.waitForNewConnection(100));

    // Back asks the page to close: it saves once more and the editor closes.
    const qsizetype before = saved.size();
    state->backRequested();
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return host->property("finishedWith").toString() == "closed"; }, 10000));
    EXPECT_EQ(saved.size(), before + 1);
}

// Typing reaches the document without a click on its text: on open, after a click on the
// blank page below it, and after Tab inside a table; select-all takes the document only.
TEST_F(WebViewEditor, TheDocumentKeepsTheKeyboard) {
    const QString html =
        "<p>First line.</p><table><tr><td>a1</td><td>b1</td></tr><tr><td>a2</td><td></td></tr></table>"
        "<p>Last line.</p>";
    WordEditorState* state = open({{"title", "Checks"},
                                   {"plainText", "First line."},
                                   {"document", QVariantMap{{"html", html}, {"plain", "First line."}}}});
    ASSERT_NE(state, nullptr);
    QList<boost::json::object> saved;
    state->setOnSave([&saved](boost::json::object map) -> QCoro::Task<void> {
        saved.append(map);
        co_return;
    });
    ASSERT_TRUE(QTest::qWaitFor([&] { return webView() != nullptr; }, 20000))
        << state->failureText().toStdString();
    ASSERT_TRUE(
        waitForPage("document.querySelectorAll('#document td').length === 4 && document.hasFocus() && "
                    "document.activeElement === document.getElementById('document')"));
    QQuickItem* view = webView();
    ASSERT_TRUE(QTest::qWaitFor([&] { return view->hasActiveFocus(); }, 5000));
    const auto type = [&](const std::string& text) {
        for (const char c : text) QTest::keyClick(host, c);
    };
    const auto text = [&](const QString& selector) {
        return js("document.querySelector('" + selector + "').textContent").toString();
    };

    // On open the caret is on the first line.
    type("Opened ");
    ASSERT_TRUE(waitForPage("document.querySelector('#document p').textContent === 'Opened First line.'"));

    // A click on the blank page far below the text puts the caret back in the document.
    const QVariantList blank =
        js("(function(){ var r = document.getElementById('sheet').getBoundingClientRect();"
           " return [r.left + r.width / 2, Math.min(r.bottom, innerHeight) - 12]; })()")
            .toList();
    ASSERT_EQ(blank.size(), 2);
    QTest::mouseClick(host, Qt::LeftButton, Qt::NoModifier,
                      view->mapToScene(QPointF(blank[0].toDouble(), blank[1].toDouble())).toPoint());
    ASSERT_TRUE(waitForPage("document.activeElement === document.getElementById('document')"));
    type(" end");
    ASSERT_TRUE(
        waitForPage("document.getElementById('document').textContent.slice(-14) === 'Last line. end'"));

    // Tab goes from cell to cell and Shift+Tab back; the words typed land in the cells.
    const QVariantList cell =
        js("(function(){ var r = document.querySelectorAll('#document td')[2].getBoundingClientRect();"
           " return [r.right - 4, r.top + r.height / 2]; })()")
            .toList();
    ASSERT_EQ(cell.size(), 2);
    QTest::mouseClick(host, Qt::LeftButton, Qt::NoModifier,
                      view->mapToScene(QPointF(cell[0].toDouble(), cell[1].toDouble())).toPoint());
    ASSERT_TRUE(waitForPage("document.activeElement === document.getElementById('document')"));
    QTest::keyClick(host, Qt::Key_Tab);
    type("b2");
    ASSERT_TRUE(waitForPage("document.querySelectorAll('#document td')[3].textContent === 'b2'"));
    QTest::keyClick(host, Qt::Key_Backtab, Qt::ShiftModifier);
    type("A2");  // the previous cell's text was selected, so it is replaced
    ASSERT_TRUE(waitForPage("document.querySelectorAll('#document td')[2].textContent === 'A2'"));
    EXPECT_EQ(text("#document td"), QString("a1"));
    // Tab in the last cell adds a row and goes on in its first cell.
    QTest::keyClick(host, Qt::Key_Tab);
    QTest::keyClick(host, Qt::Key_Tab);
    type("!");
    ASSERT_TRUE(
        waitForPage("document.querySelectorAll('#document tr').length === 3 && "
                    "document.querySelectorAll('#document td')[4].textContent === '!' && "
                    "document.querySelectorAll('#document td')[3].textContent === 'b2'"));

    // Select-all covers the document and nothing of the toolbar.
    QTest::keyClick(host, Qt::Key_A, Qt::ControlModifier);
    ASSERT_TRUE(waitForPage("window.getSelection().toString().indexOf('Opened First line.') === 0"));
    EXPECT_EQ(js("(function(){ var s = window.getSelection().toString();"
                 " return s.indexOf('Export') < 0 && s.indexOf('Paragraph') < 0 && "
                 "document.getElementById('document').contains(window.getSelection().getRangeAt(0)"
                 ".commonAncestorContainer); })()")
                  .toBool(),
              true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !saved.isEmpty(); }, 10000));
    screenshot("word-editor-focus");
}

// Table, then words with Tab between them: they land in the new table's cells, row after row.
// Outside a table Tab types a tab and Shift+Tab does nothing: the keyboard never leaves the
// document for the toolbar, and a toolbar button leaves it in the document.
TEST_F(WebViewEditor, ANewTableTakesTheWordsAndTabNeverLeavesTheDocument) {
    const QString html = "<p>Intro.</p><ul><li>One</li><li>Two</li></ul><p>Last.</p>";
    WordEditorState* state = open({{"title", "Checks"},
                                   {"plainText", "Intro."},
                                   {"document", QVariantMap{{"html", html}, {"plain", "Intro."}}}});
    ASSERT_NE(state, nullptr);
    QList<boost::json::object> saved;
    state->setOnSave([&saved](boost::json::object map) -> QCoro::Task<void> {
        saved.append(map);
        co_return;
    });
    ASSERT_TRUE(QTest::qWaitFor([&] { return webView() != nullptr; }, 20000))
        << state->failureText().toStdString();
    // The page takes keys once it has the window's focus.
    ASSERT_TRUE(
        waitForPage("document.hasFocus() && document.activeElement === document.getElementById('document')"));
    QQuickItem* view = webView();
    ASSERT_TRUE(QTest::qWaitFor([&] { return view->hasActiveFocus(); }, 5000));
    const auto type = [&](const std::string& text) {
        for (const char c : text) QTest::keyClick(host, c);
    };
    // A press where the page script says, in the page's own coordinates.
    const auto clickAt = [&](const QString& where) {
        const QVariantList at = js("(function(){ var r = " + where +
                                   ".getBoundingClientRect();"
                                   " return [r.left, r.top, r.width, r.height]; })()")
                                    .toList();
        if (at.size() != 4) return false;
        const QPointF point(at[0].toDouble() + at[2].toDouble() / 2, at[1].toDouble() + at[3].toDouble() / 2);
        QTest::mouseMove(host, view->mapToScene(point).toPoint());
        QTest::mouseClick(host, Qt::LeftButton, Qt::NoModifier, view->mapToScene(point).toPoint());
        return true;
    };
    const QString inDocument = "document.activeElement === document.getElementById('document')";

    // The caret at the end of the last line, then Table.
    type("Go ");
    ASSERT_TRUE(waitForPage("document.querySelector('#document p').textContent === 'Go Intro.'"));
    ASSERT_TRUE(clickAt("document.querySelectorAll('#document p')[1]"));
    ASSERT_TRUE(clickAt("document.getElementById('table')"));
    ASSERT_TRUE(waitForPage("document.querySelectorAll('#document table').length === 1"));
    type("Item");
    QTest::keyClick(host, Qt::Key_Tab);
    type("State");
    QTest::keyClick(host, Qt::Key_Tab);
    type("Notes");
    QTest::keyClick(host, Qt::Key_Tab);
    type("Door");
    QTest::keyClick(host, Qt::Key_Tab);
    QTest::keyClick(host, Qt::Key_Space);  // in a cell, not on a toolbar button
    type("ok");
    ASSERT_TRUE(
        waitForPage("Array.prototype.map.call(document.querySelectorAll('#document td'), function (c) {"
                    " return c.textContent.replace(/\\u00a0/g, ' '); }).slice(0, 5).join('|') === "
                    "'Item|State|Notes|Door| ok'"))
        << js("document.getElementById('document').innerHTML").toString().toStdString();
    EXPECT_TRUE(js(inDocument).toBool());

    // Outside a table Tab types a tab into the text, and Shift+Tab keeps the keyboard here.
    ASSERT_TRUE(clickAt("document.querySelector('#document p')"));
    QTest::keyClick(host, Qt::Key_End);
    QTest::keyClick(host, Qt::Key_Tab);
    type("x");
    QTest::keyClick(host, Qt::Key_Backtab, Qt::ShiftModifier);
    type("y");
    ASSERT_TRUE(waitForPage("document.querySelector('#document p').textContent === 'Go Intro.\\txy'"))
        << js("document.querySelector('#document p').outerHTML").toString().toStdString();
    EXPECT_TRUE(js(inDocument).toBool());

    // In a list too Tab types a tab and the item stays where it is.
    ASSERT_TRUE(clickAt("document.querySelectorAll('#document li')[1]"));
    QTest::keyClick(host, Qt::Key_End);
    QTest::keyClick(host, Qt::Key_Tab);
    type("z");
    ASSERT_TRUE(
        waitForPage("document.querySelectorAll('#document li')[1].textContent === 'Two\\tz' && "
                    "document.querySelectorAll('#document li li, #document ul ul').length === 0"));

    // A toolbar button leaves the keyboard in the document: the next word goes to the text.
    ASSERT_TRUE(clickAt("document.getElementById('page-break')"));
    ASSERT_TRUE(waitForPage("document.querySelectorAll('#document .break').length === 1"));
    type("after");
    ASSERT_TRUE(waitForPage("document.getElementById('document').textContent.indexOf('after') >= 0"));
    EXPECT_TRUE(js(inDocument).toBool());
    screenshot("word-editor-table");

    // The tab and the table reach the saved document.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return !saved.isEmpty() &&
                   std::string(saved.last().at("plain").as_string()).find("after") != std::string::npos;
        },
        10000));
    const std::string plain(saved.last().at("plain").as_string());
    EXPECT_NE(plain.find("Go Intro.\txy"), std::string::npos) << plain;
    EXPECT_NE(plain.find("Item\tState\tNotes"), std::string::npos) << plain;
}

QQuickItem* itemNamed(QQuickItem* from, const QString& name) {
    if (from->objectName() == name && from->isVisible()) return from;
    for (QQuickItem* child : from->childItems())
        if (QQuickItem* hit = itemNamed(child, name)) return hit;
    return nullptr;
}

QQuickItem* saveButton(QQuickItem* from) {
    if (!from->isVisible()) return nullptr;
    if (from->property("text").toString() == "Save" && from->metaObject()->indexOfSignal("clicked()") >= 0)
        return from;
    for (QQuickItem* child : from->childItems())
        if (QQuickItem* hit = saveButton(child)) return hit;
    return nullptr;
}

// The toolkit's own save dialog over the editor: a typed name is written whole, with its
// extension, from the Save button and from Enter in the name field alike, and only then does
// the page say it was exported. Afterwards the keyboard is back in the document: a space
// typed there is text, not a second press of "Export .docx".
TEST_F(WebViewEditor, ExportsAWholeFileUnderATypedName) {
    SaveFileDialog::setForTesting(nullptr);
    WordEditorState* state = open({{"title", "Site inspection"}, {"plainText", "Fire doors"}});
    ASSERT_NE(state, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return webView() != nullptr; }, 20000))
        << state->failureText().toStdString();
    ASSERT_TRUE(waitForPage("document.getElementById('document').textContent.indexOf('Fire doors') >= 0"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return webView()->hasActiveFocus(); }, 5000));
    ASSERT_TRUE(waitForPage("document.hasFocus()"));
    QTest::keyClick(host, Qt::Key_End, Qt::ControlModifier);
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    struct Way {
        const char* name;
        bool enter;
        const char* typedAfter;
    };
    for (const Way& way : {Way{"Door survey", false, " one"}, Way{"Door survey by key", true, " two"}}) {
        SCOPED_TRACE(way.name);
        js("document.getElementById('notice').textContent = ''; document.getElementById('export').click(); "
           "true");
        QQuickItem* field = nullptr;
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return (field = itemNamed(host->contentItem(), QStringLiteral("fileNameTextField"))); },
            5000));
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return field->property("text").toString() == "Site inspection.docx"; }));
        brelt::test::ViewWindow::waitForItsPopup(field);  // the dialog's opening motion
        field->forceActiveFocus();
        QTest::keyClick(host, Qt::Key_A, Qt::ControlModifier);
        for (const char c : std::string(way.name)) QTest::keyClick(host, c);
        if (way.enter) {
            ASSERT_TRUE(QTest::qWaitFor([&] { return field->property("text").toString() == way.name; }));
            EXPECT_TRUE(host->grabWindow().save(screenshotDir() + "/word-editor-save-dialog.png"));
            QTest::keyClick(host, Qt::Key_Return);
        } else {
            QQuickItem* save = saveButton(host->contentItem());
            ASSERT_NE(save, nullptr);
            QTest::mouseClick(host, Qt::LeftButton, Qt::NoModifier,
                              save->mapToScene(QPointF(save->width() / 2, save->height() / 2)).toPoint());
        }
        const QString written = QDir(documents).filePath(QString::fromLatin1(way.name) + ".docx");
        ASSERT_TRUE(waitForPage("document.getElementById('notice').textContent === 'Word document exported'"))
            << js("document.getElementById('notice').textContent").toString().toStdString() << " | "
            << QDir(documents).entryList(QDir::Files).join(", ").toStdString() << " | "
            << field->property("text").toString().toStdString();
        QFile file(written);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << written.toStdString();
        const QByteArray bytes = file.readAll();
        EXPECT_GT(bytes.size(), 1000);
        EXPECT_TRUE(brelt::test::openDocxPackage(bytes).document().contains("Fire doors"));

        ASSERT_TRUE(QTest::qWaitFor([&] { return webView()->hasActiveFocus(); }, 5000));
        for (const char c : std::string(way.typedAfter)) QTest::keyClick(host, c);
        ASSERT_TRUE(
            waitForPage("document.getElementById('document').textContent.replace(/\\u00a0/g, ' ')"
                        ".indexOf('" +
                        QString::fromLatin1(way.typedAfter) + "') >= 0"))
            << js("document.getElementById('document').textContent").toString().toStdString();
        EXPECT_EQ(itemNamed(host->contentItem(), QStringLiteral("fileNameTextField")), nullptr);
    }
    EXPECT_EQ(QDir(documents).entryList(QDir::Files).size(), 2)
        << QDir(documents).entryList(QDir::Files).join(", ").toStdString();
}

TEST_F(WebViewEditor, ShowsItsFailureView) {
    WordEditorState* state = open({{"title", "Site inspection"}, {"plainText", "Text"}});
    ASSERT_NE(state, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return state->ready(); }, 20000));
    state->openFailed("The web view could not be created.");
    ASSERT_TRUE(QTest::qWaitFor([&] { return webView() == nullptr; }, 5000));
    QQuickItem* failure = host->findChild<QQuickItem*>(QStringLiteral("wordEditorFailure"));
    ASSERT_NE(failure, nullptr);
    EXPECT_TRUE(failure->isVisible());
    screenshot("word-editor-failure");
    QQuickItem* back = host->findChild<QQuickItem*>(QStringLiteral("wordEditorBack"));
    ASSERT_NE(back, nullptr);
    const QPointF centre = back->mapToScene(QPointF(back->width() / 2, back->height() / 2));
    QTest::mouseClick(host, Qt::LeftButton, Qt::NoModifier, centre.toPoint());
    ASSERT_TRUE(QTest::qWaitFor([&] { return host->property("finishedWith").toString() == "closed"; }, 5000));
}

// Under the superuser the editor opens (the tests above) because the engine was started
// without its sandbox, the one way it starts there.
TEST(WebEngineStart, TheSandboxIsOffOnlyForTheSuperuser) {
    if (geteuid() != 0) GTEST_SKIP() << "not the superuser";
    EXPECT_EQ(qgetenv("QTWEBENGINE_DISABLE_SANDBOX"), QByteArray("1"));
}

}  // namespace

int main(int argc, char** argv) {
    // The program's own start-up: as root (containers, CI) the engine runs without its
    // sandbox instead of ending the program when the first page opens.
    host::initializeWebEngine();
    ::testing::InitGoogleTest(&argc, argv);
    QGuiApplication application(argc, argv);
    ::testing::UnitTest::GetInstance()->listeners().Append(new brelt::test::TempAppDataListener);
    return RUN_ALL_TESTS();
}
