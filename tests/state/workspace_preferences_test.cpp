/*
 * These tests check which of several folder pairs supplies the preference file, first through the
 * path function alone and then through a real store. Each works on real files under the test's
 * data folder, so what exists on disk decides the outcome.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "state/workspace_preferences.h"
#include "support/coro.h"
#include "support/temp_app_data.h"

using brelt::test::await;

namespace {

QString dataDir() { return brelt::test::appDataDir() + "/data"; }

// The file records its own pair under "where", which lets a test tell which file a store opened. A
// failed open ends only this helper, not the calling test.
void placeFile(const QString& pair) {
    const QString folder = dataDir() + "/" + pair;
    QDir().mkpath(folder);
    QFile file(folder + "/workspace_preferences.json");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("{\"where\":\"" + pair.toUtf8() + "\"}");
}

TEST(WorkspacePreferences, TheFirstExistingFolderPairWins) {
    struct Case {
        QStringList present;
        QString chosen;
    };
    // Priority is fixed and does not follow the order in `present`: the third case lists the
    // losing pair first. With nothing present, the default pair is returned.
    const std::vector<Case> cases = {
        {{}, "Trusko/Pellivane"},
        {{"Haldrum Assurance/Trusko"}, "Haldrum Assurance/Trusko"},
        {{"Vimra/Vimra", "Trusko/Trusko"}, "Trusko/Trusko"},
        {{"Vimra/Vimra", "Vimra/Pellivane", "Haldrum Assurance/Vimra"}, "Haldrum Assurance/Vimra"},
        {{"Trusko/Pellivane", "Haldrum Assurance/Pellivane"}, "Trusko/Pellivane"},
    };
    for (const auto& c : cases) {
        // Without this, files left by the previous case could win the next one.
        QDir(dataDir()).removeRecursively();
        for (const auto& pair : c.present) placeFile(pair);
        EXPECT_EQ(windowsWorkspacePreferencesFile(dataDir()),
                  dataDir() + "/" + c.chosen + "/workspace_preferences")
            << c.present.join(", ").toStdString();
    }
}

TEST(WorkspacePreferences, AnOlderFileIsUsedInPlace) {
    placeFile("Haldrum Assurance/Trusko");
    PreferenceStore store = createWorkspacePreferences();
    EXPECT_EQ(store.getString("where"), QString("Haldrum Assurance/Trusko"));
    await(store.setBool("pellivane.authenticated", false));
    // The write must not create the default folder beside the older file.
    EXPECT_FALSE(QFileInfo::exists(dataDir() + "/Trusko/Pellivane"));
}

TEST(WorkspacePreferences, WithNoFileTheFirstWriteCreatesTheFirstPair) {
    PreferenceStore store = createWorkspacePreferences();
    await(store.setString("k", "v"));
    EXPECT_TRUE(QFileInfo::exists(dataDir() + "/Trusko/Pellivane/workspace_preferences.json"));
}

}  // namespace
