#pragma once

// The download list: files that the program saved outside managed storage, one record per
// file {id, name, path, size, savedAt}.

#include <QList>
#include <QString>

#include "records/kept_records.h"

#include <boost/json/object.hpp>

// A record for the file at `path`; fails when no file lies there.
StorageDownload makeDownloadRecord(const QString& path, const QString& name);

// The list without any record of the same file (by path key), with `record` appended.
QList<StorageDownload> withDownloadRecord(const QList<StorageDownload>& list, const StorageDownload& record);
