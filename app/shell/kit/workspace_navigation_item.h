#pragma once

// The page table of the main window and the wording of the navigation rail's badges and
// hints.

#include <QList>
#include <QObject>
#include <QString>
#include <QColor>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

struct WorkspacePage {
    int index;
    QString title;
    QString subtitle;
};

// Pages in index order; 10 has no page.
const QList<WorkspacePage>& workspacePages();
// The row for an index; an index without a row gives the dashboard's.
const WorkspacePage& workspacePage(int index);

// The screen type that shows a page (HomeScreen for the dashboard and unknown indexes).
QString pageScreenType(int index);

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

    Q_PROPERTY(QVariantList pages READ pages CONSTANT)

public:
    using QObject::QObject;

    QVariantList pages() const;
    Q_INVOKABLE QString title(int index) const { return workspacePage(index).title; }
    Q_INVOKABLE QString subtitle(int index) const { return workspacePage(index).subtitle; }
    Q_INVOKABLE bool hasPage(int index) const;
    // The view of a page: its screen once that screen is part of the app, else the empty slot.
    Q_INVOKABLE QString pageSource(int index) const;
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
