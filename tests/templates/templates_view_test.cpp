// The Templates page and the template designer loaded offscreen over a real workspace, with a
// stand-in for the file chooser. Any QML warning fails the test.

#include "platform/open_file_dialog.h"
#include "shell/workspace_intents.h"
#include "state/app_state.h"
#include "support/coro.h"
#include "support/open_file_dialog_double.h"
#include "support/qml_harness.h"
#include "support/state_seed.h"
#include "support/temp_app_data.h"
#include "support/view_test.h"
#include "templates/template_editor_state.h"
#include "templates/templates_screen_state.h"
#include "templates_fixtures.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using brelt::test::await;
using namespace templates_test;

// Drives the real page through mouse clicks, key presses and signals, then checks both what is
// shown and what the workspace holds. The fixture seeds the state before it creates the screen,
// and its helpers look items up by object name through this depth-first search, which returns the
// first visible match or null, also for a null start. Opening, saving and closing finish later
// than the input that starts them, so the tests poll with a time limit before they go on. A fatal
// check inside a helper ends that helper, not the test that called it.
QQuickItem* find(QQuickItem* from, const QString& name) {
    if (!from) return nullptr;
    if (from->objectName() == name && from->isVisible()) return from;
    for (QQuickItem* child : from->childItems())
        if (QQuickItem* hit = find(child, name)) return hit;
    return nullptr;
}

class TemplatesView : public ::testing::Test {
protected:
    void SetUp() override {
        // The order matters: the state is initialised, then given a profile and the test's own
        // records, and the screen is created last so that it starts from finished data.
        await(state.initialise());
        StateSeed::setProfile(state, QStringLiteral("Ada Byrne"), state.profileEmail());
        seed();
        window.resize(1280, 900);
        screen = qobject_cast<QQuickItem*>(
            qml.create(QStringLiteral("TemplatesScreen"), {{"state", QVariant::fromValue(&state)}}));
        ASSERT_NE(screen, nullptr);
        screen->setParentItem(window.contentItem());
        screen->setSize(QSizeF(1280, 900));
        window.show();
        // The window must be exposed before a test clicks, because click() waits for a frame to be
        // swapped and a hidden window swaps none.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        // The page's state object is a child of the screen in the QObject tree, so it lives as
        // long as the screen does.
        page = screen->findChild<TemplatesScreenState*>();
        ASSERT_NE(page, nullptr);
        intents = WorkspaceIntents::of(screen);
        ASSERT_NE(intents, nullptr);
    }
    void TearDown() override {
        // This also runs after a SetUp that stopped early, when screen may still be null. The
        // screen belongs to the QML side, so it is taken out of the window's scene first.
        if (screen) screen->setParentItem(nullptr);
    }
    // The workspace a test starts from, read through the decoder before the page is made.
    virtual void seed() {}

