// The job operations on the central state: saving (new first, the rename undo, team copies,
// sent jobs left alone), completion with its approval rules, reviews that refuse out loud,
// deletion into recovery, the newest copy for an editor, and who a job includes.

#include <gtest/gtest.h>

#include <QSignalSpy>

#include "jobs/form_answers.h"
#include "jobs/job_operations.h"
#include "jobs_fixtures.h"
#include "records/errors.h"
#include "state/app_state.h"
#include "state/state_fixtures.h"
#include "support/coro.h"
#include "support/state_seed.h"

using brelt::test::await;
namespace json = boost::json;

namespace {

// Both times are fixed at 1 March 2026, so a test can tell whether a save has stamped the job
// anew.
JobItem makeJob(const QString& id, const QString& title, const QString& origin = QStringLiteral("self")) {
    JobItem j;
    j.id = id;
    j.title = title;
    j.status = QStringLiteral("ready");
    j.origin = origin;
    j.createdAt = RecordTime::fromUtc(2026, 3, 1, 9, 0);
    j.updatedAt = RecordTime::fromUtc(2026, 3, 1, 9, 0);
    return j;
}

// A team given a token counts as connected; without one the optional stays unset, which is not the
// same as an empty token.
TeamSpace makeTeam(const QString& id, const QString& owner, const QString& token = {}) {
    TeamSpace t;
    t.id = id;
    t.name = "Crew";
    t.ownerEmail = owner;
    if (!token.isEmpty()) t.token = token;
    return t;
}

// Joins the ids with blanks so that one string comparison checks both membership and order; an
// empty list gives "".
QString ids(const QList<JobItem>& jobs) {
    QStringList out;
    for (const JobItem& j : jobs) out << j.id;
    return out.join(' ');
}

class JobOperationsTest : public ::testing::Test {
protected:
    void SetUp() override {
        await(state.initialise());
        StateSeed::setProfile(state, "Ana Bell", "ana@example.com");
    }
    // Both areas are passed even when there are no teams. An area left out of a load keeps its
    // content, as the team test below relies on.
    void seed(const QList<JobItem>& jobs, const QList<TeamSpace>& teams = {}) {
        StateSeed::load(state, {{"jobs", seedRecords(jobs)}, {"teams", seedRecords(teams)}});
    }
    // Returns a reference into the state's own list. Tests copy the job before editing it and
    // finish reading it before the next save, which may change that list.
    const JobItem& stored(const QString& id) {
        for (const JobItem& j : state.jobs())
            if (j.id == id) return j;
        throw std::runtime_error("no such job");
    }
    PellivaneState state;
};

}  // namespace

TEST_F(JobOperationsTest, SavingPutsANewJobFirstKeepsAnExistingOnesPlaceAndWritesIt) {
    seed({makeJob("a", "A"), makeJob("b", "B")});
    // Attached after seeding, so it counts the two saves and not the load.
    QSignalSpy changed(&state, &PellivaneState::changed);
    JobItem edited = stored("b");
    edited.description = "more";
    await(state.jobsState().operations().saveJobAndWait(edited));
    await(state.jobsState().operations().saveJobAndWait(makeJob("c", "C")));
    // "b" was edited and stays last, while the new "c" goes to the front.
    EXPECT_EQ(ids(state.jobs()), "c a b");
    EXPECT_EQ(changed.count(), 2);
    // The edited copy still carried the old updatedAt, so the later time comes from the save
    // itself; createdAt has to survive it.
    EXPECT_TRUE(stored("b").updatedAt->isAfter(RecordTime::fromUtc(2026, 3, 1, 9, 0)));
    EXPECT_EQ(stored("b").createdAt, RecordTime::fromUtc(2026, 3, 1, 9, 0));
    // The assistant now points at the job that was just created.
    EXPECT_EQ(state.assistantState().assistantJobId(), std::optional<QString>("c"));
    EXPECT_FALSE(state.undoController()->hasPending());  // neither a new job nor a detail offers undo

    // Read back from storage, not from the state, to show that the awaited save has finished
    // writing and kept the new order.
    const json::object snapshot = state_test::storedSnapshot();
    EXPECT_EQ(snapshot.at("jobs").as_array().size(), 3u);
    EXPECT_EQ(snapshot.at("jobs").as_array()[0].as_object().at("id"), "c");
}

