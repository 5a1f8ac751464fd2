// Deeply nested records go through every writer and reader of the workspace: the snapshot,
// the recovery vault and its undo, and the next start.

#include "storage_test_support.h"

#include "records/stored_json.h"
#include "state/app_state.h"
#include "state/state_fixtures.h"
#include "state/undo_controller.h"

#include <gtest/gtest.h>

using namespace storage_test;
using brelt::test::await;

namespace {

// Returned as a pointer so that a test can end one state with reset() before it starts the next on
// the same folder.
std::unique_ptr<PellivaneState> startState() {
    auto state = std::make_unique<PellivaneState>();
    await(state->initialise());
    return state;
}

// Editor data whose blocks nest `depth` levels below the map itself.
boost::json::object editorData(int depth) {
    // Built from the inside out, each round wrapping the previous value in a block. Depth 0 gives
    // {"doc": "leaf"}; each further level adds two JSON levels, an object and its children array.
    // The value is moved, not copied, so the growing tree is not duplicated in each round.
    boost::json::value inner = "leaf";
    for (int level = 0; level < depth; ++level) {
        boost::json::object block;
        block["type"] = "group";
        block["children"] = boost::json::array{std::move(inner)};
        inner = std::move(block);
    }
    return boost::json::object{{"doc", std::move(inner)}};
}

// A template with one field whose "Yes" follow-up holds a field, `depth` times over.
boost::json::object deepTemplate(const char* id, int depth) {
    // The innermost field is made first and wrapped `depth` times. A level costs three JSON
    // levels: the followUps object, the "Yes" array and the field inside it.
    boost::json::object field{{"id", "q"}, {"label", "Deepest"}, {"type", "checkbox"}};
    for (int level = 0; level < depth; ++level) {
        boost::json::object outer{{"label", "Level"}, {"type", "checkbox"}};
        outer["followUps"] = boost::json::object{{"Yes", boost::json::array{std::move(field)}}};
        field = std::move(outer);
    }
    boost::json::object section{{"title", "Checks"}};
    section["fields"] = boost::json::array{std::move(field)};
    boost::json::object t{{"id", id}, {"name", "Deep form"}};
    t["sections"] = boost::json::array{std::move(section)};
    return t;
}

// Follows the first field of the first section down through its "Yes" answers and counts the
// steps. A template without sections gives 0, because value(0) returns an empty section instead of
// failing.
int followUpDepth(const JobTemplate& t) {
    int depth = 0;
    QList<JobTemplateField> fields = t.sections.value(0).fields;
    while (!fields.isEmpty() && !fields[0].followUpsFor("Yes").isEmpty()) {
        fields = fields[0].followUpsFor("Yes");
        ++depth;
    }
    return depth;
}

// A failed ASSERT leaves only this helper, so the calling test goes on and its own checks run too.
void undoPending(PellivaneState& state) {
    UndoController* undo = state.undoController();
    ASSERT_TRUE(undo->hasPending());
    EXPECT_TRUE(await(undo->undo(undo->pending())));
}

// Each depth runs as its own test, in its own application-data folder.
class DeepData : public ::testing::TestWithParam<int> {};

// The editor data is compared whole after the load, after the undo and after the restart, so a
// level lost or changed at any of these stages is caught.
TEST_P(DeepData, AJobWithDeepEditorDataIsDeletedUndoneAndReadAfterARestart) {
    const int depth = GetParam();
    {
        boost::json::object job{{"id", "deep"}, {"title", "Deep job"}};
        job["documentEditorData"] = editorData(depth);
        state_test::writePlainSnapshot(
            boost::json::serialize(boost::json::object{{"jobs", boost::json::array{job}}}));

        auto state = startState();
        ASSERT_EQ(state->jobs().size(), 1);
        EXPECT_EQ(state->jobs()[0].documentEditorData, editorData(depth));

        await(state->recordRecovery().deleteJobWithRecovery("deep"));
        EXPECT_TRUE(state->jobs().isEmpty());
        const auto entries = await(state->storage().recoveryRepository()->listAndPrune());
        EXPECT_EQ(entries.size(), 1);
        // A vault entry that could not be read back would be expected to leave a warning, so an
        // empty list belongs with the count of one.
        EXPECT_TRUE(state->storage().recoveryRepository()->warnings().isEmpty());
        undoPending(*state);
        ASSERT_EQ(state->jobs().size(), 1);
        EXPECT_EQ(state->jobs()[0].documentEditorData, editorData(depth));
        // The first state has to be gone before the next start, which then works from what was
        // stored.
        state.reset();

        auto restarted = startState();
        EXPECT_EQ(restarted->storageNotice(), std::nullopt);
        ASSERT_EQ(restarted->jobs().size(), 1);
        EXPECT_EQ(restarted->jobs()[0].documentEditorData, editorData(depth));
    }
}

TEST_P(DeepData, JobsUsingADeepTemplateAreDeletedAndTheTemplateSurvivesARestart) {
    const int depth = GetParam();
    {
        // One job refers to the template by id and the other already carries a copy of its own.
        // Deleting the template changes the first, while the second tests a deep form that came
        // straight from the snapshot.
        boost::json::object usesIt{{"id", "uses"}, {"title", "Uses the form"}};
        usesIt["templateIds"] = boost::json::array{"t-deep"};
        boost::json::object holdsIt{{"id", "holds"}, {"title", "Holds a copy"}};
        holdsIt["templateSnapshots"] = boost::json::array{deepTemplate("t-copy", depth)};
        boost::json::object snapshot;
        snapshot["jobs"] = boost::json::array{usesIt, holdsIt};
        snapshot["templates"] = boost::json::array{deepTemplate("t-deep", depth)};
        state_test::writePlainSnapshot(boost::json::serialize(snapshot));

        auto state = startState();
        ASSERT_EQ(state->jobs().size(), 2);
        ASSERT_EQ(state->templates().size(), 1);
        EXPECT_EQ(followUpDepth(state->templates()[0]), depth);

        // Deleting the template gives the Job that uses it a copy, two levels deeper.
        await(state->recordRecovery().deleteTemplateWithRecovery("t-deep"));
        EXPECT_TRUE(state->templates().isEmpty());
        ASSERT_EQ(state->jobs()[0].templateSnapshots.size(), 1);

        // Jobs carry their forms into the vault and back.
        await(state->recordRecovery().deleteJobWithRecovery("uses"));
        // This deletion is undone but the next one is not. The restart therefore finds "uses" in
        // the job list and "holds" only in the vault.
        undoPending(*state);
        await(state->recordRecovery().deleteJobWithRecovery("holds"));
        ASSERT_EQ(state->jobs().size(), 1);
        state.reset();

        auto restarted = startState();
        EXPECT_EQ(restarted->storageNotice(), std::nullopt);
        ASSERT_EQ(restarted->jobs().size(), 1);
        ASSERT_EQ(restarted->jobs()[0].templateSnapshots.size(), 1);
        EXPECT_EQ(followUpDepth(restarted->jobs()[0].templateSnapshots[0]), depth);
        const auto entries = await(restarted->storage().recoveryRepository()->listAndPrune());
        EXPECT_TRUE(restarted->storage().recoveryRepository()->warnings().isEmpty());
        QStringList restoredTexts;
        // The vault also received entries for the other deletions, so the wanted one is picked by
        // its label. Collecting the texts in a list also shows that exactly one entry matched.
        for (const RecoveryEntry& entry : entries) {
            if (entry.label == "Holds a copy")
                restoredTexts << await(restarted->storage().restoreStorageRecovery(entry.id));
        }
        EXPECT_EQ(restoredTexts, QStringList{"Job restored to Jobs, including its saved form, document and "
                                             "template snapshots."});
        ASSERT_EQ(restarted->jobs().size(), 2);
        // The restored job comes back at the end of the list, behind "uses".
        EXPECT_EQ(followUpDepth(restarted->jobs()[1].templateSnapshots.value(0)), depth);
    }
}

// At 400 the follow-ups alone nest 3 × 400 = 1200 JSON levels, and the editor data 2 × 400 = 800.
INSTANTIATE_TEST_SUITE_P(Depths, DeepData, ::testing::Values(8, 64, 400));

TEST(DeepDataLimit, ATemplateTooDeepForAJobIsRefusedAtSaveTimeAndNothingIsLost) {
    // At 664 levels the template still fits in the template list, but not two levels deeper
    // inside the Job that would keep a copy of it.
    const int depth = 664;
    boost::json::object usesIt{{"id", "uses"}, {"title", "Uses the form"}};
    usesIt["templateIds"] = boost::json::array{"t-deep"};
    boost::json::object snapshot;
    snapshot["jobs"] = boost::json::array{usesIt};
    // Counting objects and arrays from the root, the innermost field lies at level 7 + 3 × 664 =
    // 1999 here. As a copy in the job's templateSnapshots it would lie at 2001.
    snapshot["templates"] = boost::json::array{deepTemplate("t-deep", depth)};
    state_test::writePlainSnapshot(boost::json::serialize(snapshot));

    auto state = startState();
    ASSERT_EQ(state->templates().size(), 1);
    EXPECT_EQ(errorOf([&] { await(state->recordRecovery().deleteTemplateWithRecovery("t-deep")); }),
              "This record has too many levels inside one another to be saved.");
    // The refusal must come before memory is changed: the template is still listed and the job has
    // no partial copy. The restart below checks the same for the stored workspace.
    EXPECT_EQ(state->templates().size(), 1);
    EXPECT_TRUE(state->jobs()[0].templateSnapshots.isEmpty());
    state.reset();

    auto restarted = startState();
    ASSERT_EQ(restarted->templates().size(), 1);
    EXPECT_EQ(followUpDepth(restarted->templates()[0]), depth);
    ASSERT_EQ(restarted->jobs().size(), 1);
}

}  // namespace

