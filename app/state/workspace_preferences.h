#pragma once

// The workspace's preference file: where it lies among the folder names of older versions,
// and the handle every part of the application opens on it.

#include "platform/preference_file.h"

#include <QString>
#include <QStringList>

// The folder pairs under the application-data folder, in the order they are tried.
QStringList workspacePreferenceFolderPairs();

// The file name of the store, the same in every folder.
inline constexpr auto kWorkspacePreferencesName = "workspace_preferences";

// The chosen file, absolute and without its ".json" extension: the first candidate (the
// application-data folder, a folder pair, the store's file name) whose ".json" file exists,
// else the first candidate. The only file access is the existence test, in order.
QString windowsWorkspacePreferencesFile(const QString& appData);

// A handle on the workspace's preference file under the application-data folder.
PreferenceStore createWorkspacePreferences();
// The same under another application-data folder.
PreferenceStore createWorkspacePreferences(const QString& appData);

#include "platform/data_protection.h"

// The protection of the secrets in this preference file: its key lies beside the file.
DataProtection workspaceDataProtection(const PreferenceStore& store);
