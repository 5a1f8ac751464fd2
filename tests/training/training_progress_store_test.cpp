// The per-account progress store against the real preference file of a temporary
// application-data folder.

#include "records/errors.h"
#include "state/workspace_preferences.h"
#include "support/coro.h"
#include "support/test_helpers.h"
#include "training/training_progress_store.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>

#include <boost/json/parse.hpp>

#include <gtest/gtest.h>

namespace {

using brelt::test::await;

const QString kAda = QStringLiteral("ada@northfield.example");
const TrainingPath& fire() { return *trainingPath("fire-safety"); }
const TrainingPath& coshh() { return *trainingPath("coshh"); }

std::optional<QString> stored(const QString& email) {
    return createWorkspacePreferences().getString(TrainingProgressStore::preferencesKey(email));
}

void store(const QString& email, const QString& value) {
    auto preferences = createWorkspacePreferences();
    await(preferences.setString(TrainingProgressStore::preferencesKey(email), value));
}

using brelt::test::failureOf;

ExternalTrainingRecord record() {
    ExternalTrainingRecord r;
    r.course = "Fire Safety";
    r.provider = "British Safety Council";
    r.issuedOn = QDate(2025, 3, 4);
    return r;
}

TEST(TrainingProgressStore, KeyIsTheDigestOfTheNormalisedEmail) {
    const QString key = TrainingProgressStore::preferencesKey(kAda);
    EXPECT_TRUE(key.startsWith("vimra.training.v1."));
    EXPECT_EQ(key.size(), QString("vimra.training.v1.").size() + 64);
    EXPECT_EQ(TrainingProgressStore::preferencesKey("  ADA@Northfield.example "), key);
    EXPECT_NE(TrainingProgressStore::preferencesKey("bob@northfield.example"), key);
}

TEST(TrainingProgressStore, NewAccountLoadsEmptyAndChangesAreWrittenCompactly) {
    TrainingProgressStore s;
    QSignalSpy changes(&s, &TrainingProgressStore::changed);
    await(s.load(" Ada@Northfield.example "));
    EXPECT_TRUE(s.loaded());
    EXPECT_EQ(s.account(), kAda);
    EXPECT_FALSE(s.progress("fire-safety").started());
    EXPECT_GE(changes.count(), 2);  // loading, loaded

    await(s.setReviewed(coshh(), "role", true));
    await(s.visit(fire(), "practice"));
    const QString text = *stored(kAda);
    EXPECT_TRUE(text.startsWith(
        R"({"schema":1,"paths":{"coshh":{"reviewedStepIds":["role"],"lastStepId":"role","updatedAt":")"))
        << text.toStdString();
    EXPECT_FALSE(text.contains(' '));
    EXPECT_TRUE(text.contains(R"("fire-safety":{"reviewedStepIds":[],"lastStepId":"practice")"));
    EXPECT_TRUE(text.contains(R"("record":null)"));

    // A second store for the same account reads the same progress back.
    TrainingProgressStore again;
    await(again.load(kAda));
    EXPECT_EQ(again.pathIds(), QStringList({"coshh", "fire-safety"}));
    EXPECT_EQ(again.progress("fire-safety").resumeIndex(fire()), 2);
    EXPECT_EQ(again.progress("coshh").reviewedCount(coshh()), 1);
}

TEST(TrainingProgressStore, UnreadableStoredValuesBlockEveryWriteAndStayUntouched) {
    const QString values[] = {
        R"({"schema":2,"paths":{}})",
        "not json",
        R"({"schema":1,"paths":{"coshh":[]}})",
        R"({"schema":1,"paths":{"coshh":{"reviewedStepIds":"role"}}})",
        R"({"schema":1,"paths":{"coshh":{"record":{"course":"C"}}}})",
    };
    for (const QString& value : values) {
        SCOPED_TRACE(value.toStdString());
        store(kAda, value);
        TrainingProgressStore s;
        await(s.load(kAda));
        EXPECT_FALSE(s.loaded());
        EXPECT_FALSE(s.loading());
        EXPECT_EQ(s.loadError(),
                  QString("Your saved progress could not be loaded. The guides still work; retry before "
                          "saving so existing records are not overwritten."));
        EXPECT_EQ(failureOf(s.setReviewed(coshh(), "role", true)),
                  "Saved training progress is not available. Please retry loading.");
        EXPECT_THROW(s.exportJson(), StateError);
        EXPECT_EQ(stored(kAda), value);
    }
}

// The preference file holds the value as JSON, so progress may be stored as something other
// than text: that is as unreadable as damaged text, and it stays while others write beside it.
TEST(TrainingProgressStore, AStoredValueThatIsNotTextIsALoadErrorAndIsKept) {
    const QString key = TrainingProgressStore::preferencesKey(kAda);
    const QString path = createWorkspacePreferences().filePath();
    QDir().mkpath(QFileInfo(path).absolutePath());
    for (const char* value : {R"({"schema":1,"paths":{}})", "12", "true", "null", "[]"}) {
        SCOPED_TRACE(value);
        // Written while no handle on the file is open, so the store reads it from disk.
        {
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write("{\"" + key.toUtf8() + "\":" + value + "}");
        }
        {
            TrainingProgressStore s;
            await(s.load(kAda));
            EXPECT_FALSE(s.loaded());
            EXPECT_TRUE(s.loadError().has_value());
            EXPECT_EQ(failureOf(s.visit(fire(), "practice")),
                      "Saved training progress is not available. Please retry loading.");
            // Another account's progress is written beside it.
            TrainingProgressStore bob;
            await(bob.load(QStringLiteral("bob@northfield.example")));
            await(bob.visit(fire(), "practice"));
        }
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const boost::json::object written = boost::json::parse(file.readAll().toStdString()).as_object();
        EXPECT_EQ(written.at(key.toStdString()), boost::json::parse(value));
        EXPECT_EQ(written.size(), 2u);
    }
}

TEST(TrainingProgressStore, ReviewedIdsAreSortedCleanedAndCountedOnlyForRealSteps) {
    store(kAda, R"({"schema":1,"paths":{"coshh":{"reviewedStepIds":["course",7,"role","old-step"],)"
                R"("lastStepId":"gone","updatedAt":"not a date","record":5}}})");
    TrainingProgressStore s;
    await(s.load(kAda));
    ASSERT_TRUE(s.loaded());
    const TrainingPathProgress& p = s.progress("coshh");
    EXPECT_EQ(p.sortedReviewedIds(), QStringList({"course", "old-step", "role"}));
    EXPECT_EQ(p.reviewedCount(coshh()), 2);
    EXPECT_FALSE(p.isReviewed(coshh()));
    EXPECT_EQ(p.resumeIndex(coshh()), 0);  // a last step the path lacks
    EXPECT_EQ(p.updatedAt, std::nullopt);
    EXPECT_FALSE(p.record.has_value());

    await(s.visit(coshh(), "course"));
    EXPECT_TRUE(
        stored(kAda)->contains(R"("reviewedStepIds":["course","old-step","role"],"lastStepId":"course")"));
    EXPECT_EQ(s.progress("coshh").resumeIndex(coshh()), 3);
    for (const char* step : {"essentials", "practice", "evidence"}) await(s.setReviewed(coshh(), step, true));
    EXPECT_TRUE(s.progress("coshh").isReviewed(coshh()));
}

TEST(TrainingProgressStore, QuickChangesNeitherLoseEachOtherNorDifferFromTheStoredValue) {
    TrainingProgressStore s;
    await(s.load(kAda));
    auto first = s.setReviewed(fire(), "role", true);
    auto second = s.setReviewed(fire(), "essentials", true);
    await(std::move(first));
    await(std::move(second));
    EXPECT_EQ(s.progress("fire-safety").sortedReviewedIds(), QStringList({"essentials", "role"}));
    TrainingProgressStore reread;
    await(reread.load(kAda));
    EXPECT_EQ(reread.progress("fire-safety").sortedReviewedIds(), QStringList({"essentials", "role"}));
    EXPECT_EQ(reread.progress("fire-safety").lastStepId, QString("essentials"));
}

TEST(TrainingProgressStore, ArgumentsAreCheckedByTheCallItself) {
    TrainingProgressStore s;
    await(s.load(kAda));
    EXPECT_THROW(s.visit(fire(), "nowhere"), std::invalid_argument);
    EXPECT_THROW(s.setReviewed(fire(), "nowhere", true), std::invalid_argument);
    ExternalTrainingRecord bad = record();
    bad.issuedOn = QDate::currentDate().addDays(1);
    try {
        s.saveRecord(fire(), bad);
        ADD_FAILURE() << "a future completion date was accepted";
    } catch (const FormatError& e) {
        EXPECT_EQ(e.message(), "Check the completion and review dates.");
    }
    EXPECT_EQ(stored(kAda), std::nullopt);
}

TEST(TrainingProgressStore, AnAccountSwitchRefusesTheQueuedChangeAndReadsAfterTheChain) {
    store("bob@northfield.example", R"({"schema":1,"paths":{"coshh":{"reviewedStepIds":["role"]}}})");
    TrainingProgressStore s;
    await(s.load(kAda));
    auto running = s.setReviewed(fire(), "role", true);
    auto queued = s.setReviewed(fire(), "essentials", true);
    auto switching = s.load("bob@northfield.example");
    EXPECT_EQ(failureOf(std::move(queued)), "The active account changed.");
    await(std::move(running));
    await(std::move(switching));
    // Ada's value holds only the change that had started.
    const QString ada = *stored(kAda);
    EXPECT_TRUE(ada.contains(R"("reviewedStepIds":["role"])")) << ada.toStdString();
    EXPECT_FALSE(ada.contains("essentials"));
    // Bob's progress is in memory, not Ada's.
    EXPECT_TRUE(s.loaded());
    EXPECT_EQ(s.pathIds(), QStringList({"coshh"}));
    EXPECT_FALSE(s.progress("fire-safety").started());
}

TEST(TrainingProgressStore, BlankEmailFailsAndSameAccountIsNotReloaded) {
    TrainingProgressStore s;
    await(s.load("   "));
    EXPECT_FALSE(s.loaded());
    EXPECT_TRUE(s.loadError().has_value());

    await(s.load(kAda));
    await(s.visit(fire(), "role"));
    QSignalSpy changes(&s, &TrainingProgressStore::changed);
    await(s.load("  ADA@northfield.EXAMPLE"));
    EXPECT_EQ(changes.count(), 0);
    EXPECT_TRUE(s.progress("fire-safety").started());
    await(s.load(kAda, true));
    EXPECT_GE(changes.count(), 2);
    EXPECT_TRUE(s.progress("fire-safety").started());
}

TEST(TrainingProgressStore, ResetKeepsTheRecordAndRemovingTheRecordKeepsTheReading) {
    TrainingProgressStore s;
    await(s.load(kAda));
    await(s.setReviewed(fire(), "role", true));
    await(s.saveRecord(fire(), record()));
    await(s.removeRecord(fire()));
    EXPECT_TRUE(s.progress("fire-safety").reviewedStepIds.contains("role"));
    EXPECT_EQ(s.progress("fire-safety").lastStepId, QString("role"));
    await(s.saveRecord(fire(), record()));
    await(s.resetReading(fire()));
    const TrainingPathProgress& p = s.progress("fire-safety");
    EXPECT_TRUE(p.reviewedStepIds.isEmpty());
    EXPECT_EQ(p.lastStepId, std::nullopt);
    ASSERT_TRUE(p.record.has_value());
    EXPECT_EQ(*p.record, record());
    EXPECT_EQ(s.pathIds(), QStringList({"fire-safety"}));  // the entry stays
}

TEST(TrainingProgressStore, ExportIsIndentedAndCarriesItsNotice) {
    TrainingProgressStore s;
    EXPECT_THROW(s.exportJson(), StateError);
    await(s.load(kAda));
    const QString empty = s.exportJson();
    EXPECT_TRUE(empty.startsWith(
        "{\n  \"schema\": 1,\n  \"account\": \"ada@northfield.example\",\n  \"exportedAt\": \""))
        << empty.toStdString();
    EXPECT_TRUE(
        empty.contains("\"notice\": \"Self-recorded local learning progress. Not a certificate or "
                       "verification of competence.\",\n  \"paths\": {}\n}"));
    const auto exported = boost::json::parse(empty.toStdString()).as_object();
    EXPECT_TRUE(QString::fromStdString(std::string(exported.at("exportedAt").as_string())).endsWith("Z"));

    await(s.setReviewed(fire(), "role", true));
    EXPECT_TRUE(s.exportJson().contains(
        "    \"fire-safety\": {\n      \"reviewedStepIds\": [\n        \"role\"\n      ],"));
}

TEST(TrainingProgressStore, DisposalStopsQueuedChangesAndNotifications) {
    TrainingProgressStore s;
    await(s.load(kAda));
    auto running = s.visit(fire(), "role");
    auto queued = s.visit(fire(), "course");
    QSignalSpy changes(&s, &TrainingProgressStore::changed);
    s.dispose();
    EXPECT_EQ(failureOf(std::move(queued)), "The active account changed.");
    await(std::move(running));
    EXPECT_EQ(changes.count(), 0);
    EXPECT_EQ(failureOf(s.visit(fire(), "role")),
              "Saved training progress is not available. Please retry loading.");
}

}  // namespace
