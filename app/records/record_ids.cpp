/*
 * Makes ids that stay unique within the process and turns file paths into comparable keys. The ids
 * rest on one shared atomic that holds the last microsecond given out.
 */
#include "records/record_ids.h"

#include "records/record_time.h"

#include <QDir>

#include <atomic>
#include <cstdint>

namespace {

std::atomic<std::int64_t> lastIdMicros{0};

std::int64_t nextIdMicros() {
    const std::int64_t now = RecordTime::nowUtc().microsecondsSinceEpoch();
    std::int64_t last = lastIdMicros.load(std::memory_order_relaxed);
    std::int64_t next = 0;
    do {
        // With last at 1000 and the clock at 1000 or 990 this gives 1001. When another thread gets
        // in first, the failed exchange reloads last and next is worked out again.
        next = now > last ? now : last + 1;
    } while (!lastIdMicros.compare_exchange_weak(last, next, std::memory_order_relaxed));
    return next;
}

}  // namespace

QString makeId(QStringView prefix) { return prefix.toString() + u'-' + QString::number(nextIdMicros()); }

QString storagePathKey(const QString& path) {
    QString absolute = QDir::cleanPath(QDir::current().absoluteFilePath(path));
    // ".." at the root stays at the root.
    const qsizetype root = absolute.startsWith(u'/')                                            ? 1
                           : absolute.size() >= 3 && absolute[1] == u':' && absolute[2] == u'/' ? 3
                                                                                                : 0;
    // Each pass drops one leading "..": "/../../a" becomes "/../a", then "/a", and a bare "/.."
    // ends as "/".
    while (QStringView(absolute).mid(root) == u".." || QStringView(absolute).mid(root).startsWith(u"../"))
        absolute.remove(root, absolute.size() - root == 2 ? 2 : 3);
#ifdef Q_OS_WIN
    return QDir::toNativeSeparators(absolute).toLower();
#else
    return absolute;
#endif
}
