#pragma once

// Where the application keeps its files on this machine.

#include <QString>

// The per-user application-data folder. On Windows: APPDATA, else LOCALAPPDATA, else the
// current folder. Elsewhere: APPDATA when set, else XDG_DATA_HOME, else ~/.local/share.
// A variable that is set but empty counts as absent. The folder is not created here.
QString applicationDataFolder();

// The value of an environment variable, or an empty string when it is absent or empty.
QString environmentValue(const char* name);
