/*
 * The tests pass jobs between accounts over HTTP and check what each party then sees and what the
 * database and the blob folder hold. ana sends, bo receives and cy is the outsider. The helpers
 * fill in the caller's own address and token unless a test hands over others, which is how acting
 * as someone else is tried. Steps build on each other within a test: a job is sent, then answered,
 * then pushed with work, and only a submitted one can be reviewed.
 */
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <functional>
#include <thread>

#include "contact_fixture.h"
#include "raw_socket.h"

namespace {

// The same text has to stand in the Content-Type header and in front of each part, and must not
// occur in the content. At 58 characters it stays within the 70 that multipart allows.
const std::string kBoundary = "pellivane-" + std::string(48, '5');

// The file part comes last, after the plain fields. With close set to false the body stops where
// the file's content would go on, so a caller can stream the rest itself.
std::string evidenceBody(const std::vector<std::pair<std::string, std::string>>& fields,
                         const std::string& name, const std::string& content, bool close = true) {
    std::string body;
    for (const auto& [key, value] : fields)
        body += "--" + kBoundary + "\r\nContent-Disposition: form-data; name=\"" + key + "\"\r\n\r\n" +
                value + "\r\n";
    body += "--" + kBoundary + "\r\nContent-Disposition: form-data; name=\"file\"; filename=\"" + name +
            "\"\r\nContent-Type: application/octet-stream\r\n\r\n" + content;
    // The line break in front of the last boundary belongs to the boundary and not to the file, so
    // it does not count towards the stored size.
    if (close) body += "\r\n--" + kBoundary + "--\r\n";
    return body;
}

}  // namespace

class SharedJobs : public ContactServiceTest {
protected:
    void SetUp() override {
        // A write to a connection the service has already closed would otherwise raise SIGPIPE and
        // end the whole test program. The setting holds for the process, not just for this test.
        std::signal(SIGPIPE, SIG_IGN);
        ContactServiceTest::SetUp();
        // The tests rely on ana and bo being connected contacts from here on, while cy is not.
        connect();
    }

    // The job as the sender's app builds it: its own token inside, the recipient as counterparty.
    boost::json::object sentJob(const std::string& id) const {
        // The job names ana as creator and bo as counterparty whoever sends it. Tests of refused
        // senders and recipients therefore vary just the fields around the job, not the job
        // itself.
        return {{"id", id},
                {"title", "Ladder inspection"},
                {"description", "Check every ladder on site B"},
                {"status", "ready"},
                {"dueDate", "2026-12-24T00:00:00.000"},
                {"origin", "sent"},
                {"price", 120},
                {"priority", "high"},
                {"counterpartyName", "Bo Chen"},
                {"counterpartyEmail", bo.email},
                {"sharedId", id},
                {"syncToken", ana.personalToken},
                {"offerStatus", "pending"},
                {"templateIds", boost::json::array{}},
                {"values", boost::json::object{}},
                {"createdByName", "Ana Lopez"},
                {"createdByEmail", ana.email},
                {"approvalStatus", "not_required"},
                {"auditTrail", boost::json::array{}}};
    }

    // The request is made as sender, while the body states an address and a token of its own, so a
    // test can make the two disagree. An empty argument means the sender's own value, so a truly
    // empty one cannot be sent this way.
    Reply sendJob(const TeamCaller& sender, const std::string& recipient, const boost::json::object& job,
                  const std::string& senderEmail = "", const std::string& senderToken = "") {
        return call(sender, "POST", "/api/shared-jobs",
                    {{"id", job.at("id")},
                     {"senderEmail", senderEmail.empty() ? sender.email : senderEmail},
                     {"recipientEmail", recipient},
                     {"senderToken", senderToken.empty() ? sender.personalToken : senderToken},
                     {"job", job}});
    }

    // box=all covers sent and received jobs alike, so record() can use this for either party.
    Reply list(const TeamCaller& caller, const std::string& email = "", const std::string& token = "") {
        return call(caller, "GET",
                    "/api/shared-jobs?" + query("email", email.empty() ? caller.email : email) + "&" +
                        query("token", token.empty() ? caller.personalToken : token) + "&box=all");
    }

