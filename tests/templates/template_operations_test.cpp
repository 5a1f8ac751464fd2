// The template writes on the central state: categories, placement, favourites, the rename
// undo, and saves that wait for their own write.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QSignalSpy>

#include "state/app_state.h"
#include "state/state_fixtures.h"
#include "support/coro.h"
#include "support/state_seed.h"
#include "templates_fixtures.h"

using brelt::test::await;
using namespace templates_test;

namespace {

// Checks the template writes on the central state, starting from "t1" in General and "t2" in
// Safety. Changes go in through jobs(), the lists in memory are read from the state, and the
// written snapshot is read back from disk. Saves come in two kinds: a plain one that returns at
// once and reports no write error, and a waiting one that throws when it is refused or its write
// fails.
class TemplateOperations : public ::testing::Test {
protected:
    void SetUp() override {
        await(state.initialise());
        StateSeed::load(state, {{"templates", seedRecords(QList{tpl("t1", "Roof audit", "General"),
                                                                tpl("t2", "Fire drill", "Safety")})},
                                {"templateCategories", seedTexts({"General", "Safety"})}});
    }
    JobsState& jobs() { return state.jobsState(); }
    // Writes the state first, so it shows what a write contains but cannot prove that an earlier
    // save had already reached the disk.
    QList<JobTemplate> stored() {
        await(StateSeed::persist(state));
        return onDisk();
    }
    // Reads the last snapshot without causing a write, which makes it the one to use for proving
    // that a save wrote by itself. A missing "templates" key throws and so fails the test, where
    // an empty result could mislead.
    QList<JobTemplate> onDisk() {
        QList<JobTemplate> out;
        const boost::json::object snapshot = state_test::storedSnapshot();
        for (const auto& v : snapshot.at("templates").as_array()) out << JobTemplate::fromJson(v);
        return out;
    }
    PellivaneState state;
};

TEST_F(TemplateOperations, CategoryRules) {
    // The longest name accepted; the row that appends "y" has 61 characters and is refused.
    const QString sixty(60, QLatin1Char('x'));
    // The rows share one state, so their order matters: "inspections" is refused only because
    // "Inspections" was added just before it.
    const struct {
        QString name;
        bool added;
        QString stored;
    } cases[] = {
        {"   ", false, {}},
        {"", false, {}},
        {sixty + "y", false, {}},
        {sixty, true, sixty},
        {"safety", false, {}},
        {"SAFETY ", false, {}},
        {"  Inspections  ", true, "Inspections"},
        {"inspections", false, {}},
    };
    for (const auto& c : cases) {
        const QStringList before = state.templateCategories();
        // A new spy for each row starts at zero: an accepted name signals once and a refused one
        // not at all.
        QSignalSpy changed(&state, &PellivaneState::changed);
        EXPECT_EQ(jobs().addTemplateCategory(c.name), c.added) << c.name.toStdString();
        if (c.added) {
            EXPECT_EQ(state.templateCategories().last(), c.stored);
            EXPECT_EQ(state.templateCategories().size(), before.size() + 1);
            EXPECT_EQ(changed.count(), 1);
        } else {
            EXPECT_EQ(state.templateCategories(), before) << c.name.toStdString();
            EXPECT_EQ(changed.count(), 0);
        }
    }
    await(StateSeed::persist(state));
    // The two seeded categories plus the sixty-character name and "Inspections".
    EXPECT_EQ(state_test::storedSnapshot().at("templateCategories").as_array().size(), 4u);
}

TEST_F(TemplateOperations, SavedCategoryIsTrimmedDefaultedAndAddedOnlyWhenNewInAnyCase) {
    // These rows build on each other. "Audits" is added by the third; the fourth finds it in
    // another letter case and leaves the list alone, while the template itself keeps "AUDITS".
    const struct {
        QString given;
        QString stored;
        QStringList categories;
    } cases[] = {
        {"   ", "General", {"General", "Safety"}},
        {" safety ", "safety", {"General", "Safety"}},
        {" Audits ", "Audits", {"General", "Safety", "Audits"}},
        {"AUDITS", "AUDITS", {"General", "Safety", "Audits"}},
    };
    int n = 0;
    for (const auto& c : cases) {
        // An unused id makes each save a new template, which goes first, so first() below is the
        // one just saved.
        const QString id = "new-" + QString::number(n++);
        jobs().saveTemplate(tpl(id, "T " + id, c.given));
        EXPECT_EQ(state.templates().first().category, c.stored) << c.given.toStdString();
        EXPECT_EQ(state.templateCategories(), c.categories) << c.given.toStdString();
    }
}

TEST_F(TemplateOperations, NewTemplatesGoFirstAndSavedOnesKeepTheirPlaceWithIdsRepaired) {
    JobTemplate fresh = tpl("t3", "Ladder check", "General");
    // Two sections and two fields sharing an id: the stored copy gets distinct ids.
    fresh.sections = {section("s", {field("f", "text"), field("f", "text")}), section("s", {})};
    jobs().saveTemplate(fresh);
    EXPECT_EQ(ids(state.templates()), "t3 t1 t2");
    const JobTemplate& repaired = state.templates().first();
    EXPECT_NE(repaired.sections[0].id, repaired.sections[1].id);
    EXPECT_NE(repaired.sections[0].fields[0].id, repaired.sections[0].fields[1].id);

    // Index 2 is "t2", the last in the list; saving it again must not move it to the front.
    JobTemplate changed = state.templates()[2];
    changed.description = "Changed";
    jobs().saveTemplate(changed);
    EXPECT_EQ(ids(state.templates()), "t3 t1 t2");
    EXPECT_EQ(state.templates()[2].description, "Changed");
    EXPECT_EQ(ids(stored()), "t3 t1 t2");
}

TEST_F(TemplateOperations, RenameOffersUndoThatRestoresOnlyTheName) {
    // A save that leaves the name as it was offers no undo, even though the description changed.
    JobTemplate same = state.templates().first();
    same.description = "Same name";
    jobs().saveTemplate(same);
    EXPECT_FALSE(state.undoController()->hasPending());

    JobTemplate renamed = state.templates().first();
    renamed.name = "Roof audit v2";
    renamed.description = "Kept";
    jobs().saveTemplate(renamed);
    // Held across the next save, so the undo below is for the rename and not for whatever was
    // saved last.
    auto notice = state.undoController()->pending();
    ASSERT_TRUE(notice);
    EXPECT_EQ(notice->label, "Template renamed");
    // A change after the rename survives the undo.
    JobTemplate later = state.templates().first();
    later.category = "Safety";
    jobs().saveTemplate(later);
    // The undo has to put the old name on the current record. Bringing back the whole record from
    // before the rename would lose both "Kept" and the later category.
    EXPECT_TRUE(await(state.undoController()->undo(notice)));
    EXPECT_EQ(state.templates().first().name, "Roof audit");
    EXPECT_EQ(state.templates().first().description, "Kept");
    EXPECT_EQ(state.templates().first().category, "Safety");
    EXPECT_EQ(stored().first().name, "Roof audit");
}

TEST_F(TemplateOperations, FavouritesToggleAndIgnoreUnknownIds) {
    // One spy counts through the whole test: nothing for the unknown id, then one signal for each
    // of the two toggles.
    QSignalSpy changed(&state, &PellivaneState::changed);
    await(jobs().toggleTemplateFavourite("missing"));
    EXPECT_EQ(changed.count(), 0);
    EXPECT_TRUE(state.templateFavouriteIds().isEmpty());

    await(jobs().toggleTemplateFavourite("t2"));
    EXPECT_EQ(state.templateFavouriteIds(), QStringList{"t2"});
    // Read without a write of the test's own, so the toggle must have written before it finished.
    EXPECT_EQ(state_test::storedSnapshot().at("templateFavouriteIds").as_array().size(), 1u);
    await(jobs().toggleTemplateFavourite("t2"));
    EXPECT_TRUE(state.templateFavouriteIds().isEmpty());
    EXPECT_EQ(changed.count(), 2);
}

TEST_F(TemplateOperations, SaveAndWaitRefusesWhileAResetIsPendingAndReportsAFailedWrite) {
    StateSeed::setResetFlags(state, true, false);
    // Caught by hand because the message is checked as well as the type.
    try {
        await(jobs().saveTemplateAndWait(tpl("t9", "Never", "General")));
        FAIL() << "storage is not ready";
    } catch (const StateError& error) {
        EXPECT_EQ(error.message(), "Storage is not ready. Keep this editor open and retry.");
    }
    // A refused save leaves the list untouched, unlike the failed write further down, which keeps
    // its template in memory.
    EXPECT_EQ(ids(state.templates()), "t1 t2");
    StateSeed::setResetFlags(state, false, false);

    await(jobs().saveTemplateAndWait(tpl("t4", "Written", "General")));
    // Written by the time the save returns, without another write.
    EXPECT_EQ(ids(onDisk()), "t4 t1 t2");

    // A file where the preference folder was makes the write fail: the caller hears of it,
    // the list keeps the new state in memory.
    ASSERT_TRUE(QDir(state_test::prefsFolder()).removeRecursively());
    // With a plain file under the folder's name, nothing can be created inside it. Opening for
    // writing is enough to make the file.
    QFile blocker(state_test::prefsFolder());
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    EXPECT_THROW(await(jobs().saveTemplateAndWait(tpl("t5", "Unwritten", "General"))), FileSystemError);
    // "t5" is in the list although its write threw, so a caller must not take the exception to
    // mean that nothing changed.
    EXPECT_EQ(ids(state.templates()), "t5 t4 t1 t2");
    // A plain save with a failing write reports nothing and leaves the next write free.
    jobs().saveTemplate(tpl("t6", "Quiet", "General"));
    // The blocker has to go before the next waiting save, or that one would throw as well.
    ASSERT_TRUE(QFile::remove(state_test::prefsFolder()));
    await(jobs().saveTemplateAndWait(tpl("t7", "Again", "General")));
    // A snapshot holds the whole list, so "t5", whose own write failed, reaches the disk with a
    // later one.
    EXPECT_EQ(ids(stored()), "t7 t6 t5 t4 t1 t2");
}

}  // namespace
