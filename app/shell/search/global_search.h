#pragma once

// The matching behind global search: every source of the local workspace scanned on every
// keystroke, people merged by e-mail, jobs made unique by id, matches grouped and ordered.

#include "records/models.h"

#include <QList>
#include <QString>

#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "shell/workspace_pages.h"

class QObject;
class WorkspaceIntents;

// What opening a result does; the search view carries it out.
enum class GlobalSearchAction {
    addSession,     // pause, Schedules, new session
    createJob,      // pause, Jobs, new job
    buildTemplate,  // pause, Templates, new template
    openAssistant,  // Assistant at once
    openTeams,      // Teams at once
    session,        // pause, Schedules, the session's editor
    job,            // Jobs at once, the job's details after the pause
    template_,      // Templates at once, the template's editor after the pause
    libraryFile,    // the file's preview after the pause
    teamFile,       // the team file's preview after the pause
    team,           // select the team and show Teams at once
    person,         // People at once, the person's profile after the pause
};

struct GlobalSearchItem {
    QString title;
    QString subtitle;
    QString group;
    QString icon;
    GlobalSearchAction action = GlobalSearchAction::openAssistant;
    // Where the record behind the row sits: its position in its source list, and for team
    // jobs, team files and teams the team's position (-1 otherwise).
    int index = -1;
    int teamIndex = -1;
    std::shared_ptr<const TeamMember> person;  // for people
    // What the subtitle needs beyond the record: a job's team name, a file's folder name, a
    // template's field count.
    QString context;
    // The page the action shows at once, or after the pause.
    std::optional<WorkspacePage::Page> pageNow() const;
    std::optional<WorkspacePage::Page> pageAfterPause() const;
    bool opensAfterPause() const;
};

Q_DECLARE_TYPEINFO(GlobalSearchItem, Q_RELOCATABLE_TYPE);

struct GlobalSearchSources {
    const QList<ScheduleBlock>& sessions;
    const QList<JobItem>& jobs;
    const QList<JobTemplate>& templates;
    const QList<LibraryItem>& libraryItems;
    const QList<TeamSpace>& teams;
    const QList<ContactChannel>& contacts;
    const AccountProfile& profile;
};

inline const QStringList kGlobalSearchGroups = {QStringLiteral("Jobs"),      QStringLiteral("Files"),
                                                QStringLiteral("People"),    QStringLiteral("Templates"),
                                                QStringLiteral("Schedules"), QStringLiteral("Teams")};

// What one search keeps for the next keystroke: the query and the records it matched. A
// query that contains the last one can only match records the last one matched, so while the
// workspace is the same only those are scanned again. Also keeps which jobs a later job with
// the same id replaces, and the order of all jobs by title.
class GlobalSearchMemo {
public:
    // Forgets everything; the next search scans the whole workspace. A list changed in place
    // keeps its identity, so the owner clears the memo on every change of the workspace.
    void clear() { *this = GlobalSearchMemo(); }
    // What every search of the workspace reuses (which jobs a later one replaces, the order of
    // all jobs by title), worked out ahead of the first search. Any thread, while the lists
    // stay alive and unchanged.
    static GlobalSearchMemo prepare(const GlobalSearchSources& sources);
    // Nothing known yet: no search ran since the last clear, and nothing was prepared.
    bool isEmpty() const { return !workspace_; }

private:
    friend QList<GlobalSearchItem> globalSearchMatches(const QString&, const GlobalSearchSources&,
                                                       GlobalSearchMemo*);
    struct Workspace {
        const void* lists[6] = {};
        qsizetype sizes[6] = {};
        QString email;
        bool operator==(const Workspace&) const = default;
    };
    struct JobRef {
        int team;
        int index;
        qsizetype position;
    };
    static Workspace workspaceOf(const GlobalSearchSources& sources);
    static std::vector<bool> lastOfIdOf(const GlobalSearchSources& sources);
    static std::vector<int> jobRankOf(const GlobalSearchSources& sources);
    std::optional<Workspace> workspace_;
    // Per job position (personal jobs, then each team's): whether no later job has its id.
    std::vector<bool> lastOfId_;
    // Per job position: its place among all jobs ordered by title (built once a search
    // shows many jobs or keeps a memo).
    std::vector<int> jobRank_;
    std::optional<QString> query_;  // lower-cased; the records below matched it
    QList<int> sessions_;
    QList<JobRef> jobs_;
    QList<int> templates_;
    QList<int> files_;
    QList<int> teams_;
    QList<std::pair<int, int>> teamFiles_;
    QList<int> people_;
};

QList<GlobalSearchItem> globalSearchQuickActions();
QList<GlobalSearchItem> globalSearchResults(const QString& query, const GlobalSearchSources& sources);
// The same rows without their subtitles, which a list view fills in for the rows it shows
// with describeGlobalSearchItem: a short query can match most of the workspace.
// With `memo`, a query that extends the last one scans only what that one matched.
QList<GlobalSearchItem> globalSearchMatches(const QString& query, const GlobalSearchSources& sources,
                                            GlobalSearchMemo* memo = nullptr);
void describeGlobalSearchItem(GlobalSearchItem& item, const GlobalSearchSources& sources);
// "QUICK ACTIONS" for a blank query, else "0 RESULTS", "1 RESULT", "7 RESULTS".
QString globalSearchCaption(const QString& query, qsizetype resultCount);
// Opening a result, once the search has closed: the page it shows at once, then after the
// pause (none with reduce motion) its page and its own request, while `context` (an item of
// the main window) is still on screen.
void openGlobalSearchItem(const GlobalSearchItem& item, const GlobalSearchSources& sources,
                          WorkspaceIntents& intents, QObject* context, bool reduceMotion);
// The pause between the search closing and a result's dialog opening.
constexpr int kGlobalSearchPauseMs = 150;
// The Library item a team file previews as.
LibraryItem libraryItemFromTeamFile(const TeamFile& file, const RecordTime& now);
