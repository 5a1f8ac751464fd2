// The Training page's logic without a window: layout rules, the record dialog's checks, the
// card labels, the catalogue filters, the continue card and the reading flow.

#include "state/app_state.h"
#include "support/coro.h"
#include "support/state_seed.h"
#include "support/view_test.h"
#include "state/workspace_preferences.h"
#include "training/training_screen_state.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

using brelt::test::await;

const QString kAda = QStringLiteral("ada@northfield.example");

TEST(TrainingLayout, GridColumnsByWidthAndTextScale) {
    struct Case {
        double width, scale;
        int columns;
    } cases[] = {
        {1200, 1.0, 3}, {1130, 1.2, 3}, {1200, 1.25, 2}, {1200, 1.3, 2}, {1200, 1.6, 1},
        {700, 1.0, 2},  {690, 1.0, 2},  {680, 1.0, 1},   {1129, 1.0, 2},
    };
    for (const Case& c : cases)
        EXPECT_EQ(training_layout::gridColumns(c.width, c.scale), c.columns) << c.width << " @ " << c.scale;
}

TEST(TrainingLayout, StepTilesNeed720PerScaleAndThePathPageWidensByScale) {
    EXPECT_TRUE(training_layout::stepTilesFit(1440, 2.0));
    EXPECT_FALSE(training_layout::stepTilesFit(1439, 2.0));
    EXPECT_TRUE(training_layout::stepTilesFit(720, 1.0));
    EXPECT_FALSE(training_layout::stepTilesFit(719, 1.0));
    EXPECT_TRUE(training_layout::wideLayout(1010, 1.0));
    EXPECT_TRUE(training_layout::wideLayout(1010, 1.3));
    EXPECT_FALSE(training_layout::wideLayout(1200, 1.31));
    EXPECT_TRUE(training_layout::wideLayout(1210, 1.5));
    EXPECT_FALSE(training_layout::wideLayout(1009, 1.0));
}

