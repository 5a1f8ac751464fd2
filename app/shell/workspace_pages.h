#pragma once

// The pages of the main window: one enum value and one table row each. C++ and QML both
// name pages through the enum (`WorkspacePage::Jobs`, `WorkspacePage.Jobs`) and read
// everything else about a page from its row.

#include <QList>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace WorkspacePage {
Q_NAMESPACE
QML_ELEMENT

// The values are the page indexes the workspace has always used; 10 has no page.
enum Page : int {
    Dashboard = 0,
    Schedules = 1,
    Jobs = 2,
    Templates = 3,
    Assistant = 4,
    People = 5,
    Teams = 6,
    Reports = 7,
    Settings = 8,
    Inbox = 9,
    Library = 11,
    Training = 12,
};
Q_ENUM_NS(Page)

}  // namespace WorkspacePage

struct WorkspacePageRow {
    WorkspacePage::Page page = WorkspacePage::Dashboard;
    QString title;              // the rail label and the header title
    QString subtitle;           // the header title's tooltip
    QString screen;             // the QML type that shows the page
    QString icon;               // its glyph in the rail and on its empty slot
    bool fullBleed = false;     // the page surface paints one flat sheet
    bool flush = false;         // the page starts right under the header, without the 14 px gap
    bool knowsIfShown = false;  // the screen is told whether it is the current page
    // The entrance when the page is shown: the slide's offset and the opacity it starts from.
    double entranceOffset = 5;
    double entranceOpacity = 0.82;
};

// Every page, in enum order.
const QList<WorkspacePageRow>& workspacePages();
// The row of a page; a value without a row gives the dashboard's.
const WorkspacePageRow& workspacePage(int page);
bool isWorkspacePage(int page);

// The navigation rail: its groups in order, each a caption (empty for the first) and its pages.
struct WorkspaceNavigationGroup {
    QString caption;
    QList<WorkspacePage::Page> pages;
};
const QList<WorkspaceNavigationGroup>& workspaceNavigationGroups();
