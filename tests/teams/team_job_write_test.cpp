// The central team-job save on a team of this device: who may write what, what is kept of
// the stored job, and where the written job ends up.

#include <gtest/gtest.h>

#include "records/errors.h"
#include "state/app_state.h"
#include "support/coro.h"
#include "support/state_seed.h"
#include "team_fixtures.h"

using namespace team_test;
using brelt::test::await;

namespace {

JobItem job(const QString& id, const QString& title) {
    JobItem j;
    j.id = id;
    j.title = title;
    j.status = QStringLiteral("ready");
    j.origin = QStringLiteral("team");
    j.teamId = QStringLiteral("team-1");
    j.createdByEmail = QStringLiteral("member@x.test");
    j.createdByName = QStringLiteral("member");
    return j;
}

// Works on a copy, so the job passed in stays open and can serve as the stored side of the same
// case. Assignees are left as they were: a claim and an assignment are separate things here.
JobItem claimed(JobItem j, const QString& email) {
    j.claimedBy = email.section(QLatin1Char('@'), 0, 0);
    j.claimedByEmail = email;
    j.status = QStringLiteral("active");
    return j;
}

// Each test gets a fresh state, and save() loads the team and an empty personal list again on each
// call. Cases in a table therefore cannot affect each other, and whatever is in the personal list
// afterwards was put there by the save.
class TeamJobWrite : public ::testing::Test {
protected:
    void SetUp() override { await(state.initialise()); }

    // Seeds the team with `stored` (when given) and the user, then saves `written`; the
    // failure sentence, or empty on success.
    QString save(const QString& user, std::optional<JobItem> stored, const JobItem& written,
                 bool review = false) {
        TeamSpace t = team();
        // The stored job goes first, so teamJob() without an index reads it back after the save.
        // The second job shows whether a save replaces the job in place or disturbs its
        // neighbours. Without a stored job the team has none, which makes the written one new.
        if (stored) t.jobs = {*stored, job(QStringLiteral("other"), QStringLiteral("Other"))};
        StateSeed::load(
            state, {{"teams", seedRecords(QList<TeamSpace>{t})}, {"jobs", seedRecords(QList<JobItem>{})}});
        // The profile decides who is acting. Its name is the part before the @, the same as
        // member() and claimed() derive, so names and addresses agree.
        StateSeed::setProfile(state, user.section(QLatin1Char('@'), 0, 0), user);
        try {
            await(state.teamsState().saveTeamJobAndWait(QStringLiteral("team-1"), written, review));
        } catch (const BreltError& e) {
            return e.message();
        }
        return {};
    }
    JobItem teamJob(int index = 0) const { return state.teams().first().jobs.at(index); }

    PellivaneState state;
};

// Each row pairs a stored job with the one being written and a user, and expects either success or
// one exact sentence. What counts is the difference between the two jobs together with the user's
// role and claim.
TEST_F(TeamJobWrite, WhoMayWriteWhat) {
    const QString me = QStringLiteral("member@x.test");
    JobItem open = job(QStringLiteral("j1"), QStringLiteral("Stored"));
    JobItem assignedElsewhere = open;
    assignedElsewhere.assigneeEmails = {QStringLiteral("admin@x.test")};
    JobItem archived = claimed(open, me);
    archived.status = QStringLiteral("archived");
    JobItem newForInvited = job(QStringLiteral("new"), QStringLiteral("New"));
    newForInvited.assigneeEmails = {QStringLiteral("Invited@x.test")};
    JobItem newForMember = newForInvited;
    newForMember.assigneeEmails = {QStringLiteral("MEMBER@x.test")};
    JobItem newForAdmin = newForInvited;
    newForAdmin.assigneeEmails = {QStringLiteral("admin@x.test")};
    JobItem edited = open;
    edited.title = QStringLiteral("Changed");
    const JobItem claimedByAdmin = claimed(open, QStringLiteral("admin@x.test"));

    const QString readOnly = QStringLiteral("Completed work is read-only. Request changes to reopen it.");
    const QString notClaimant = QStringLiteral("Only the person who claimed this Job can complete its work.");
    const QString assigners =
        QStringLiteral("Only the team owner or an administrator can assign this Job to someone else.");
    struct {
        const char* what;
        QString user;
        std::optional<JobItem> stored;
        JobItem written;
        bool review;
        QString failure;
    } cases[] = {
        {"outsider", QStringLiteral("stranger@x.test"), open,
         claimed(open, QStringLiteral("stranger@x.test")), false,
         QStringLiteral("Your team membership is not active. Refresh the workspace.")},
        {"new job for an invited member", QStringLiteral("owner@x.test"), std::nullopt, newForInvited, false,
         QStringLiteral("Choose an active team member.")},
        {"new job for an active member",
         QStringLiteral("owner@x.test"),
         std::nullopt,
         newForMember,
         false,
         {}},
        {"archived without review", me, archived, archived, false, readOnly},
        {"archived reviewed by its creator", me, archived, archived, true, {}},
        {"review by a manager", QStringLiteral("admin@x.test"), open, open, true, {}},
        {"review by a plain member who did not create it", me,
         [&] {
             JobItem j = archived;
             j.createdByEmail = QStringLiteral("owner@x.test");
             return j;
         }(),
         archived, true, QStringLiteral("Only a manager or the Job creator can review this work.")},
        {"claimant saves", me, claimed(open, me), claimed(edited, me), false, {}},
        {"member takes an open job", me, open, claimed(open, me), false, {}},
        {"member takes a job assigned to another", me, assignedElsewhere, claimed(assignedElsewhere, me),
         false, QStringLiteral("This Job is assigned to another person.")},
        {"member edits an open job without claiming", me, open, edited, false, notClaimant},
        {"manager edits an open job", QStringLiteral("admin@x.test"), open, edited, false, {}},
        {"manager edits a job someone claimed", QStringLiteral("owner@x.test"), claimedByAdmin,
         claimed(edited, QStringLiteral("admin@x.test")), false, notClaimant},
        {"member gives a new job to someone else", me, std::nullopt, newForAdmin, false, assigners},
        {"claimant hands the claim to someone else", me, claimed(open, me),
         claimed(open, QStringLiteral("admin@x.test")), false, assigners},
        {"manager gives a new job to a member",
         QStringLiteral("admin@x.test"),
         std::nullopt,
         newForMember,
         false,
         {}},
    };
    // The description in the trace tells the rows apart when one fails, as several expect the same
    // sentence.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(save(c.user, c.stored, c.written, c.review), c.failure);
    }
}

