// The Templates page's logic without a window: the directory's headings, counts, search,
// favourites and collapse; the selection after a delete; categories; and attachments, which
// are stored onto the newest copy of the template.

#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTest>

#include "state/app_state.h"
#include "support/coro.h"
#include "support/launcher_double.h"
#include "support/open_file_dialog_double.h"
#include "support/state_seed.h"
#include "support/temp_app_data.h"
#include "templates/templates_screen_state.h"
#include "templates_fixtures.h"

using brelt::test::await;
using namespace templates_test;

namespace {

// The directory as text: headings as "Name (n)" or "Name (n, closed)", tiles as "  name".
// Printed by gtest as one readable line.
struct Lines : QStringList {
    using QStringList::QStringList;
    Lines(const QStringList& list) : QStringList(list) {}
    friend void PrintTo(const Lines& lines, std::ostream* os) { *os << lines.join(" | ").toStdString(); }
};

Lines rows(TemplatesScreenState& page) {
    QStringList out;
    RowModel& model = *page.directory();
    for (int i = 0; i < model.count(); ++i) {
        const QString kind = model.value(i, TemplatesScreenState::Kind).toString();
        const QString title = model.value(i, TemplatesScreenState::Title).toString();
        if (kind == "heading")
            out << title + " (" + model.value(i, TemplatesScreenState::Count).toString() +
                       (model.value(i, TemplatesScreenState::Collapsed).toBool() ? ", closed)" : ")");
        else
            out << "  " + title;
    }
    return out;
}

QString pickedFile(const QString& name) {
    const QString path = brelt::test::appDataDir() + "/picked/" + name;
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("content");
    return path;
}

class TemplatesPage : public ::testing::Test {
protected:
    void SetUp() override {
        await(state.initialise());
        StateSeed::load(state, {{"templates", seedRecords(QList{tpl("a", "Roof audit", "General"),
                                                                tpl("b", "Fire drill", "safety"),
                                                                tpl("c", "Ladder check", "Safety")})},
                                {"templateCategories", seedTexts({"General", "Safety", "Empty"})}});
        page.setState(&state);
    }
    PellivaneState state;
    TemplatesScreenState page;
};

TEST_F(TemplatesPage, HeadingsCountsSearchFavouritesAndCollapse) {
    QAbstractItemModelTester tester(page.directory(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    EXPECT_EQ(page.selectedId(), "a");
    // A category in another letter case gets a heading of its own and shows under both.
    EXPECT_EQ(rows(page),
              Lines({"General (1)", "  Roof audit", "Safety (2)", "  Fire drill", "  Ladder check",
                     "Empty (0)", "safety (2)", "  Fire drill", "  Ladder check"}));
    page.setQuery("  SAFE ");
    EXPECT_EQ(rows(page), Lines({"General (0)", "Safety (2)", "  Fire drill", "  Ladder check", "Empty (0)",
                                 "safety (2)", "  Fire drill", "  Ladder check"}));
    page.toggleCategory("Safety");
    EXPECT_EQ(rows(page).mid(0, 3), Lines({"General (0)", "Safety (2, closed)", "Empty (0)"}));
    page.setQuery("");

    page.setFavouritesOnly(true);
    EXPECT_TRUE(page.nothingVisible());
    EXPECT_TRUE(rows(page).isEmpty());
    await(state.jobsState().toggleTemplateFavourite("c"));
    EXPECT_FALSE(page.nothingVisible());
    // Only the favourite's own heading adds nothing: "Safety" is listed.
    EXPECT_EQ(rows(page), Lines({"General (0)", "Safety (1, closed)", "Empty (0)"}));
    page.setFavouritesOnly(false);

    // A category made with the name of a collapsed heading that came from a template shows
    // open; one that exists in another letter case is refused with its sentence.
    page.toggleCategory("safety");
    QSignalSpy notices(&page, &TemplatesScreenState::notice);
    EXPECT_FALSE(page.createCategory("EMPTY"));
    ASSERT_EQ(notices.count(), 1);
    EXPECT_EQ(notices.first().first().toString(), "That category already exists.");
    EXPECT_FALSE(page.createCategory("safety"));  // listed as "Safety"
    EXPECT_TRUE(page.createCategory(" Audits "));
    EXPECT_EQ(state.templateCategories().last(), "Audits");
}

TEST_F(TemplatesPage, DeletingTheSelectionShowsTheFirstAndThenNothing) {
    page.selectTemplate("b");
    page.setInspectorTab(3);
    page.selectTemplate("b");
    EXPECT_EQ(page.inspectorTab(), 0);
    EXPECT_EQ(page.selectedFacts().value("categoryLine").toString(), "Reusable template · safety");
    for (const char* id : {"b", "a", "c"}) {
        page.remove(id);
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return !page.selectedId().isEmpty() || state.templates().isEmpty(); }));
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                for (const JobTemplate& t : state.templates())
                    if (t.id == id) return false;
                return true;
            },
            5000));
        // The delete has finished its write and offered its undo.
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return !state.storageBusy() && state.undoController()->hasPending(); }, 5000));
        EXPECT_EQ(page.selectedId(), state.templates().isEmpty() ? QString() : state.templates().first().id);
    }
    EXPECT_EQ(page.transitionKey(), "templates-empty");
    EXPECT_TRUE(page.selectedFacts().isEmpty());
}

