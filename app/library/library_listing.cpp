/*
 * Turns a flat list of library records into what a screen displays: filtered and sorted rows,
 * folder trees, move targets, menus and wording. The functions are free and keep no state between
 * calls. The tree exists only through each record's parentId, so the longer walks upward go
 * through an id-to-position map built for that call. Rows and folders come back mostly as
 * positions into the caller's list, which hold only while that list is unchanged. A parent chain
 * may lead to a missing record or loop back on itself, and each upward walk ends in both cases.
 */
#include "library/library_listing.h"

#include "library/document_preview_data.h"
#include "library/reference_workspace_screens.h"
#include "shell/kit/count_label.h"

#include <QHash>

#include <algorithm>

namespace librarylisting {

namespace {

// An item without updatedAt sorts by the time it was added. The result refers into `item`, so it
// must not outlive it.
const RecordTime& changeTime(const LibraryItem& item) {
    return item.updatedAt ? *item.updatedAt : item.addedAt;
}

// Only this exact text counts as shared; any other value is treated as the user's own library.
bool isShared(const LibraryItem& item) { return item.collection == u"shared"; }

// Positions of the ids, built once for a walk up the tree.
QHash<QString, int> positionsById(const QList<LibraryItem>& items) {
    QHash<QString, int> positions;
    positions.reserve(items.size());
    // Walks backwards because insert overwrites: with ids a, b, a the entry for a ends as 0. The
    // first record of a duplicated id therefore wins, the same one findItem returns.
    for (int i = static_cast<int>(items.size()) - 1; i >= 0; --i) positions.insert(items[i].id, i);
    return positions;
}

}  // namespace

// The match is exact, case included, and unknown text falls back to All.
Tab tabFromText(const QString& text) {
    if (text == u"documents") return Tab::Documents;
    if (text == u"folders") return Tab::Folders;
    return Tab::All;
}

SortKey sortKeyFromText(const QString& text) {
    if (text == u"type") return SortKey::Type;
    if (text == u"owner") return SortKey::Owner;
    if (text == u"updated") return SortKey::Updated;
    return SortKey::Name;
}

// The pointer leads into `items` and is void once that list is changed or destroyed.
const LibraryItem* findItem(const QList<LibraryItem>& items, const QString& id) {
    for (const LibraryItem& item : items)
        if (item.id == id) return &item;
    return nullptr;
}

// The id of a file gives none as well, so a caller never treats a file as the open folder. The
// scan goes on past a non-folder that has the same id.
std::optional<QString> effectiveFolderId(const QList<LibraryItem>& items, const std::optional<QString>& id) {
    if (!id) return std::nullopt;
    for (const LibraryItem& item : items)
        if (item.id == *id && item.isFolder()) return id;
    return std::nullopt;
}

// Filtering collects positions in list order and sorting then rearranges only those positions; the
// records themselves are never moved or copied.
QList<int> visibleItems(const QList<LibraryItem>& items, const Query& query) {
    const QString q = query.search.trimmed().toLower();
    QList<int> shown;
    shown.reserve(items.size());
    QString lowered;
    for (int i = 0; i < items.size(); ++i) {
        const LibraryItem& item = items[i];
        if (!q.isEmpty()) {
            // One reused buffer: no allocation per name.
            lowered.resize(item.name.size());
            const QChar* from = item.name.constData();
            QChar* to = lowered.data();
            // Lowering works unit by unit, so the result is exactly as long as the name and the
            // resize above is enough.
            for (qsizetype c = 0; c < item.name.size(); ++c) to[c] = from[c].toLower();
            if (!lowered.contains(q)) continue;
        } else if (query.folderId && item.parentId != query.folderId) {
            // A search never gets here, so the open folder does not narrow it. An item without a
            // parent differs from any open folder's id and is skipped too.
            continue;
        }
        if (query.tab == Tab::Documents && item.isFolder()) continue;
        if (query.tab == Tab::Folders && !item.isFolder()) continue;
        shown << i;
    }

    // Sort keys made once per item, not once per comparison.
    const bool descending = query.descending;
    switch (query.sortKey) {
        case SortKey::Updated: {
            // Descending swaps the operands instead of reversing the result, so items changed at
            // the same time keep their list order in both directions.
            std::stable_sort(shown.begin(), shown.end(), [&](int a, int b) {
                const auto ta = changeTime(items[a]).microsecondsSinceEpoch();
                const auto tb = changeTime(items[b]).microsecondsSinceEpoch();
                return descending ? tb < ta : ta < tb;
            });
            break;
        }
        case SortKey::Owner:
            std::stable_sort(shown.begin(), shown.end(), [&](int a, int b) {
                // Compares by code unit, so "Zoe" comes before "adam". Equal owners stay in list
                // order.
                const int c = QString::compare(items[a].owner, items[b].owner, Qt::CaseSensitive);
                return descending ? c > 0 : c < 0;
            });
            break;
        case SortKey::Type: {
            // Labels by position in `shown`; most are shared constant texts.
            QList<QString> labels;
            labels.reserve(shown.size());
            for (int i : shown) labels << workspacescreens::typeLabel(items[i]);
            // Sorts positions within `shown`, not item positions, because `labels` is indexed the
            // same way.
            QList<int> order(shown.size());
            for (int k = 0; k < order.size(); ++k) order[k] = k;
            std::sort(order.begin(), order.end(), [&](int a, int b) {
                const int c = QString::compare(labels[a], labels[b], Qt::CaseSensitive);
                return descending ? c > 0 : c < 0;
            });
            QList<int> sorted(shown.size());
            // Maps the sorted order back to items: with shown {4, 7, 9} and labels c, a, b the
            // order is {1, 2, 0} and the result {7, 9, 4}.
            for (int k = 0; k < order.size(); ++k) sorted[k] = shown[order[k]];
            shown = std::move(sorted);
            break;
        }
        case SortKey::Name: {
            // Every name lower-cased once into one buffer; the sort compares views into it.
            struct Key {
                int index;
                bool folder;
                qsizetype start;
                qsizetype length;
            };
            // The full length is added up first so that the buffer never grows; a reallocation
            // would invalidate the base pointer the comparisons read from.
            qsizetype total = 0;
            for (int i : shown) total += items[i].name.size();
            QString lowered(total, Qt::Uninitialized);
            QChar* to = lowered.data();
            QList<Key> keys;
            keys.reserve(shown.size());
            qsizetype at = 0;
            for (int i : shown) {
                const QString& name = items[i].name;
                const QChar* from = name.constData();
                // Names are laid end to end: "Ab" and "C" fill the buffer with "abc" and get start
                // 0, length 2 and start 2, length 1. Together they write every unit of the
                // uninitialized buffer.
                for (qsizetype c = 0; c < name.size(); ++c) to[at + c] = from[c].toLower();
                keys.append(Key{i, items[i].isFolder(), at, name.size()});
                at += name.size();
            }
            const QChar* base = lowered.constData();
            std::sort(keys.begin(), keys.end(), [descending, base](const Key& a, const Key& b) {
                // Ascending order puts folders ahead of files whatever their names. Descending
                // flips the whole result, so files then come first.
                int c = a.folder == b.folder
                            ? QStringView(base + a.start, a.length)
                                  .compare(QStringView(base + b.start, b.length), Qt::CaseSensitive)
                            : (a.folder ? -1 : 1);
                return descending ? c > 0 : c < 0;
            });
            // There is one key per entry of `shown`, so its entries can be overwritten in place.
            for (qsizetype k = 0; k < keys.size(); ++k) shown[k] = keys[k].index;
            break;
        }
    }
    return shown;
}

QList<int> rootFolders(const QList<LibraryItem>& items, bool shared) {
    QList<int> folders;
    for (int i = 0; i < items.size(); ++i) {
        const LibraryItem& item = items[i];
        // Only a folder with no parentId is a root; one whose parentId names no record is not
        // listed here.
        if (item.isFolder() && !item.parentId && isShared(item) == shared) folders << i;
    }
    return folders;
}

// Counts files and folders alike, direct children only. A folder without children has no entry, so
// a lookup must treat a missing key as zero.
QHash<QString, int> childCounts(const QList<LibraryItem>& items) {
    QHash<QString, int> counts;
    for (const LibraryItem& item : items)
        if (item.parentId) ++counts[*item.parentId];
    return counts;
}

QList<int> breadcrumbs(const QList<LibraryItem>& items, const std::optional<QString>& folderId) {
    QList<int> chain;
    if (!folderId) return chain;
    QSet<QString> visited;
    std::optional<QString> current = folderId;
    // Only the ancestors are looked up, so a plain scan per step would cost depth x items.
    const QHash<QString, int> positions = positionsById(items);
    // Each ancestor goes in front: for c in b in a, opened at c, the chain grows from {c} to {b,
    // c} to {a, b, c}. An unknown starting id gives an empty chain.
    while (current && !visited.contains(*current)) {
        const auto found = positions.constFind(*current);
        if (found == positions.cend()) break;
        visited.insert(*current);
        chain.prepend(*found);
        current = items[*found].parentId;
    }
    return chain;
}

// A parentId that matches no record reads the same as the top level.
QString folderPath(const QList<LibraryItem>& items, const LibraryItem& item) {
    if (!item.parentId) return QStringLiteral("Library");
    const LibraryItem* parent = findItem(items, *item.parentId);
    return parent ? QStringLiteral("Library / ") + parent->name : QStringLiteral("Library");
}

QList<BrowserFolder> folderBrowser(const QList<LibraryItem>& items) {
    const QHash<QString, int> positions = positionsById(items);
    QList<BrowserFolder> out;
    for (int i = 0; i < items.size(); ++i) {
        const LibraryItem& item = items[i];
        if (!item.isFolder()) continue;
        // Having no parentId and having one that is not found both end as cend(), so the single
        // test below covers them.
        const auto parent = item.parentId ? positions.constFind(*item.parentId) : positions.cend();
        out << BrowserFolder{i, parent == positions.cend() ? -1 : *parent};
    }
    return out;
}

// `items` must be the list this entry was built from, since `parent` is a position in it.
QString BrowserFolder::location(const QList<LibraryItem>& items) const {
    return parent < 0 ? QStringLiteral("Library") : QStringLiteral("Library / ") + items[parent].name;
}

namespace {
bool validWith(const QList<LibraryItem>& items, const QHash<QString, int>& positions,
               const LibraryItem& folder, const QSet<QString>& moving) {
    if (!folder.isFolder() || isShared(folder)) return false;
    QSet<QString> visited;
    const LibraryItem* current = &folder;
    // The walk starts at the folder itself, so a folder being moved is refused on the first pass.
    // It ends at the top, at a missing parent or at an id already seen; none of these blocks the
    // folder.
    while (current && !visited.contains(current->id)) {
        if (moving.contains(current->id)) return false;
        visited.insert(current->id);
        if (!current->parentId) break;
        const auto found = positions.constFind(*current->parentId);
        current = found == positions.cend() ? nullptr : &items[*found];
    }
    return true;
}
}  // namespace

bool validDestination(const QList<LibraryItem>& items, const LibraryItem& folder,
                      const QSet<QString>& moving) {
    // Builds the position map on each call, so asking about many folders one by one costs a pass
    // over the list every time; moveDestinations shares one map.
    return validWith(items, positionsById(items), folder, moving);
}

QList<int> moveDestinations(const QList<LibraryItem>& items, const QSet<QString>& moving) {
    // Whether each item's chain up to the top holds no moved id, worked out once per item: a
    // walk stops at an item already known, and a loop ends where it meets itself.
    const QHash<QString, int> positions = positionsById(items);
    // OnPath marks items of the walk in progress; by the end of that walk each has become Clear or
    // Blocked, so meeting OnPath always means a loop within the same walk.
    enum Mark : char { Unknown, OnPath, Clear, Blocked };
    QList<char> mark(items.size(), Unknown);
    // Read only for items marked OnPath, so entries left from earlier walks do no harm.
    QList<int> onPathAt(items.size(), -1);
    QList<int> path;
    const auto parentOf = [&](int i) {
        if (!items[i].parentId) return -1;
        const auto found = positions.constFind(*items[i].parentId);
        return found == positions.cend() ? -1 : *found;
    };
    for (int start = 0; start < items.size(); ++start) {
        if (mark[start] != Unknown || !items[start].isFolder()) continue;
        path.clear();
        int current = start;
        while (current >= 0 && mark[current] == Unknown) {
            mark[current] = OnPath;
            onPathAt[current] = static_cast<int>(path.size());
            path << current;
            current = parentOf(current);
        }
        qsizetype end = path.size();
        bool clear = true;
        if (current >= 0 && mark[current] == OnPath) {
            // A loop: every item on it walks exactly the loop.
            const qsizetype loopStart = onPathAt[current];
            for (qsizetype k = loopStart; k < end; ++k) clear = clear && !moving.contains(items[path[k]].id);
            for (qsizetype k = loopStart; k < end; ++k) mark[path[k]] = clear ? Clear : Blocked;
            // For x in y, y in z and z in y, the path is {x, y, z} and the loop starts at 1. y and
            // z share one verdict, and x is left for the pass below.
            end = loopStart;
        } else if (current >= 0) {
            // The walk met an item settled earlier and takes over its verdict. If it ran off the
            // top instead, `clear` stays true.
            clear = mark[current] == Clear;
        }
        // Goes from the topmost item down, so a moved ancestor blocks everything below it: for c
        // in b in a with b moving, a is Clear and b and c are Blocked.
        for (qsizetype k = end - 1; k >= 0; --k) {
            clear = clear && !moving.contains(items[path[k]].id);
            mark[path[k]] = clear ? Clear : Blocked;
        }
    }
    QList<int> destinations;
    // The shared test looks at the folder itself, not at its ancestors, as validWith does.
    for (int i = 0; i < items.size(); ++i)
        if (items[i].isFolder() && !isShared(items[i]) && mark[i] == Clear) destinations << i;
    return destinations;
}

QList<MenuEntry> libraryItemMenu(const LibraryItem& item) {
    QList<MenuEntry> menu;
    const bool folder = item.isFolder();
    const bool shared = isShared(item);
    if (!folder && canPreviewLibraryFile(item.name)) menu << MenuEntry{"Preview", "preview"};
    menu << MenuEntry{folder ? "Open folder" : "Open file", "open"};
    // Items in the shared collection get no entry that changes them: Rename, Move and Delete are
    // left out.
    if (!shared) menu << MenuEntry{"Rename", "rename"} << MenuEntry{"Move", "move"};
    if (!folder) menu << MenuEntry{"Share", "share"} << MenuEntry{"Download a copy", "download"};
    menu << MenuEntry{"File details", "details"};
    if (!shared) menu << MenuEntry{"Delete", "delete", true};
    return menu;
}

QStringList shareRecipients(const QStringList& contactNames, const QStringList& teamNames) {
    QStringList names = contactNames + teamNames;
    std::sort(names.begin(), names.end(), [](const QString& a, const QString& b) {
        return QString::compare(a, b, Qt::CaseSensitive) < 0;
    });
    // unique drops only neighbouring repeats, so it relies on the sort above. Names that differ in
    // case both stay.
    names.erase(std::unique(names.begin(), names.end()), names.end());
    return names;
}

QString deleteQuestion(const QList<LibraryItem>& items, const QSet<QString>& ids) {
    QStringList names;
    for (const LibraryItem& item : items) {
        // Names follow the order of `items`, because a set has none of its own.
        if (names.size() == 3) break;
        if (ids.contains(item.id)) names << item.name;
    }
    QString text = names.join(QStringLiteral(", "));
    // Three names are spelled out, so five ids end in "and 2 more" and exactly three get no
    // suffix.
    if (ids.size() >= 4) text += QStringLiteral(" and %1 more").arg(ids.size() - 3);
    return text +
           QStringLiteral(
               " will be moved to Recovery for 30 days. You can restore them from Settings \u2192 Data & "
               "Storage \u2192 Sync & Backup.");
}

QString importNotice(int added, int failed) {
    QString text = countLabel(added, QStringLiteral("file")) + QStringLiteral(" added.");
    if (failed > 0) text += QStringLiteral(" %1 could not be added. Drop files, not folders.").arg(failed);
    return text;
}

QString heading(const std::optional<QString>& folderName, bool searching) {
    if (searching) return QStringLiteral("Search results");
    return folderName ? *folderName : QStringLiteral("All files");
}

QString countLine(int shown, int folders, bool searching) {
    if (searching)
        return countLabel(shown, QStringLiteral("item")) + QStringLiteral(" found across your Library");
    // `shown` includes the folders: 12 shown with 3 folders leaves 9 documents. `folders` must not
    // exceed `shown`.
    const int documents = shown - folders;
    return countLabel(folders, QStringLiteral("folder")) + QStringLiteral("  \u2022  ") +
           countLabel(documents, QStringLiteral("document"));
}

// Title and text are chosen separately, with a typed query first in both. The open level affects
// only the title, and edit rights only the text and button.
EmptyText emptyText(const QString& typedQuery, Tab tab, bool topLevel, bool canEdit) {
    EmptyText e;
    if (!typedQuery.isEmpty()) {
        e.title = QStringLiteral("No matching files");
    } else if (tab == Tab::Folders) {
        e.title = QStringLiteral("Keep your files organised");
    } else if (topLevel) {
        e.title = QStringLiteral("Your files belong here");
    } else {
        e.title = QStringLiteral("This folder is ready for files");
    }
    if (!typedQuery.isEmpty()) {
        e.text = QStringLiteral("No files or folders match your search.");
        e.action = QStringLiteral("Clear search");
    } else if (canEdit) {
        e.text = QStringLiteral("Keep documents, images and shared work together in your Library.");
        e.action = tab == Tab::Folders ? QStringLiteral("Create a folder")
                                       : QStringLiteral("Upload your first file");
    } else {
        // `action` stays unset, so someone who cannot edit is offered no button.
        e.text = QStringLiteral("Files shared with you will appear here.");
    }
    return e;
}

}  // namespace librarylisting
