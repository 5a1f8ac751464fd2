/*
 * Describes a team file as the property map that a preview shows. The documents tab calls the
 * builder directly with a path, while item() first finds the file by team and file id and adds the
 * team's name.
 */
#include "teams/team_file_preview.h"

#include "state/app_state.h"

QVariantMap teamFileLibraryItem(const TeamFile& entry, const QString& path) {
    // A file without a recorded update time gets the current time.
    const RecordTime changed = entry.updatedAt.value_or(RecordTime::now());
    return {{"id", entry.id},
            {"name", entry.name},
            {"kind", QStringLiteral("file")},
            {"isFolder", false},
            {"path", path},
            {"size", entry.size},
            {"owner", entry.addedBy},
            {"contentType", entry.contentType},
            {"changeTime", QString::number(changed.microsecondsSinceEpoch())}};
}

// Folders are skipped, since the map always says isFolder is false. A null state or an unknown id
// gives an empty map.
QVariant TeamFiles::item(PellivaneState* state, const QString& teamId, const QString& fileId) const {
    if (!state) return QVariantMap();
    for (const TeamSpace& team : state->teams()) {
        if (team.id != teamId) continue;
        for (const TeamFile& file : team.files) {
            if (file.id != fileId || file.isFolder()) continue;
            QVariantMap facts = teamFileLibraryItem(file, file.path.value_or(QString()));
            facts.insert(QStringLiteral("teamName"), team.name);
            return facts;
        }
    }
    return QVariantMap();
}
