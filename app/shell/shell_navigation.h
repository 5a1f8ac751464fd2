#pragma once

// The main window's page history: the current page, up to 40 pages back and the pages
// forward, and whether the rail is collapsed.

#include <QList>
#include <QObject>
#include <QtQml/qqmlregistration.h>

#include "shell/workspace_pages.h"

class ShellNavigation : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The main window shell owns its navigation.")

    Q_PROPERTY(WorkspacePage::Page selectedPage READ selectedPage NOTIFY changed)
    Q_PROPERTY(bool canGoBack READ canGoBack NOTIFY changed)
    Q_PROPERTY(bool canGoForward READ canGoForward NOTIFY changed)
    Q_PROPERTY(bool railCollapsed READ railCollapsed WRITE setRailCollapsed NOTIFY changed)
    Q_PROPERTY(QList<int> visitedPages READ visitedPages NOTIFY changed)

public:
    static constexpr int kMaxBack = 40;

    using QObject::QObject;

    WorkspacePage::Page selectedPage() const { return selectedPage_; }
    bool canGoBack() const { return !backStack_.isEmpty(); }
    bool canGoForward() const { return !forwardStack_.isEmpty(); }
    bool railCollapsed() const { return railCollapsed_; }
    void setRailCollapsed(bool v);
    const QList<WorkspacePage::Page>& backStack() const { return backStack_; }
    const QList<WorkspacePage::Page>& forwardStack() const { return forwardStack_; }
    // Pages built so far, in the order first shown; the current page is always among them.
    QList<int> visitedPages() const;

    // Each returns whether the page changed.
    bool navigateTo(WorkspacePage::Page page);
    bool goBack();
    bool goForward();
    Q_INVOKABLE void toggleRail() { setRailCollapsed(!railCollapsed_); }

signals:
    void changed();
    void pageChanged(WorkspacePage::Page page);

private:
    void show(WorkspacePage::Page page);

    WorkspacePage::Page selectedPage_ = WorkspacePage::Dashboard;
    QList<WorkspacePage::Page> backStack_;
    QList<WorkspacePage::Page> forwardStack_;
    QList<WorkspacePage::Page> visited_{WorkspacePage::Dashboard};
    bool railCollapsed_ = false;
};
