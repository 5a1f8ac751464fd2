// What the Library screen costs on a large Library, against a plain floor.
//
// A folder of N items (default 10,000): the listing of that folder, a search, and each sort.
// A tree of N/2 folders (default 5,000, a few chains deep): the directory (top-level folders
// with their counts), the breadcrumbs of the deepest folder, the folder browser (every folder
// with its location) and the move destinations.
//
// The floor is one pass that lower-cases every name into a reused buffer and reads its parent
// and its change time. Each figure is printed as its ratio to the floor of the same list
// (goal: at most 3x).
//
// Usage: library_listing_bench [items]

#include "library/library_listing.h"
#include "library/reference_workspace_screens.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <cstdio>
#include <functional>

using namespace librarylisting;

namespace {

QList<LibraryItem> folderOf(int count) {
    QList<LibraryItem> items;
    items.reserve(count + 1);
    LibraryItem folder;
    folder.id = QStringLiteral("folder-root");
    folder.name = QStringLiteral("Site evidence");
    folder.kind = QStringLiteral("folder");
    items << folder;
    static const char* const words[] = {"Fire door",        "Risk assessment", "Site photo",
                                        "Method statement", "Training record", "Permit",
                                        "Inspection",       "Guidance"};
    static const char* const types[] = {".pdf", ".docx", ".jpg", ".txt", ".xlsx"};
    for (int i = 0; i < count; ++i) {
        LibraryItem item;
        item.id = QStringLiteral("library-file-%1").arg(i);
        item.name = QStringLiteral("%1 %2 block %3%4")
                        .arg(QString::fromLatin1(words[(i * 7) % 8]))
                        .arg((i * 7919) % 10007)
                        .arg(i % 37)
                        .arg(QString::fromLatin1(types[i % 5]));
        item.kind = i % 50 == 0 ? QStringLiteral("folder") : QStringLiteral("file");
        item.parentId = folder.id;
        item.owner = QStringLiteral("Owner %1").arg((i * 31) % 97);
        item.addedAt = RecordTime::fromMicrosecondsSinceEpoch(1'700'000'000'000'000 +
                                                              qint64((i * 104729) % 1000003) * 1000);
        items << item;
    }
    return items;
}

// Folders in chains of 25 under 200 top-level folders.
QList<LibraryItem> treeOf(int folders) {
    QList<LibraryItem> items;
    items.reserve(folders);
    for (int i = 0; i < folders; ++i) {
        LibraryItem item;
        item.id = QStringLiteral("library-folder-%1").arg(i);
        item.name = QStringLiteral("Area %1").arg(i);
        item.kind = QStringLiteral("folder");
        if (i % 25 != 0) item.parentId = QStringLiteral("library-folder-%1").arg(i - 1);
        item.addedAt = RecordTime::fromMicrosecondsSinceEpoch(1'700'000'000'000'000 + i);
        items << item;
    }
    return items;
}

// The floor: every name lower-cased into one reused buffer, its parent and change time read.
qint64 floorPass(const QList<LibraryItem>& items) {
    QString buffer;
    qint64 sink = 0;
    for (const LibraryItem& item : items) {
        buffer.resize(item.name.size());
        const QChar* from = item.name.constData();
        QChar* to = buffer.data();
        for (qsizetype c = 0; c < item.name.size(); ++c) to[c] = from[c].toLower();
        sink += buffer.size() + (item.parentId ? item.parentId->size() : 0) +
                (item.updatedAt ? *item.updatedAt : item.addedAt).microsecondsSinceEpoch() % 7;
    }
    return sink;
}

volatile qint64 g_sink = 0;

// Nanoseconds per run, the best of several rounds.
double timeIt(const std::function<qint64()>& run) {
    double best = 1e30;
    for (int round = 0; round < 7; ++round) {
        QElapsedTimer timer;
        int runs = 0;
        timer.start();
        do {
            g_sink = g_sink + run();
            ++runs;
        } while (timer.nsecsElapsed() < 40'000'000);
        best = std::min(best, double(timer.nsecsElapsed()) / runs);
    }
    return best;
}

void report(const char* name, double ns, double floorNs) {
    std::printf("%-34s %10.3f ms   %5.2fx floor%s\n", name, ns / 1e6, ns / floorNs,
                ns / floorNs > 3.0 ? "  (above 3x)" : "");
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int count = argc > 1 ? std::max(10, std::atoi(argv[1])) : 10'000;

    const QList<LibraryItem> folder = folderOf(count);
    const double floorFolder = timeIt([&] { return floorPass(folder); });
    std::printf("A folder of %d items; floor %.3f ms\n", count, floorFolder / 1e6);
    const auto listing = [&](Query q) {
        return [q, &folder] { return qint64(visibleItems(folder, q).size()); };
    };
    const std::optional<QString> open = QStringLiteral("folder-root");
    report("listing (open folder, by name)", timeIt(listing({{}, open})), floorFolder);
    report("search \"risk\"", timeIt(listing({QStringLiteral("risk"), open})), floorFolder);
    report("sort by name, descending", timeIt(listing({{}, open, Tab::All, SortKey::Name, true})),
           floorFolder);
    report("sort by type", timeIt(listing({{}, open, Tab::All, SortKey::Type})), floorFolder);
    report("sort by owner", timeIt(listing({{}, open, Tab::All, SortKey::Owner})), floorFolder);
    report("sort by updated", timeIt(listing({{}, open, Tab::All, SortKey::Updated})), floorFolder);

    const QList<LibraryItem> tree = treeOf(count / 2);
    const double floorTree = timeIt([&] { return floorPass(tree); });
    std::printf("A tree of %d folders; floor %.3f ms\n", int(tree.size()), floorTree / 1e6);
    report("directory (top folders, counts)", timeIt([&] {
               const auto counts = childCounts(tree);
               return qint64(rootFolders(tree, false).size() + counts.size());
           }),
           floorTree);
    const std::optional<QString> deepest = tree.constLast().id;
    report("breadcrumbs (deepest folder)", timeIt([&] { return qint64(breadcrumbs(tree, deepest).size()); }),
           floorTree);
    report("browser (every folder, location)", timeIt([&] { return qint64(folderBrowser(tree).size()); }),
           floorTree);
    report("destinations (moving one top folder)", timeIt([&] {
               return qint64(moveDestinations(tree, {QStringLiteral("library-folder-0")}).size());
           }),
           floorTree);
    return 0;
}
