#include <gtest/gtest.h>

#include "page_logic_fixtures.h"
#include "shell/search/global_search.h"

using namespace pagetest;

namespace {

struct Workspace {
    QList<ScheduleBlock> sessions;
    QList<JobItem> jobs;
    QList<JobTemplate> templates;
    QList<LibraryItem> library;
    QList<TeamSpace> teams;
    QList<ContactChannel> contacts;
    AccountProfile profile;

    QList<GlobalSearchItem> search(const QString& q) const {
        return globalSearchResults(q, {sessions, jobs, templates, library, teams, contacts, profile});
    }
};

QStringList rows(const QList<GlobalSearchItem>& items) {
    QStringList out;
    for (const auto& i : items) out << i.group + "/" + i.title;
    return out;
}

TeamMember member(const QString& name, const QString& email, const QString& role, const QString& status) {
    TeamMember m;
    m.id = email;
    m.name = name;
    m.email = email;
    m.role = role;
    m.status = status;
    return m;
}

Workspace sample() {
    Workspace w;
    w.profile.email = QStringLiteral("me@x.example");
    ScheduleBlock s = session("s1", "Fire drill", at(2026, 3, 3), 540);
    s.location = QStringLiteral("North yard");
    s.type = QStringLiteral("Meeting");
    w.sessions << s;

    w.jobs << job("j1", "Fire job check", at(2026, 3, 3)) << job("shared", "Personal copy");
    w.jobs[0].assigneeNames = {QStringLiteral("Ana"), QStringLiteral("Ben")};

    JobTemplateField dropdown;
    dropdown.label = QStringLiteral("Fire extinguisher type");
    dropdown.type = QStringLiteral("dropdown");
    dropdown.options = {QStringLiteral("Foam")};
    JobTemplateField followUp;
    followUp.label = QStringLiteral("Foam expiry");
    JobTemplateField orphan;
    orphan.label = QStringLiteral("Orphaned question");
    dropdown.followUps = {{QStringLiteral("Foam"), {followUp}}, {QStringLiteral("Water"), {orphan}}};
    JobTemplateSection section;
    section.fields = {dropdown};
    JobTemplate t;
    t.id = QStringLiteral("t1");
    t.name = QStringLiteral("Extinguisher audit");
    t.category = QStringLiteral("Fire");
    t.sections = {section};
    w.templates << t;

    LibraryItem folder = file("folder", "Certificates", at(2026, 1, 1));
    folder.kind = QStringLiteral("folder");
    LibraryItem inFolder = file("l1", "fire-cert.pdf", at(2026, 1, 2));
    inFolder.parentId = QStringLiteral("folder");
    inFolder.owner = QStringLiteral("Ana");
    inFolder.size = 1536;
    LibraryItem loose = file("l2", "loose.txt", at(2026, 1, 2));
    loose.owner = QStringLiteral("Ben");
    loose.tags = {QStringLiteral("drill"), QStringLiteral("misc")};
    w.library << folder << inFolder << loose;

    TeamSpace team;
    team.id = QStringLiteral("team1");
    team.name = QStringLiteral("Fire wardens");
    team.members = {member("Me", "me@x.example", "Owner", "Available"),
                    member("Cara Team", "cara@x.example", "Admin", "Away")};
    JobItem teamCopy = job("shared", "Team copy");
    teamCopy.teamName = QStringLiteral("Fire wardens");
    team.jobs = {teamCopy};
    TeamFile folderFile;
    folderFile.id = QStringLiteral("tf0");
    folderFile.name = QStringLiteral("Fire folder");
    folderFile.kind = QStringLiteral("folder");
    TeamFile plan;
    plan.id = QStringLiteral("tf1");
    plan.name = QStringLiteral("Evacuation plan.docx");
    plan.addedBy = QStringLiteral("Cara");
    plan.size = 2048;
    team.files = {folderFile, plan};
    w.teams << team;

    ContactChannel cara;
    cara.id = QStringLiteral("c1");
    cara.peerName = QStringLiteral("Cara Contact");
    cara.peerEmail = QStringLiteral("cara@x.example");
    ContactChannel dev;
    dev.id = QStringLiteral("c2");
    dev.peerName = QStringLiteral("Dev");
    dev.peerEmail = QStringLiteral("dev@x.example");
    dev.status = QStringLiteral("accepted");
    w.contacts << cara << dev;
    return w;
}

TEST(GlobalSearch, BlankQueryOffersTheQuickActions) {
    const Workspace w = sample();
    for (const QString& q : {QString(), QStringLiteral("   ")}) {
        const auto items = w.search(q);
        ASSERT_EQ(items.size(), 5);
        EXPECT_EQ(items[0].title, QStringLiteral("Add a schedule block"));
        EXPECT_EQ(items[0].pageAfterPause(), WorkspacePage::Schedules);
        EXPECT_EQ(items[4].title, QStringLiteral("Open My Team"));
        EXPECT_EQ(items[4].pageNow(), WorkspacePage::Teams);
        EXPECT_EQ(globalSearchCaption(q, items.size()), QStringLiteral("QUICK ACTIONS"));
    }
}

TEST(GlobalSearch, MatchesGroupsAndOrdersEverySource) {
    const Workspace w = sample();
    // Every source holds "fire" somewhere; the groups come in their fixed order, titles
    // sorted case-insensitively inside each group.
    EXPECT_EQ(rows(w.search(QStringLiteral("  FIRE "))),
              (QStringList{"Jobs/Fire job check", "Jobs/Team copy", "Files/Evacuation plan.docx",
                           "Files/fire-cert.pdf", "Templates/Extinguisher audit", "Schedules/Fire drill",
                           "Teams/Fire wardens"}));
    EXPECT_EQ(globalSearchCaption("fire", 7), QStringLiteral("7 RESULTS"));
    EXPECT_EQ(globalSearchCaption("x", 1), QStringLiteral("1 RESULT"));
    EXPECT_EQ(globalSearchCaption("x", 0), QStringLiteral("0 RESULTS"));
    EXPECT_TRUE(w.search(QStringLiteral("nothing like this")).isEmpty());
}

TEST(GlobalSearch, SearchTextSpansFieldsAndFollowsTheRules) {
    const Workspace w = sample();
    const struct {
        const char* query;
        QStringList expected;
    } cases[] = {
        {"drill north", {"Schedules/Fire drill"}},          // title end + location start
        {"foam expiry", {"Templates/Extinguisher audit"}},  // a follow-up field's label
        {"orphaned", {}},                                   // follow-ups under a stale answer
        {"certificates", {"Files/fire-cert.pdf"}},          // the folder's name
        {"drill misc", {"Files/loose.txt"}},                // tags joined with spaces
        {"wardens", {"Jobs/Team copy", "Files/Evacuation plan.docx", "Teams/Fire wardens"}},
        {"me@x.example", {}},  // the signed-in user is never a person
        {"cara", {"Files/Evacuation plan.docx", "People/Cara Team"}},
    };
    for (const auto& c : cases) EXPECT_EQ(rows(w.search(c.query)), c.expected) << c.query;
}

TEST(GlobalSearch, SubtitlesAndDeduplication) {
    const Workspace w = sample();
    const auto find = [&](const QString& q, const QString& title) {
        for (const auto& item : w.search(q))
            if (item.title == title) return item;
        ADD_FAILURE() << title.toStdString();
        return GlobalSearchItem{};
    };
    EXPECT_EQ(find("fire", "Fire drill").subtitle, QStringLiteral("Tue 3 Mar · 9:00 AM · North yard"));
    EXPECT_EQ(find("fire", "Fire job check").subtitle,
              QStringLiteral("Ready to begin · Personal · Due Tue 3 Mar · Ana, Ben"));
    // The team's copy of a shared job replaces the personal one.
    const auto copy = find("copy", "Team copy");
    EXPECT_EQ(copy.subtitle, QStringLiteral("Ready to begin · Fire wardens · Due Not set"));
    EXPECT_EQ(copy.teamIndex, 0);
    EXPECT_EQ(rows(w.search("copy")), QStringList{"Jobs/Team copy"});
    EXPECT_EQ(find("audit", "Extinguisher audit").subtitle, QStringLiteral("Fire · 1 section · 2 fields"));
    EXPECT_EQ(find("cert", "fire-cert.pdf").subtitle,
              QStringLiteral("Library / Certificates · Ana · 1.5 KB"));
    EXPECT_EQ(find("loose", "loose.txt").subtitle, QStringLiteral("Library / All files · Ben · 0 B"));
    EXPECT_EQ(find("evacuation", "Evacuation plan.docx").subtitle, QStringLiteral("Fire wardens · 2.0 KB"));
    EXPECT_EQ(find("wardens", "Fire wardens").subtitle, QStringLiteral("2 people · 1 Team Job"));
    // A contact who is also a team member shows once, as the member.
    const auto cara = find("cara@", "Cara Team");
    EXPECT_EQ(cara.subtitle, QStringLiteral("cara@x.example · Admin · Away"));
    EXPECT_EQ(cara.pageNow(), WorkspacePage::People);
    EXPECT_EQ(find("dev", "Dev").subtitle, QStringLiteral("dev@x.example · Contact · accepted"));
}

TEST(GlobalSearch, OrdersTitlesCaseBlindAndMatchesBeyondAscii) {
    Workspace w;
    w.profile.email = QStringLiteral("me@x.example");
    const char* const titles[][2] = {
        {"o", "Ölcheck Kühlraum"},    {"b", "INSPECTION REPORT B"}, {"z", "Zeta"},
        {"e", "INSPECTION REPORT E"}, {"a", "inspection report a"}, {"c", "Inspection Report"},
        {"d", "inspection report d"},
    };
    QStringList expected = {"c", "a", "b", "d", "e"};
    for (int i = 0; i < 40; ++i) {
        // Equal titles spread through the sources, enough of them for an unstable sort to show.
        JobItem same = job(QStringLiteral("s%1").arg(i), QStringLiteral("Same title"));
        same.description = QStringLiteral("Zone");
        w.jobs << same;
        expected << same.id;
        if (i < int(std::size(titles))) {
            JobItem j = job(titles[i][0], QString::fromUtf8(titles[i][1]));
            j.description = QStringLiteral("Zone NORD");
            w.jobs << j;
        }
    }
    expected << "z"
             << "o";
    // Jobs that do not match, so that a fresh search sorts its few matches while a search with
    // a memo takes them in the order of every job by title: both orders are the same.
    for (int i = 0; i < 60; ++i)
        w.jobs << job(QStringLiteral("pad-%1").arg(i), QStringLiteral("Padding %1").arg(i));
    // Beyond the first eight units the case still does not count; a shorter title sorts first;
    // a letter beyond ASCII sorts after every ASCII one; equal titles keep their source order.
    const auto ids = [&w](const QList<GlobalSearchItem>& items) {
        QStringList order;
        for (const auto& item : items) order << w.jobs[item.index].id;
        return order;
    };
    EXPECT_EQ(ids(w.search(QStringLiteral("zone"))), expected);
    GlobalSearchMemo memo;
    const GlobalSearchSources src{w.sessions, w.jobs, w.templates, w.library, w.teams, w.contacts, w.profile};
    EXPECT_EQ(ids(globalSearchMatches(QStringLiteral("zone"), src, &memo)), expected);

    const struct {
        const char* query;
        QStringList expected;
    } cases[] = {
        {"KÜHL", {"Jobs/Ölcheck Kühlraum"}},             // the query is lowered by the full rules too
        {"kühlraum zone n", {"Jobs/Ölcheck Kühlraum"}},  // across a field lowered by the full rules
        {"report b zone", {"Jobs/INSPECTION REPORT B"}},
    };
    for (const auto& c : cases) EXPECT_EQ(rows(w.search(QString::fromUtf8(c.query))), c.expected) << c.query;
}

}  // namespace