    // Looks once and returns null when the item is absent or hidden, which is how the tests check
    // that something is not shown.
    QQuickItem* item(const QString& name) { return find(window.contentItem(), name); }
    // Polls for up to 5 s. On a timeout it records a failure naming the item and returns null, so
    // a caller must check the result before using it.
    QQuickItem* waitItem(const QString& name) {
        QQuickItem* found = nullptr;
        EXPECT_TRUE(QTest::qWaitFor([&] { return (found = item(name)) != nullptr; }, 5000))
            << name.toStdString();
        return found;
    }
    void click(QQuickItem* target) {
        ASSERT_NE(target, nullptr);
        brelt::test::ViewWindow::waitForItsPopup(target);
        brelt::test::processEvents();
        // Rows and columns place their items when a frame is prepared.
        int frames = 0;
        // The counter is a local captured by reference, so the connection has to be cut before
        // this method returns.
        const auto counting =
            QObject::connect(&window, &QQuickWindow::frameSwapped, &window, [&] { ++frames; });
        window.update();
        BRELT_WAIT_UNTIL(frames > 0);
        QObject::disconnect(counting);
        // The position is worked out after the frame, when the layout is final; earlier it could
        // point at the item's old place. A button of 100 by 40 whose corner is at 200, 300 in the
        // scene is clicked at 250, 320.
        const QPointF centre = target->mapToScene(QPointF(target->width() / 2, target->height() / 2));
        QTest::mouseClick(&window, Qt::LeftButton, Qt::NoModifier, centre.toPoint());
        brelt::test::processEvents();
    }
    // A button deep in a scrolled form: pressed as the keyboard would press it.
    void press(QQuickItem* button) {
        ASSERT_NE(button, nullptr);
        // Invoking the signal directly would work on a disabled button too, so the enabled state
        // is checked first.
        ASSERT_TRUE(button->isEnabled());
        QMetaObject::invokeMethod(button, "clicked");
        brelt::test::processEvents();
    }
    // The menu's button is pressed first and the entry awaited, as it becomes visible when the
    // menu opens. The entry's signal is then invoked, with no mouse position involved.
    void pickMenu(const QString& button, const QString& entry) {
        press(waitItem(button));
        QQuickItem* choice = waitItem(entry);
        ASSERT_NE(choice, nullptr);
        QMetaObject::invokeMethod(choice, "triggered");
        brelt::test::processEvents();
    }
    void type(QQuickItem* field, const QString& text) {
        ASSERT_NE(field, nullptr);
        field->forceActiveFocus();
        // Keys are sent to the window, which passes them to the item with active focus. Typing
        // before the focus arrives would lose characters or put them elsewhere.
        BRELT_WAIT_UNTIL(field->hasActiveFocus());
        // Each character goes through Latin-1, where anything outside that set becomes 0, so texts
        // passed here have to stay within it.
        for (const QChar c : text) QTest::keyClick(&window, c.toLatin1());
        brelt::test::processEvents();
    }
    void snapshot(const QString& name) {
        QTest::qWait(400);
        const QString dir = QStringLiteral(BRELT_BIN_DIR "/../screenshots");
        QDir().mkpath(dir);
        const QImage image = window.grabWindow();
        ASSERT_FALSE(image.isNull());
        EXPECT_TRUE(image.save(dir + "/" + name + ".png"));
    }
    // Returns an empty text while the message bar is hidden, so it can be polled before the
    // message arrives.
    QString notice() {
        QQuickItem* bar = item("templatesMessageBar");
        return bar ? bar->property("text").toString() : QString();
    }
    // Null means that no designer is open; the tests use this to see it both appear and go away.
    TemplateEditorState* designer() { return window.contentItem()->findChild<TemplateEditorState*>(); }
    // Writes a small file whose content holds its own name, so that no two picked files are alike.
    // The file is closed when this method returns, before the page reads it.
    QString picked(const QString& name) {
        const QString path = brelt::test::appDataDir() + "/picked/" + name;
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("reference " + name.toUtf8());
        return path;
    }

    brelt::test::QmlHarness qml;
    QQuickWindow window;
    PellivaneState state;
    QQuickItem* screen = nullptr;
    TemplatesScreenState* page = nullptr;
    WorkspaceIntents* intents = nullptr;
};

