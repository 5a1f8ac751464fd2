#include "state/storage_downloads.h"

#include "records/errors.h"
#include "records/json_read.h"
#include "records/record_ids.h"
#include "records/record_time.h"
#include "state/storage_files.h"

#include <QFileInfo>

boost::json::object makeDownloadRecord(const QString& path, const QString& name) {
    if (path.isEmpty() || !QFileInfo(path).isFile())
        throw FileSystemError(QStringLiteral("The saved file was not found on disk."), path);
    const QString absolute = QFileInfo(path).absoluteFilePath();
    boost::json::object record;
    record["id"] = json_read::toJsonString(makeId(u"download"));
    record["name"] = json_read::toJsonString(name);
    record["path"] = json_read::toJsonString(absolute);
    record["size"] = QFileInfo(absolute).size();
    record["savedAt"] = json_read::toJsonString(RecordTime::nowUtc().toIso());
    return record;
}

QList<boost::json::object> withDownloadRecord(const QList<boost::json::object>& list,
                                              const boost::json::object& record) {
    const auto keyOf = [](const boost::json::object& r) {
        const auto* path = r.if_contains("path");
        return storagePathKey(path ? json_read::textFormOf(*path) : QString());
    };
    const QString key = keyOf(record);
    QList<boost::json::object> out;
    for (const auto& existing : list) {
        if (keyOf(existing) != key) out << existing;
    }
    out << record;
    return out;
}
