// The team Jobs and Documents tabs' rules over records: references, status labels, filters,
// the summary, the inspector's buttons; document rows, kinds, upload sentences, linked jobs.

#include "teams/team_document_rows.h"
#include "teams/team_job_rules.h"

#include <gtest/gtest.h>

using namespace team_jobs;
using namespace team_document_rows;

namespace {

// An empty e-mail leaves both claim fields unset, so the job is unclaimed; otherwise the
// claimant's name is the part before the @.
JobItem job(const QString& id, const QString& status = "ready", const QString& claimedByEmail = {},
            const QString& approval = "not_required") {
    JobItem j;
    j.id = id;
    j.title = "Job " + id;
    j.status = status;
    if (!claimedByEmail.isEmpty()) {
        j.claimedByEmail = claimedByEmail;
        j.claimedBy = claimedByEmail.section('@', 0, 0);
    }
    j.approvalStatus = approval;
    return j;
}

TeamMember member(const QString& email, const QString& status = "Available", const QString& name = {}) {
    TeamMember m;
    m.email = email;
    m.status = status;
    m.name = name;
    return m;
}

QStringList ids(const TeamSpace& team, const QList<qsizetype>& rows) {
    QStringList out;
    for (qsizetype i : rows) out.append(team.jobs[i].id);
    return out;
}

TeamFile entry(const QString& id, const QString& name, bool folder = false,
               std::optional<QString> parent = {}) {
    TeamFile f;
    f.id = id;
    f.name = name;
    f.kind = folder ? "folder" : "file";
    f.parentId = parent;
    return f;
}

}  // namespace

TEST(TeamJobRules, ReferenceAndStatusLabel) {
    // The reference keeps plain letters and digits, takes the last seven and upper-cases them: the
    // long id ends in 7890123, and ab-c becomes ABC. When nothing is left, as with a lone é, the
    // words "Team Job" stand in.
    const QList<std::pair<QString, QString>> references = {{"team-job-1741234567890123", "TEAM-7890123"},
                                                           {"ab-c", "TEAM-ABC"},
                                                           {"--é--", "Team Job"},
                                                           {"", "Team Job"}};
    for (const auto& [id, reference] : references) EXPECT_EQ(jobReference(id), reference) << id.toStdString();

    // A pending approval outranks the archived status. The claimed status still reads "Ready",
    // like an unclaimed job.
    EXPECT_EQ(jobStatusLabel(job("a", "archived", {}, "pending")), "Awaiting sign-off");
    EXPECT_EQ(jobStatusLabel(job("a", "archived")), "Completed");
    EXPECT_EQ(jobStatusLabel(job("a", "active")), "In progress");
    EXPECT_EQ(jobStatusLabel(job("a", "claimed")), "Ready");
}

// The member index finds the same claimant as the one-job look-up: keys trimmed and
// lower-cased, the first member of a key wins, blank e-mails never match.
TEST(TeamJobRules, MemberIndexFindsTheSameClaimant) {
    TeamSpace team;
    team.members = {member(" Ana@X.test ", "Active", "Ana"), member("ana@x.test", "Active", "Second Ana"),
                    member("  ", "Active", "Blank"), member("ben@x.test", "Active", "Ben")};
    const MemberIndex index(team);
    for (const QString& claimed : {QString("ana@x.test"), QString("  ANA@x.test"), QString("ben@x.test"),
                                   QString(" "), QString(), QString("cara@x.test")}) {
        const JobItem j = job("j", "active", claimed);
        // Compares pointers, so both look-ups must return the same member object, or null
        // together. The single space is stored as a claim by job(), while an empty string leaves
        // the field unset.
        EXPECT_EQ(index.claimant(j), claimant(team, j)) << claimed.toStdString();
    }
    EXPECT_EQ(index.claimant(job("j", "active", "ANA@x.test"))->name, "Ana");
    JobItem spaces = job("j", "active");
    // Three spaces trim to nothing, as does the e-mail of the member called Blank; without the
    // rule on blank keys these two would match.
    spaces.claimedByEmail = QStringLiteral("   ");
    EXPECT_EQ(index.claimant(spaces), nullptr);
}