// Listeners that keep a row per job mend the saved one alone: the save names it while its
// change is announced, and a change that names nothing reads as any job.
TEST_F(JobOperationsTest, ASaveNamesTheJobItChangedWhileItIsAnnounced) {
    seed({makeJob("a", "A"), makeJob("b", "B")});
    // The optional keeps "nothing was named" apart from an empty list of names.
    std::vector<std::optional<QStringList>> heard;
    QObject::connect(&state, &PellivaneState::areasChanged, &state, [&] {
        const QStringList* ids = state.changedJobIds();
        // The list is copied at once, because the pointer is valid only during the announcement.
        heard.push_back(ids ? std::optional<QStringList>(*ids) : std::nullopt);
    });
    JobItem edited = stored("b");
    edited.description = "more";
    // This save is not awaited, yet its announcement is already in the list checked below: the
    // state changes and notifies before saveJob returns.
    state.jobsState().operations().saveJob(edited);
    state.notifyChanged(Change::Jobs);
    ASSERT_EQ(heard.size(), 2u);
    EXPECT_EQ(heard[0], std::optional<QStringList>(QStringList{"b"}));
    EXPECT_EQ(heard[1], std::nullopt);
    EXPECT_EQ(state.changedJobIds(), nullptr) << "only while the change is announced";
}

// A changed title offers an undo, whereas the changed description in the first test did not.
TEST_F(JobOperationsTest, RenamingAPersonalJobOffersAnUndoThatRestoresTheOldTitle) {
    seed({makeJob("a", "Old")});
    JobItem renamed = stored("a");
    renamed.title = "New";
    state.jobsState().operations().saveJob(renamed);
    ASSERT_TRUE(state.undoController()->hasPending());
    EXPECT_EQ(state.undoController()->pendingLabel(), "Job renamed");
    // Undo is given the pending entry explicitly and reports whether it took effect.
    EXPECT_TRUE(await(state.undoController()->undo(state.undoController()->pending())));
    EXPECT_EQ(stored("a").title, "Old");
}

// The same refusal takes two forms: saveJob drops the change silently, since nobody waits for its
// result, while saveJobAndWait throws so that an editor cannot close as though the job had been
// saved.
TEST_F(JobOperationsTest, SentJobsAreLeftAloneAndRefusedWhenAwaited) {
    seed({makeJob("s", "Sent", "sent")});
    JobItem changed = stored("s");
    changed.title = "Changed";
    state.jobsState().operations().saveJob(changed);
    EXPECT_EQ(stored("s").title, "Sent");
    try {
        await(state.jobsState().operations().saveJobAndWait(changed));
        FAIL() << "a sent job must be refused";
    } catch (const StateError& e) {
        EXPECT_EQ(e.message(), "This Job is read-only.");
    }
}

// The job's origin is "self", so it belongs to the personal list, and its teamId adds a second
// copy under the team. Both have to appear after one save.
TEST_F(JobOperationsTest, AJobThatNamesATeamIsCopiedIntoThatTeamsList) {
    JobItem job = makeJob("j", "With team");
    job.teamId = "t1";
    seed({}, {makeTeam("t1", "ana@example.com")});
    await(state.jobsState().operations().saveJobAndWait(job));
    EXPECT_EQ(ids(state.jobs()), "j");
    ASSERT_EQ(state.teams()[0].jobs.size(), 1);
    EXPECT_EQ(state.teams()[0].jobs[0].id, "j");

    // For a connected team the job is also pushed in the background; a failed push leaves the
    // saved job as it is and is not the save's failure.
    JobItem connected = makeJob("k", "Connected");
    connected.teamId = "t2";
    // Only the teams are loaded again, so "j" stays in the personal list and the next save puts
    // "k" before it.
    StateSeed::load(state,
                    {{"teams", seedRecords(QList<TeamSpace>{makeTeam("t1", "ana@example.com"),
                                                            makeTeam("t2", "ana@example.com", "token")})}});
    await(state.jobsState().operations().saveJobAndWait(connected));
    EXPECT_EQ(ids(state.jobs()), "k j");
    EXPECT_EQ(state.teams()[1].jobs.size(), 1);

    // A team job (origin "team") goes to the team's own save, whose failure reaches the caller.
    JobItem teamJob = makeJob("tj", "Team job", "team");
    // No team has this id, so the team's save has nothing to write to.
    teamJob.teamId = "gone";
    try {
        await(state.jobsState().operations().saveJobAndWait(teamJob));
        FAIL() << "a team job of a team that is gone must be refused";
    } catch (const StateError& e) {
        EXPECT_EQ(e.message(), "This team is no longer available.");
    }
    // The refused team job must not end up in the personal list instead.
    EXPECT_EQ(ids(state.jobs()), "k j");
}

