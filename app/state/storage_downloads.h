#pragma once

// The download list: files that the program saved outside managed storage, one record per
// file {id, name, path, size, savedAt}.

#include <QList>
#include <QString>

#include <boost/json/object.hpp>

// A record for the file at `path`; fails when no file lies there.
boost::json::object makeDownloadRecord(const QString& path, const QString& name);

// The list without any record of the same file (by path key), with `record` appended.
QList<boost::json::object> withDownloadRecord(const QList<boost::json::object>& list,
                                              const boost::json::object& record);
