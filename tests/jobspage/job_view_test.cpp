// The Jobs page's list rules and the job inspector's tables, as pure functions over jobs.

#include <gtest/gtest.h>

#include "jobs/job_inspector.h"
#include "jobs/job_record_state.h"
#include "state/app_state.h"
#include "jobs/job_view.h"

#include <QStringList>

namespace {

// Local time, with midnight as the default: at(2026, 3, 10) is the very start of 10 March, which
// the overdue cases below rely on.
RecordTime at(int y, int mo, int d, int h = 0, int mi = 0) { return RecordTime::fromLocal(y, mo, d, h, mi); }

// With only an id and a title this gives a ready job of the user's own. The texts are read as
// UTF-8 because some titles below, such as "Ä plan", go beyond ASCII.
JobItem job(const char* id, const char* title, const char* status = "ready", const char* origin = "self") {
    JobItem j;
    j.id = QString::fromUtf8(id);
    j.title = QString::fromUtf8(title);
    j.status = QString::fromUtf8(status);
    j.origin = QString::fromUtf8(origin);
    return j;
}

// Keeps the order of the list, so one comparison checks both which jobs came back and how they
// were sorted.
QStringList ids(const QList<JobItem>& jobs) {
    QStringList out;
    for (const JobItem& j : jobs) out << j.id;
    return out;
}

TEST(JobView, StatusFilterWithTheOverdueRule) {
    // The clock stands at 14:00 so that a job due today at 00:00 is already past by time of day.
    // It still must not count as overdue: the rule goes by calendar day, and 9 March at 23:59 is
    // the latest due time in the table that does.
    const RecordTime now = at(2026, 3, 10, 14);
    struct Case {
        const char* what;
        const char* status;
        std::optional<RecordTime> due;
        // all, ready, active, overdue, archived
        bool passes[5];
    };
    // Overdue is not a status of its own but an extra chip: the ready job due yesterday passes
    // both Ready and Overdue. A completed job stays out of Overdue however old its date is, and so
    // does a job with no due date.
    const Case cases[] = {
        {"ready, due yesterday", "ready", at(2026, 3, 9, 23, 59), {true, true, false, true, false}},
        {"active, due today at 00:00", "active", at(2026, 3, 10), {true, false, true, false, false}},
        {"active, due later today", "active", at(2026, 3, 10, 18), {true, false, true, false, false}},
        {"completed long ago", "archived", at(2026, 1, 1), {true, false, false, false, true}},
        {"no due date", "ready", std::nullopt, {true, true, false, false, false}},
        // Any status text other than the three reads as ready on screen but passes no chip.
        {"unknown status, overdue", "paused", at(2026, 3, 1), {true, false, false, true, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        JobItem j = job("j", "Door", c.status);
        j.dueDate = c.due;
        // The columns of passes are matched to jobStatusFilters() by position alone. Moving a
        // filter changes what each column means, so the table has to move with it; the label check
        // below pins that order.
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ(matchesJobView(j, jobStatusFilters()[i].key, now), c.passes[i]) << i;
        // A key that names no filter lets the job through, whatever its status, just as the first
        // filter does.
        EXPECT_TRUE(matchesJobView(j, "something else", now));
    }
    QStringList labels;
    for (const JobViewChoice& c : jobStatusFilters()) labels << c.label;
    EXPECT_EQ(labels, QStringList({"All statuses", "Ready", "In progress", "Overdue", "Completed"}));
}

// A team job claimed by the user shows under two tabs, My Jobs and Team Jobs, while one claimed by
// someone else stays under Team Jobs only. Received and sent jobs each belong to their own tab and
// never to My Jobs.
TEST(JobView, WorkspaceTabsAndTheClaimedTeamJob) {
    const QString me = "Morgan@Example.com";
    // The claim and the account differ in letter case and in the blanks around the address, so the
    // match has to trim and ignore case. An exact comparison would drop this job from My Jobs.
    JobItem claimed = job("t1", "Team claimed", "active", "team");
    claimed.claimedByEmail = "  morgan@example.COM ";  // another spelling of the same account
    JobItem other = job("t2", "Team other", "ready", "team");
    other.claimedByEmail = "sam@example.com";
    JobItem unclaimed = job("t3", "Team open", "ready", "team");
    JobItem blankClaim = job("t4", "Team blank claim", "ready", "team");
    blankClaim.claimedByEmail = "";
    const struct {
        JobItem job;
        bool personal, received, sent, team;
    } cases[] = {
        {job("s", "Mine"), true, false, false, false},
        {job("r", "In", "ready", "received"), false, true, false, false},
        {job("o", "Out", "ready", "sent"), false, false, true, false},
        {claimed, true, false, false, true},
        {other, false, false, false, true},
        {unclaimed, false, false, false, true},
        {blankClaim, false, false, false, true},
    };
    // The same address is passed for each tab, though only the claimed job's result turns on it.
    // The trace carries the job id, so a failure tells which row it came from.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.job.id.toStdString());
        EXPECT_EQ(jobInWorkspace(c.job, "personal", me), c.personal);
        EXPECT_EQ(jobInWorkspace(c.job, "received", me), c.received);
        EXPECT_EQ(jobInWorkspace(c.job, "sent", me), c.sent);
        EXPECT_EQ(jobInWorkspace(c.job, "team", me), c.team);
        // An unknown tab reads as My Jobs.
        EXPECT_EQ(jobInWorkspace(c.job, "elsewhere", me), c.personal);
    }
    // Joins key and label so that one list pins the tabs' keys, their wording and their order.
    QStringList labels;
    for (const JobViewChoice& c : jobWorkspaceTabs()) labels << c.key + "=" + c.label;
    EXPECT_EQ(labels,
              QStringList({"personal=My Jobs", "received=Received", "sent=Outgoing", "team=Team Jobs"}));
}

// Each title works against its job's place: "Zulu" has the earliest date and "aardvark" has none,
// so a sort that looked at titles first would fail. Only a and b share a due time, and there
// "Alpha" goes before "beta", although a plain comparison by code unit would also have to be
// checked with mixed case, which e does below.
TEST(JobView, DeadlineOrderPutsUndatedLastAndBreaksTiesByTitleIgnoringCase) {
    JobItem a = job("a", "beta");
    a.dueDate = at(2026, 3, 10, 9);
    JobItem b = job("b", "Alpha");
    b.dueDate = at(2026, 3, 10, 9);
    JobItem c = job("c", "aardvark");  // no due date
    JobItem d = job("d", "Zulu");
    d.dueDate = at(2026, 3, 1);
    // A negative result means the first job goes first. The pair is compared both ways round,
    // since a sort needs the sign to flip when the arguments are swapped.
    EXPECT_LT(compareJobDeadline(b, a), 0);
    EXPECT_GT(compareJobDeadline(a, b), 0);
    EXPECT_GT(compareJobDeadline(c, a), 0);
    EXPECT_LT(compareJobDeadline(d, a), 0);
    // Same due time and the same title apart from case gives exactly 0: the ids "b" and "e" are
    // not used to break the tie.
    JobItem e = job("e", "ALPHA");
    e.dueDate = b.dueDate;
    EXPECT_EQ(compareJobDeadline(b, e), 0);
    EXPECT_EQ(ids(sortJobs({a, b, c, d}, "deadline")), QStringList({"d", "b", "a", "c"}));
    // The prepared keys order exactly as the comparison does.
    for (const JobItem& x : {a, b, c, d, e})
        for (const JobItem& y : {a, b, c, d, e})
            EXPECT_EQ(jobSortsBefore(JobSortOrder::deadline, jobSortKey(x), jobSortKey(y)),
                      compareJobDeadline(x, y) < 0)
                << x.id.toStdString() << " " << y.id.toStdString();
}

// Covers the sorts other than the deadline one, which has its own test above. Titles compare in
// lower case, so "C plan" follows "b plan" instead of leading the list as its capital would make
// it do.
TEST(JobView, EverySortWithItsDefaults) {
    JobItem cheapOld = job("cheap-old", "b plan");
    cheapOld.price = 10;
    cheapOld.createdAt = at(2024, 5, 1);
    JobItem dearNew = job("dear-new", "C plan");
    dearNew.price = 250.5;
    dearNew.createdAt = at(2026, 2, 1);
    JobItem bare = job("bare", "a plan");          // no price (0), no creation time (1 January 2000)
    JobItem negative = job("negative", "Ä plan");  // sorts after the ASCII letters by code unit
    negative.price = -5;
    negative.createdAt = at(2000, 1, 1);  // the same moment as the default
    // bare and negative share a creation time, and bare comes first under both newest and oldest.
    // Reversing the direction therefore must not reverse the tie. With prices of 250.5, 10, 0 and
    // -5, a missing price counts as 0 and ranks above the negative one.
    const QList<JobItem> jobs = {cheapOld, dearNew, bare, negative};
    const struct {
        const char* key;
        QStringList order;
    } cases[] = {
        {"title", {"bare", "cheap-old", "dear-new", "negative"}},
        {"newest", {"dear-new", "cheap-old", "bare", "negative"}},
        {"oldest", {"bare", "negative", "cheap-old", "dear-new"}},
        {"price-high", {"dear-new", "cheap-old", "bare", "negative"}},
        {"price-low", {"negative", "bare", "cheap-old", "dear-new"}},
        {"no such sort", {"dear-new", "cheap-old", "bare", "negative"}},
    };
    // The unknown key yields the order that newest and price-high have in common for these four
    // jobs.
    for (const auto& c : cases) EXPECT_EQ(ids(sortJobs(jobs, c.key)), c.order) << c.key;
    QStringList labels;
    for (const JobViewChoice& s : jobSorts()) labels << s.label;
    EXPECT_EQ(labels, QStringList({"Deadline: soonest first", "Name: A to Z", "Newest first", "Oldest first",
                                   "Highest price", "Lowest price"}));
}

// The text searched is the lower-cased title, one blank, then the lower-cased description. The
// needle is trimmed and lower-cased the same way, so "  door " finds "DOOR". The counterparty is
// left out, which is why "harbour" finds nothing.
TEST(JobView, SearchLooksAtTitleAndDescriptionOnly) {
    JobItem j = job("j", "Fire DOOR check");
    j.description = "Closers and Seals";
    j.counterpartyName = "Harbour Works";
    EXPECT_EQ(jobSearchText(j), "fire door check closers and seals");
    EXPECT_TRUE(jobSearchText(j).contains(jobSearchNeedle("  door ")));
    EXPECT_TRUE(jobSearchText(j).contains(jobSearchNeedle("check closers")));  // across the joining blank
    EXPECT_FALSE(jobSearchText(j).contains(jobSearchNeedle("harbour")));
    // A needle of blanks becomes empty, and an empty needle is contained in any text, so typing
    // only blanks filters nothing out.
    EXPECT_TRUE(jobSearchNeedle("   ").isEmpty());
}

// The page searches and sorts bytes in place of texts: a byte match is exactly a match of the
// lower-cased texts, and the bytes sort as the texts' units do, for any letters.
TEST(JobView, SearchBytesMatchAndOrderAsTheTexts) {
    // The texts are ordered by UTF-16 unit, which plain UTF-8 does not always keep. The full-width
    // letter U+FF46 is above the surrogate D83D as a unit, but its UTF-8 lead byte EF is below F0,
    // the lead byte of the four-byte form of 🔥. The bytes used for sorting must follow the units
    // instead.
    const QString texts[] = {
        QStringLiteral("Fire door check"),
        QString::fromUtf8("Prüfung der Tür"),
        QString::fromUtf8("ΠΥΡΟΣΒΕΣΤΉΡΑΣ έλεγχος"),
        QString::fromUtf8("İzmir depo"),  // lower-cases to two units
        QString::fromUtf8("Kesselprüfung 🔥 Ofen"),
        QString::fromUtf8("Ｆｕｌｌ width"),  // above the surrogates, below them in UTF-8
        QStringLiteral("lone ") + QChar(0xD83D) + QStringLiteral(" half"),
        QString(),
    };
    // "door" and "TÜR" occur in the shared description, so they match for each title, while "x"
    // occurs nowhere; both outcomes get compared. The lone D83D is also the first unit of 🔥 (D83D
    // DD25), so a search by units finds it inside that title too, and the byte search has to
    // agree.
    const QString needles[] = {
        QStringLiteral("door"),      QString::fromUtf8("TÜR"),   QString::fromUtf8("ύρ"),
        QString::fromUtf8("ρασ έλ"), QString::fromUtf8("i̇zmir"), QString::fromUtf8("🔥"),
        QString(QChar(0xD83D)),      QString::fromUtf8("ｕｌ"),  QStringLiteral("g d"),
        QStringLiteral("e c"),       QStringLiteral("x"),
    };
    for (const QString& title : texts) {
        JobItem j = job("j", "");
        j.title = title;
        j.description = QString::fromUtf8("Süd TÜR and door");
        // Receives the length of the title part at the front of the bytes. That prefix must equal
        // the sort key's lowerTitle, so the title can be cut from the search bytes without being
        // converted again.
        qsizetype titleBytes = -1;
        const QByteArray bytes = jobSearchBytes(j, &titleBytes);
        EXPECT_EQ(jobSortKey(j).lowerTitle, bytes.first(titleBytes)) << qPrintable(title);
        for (const QString& needle : needles)
            EXPECT_EQ(bytes.contains(jobSearchNeedleBytes(needle)),
                      jobSearchText(j).contains(jobSearchNeedle(needle)))
                << qPrintable(title) << " / " << qPrintable(needle);
        // Each title meets each other one in both directions, and itself, which covers equality.
        // Only the signs are compared, because the two compare functions may return different
        // magnitudes for the same order.
        for (const QString& other : texts) {
            const int byText = title.toLower().compare(other.toLower());
            JobItem o = job("o", "");
            o.title = other;
            const int byBytes = jobSortKey(j).lowerTitle.compare(jobSortKey(o).lowerTitle);
            EXPECT_EQ(byText < 0, byBytes < 0) << qPrintable(title) << " / " << qPrintable(other);
            EXPECT_EQ(byText == 0, byBytes == 0) << qPrintable(title) << " / " << qPrintable(other);
        }
    }
    EXPECT_TRUE(jobSearchNeedleBytes("  \t ").isEmpty());
}

// Tone follows the status and the badge follows the approval state, each on its own. Pending is
// the state whose wording also depends on the origin: "Review needed" on a sent job, "Awaiting
// review" on a team job. Unknown values give the muted tone and no badge instead of failing.
TEST(JobView, RowWordsToneBadgeAndDetail) {
    const RecordTime now = at(2026, 3, 10, 9);
    const struct {
        const char* status;
        const char* approval;
        const char* origin;
        const char* tone;
        std::optional<JobApprovalBadge> badge;
    } cases[] = {
        {"active", "not_required", "self", "primary", std::nullopt},
        {"archived", "pending", "sent", "green", JobApprovalBadge{"Review needed", "primary"}},
        {"archived", "pending", "team", "green", JobApprovalBadge{"Awaiting review", "primary"}},
        {"active", "changes_requested", "received", "primary",
         JobApprovalBadge{"Changes requested", "error"}},
        {"archived", "approved", "self", "green", JobApprovalBadge{"Approved", "green"}},
        {"whatever", "odd", "self", "muted", std::nullopt},
    };
    for (const auto& c : cases) {
        JobItem j = job("j", "T", c.status, c.origin);
        j.approvalStatus = c.approval;
        EXPECT_EQ(jobStatusTone(j), c.tone) << c.status;
        const auto badge = jobApprovalBadge(j);
        // Has to be an ASSERT: the lines below read c.badge whenever badge is set, so the test
        // must stop here if only one of the two holds a value.
        ASSERT_EQ(badge.has_value(), c.badge.has_value()) << c.approval;
        if (badge) {
            EXPECT_EQ(badge->text, c.badge->text);
            EXPECT_EQ(badge->tone, c.badge->tone);
        }
    }

    // The detail line is who, status and due date. The team's name wins over the counterparty for
    // a team job. Due on 9 March with now on the 10th, it reads "Overdue"; the next job was due an
    // hour ago, at 08:00 today, and still reads "Due".
    JobItem team = job("t", "T", "active", "team");
    team.teamName = "North Site";
    team.counterpartyName = "Ignored";
    team.dueDate = at(2026, 3, 9, 17);
    EXPECT_EQ(jobRowDetail(team, now), "North Site  ·  In progress  ·  Overdue · Mon 9 Mar");
    JobItem assigned = job("a", "T");
    assigned.assigneeNames = {"Ana", "Sam"};
    assigned.dueDate = at(2026, 3, 10, 8);
    EXPECT_EQ(jobRowDetail(assigned, now), "Ana, Sam  ·  Ready  ·  Due Tue 10 Mar");
    // A counterparty of blanks drops the who part together with its separator, so the line starts
    // at the status. Being completed, the job shows "Due" although its date is nine days past.
    JobItem blank = job("b", "T", "archived");
    blank.counterpartyName = "   ";
    blank.dueDate = at(2026, 3, 1);
    EXPECT_EQ(jobRowDetail(blank, now), "Completed  ·  Due Sun 1 Mar");
}

// ---- The inspector --------------------------------------------------------------------------

JobInspectorFacts facts(int forms, int progress, int issues, bool control = true, bool review = false) {
    // formNames and formFieldCounts run in parallel, one entry per form. Progress and open issues
    // are set independently of the forms, so a case can pair 100% progress with two issues still
    // open.
    JobInspectorFacts f;
    for (int i = 0; i < forms; ++i) {
        f.formNames << QStringLiteral("Form %1").arg(i + 1);
        f.formFieldCounts << 5;
    }
    f.progress = progress;
    f.openIssues = issues;
    f.canControl = control;
    f.canReview = review;
    return f;
}

// Flattens a step to "key|title|detail|flags", so a whole workflow compares as a list of strings
// and a mismatch is readable in the output. The flags stand in the order done, current, attention:
// "-CA" is a current step that needs attention and is not done.
QString stepLine(const JobWorkflowStep& s) {
    // The first part is wrapped in QString so that + joins texts; two bare literals would be
    // pointers, which cannot be added.
    QString flags = QString(s.done ? "D" : "-") + (s.current ? "C" : "-") + (s.attention ? "A" : "-");
    return s.key + "|" + s.title + "|" + s.detail + "|" + flags;
}

// The steps depend on what the job carries. Creation opens the list and sign-off closes it.
// Attached forms add the template and form steps, a started document adds the document step, and a
// job with neither gets a single work step in their place.
TEST(JobInspector, WorkflowStepsAndPrimaryActionByStage) {
    JobItem plain = job("p", "Plain");
    plain.createdAt = at(2026, 3, 2, 9, 5);
    // Copied from plain, so it keeps the creation time and its first step reads "Mon 2 Mar ·
    // 09:05". The jobs built afresh below have none set and read "Job details saved".
    JobItem started = plain;
    started.status = "active";
    JobItem receivedStarted = started;
    receivedStarted.origin = "received";
    JobItem formJob = job("f", "Form job", "active");
    // Started but holding only whitespace, the document counts no words, so its step stays open
    // and "Complete document" is the next action.
    JobItem docBlank = job("d", "Doc", "active");
    docBlank.documentStarted = true;
    docBlank.documentBody = "   \n ";
    JobItem docWritten = docBlank;
    docWritten.documentBody = "two  \n\n words";
    // The reviewer's note becomes the detail of the sign-off step. The work step and the sign-off
    // step are both current here, so code must not assume a single current step.
    JobItem sentBack = job("b", "Sent back", "active", "received");
    sentBack.approvalStatus = "changes_requested";
    sentBack.reviewNote = "Add the photos.";
    JobItem awaiting = job("w", "Awaiting", "archived", "sent");
    awaiting.approvalStatus = "pending";
    JobItem signedJob = job("s", "Signed", "archived");
    signedJob.completedAt = at(2026, 3, 4, 16, 30);
    signedJob.completedByName = "Ana Ruiz";

    // Open issues, not the percentage, decide whether the form step is done: 80% with no issues is
    // complete, 100% with two issues is not. "Complete Job" appears for the user's own job with no
    // form or document; with a finished form the same origin gets "Submit for sign-off". The
    // members job and facts hide the helper functions only inside the struct, so the rows can
    // still call them.
    const struct {
        const char* what;
        JobItem job;
        JobInspectorFacts facts;
        QStringList steps;
        QString primary;
        QString lead;
    } cases[] = {
        {"new plain job",
         plain,
         facts(0, 0, 0),
         {"creation|Job created|Mon 2 Mar · 09:05|D--",
          "work|Start work|Carry out the work described in this Job|-C-",
          "signoff|Sign-off|Complete the steps above|---"},
         "Start Job",
         "Follow the next highlighted step."},
        {"started personal job",
         started,
         facts(0, 0, 0),
         {"creation|Job created|Mon 2 Mar · 09:05|D--",
          "work|Work in progress|Carry out the work described in this Job|-C-",
          "signoff|Sign-off|Ready to submit|---"},
         "Complete Job",
         "Follow the next highlighted step."},
        {"started received job",
         receivedStarted,
         facts(0, 0, 0),
         {"creation|Job created|Mon 2 Mar · 09:05|D--",
          "work|Work in progress|Carry out the work described in this Job|-C-",
          "signoff|Sign-off|Ready to submit|---"},
         "Submit for sign-off",
         "Follow the next highlighted step."},
        {"one form with one open issue",
         formJob,
         facts(1, 40, 1),
         {"creation|Job created|Job details saved|D--", "template|Template selected|1 template attached|D--",
          "form|Complete the form|1 required item need attention|-C-",
          "signoff|Sign-off|Complete the steps above|---"},
         "Complete form",
         "Follow the next highlighted step."},
        {"three forms complete at 80 %",
         formJob,
         facts(3, 80, 0),
         {"creation|Job created|Job details saved|D--", "template|Template selected|3 templates attached|D--",
          "form|Form completed|Required responses complete · 80% overall|D--",
          "signoff|Sign-off|Ready to submit|-C-"},
         "Submit for sign-off",
         "Follow the next highlighted step."},
        {"form complete, two issues elsewhere",
         formJob,
         facts(2, 100, 2),
         {"creation|Job created|Job details saved|D--", "template|Template selected|2 templates attached|D--",
          "form|Complete the form|2 required items need attention|-C-",
          "signoff|Sign-off|Complete the steps above|---"},
         "Complete form",
         "Follow the next highlighted step."},
        {"form done, document of blanks",
         docBlank,
         facts(1, 100, 0),
         {"creation|Job created|Job details saved|D--", "template|Template selected|1 template attached|D--",
          "form|Form completed|All responses completed|D--",
          "document|Complete the document|Add the details to your document|-C-",
          "signoff|Sign-off|Complete the steps above|---"},
         "Complete document",
         "Follow the next highlighted step."},
        {"document written",
         docWritten,
         facts(0, 0, 0),
         {"creation|Job created|Job details saved|D--", "document|Document completed|2 words saved|D--",
          "signoff|Sign-off|Ready to submit|-C-"},
         "Submit for sign-off",
         "Follow the next highlighted step."},
        {"changes requested",
         sentBack,
         facts(0, 0, 0),
         {"creation|Job created|Job details saved|D--",
          "work|Work in progress|Carry out the work described in this Job|-C-",
          "signoff|Changes requested|Add the photos.|-CA"},
         "Resubmit for sign-off",
         "Review the submission status below."},
        {"sent job awaiting the user's review",
         awaiting,
         facts(0, 0, 0, false, true),
         {"creation|Job created|Job details saved|D--", "work|Work completed|Job marked complete|D--",
          "signoff|Waiting for approval|Submitted for review|-C-"},
         "Review sign-off",
         "Review the submission status below."},
        {"signed off",
         signedJob,
         facts(0, 0, 0),
         {"creation|Job created|Job details saved|D--", "work|Work completed|Job marked complete|D--",
          "signoff|Signed off|Wed 4 Mar · 16:30\nAna Ruiz|D--"},
         "",
         "All steps complete"},
        {"not the user's to complete",
         job("x", "Someone else's", "active", "team"),
         facts(0, 0, 0, false),
         {"creation|Job created|Job details saved|D--",
          "work|Work in progress|Carry out the work described in this Job|---",
          "signoff|Sign-off|Ready to submit|---"},
         "",
         "Follow the next highlighted step."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The terms are worked out once from the job and the facts, then shared by the steps, the
        // primary action and the lead line, so the three describe the same stage.
        const JobInspectorTerms t = jobInspectorTerms(c.job, c.facts);
        QStringList steps;
        for (const JobWorkflowStep& s : jobWorkflowSteps(c.job, t)) steps << stepLine(s);
        EXPECT_EQ(steps, c.steps);
        const auto primary = jobPrimaryAction(c.job, t);
        // A job with nothing for the user to do has no primary action at all; it is turned into an
        // empty text here so that one comparison covers both outcomes. The signed-off job and the
        // one the user may not control take this path.
        EXPECT_EQ(primary ? primary->label : QString(), c.primary);
        EXPECT_EQ(jobWorkflowLead(t), c.lead);
    }
}

// Names assigned to the job come before the person who claimed it: "Sam Lee" gives way to "Ana,
// Sam" once assigneeNames is filled. A counterparty's name replaces the general workspace word,
// but an email alone does not, so the sent job stays "Outgoing" while its assignee reads as the
// address.
TEST(JobInspector, OverviewFactsResourcesAndTabs) {
    JobItem plain = job("p", "Plain");
    EXPECT_EQ(jobAssigneeLabel(plain), "Unassigned");
    EXPECT_EQ(jobWorkspaceLabel(plain), "Personal");
    JobItem received = job("r", "In", "ready", "received");
    EXPECT_EQ(jobWorkspaceLabel(received), "Received");
    received.counterpartyName = "Harbour Works";
    EXPECT_EQ(jobWorkspaceLabel(received), "Harbour Works");
    JobItem sent = job("s", "Out", "ready", "sent");
    sent.counterpartyEmail = "sam@example.com";
    EXPECT_EQ(jobAssigneeLabel(sent), "sam@example.com");
    EXPECT_EQ(jobWorkspaceLabel(sent), "Outgoing");
    JobItem claimed = job("c", "Team", "active", "team");
    claimed.claimedBy = "Sam Lee";
    claimed.teamName = "North Site";
    EXPECT_EQ(jobAssigneeLabel(claimed), "Sam Lee");
    EXPECT_EQ(jobWorkspaceLabel(claimed), "North Site");
    claimed.assigneeNames = {"Ana", "Sam"};
    EXPECT_EQ(jobAssigneeLabel(claimed), "Ana, Sam");

    // A run of mixed blanks, tabs and line breaks counts as one gap, and those at the ends add no
    // word.
    EXPECT_EQ(jobDocumentWordCount("  two \n\t  words  "), 2);
    EXPECT_EQ(jobDocumentWordCount(" \n "), 0);

    // Tabs fall back to the Overview when what they show is gone.
    const JobInspectorTerms none = jobInspectorTerms(plain, facts(0, 0, 0));
    // A tab is shown only if the job has something for it, so with no form and no document both
    // requests land on the Overview. Activity needs neither.
    EXPECT_EQ(jobShownInspectorTab("form", none), "overview");
    EXPECT_EQ(jobShownInspectorTab("documents", none), "overview");
    EXPECT_EQ(jobShownInspectorTab("activity", none), "activity");
    EXPECT_EQ(jobShownInspectorTab("bogus", none), "overview");
    JobItem both = job("b", "Both", "active");
    // A written body is enough to offer the Documents tab; documentStarted is not set here.
    both.documentBody = "Notes here";
    const JobInspectorTerms full = jobInspectorTerms(both, facts(3, 60, 2));
    EXPECT_EQ(jobShownInspectorTab("form", full), "form");
    EXPECT_EQ(jobShownInspectorTab("documents", full), "documents");

    EXPECT_EQ(jobResourceHeading(full), "Forms & documents");
    // Several forms share one row that gives their number, so three forms and a document make two
    // rows, forms first. The document row is titled after the job itself.
    const auto rows = jobOverviewResources(both, full, {"A", "B", "C"});
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0].title, "3 attached forms");
    EXPECT_EQ(rows[0].detail, "Form · 60% completed");
    EXPECT_EQ(rows[0].action, "Fill out form");
    EXPECT_EQ(rows[1].title, "Both");
    EXPECT_EQ(rows[1].detail, "Document · 2 words");
    EXPECT_EQ(rows[1].action, "Open document");

    JobItem formOnly = job("f", "Form only", "archived");
    const JobInspectorTerms done = jobInspectorTerms(formOnly, facts(1, 100, 0));
    EXPECT_EQ(jobResourceHeading(done), "Attached form");
    // With a single form the row carries that form's own name instead of a count. Completion
    // changes the wording from a percentage to "Completed" and the action from filling out to
    // viewing.
    const auto single = jobOverviewResources(formOnly, done, {"Site risk assessment"});
    ASSERT_EQ(single.size(), 1);
    EXPECT_EQ(single[0].title, "Site risk assessment");
    EXPECT_EQ(single[0].detail, "Form · Completed");
    EXPECT_EQ(single[0].action, "View form");
    EXPECT_EQ(jobFinalRecordTarget(done), "form");
    // A completed job never offers to write its document; an open one with a complete form does.
    EXPECT_FALSE(jobOffersDocumentFromForm(formOnly, done));
    JobItem openForm = job("o", "Open", "active");
    // Same job and same finished form in both checks; only canControl differs, and without it the
    // offer to write a document is withdrawn.
    EXPECT_TRUE(jobOffersDocumentFromForm(openForm, jobInspectorTerms(openForm, facts(1, 100, 0))));
    EXPECT_FALSE(jobOffersDocumentFromForm(openForm, jobInspectorTerms(openForm, facts(1, 100, 0, false))));
    EXPECT_EQ(jobFinalRecordTarget(jobInspectorTerms(plain, facts(0, 0, 0))), "record");
}

// A review needs a completed job whose approval is pending. For a sent job that is enough. A team
// job also needs its team to exist and the user to be its manager or the job's creator.
TEST(JobInspector, WhoMayReviewHere) {
    const QString me = "Morgan@example.com";
    JobItem pendingSent = job("s", "Out", "archived", "sent");
    pendingSent.approvalStatus = "pending";
    JobItem pendingTeam = job("t", "Team", "archived", "team");
    pendingTeam.approvalStatus = "pending";
    JobItem mine = pendingTeam;
    // Spelled in another case than the account, so the creator is recognised only if the addresses
    // are compared ignoring case.
    mine.createdByEmail = "morgan@EXAMPLE.com";
    // Approval is still pending, but the job is active again, which alone rules the review out.
    JobItem stillOpen = pendingSent;
    stillOpen.status = "active";
    JobItem personal = job("p", "Mine", "archived");
    personal.approvalStatus = "pending";
    const struct {
        const char* what;
        JobItem job;
        bool teamExists, manages, expected;
    } cases[] = {
        {"sent, awaiting review", pendingSent, false, false, true},
        {"team job, manager", pendingTeam, true, true, true},
        {"team job, creator", mine, true, false, true},
        {"team job, neither", pendingTeam, true, false, false},
        {"team gone", mine, false, false, false},
        {"not completed yet", stillOpen, false, false, false},
        {"personal job", personal, false, false, false},
    };
    // "team gone" uses the same job as the creator's row: having created it does not help once
    // teamExists is false.
    for (const auto& c : cases)
        EXPECT_EQ(inspectorCanReview(c.job, c.teamExists, c.manages, me), c.expected) << c.what;
}

}  // namespace