    // The caller's one record of `id`.
    boost::json::object record(const TeamCaller& caller, const std::string& id) {
        const Reply reply = list(caller);
        EXPECT_EQ(reply.status, 200) << reply.raw;
        for (const auto& entry : reply.body.at("jobs").as_array())
            if (entry.at("id").as_string() == id) return entry.as_object();
        // The empty object returned after this makes a later at() throw, so a test that reads a
        // field of the missing record ends there.
        ADD_FAILURE() << "no record " << id;
        return {};
    }

    Reply patch(const TeamCaller& caller, boost::json::object body) {
        // A token already in the body is kept, which lets a test send someone else's.
        if (!body.contains("token")) body["token"] = caller.personalToken;
        return call(caller, "PATCH", "/api/shared-jobs", body);
    }

    // An approval carries an empty note; other decisions carry "Add the photos", which the tests
    // look for on bo's side.
    Reply review(const TeamCaller& caller, const std::string& id, const std::string& approval,
                 const std::string& reviewerEmail = "") {
        return patch(caller, {{"id", id},
                              {"approvalStatus", approval},
                              {"reviewNote", approval == "approved" ? "" : "Add the photos"},
                              {"reviewerName", "Ana Lopez"},
                              {"reviewerEmail", reviewerEmail.empty() ? caller.email : reviewerEmail}});
    }

    // Bo saves his received copy and it is pushed.
    Reply push(const std::string& id, boost::json::object job, const std::string& status) {
        // The status is written into the job as well as beside it, so the two agree. job is a
        // copy, so the caller's object keeps its old status and can be pushed again.
        job["status"] = status;
        return patch(bo, {{"id", id}, {"status", status}, {"offerStatus", "accepted"}, {"job", job}});
    }

    // token replaces just the form field; the headers keep the caller's own credentials, so a
    // different token makes the form contradict them.
    Reply evidence(const TeamCaller& caller, const std::string& jobId, const std::string& content,
                   const std::string& token = "") {
        return send("POST", "/api/shared-job-files",
                    evidenceBody({{"jobId", jobId},
                                  {"token", token.empty() ? caller.personalToken : token},
                                  {"fieldKey", "tpl:section:photo"}},
                                 "ladder.jpg", content),
                    {{"X-Brelt-Email", caller.email},
                     {"X-Brelt-Token", caller.personalToken},
                     {"Content-Type", "multipart/form-data; boundary=" + kBoundary}});
    }
};

TEST_F(SharedJobs, AJobGoesToAConnectedContactWithoutTheSendersToken) {
    const std::string id = "shared-job-1700000000000001";
    ASSERT_EQ(sendJob(ana, bo.email, sentJob(id)).status, 200);
    // instr() gives 0 when the text is not found. "0\n" therefore also proves that exactly one job
    // was stored, since an empty table would give an empty string.
    EXPECT_EQ(sqlValues("SELECT instr(job_json, '" + ana.personalToken + "') FROM shared_jobs"), "0\n");

    // Cy has an invitation from Ana but never joined: not connected yet, like a stranger.
    ASSERT_EQ(registerContact(ana, cy.email, "contact-ana-cy").status, 200);
    struct Case {
        const char* what;
        std::function<Reply()> send;
        int status;
    };
    // The lambdas run in the loop below, not here. The last case depends on the job stored at the
    // start of the test, and shows that an id is taken even for another sender.
    const Case refusals[] = {
        {"an unconnected contact", [&] { return sendJob(ana, cy.email, sentJob("shared-job-2")); }, 403},
        {"oneself", [&] { return sendJob(ana, ana.email, sentJob("shared-job-3")); }, 403},
        {"someone else as sender", [&] { return sendJob(cy, bo.email, sentJob("shared-job-4"), ana.email); },
         403},
        {"another token",
         [&] { return sendJob(ana, bo.email, sentJob("shared-job-5"), "", bo.personalToken); }, 403},
        {"an unreadable job",
         [&] {
             auto job = sentJob("shared-job-6");
             // sentJob() leaves this list empty; one number in it is enough to have the whole job
             // refused.
             job["templateIds"] = boost::json::array{1};
             return sendJob(ana, bo.email, job);
         },
         400},
        {"an id in use", [&] { return sendJob(bo, ana.email, sentJob(id)); }, 409},
    };
    for (const auto& c : refusals) {
        const Reply reply = c.send();
        EXPECT_EQ(reply.status, c.status) << c.what << ": " << reply.raw;
        EXPECT_FALSE(reply.error().empty()) << c.what;
    }
    // The one row is the first job, so none of the six refusals left anything behind.
    EXPECT_EQ(sqlValues("SELECT COUNT(*) FROM shared_jobs"), "1\n");

    // Each side reads it in its role with the other person as counterparty, and no token.
    const auto sent = record(ana, id);
    EXPECT_EQ(sent.at("role").as_string(), "sender");
    EXPECT_EQ(sent.at("offerStatus").as_string(), "pending");
    EXPECT_EQ(sent.at("job").at("counterpartyEmail").as_string(), bo.email);
    // The key has to be present with a null value, as at() would throw if it were left out.
    EXPECT_TRUE(sent.at("job").at("syncToken").is_null());
    const auto received = record(bo, id);
    EXPECT_EQ(received.at("role").as_string(), "recipient");
    EXPECT_EQ(received.at("status").as_string(), "ready");
    // The stored job named bo as counterparty, so the service has to turn the roles round for the
    // recipient.
    EXPECT_EQ(received.at("job").at("counterpartyEmail").as_string(), ana.email);
    EXPECT_EQ(received.at("job").at("counterpartyName").as_string(), "Ana Lopez");
    EXPECT_EQ(received.at("job").at("title").as_string(), "Ladder inspection");
    EXPECT_TRUE(received.at("job").at("syncToken").is_null());
    EXPECT_TRUE(list(cy).body.at("jobs").as_array().empty());
    // cy asks for bo's list with her own token, and below bo asks for his own list with ana's; the
    // address and the token must belong together.
    EXPECT_EQ(list(cy, bo.email).status, 403);
    EXPECT_EQ(list(bo, "", ana.personalToken).status, 403);
}