// One long path in which each step builds on the state the step before left. The number of
// templates goes from 2 to 3 with the new one, to 4 with the copy and back to 3 after the delete.
TEST_F(TemplatesView, TheTemplateRoadFromNewTemplateToDelete) {
    // The fresh workspace's two built-in templates; the first is selected.
    ASSERT_EQ(state.templates().size(), 2);
    EXPECT_EQ(page->selectedId(), "template-risk");

    click(waitItem("templates-new"));
    TemplateEditorState* editor = nullptr;
    // The pointer is assigned inside the condition, so it holds the designer's state as soon as
    // the wait succeeds.
    ASSERT_TRUE(QTest::qWaitFor([&] { return (editor = designer()) != nullptr; }, 5000));
    ASSERT_TRUE(editor->isNew());
    // Typing starts once the dialog has finished opening.
    QObject* dialog = editor->parent();
    while (dialog && dialog->metaObject()->indexOfProperty("opened") < 0) dialog = dialog->parent();
    // The climb from the editor state stops at the nearest ancestor with an "opened" property, or
    // at null when there is none.
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return dialog->property("opened").toBool(); }, 5000));
    type(waitItem("templateEditorName"), "Site audit");
    ASSERT_EQ(editor->name(), "Site audit");
    press(waitItem("templateEditorAddSection"));
    // A new template starts with one section, so the added one is second and has index 1, the
    // suffix of the button and menu names below.
    ASSERT_EQ(editor->workingSections().size(), 2);

    // The "Add field" menu lists the seven types.
    QQuickItem* addButton = waitItem("templateSectionAddField-1");
    ASSERT_NE(addButton, nullptr);
    // The menu is looked up as a QObject child of its button, because a popup is not among the
    // button's child items, which are what find() walks.
    QObject* addMenu = addButton->findChild<QObject*>("templateSectionAddMenu-1");
    ASSERT_NE(addMenu, nullptr);
    EXPECT_EQ(addMenu->property("count").toInt(), 7);

    // A dropdown in the new section with the options "A,,B, A" gives A and B.
    pickMenu("templateSectionAddField-1", "templateAddField-dropdown");
    const JobTemplateSection added = editor->workingSections()[1];
    ASSERT_EQ(added.fields.size(), 1);
    // A field's key is a path: the section id, then the field id, joined by the separator.
    const QString dropKey = added.id + kTemplateKeySeparator + added.fields[0].id;
    // The new field's row and its options box are built before typing into it.
    QQuickItem* options = nullptr;
    BRELT_WAIT_UNTIL((options = item("templateField-" + added.fields[0].id)) &&
                     find(options, "templateFieldOptions"));
    options = find(options, "templateFieldOptions");
    ASSERT_NE(options, nullptr);
    // Selecting the present text first makes the typed options replace it instead of adding to it.
    QMetaObject::invokeMethod(options, "selectAll");
    // Split at the commas this gives "A", an empty piece, "B" and " A". The empty piece is
    // dropped, and the last one is trimmed to "A" and dropped as a repeat.
    type(options, "A,,B, A");
    // Under load the last keys may still be on their way to the field.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            // The field is looked up again on each poll, so the comparison reads the editor's
            // current value.
            return editor->fieldAt(dropKey)->options == QStringList({"A", "B"});
        },
        5000))
        << editor->fieldAt(dropKey)->options.join('|').toStdString();
    ASSERT_NE(waitItem("templateBranch-A"), nullptr);

    // A table follow-up under "B", grown to its limits of 12 columns and 20 rows.
    pickMenu("templateAddFollowUp-B", "templateAddFollowUp-table");
    const QList<JobTemplateField> underB = editor->fieldAt(dropKey)->followUpsFor("B");
    ASSERT_EQ(underB.size(), 1);
    // A follow-up's key extends its parent's with the answer and its own id, here section,
    // dropdown, "B" and table.
    const QString tableKey = dropKey + kTemplateKeySeparator + "B" + kTemplateKeySeparator + underB[0].id;
    EXPECT_EQ(editor->fieldAt(tableKey)->columns, QStringList({"Item", "Notes"}));
    QQuickItem* tableEditor = find(waitItem("templateField-" + underB[0].id), "templateTableEditor");
    ASSERT_NE(tableEditor, nullptr);
    // A new table has 2 columns, so 10 presses reach 12. The 17 row presses below reach 20 from 3.
    // press() requires an enabled button, so this also shows that no limit takes hold early.
    for (int i = 0; i < 10; ++i) press(find(tableEditor, "templateTableAddColumn"));
    for (int i = 0; i < 17; ++i) press(find(tableEditor, "templateTableAddRow"));
    EXPECT_EQ(editor->fieldAt(tableKey)->columns.size(), 12);
    EXPECT_EQ(editor->fieldAt(tableKey)->rowCount, 20);
    EXPECT_FALSE(find(tableEditor, "templateTableAddColumn")->isEnabled());
    EXPECT_FALSE(find(tableEditor, "templateTableAddRow")->isEnabled());
    EXPECT_EQ(item("templateEditorCounter")->property("text").toString(), "2 sections · 3 fields");

    // The autosave stores the template without any button.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return !state.templates().isEmpty() && state.templates().first().name == "Site audit"; },
        5000));
    // The id is kept before the designer closes, so the later checks can tell this template from
    // its copy, whose name is close to it.
    const QString id = state.templates().first().id;
    press(item("templateEditorDone"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return designer() == nullptr; }, 5000));
    EXPECT_EQ(page->selectedId(), id);
    EXPECT_EQ(item("templates-inspector-name")->property("text").toString(), "Site audit");
    // Reads the workspace's own record, not the editor's, to show that a table nested under an
    // answer was stored with its 12 columns.
    const JobTemplate stored = state.templates().first();
    EXPECT_EQ(stored.sections[1].fields[0].followUpsFor("B").first().columns.size(), 12);

    // "Create Job with template" asks for the job editor with this template ticked.
    QSignalSpy createJob(intents, SIGNAL(createJob(QString)));
    // The spy is connected before the click, as it records just the signals sent after it was
    // made.
    click(waitItem("templates-create-job"));
    ASSERT_EQ(createJob.count(), 1);
    EXPECT_EQ(createJob.first().first().toString(), id);

    // Three files attached through the chooser.
    brelt::test::OpenFileDialogDouble chooser(
        {{picked("plan.pdf"), picked("notes.txt"), picked("photo.png")}});
    click(waitItem("templates-add-files"));
    // Attaching ends some time after the click, and the message is the sign that it is done. The
    // identifiers are counted after that.
    ASSERT_TRUE(QTest::qWaitFor([&] { return notice() == "3 attachments added to Site audit."; }, 10000))
        << notice().toStdString();
    EXPECT_EQ(state.templates().first().attachmentIds.size(), 3);
    EXPECT_TRUE(chooser.requests.first().multiple);
    ASSERT_NE(waitItem("templates-attachment-" + state.templates().first().attachmentIds[1]), nullptr);

    // Duplicate: the copy goes first, the selection stays.
    click(waitItem("templates-duplicate"));
    // There is no wait here: the copy has to be in the workspace by the time click() has processed
    // its events.
    ASSERT_EQ(state.templates().size(), 4);
    EXPECT_EQ(state.templates().first().name, "Site audit copy");
    EXPECT_EQ(page->selectedId(), id);

    // Delete through Recovery: the undo is offered and the next template shows.
    press(waitItem("templates-more"));
    QMetaObject::invokeMethod(waitItem("templates-delete"), "triggered");
    EXPECT_EQ(waitItem("templates-delete-text")->property("text").toString(),
              "“Site audit” will move to Recovery for 30 days. Restore it from Settings → Data & Storage → "
              "Sync & Backup.");
    click(waitItem("templates-delete-confirm"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return state.templates().size() == 3; }, 10000));
    // The undo label is awaited separately, since it may follow the shorter list by a moment.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            return state.undoController()->pendingLabel() == QStringLiteral("Template moved to Recovery");
        },
        5000));
    // The deleted template was the selected one, so the selection moves to the first that remains,
    // the copy.
    EXPECT_EQ(page->selectedId(), state.templates().first().id);
    EXPECT_EQ(state.templates().first().name, "Site audit copy");
}

}  // namespace

