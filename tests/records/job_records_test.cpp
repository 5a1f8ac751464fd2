/*
 * Checks how JobItem and JobAuditEntry are read from JSON, copied and written back. Most tests
 * either parse a small literal, through readJob for jobs, or take fullJob and compare what
 * copyWith returns with the source. A value of a refused kind must throw FormatError, while a
 * tolerated one turns into a default, a none or its text form. Times stamped during a read or copy
 * can't be written down as constants, so they are checked with isLocalNow. The hasDocument and
 * status tests build their jobs in code, without JSON.
 */
#include <gtest/gtest.h>

#include "record_fixtures.h"
#include "record_test_support.h"

using namespace records_test;

namespace {

JobItem readJob(const char* json) { return JobItem::fromJson(parse(json)); }

// Only id and title are given here; the wrong-kind table below shows that leaving out the title
// fails the read. An absent date or price stays none rather than becoming now or zero, so callers
// can tell "not set" from a real value.
TEST(JobItem, MinimalMapTakesEveryDefault) {
    const JobItem job = readJob(R"({"id":"job-1","title":"T"})");
    EXPECT_EQ(job.status, "ready");
    EXPECT_EQ(job.origin, "self");
    EXPECT_EQ(job.priority, "normal");
    EXPECT_EQ(job.approvalStatus, "not_required");
    EXPECT_EQ(job.description, "");
    EXPECT_TRUE(job.templateIds.isEmpty());
    EXPECT_TRUE(job.values.empty());
    EXPECT_TRUE(job.auditTrail.isEmpty());
    EXPECT_FALSE(job.dueDate || job.createdAt || job.updatedAt || job.completedAt || job.approvedAt);
    EXPECT_FALSE(job.price);
}

// One bad member is enough to lose the whole job, even when it sits deep inside a list. In the
// auditTrail case {} is a readable entry, so it is the "x" after it that fails; in the
// templateSnapshots case the nested template is incomplete.
TEST(JobItem, WrongKindsFailTheWholeRead) {
    for (const char* json : {
             R"({"id":"j"})",
             R"({"id":1,"title":"T"})",
             R"({"id":"j","title":2})",
             R"({"id":"j","title":"T","dueDate":5})",
             R"({"id":"j","title":"T","price":"12"})",
             R"({"id":"j","title":"T","templateIds":["a",1]})",
             R"({"id":"j","title":"T","templateId":7})",
             R"({"id":"j","title":"T","values":[]})",
             R"({"id":"j","title":"T","documentStarted":"yes"})",
             R"({"id":"j","title":"T","auditTrail":[{},"x"]})",
             R"({"id":"j","title":"T","templateSnapshots":[{"id":"t"}]})",
             R"(["not a map"])",
         }) {
        SCOPED_TRACE(json);
        EXPECT_THROW(readJob(json), FormatError);
    }
}

// The date fields don't share one rule. A number in completedAt reads as none, yet the same number
// in dueDate fails the read in the table above; dueDate is lenient only about text that is no
// date.
TEST(JobItem, LenientValuesReadAsTheirDefaultsOrTextForms) {
    const JobItem job = readJob(
        R"({"id":"j","title":"T","dueDate":"next week","completedAt":5,"approvedAt":"2024-05-01",
            "approvalStatus":1,"completionNote":null,"reviewNote":2.5,"price":12})");
    EXPECT_FALSE(job.dueDate);
    EXPECT_FALSE(job.completedAt);
    // A date without a time or zone is taken as local midnight, not UTC.
    EXPECT_EQ(job.approvedAt, RecordTime::fromLocal(2024, 5, 1));
    EXPECT_EQ(job.approvalStatus, "1");
    EXPECT_EQ(job.completionNote, "");
    EXPECT_EQ(job.reviewNote, "2.5");
    ASSERT_TRUE(job.price);
    EXPECT_EQ(*job.price, 12.0);
    // The stored 12 is a JSON integer but is written back as a double, so the number kind can
    // change on a round trip while the value doesn't.
    EXPECT_TRUE(job.toJson().at("price").is_double());
}

