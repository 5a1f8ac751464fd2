/*
 * Checks two list helpers against real files in the test's data folder: one builds and merges
 * download records, the other picks the paths that a reset takes. The files are written first,
 * because a record reads its size from disk and is refused when the file is absent. Results are
 * compared as ordered lists, so a change that keeps the same entries in another order fails too.
 */
#include "storage_test_support.h"

#include "records/library_records.h"
#include "records/team_records.h"
#include "state/storage_downloads.h"
#include "state/storage_reset.h"

#include <gtest/gtest.h>

using namespace storage_test;

namespace {

TEST(DownloadList, RecordingAFileAgainReplacesItsRecordAtTheEnd) {
    const QString base = brelt::test::appDataDir();
    const QString a = writeFile(base + "/out/a.json", "12345");
    const QString b = writeFile(base + "/out/b.json", "1");
    auto list = withDownloadRecord({}, makeDownloadRecord(a, "A"));
    list = withDownloadRecord(list, makeDownloadRecord(b, "B"));
    // The detour through "/out/../out" still ends at a.json. The stored path is the cleaned one,
    // so it matches the first record, which is dropped: [A, B] becomes [B, A again].
    const StorageDownload record = makeDownloadRecord(base + "/out/../out/a.json", "A again");
    list = withDownloadRecord(list, record);
    const boost::json::object again = record.toJson();
    ASSERT_EQ(list.size(), 2);
    EXPECT_EQ(list[0].name, QString("B"));
    EXPECT_EQ(list[1], record);

    std::vector<std::string> keys;
    for (const auto& kv : again) keys.emplace_back(kv.key());
    // A boost::json::object is walked in insertion order, so this pins the order of the fields as
    // well as their names.
    EXPECT_EQ(keys, (std::vector<std::string>{"id", "name", "path", "size", "savedAt"}));
    EXPECT_TRUE(again.at("id").as_string().starts_with("download-"));
    EXPECT_EQ(again.at("path").as_string(), a.toStdString());
    EXPECT_EQ(again.at("size").as_int64(), 5);
    EXPECT_TRUE(again.at("savedAt").as_string().ends_with("Z"));

    EXPECT_EQ(errorOf([&] { makeDownloadRecord(base + "/out/missing.json", "M"); }),
              "The saved file was not found on disk.");
}

TEST(ResetPaths, OnlyManagedFilesOnceInTheOrderFound) {
    const QString base = brelt::test::appDataDir() + "/Trusko";
    const QString library = base + "/Library";
    const QString teamRoot = base + "/TeamDocuments/0123456789abcdef01234567";
    const QString a = writeFile(library + "/a.txt", "a");
    const QString outside = writeFile(base + "/Elsewhere/o.txt", "o");
    const QString doc = writeFile(teamRoot + "/doc.txt", "d");
    LibraryItem folder;
    folder.id = "f";
    folder.kind = "folder";
    folder.path = library;
    LibraryItem first;
    first.id = "1";
    first.path = a;
    LibraryItem twin = first;
    twin.id = "2";
    LibraryItem linked;
    linked.id = "3";
    linked.path = outside;
    TeamFile teamFile;
    teamFile.id = "tf";
    teamFile.path = doc;
    // Points at the Library file that the item "1" already gave, so it adds nothing. The folder
    // has a path but yields none, and o.txt lies under neither root, which leaves a and doc.
    TeamFile libraryFileInTeam;
    libraryFileInTeam.id = "tf2";
    libraryFileInTeam.path = a;
    TeamSpace team;
    team.id = "t";
    team.files = {teamFile, libraryFileInTeam};
    EXPECT_EQ(collectResetPaths({folder, first, twin, linked}, {team}, library, teamRoot),
              (QStringList{a, doc}));
}

}  // namespace
