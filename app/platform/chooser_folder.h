#pragma once

// Kept in the header: the host program, which does not link the app library, opens choosers too.

#include <QDir>
#include <QStandardPaths>
#include <QString>

// The folder every file chooser starts in: the user's Documents, else (when there is none)
// the home folder; a chooser told a missing folder would open in the working folder.
inline QString chooserStartFolder() {
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return !documents.isEmpty() && QDir(documents).exists() ? documents : QDir::homePath();
}