namespace {

// Runs the same fixture over two templates of its own, placed in the state before the page is
// made. The first one is selected at the start, which is why the test opens the Preview tab
// without choosing a template.
class TemplatePreviewView : public TemplatesView {
protected:
    void seed() override {
        JobTemplateField guard = field("g", "checkbox", "Guards fitted");
        // A checkbox branches on the texts "Yes" and "No", where a dropdown branches on its own
        // options.
        guard.followUps = {{"Yes", {field("gy", "text", "Who checked them")}},
                           {"No", {field("gn", "paragraph", "Why not")}}};
        JobTemplateField level = field("l", "dropdown", "Risk level");
        level.options = {"Low", "High"};
        level.followUps = {{"High", {field("lh", "text", "Escalated to")}}};
        JobTemplate t = tpl("t-preview", "Guard check", "General", {section("s", {guard, level}, "Checks")});
        // The second template has a name of two blanks and no sections, for the empty preview at
        // the end of the test.
        StateSeed::load(state, {{"templates", seedRecords(QList{t, tpl("t-empty", "  ", "General")})}});
    }
    // Gives the answer key of a field in section "s": "gy" becomes "preview:s:gy". A follow-up has
    // the same flat form as a top field, without its parent or the answer.
    QString key(const QString& fieldId) { return "preview:s:" + fieldId; }
};

TEST_F(TemplatePreviewView, AnswersShowTheirFollowUpsAndAreNeverStored) {
    // The whole state is kept as text, so a preview answer that leaked into any record in that
    // text would show up in the comparison below.
    const std::string before = StateSeed::snapshotText(state);
    click(waitItem("templates-tab-Preview"));
    ASSERT_NE(waitItem("jobField-" + key("g")), nullptr);
    EXPECT_EQ(item("templatePreviewName")->property("text").toString(), "Guard check");
    EXPECT_EQ(item("jobField-" + key("gy")), nullptr);

    click(waitItem("jobFieldYes-" + key("g")));
    ASSERT_NE(waitItem("jobField-" + key("gy")), nullptr);
    type(waitItem("jobFieldText-" + key("gy")), "Sam");
    click(waitItem("jobFieldNo-" + key("g")));
    ASSERT_NE(waitItem("jobField-" + key("gn")), nullptr);
    // Checked after the "No" follow-up has appeared, when the branches have been swapped.
    EXPECT_EQ(item("jobField-" + key("gy")), nullptr);
    // The hidden answer comes back with its branch.
    click(waitItem("jobFieldYes-" + key("g")));
    EXPECT_EQ(waitItem("jobFieldText-" + key("gy"))->property("text").toString(), "Sam");

    // The dropdown was not answered in this test, so its "High" branch stays hidden.
    EXPECT_EQ(item("jobField-" + key("lh")), nullptr);
    EXPECT_EQ(StateSeed::snapshotText(state), before);

    // A template with a blank name and no sections.
    page->selectTemplate("t-empty");
    // The tab is chosen by its index here; 2 has to stay the Preview tab for the next check to
    // find its empty message.
    page->setInspectorTab(2);
    ASSERT_NE(waitItem("templatePreviewEmpty"), nullptr);
    EXPECT_EQ(item("templatePreviewName")->property("text").toString(), "Untitled template");
}

}  // namespace

namespace {

TEST_F(TemplatesView, EscapeClosesTheDesignerAfterSavingWhatWasTyped) {
    click(waitItem("templates-edit"));
    TemplateEditorState* editor = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] { return (editor = designer()) != nullptr; }, 5000));
    QObject* dialog = editor->parent();
    while (dialog && dialog->metaObject()->indexOfProperty("opened") < 0) dialog = dialog->parent();
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return dialog->property("opened").toBool(); }, 5000));
    // The text goes in where the cursor stands, with nothing selected, so it extends the name the
    // template already has.
    type(waitItem("templateEditorName"), " v2");
    QTest::keyClick(&window, Qt::Key_Escape);
    QTest::keyClick(&window, Qt::Key_Escape);  // a second request while closing changes nothing
    ASSERT_TRUE(QTest::qWaitFor([&] { return designer() == nullptr; }, 5000));
    // There is no further wait: the typed name must be in the workspace by the time the designer
    // is gone, so closing cannot drop an edit that is still unsaved.
    EXPECT_EQ(state.templates().first().name, "Site risk assessment v2");
    EXPECT_EQ(state.undoController()->pendingLabel(), "Template renamed");
}

}  // namespace
