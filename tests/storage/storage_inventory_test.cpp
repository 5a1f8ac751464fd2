/*
 * Feeds hand-made references and real files to the storage scan and checks the file list that
 * comes out. scanStorageFiles merges references with the files found under the two roots, and
 * markUnindexedStorageFiles then flags Library files that nothing refers to. The expectations
 * cover how entries are keyed, which size wins, and the exists, managed, remote and unindexed
 * flags.
 */
#include "storage_test_support.h"

#include "state/storage_inventory.h"

#include <gtest/gtest.h>

using namespace storage_test;

namespace {

// The fallback is what identifies an entry that has no local path: "lib-3" gives the key
// "reference:lib-3".
StorageReference ref(QString name, std::optional<QString> path, StorageSource source, QString fallback,
                     std::optional<QString> libraryId = {}, std::optional<QString> downloadId = {},
                     std::optional<qint64> size = {}) {
    return {name, path, source, fallback, libraryId, downloadId, size};
}

// Returns a pointer into the list, or null when no name matches. It stays valid only while the
// list is neither changed nor destroyed, so the scan is marked before the first lookup.
const StoredFileInfo* findByName(const QList<StoredFileInfo>& files, const QString& name) {
    for (const auto& f : files)
        if (f.name == name) return &f;
    return nullptr;
}

TEST(StorageInventoryScan, MergesReferencesByPathAndClassifiesEveryFile) {
    const QString base = brelt::test::appDataDir();
    const QString root = base + "/Trusko/Library";
    const QString teamRoot = base + "/Trusko/TeamDocuments/0123456789abcdef01234567";
    const QString report = writeFile(root + "/sub/report.pdf", "12345");
    writeFile(root + "/orphan.txt", "abc");
    const QString teamDoc = writeFile(teamRoot + "/plan.docx", "team!");
    const QString outside = writeFile(base + "/Downloads/export.json", "{}");

    // Nine references, of which the first and "Export copy" reach the same report.pdf and become
    // one entry. That leaves eight, and orphan.txt, found on disk alone, makes nine again.
    const QList<StorageReference> refs = {
        ref("report.pdf", report, StorageSource::library, "lib-1", "lib-1", {}, 99),
        ref("Shared", root + "/sub/missing.pdf", StorageSource::library, "lib-2"),
        ref("Web", "https://x.test/a.pdf", StorageSource::library, "lib-3", "lib-3", {}, 7),
        ref("No path", std::nullopt, StorageSource::library, "lib-4", "lib-4"),
        ref("Team A doc", std::nullopt, StorageSource::teams, "team-a:f1", {}, {}, 10),
        ref("Team B doc", std::nullopt, StorageSource::teams, "team-b:f1", {}, {}, 20),
        ref("plan.docx", teamDoc, StorageSource::teams, "team-a:f2"),
        ref("Export copy", root + "/sub/../sub/report.pdf", StorageSource::downloads, "dl-1", {}, "dl-1", 5),
        ref("Brelt data export", outside, StorageSource::downloads, "dl-2", {}, "dl-2", 2),
    };
    StorageFileScan scan = scanStorageFiles(refs, root, teamRoot);
    // The set names report.pdf alone. The key of plan.docx is not in it either, yet that file must
    // stay unmarked, because it belongs to a team and not to the Library.
    markUnindexedStorageFiles(scan.files, {storagePathKey(report)});
    EXPECT_TRUE(scan.notices.isEmpty());
    ASSERT_EQ(scan.files.size(), 9);

    const auto* merged = findByName(scan.files, "report.pdf");
    ASSERT_TRUE(merged);
    EXPECT_EQ(merged->sources, (QList<StorageSource>{StorageSource::library, StorageSource::downloads}));
    EXPECT_EQ(merged->libraryIds, QStringList{"lib-1"});
    EXPECT_EQ(merged->downloadIds, QStringList{"dl-1"});
    EXPECT_EQ(merged->sizeBytes, 5);  // the size on disk, not the recorded one
    EXPECT_TRUE(merged->exists && merged->managed);
    EXPECT_FALSE(merged->unindexed);

    const auto* orphan = findByName(scan.files, "orphan.txt");
    ASSERT_TRUE(orphan);
    EXPECT_TRUE(orphan->exists && orphan->managed && orphan->unindexed);
    EXPECT_EQ(orphan->sizeBytes, 3);
    EXPECT_TRUE(orphan->libraryIds.isEmpty() && orphan->downloadIds.isEmpty());

    // This reference was given no library id, so its id list stays empty: the fallback "lib-2"
    // must not be taken for one. The recorded size is absent as well, and there is no file to
    // measure.
    const auto* missing = findByName(scan.files, "Shared");
    EXPECT_FALSE(missing->exists);
    EXPECT_FALSE(missing->sizeBytes.has_value());
    EXPECT_TRUE(missing->libraryIds.isEmpty());

    const auto* web = findByName(scan.files, "Web");
    EXPECT_TRUE(web->remote);
    EXPECT_EQ(web->key, "reference:lib-3");
    // A web address has no file to measure, so the recorded size is kept, whereas report.pdf
    // dropped its recorded 99 for the 5 bytes on disk.
    EXPECT_EQ(web->sizeBytes, 7);
    const auto* noPath = findByName(scan.files, "No path");
    EXPECT_EQ(noPath->key, "reference:lib-4");
    EXPECT_FALSE(noPath->remote || noPath->exists || noPath->managed);

    // Both teams have a file "f1" and neither has a path. The team id in the fallback keeps the
    // two apart, so they must not be merged into one entry.
    EXPECT_EQ(findByName(scan.files, "Team A doc")->key, "reference:team-a:f1");
    EXPECT_EQ(findByName(scan.files, "Team B doc")->sizeBytes, 20);
    EXPECT_TRUE(findByName(scan.files, "plan.docx")->managed);
    EXPECT_FALSE(findByName(scan.files, "plan.docx")->unindexed);
    const auto* external = findByName(scan.files, "Brelt data export");
    EXPECT_TRUE(external->exists);
    EXPECT_FALSE(external->managed);

    // Sorted by name without regard to case.
    QStringList names;
    for (const auto& f : scan.files) names << f.name.toLower();
    QStringList sorted = names;
    sorted.sort();
    EXPECT_EQ(names, sorted);
}

TEST(StorageInventoryScan, AMissingLibraryFolderStillListsReferences) {
    const QString base = brelt::test::appDataDir();
    // Neither root exists, and neither does the referenced file. An absent root counts as empty
    // and not as a failure, hence one entry and no notice.
    StorageFileScan scan =
        scanStorageFiles({ref("a", base + "/nowhere/a.txt", StorageSource::downloads, "d", {}, "d")},
                         base + "/NoLibrary", base + "/NoTeams");
    EXPECT_EQ(scan.files.size(), 1);
    EXPECT_TRUE(scan.notices.isEmpty());
}

}  // namespace