// Approval depends on the origin first and, for team jobs, on whether the creator is the person
// completing it.
TEST_F(JobOperationsTest, CompletionApprovalRules) {
    struct Case {
        const char* what;
        QString origin;
        std::optional<QString> creator;
        bool needsApproval;
    };
    // The creator's address is compared without regard to case or surrounding blanks. A received
    // job needs approval even when the creator's address is the user's own, and a team job with no
    // known creator takes the stricter answer.
    const QList<Case> cases = {
        {"own job", "self", std::nullopt, false},
        {"received job", "received", QString("ana@example.com"), true},
        {"team job I created, address typed differently", "team", QString("  ANA@example.com "), false},
        {"team job someone else created", "team", QString("kim@example.com"), true},
        {"team job without a creator", "team", std::nullopt, true},
    };
    for (const Case& c : cases) {
        JobItem job = makeJob("x", "X", c.origin);
        job.createdByEmail = c.creator;
        EXPECT_EQ(jobCompletionNeedsApproval(state, job), c.needsApproval) << c.what;
    }
}

TEST_F(JobOperationsTest, CompletingSignsOffOrSubmitsAndReturnsTheSave) {
    JobItem own = makeJob("own", "Own");
    JobItem received = makeJob("rec", "Received", "received");
    // Marks of an earlier approval. Submitting the work again has to clear them, or a pending job
    // would still look approved.
    received.approvedAt = RecordTime::fromUtc(2026, 2, 1);
    received.approvedByName = "Someone";
    seed({own, received});

    // A note of blanks is trimmed to nothing, so the audit entry falls back to a standard
    // sentence.
    await(state.jobsState().operations().completeJob(own, "  "));
    // Finished with before the next completion, which may change the list this refers to.
    const JobItem& done = stored("own");
    EXPECT_EQ(done.status, "archived");
    EXPECT_EQ(done.approvalStatus, "approved");
    EXPECT_EQ(done.completionNote, "");
    EXPECT_EQ(done.approvedByEmail, std::optional<QString>("ana@example.com"));
    EXPECT_EQ(done.completedByName, std::optional<QString>("Ana Bell"));
    ASSERT_EQ(done.auditTrail.size(), 1);
    EXPECT_EQ(done.auditTrail[0].action, "completed");
    EXPECT_EQ(done.auditTrail[0].details, "Job completed and signed off.");

    // A received job is submitted, not signed off: it is archived as well, but its approval is
    // pending. The trimmed note serves as the audit detail.
    await(state.jobsState().operations().completeJob(received, " Photos attached "));
    const JobItem& submitted = stored("rec");
    EXPECT_EQ(submitted.status, "archived");
    EXPECT_EQ(submitted.approvalStatus, "pending");
    EXPECT_EQ(submitted.completionNote, "Photos attached");
    EXPECT_FALSE(submitted.approvedAt.has_value());
    EXPECT_FALSE(submitted.approvedByName.has_value());
    EXPECT_EQ(submitted.auditTrail.last().action, "submitted");
    EXPECT_EQ(submitted.auditTrail.last().details, "Photos attached");

    // Completion that cannot happen says so instead of closing as if it had.
    JobItem sent = makeJob("s", "Sent", "sent");
    EXPECT_THROW(await(state.jobsState().operations().completeJob(sent, {})), StateError);
}

// The right to review comes from managing the team or having created the job. canReviewJob gives
// the answer for showing the choice, and reviewJob checks again and throws.
TEST_F(JobOperationsTest, ReviewsThatCannotHappenRefuseWithASentence) {
    JobItem teamJob = makeJob("tj", "Team job", "team");
    teamJob.teamId = "t1";
    teamJob.createdByEmail = "kim@example.com";
    // The team has another owner and the job another creator, so neither ground applies to Ana.
    seed({}, {makeTeam("t1", "owner@example.com")});
    EXPECT_FALSE(canReviewJob(state, teamJob));
    try {
        await(state.jobsState().operations().reviewJob(teamJob, true));
        FAIL() << "a member who neither manages the team nor created the job may not review";
    } catch (const StateError& e) {
        EXPECT_EQ(e.message(), "Only a manager or the Job creator can review this work.");
    }
    // Changing the creator alone is enough, and the address matches in another case. The job was
    // never saved: the rule reads the copy it is given.
    teamJob.createdByEmail = "Ana@Example.com";
    EXPECT_TRUE(canReviewJob(state, teamJob));

    JobItem sent = makeJob("s", "Sent", "sent");
    // A shared id without its token cannot carry a review back to the recipient, so the review is
    // refused, not kept locally as if it had been sent.
    sent.sharedId = "shared-1";  // no sync token
    EXPECT_FALSE(canReviewJob(state, sent));
    EXPECT_THROW(await(state.jobsState().operations().reviewJob(sent, false, "redo")), StateError);
}