// The old single templateId counts only when there is no templateIds list. A list that is present
// wins even when empty: "t1" beside [] gives no ids, and "t1" beside ["t2"] gives just t2.
TEST(JobItem, LegacySingleTemplateId) {
    struct Case {
        const char* json;
        QList<QString> expected;
    };
    const Case cases[] = {
        {R"({"id":"j","title":"T","templateId":"t1"})", {"t1"}},
        {R"({"id":"j","title":"T","templateId":"t1","templateIds":[]})", {}},
        {R"({"id":"j","title":"T","templateId":"t1","templateIds":["t2"]})", {"t2"}},
        {R"({"id":"j","title":"T","templateId":null,"templateIds":null})", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        const JobItem job = readJob(c.json);
        EXPECT_EQ(job.templateIds, c.expected);
        // The old key is not written again, so saving a job leaves only the list form.
        EXPECT_FALSE(job.toJson().contains("templateId"));
    }
    EXPECT_EQ(JobItem::templateIdsFromLegacy(QStringLiteral("t1")), QList<QString>{"t1"});
    EXPECT_TRUE(JobItem::templateIdsFromLegacy(std::nullopt).isEmpty());
}

TEST(JobAuditEntry, ReadsAnythingByItsTextForm) {
    const JobAuditEntry empty = JobAuditEntry::fromJson(parse("{}"));
    EXPECT_EQ(empty.action, "updated");
    EXPECT_EQ(empty.actorName, "Brelt user");
    EXPECT_EQ(empty.id, "");
    EXPECT_EQ(empty.actorEmail, "");
    EXPECT_EQ(empty.details, "");
    // A missing createdAt becomes the time of reading, and so does the unreadable "later" at the
    // end of this test.
    EXPECT_TRUE(isLocalNow(empty.createdAt));

    // Values of other kinds are kept as their JSON text instead of failing, so 7 becomes "7" and
    // the list becomes "[1]".
    const JobAuditEntry odd = JobAuditEntry::fromJson(
        parse(R"({"id":7,"action":true,"details":[1],"createdAt":"2024-01-02T03:04:05.000006Z"})"));
    EXPECT_EQ(odd.id, "7");
    EXPECT_EQ(odd.action, "true");
    EXPECT_EQ(odd.details, "[1]");
    EXPECT_EQ(odd.createdAt, RecordTime::fromUtc(2024, 1, 2, 3, 4, 5, 6));
    EXPECT_TRUE(isLocalNow(JobAuditEntry::fromJson(parse(R"({"createdAt":"later"})")).createdAt));
}

TEST(JobItem, CopyKeepsFieldsAndStampsTheUpdate) {
    const JobItem job = fullJob();
    const JobItem copy = job.copyWith();
    EXPECT_TRUE(isLocalNow(*copy.updatedAt));
    // The stamp is the one field a plain copy may change. Taking it over into expected lets the
    // full text comparison catch a lost or altered field elsewhere.
    JobItem expected = job;
    expected.updatedAt = copy.updatedAt;
    EXPECT_EQ(text(copy.toJson()), text(expected.toJson()));

    const RecordTime stamp = RecordTime::fromUtc(2025, 1, 1);
    // Members left out of the argument and members set to none mean the same: keep the old value.
    // An explicit updatedAt replaces the automatic stamp.
    const JobItem changed =
        job.copyWith({.title = "New", .dueDate = stamp, .teamId = std::nullopt, .updatedAt = stamp});
    EXPECT_EQ(changed.title, "New");
    EXPECT_EQ(changed.dueDate, stamp);
    EXPECT_EQ(changed.teamId, job.teamId);  // a none never clears
    EXPECT_EQ(changed.updatedAt, stamp);
    EXPECT_EQ(changed.id, job.id);
    EXPECT_EQ(changed.sharedId, job.sharedId);
}

TEST(JobItem, ClearingSwitches) {
    const JobItem job = fullJob();

    // For claimedBy the switch beats a value passed in the same call, and it empties both assignee
    // lists too.
    const JobItem unclaimed = job.copyWith({.claimedBy = "Someone", .clearClaim = true});
    EXPECT_FALSE(unclaimed.claimedBy);
    EXPECT_FALSE(unclaimed.claimedByEmail);
    EXPECT_TRUE(unclaimed.assigneeNames.isEmpty());
    EXPECT_TRUE(unclaimed.assigneeEmails.isEmpty());

    // Assignee lists behave differently: a list passed along with clearClaim survives. Eve stays,
    // while the emails, which were not passed, end up empty.
    const JobItem reassigned = job.copyWith({.assigneeNames = QList<QString>{"Eve"}, .clearClaim = true});
    EXPECT_EQ(reassigned.assigneeNames, QList<QString>{"Eve"});
    EXPECT_TRUE(reassigned.assigneeEmails.isEmpty());

    // clearApproval removes just the time, name and email of the approval. The approvalStatus
    // stays as it was, so a caller who wants it changed has to pass it as well.
    const JobItem unapproved = job.copyWith({.approvedByName = "X", .clearApproval = true});
    EXPECT_FALSE(unapproved.approvedAt || unapproved.approvedByName || unapproved.approvedByEmail);
    EXPECT_EQ(unapproved.approvalStatus, job.approvalStatus);
    EXPECT_EQ(unapproved.completedAt, job.completedAt);
    EXPECT_EQ(unapproved.reviewNote, job.reviewNote);
    EXPECT_EQ(unapproved.claimedBy, job.claimedBy);
}

TEST(JobItem, HasDocument) {
    struct Case {
        bool started;
        const char* body;
        bool expected;
    };
    // A job has a document once it is started, even with an empty body, or when its body holds
    // more than whitespace.
    for (const Case& c : {Case{false, "", false}, Case{false, " \n\t ", false}, Case{true, "", true},
                          Case{false, " x ", true}}) {
        SCOPED_TRACE(c.body);
        // The extra parentheses keep the commas of the braced initialiser from being read as macro
        // argument separators.
        EXPECT_EQ((JobItem{.id = "j", .documentStarted = c.started, .documentBody = c.body}.hasDocument()),
                  c.expected);
    }
}

}  // namespace

namespace {

TEST(JobItem, StatusReadsTheThreeKnownValuesAndAnythingElseAsReady) {
    struct Case {
        const char* stored;
        JobStatus status;
        const char* label;
        const char* longLabel;
    };
    for (const Case& c : {Case{"ready", JobStatus::ready, "Ready", "Ready to begin"},
                          Case{"active", JobStatus::active, "In progress", "In progress"},
                          Case{"archived", JobStatus::archived, "Completed", "Completed"},
                          Case{"open", JobStatus::ready, "Ready", "Ready to begin"},
                          Case{"", JobStatus::ready, "Ready", "Ready to begin"}}) {
        SCOPED_TRACE(c.stored);
        JobItem job;
        // The raw text is set directly and stays in the job; only jobStatusOf maps it. An unknown
        // "open" therefore acts as ready and also counts as open in isJobOpen, which is false just
        // for archived.
        job.status = QString::fromLatin1(c.stored);
        EXPECT_EQ(jobStatusOf(job), c.status);
        EXPECT_EQ(isJobOpen(job), c.status != JobStatus::archived);
        EXPECT_EQ(jobStatusLabel(c.status), QString::fromLatin1(c.label));
        EXPECT_EQ(jobStatusLongLabel(c.status), QString::fromLatin1(c.longLabel));
    }
}

}  // namespace
