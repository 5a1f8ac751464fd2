#pragma once

// New record ids and the comparison key of file paths.

#include <QString>
#include <QStringView>

// A new record id: the prefix, "-" and the current time in microseconds since the epoch.
// Ids handed out by one process never repeat: when the clock has not moved on since the last
// id (or went back), the next unused microsecond is taken instead.
QString makeId(QStringView prefix);

// The form in which two file paths are compared: absolute (relative paths are taken from the
// current folder) with "." and ".." resolved. On Windows, where paths ignore letter case, it
// is written with backslashes and lower-cased; elsewhere it keeps its case and uses "/".
// Never touches the disk.
QString storagePathKey(const QString& path);
