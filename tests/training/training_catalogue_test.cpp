// The built-in catalogue: its fixed shape, the step sources, the asset names and the search.

#include "training/training_catalogue.h"
#include "training/training_icon.h"
#include "training/training_records.h"

#include <QSet>

#include <gtest/gtest.h>

namespace {

// Checks the built-in training content as data: its shape and references, its addresses, and the
// lookups and search that work on it. The expected ids are written out here, so renaming, adding
// or reordering a path or step means changing these lists too. This helper keeps the order of the
// sources, so comparing its result checks the order as well as the members.
QStringList sourceIds(const QList<TrainingSource>& sources) {
    QStringList ids;
    for (const TrainingSource& s : sources) ids << s.id;
    return ids;
}

TEST(TrainingCatalogue, SevenPathsOfFiveStepsWithFixedIdsAndSoundReferences) {
    const QStringList expectedPaths = {
        "fire-safety", "fire-risk-assessment", "risk-assessment",  "asbestos-awareness",
        "coshh",       "manual-handling",      "working-at-height"};
    const QStringList expectedSteps = {"role", "essentials", "practice", "course", "evidence"};
    // Fatal, because the loop below uses the same index for expectedPaths, and a longer catalogue
    // would read past its end.
    ASSERT_EQ(trainingCatalogue().size(), 7);
    int steps = 0;
    QHash<QString, TrainingSource> sharedSources;
    for (int i = 0; i < trainingCatalogue().size(); ++i) {
        const TrainingPath& path = trainingCatalogue()[i];
        SCOPED_TRACE(path.id.toStdString());
        EXPECT_EQ(path.id, expectedPaths[i]);
        EXPECT_TRUE(trainingTopics().contains(path.topic));
        EXPECT_EQ(path.outcomes.size(), 3);
        EXPECT_GE(path.sources.size(), 1);
        EXPECT_LE(path.sources.size(), 3);
        EXPECT_GE(path.providers.size(), 1);
        EXPECT_LE(path.providers.size(), 2);
        QStringList ids;
        for (const TrainingStep& step : path.steps) {
            ids << step.id;
            ++steps;
            EXPECT_EQ(step.paragraphs.size(), 2) << step.id.toStdString();
            EXPECT_EQ(step.tryThis.size(), 3) << step.id.toStdString();
            EXPECT_FALSE(step.reflection.isEmpty());
            EXPECT_FALSE(step.shortTitle.isEmpty());
            // Every source a step names is one of its own path's.
            EXPECT_EQ(path.sourcesFor(step).size(), step.sourceIds.size()) << step.id.toStdString();
            // Without this a step that names no source would pass the check above, as 0 equals 0.
            EXPECT_GE(step.sourceIds.size(), 1);
        }
        // The ids were collected in the order of the steps, so a swapped pair fails here even
        // though the count is right.
        EXPECT_EQ(ids, expectedSteps);
        const QStringList ownSources = sourceIds(path.sources);
        // A set drops repeats, so equal sizes mean that no source id occurs twice within the path.
        EXPECT_EQ(QSet<QString>(ownSources.cbegin(), ownSources.cend()).size(), ownSources.size());
        for (const TrainingSource& source : path.sources) {
            // A source id that two paths share has the same values in both.
            if (sharedSources.contains(source.id)) {
                EXPECT_EQ(sharedSources[source.id].address, source.address);
                EXPECT_EQ(sharedSources[source.id].title, source.title);
            }
            // Remembered across all paths, so a later path is compared with the last one that used
            // this id.
            sharedSources.insert(source.id, source);
        }
    }
    // 7 paths of 5 steps each.
    EXPECT_EQ(steps, 35);
}

TEST(TrainingCatalogue, EveryAddressIsHttpsAndPassesTheWebAddressCheck) {
    for (const TrainingPath& path : trainingCatalogue()) {
        QStringList addresses;
        for (const TrainingSource& s : path.sources) addresses << s.address;
        for (const TrainingProvider& p : path.providers) addresses << p.address;
        for (const QString& address : addresses) {
            SCOPED_TRACE(address.toStdString());
            // The prefix is read from the raw text and so must be in lower case; the next check
            // reads the scheme the app's own parser gives back.
            EXPECT_TRUE(address.startsWith("https://"));
            EXPECT_EQ(trainingWebUri(address).scheme(), "https");
        }
    }
}

TEST(TrainingCatalogue, SourcesForFollowThePathsOrderNotTheSteps) {
    const TrainingPath* fra = trainingPath("fire-risk-assessment");
    const TrainingPath* height = trainingPath("working-at-height");
    // Fatal, since both pointers are followed below and an unknown id gives null.
    ASSERT_TRUE(fra && height);
    EXPECT_EQ(sourceIds(fra->sourcesFor(fra->steps[1])), QStringList({"fra", "fire-guide"}));
    EXPECT_EQ(sourceIds(height->sourcesFor(height->steps[0])), QStringList({"height", "height-intro"}));

    // The catalogue is constant, so a copy of the step is changed. Its sources are asked for in
    // reverse and still come back in the path's order.
    TrainingStep reversed = height->steps[0];
    reversed.sourceIds = {"height-intro", "height"};
    EXPECT_EQ(sourceIds(height->sourcesFor(reversed)), QStringList({"height", "height-intro"}));
    TrainingStep foreign = height->steps[0];
    // This id exists in the catalogue but belongs to another path. The lookup stays within
    // height's own sources, so nothing is found, and no error is raised.
    foreign.sourceIds = {"fra"};
    EXPECT_TRUE(height->sourcesFor(foreign).isEmpty());
}

TEST(TrainingCatalogue, AssetKeysAndShortTitles) {
    // The file name is the path's id with "-guide" or "-workbook" added, so renaming an id also
    // means renaming its two files.
    EXPECT_EQ(trainingPath("coshh")->guideAsset(), "assets/training/coshh-guide.pdf");
    EXPECT_EQ(trainingPath("fire-safety")->workbookAsset(), "assets/training/fire-safety-workbook.pdf");
    EXPECT_EQ(trainingPath("fire-safety")->steps[0].shortTitle, "Your role");
    EXPECT_EQ(trainingPath("coshh")->steps[0].shortTitle, "Your scope");
    // The same step carries a different short title depending on the path: these two say "The
    // process", while manual handling keeps "The essentials".
    EXPECT_EQ(trainingPath("risk-assessment")->steps[1].shortTitle, "The process");
    EXPECT_EQ(trainingPath("fire-risk-assessment")->steps[1].shortTitle, "The process");
    EXPECT_EQ(trainingPath("manual-handling")->steps[1].shortTitle, "The essentials");
    // An unknown id gives null instead of a default path, so callers have to check before use.
    EXPECT_EQ(trainingPath("nope"), nullptr);
}

TEST(TrainingCatalogue, SearchReadsTitleTopicSummaryAudienceAndOutcomesOnly) {
    const TrainingPath& fire = *trainingPath("fire-safety");
    const TrainingPath& height = *trainingPath("working-at-height");
    // One row per searched or unsearched part of a path. A blank query matches, and the rows that
    // expect false use words from parts the search must leave out.
    struct Case {
        const char* query;
        const TrainingPath* path;
        bool matches;
    } cases[] = {
        {"", &fire, true},
        {"   ", &height, true},
        {"  FIRE ", &fire, true},                    // title, case and blanks ignored
        {"hazardous", trainingPath("coshh"), true},  // topic
        {"everyday precautions", &fire, true},       // summary
        {"fire-warden duties", &fire, true},         // audience
        {"useful training record", &fire, true},     // outcomes
        {"fall risk", &height, true},                // audience
        {"emergency arrangements", &fire, false},    // limits only
        {"site plan", &fire, false},                 // steps only
        {"gov.uk", &fire, false},                    // sources only
        {"british safety council", &fire, false},    // providers only
    };
    // The query is printed on failure, which tells the rows apart.
    for (const Case& c : cases) EXPECT_EQ(c.path->matches(c.query), c.matches) << c.query;
}

TEST(TrainingCatalogue, IconKeysMapExactly) {
    EXPECT_EQ(trainingIcon("fire"), "flame");
    EXPECT_EQ(trainingIcon("height"), "stairs");
    // Keys are compared with case, so "Fire" counts as unknown and gets the fallback "cap".
    EXPECT_EQ(trainingIcon("Fire"), "cap");
    EXPECT_EQ(trainingIcon("unknown"), "cap");
    for (const TrainingPath& path : trainingCatalogue())
        EXPECT_TRUE(TrainingIcon::knows(trainingIcon(path.iconKey))) << path.iconKey.toStdString();
}

}  // namespace
