#include "library/library_listing.h"

#include "library/document_preview_data.h"
#include "library/reference_workspace_screens.h"

#include <QHash>

#include <algorithm>

namespace librarylisting {

namespace {

const RecordTime& changeTime(const LibraryItem& item) {
    return item.updatedAt ? *item.updatedAt : item.addedAt;
}

bool isShared(const LibraryItem& item) { return item.collection == u"shared"; }

// Positions of the ids, built once for a walk up the tree.
QHash<QString, int> positionsById(const QList<LibraryItem>& items) {
    QHash<QString, int> positions;
    positions.reserve(items.size());
    for (int i = static_cast<int>(items.size()) - 1; i >= 0; --i) positions.insert(items[i].id, i);
    return positions;
}

}  // namespace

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

const LibraryItem* findItem(const QList<LibraryItem>& items, const QString& id) {
    for (const LibraryItem& item : items)
        if (item.id == id) return &item;
    return nullptr;
}

std::optional<QString> effectiveFolderId(const QList<LibraryItem>& items, const std::optional<QString>& id) {
    if (!id) return std::nullopt;
    for (const LibraryItem& item : items)
        if (item.id == *id && item.isFolder()) return id;
    return std::nullopt;
}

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
            for (qsizetype c = 0; c < item.name.size(); ++c) to[c] = from[c].toLower();
            if (!lowered.contains(q)) continue;
        } else if (query.folderId && item.parentId != query.folderId) {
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
            std::stable_sort(shown.begin(), shown.end(), [&](int a, int b) {
                const auto ta = changeTime(items[a]).microsecondsSinceEpoch();
                const auto tb = changeTime(items[b]).microsecondsSinceEpoch();
                return descending ? tb < ta : ta < tb;
            });
            break;
        }
        case SortKey::Owner:
            std::stable_sort(shown.begin(), shown.end(), [&](int a, int b) {
                const int c = QString::compare(items[a].owner, items[b].owner, Qt::CaseSensitive);
                return descending ? c > 0 : c < 0;
            });
            break;
        case SortKey::Type: {
            QHash<int, QString> labels;
            labels.reserve(shown.size());
            for (int i : shown) labels.insert(i, workspacescreens::typeLabel(items[i]));
            std::stable_sort(shown.begin(), shown.end(), [&](int a, int b) {
                const int c = QString::compare(labels.value(a), labels.value(b), Qt::CaseSensitive);
                return descending ? c > 0 : c < 0;
            });
            break;
        }
        case SortKey::Name: {
            struct Key {
                int index;
                bool folder;
                QString name;
            };
            QList<Key> keys;
            keys.reserve(shown.size());
            for (int i : shown) keys.append(Key{i, items[i].isFolder(), items[i].name.toLower()});
            std::stable_sort(keys.begin(), keys.end(), [descending](const Key& a, const Key& b) {
                int c = a.folder == b.folder ? QString::compare(a.name, b.name, Qt::CaseSensitive)
                                             : (a.folder ? -1 : 1);
                return descending ? c > 0 : c < 0;
            });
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
        if (item.isFolder() && !item.parentId && isShared(item) == shared) folders << i;
    }
    return folders;
}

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
    while (current && !visited.contains(*current)) {
        const auto found = positions.constFind(*current);
        if (found == positions.cend()) break;
        visited.insert(*current);
        chain.prepend(*found);
        current = items[*found].parentId;
    }
    return chain;
}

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
        const auto parent = item.parentId ? positions.constFind(*item.parentId) : positions.cend();
        out << BrowserFolder{i, parent == positions.cend()
                                    ? QStringLiteral("Library")
                                    : QStringLiteral("Library / ") + items[*parent].name};
    }
    return out;
}

namespace {
bool validWith(const QList<LibraryItem>& items, const QHash<QString, int>& positions,
               const LibraryItem& folder, const QSet<QString>& moving) {
    if (!folder.isFolder() || isShared(folder)) return false;
    QSet<QString> visited;
    const LibraryItem* current = &folder;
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
    return validWith(items, positionsById(items), folder, moving);
}

QList<int> moveDestinations(const QList<LibraryItem>& items, const QSet<QString>& moving) {
    const QHash<QString, int> positions = positionsById(items);
    QList<int> destinations;
    for (int i = 0; i < items.size(); ++i)
        if (validWith(items, positions, items[i], moving)) destinations << i;
    return destinations;
}

QList<MenuEntry> libraryItemMenu(const LibraryItem& item) {
    QList<MenuEntry> menu;
    const bool folder = item.isFolder();
    const bool shared = isShared(item);
    if (!folder && canPreviewLibraryFile(item.name)) menu << MenuEntry{"Preview", "preview"};
    menu << MenuEntry{folder ? "Open folder" : "Open file", "open"};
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
    names.erase(std::unique(names.begin(), names.end()), names.end());
    return names;
}

QString deleteQuestion(const QList<LibraryItem>& items, const QSet<QString>& ids) {
    QStringList names;
    for (const LibraryItem& item : items) {
        if (names.size() == 3) break;
        if (ids.contains(item.id)) names << item.name;
    }
    QString text = names.join(QStringLiteral(", "));
    if (ids.size() >= 4) text += QStringLiteral(" and %1 more").arg(ids.size() - 3);
    return text +
           QStringLiteral(
               " will be moved to Recovery for 30 days. You can restore them from Settings \u2192 Data & "
               "Storage \u2192 Sync & Backup.");
}

QString importNotice(int added, int failed) {
    QString text = QStringLiteral("%1 %2 added.").arg(added).arg(added == 1 ? u"file" : u"files");
    if (failed > 0) text += QStringLiteral(" %1 could not be added. Drop files, not folders.").arg(failed);
    return text;
}

QString heading(const std::optional<QString>& folderName, bool searching) {
    if (searching) return QStringLiteral("Search results");
    return folderName ? *folderName : QStringLiteral("All files");
}

QString countLine(int shown, int folders, bool searching) {
    if (searching)
        return QStringLiteral("%1 %2 found across your Library")
            .arg(shown)
            .arg(shown == 1 ? u"item" : u"items");
    const int documents = shown - folders;
    return QStringLiteral("%1 %2  \u2022  %3 %4")
        .arg(folders)
        .arg(folders == 1 ? u"folder" : u"folders")
        .arg(documents)
        .arg(documents == 1 ? u"document" : u"documents");
}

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
        e.text = QStringLiteral("Files shared with you will appear here.");
    }
    return e;
}

}  // namespace librarylisting