TEST_F(SharedJobs, TheRecipientAnswersAndWorksAndTheSendersReviewComesBack) {
    const std::string id = "shared-job-1700000000000002";
    ASSERT_EQ(sendJob(ana, bo.email, sentJob(id)).status, 200);

    // Only Bo answers, with his own token, and only once.
    EXPECT_EQ(patch(ana, {{"id", id}, {"offerStatus", "accepted"}}).status, 403);
    // ana is a party in the wrong role and gets 403. cy is no party at all and gets 404, as if the
    // job did not exist.
    EXPECT_EQ(patch(cy, {{"id", id}, {"offerStatus", "accepted"}}).status, 404);
    EXPECT_EQ(patch(bo, {{"id", id}, {"token", ana.personalToken}, {"offerStatus", "accepted"}}).status, 403);
    boost::json::object mine = record(bo, id).at("job").as_object();
    mine["offerStatus"] = "accepted";
    // The new title and bo's token travel along with the acceptance. The checks below show that
    // ana still sees her own title and that the token is not stored.
    mine["title"] = "Renamed by the recipient";
    mine["syncToken"] = bo.personalToken;
    ASSERT_EQ(patch(bo, {{"id", id}, {"offerStatus", "accepted"}, {"job", mine}}).status, 200);
    // The first answer is final, even when the second one differs from it.
    EXPECT_EQ(patch(bo, {{"id", id}, {"offerStatus", "declined"}}).status, 409);
    auto seen = record(ana, id);
    EXPECT_EQ(seen.at("offerStatus").as_string(), "accepted");
    EXPECT_EQ(seen.at("job").at("title").as_string(), "Ladder inspection");
    EXPECT_EQ(sqlValues("SELECT instr(job_json, '" + bo.personalToken + "') FROM shared_jobs"), "0\n");

    // Bo's work reaches Ana; the offer's own fields stay hers and he cannot approve his own work.
    mine["values"] = {{"tpl:section:ok", true}};
    // Both this price and the approval below must be dropped by the service: ana still sees 120
    // and "not_required", although the values pushed with them arrive.
    mine["price"] = 1;
    mine["approvalStatus"] = "approved";
    ASSERT_EQ(push(id, mine, "active").status, 200);
    seen = record(ana, id);
    EXPECT_EQ(seen.at("status").as_string(), "active");
    EXPECT_EQ(seen.at("job").at("values").at("tpl:section:ok"), true);
    EXPECT_EQ(seen.at("job").at("price"), 120);
    EXPECT_EQ(seen.at("job").at("approvalStatus").as_string(), "not_required");
    EXPECT_EQ(seen.at("job").at("counterpartyEmail").as_string(), bo.email);
    EXPECT_EQ(review(ana, id, "approved").status, 409);  // nothing submitted yet

    // He submits; Ana asks for changes, and the result reaches Bo with an audit entry in her name.
    mine["approvalStatus"] = "pending";
    mine["auditTrail"] = boost::json::array{{{"id", "audit-1"},
                                             {"action", "submitted"},
                                             {"actorName", "Bo Chen"},
                                             {"actorEmail", bo.email},
                                             {"details", "Submitted for approval."},
                                             {"createdAt", "2026-12-18T10:00:00.000"}}};
    ASSERT_EQ(push(id, mine, "archived").status, 200);
    EXPECT_EQ(review(bo, id, "approved").status, 403);
    // The caller is the right one here, but the reviewer named in the body is bo, so the review is
    // refused rather than recorded in his name.
    EXPECT_EQ(review(ana, id, "approved", bo.email).status, 403);
    ASSERT_EQ(review(ana, id, "changes_requested").status, 200);
    auto back = record(bo, id);
    // The submission had set the job to "archived"; asking for changes makes it active again so
    // that bo can go on working.
    EXPECT_EQ(back.at("status").as_string(), "active");
    EXPECT_EQ(back.at("job").at("approvalStatus").as_string(), "changes_requested");
    EXPECT_EQ(back.at("job").at("reviewNote").as_string(), "Add the photos");
    // trail refers into back, so it must not be used once back is assigned again further down.
    const auto& trail = back.at("job").at("auditTrail").as_array();
    ASSERT_EQ(trail.size(), 2u);
    EXPECT_EQ(trail[1].at("action").as_string(), "changes_requested");
    EXPECT_EQ(trail[1].at("actorEmail").as_string(), ana.email);

    // Submitted again (his copy still carries the old trail entry only once) and approved.
    ASSERT_EQ(push(id, mine, "archived").status, 200);
    ASSERT_EQ(review(ana, id, "approved").status, 200);
    back = record(bo, id);
    EXPECT_EQ(back.at("status").as_string(), "archived");
    EXPECT_EQ(back.at("job").at("approvalStatus").as_string(), "approved");
    EXPECT_EQ(back.at("job").at("approvedByEmail").as_string(), ana.email);
    // The three entries are submitted, changes_requested and approved. Replacing the trail with
    // bo's copy would have left two, and appending his copy without comparing would have made
    // four.
    EXPECT_EQ(back.at("job").at("auditTrail").as_array().size(), 3u);

    // A declined offer takes no more work.
    const std::string other = "shared-job-1700000000000003";
    ASSERT_EQ(sendJob(ana, bo.email, sentJob(other)).status, 200);
    ASSERT_EQ(patch(bo, {{"id", other}, {"offerStatus", "declined"}}).status, 200);
    EXPECT_EQ(record(ana, other).at("offerStatus").as_string(), "declined");
    // push() also claims that the offer was accepted, so this shows that a declined offer cannot
    // be reopened that way either.
    EXPECT_EQ(push(other, sentJob(other), "active").status, 409);
}

