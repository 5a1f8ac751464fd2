#pragma once

// What the Library screen lists, computed from the records alone: the items the table
// shows, folders and breadcrumbs, the destinations a move may take, an item's menu and the
// sentences of its dialogs and notices. No window is needed to test any of it.

#include "records/library_records.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

namespace librarylisting {

enum class Tab { All, Documents, Folders };
enum class SortKey { Name, Type, Owner, Updated };

Tab tabFromText(const QString& text);
SortKey sortKeyFromText(const QString& text);

struct Query {
    QString search;                   // as typed
    std::optional<QString> folderId;  // the effective open folder
    Tab tab = Tab::All;
    SortKey sortKey = SortKey::Name;
    bool descending = false;
};

// The open folder when a folder record has that id, else none (the top level).
std::optional<QString> effectiveFolderId(const QList<LibraryItem>& items, const std::optional<QString>& id);
const LibraryItem* findItem(const QList<LibraryItem>& items, const QString& id);

// The rows of the table, as positions into `items`: a search covers the whole Library; the
// top level lists every item; an open folder its direct children. Then the tab, then the sort.
QList<int> visibleItems(const QList<LibraryItem>& items, const Query& query);

// Top-level folders of My library (`shared` false) or of the shared collection, in order.
QList<int> rootFolders(const QList<LibraryItem>& items, bool shared);
// The number of items whose parent is each folder id.
QHash<QString, int> childCounts(const QList<LibraryItem>& items);

// The open folder and its ancestors, from the top down; a looping chain stops at the first
// repeated folder.
QList<int> breadcrumbs(const QList<LibraryItem>& items, const std::optional<QString>& folderId);
// "Library", or "Library / " and the direct parent's name.
QString folderPath(const QList<LibraryItem>& items, const LibraryItem& item);

// Every folder at any depth, shared ones included, in order, with its location.
struct BrowserFolder {
    int index;
    int parent;  // -1 at the top level or when the parent is not found
    // "Library", or "Library / " and the parent's name.
    QString location(const QList<LibraryItem>& items) const;
};
QList<BrowserFolder> folderBrowser(const QList<LibraryItem>& items);

// Folders of My library that are neither moved nor below a moved folder, in order.
bool validDestination(const QList<LibraryItem>& items, const LibraryItem& folder,
                      const QSet<QString>& moving);
QList<int> moveDestinations(const QList<LibraryItem>& items, const QSet<QString>& moving);

struct MenuEntry {
    QString label;
    QString value;
    bool dividerBefore = false;
};
QList<MenuEntry> libraryItemMenu(const LibraryItem& item);

// Contact and team names, each once, sorted by code units.
QStringList shareRecipients(const QStringList& contactNames, const QStringList& teamNames);
// The delete dialog's text for the items among `ids`.
QString deleteQuestion(const QList<LibraryItem>& items, const QSet<QString>& ids);
// "2 files added." and, after failures, " 1 could not be added. Drop files, not folders."
QString importNotice(int added, int failed);
// The heading's lines: "Search results", the folder's name or "All files".
QString heading(const std::optional<QString>& folderName, bool searching);
QString countLine(int shown, int folders, bool searching);
// The empty table's title, text and button ("" for none).
struct EmptyText {
    QString title;
    QString text;
    QString action;
};
EmptyText emptyText(const QString& typedQuery, Tab tab, bool topLevel, bool canEdit);

}  // namespace librarylisting
