#include "shell/kit/workspace_navigation_item.h"

#include <QFile>
#include <QVariantMap>

const QList<WorkspacePage>& workspacePages() {
    static const QList<WorkspacePage> pages = {
        {0, QStringLiteral("Dashboard"), QStringLiteral("Your work, schedule and recent activity.")},
        {1, QStringLiteral("Schedules"), QStringLiteral("Plan sessions and review team calendars.")},
        {2, QStringLiteral("Jobs"), QStringLiteral("Start, track and complete work across your workspace.")},
        {3, QStringLiteral("Templates"),
         QStringLiteral("Build reusable sections and repeatable Job workflows.")},
        {4, QStringLiteral("Assistant"), QStringLiteral("Ask questions or make changes across Brelt.")},
        {5, QStringLiteral("People"),
         QStringLiteral("Your private connections, direct conversations and shared work.")},
        {6, QStringLiteral("Teams"), QStringLiteral("Shared Jobs, documents and spaces for organised work.")},
        {7, QStringLiteral("Reports"), QStringLiteral("Review workload, progress and completed work.")},
        {8, QStringLiteral("Settings"), QStringLiteral("Account, appearance, assistant and preferences.")},
        {9, QStringLiteral("Inbox"),
         QStringLiteral("Incoming work, invitations and updates that need your attention.")},
        {11, QStringLiteral("Library"),
         QStringLiteral("Your documents, evidence and reusable reference files.")},
        {12, QStringLiteral("Training"),
         QStringLiteral("Compliance learning paths, practical resources and external training routes.")},
    };
    return pages;
}

const WorkspacePage& workspacePage(int index) {
    for (const WorkspacePage& page : workspacePages())
        if (page.index == index) return page;
    return workspacePages().first();
}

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
    return count > 99 ? QStringLiteral("99+") : QString::number(count);
}

QString bellBadgeText(int count) {
    if (count < 1) return {};
    return count > 9 ? QStringLiteral("9+") : QString::number(count);
}

QVariantList WorkspaceNavigation::pages() const {
    QVariantList out;
    for (const WorkspacePage& page : workspacePages())
        out << QVariantMap{{QStringLiteral("index"), page.index},
                           {QStringLiteral("title"), page.title},
                           {QStringLiteral("subtitle"), page.subtitle}};
    return out;
}

bool WorkspaceNavigation::hasPage(int index) const {
    for (const WorkspacePage& page : workspacePages())
        if (page.index == index) return true;
    return false;
}

QRgb navigationBackground(const QString& theme, bool dark, bool highContrast, QRgb surface) {
    if (highContrast) return surface;
    if (theme == QLatin1String("plum")) return 0xFF1C1623;
    if (theme == QLatin1String("midnight")) return 0xFF101927;
    return dark ? 0xFF292824 : 0xFFEDE8DF;
}

QString pageScreenType(int index) {
    switch (index) {
        case 1:
            return QStringLiteral("ScheduleScreen");
        case 2:
            return QStringLiteral("JobsScreen");
        case 3:
            return QStringLiteral("TemplatesScreen");
        case 4:
            return QStringLiteral("AssistantScreen");
        case 5:
            return QStringLiteral("ContactsScreen");
        case 6:
            return QStringLiteral("TeamsScreen");
        case 7:
            return QStringLiteral("InsightsScreen");
        case 8:
            return QStringLiteral("ReferenceSettingsScreen");
        case 9:
            return QStringLiteral("InboxScreen");
        case 11:
            return QStringLiteral("ReferenceLibraryScreen");
        case 12:
            return QStringLiteral("TrainingScreen");
        default:
            return QStringLiteral("HomeScreen");
    }
}

QString WorkspaceNavigation::viewSource(const QString& typeName) const {
    const QString file = QStringLiteral("/qt/qml/Brelt/") + typeName + QStringLiteral(".qml");
    return QFile::exists(QLatin1Char(':') + file) ? QStringLiteral("qrc:") + file : QString();
}

QString WorkspaceNavigation::pageSource(int index) const {
    const QString source = viewSource(pageScreenType(index));
    return source.isEmpty() ? QStringLiteral("qrc:/qt/qml/Brelt/PageSlot.qml") : source;
}
