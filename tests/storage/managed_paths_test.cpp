/*
 * Checks which paths count as managed Library files and how a local reset uses that answer.
 * isManagedPath accepts a path by where it really resolves, the reset manifest carries the owner
 * and the paths as JSON, and deleteManagedResetFiles asks a caller-supplied predicate about the
 * files it is to delete. The tests build real files and links on disk, because the rules depend on
 * link resolution.
 */
#include "storage_test_support.h"

#include "state/storage_reset.h"

#include <gtest/gtest.h>

using namespace storage_test;
using storage_files::isManagedPath;

namespace {

TEST(ManagedPaths, OnlyRegularFilesReallyInsideTheRootCount) {
    const QString base = brelt::test::appDataDir() + "/T";
    const QString root = base + "/Library";
    writeFile(root + "/a.txt", "a");
    writeFile(root + "/sub/b.txt", "b");
    writeFile(base + "/LIBRARY/x.txt", "sibling differing in case");
    writeFile(base + "/Library2/y.txt", "sibling sharing a prefix");
    writeFile(base + "/Outside/z.txt", "outside");
    makeLink(root + "/a.txt", root + "/link-to-a.txt");
    makeLink(base + "/Outside", root + "/linked-folder");
    makeLink(root, base + "/alias");

    // Library2 begins with the same characters as Library, so a plain text prefix test would
    // wrongly accept it. Dot segments are resolved first: ./sub/../a.txt is inside,
    // ../Outside/z.txt is not. Folders, the root itself and files that do not exist are refused.
    const struct {
        QString path;
        bool managed;
    } cases[] = {
        {root + "/a.txt", true},
        {root + "/sub/b.txt", true},
        {root + "/./sub/../a.txt", true},
        {base + "/alias/a.txt", true},  // a link above the file is resolved
        {root, false},
        {root + "/sub", false},
        {root + "/missing.txt", false},
        {root + "/link-to-a.txt", false},        // the path itself is a link
        {root + "/linked-folder/z.txt", false},  // resolves outside
        {root + "/../Outside/z.txt", false},
        {base + "/LIBRARY/x.txt", false},
        {base + "/Library2/y.txt", false},
        {QString(), false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(isManagedPath(c.path, root), c.managed) << c.path.toStdString();
    }

    // A Library root that is itself a link manages nothing.
    EXPECT_FALSE(isManagedPath(base + "/alias/a.txt", base + "/alias"));
}

TEST(ResetManifest, RoundTripsAndIgnoresWhatItCannotUse) {
    LocalResetManifest manifest{"ada@example.com", {"/a/b.txt", "/c.txt"}};
    EXPECT_EQ(manifest.toJsonText(),
              R"({"version":2,"owner":"ada@example.com","libraryPaths":["/a/b.txt","/c.txt"]})");
    // Reading accepts version 7 as well as the 2 that is written, and drops list members that are
    // not strings, here 3 and null. A missing list reads as empty, but a top level that is not an
    // object throws.
    const auto read =
        LocalResetManifest::fromJsonText(R"({"version":7,"owner":"o","libraryPaths":["/x",3,null,"/y"]})");
    EXPECT_EQ(read.owner, "o");
    EXPECT_EQ(read.libraryPaths, (QStringList{"/x", "/y"}));
    EXPECT_TRUE(LocalResetManifest::fromJsonText(R"({"owner":"o"})").libraryPaths.isEmpty());
    EXPECT_THROW(LocalResetManifest::fromJsonText("[1]"), FormatError);
    EXPECT_EQ(storageOwnerKey("  Ada@Example.com "), "ada@example.com");
}

TEST(ResetManifest, DeletionSkipsGoneFilesAndStopsAtOneThatLeftManagedStorage) {
    const QString base = brelt::test::appDataDir();
    const QString root = base + "/Library";
    const QString a = writeFile(root + "/a.txt", "a");
    const QString gone = root + "/gone.txt";
    const QString b = writeFile(root + "/b.txt", "b");
    const QString c = writeFile(root + "/c.txt", "c");
    const auto managed = [&](const QString& path) { return isManagedPath(path, root); };

    // b.txt is replaced by a link to a file elsewhere: the run stops before touching it.
    const QString outside = writeFile(base + "/Outside/b.txt", "keep");
    QFile::remove(b);
    makeLink(outside, b);
    // Files are handled in list order with no rollback: a.txt is already deleted when b.txt fails
    // the check, and c.txt is not reached.
    EXPECT_EQ(errorOf([&] {
                  deleteManagedResetFiles({a, gone, b, c}, managed);
              }),
              "A reset file no longer resolves to Brelt\u2019s managed storage.");
    EXPECT_FALSE(QFileInfo::exists(a));
    EXPECT_TRUE(QFileInfo::exists(outside));
    EXPECT_TRUE(QFileInfo::exists(c));

    // Once the link is gone the same list finishes.
    QFile::remove(b);
    // On this second run a.txt is gone as well and is skipped like gone.txt, which is what lets an
    // interrupted reset be repeated with the same list.
    deleteManagedResetFiles({a, gone, b, c}, managed);
    EXPECT_FALSE(QFileInfo::exists(c));
    EXPECT_EQ(readFile(outside), "keep");
}

}  // namespace