TEST_F(TemplatesPage, UsageCountsEachJobOnceAndDuplicateKeepsTheSelection) {
    JobItem twice;
    twice.id = "j1";
    twice.title = "Roof";
    twice.templateIds = {"a", "a"};
    twice.dueDate = RecordTime::fromLocal(2026, 1, 5, 9, 0);
    JobItem other;
    other.id = "j2";
    other.title = "Other";
    other.templateIds = {"a"};
    StateSeed::load(state, {{"jobs", seedRecords(QList{twice, other})}});
    const QVariantMap facts = page.selectedFacts();
    EXPECT_EQ(facts.value("usedIn").toString(), "Used in 2 jobs");
    EXPECT_EQ(facts.value("jobCount").toString(), "2");
    EXPECT_EQ(facts.value("updated").toString(), "No recent changes");
    EXPECT_EQ(facts.value("lastUpdated").toString(), "Not recorded");
    EXPECT_EQ(facts.value("description").toString(), "No description has been added.");
    const QVariantList jobs = facts.value("jobs").toList();
    ASSERT_EQ(jobs.size(), 2);
    EXPECT_EQ(jobs[0].toMap().value("due").toString(), "Mon 5 Jan");
    EXPECT_EQ(jobs[1].toMap().value("due").toString(), "No deadline");
    EXPECT_TRUE(page.deleteQuestion("a").contains("is attached to 2 Jobs."));

    page.duplicate("a");
    EXPECT_EQ(state.templates().first().name, "Roof audit copy");
    EXPECT_NE(state.templates().first().id, "a");
    EXPECT_EQ(page.selectedId(), "a");
}

// A chooser that, while it is open, lets the designer autosave a rename of the template.
class RenamingChooser : public brelt::test::OpenFileDialogDouble {
public:
    RenamingChooser(PellivaneState& state, QList<QStringList> answers)
        : OpenFileDialogDouble(std::move(answers)), state(state) {}
    QCoro::Task<QStringList> open(Request request) override {
        JobTemplate renamed = state.templates()[0];
        renamed.name = "Roof audit (renamed meanwhile)";
        state.jobsState().saveTemplate(renamed);
        auto answer = OpenFileDialogDouble::open(request);
        co_return co_await answer;
    }
    PellivaneState& state;
};

TEST_F(TemplatesPage, AttachmentsGoOntoTheNewestCopyAndAMissingItemIsSkipped) {
    QSignalSpy notices(&page, &TemplatesScreenState::notice);
    {
        RenamingChooser chooser(state,
                                {{pickedFile("plan.pdf"), pickedFile("notes.txt"), pickedFile("photo.png")}});
        page.addAttachments("a", nullptr);
        ASSERT_TRUE(QTest::qWaitFor([&] { return notices.count() == 1; }, 10000));
    }
    EXPECT_EQ(notices.first().first().toString(), "3 attachments added to Roof audit.");
    const JobTemplate stored = state.templates()[0];
    EXPECT_EQ(stored.name, "Roof audit (renamed meanwhile)");
    ASSERT_EQ(stored.attachmentIds.size(), 3);
    EXPECT_EQ(page.selectedFacts().value("attachments").toList().size(), 3);

    // A file gone before its import: the sentence, and nothing attached.
    {
        brelt::test::OpenFileDialogDouble chooser(
            {{pickedFile("one.txt"), brelt::test::appDataDir() + "/gone.txt"}});
        page.addAttachments("a", nullptr);
        ASSERT_TRUE(QTest::qWaitFor([&] { return notices.count() == 2; }, 10000));
    }
    EXPECT_EQ(notices.last().first().toString(), "That file is no longer available.");
    EXPECT_EQ(state.templates()[0].attachmentIds.size(), 3);

    // Opening goes to the launcher; an item gone from the Library is no longer listed and
    // its id stays in the template.
    brelt::test::LauncherDouble launcher;
    page.openAttachment(stored.attachmentIds[0]);
    EXPECT_EQ(launcher.launched.size(), 1);
    page.removeAttachment("a", stored.attachmentIds[1]);
    EXPECT_EQ(state.templates()[0].attachmentIds.size(), 2);
    QList<LibraryItem> kept;
    for (const LibraryItem& item : state.libraryItems())
        if (item.id != stored.attachmentIds[0]) kept << item;
    StateSeed::load(state, {{"libraryItems", seedRecords(kept)}});
    EXPECT_EQ(page.selectedFacts().value("attachments").toList().size(), 1);
    EXPECT_EQ(state.templates()[0].attachmentIds.size(), 2);
    page.openAttachment(stored.attachmentIds[0]);
    EXPECT_EQ(notices.last().first().toString(), "This attachment is no longer available.");
}

}  // namespace
