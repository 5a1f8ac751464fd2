/*
 * Builds two constant tables on first use, the page rows and the navigation groups, and hands out
 * references that stay valid until the program exits. Lookups scan the rows for a matching page
 * value instead of indexing by it, because list position and page number differ after Inbox:
 * Library is page 11 but sits at index 10. The row helper fills in the texts, and a second pass
 * over the rows sets the layout and entrance fields that differ from the struct's defaults.
 */
#include "shell/workspace_pages.h"

using namespace WorkspacePage;

const QList<WorkspacePageRow>& workspacePages() {
    static const QList<WorkspacePageRow> pages = [] {
        const auto row = [](Page page, const char* title, const char* subtitle, const char* screen,
                            const char* icon) {
            WorkspacePageRow r;
            r.page = page;
            r.title = QString::fromUtf8(title);
            r.subtitle = QString::fromUtf8(subtitle);
            r.screen = QString::fromUtf8(screen);
            r.icon = QString::fromUtf8(icon);
            return r;
        };
        QList<WorkspacePageRow> rows = {
            row(Dashboard, "Dashboard", "Your work, schedule and recent activity.", "HomeScreen",
                "dashboard"),
            row(Schedules, "Schedules", "Plan sessions and review team calendars.", "ScheduleScreen",
                "calendar"),
            row(Jobs, "Jobs", "Start, track and complete work across your workspace.", "JobsScreen", "jobs"),
            row(Templates, "Templates", "Build reusable sections and repeatable Job workflows.",
                "TemplatesScreen", "description"),
            row(Assistant, "Assistant", "Ask questions or make changes across Brelt.", "AssistantScreen",
                "sparkles"),
            row(People, "People", "Your private connections, direct conversations and shared work.",
                "ContactsScreen", "people"),
            row(Teams, "Teams", "Shared Jobs, documents and spaces for organised work.", "TeamsScreen",
                "groups"),
            row(Reports, "Reports", "Review workload, progress and completed work.", "InsightsScreen",
                "bar_chart"),
            row(Settings, "Settings", "Account, appearance, assistant and preferences.",
                "ReferenceSettingsScreen", "settings"),
            row(Inbox, "Inbox", "Incoming work, invitations and updates that need your attention.",
                "InboxScreen", "inbox"),
            row(Library, "Library", "Your documents, evidence and reusable reference files.",
                "ReferenceLibraryScreen", "folder"),
            row(Training, "Training",
                "Compliance learning paths, practical resources and external training routes.",
                "TrainingScreen", "school"),
        };
        for (WorkspacePageRow& r : rows) {
            // The two layout flags are independent: Teams is full-bleed but keeps the gap under
            // the header, Library is flush without being full-bleed, and Inbox and Training are
            // both.
            r.fullBleed = r.page == Teams || r.page == Inbox || r.page == Training;
            r.flush = r.page == Assistant || r.page == People || r.page == Settings || r.page == Inbox ||
                      r.page == Library || r.page == Training;
            // Only the Assistant departs from the default entrance of offset 5 and opacity 0.82:
            // it starts 8 away and fully transparent.
            if (r.page == Assistant) {
                r.knowsIfShown = true;
                r.entranceOffset = 8;
                r.entranceOpacity = 0;
            }
        }
        return rows;
    }();
    return pages;
}

const WorkspacePageRow& workspacePage(int page) {
    for (const WorkspacePageRow& row : workspacePages())
        if (row.page == page) return row;
    // Page 10 or a negative number matches no row and ends here, so the Dashboard row must stay
    // first in the table.
    return workspacePages().first();
}

// Tells a real page from the fallback: workspacePage(10) returns the Dashboard row, while this
// returns false for 10.
bool isWorkspacePage(int page) {
    for (const WorkspacePageRow& row : workspacePages())
        if (row.page == page) return true;
    return false;
}

// Each of the twelve pages stands in exactly one group, in rail order and not enum order. Nothing
// ties this list to the rows, so a new page has to be entered in both.
const QList<WorkspaceNavigationGroup>& workspaceNavigationGroups() {
    static const QList<WorkspaceNavigationGroup> groups = {
        {QString(), {Dashboard}},
        {QStringLiteral("WORK"), {Jobs, Schedules, Templates, Reports}},
        {QStringLiteral("COLLABORATE"), {People, Teams, Inbox}},
        {QStringLiteral("RESOURCES"), {Library, Assistant}},
        {QStringLiteral("WORKSPACE"), {Training, Settings}},
    };
    return groups;
}
