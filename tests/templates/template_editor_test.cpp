// The template designer's working copy without a window: Close against Done, the cleaned copy
// a save stores, the refusals that stay in the save badge, "Start from existing", the rename
// undo of an autosave, and the rows the views are given.

#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QSet>
#include <QSignalSpy>
#include <QTest>

#include "state/app_state.h"
#include "support/coro.h"
#include "support/state_seed.h"
#include "templates/template_editor_state.h"
#include "templates_fixtures.h"

using brelt::test::await;
using namespace templates_test;

namespace {

// Drives the template designer's working copy against a central state seeded with one template,
// "t1". A test starts its editor with a template id, or with an empty string for a new template,
// edits it through keys that spell the path to a field, and then flushes the autosave or runs the
// closing steps. Saves and undos land in the shared state, so results are read from there as well
// as from the editor. The editor is handed a pointer to that state and must not outlive it, which
// the local editors in the test bodies ensure.
class TemplateEditor : public ::testing::Test {
protected:
    void SetUp() override {
        await(state.initialise());
        // Gives the tests a nested question at the path s1, c, Yes, y, with a label of spaces
        // only.
        JobTemplateField check = field("c", "checkbox", "Guarded");
        check.followUps.append({"Yes", {field("y", "text", "  ")}});
        StateSeed::load(
            state,
            {{"templates", seedRecords(QList{tpl("t1", "Roof audit", "Safety", {section("s1", {check})})})},
             {"templateCategories", seedTexts({"General", "Safety"})}});
    }
    // Runs the closing steps and says whether the dialog may close, answering the
    // unsaved-changes question with `closeAnyway` when it comes.
    bool close(TemplateEditorState& editor, bool done, bool closeAnyway, bool* asked = nullptr) {
        // Both spies exist before the closing call because the editor may emit during that call,
        // and a later spy would miss the signal.
        QSignalSpy allowed(&editor, &TemplateEditorState::closeAllowed);
        QSignalSpy question(&editor, &TemplateEditorState::leaveQuestion);
        if (done)
            editor.done();
        else
            editor.requestClose();
        // Either signal ends the wait. This is EXPECT and not ASSERT because ASSERT cannot be used
        // in a function that returns a value; on a timeout the helper goes on and returns false.
        EXPECT_TRUE(QTest::qWaitFor([&] { return allowed.count() > 0 || question.count() > 0; }, 5000));
        if (asked) *asked = question.count() > 0;
        if (question.count() > 0) editor.answerLeave(closeAnyway);
        // The answer lets the editor go at once or not at all.
        QCoreApplication::processEvents();
        // Counted after the answer, so true covers both a close that needed no question and one
        // let through by "Close anyway".
        return allowed.count() > 0;
    }
    // A path is a section id and a field id, then an answer and a follow-up id for each deeper
    // level. A key that ends in a field id names that field; one that ends in an answer, such as
    // s1, c, Yes, names the list of follow-ups under it.
    QString key(const QStringList& parts) { return parts.join(kTemplateKeySeparator); }