namespace {

// Numbers a double cannot hold, and doubles that need all 17 digits, in the snapshot, in a
// record and in raw maps: they survive a write and the next start, and no written text
// holds a number that JSON cannot express.
TEST(StoredNumbers, OutOfRangeAndExactNumbersSurviveAWriteAndARestart) {
    // 1e999 is beyond the range of a double, while 0.30000000000000004 is exactly what 0.1 + 0.2
    // gives and would turn into 0.3 if it were written with fewer digits.
    const std::string snapshot = R"({
        "jobs": [
            {"id": "huge", "title": "Huge", "price": 1e999, "values": {"reading": -1e999, "exact": 0.30000000000000004}},
            {"id": "exact", "title": "Exact", "price": 123456.78901234567},
            {"id": "other", "title": "Deleted to force a write"}
        ],
        "inboxItems": [{"id": "in-1", "weight": 1e999, "ratio": 2.2250738585072014e-308}],
        "textScale": 1e999
    })";
    state_test::writePlainSnapshot(snapshot);
    constexpr double largest = std::numeric_limits<double>::max();
    // The same checks run before the write and after the restart, so a value that changes on its
    // way through the file fails the second time. Numbers out of range are expected as the largest
    // double with their sign kept.
    const auto check = [&](PellivaneState& state) {
        EXPECT_EQ(state.storageNotice(), std::nullopt);
        // Three jobs are present on the first call and two on the second. The deleted one stands
        // last, so indexes 0 and 1 mean the same jobs both times.
        ASSERT_GE(state.jobs().size(), 2);
        EXPECT_EQ(state.jobs()[0].price, largest);
        EXPECT_EQ(state.jobs()[0].values.at("reading").as_double(), -largest);
        EXPECT_EQ(state.jobs()[0].values.at("exact").as_double(), 0.1 + 0.2);
        EXPECT_EQ(state.jobs()[1].price, 123456.78901234567);
        ASSERT_EQ(state.inboxState().inboxItems().size(), 1);
        EXPECT_EQ(state.inboxState().inboxItems()[0].stored.at("weight").as_double(), largest);
        EXPECT_EQ(state.inboxState().inboxItems()[0].stored.at("ratio").as_double(), 2.2250738585072014e-308);
        // This setting has a range of its own, so the huge value ends at 2.0 and not at the
        // largest double.
        EXPECT_EQ(state.settingsState().textScale(), 2.0);
    };

    auto state = startState();
    check(*state);
    // Without a change the file could still be the text placed there by the test, and the restart
    // would prove nothing about writing.
    await(state->recordRecovery().deleteJobWithRecovery("other"));
    state.reset();

    const std::string written = boost::json::serialize(state_test::storedSnapshot());
    EXPECT_EQ(written.find("Infinity"), std::string::npos);
    EXPECT_EQ(written.find("NaN"), std::string::npos);
    auto restarted = startState();
    ASSERT_EQ(restarted->jobs().size(), 2);
    check(*restarted);
}

}  // namespace