TEST(TeamJobRules, FiltersKeepStoredOrder) {
    TeamSpace team;
    team.members = {member("ana@x.test"), member("ben@x.test")};
    team.jobs = {job("j-0000001"), job("j-0000002", "archived"), job("j-0000003", "claimed", "Ana@X.test"),
                 job("j-0000004", "archived", "ben@x.test", "pending"),
                 job("j-0000005", "active", "ben@x.test")};
    struct Case {
        JobFilter filter;
        QStringList expected;
    };
    const QList<Case> cases = {
        {{"", "", kAllStatuses}, {"j-0000001", "j-0000002", "j-0000003", "j-0000004", "j-0000005"}},
        {{"  team-0000003 ", "", kAllStatuses}, {"j-0000003"}},  // the reference, in lower case
        {{"", "", "Unclaimed"}, {"j-0000001", "j-0000002"}},
        {{"", "", "Ready"}, {"j-0000001", "j-0000003"}},
        {{"", "", "Awaiting sign-off"}, {"j-0000004"}},
        {{"", "", "Completed"}, {"j-0000002"}},
        {{"", "BEN@x.test", kAllStatuses}, {"j-0000004", "j-0000005"}},
        {{"", "gone@x.test", kAllStatuses},
         {"j-0000001", "j-0000002", "j-0000003", "j-0000004", "j-0000005"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ids(team, filteredTeamJobs(team, c.filter)), c.expected)
            << c.filter.query.toStdString() << "/" << c.filter.assignee.toStdString() << "/"
            << c.filter.status.toStdString();
}

TEST(TeamJobRules, SummaryAndAssigneeChoices) {
    const QDate today(2026, 3, 9);
    TeamSpace team;
    JobItem dueToday = job("a");
    // The seven days count today as the first: 9 March at 17:00 and 15 March fall inside, 16 March
    // falls outside.
    dueToday.dueDate = RecordTime::fromLocal(2026, 3, 9, 17);
    JobItem dueIn6 = job("b", "active", "ana@x.test");
    dueIn6.dueDate = RecordTime::fromLocal(2026, 3, 15);
    JobItem dueIn7 = job("c");
    dueIn7.dueDate = RecordTime::fromLocal(2026, 3, 16);
    JobItem doneDue = job("d", "archived");
    doneDue.dueDate = RecordTime::fromLocal(2026, 3, 9);
    team.jobs = {dueToday, dueIn6, dueIn7, doneDue};
    const JobSummary summary = jobSummary(team, today);
    // The archived job d is left out of each count: a, b and c are active, a and c unclaimed, a
    // and b due. The "Unclaimed" filter differs, as it does list archived jobs.
    EXPECT_EQ(jobSummaryText(summary),
              QString::fromUtf8("3 active · 2 unclaimed · 2 due in the next 7 days"));

    // The invited and the blank member are dropped, and the two spellings of Ana's address become
    // one choice. Here the later name wins, "Ana Two", unlike the claimant look-up, where the
    // first member does.
    team.members = {member("ana@x.test", "Active", "Ana"), member("inv@x.test", "invited"), member(" "),
                    member("ANA@x.test ", "Active", "Ana Two")};
    const QList<AssigneeOption> options = assigneeOptions(team);
    ASSERT_EQ(options.size(), 2);
    EXPECT_EQ(options[0].label, "Assigned to anyone");
    EXPECT_EQ(options[1].value, "ana@x.test");
    EXPECT_EQ(options[1].label, "Ana Two");
}

TEST(TeamJobRules, InspectorButtonsByRole) {
    const JobItem open = job("a");
    const JobItem mine = job("b", "active", "me@x.test");
    JobItem awaiting = job("c", "archived", "other@x.test", "pending");
    awaiting.createdByEmail = "  Me@X.test ";  // the write compares trimmed and without case
    struct Case {
        const char* name;
        JobItem job;
        Viewer viewer;
        JobButtons expected;
    };
    const Viewer member{"me@x.test", false, false, false};
    const Viewer controller{"me@x.test", false, false, true};
    const Viewer owner{"owner@x.test", true, true, false};
    // The expected flags stand in the order claim, complete, approve, release, force release,
    // edit, remove. In the last case the job is archived, so not even the owner can force its
    // release although it is still claimed.
    const QList<Case> cases = {
        {"anyone may claim an open job", open, member, {true, false, false, false, false, false, false}},
        {"the claimant completes or releases",
         mine,
         controller,
         {false, true, false, true, false, false, false}},
        {"the owner force-releases", mine, owner, {false, false, false, false, true, false, true}},
        {"a manager edits an open job", open, owner, {true, false, false, false, false, true, true}},
        {"the creator reviews by account key",
         awaiting,
         member,
         {false, false, true, false, false, false, false}},
        {"a completed job's claim is released by nobody",
         awaiting,
         owner,
         {false, false, true, false, false, false, true}},
    };
    for (const Case& c : cases) {
        const JobButtons b = jobButtons(c.job, c.viewer);
        EXPECT_EQ(b.claim, c.expected.claim) << c.name;
        EXPECT_EQ(b.complete, c.expected.complete) << c.name;
        EXPECT_EQ(b.approve, c.expected.approve) << c.name;
        EXPECT_EQ(b.release, c.expected.release) << c.name;
        EXPECT_EQ(b.forceRelease, c.expected.forceRelease) << c.name;
        EXPECT_EQ(b.edit, c.expected.edit) << c.name;
        EXPECT_EQ(b.remove, c.expected.remove) << c.name;
    }
}

TEST(TeamJobRules, AttachmentLinesHistoryAndLinkedSessions) {
    JobItem j = job("a");
    EXPECT_TRUE(jobAttachmentLines(j, true).isEmpty());
    // With a template id but no snapshot, a generic line stands in for the form. The second
    // argument chooses between viewing and filling in.
    j.templateIds = {"t"};
    j.documentStarted = true;
    auto lines = jobAttachmentLines(j, false);
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines[0].name + " · " + lines[0].action, QString::fromUtf8("Attached form · View form"));
    EXPECT_EQ(lines[1].name + " · " + lines[1].action, QString::fromUtf8("Job document · View document"));
    JobTemplate a;
    a.name = "Permit";
    // Two equal snapshots give two lines, so the lines follow the snapshots and not the single id,
    // and repeats are kept. The document line comes last.
    j.templateSnapshots = {a, a};
    lines = jobAttachmentLines(j, true);
    ASSERT_EQ(lines.size(), 3);
    EXPECT_EQ(lines[0].action, "Fill out form");
    EXPECT_EQ(lines[2].action, "Continue document");

    // Entries are stored oldest first, at minutes 0 to 24. The history turns them round and stops
    // at 20, so it runs from 24 down to 5.
    for (int i = 0; i < 25; ++i) {
        JobAuditEntry e;
        e.details = QString::number(i);
        e.createdAt = RecordTime::fromLocal(2026, 1, 1, 0, i);
        j.auditTrail.append(e);
    }
    const auto history = jobHistory(j);
    ASSERT_EQ(history.size(), 20);
    EXPECT_EQ(history.first().details, "24");
    EXPECT_EQ(history.last().details, "5");

    ScheduleBlock later;
    later.id = "s2";
    later.title = "Follow-up";
    later.teamId = "team-1";
    later.jobId = "a";
    later.date = RecordTime::fromLocal(2026, 3, 10);
    later.startMinutes = 540;
    later.durationMinutes = 90;
    ScheduleBlock earlier = later;
    earlier.id = "s1";
    earlier.date = RecordTime::fromLocal(2026, 3, 9);
    // Same job and same id as the earlier session but another team: without the team check three
    // sessions would be linked.
    ScheduleBlock otherTeam = earlier;
    otherTeam.teamId = "team-2";
    const auto linked = linkedSessions({later, otherTeam, earlier}, "team-1", "a");
    ASSERT_EQ(linked.size(), 2);
    EXPECT_EQ(linked[0].id, "s1");
    // 540 minutes is 09:00, and 90 more give 630, which is 10:30.
    EXPECT_EQ(linkedSessionText(linked[1]), QString::fromUtf8("Follow-up · Tue 10 Mar, 09:00–10:30"));
}

TEST(TeamDocumentRows, FolderScopeSearchTypeAndOrder) {
    // A (top) ⊃ B ⊃ y; x at the top level.
    const QList<TeamFile> files = {entry("y", "y.pdf", false, "B"), entry("x", "x.txt"),
                                   entry("B", "B", true, "A"), entry("A", "A", true)};
    const auto names = [&](const DocumentFilter& filter) {
        QStringList out;
        for (qsizetype i : filteredTeamFiles(files, filter)) out.append(files[i].name);
        return out;
    };
    struct Case {
        DocumentFilter filter;
        QStringList expected;
    };
    // With no folder chosen, files of every level are listed but folders only from the top: y.pdf
    // appears although it lies in B, and B doesn't. Inside A the list holds just its direct child
    // B. Folders come before files, and files go by name. "Documents" leaves PDF files to their
    // own type, so it gives x.txt alone.
    const QList<Case> cases = {
        {{std::nullopt, "", kAllFileTypes}, {"A", "x.txt", "y.pdf"}},
        {{QString("A"), "", kAllFileTypes}, {"B"}},
        {{QString("B"), "", kAllFileTypes}, {"y.pdf"}},
        {{QString("A"), "Y", kAllFileTypes}, {"y.pdf"}},  // a search covers the whole team
        {{std::nullopt, "   ", kAllFileTypes}, {"A", "x.txt", "y.pdf"}},
        {{std::nullopt, "", "Folders"}, {"A"}},
        {{std::nullopt, "", "Documents"}, {"x.txt"}},
        {{std::nullopt, "", "PDF files"}, {"y.pdf"}},
    };
    for (const Case& c : cases) EXPECT_EQ(names(c.filter), c.expected) << c.filter.query.toStdString();
    // A query of spaces filters nothing, as the fifth case shows, yet the filter counts as in use.
    EXPECT_TRUE((DocumentFilter{std::nullopt, "   ", kAllFileTypes}).inUse());

    // The location is the name of the direct parent, not the whole path: B, without A. A parent id
    // that isn't in the list gets its own wording.
    EXPECT_EQ(documentLocation(files, files[0]), "B");
    EXPECT_EQ(documentLocation(files, files[1]), "Team documents");
    EXPECT_EQ(documentLocation(files, entry("z", "z", false, "gone")), "Folder unavailable");
    // Moving A offers neither A nor B.
    EXPECT_TRUE(moveChoices(files, "A").isEmpty());
    ASSERT_EQ(moveChoices(files, "x").size(), 2);
    EXPECT_EQ(moveChoices(files, "B").size(), 1);
}

TEST(TeamDocumentRows, KindsBadgesAndDates) {
    // The last extension decides, whatever its case: archive.tar.gz goes by gz, which has no kind
    // of its own, and README has no extension at all.
    const QList<std::tuple<QString, QString, QString>> cases = {
        {"Report.PDF", "PDF document", "PDF"}, {"archive.tar.gz", "File", ""},
        {"plan.docx", "Word document", "W"},   {"sheet.xls", "Excel spreadsheet", "X"},
        {"data.csv", "CSV spreadsheet", "X"},  {"photo.WEBP", "Image", ""},
        {"notes.txt", "Text document", ""},    {"README", "File", ""},
    };
    for (const auto& [name, kind, badge] : cases) {
        EXPECT_EQ(documentType(entry("f", name)), kind) << name.toStdString();
        EXPECT_EQ(documentBadge(entry("f", name)).letters, badge) << name.toStdString();
    }
    EXPECT_EQ(documentType(entry("f", "x.pdf", true)), "Folder");

    // The present time is passed in, so "Today" doesn't depend on the clock. On another day the
    // full date replaces the time.
    const QDateTime now(QDate(2026, 3, 9), QTime(15, 0));
    EXPECT_EQ(documentDate(QDateTime(QDate(2026, 3, 9), QTime(9, 5)), now), "Today, 09:05");
    EXPECT_EQ(documentDate(QDateTime(QDate(2025, 3, 4), QTime(9, 5)), now), "Tue 4 Mar 2025");
}

TEST(TeamDocumentRows, UploadSummaries) {
    struct Case {
        int saved;
        QStringList failures;
        bool cancelled, connected;
        QString notice, message;
    };
    const QString limit = "a.pdf: Team files are limited to 50 MB each.";
    // One failure moves the text from the message to the notice, so at most one of them is filled;
    // nothing saved and nothing failed leaves both empty. The connected flag picks "uploaded" or
    // "saved on this device" in the message. Of five failures three are listed and 5 - 3 = 2 are
    // counted.
    const QList<Case> cases = {
        {3, {}, false, true, "", "3 documents uploaded."},
        {1, {}, false, false, "", "1 document saved on this device."},
        {2, {}, true, true, "", "2 documents uploaded. Remaining uploads cancelled."},
        {0, {}, false, true, "", ""},
        {2, {limit}, false, true, "2 documents saved. " + limit, ""},
        {1, {"a", "b", "c", "d", "e"}, false, true, "1 document saved. a b c 2 more files failed.", ""},
    };
    for (const Case& c : cases) {
        const UploadSummary s = uploadSummary(c.saved, c.failures, c.cancelled, c.connected);
        EXPECT_EQ(s.notice, c.notice);
        EXPECT_EQ(s.message, c.message);
    }
}

TEST(TeamDocumentRows, LinkedJobsOwnerAndCopyNames) {
    TeamSpace team;
    team.jobs = {job("j1"), job("j2"), job("j3")};
    TeamMessage general;
    general.channelId = "general";
    // The text names j2 before j1 and ends with an empty job marker; the result has j1 first and
    // no third job.
    general.body = "See [file:f1] for [job:j2] and [job:j1] [job:]";
    TeamMessage hidden = general;
    hidden.channelId = "private-1";
    // j3 is mentioned with the same file, but in a channel that isn't passed to the first look-up,
    // so it stays out.
    hidden.body = "[file:f1] [job:j3]";
    team.messages = {general, hidden};
    const auto linked = linkedJobs(team, "f1", {"general"});
    ASSERT_EQ(linked.size(), 2);
    EXPECT_EQ(team.jobs[linked[0]].id, "j1");  // team order
    EXPECT_EQ(team.jobs[linked[1]].id, "j2");
    EXPECT_TRUE(linkedJobs(team, "f2", {"general", "private-1"}).isEmpty());

    team.members = {member("ana@x.test", "Active", "Ana Ruiz")};
    EXPECT_NE(ownerMember(team, "ana ruiz"), nullptr);
    EXPECT_NE(ownerMember(team, "ANA@x.test"), nullptr);
    EXPECT_EQ(ownerMember(team, "Someone"), nullptr);

    // CON, NUL and COM1 are device names on Windows, with or without an extension, and get an
    // underscore in front. Each forbidden character becomes one underscore, and so does the slash
    // in ../x, which keeps the name inside its folder. Dots alone leave nothing and fall back to
    // "document". The long name of 204 characters is cut to 180, 176 letters and ".pdf", so the
    // extension survives.
    const QList<std::pair<QString, QString>> names = {
        {"CON.txt", "_CON.txt"}, {"nul", "_nul"},
        {"COM1", "_COM1"},       {"a<b>:c?.pdf", "a_b__c_.pdf"},
        {"../x", ".._x"},        {"...", "document"},
        {"", "document"},        {QString(200, 'a') + ".pdf", QString(176, 'a') + ".pdf"}};
    for (const auto& [name, safe] : names) EXPECT_EQ(temporaryCopyName(name), safe) << name.toStdString();
}