TEST(TrainingRecordForm, SentencesUnderTheFields) {
    const QDate today(2026, 1, 10);
    const QString badDate = "Use a valid date, no later than today (YYYY-MM-DD).";
    const QString badReview = "Use a date on or after completion.";
    struct Case {
        const char *course, *provider, *issued, *review, *url;
        QVariantMap errors;
    } cases[] = {
        {"C", "P", "2026-01-10", "", "", {}},
        {"C", "P", "2026-01-11", "", "", {{"issued", badDate}}},
        {"C", "P", "1949-12-31", "", "", {{"issued", badDate}}},
        {"C", "P", "1950-01-01", "1950-01-01", "", {}},
        {"C", "P", "2025-05-05", "2025-05-04", "", {{"review", badReview}}},
        {"C", "P", "", "not a date", "", {{"issued", badDate}, {"review", badReview}}},
        {"   ",
         " ",
         "2025-05-05",
         "",
         "",
         {{"course", "Enter the completed course."}, {"provider", "Enter the provider."}}},
        {"C",
         "P",
         "2025-05-05",
         "",
         "https://me:pw@example.org",
         {{"url", "Use a full http:// or https:// address without login details."}}},
        {"C", "P", "2025-05-05", "", "  https://example.org/verify?id=4  ", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(trainingRecordFormErrors(c.course, c.provider, c.issued, c.review, c.url, today), c.errors)
            << c.course << "|" << c.issued << "|" << c.review << "|" << c.url;
}

TEST(TrainingRecordForm, TheRecordIsTrimmedAndBlankOptionalsStayEmpty) {
    const ExternalTrainingRecord r = trainingRecordFromForm({{"course", "  Fire Safety "},
                                                             {"provider", "BSC"},
                                                             {"issued", "2025-05-05"},
                                                             {"reference", "   "},
                                                             {"review", "  "},
                                                             {"url", " https://example.org "}});
    EXPECT_EQ(r.course, "Fire Safety");
    EXPECT_EQ(r.reference, "");
    EXPECT_EQ(r.reviewOn, std::nullopt);
    EXPECT_EQ(r.verificationUrl, "https://example.org");
    EXPECT_EQ(r.issuedOn, QDate(2025, 5, 5));
}

TEST(TrainingCards, StatusAndActionFollowProgress) {
    const TrainingPath& path = *trainingPath("coshh");
    TrainingPathProgress none;
    TrainingPathProgress opened;
    opened.lastStepId = "role";
    TrainingPathProgress one;
    one.reviewedStepIds = {"role", "not-a-step"};
    TrainingPathProgress all;
    for (const TrainingStep& s : path.steps) all.reviewedStepIds.insert(s.id);
    struct Case {
        const TrainingPathProgress* progress;
        const char *status, *action;
    } cases[] = {
        {&none, "Self-paced", "Explore"},
        {&opened, "Self-paced", "Continue"},
        {&one, "1 of 5 reviewed", "Continue"},
        {&all, "Guide reviewed", "Revisit"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(trainingCardStatus(path, *c.progress), c.status);
        EXPECT_EQ(trainingCardAction(path, *c.progress), c.action);
    }
}

class TrainingScreen : public ::testing::Test {
protected:
    void SetUp() override {
        await(state.initialise());
        StateSeed::setProfile(state, "Ada Byrne", kAda);
    }
    // Seeds stored progress for Ada before the screen loads it.
    void storeProgress(const QString& json) {
        auto preferences = createWorkspacePreferences();
        await(preferences.setString(TrainingProgressStore::preferencesKey(kAda), json));
    }
    void start() {
        screen = std::make_unique<TrainingScreenState>();
        for (RowModel* model : {screen->pathRows(), screen->stepRows(), screen->paragraphRows(),
                                screen->tryThisRows(), screen->sourceRows(), screen->providerRows()})
            testers.push_back(std::make_unique<QAbstractItemModelTester>(
                model, QAbstractItemModelTester::FailureReportingMode::Fatal));
        screen->setState(&state);
        BRELT_WAIT_UNTIL(screen->store().loaded());
    }
    QStringList cards() const {
        QStringList ids;
        for (const RowModel::Row& r : screen->pathRows()->rows()) ids << r.id;
        return ids;
    }
    PellivaneState state;
    std::unique_ptr<TrainingScreenState> screen;
    std::vector<std::unique_ptr<QAbstractItemModelTester>> testers;
};

TEST_F(TrainingScreen, FiltersCountsAndTheContinueCard) {
    storeProgress(
        R"({"schema":1,"paths":{)"
        R"("coshh":{"reviewedStepIds":["role"],"lastStepId":"practice","updatedAt":"2026-01-02T10:00:00.000"},)"
        R"("manual-handling":{"reviewedStepIds":[],"lastStepId":"role","updatedAt":"2026-01-05T10:00:00.000"},)"
        R"("fire-safety":{"reviewedStepIds":["role","essentials","practice","course","evidence"],)"
        R"("lastStepId":"evidence","updatedAt":"2026-01-09T10:00:00.000"}}})");
    start();
    EXPECT_EQ(cards().size(), 7);
    EXPECT_EQ(screen->countLabel(), "7 paths");
    // The latest started path that is not fully reviewed.
    EXPECT_TRUE(screen->showContinue());
    EXPECT_EQ(screen->continueTitle(), "Continue Manual handling");
    EXPECT_EQ(screen->continueSubtitle(), "Step 1 of 5 · pick up where you left off");

    screen->setSearch("   ");
    EXPECT_EQ(cards().size(), 7);
    EXPECT_FALSE(screen->showContinue());
    screen->setSearch("");

    screen->setProgressFilter("In progress");
    EXPECT_EQ(cards(), QStringList({"coshh", "manual-handling"}));
    screen->setProgressFilter("Reviewed");
    EXPECT_EQ(cards(), QStringList({"fire-safety"}));
    EXPECT_EQ(screen->countLabel(), "1 path");
    screen->setTopic("Workplace");
    EXPECT_TRUE(cards().isEmpty());
    EXPECT_EQ(screen->countLabel(), "0 paths");
    screen->setSearch("fire");
    screen->clearFilters();
    EXPECT_EQ(cards().size(), 7);
    EXPECT_EQ(screen->search(), "");
    EXPECT_EQ(screen->topic(), "All topics");
    EXPECT_EQ(screen->progressFilter(), "All paths");

    const auto& rows = screen->pathRows()->rows();
    const int fire = screen->pathRows()->indexOf("fire-safety");
    EXPECT_EQ(rows[fire].values[TrainingPathRows::AccessibleName - RowModel::FirstRole].toString(),
              "Fire safety. Guide reviewed. Open learning path.");
}

TEST_F(TrainingScreen, TheProgressIsTheWorkspacesAndEachChangeIsAnnouncedAsTraining) {
    start();
    Change::Areas heard;
    QObject::connect(&state, &PellivaneState::areasChanged, screen.get(),
                     [&heard](Change::Areas areas) { heard |= areas; });
    screen->openPath("coshh");
    BRELT_WAIT_EQ(screen->store().progress("coshh").lastStepId.value_or(""), QString("role"));
    EXPECT_EQ(heard, Change::Areas(Change::Training));
    // Stored under the account's own key, in the form a later start reads back.
    const std::optional<QString> stored =
        createWorkspacePreferences().getString(TrainingProgressStore::preferencesKey(kAda));
    ASSERT_TRUE(stored);
    EXPECT_TRUE(
        stored->startsWith(R"({"schema":1,"paths":{"coshh":{"reviewedStepIds":[],"lastStepId":"role")"))
        << stored->toStdString();
    // A second screen on the same workspace reads the same progress, with no load of its own.
    TrainingScreenState second;
    second.setState(&state);
    EXPECT_EQ(&second.store(), &screen->store());
    EXPECT_EQ(second.store().progress("coshh").lastStepId.value_or(""), "role");
}

TEST_F(TrainingScreen, ReviewingWalksThroughTheStepsAndEndsWithTheRightNotice) {
    storeProgress(
        R"({"schema":1,"paths":{"coshh":{"reviewedStepIds":["role","essentials","course","evidence"],)"
        R"("lastStepId":"gone"}}})");
    start();
    QSignalSpy notices(screen.get(), &TrainingScreenState::notice);
    screen->openPath("coshh");
    EXPECT_EQ(screen->stepIndex(), 0);  // an unknown last step opens at the first
    BRELT_WAIT_EQ(screen->store().progress("coshh").lastStepId.value_or(""), QString("role"));

    screen->selectStep(1);
    EXPECT_EQ(screen->reviewLabel(), "Mark reviewed & continue");
    screen->reviewStep();
    BRELT_WAIT_EQ(screen->stepIndex(), 2);
    BRELT_WAIT_EQ(screen->store().progress("coshh").lastStepId.value_or(""), QString("practice"));
    BRELT_WAIT_UNTIL(!screen->busy());

    // The last step with one earlier step still open, then with every step reviewed.
    screen->store().setReviewed(*trainingPath("coshh"), "practice", false);
    BRELT_WAIT_UNTIL(!screen->store().progress("coshh").reviewedStepIds.contains("practice"));
    screen->selectStep(4);
    EXPECT_EQ(screen->reviewLabel(), "Mark step reviewed");
    screen->reviewStep();
    BRELT_WAIT_EQ(notices.count(), 1);
    EXPECT_EQ(notices.last().first().toString(),
              "Step reviewed. You can revisit any earlier unreviewed steps.");
    EXPECT_EQ(screen->stepIndex(), 4);
    BRELT_WAIT_UNTIL(!screen->busy());
    screen->selectStep(2);
    screen->reviewStep();
    BRELT_WAIT_EQ(screen->stepIndex(), 3);
    BRELT_WAIT_UNTIL(!screen->busy());
    screen->selectStep(4);
    screen->reviewStep();
    BRELT_WAIT_EQ(notices.count(), 2);
    EXPECT_EQ(notices.last().first().toString(),
              "Guide reviewed. External training and assessment are still separate.");
    EXPECT_TRUE(screen->pathReviewed());
}

TEST_F(TrainingScreen, MovingAwayWhileAReviewSavesKeepsTheChosenStep) {
    start();
    screen->openPath("manual-handling");
    BRELT_WAIT_UNTIL(screen->store().progress("manual-handling").started());
    screen->selectStep(1);
    screen->reviewStep();
    screen->selectStep(3);
    BRELT_WAIT_UNTIL(!screen->busy());
    EXPECT_EQ(screen->stepIndex(), 3);
    EXPECT_TRUE(screen->store().progress("manual-handling").reviewedStepIds.contains("essentials"));
}

TEST_F(TrainingScreen, ChoosingTheOpenStepDoesNothingAndActionsRunOneAtATime) {
    start();
    screen->openPath("fire-safety");
    BRELT_WAIT_UNTIL(screen->store().progress("fire-safety").started());
    QSignalSpy tops(screen.get(), &TrainingScreenState::readingStart);
    const auto before = screen->store().progress("fire-safety").updatedAt;
    screen->selectStep(0);
    brelt::test::processEvents();
    EXPECT_EQ(tops.count(), 0);
    EXPECT_EQ(screen->store().progress("fire-safety").updatedAt, before);

    screen->reviewStep();
    EXPECT_EQ(screen->busyAction(), "review");
    EXPECT_FALSE(screen->canSave());
    screen->unreviewStep();  // dropped while the review runs
    BRELT_WAIT_UNTIL(!screen->busy());
    EXPECT_TRUE(screen->store().progress("fire-safety").reviewedStepIds.contains("role"));
}

TEST_F(TrainingScreen, AnotherAccountReturnsToTheCatalogueWithFiltersCleared) {
    start();
    screen->setSearch("fire");
    screen->setTopic("Fire");
    screen->openPath("fire-safety");
    BRELT_WAIT_UNTIL(screen->store().progress("fire-safety").started());

    StateSeed::setProfile(state, "Ada Byrne", "  ADA@northfield.example ");
    StateSeed::load(state, {}, Change::Account);
    brelt::test::processEvents();
    EXPECT_EQ(screen->pathId(), "fire-safety");  // the same account in other letters

    StateSeed::setProfile(state, "Bo Chen", "bo@northfield.example");
    StateSeed::load(state, {}, Change::Account);
    BRELT_WAIT_EQ(screen->account(), QString("bo@northfield.example"));
    EXPECT_EQ(screen->pathId(), "");
    EXPECT_EQ(screen->search(), "");
    EXPECT_EQ(screen->topic(), "All topics");
    BRELT_WAIT_UNTIL(screen->store().loaded());
    EXPECT_FALSE(screen->store().progress("fire-safety").started());
}

TEST_F(TrainingScreen, WithoutAnEmailNothingCanBeSavedButTheGuidesRead) {
    StateSeed::setProfile(state, "Nobody", "");
    screen = std::make_unique<TrainingScreenState>();
    screen->setState(&state);
    BRELT_WAIT_UNTIL(!screen->loadError().isEmpty());
    EXPECT_FALSE(screen->canSave());
    screen->openPath("coshh");
    screen->selectStep(2);
    EXPECT_EQ(screen->stepTitle(), "Build a question-led review");
}

}  // namespace