namespace {

QStringList keyed(const QList<GlobalSearchItem>& items) {
    QStringList out;
    for (const auto& i : items)
        out << QStringLiteral("%1/%2/%3/%4").arg(i.group, i.title).arg(i.index).arg(i.teamIndex);
    return out;
}

// Typing with the memo finds what a fresh search finds, keystroke by keystroke: across enough
// jobs to be scanned in slices (some ids repeated, so later jobs replace earlier ones), on
// backspaces and new words, and once the workspace has changed under the memo.
TEST(GlobalSearch, KeystrokesWithTheMemoFindWhatAFreshSearchFinds) {
    Workspace w = sample();
    for (int i = 0; i < 9000; ++i) {
        JobItem bulk = job(QStringLiteral("bulk-%1").arg(i % 8500), QStringLiteral("Fire bulk %1").arg(i));
        bulk.description = i % 3 ? QStringLiteral("Warden round") : QStringLiteral("Drill");
        w.jobs << bulk;
    }
    GlobalSearchMemo memo;
    const auto check = [&memo](const Workspace& ws, const QString& q) {
        const GlobalSearchSources src{ws.sessions, ws.jobs,     ws.templates, ws.library,
                                      ws.teams,    ws.contacts, ws.profile};
        EXPECT_EQ(keyed(globalSearchMatches(q, src, &memo)), keyed(globalSearchMatches(q, src)))
            << q.toStdString();
    };
    for (const char* q : {"f", "fi", "fire", "fire ", "fire w", "fire wa", "fi", "c", "ca", "cara", "", "dr",
                          "drill", "drill n", "bulk 89", "bulk 899"})
        check(w, QString::fromUtf8(q));

    // A memo prepared ahead of the first keystroke (as the search view does off the UI
    // thread) finds the same.
    for (const char* q : {"f", "bulk 89", "zzz", "fire w"}) {
        const GlobalSearchSources src{w.sessions, w.jobs,     w.templates, w.library,
                                      w.teams,    w.contacts, w.profile};
        GlobalSearchMemo prepared = GlobalSearchMemo::prepare(src);
        ASSERT_FALSE(prepared.isEmpty());
        EXPECT_EQ(keyed(globalSearchMatches(QString::fromUtf8(q), src, &prepared)),
                  keyed(globalSearchMatches(QString::fromUtf8(q), src)))
            << q;
    }

    check(w, QStringLiteral("fire"));
    Workspace changed = w;
    changed.jobs[0].title = QStringLiteral("Fire door");
    changed.teams[0].files[1].name = QStringLiteral("Fire plan.docx");
    check(changed, QStringLiteral("fire d"));
    check(changed, QStringLiteral("fire p"));
    EXPECT_EQ(rows(changed.search(QStringLiteral("fire d"))).first(), QStringLiteral("Jobs/Fire door"));
}

}  // namespace
