#pragma once

// The platform's file-open dialog: one file or several, optionally filtered by extension.
// It hands back the local paths of the chosen files and never reads them. Tests put a
// stand-in in its place through setForTesting.
//
// Where the toolkit's dialog picks one file only, several are chosen through the UI kit's own
// chooser, so the implementation lives above the kit (shell/kit/open_file_dialog.cpp).

#include "platform/chooser_folder.h"

#include <QPointer>
#include <QQuickItem>
#include <QString>
#include <QStringList>

#include <QCoro/QCoroTask>

class OpenFileDialog {
public:
    struct Request {
        QString title;
        bool multiple = false;         // several files at once
        QString filterLabel;           // what the extensions are, e.g. "Images"
        QStringList extensions;        // without dots, e.g. "png"; empty: any file
        QPointer<QQuickItem> context;  // the window of this item is locked while the dialog is open
    };

    virtual ~OpenFileDialog() = default;
    // The chosen files in the dialog's order, leaving out any choice that is not a local
    // file; an empty list when the user cancels. Throws FileSystemError when the dialog
    // cannot be shown.
    virtual QCoro::Task<QStringList> open(Request request) = 0;

    static OpenFileDialog& platform();
    // Replaces the platform dialog until called again with null.
    static void setForTesting(OpenFileDialog* dialog);
};

// The file name of a picked or dropped path by this platform's rule (on Windows both
// separators end a folder; elsewhere a backslash is part of the name).
QString pickedFileName(const QString& path);