    PellivaneState state;
};

TEST_F(TemplateEditor, CloseLeavesAnUntouchedNewTemplateButDoneTriesToSaveIt) {
    {
        TemplateEditorState editor;
        editor.start(&state, QString());
        // Starts at the opposite of the expected value, so the check below also proves that
        // close() wrote it.
        bool asked = true;
        EXPECT_TRUE(close(editor, false, false, &asked));
        EXPECT_FALSE(asked);
        EXPECT_EQ(editor.resultId(), "");
    }
    {
        TemplateEditorState editor;
        editor.start(&state, QString());
        bool asked = false;
        EXPECT_FALSE(close(editor, true, false, &asked));  // "Keep editing"
        EXPECT_TRUE(asked);
        EXPECT_EQ(editor.autosave()->lastErrorText(), "Enter a template name and add at least one section.");
        // The same editor is asked again after "Keep editing", so a refused save must leave it
        // able to run the closing steps once more.
        EXPECT_TRUE(close(editor, true, true));  // "Close anyway"
        EXPECT_EQ(editor.resultId(), "");
    }
    // Neither way out may leave a half-made template behind.
    EXPECT_EQ(ids(state.templates()), "t1");
}

TEST_F(TemplateEditor, ASaveStoresTheCleanedCopyAndKeepsWhatWasTyped) {
    TemplateEditorState editor;
    editor.start(&state, QString());
    ASSERT_TRUE(editor.isNew());
    const QString first = editor.workingSections().first().id;
    // A new template opens with one section that already holds this field, which is why the added
    // checkbox is found at index 1.
    EXPECT_EQ(editor.workingSections().first().fields.first().label, "Summary");
    editor.setName("  Lift check  ");
    editor.setSectionTitle(first, "   ");
    editor.addField(first, "checkbox");
    const QString check = editor.workingSections().first().fields[1].id;
    editor.setFieldLabel(key({first, check}), "  ");
    editor.addFollowUp(key({first, check}), "No", "text");
    // Ids of added fields are generated, so this one is read back before a key can be built from
    // it.
    const QString follow = editor.fieldAt(key({first, check}))->followUpsFor("No").first().id;
    editor.setFieldLabel(key({first, check, "No", follow}), "   ");
    // Counts the summary, the checkbox and the follow-up under "No".
    EXPECT_EQ(editor.counter(), "1 section · 3 fields");

    EXPECT_TRUE(await(editor.autosave()->flush()));
    // A new template goes to the front of the list, ahead of "t1".
    const JobTemplate& stored = state.templates().first();
    EXPECT_EQ(stored.id, editor.templateId());
    EXPECT_EQ(stored.name, "Lift check");
    EXPECT_EQ(stored.sections[0].title, "Untitled section");
    EXPECT_EQ(stored.sections[0].fields[1].label, "Untitled field");
    // Cleaning stops at the section's own fields; a blank follow-up label is stored as typed.
    EXPECT_EQ(stored.sections[0].fields[1].followUpsFor("No").first().label, "   ");
    EXPECT_TRUE(stored.updatedAt.has_value());
    // The inputs keep the spaces.
    EXPECT_EQ(editor.workingSections()[0].title, "   ");
    // Stays empty until a save has gone through, as the closing test shows.
    EXPECT_EQ(editor.resultId(), stored.id);

    // Changing the type to text hides the follow-ups from the counter but keeps them.
    editor.setFieldType(key({first, check}), "text");
    EXPECT_EQ(editor.counter(), "1 section · 2 fields");
    EXPECT_EQ(editor.fieldAt(key({first, check}))->followUps.size(), 1);
}

TEST_F(TemplateEditor, SectionActionsKeepTheirLimits) {
    TemplateEditorState editor;
    editor.start(&state, "t1");
    // Checks the model's signals and indexes during the edits below and aborts on the first
    // inconsistency.
    QAbstractItemModelTester tester(editor.sections(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    editor.deleteSection("s1");  // the only section stays
    ASSERT_EQ(editor.workingSections().size(), 1);
    EXPECT_FALSE(editor.sections()->value(0, RowModel::FirstRole + 3).toBool());  // canDelete
    editor.addSection();
    editor.duplicateSection("s1");
    ASSERT_EQ(editor.workingSections().size(), 3);
    // The copy goes directly below its source, ahead of the section that was added before it.
    EXPECT_EQ(editor.workingSections()[1].title, editor.workingSections()[0].title);
    QSet<QString> ids;
    for (const JobTemplateSection& s : editor.workingSections()) ids << s.id;
    // Three distinct ids for three sections means the copy did not keep "s1".
    EXPECT_EQ(ids.size(), 3);
    editor.moveSection("s1", -1);  // the first cannot move up
    EXPECT_EQ(editor.workingSections()[0].id, "s1");
    editor.moveSection("s1", 1);
    EXPECT_EQ(editor.workingSections()[1].id, "s1");
    editor.deleteSection("s1");
    EXPECT_EQ(editor.workingSections().size(), 2);
}

TEST_F(TemplateEditor, FieldRowsFollowEditsAtAnyDepth) {
    TemplateEditorState editor;
    editor.start(&state, "t1");
    // The row models are fetched once and read again after the edits, so the same objects have to
    // follow the working copy.
    RowModel* yes = editor.fieldRows(key({"s1", "c", "Yes"}));
    QAbstractItemModelTester tester(yes, QAbstractItemModelTester::FailureReportingMode::Fatal);
    RowModel* branches = editor.branchRows(key({"s1", "c"}));
    // A checkbox has one branch per answer: Yes in row 0 and No in row 1.
    ASSERT_EQ(branches->count(), 2);
    EXPECT_EQ(branches->value(0, RowModel::FirstRole + 2).toString(), "1 follow-up field");
    EXPECT_EQ(branches->value(1, RowModel::FirstRole + 2).toString(), "0 follow-up fields");

    ASSERT_EQ(yes->count(), 1);
    // The field had no options, so the change of type fills in two. The next step needs them, as
    // it hangs a follow-up on "Option two".
    editor.setFieldType(key({"s1", "c", "Yes", "y"}), "dropdown");
    EXPECT_EQ(editor.fieldAt(key({"s1", "c", "Yes", "y"}))->options,
              QStringList({"Option one", "Option two"}));
    editor.addFollowUp(key({"s1", "c", "Yes", "y"}), "Option two", "table");
    const QString deepKey = key({"s1", "c", "Yes", "y", "Option two"});
    RowModel* deep = editor.fieldRows(deepKey);
    ASSERT_EQ(deep->count(), 1);
    // The first role of a field row is its full key, ready to be passed back to the editor.
    const QString tableKey = deep->value(0, RowModel::FirstRole).toString();
    EXPECT_EQ(editor.fieldAt(tableKey)->columns, QStringList({"Item", "Notes"}));
    editor.removeTableHeading(tableKey, 0);
    editor.removeTableHeading(tableKey, 0);  // the last heading stays
    EXPECT_EQ(editor.fieldAt(tableKey)->columns, QStringList{"Notes"});
    // More removals than there are rows: a new table has three, and the count stops at one.
    for (int i = 0; i < 5; ++i) editor.removeTableRow(tableKey);
    EXPECT_EQ(editor.fieldAt(tableKey)->rowCount, 1);

    // Takes the nested table along with it. The deeper model's path no longer exists, so it must
    // become empty instead of keeping old rows.
    editor.removeField(key({"s1", "c", "Yes", "y"}));
    EXPECT_EQ(yes->count(), 0);
    EXPECT_EQ(deep->count(), 0);
    EXPECT_EQ(branches->value(0, RowModel::FirstRole + 2).toString(), "0 follow-up fields");
}

TEST_F(TemplateEditor, StartFromExistingCopiesWithFreshIdsUnderTheNewId) {
    TemplateEditorState editor;
    editor.start(&state, QString());
    // Noted before the copy, because startFrom() replaces the content but must keep the id given
    // by start().
    const QString id = editor.templateId();
    ASSERT_EQ(editor.startChoices().size(), 1);
    editor.startFrom("t1");
    EXPECT_EQ(editor.name(), "Roof audit copy");
    EXPECT_EQ(editor.category(), "Safety");
    EXPECT_EQ(editor.templateId(), id);
    ASSERT_EQ(editor.workingSections().size(), 1);
    // Ids are compared at section, field and follow-up level, since a copy that renewed only the
    // outer ones would still share questions with its source.
    EXPECT_NE(editor.workingSections()[0].id, "s1");
    EXPECT_NE(editor.workingSections()[0].fields[0].id, "c");
    EXPECT_NE(editor.workingSections()[0].fields[0].followUpsFor("Yes").first().id, "y");

    TemplateEditorState existing;
    existing.start(&state, "t1");
    EXPECT_TRUE(existing.startChoices().isEmpty());
}

TEST_F(TemplateEditor, AnAutosaveThatRenamesOffersTheUndo) {
    TemplateEditorState editor;
    editor.start(&state, "t1");
    editor.setName("Roof audit 2026");
    EXPECT_TRUE(await(editor.autosave()->flush()));
    EXPECT_EQ(state.undoController()->pendingLabel(), "Template renamed");
    EXPECT_TRUE(await(state.undoController()->undo(state.undoController()->pending())));
    EXPECT_EQ(state.templates().first().name, "Roof audit");
    // A failed save keeps the working copy and says why in the badge.
    StateSeed::setResetFlags(state, true, false);
    editor.setName("Roof audit 2027");
    // The editor turns the refusal into false and a badge text, where saveTemplateAndWait() throws
    // for the same state.
    EXPECT_FALSE(await(editor.autosave()->flush()));
    EXPECT_EQ(editor.autosave()->lastErrorText(), "Storage is not ready. Keep this editor open and retry.");
    EXPECT_EQ(editor.name(), "Roof audit 2027");
    StateSeed::setResetFlags(state, false, false);
}

}  // namespace