// A claimed team job belongs to whoever claimed it. Ana owns the team, yet she may not edit the
// job once Kim has claimed it. Sent jobs are closed to editing and received ones are open.
TEST_F(JobOperationsTest, EditingRules) {
    JobItem claimed = makeJob("tj", "Team job", "team");
    claimed.teamId = "t1";
    claimed.claimedByEmail = "ANA@example.com";
    seed({}, {makeTeam("t1", "ana@example.com")});
    EXPECT_TRUE(jobCanBeEdited(state, claimed));
    claimed.claimedByEmail = "kim@example.com";
    EXPECT_FALSE(jobCanBeEdited(state, claimed));
    EXPECT_FALSE(jobCanBeEdited(state, makeJob("s", "S", "sent")));
    EXPECT_TRUE(jobCanBeEdited(state, makeJob("r", "R", "received")));
}

// Keeping a copy and deleting both write a recovery entry; only deleting takes the job out of the
// list and offers an undo.
TEST_F(JobOperationsTest, DeletingMovesTheJobToRecoveryAndKeepingACopyLeavesItInPlace) {
    JobItem job = makeJob("d", "Document job");
    // Gives the job content of its own, so there is something to recover.
    job.documentBody = "Notes worth keeping";
    seed({job});
    await(state.jobsState().operations().keepJobRecoveryCopy(job));
    EXPECT_EQ(ids(state.jobs()), "d");
    auto vault = state.storage().recoveryRepository();
    QList<RecoveryEntry> entries = await(vault->listAndPrune());
    ASSERT_EQ(entries.size(), 1);
    EXPECT_EQ(entries[0].kind, "job-deleted");
    EXPECT_EQ(entries[0].label, "Document job");

    await(state.jobsState().operations().deleteJob("d"));
    EXPECT_EQ(ids(state.jobs()), "");
    EXPECT_EQ(state.undoController()->pendingLabel(), "Job moved to Recovery");
    entries = await(vault->listAndPrune());
    // The deletion adds its own entry beside the copy kept earlier and does not replace it.
    EXPECT_EQ(entries.size(), 2);
}

// The same job can be in the personal list and in a team's list with different content. An editor
// that opened the older copy could save it over newer work.
TEST_F(JobOperationsTest, AnEditorReadsTheNewestCopyAmongPersonalAndTeamJobs) {
    JobItem personal = makeJob("j", "Personal copy");
    JobItem teamCopy = personal;
    teamCopy.title = "Team copy";
    // One day after the personal copy, which makes the team's copy the newest.
    teamCopy.updatedAt = RecordTime::fromUtc(2026, 3, 2);
    TeamSpace team = makeTeam("t1", "ana@example.com");
    team.jobs = {teamCopy};
    seed({personal}, {team});
    EXPECT_EQ(currentJobForEditor(state, "j")->title, "Team copy");
    // An id found in neither list gives no value, so the caller has to check before using the
    // result.
    EXPECT_FALSE(currentJobForEditor(state, "gone").has_value());
}

TEST(JobIncludesMember, EmailsMatchEmailsAndNamesMatchNamesIgnoringCaseOnly) {
    TeamMember member;
    member.name = "Kim Lee";
    member.email = "kim@example.com";
    struct Case {
        const char* what;
        QList<QString> names, emails;
        std::optional<QString> claimedBy, claimedByEmail;
        bool expected;
    };
    // Names are compared only with names and addresses only with addresses, so an address typed
    // into the name list matches nobody. Case is ignored but blanks are not trimmed, unlike the
    // creator's address in the approval rules. An assignee and a claimant count equally.
    const QList<Case> cases = {
        {"assignee e-mail in another case", {}, {"KIM@example.com"}, {}, {}, true},
        {"assignee name", {"kim lee"}, {}, {}, {}, true},
        {"claimant e-mail", {}, {}, {}, QString("Kim@Example.com"), true},
        {"an e-mail never matches a name", {"kim@example.com"}, {}, {}, {}, false},
        {"an e-mail with blanks does not match", {}, {" kim@example.com"}, {}, {}, false},
    };
    for (const Case& c : cases) {
        // A fresh job for each case, so a match can only come from the fields set here.
        JobItem job;
        job.assigneeNames = c.names;
        job.assigneeEmails = c.emails;
        job.claimedBy = c.claimedBy;
        job.claimedByEmail = c.claimedByEmail;
        EXPECT_EQ(jobIncludesMember(job, member), c.expected) << c.what;
    }
}
