#pragma once

// Team files shown by the Library's thumbnail: the Library item made from a team file (its
// id, name, path, size, owner and times), for the Documents tab's preview and for the global
// search's team-file results.

#include "records/team_records.h"

#include <QObject>
#include <QString>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

class PellivaneState;

// The facts the thumbnail reads ({id, name, path, isFolder, changeTime, size, owner ...}) of
// the Library item made from a team entry; `path` overrides the entry's own (a local copy).
QVariantMap teamFileLibraryItem(const TeamFile& entry, const QString& path);

class TeamFiles : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using QObject::QObject;
    // The team file's item with the team's name under "teamName", or an empty map when the
    // team or the file is gone (or is a folder).
    Q_INVOKABLE QVariant item(PellivaneState* state, const QString& teamId, const QString& fileId) const;
};