TEST_F(SharedJobs, EvidenceIsStoredForEitherPartyUpToFiftyMegabytes) {
    const std::string id = "shared-job-1700000000000004";
    ASSERT_EQ(sendJob(ana, bo.email, sentJob(id)).status, 200);
    const Reply stored = evidence(bo, id, "JPEG bytes");
    ASSERT_EQ(stored.status, 200) << stored.raw;
    EXPECT_EQ(evidence(ana, id, "more").status, 200);
    // As with the answers to an offer, an outsider gets 404, the same as for an unknown job id,
    // while a party with the wrong token gets 403.
    EXPECT_EQ(evidence(cy, id, "x").status, 404);
    EXPECT_EQ(evidence(bo, id, "x", ana.personalToken).status, 403);
    EXPECT_EQ(evidence(bo, "shared-job-none", "x").status, 404);
    // Two files can carry the same created_at, so rowid settles their order. The expected sizes
    // are the lengths of the contents: 10 for "JPEG bytes" and 4 for "more".
    EXPECT_EQ(sqlValues("SELECT field_key || '|' || file_name || '|' || size || '|' || uploader_email FROM "
                        "shared_job_files ORDER BY created_at, rowid"),
              "tpl:section:photo|ladder.jpg|10|" + bo.email + "\ntpl:section:photo|ladder.jpg|4|" +
                  ana.email + "\n");
    // Only the accepted files' bytes are kept, in the service's own blob folder.
    const auto blobs = [&] {
        std::size_t count = 0;
        for (const auto& entry : std::filesystem::directory_iterator(dataDir() / "team-files"))
            count += entry.is_regular_file();
        return count;
    };
    // The three refused uploads left no file behind.
    EXPECT_EQ(blobs(), 2u);

    // One byte over the limit is refused as it arrives.
    const std::string head =
        evidenceBody({{"jobId", id}, {"token", bo.personalToken}, {"fieldKey", "k"}}, "big.bin", "", false);
    const std::string closing = "\r\n--" + kBoundary + "--\r\n";
    // 50 * 1024 * 1024 is 52428800, and one more byte makes the file too large.
    const std::size_t fileBytes = 52428801;
    const int fd = rawsock::connectFrom(service_->port());
    // This has to come before the thread is started, because leaving the test with a thread not
    // yet joined would terminate the program.
    ASSERT_GE(fd, 0);
    const std::string request =
        "POST /api/shared-job-files HTTP/1.1\r\nHost: x\r\nX-Brelt-Email: " + bo.email +
        "\r\nX-Brelt-Token: " + bo.personalToken +
        "\r\nContent-Type: multipart/form-data; boundary=" + kBoundary +
        "\r\nContent-Length: " + std::to_string(head.size() + fileBytes + closing.size()) + "\r\n\r\n";
    // Sending runs in its own thread because the service may answer before it has taken the whole
    // body. A single thread could be stuck in send() while the reply waits to be read.
    std::thread sender([&] {
        if (!rawsock::sendAll(fd, request + head)) return;
        const std::string block(1 << 20, 'z');
        // The file goes out as 50 blocks of 1048576 bytes and a last one of a single byte. A
        // failed send just ends the thread, since the service may close the connection midway.
        for (std::size_t sent = 0; sent < fileBytes; sent += block.size())
            if (!rawsock::sendAll(fd, block.substr(0, std::min(block.size(), fileBytes - sent)))) return;
        rawsock::sendAll(fd, closing);
    });
    const std::string reply = rawsock::readUntilClose(fd, 20000);
    ::shutdown(fd, SHUT_RDWR);
    // The shutdown above makes a send() that is still blocked fail, so this cannot hang. The
    // socket is closed only afterwards because the thread uses it until it ends.
    sender.join();
    ::close(fd);
    EXPECT_EQ(rawsock::statusOf(reply), 413) << reply.substr(0, 200);
    EXPECT_NE(reply.find("Evidence files are limited to 50 MB."), std::string::npos);
    // What had arrived of the large file must be gone from the folder again, and no row may point
    // to it.
    EXPECT_EQ(blobs(), 2u);
    EXPECT_EQ(sqlValues("SELECT COUNT(*) FROM shared_job_files"), "2\n");
}

