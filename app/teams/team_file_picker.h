#pragma once

// Team documents are chosen with the host program's file chooser, one chooser at a time for
// the whole application.

#include <QList>
#include <QString>

#include <QCoro/QCoroTask>

#include "shell/app_entry.h"

struct TeamPickedFile {
    QString path;  // the full path exactly as the host returned it
    QString name;  // the last segment of the path
};

class BRELT_APP_EXPORT TeamFilePicker {
public:
    // The chosen files in the chooser's order; an empty list when the user cancels. Throws
    // StateError when a chooser is already open or the host cannot show one.
    static QCoro::Task<QList<TeamPickedFile>> pick(bool allowMultiple);

private:
    static bool chooserOpen;
};
