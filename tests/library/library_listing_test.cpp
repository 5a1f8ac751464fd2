// What the Library screen lists and offers, from records alone.

#include "library/library_listing.h"

#include <gtest/gtest.h>

using namespace librarylisting;

namespace {

// Builds a record with only the fields these tests read. The defaults give a file at the top level
// of the user's own collection, with no owner.
LibraryItem item(const QString& id, const QString& name, std::optional<QString> parent = {},
                 bool folder = false, QString owner = {}, qint64 updated = 0, QString collection = "mine") {
    LibraryItem i;
    i.id = id;
    i.name = name;
    i.kind = folder ? QStringLiteral("folder") : QStringLiteral("file");
    i.parentId = parent;
    i.owner = owner;
    // The sixth argument is a number of seconds after one fixed instant, so 9 is newer than 7
    // whatever the clock says. It goes into addedAt and no other time is set, so the sorts by
    // Updated below rest on it.
    i.addedAt = RecordTime::fromMicrosecondsSinceEpoch(1'700'000'000'000'000 + updated * 1'000'000);
    i.collection = collection;
    return i;
}

// Turns row numbers back into ids so that expectations stay readable. The rows must come from the
// same list that is passed here.
QStringList ids(const QList<LibraryItem>& items, const QList<int>& rows) {
    QStringList out;
    for (int r : rows) out << items[r].id;
    return out;
}

// A small tree: folder A holds folder B and a report; C is beside A; one shared folder.
const QList<LibraryItem>& tree() {
    // Tests also pick items by position, such as tree()[4] for the notes file, so a new item
    // belongs at the end. Names, owners and times mix letter case and order on purpose, so that
    // each sort gives a different result.
    static const QList<LibraryItem> items = {
        item("a", "Site A", {}, true, "Zoe", 5),
        item("b", "beta", "a", true, "", 3),
        item("r1", "Risk assessment.PDF", "a", false, "Ann", 9),
        item("c", "Contracts", {}, true, "ann", 1),
        item("n", "notes.txt", {}, false, "Bob", 7),
        item("s", "Shared plans", {}, true, "Lee", 2, "shared"),
        item("r2", "fire RISK log.docx", "b", false, "", 4),
    };
    return items;
}

TEST(LibraryListing, VisibleItemsFollowSearchFolderTabAndSort) {
    // Query is filled in the order search text, folder, tab, sort key, descending. With no folder
    // set, nested items are listed too: b, r1 and r2 appear beside the parentless ones. By owner,
    // "Zoe" comes before "ann" because capitals have lower code units.
    const struct {
        const char* what;
        Query query;
        QStringList expected;
    } cases[] = {
        {"top level lists everything, folders first by name", {}, {"b", "c", "s", "a", "r2", "n", "r1"}},
        {"an open folder lists its direct children", {{}, "a"}, {"b", "r1"}},
        {"search ignores the folder and letter case", {"  risk ", "c"}, {"r2", "r1"}},
        {"blank search lists the open folder", {"   ", "a"}, {"b", "r1"}},
        {"documents tab", {{}, {}, Tab::Documents}, {"r2", "n", "r1"}},
        {"folders tab", {{}, {}, Tab::Folders}, {"b", "c", "s", "a"}},
        {"name descending puts folders last", {{}, "a", Tab::All, SortKey::Name, true}, {"r1", "b"}},
        {"owner by code units, empty first",
         {{}, {}, Tab::All, SortKey::Owner},
         {"b", "r2", "r1", "n", "s", "a", "c"}},
        {"updated oldest first", {{}, {}, Tab::All, SortKey::Updated}, {"c", "s", "b", "r2", "a", "n", "r1"}},
        {"updated newest first",
         {{}, {}, Tab::All, SortKey::Updated, true},
         {"r1", "n", "a", "r2", "b", "s", "c"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(ids(tree(), visibleItems(tree(), c.query)), c.expected);
    }
    // Type sorts by the shown label, so the four folders ("Folder") come first.
    QStringList byType = ids(tree(), visibleItems(tree(), {{}, {}, Tab::All, SortKey::Type}));
    // Order among items with the same label is not fixed here, so the first four ids are sorted
    // before comparing.
    byType = byType.mid(0, 4);
    byType.sort();
    EXPECT_EQ(byType, QStringList({"a", "b", "c", "s"}));
}

TEST(LibraryListing, FoldersBreadcrumbsAndLocations) {
    EXPECT_EQ(effectiveFolderId(tree(), QStringLiteral("a")), "a");
    EXPECT_EQ(effectiveFolderId(tree(), QStringLiteral("n")), std::nullopt);  // a file is no folder
    EXPECT_EQ(effectiveFolderId(tree(), QStringLiteral("gone")), std::nullopt);
    // The second argument picks the shared folders instead of the user's own. Folder b is in
    // neither result because it has a parent.
    EXPECT_EQ(ids(tree(), rootFolders(tree(), false)), QStringList({"a", "c"}));
    EXPECT_EQ(ids(tree(), rootFolders(tree(), true)), QStringList({"s"}));
    // Direct children only: b and r1 count for a, while r2 inside b does not.
    EXPECT_EQ(childCounts(tree()).value("a"), 2);
    // The trail runs from the outermost folder down and includes the folder asked for.
    EXPECT_EQ(ids(tree(), breadcrumbs(tree(), QStringLiteral("b"))), QStringList({"a", "b"}));
    // Only the immediate parent is named: r2 lies in beta, and Site A above it does not appear.
    EXPECT_EQ(folderPath(tree(), tree()[6]), "Library / beta");
    EXPECT_EQ(folderPath(tree(), tree()[4]), "Library");

    // A parent chain that loops ends the walk at the first repeated folder.
    const QList<LibraryItem> loop = {item("x", "X", "y", true), item("y", "Y", "x", true)};
    // From x the walk goes to y, whose parent x was already seen, so it stops with x, y and
    // returns them outermost first.
    EXPECT_EQ(ids(loop, breadcrumbs(loop, QStringLiteral("x"))), QStringList({"y", "x"}));
    // The search for descendants has to end on a loop as well. Since z is in neither chain, both
    // folders stay on offer.
    EXPECT_EQ(ids(loop, moveDestinations(loop, {"z"})), QStringList({"x", "y"}));
}

TEST(LibraryListing, MoveDestinationsLeaveOutMovedFoldersTheirDescendantsAndSharedOnes) {
    // Moving a rules out a itself, b below it and the shared s, which leaves c.
    EXPECT_EQ(ids(tree(), moveDestinations(tree(), {"a"})), QStringList({"c"}));
    // The folder that already holds r1 is still offered.
    EXPECT_EQ(ids(tree(), moveDestinations(tree(), {"r1"})), QStringList({"a", "b", "c"}));
    EXPECT_FALSE(validDestination(tree(), tree()[5], {"n"}));   // shared
    EXPECT_FALSE(validDestination(tree(), tree()[4], {"r1"}));  // a file
}

TEST(LibraryListing, MenusOfFoldersFilesAndSharedItems) {
    // Collects the values in menu order, so the comparisons check the order as well as the
    // presence of entries.
    const auto values = [](const LibraryItem& i) {
        QStringList out;
        for (const MenuEntry& e : libraryItemMenu(i)) out << e.value;
        return out;
    };
    EXPECT_EQ(values(tree()[0]), QStringList({"open", "rename", "move", "details", "delete"}));
    EXPECT_EQ(values(tree()[2]),
              QStringList({"preview", "open", "rename", "move", "share", "download", "details", "delete"}));
    // A zip file has no preview entry but otherwise gets the same menu as the PDF above.
    EXPECT_EQ(values(item("z", "archive.zip")),
              QStringList({"open", "rename", "move", "share", "download", "details", "delete"}));
    // A shared item loses rename, move and delete, the entries that would change it for its owner.
    EXPECT_EQ(values(item("sh", "shared.pdf", {}, false, "", 0, "shared")),
              QStringList({"preview", "open", "share", "download", "details"}));
    EXPECT_EQ(libraryItemMenu(tree()[0]).constFirst().label, "Open folder");
    EXPECT_TRUE(libraryItemMenu(tree()[0]).constLast().dividerBefore);
}

TEST(LibraryListing, SentencesOfDialogsAndNotices) {
    EXPECT_EQ(importNotice(1, 1), "1 file added. 1 could not be added. Drop files, not folders.");
    EXPECT_EQ(importNotice(3, 0), "3 files added.");
    EXPECT_EQ(importNotice(0, 2), "0 files added. 2 could not be added. Drop files, not folders.");
    // The two lists are merged and sorted, and a name found in both appears once.
    EXPECT_EQ(shareRecipients({"site crew", "Ann"}, {"Audit group", "Ann"}),
              QStringList({"Ann", "Audit group", "site crew"}));

    QList<LibraryItem> five;
    for (int i = 1; i <= 5; ++i) five << item(QString::number(i), QStringLiteral("F%1").arg(i));
    // The ids are given backwards, yet the names follow the order of the item list. Three are
    // spelled out and the rest counted: 5 - 3 = 2 more.
    EXPECT_EQ(
        deleteQuestion(five, {"5", "4", "3", "2", "1"}),
        "F1, F2, F3 and 2 more will be moved to Recovery for 30 days. You can restore them from Settings "
        "\u2192 Data & Storage \u2192 Sync & Backup.");
    EXPECT_TRUE(deleteQuestion(five, {"2"}).startsWith("F2 will be moved"));

    EXPECT_EQ(heading(std::nullopt, false), "All files");
    EXPECT_EQ(heading(QStringLiteral("Site A"), true), "Search results");
    EXPECT_EQ(countLine(1, 0, true), "1 item found across your Library");
    // The first number is the total and the second the folders in it, so 3 and 1 leave 2
    // documents. During a search only the total is shown.
    EXPECT_EQ(countLine(3, 1, false), "1 folder  \u2022  2 documents");

    const struct {
        QString query;
        Tab tab;
        bool top;
        bool edit;
        QString title, action;
    } empties[] = {
        {" ", Tab::All, true, true, "No matching files", "Clear search"},
        {"", Tab::Folders, false, true, "Keep your files organised", "Create a folder"},
        {"", Tab::All, true, true, "Your files belong here", "Upload your first file"},
        {"", Tab::All, false, false, "This folder is ready for files", ""},
    };
    // A query, even a single space, decides the text before tab or place does. Without the right
    // to edit, the action is empty because there is nothing to offer.
    for (const auto& e : empties) {
        const EmptyText t = emptyText(e.query, e.tab, e.top, e.edit);
        EXPECT_EQ(t.title, e.title);
        EXPECT_EQ(t.action, e.action);
    }
    EXPECT_EQ(emptyText("", Tab::All, false, false).text, "Files shared with you will appear here.");
}

}  // namespace
