// The offline intents and their stored names: one name each, read back to the same intent, an
// unknown name read as none, and every intent reachable from the recognisers' tables.

#include <gtest/gtest.h>

#include "assistant/local_assistant_engine.h"
#include "assistant/local_assistant_tables.h"
#include "assistant/local_intent.h"

#include <QSet>

#include <set>

namespace {

QString q(const char* text) { return QString::fromUtf8(text); }

TEST(LocalIntentNames, EveryIntentHasOneNameThatReadsBackToIt) {
    QSet<QString> seen;
    for (std::size_t i = 0; i < kLocalIntentCount; ++i) {
        const auto intent = LocalIntent(i);
        const QString name = localIntentName(intent);
        EXPECT_FALSE(name.trimmed().isEmpty()) << i;
        EXPECT_FALSE(seen.contains(name)) << name.toStdString();
        seen.insert(name);
        EXPECT_EQ(localIntentNamed(name), intent) << name.toStdString();
    }
    EXPECT_EQ(seen.size(), 47);
    EXPECT_EQ(localIntentName(LocalIntent::JobDescriptionUpdate), u"job_description_update");
    EXPECT_EQ(localIntentName(LocalIntent::Conversation), u"conversation");
    // A name this version never wrote (an older spelling, a later version's, a damaged file)
    // names no intent: readers fall back as they did for any other unknown text.
    for (const char* unknown : {"", "create_job", "Undo", " undo", "undo ", "schedule", "job-create"})
        EXPECT_FALSE(localIntentNamed(q(unknown))) << unknown;
}

TEST(LocalIntentNames, TheRulesReachEveryIntentAndTheFallbackIsNoRule) {
    std::set<LocalIntent> reached;
    for (const auto& rule : local_assistant_tables::kRules) {
        EXPECT_TRUE(reached.insert(rule.intent).second) << localIntentName(rule.intent).toStdString();
        if (rule.otherIntent) EXPECT_TRUE(reached.insert(*rule.otherIntent).second);
    }
    EXPECT_FALSE(reached.contains(LocalIntent::Conversation));
    EXPECT_EQ(reached.size() + 1, kLocalIntentCount);
}

TEST(LocalIntentNames, ACorrectionIsTakenOnlyWhenItsStoredNameIsACorrectableIntent) {
    int correctable = 0;
    for (std::size_t i = 0; i < kLocalIntentCount; ++i) correctable += isCorrectableIntent(LocalIntent(i));
    EXPECT_EQ(correctable, 29);

    const struct {
        const char* stored;
        const char* resolved;
    } cases[] = {
        {"team_files", "team_files"},
        {"conversation", "conversation"},
        // Known, never corrected.
        {"greeting", "conversation"},
        {"undo", "conversation"},
        // Unknown names.
        {"create_job", "conversation"},
        {"Team_Files", "conversation"},
        {"", "conversation"},
    };
    for (const auto& c : cases) {
        LocalAssistantCorrection correction;
        correction.normalizedPhrase = QStringLiteral("sort out the van");
        correction.intent = q(c.stored);
        const LocalIntentResolution resolution =
            LocalAssistantEngine::resolve(QStringLiteral("sort out the van"), {correction});
        EXPECT_EQ(resolution.intent, q(c.resolved)) << c.stored;
        EXPECT_EQ(resolution.kind, localIntentNamed(q(c.resolved))) << c.stored;
    }
}

}  // namespace
