/*
 * Probes a fixed list of folders for the preference file and derives the store handle from the
 * result; the key file's place then follows from that store's own path, so the two stay in one
 * folder.
 */
#include "state/workspace_preferences.h"

#include "platform/app_paths.h"

#include <QDir>
#include <QFileInfo>

// The order is the precedence: if both the second and the fifth folder hold a file, the second
// wins.
QStringList workspacePreferenceFolderPairs() {
    return {
        QStringLiteral("Trusko/Pellivane"),
        QStringLiteral("Haldrum Assurance/Pellivane"),
        QStringLiteral("Trusko/Trusko"),
        QStringLiteral("Haldrum Assurance/Trusko"),
        QStringLiteral("Haldrum Assurance/Vimra"),
        QStringLiteral("Vimra/Pellivane"),
        QStringLiteral("Vimra/Vimra"),
    };
}

QString windowsWorkspacePreferencesFile(const QString& appData) {
    QStringList candidates;
    for (const QString& pair : workspacePreferenceFolderPairs())
        candidates << QDir::cleanPath(appData + QLatin1Char('/') + pair + QLatin1Char('/') +
                                      QLatin1String(kWorkspacePreferencesName));
    for (const QString& candidate : candidates)
        if (QFileInfo::exists(candidate + QStringLiteral(".json"))) return candidate;
    // With no file anywhere, the first pair becomes the place of the store.
    return candidates.first();
}

PreferenceStore createWorkspacePreferences() { return createWorkspacePreferences(applicationDataFolder()); }

PreferenceStore createWorkspacePreferences(const QString& appData) {
    return PreferenceStore(windowsWorkspacePreferencesFile(appData) + QStringLiteral(".json"));
}

DataProtection workspaceDataProtection(const PreferenceStore& store) {
    return DataProtection(QFileInfo(store.filePath()).absolutePath() + QLatin1Char('/') +
                          QLatin1String(kWorkspacePreferencesName) + QStringLiteral(".key"));
}
