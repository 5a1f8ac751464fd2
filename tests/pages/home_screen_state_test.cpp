/*
 * Pins down the texts and selections behind the dashboard with fixed clock values, so that no
 * result depends on when the tests run. Small label functions are called directly with a record or
 * stamp and, where it matters, the moment taken as now. The cards are tested through
 * `HomeScreenState::select`, which receives jobs, sessions, documents, profile and now, and
 * returns lists already filtered, sorted and cut. The identity strings built from those lists are
 * compared too. The last test sets two notions of lateness side by side.
 */
#include <gtest/gtest.h>

#include "page_logic_fixtures.h"
#include "shell/dashboard/home_screen_state.h"
#include "shell/page_labels.h"

using namespace pagetest;
using namespace std::chrono;

namespace {

// The cases sit on both sides of each boundary: morning starts at 3:00, afternoon at 12:00 and
// evening at 18:00, which then runs past midnight up to 2:59. The name is the first word once
// spaces and tabs are skipped, and a blank label falls back to "there".
TEST(Dashboard, GreetingFollowsTheHourAndTheFirstWord) {
    const struct {
        int hour, minute;
        const char* label;
        const char* greeting;
    } cases[] = {
        {2, 59, "Ana Ruiz", "Good evening, Ana"}, {3, 0, "Ana", "Good morning, Ana"},
        {11, 59, "Ana", "Good morning, Ana"},     {12, 0, "Ana", "Good afternoon, Ana"},
        {17, 59, "Ana", "Good afternoon, Ana"},   {18, 0, "Ana", "Good evening, Ana"},
        {9, 0, "   ", "Good morning, there"},     {9, 0, "  Sam \t Lee ", "Good morning, Sam"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(dashboardGreeting(at(2026, 2, 5, c.hour, c.minute), QString::fromUtf8(c.label)),
                  QString::fromUtf8(c.greeting))
            << c.hour << ":" << c.minute;
    EXPECT_EQ(dashboardLongDate(at(2026, 2, 5, 14)), QStringLiteral("Thursday 5 February 2026"));
}

TEST(Dashboard, DueAndRelativeDateLabels) {
    // Due labels go by calendar day, not by hours left: 23:30 tonight is 15.5 hours ahead and
    // still "Today", while the coming midnight is only 16 hours ahead and already "Tomorrow".
    const RecordTime now = at(2026, 3, 10, 8, 0);  // Tuesday
    EXPECT_EQ(dashboardDueLabel(at(2026, 3, 10, 23, 30), now), QStringLiteral("Today"));
    EXPECT_EQ(dashboardDueLabel(at(2026, 3, 11), now), QStringLiteral("Tomorrow"));
    EXPECT_EQ(dashboardDueLabel(at(2026, 3, 9), now), QStringLiteral("Mon 9 Mar"));

    // Relative labels count elapsed time in whole 24-hour spans, unlike the due labels. 26 hours
    // back is "Yesterday", but 12 hours back on the previous day gets a plain date. Day counts
    // stop at six; seven days back and stamps in the future show the date as well.
    const struct {
        RecordTime stamp;
        const char* label;
    } cases[] = {
        {now - minutes(1), "Today 07:59"},
        {now - hours(26), "Yesterday"},
        {now - hours(24 * 3), "3 days ago"},
        {now - hours(24 * 6), "6 days ago"},
        {now - hours(24 * 7), "Tue 3 Mar"},
        {at(2026, 3, 9, 20, 0), "Mon 9 Mar"},  // 12 hours back, on the previous day
        {now + hours(30), "Wed 11 Mar"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(dashboardRelativeDate(c.stamp, now), QString::fromUtf8(c.label)) << c.label;
}

TEST(Dashboard, DocumentKindLooksAnywhereInNameAndType) {
    // The order of the checks matters: "pdf-notes.docx" holds the marks of two kinds and must come
    // out as PDF. "scan" is recognised by its type alone, "Plan.DOCX" shows that case is ignored,
    // and what matches no kind becomes "File".
    const struct {
        const char* name;
        const char* type;
        const char* label;
        quint32 colour;
    } cases[] = {
        {"budget.xlsx", "", "Spreadsheet", 0xFF3E7C5A},  {"scan", "image/png", "Image", 0xFF9A6D27},
        {"notes.txt", "text/plain", "File", 0xFF69665F}, {"pdf-notes.docx", "", "PDF", 0xFFB5463C},
        {"Plan.DOCX", "", "Word", 0xFF4C6EAA},
    };
    for (const auto& c : cases) {
        const auto kind = dashboardDocumentSpec(QString::fromUtf8(c.name), QString::fromUtf8(c.type));
        EXPECT_EQ(kind.label, QString::fromUtf8(c.label)) << c.name;
        EXPECT_EQ(kind.colour, c.colour) << c.name;
    }
}

TEST(Dashboard, TodayCardListsEveryOpenJobDueTodayInDeadlineOrder) {
    const RecordTime now = at(2026, 3, 10, 9, 0);
    QList<JobItem> jobs = {
        job("1", "zeta", at(2026, 3, 10, 12)),
        job("2", "archived", at(2026, 3, 10, 8), "archived"),
        job("3", "Yesterday", at(2026, 3, 9, 12)),
        job("4", "tomorrow", at(2026, 3, 11, 9)),
        job("5", "Beta", at(2026, 3, 10, 12)),
        job("6", "early", at(2026, 3, 10, 7)),
        job("7", "no date"),
    };
    // Twenty more jobs due today would reveal any cap on the list. With "zeta", "Beta" and "early"
    // they make 23; the archived, yesterday's, tomorrow's and undated jobs stay out.
    for (int i = 0; i < 20; ++i)
        jobs << job(QString::number(100 + i), QStringLiteral("late %1").arg(i, 2, 10, QChar('0')),
                    at(2026, 3, 10, 23));
    const auto state = HomeScreenState::select(jobs, {}, {}, AccountProfile{}, now);
    ASSERT_EQ(state.todayJobs.size(), 23);
    // "early" was due at 7:00, before now, and is still listed. "Beta" and "zeta" share 12:00, so
    // the title decides, against their order in the source.
    EXPECT_EQ(titles(state.todayJobs.mid(0, 4)), (QStringList{"early", "Beta", "zeta", "late 00"}));
}

TEST(Dashboard, JobRowTexts) {
    const RecordTime now = at(2026, 3, 10, 9, 0);
    // An active job due later today reads "Due today", so the deadline outranks "In progress".
    JobItem active = job("1", "Door", at(2026, 3, 10, 17), "active");
    EXPECT_EQ(dashboardStatusPill(active, now).text, QStringLiteral("Due today"));
    EXPECT_EQ(dashboardStatusPill(job("2", "a", at(2026, 3, 9, 23, 59)), now).text,
              QStringLiteral("Overdue"));
    EXPECT_EQ(dashboardStatusPill(job("3", "a", at(2026, 3, 12), "active"), now).text,
              QStringLiteral("In progress"));
    // Completion outranks lateness: this job was due nine days ago and is not called overdue.
    EXPECT_EQ(dashboardStatusPill(job("4", "a", at(2026, 3, 1), "archived"), now).text,
              QStringLiteral("Completed"));
    EXPECT_EQ(dashboardStatusPill(job("5", "a"), now).text, QStringLiteral("Ready"));

    EXPECT_EQ(dashboardAssigneeText(active), QStringLiteral("Unassigned"));
    EXPECT_EQ(dashboardInitials(QStringLiteral("Unassigned")), QStringLiteral("—"));
    // The same job is filled in step by step, so each new field must win over those set before it:
    // first the claimer, then the first assignee.
    active.claimedBy = QStringLiteral("Claimer");
    EXPECT_EQ(dashboardAssigneeText(active), QStringLiteral("Claimer"));
    active.assigneeNames = {QStringLiteral("first person"), QStringLiteral("Second")};
    EXPECT_EQ(dashboardAssigneeText(active), QStringLiteral("first person"));
    // Only the first two words count, in upper case and whatever the spacing. The placeholder
    // "Unassigned" is special and gives a dash instead of a letter.
    EXPECT_EQ(dashboardInitials(QStringLiteral("  quality   lead  extra ")), QStringLiteral("QL"));

    EXPECT_EQ(dashboardSiteText(active), QStringLiteral("self"));
    // The team name is trimmed before it is shown, and the counterparty set next takes precedence
    // over it.
    active.teamName = QStringLiteral(" Ops ");
    EXPECT_EQ(dashboardSiteText(active), QStringLiteral("Ops"));
    active.counterpartyName = QStringLiteral("Acme");
    EXPECT_EQ(dashboardSiteText(active), QStringLiteral("Acme"));
}

TEST(Dashboard, ScheduleCardShowsTheUsersFourEarliestSessionsToday) {
    const RecordTime now = at(2026, 3, 10, 9, 30);
    const RecordTime today = at(2026, 3, 10);
    QList<ScheduleBlock> sessions = {
        session("a", "six", today, 600),   session("b", "one", today, 60),
        session("c", "five", today, 540),  session("d", "two", today, 120),
        session("e", "three", today, 180), session("f", "other day", at(2026, 3, 11), 0),
    };
    // Starting at minute 0, this session would head the list if the audience filter let it
    // through.
    ScheduleBlock hidden = session("g", "not for me", today, 0);
    hidden.teamId = QStringLiteral("t1");
    hidden.personalAudience = QStringLiteral("selected");
    hidden.participantEmails = {QStringLiteral("someone@x.example")};
    ScheduleBlock shared = session("h", "for me", today, 30);
    shared.teamId = QStringLiteral("t1");
    shared.personalAudience = QStringLiteral("selected");
    // The address differs from the profile's in case only, and must still match.
    shared.participantEmails = {QStringLiteral("ME@x.example")};
    sessions << hidden << shared;
    AccountProfile me;
    me.email = QStringLiteral("me@x.example");
    const auto state = HomeScreenState::select({}, sessions, {}, me, now);
    QStringList shown;
    for (const auto& s : state.todaySessions) shown << s.title;
    // Sessions already over at 9:30 keep their place; the cut to four drops "five" and "six".
    EXPECT_EQ(shown, (QStringList{"for me", "one", "two", "three"}));
    // Each part is id, start minute and length, so moving or resizing a shown session changes the
    // identity.
    EXPECT_EQ(state.sessionsIdentity(), QStringLiteral("h:30:60|b:60:60|d:120:60|e:180:60"));
}

TEST(Dashboard, NowMarkerCoversTheSessionsMinutesOnly) {
    // Minutes 540 to 600 are 9:00 to 10:00, with the start included and the end excluded. The day
    // must match as well, hence the last check at 9:30 a day later.
    const ScheduleBlock s = session("a", "x", at(2026, 3, 10), 540, 60);
    EXPECT_FALSE(dashboardSessionRunning(s, at(2026, 3, 10, 8, 59)));
    EXPECT_TRUE(dashboardSessionRunning(s, at(2026, 3, 10, 9, 0)));
    EXPECT_TRUE(dashboardSessionRunning(s, at(2026, 3, 10, 9, 59)));
    EXPECT_FALSE(dashboardSessionRunning(s, at(2026, 3, 10, 10, 0)));
    EXPECT_FALSE(dashboardSessionRunning(s, at(2026, 3, 11, 9, 30)));
}

TEST(Dashboard, RecentDocumentsAreTheFourNewestFiles) {
    const RecordTime now = at(2026, 3, 10, 12, 0);
    LibraryItem folder = file("f", "Folder", now);
    // Stamped with now, the folder would come first if folders were not left out.
    folder.kind = QStringLiteral("folder");
    const QList<LibraryItem> items = {
        folder,
        file("1", "old but updated", at(2026, 1, 1), now - minutes(1)),
        file("2", "added today", at(2026, 3, 10, 8)),
        file("3", "older", at(2026, 3, 1)),
        file("4", "oldest", at(2026, 2, 1)),
        file("5", "middle", at(2026, 3, 5)),
    };
    // An update counts over the date added: file 1 dates from January but was updated a minute
    // ago, so it leads. "oldest" is fifth and falls off.
    const auto state = HomeScreenState::select({}, {}, items, AccountProfile{}, now);
    QStringList shown;
    for (const auto& item : state.recentDocuments) shown << item.name;
    EXPECT_EQ(shown, (QStringList{"old but updated", "added today", "middle", "older"}));
    EXPECT_TRUE(state.documentsIdentity(true, false).startsWith("dashboard-documents-1:"));
    EXPECT_TRUE(state.documentsIdentity(true, false).endsWith("-true-false"));
}

}  // namespace

namespace {

// The job screens and the dashboard count a job overdue from the day after it was due; the
// Reports page from the moment it was due.
TEST(JobView, OverdueByDayAndPastDueByMoment) {
    const RecordTime now = at(2026, 3, 10, 14);
    struct Case {
        const char* what;
        std::optional<RecordTime> due;
        const char* status;
        bool overdue;
        bool pastDue;
    };
    // The second case separates the two rules: at 14:00 a job due at midnight today is 14 hours
    // past due, yet its day is not over, so it is not overdue. Archived and undated jobs are
    // neither.
    for (const Case& c : {Case{"due yesterday", at(2026, 3, 9, 23), "active", true, true},
                          Case{"due today at midnight", at(2026, 3, 10), "ready", false, true},
                          Case{"due later today", at(2026, 3, 10, 18), "ready", false, false},
                          Case{"completed", at(2026, 3, 1), "archived", false, false},
                          Case{"no due date", std::nullopt, "ready", false, false}}) {
        SCOPED_TRACE(c.what);
        const JobItem j = job("j", "Door", c.due, QString::fromLatin1(c.status));
        EXPECT_EQ(isJobOverdue(j, now), c.overdue);
        EXPECT_EQ(isJobPastDue(j, now), c.pastDue);
    }
}

}  // namespace
