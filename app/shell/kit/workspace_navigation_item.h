#pragma once

// The page table as QML reads it, and the wording of the navigation rail's badges and hints.

#include <QList>
#include <QObject>
#include <QString>
#include <QColor>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include "shell/workspace_pages.h"

// The accessibility hint of a rail row: the unread count beats the replied dot, which
// beats work in progress.
QString navigationItemHint(int unreadCount, bool showDot, bool showWorkInProgress,
                           const QString& repliedHint);
// The rail's background: the surface in high contrast, else by the theme's name.
QRgb navigationBackground(const QString& theme, bool dark, bool highContrast, QRgb surface);
// The rail's Inbox badge: the count, or "99+" above 99; empty below 1.
QString unreadBadgeText(int count);
// The header bell's badge: the count, or "9+" above 9; empty below 1.
QString bellBadgeText(int count);

class WorkspaceNavigation : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

    Q_PROPERTY(int groupCount READ groupCount CONSTANT)

public:
    using QObject::QObject;

    // One page's row.
    Q_INVOKABLE QString title(WorkspacePage::Page page) const { return workspacePage(page).title; }
    Q_INVOKABLE QString subtitle(WorkspacePage::Page page) const { return workspacePage(page).subtitle; }
    Q_INVOKABLE QString icon(WorkspacePage::Page page) const { return workspacePage(page).icon; }
    Q_INVOKABLE bool fullBleed(WorkspacePage::Page page) const { return workspacePage(page).fullBleed; }
    Q_INVOKABLE bool flush(WorkspacePage::Page page) const { return workspacePage(page).flush; }
    Q_INVOKABLE bool knowsIfShown(WorkspacePage::Page page) const { return workspacePage(page).knowsIfShown; }
    Q_INVOKABLE double entranceOffset(WorkspacePage::Page page) const {
        return workspacePage(page).entranceOffset;
    }
    Q_INVOKABLE double entranceOpacity(WorkspacePage::Page page) const {
        return workspacePage(page).entranceOpacity;
    }
    // The view of a page: its screen once that screen is part of the app, else the empty slot.
    Q_INVOKABLE QString pageSource(WorkspacePage::Page page) const;
    Q_INVOKABLE bool hasScreen(WorkspacePage::Page page) const {
        return !viewSource(workspacePage(page).screen).isEmpty();
    }

    // The rail's groups.
    int groupCount() const { return static_cast<int>(workspaceNavigationGroups().size()); }
    Q_INVOKABLE QString groupCaption(int group) const;
    Q_INVOKABLE QVariantList groupPages(int group) const;

    // The address of a view of the app by its type name, or "" while it is not part of the app.
    Q_INVOKABLE QString viewSource(const QString& typeName) const;
    Q_INVOKABLE QString itemHint(int unreadCount, bool showDot, bool showWorkInProgress,
                                 const QString& repliedHint) const {
        return navigationItemHint(unreadCount, showDot, showWorkInProgress, repliedHint);
    }
    Q_INVOKABLE QString unreadBadge(int count) const { return unreadBadgeText(count); }
    Q_INVOKABLE QString bellBadge(int count) const { return bellBadgeText(count); }
    Q_INVOKABLE QColor background(const QString& theme, bool dark, bool highContrast,
                                  const QColor& surface) const {
        return QColor::fromRgba(navigationBackground(theme, dark, highContrast, surface.rgba()));
    }
};
