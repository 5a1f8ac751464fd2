/*
 * Supplies the navigation rail with its wording, colours and page addresses, looking pages and
 * groups up in the shared page table and checking the app's resources for the QML file behind each
 * view.
 */
#include "shell/kit/workspace_navigation_item.h"

#include <QFile>

QString navigationItemHint(int unreadCount, bool showDot, bool showWorkInProgress,
                           const QString& repliedHint) {
    if (unreadCount > 0) {
        return QString::number(unreadCount) + QStringLiteral(" unread Inbox notification") +
               (unreadCount == 1 ? QString() : QStringLiteral("s"));
    }
    if (showDot) return repliedHint;
    if (showWorkInProgress) return QStringLiteral("Work in progress");
    return {};
}

QString unreadBadgeText(int count) {
    if (count < 1) return {};
    // 99 still shows as "99"; 100 is the first to become "99+".
    return count > 99 ? QStringLiteral("99+") : QString::number(count);
}

QString bellBadgeText(int count) {
    if (count < 1) return {};
    return count > 9 ? QStringLiteral("9+") : QString::number(count);
}

QRgb navigationBackground(const QString& theme, bool dark, bool highContrast, QRgb surface) {
    if (highContrast) return surface;
    // The named themes have one background each, whatever `dark` says.
    if (theme == QLatin1String("plum")) return 0xFF1C1623;
    if (theme == QLatin1String("midnight")) return 0xFF101927;
    return dark ? 0xFF292824 : 0xFFEDE8DF;
}

QString WorkspaceNavigation::viewSource(const QString& typeName) const {
    const QString file = QStringLiteral("/qt/qml/Brelt/") + typeName + QStringLiteral(".qml");
    // The same resource has two spellings: QFile wants ":/qt/...", while QML loads "qrc:/qt/...".
    return QFile::exists(QLatin1Char(':') + file) ? QStringLiteral("qrc:") + file : QString();
}

QString WorkspaceNavigation::pageSource(WorkspacePage::Page page) const {
    const QString source = viewSource(workspacePage(page).screen);
    return source.isEmpty() ? QStringLiteral("qrc:/qt/qml/Brelt/PageSlot.qml") : source;
}

QString WorkspaceNavigation::groupCaption(int group) const {
    const auto& groups = workspaceNavigationGroups();
    // The index comes from QML, so one out of range gives an empty caption instead of reading past
    // the list.
    return group >= 0 && group < groups.size() ? groups[group].caption : QString();
}

QVariantList WorkspaceNavigation::groupPages(int group) const {
    const auto& groups = workspaceNavigationGroups();
    QVariantList pages;
    if (group >= 0 && group < groups.size())
        for (WorkspacePage::Page page : groups[group].pages) pages << static_cast<int>(page);
    return pages;
}