TEST_F(SharedJobs, DeletingTheContactDeletesItsSharedJobsAndTheirEvidence) {
    const std::string id = "shared-job-1700000000000009";
    ASSERT_EQ(sendJob(ana, bo.email, sentJob(id)).status, 200);
    ASSERT_EQ(evidence(ana, id, "photo bytes").status, 200);
    const auto blobs = [&] {
        std::size_t count = 0;
        std::error_code ec;
        // With an error code, a folder that does not exist counts as holding no files instead of
        // throwing.
        for (const auto& entry : std::filesystem::directory_iterator(dataDir() / "team-files", ec))
            count += entry.is_regular_file() ? 1 : 0;
        return count;
    };
    // Makes sure there is a file to lose, as the zero at the end would otherwise prove nothing.
    ASSERT_EQ(blobs(), 1u);

    // Only the contact is deleted by this call; the job, its file row and its bytes have to go
    // with it.
    ASSERT_EQ(call(ana, "DELETE", "/api/team-workspaces" + contactPair(kContactOwnerToken)).status, 200);
    EXPECT_EQ(sqlValues("SELECT COUNT(*) FROM shared_jobs"), "0\n");
    EXPECT_EQ(sqlValues("SELECT COUNT(*) FROM shared_job_files"), "0\n");
    EXPECT_EQ(blobs(), 0u);
    // bo did not delete anything himself, yet his list must still be answered normally and come
    // back empty.
    const Reply listed = list(bo);
    ASSERT_EQ(listed.status, 200);
    EXPECT_TRUE(listed.body.at("jobs").as_array().empty());
}