// Follows one job through a claimant's save, then a manager's edit, then a release, and checks
// both the team's list and the personal list after each.
TEST_F(TeamJobWrite, ProtectedFieldsAndWhereTheJobLands) {
    const QString me = QStringLiteral("member@x.test");
    const JobItem stored = claimed(job(QStringLiteral("j1"), QStringLiteral("Stored")), me);
    // The claimant changes three fields, and just one is theirs to change: the answers in
    // documentBody are kept, while the title and the creator fall back to the stored values.
    JobItem written = stored;
    written.title = QStringLiteral("Renamed by the claimant");
    written.documentBody = QStringLiteral("Answers");
    written.createdByEmail = QStringLiteral("forged@x.test");
    ASSERT_EQ(save(me, stored, written), QString());
    EXPECT_EQ(teamJob().id, QStringLiteral("j1"));
    EXPECT_EQ(teamJob().title, QStringLiteral("Stored"));
    EXPECT_EQ(teamJob().createdByEmail, QStringLiteral("member@x.test"));
    EXPECT_EQ(teamJob().documentBody, QStringLiteral("Answers"));
    // job() leaves teamName unset, so this value was filled in from the team during the save.
    EXPECT_EQ(teamJob().teamName, QStringLiteral("Site Safety"));
    // Still two jobs: the save replaced j1 in place and left the other one alone.
    EXPECT_EQ(state.teams().first().jobs.size(), 2);
    ASSERT_EQ(state.jobs().size(), 1);  // the claimant keeps a copy in the personal list
    EXPECT_EQ(state.jobs().first().id, QStringLiteral("j1"));
    EXPECT_TRUE(state.teamsState().canControlTeamJob(state.jobs().first()));

    // A manager's edit of an open job keeps the new title; releasing drops the personal copy.
    JobItem open = job(QStringLiteral("j2"), QStringLiteral("Open"));
    JobItem renamed = open;
    renamed.title = QStringLiteral("Renamed by the manager");
    ASSERT_EQ(save(QStringLiteral("admin@x.test"), open, renamed), QString());
    EXPECT_EQ(teamJob().title, QStringLiteral("Renamed by the manager"));
    // The manager edited without claiming, so no copy lands in the manager's personal list.
    EXPECT_TRUE(state.jobs().isEmpty());

    // Saving the claimed job unchanged is the setup for the release: it signs the claimant in
    // again and puts the copy into the personal list, which was loaded empty.
    ASSERT_EQ(save(me, stored, stored), QString());
    await(state.teamsState().releaseTeamJobAndWait(QStringLiteral("team-1"), teamJob()));
    // Releasing undoes what claimed() set up: the claimant's address is gone and the status
    // returns from "active" to "ready".
    EXPECT_FALSE(teamJob().claimedByEmail.has_value());
    EXPECT_EQ(teamJob().status, QStringLiteral("ready"));
    EXPECT_TRUE(state.jobs().isEmpty());
    EXPECT_TRUE(state.teamSyncErrors().isEmpty());  // a local team sends nothing
}

// A claim goes by the job's id and the stored record. The caller's copy may be out of date, and
// nothing in it may overwrite what the team holds.
TEST_F(TeamJobWrite, ClaimTakesTheStoredCopy) {
    const QString me = QStringLiteral("member@x.test");
    JobItem open = job(QStringLiteral("j1"), QStringLiteral("Stored"));
    ASSERT_EQ(save(me, open, open, false),
              QStringLiteral("Only the person who claimed this Job can complete its work."));
    JobItem given = open;
    given.title = QStringLiteral("Not the stored title");
    await(state.teamsState().claimTeamJobAndWait(QStringLiteral("team-1"), given));
    EXPECT_EQ(teamJob().claimedByEmail, me);
    // The job had no assignee before, so claiming it also assigned it to the claimant.
    EXPECT_EQ(teamJob().assigneeEmails, QList<QString>{me});
    EXPECT_EQ(teamJob().title, QStringLiteral("Stored"));
    EXPECT_EQ(state.jobs().first().id, QStringLiteral("j1"));
    QString failure;
    try {
        // The copy passed in still shows no claim, so the refusal must come from the stored job.
        // It applies even though the same person holds the claim.
        await(state.teamsState().claimTeamJobAndWait(QStringLiteral("team-1"), given));
    } catch (const BreltError& e) {
        failure = e.message();
    }
    EXPECT_EQ(failure, QStringLiteral("This Job has already been claimed."));
}

}  // namespace
