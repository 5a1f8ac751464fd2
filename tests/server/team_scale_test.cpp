/*
 * Runs the team service under load and at its limits: long lists, large replies, uploads, quotas,
 * write rates, a blocked disk and slow senders. The lists share one protocol that many tests rely
 * on: a cursor leads to older pages, while a change token handed back as "since" yields only what
 * changed, with removed ids in a header and a mark when a whole page is sent instead. Tests
 * needing special limits restart the service with their own configuration after SetUp() has built
 * the team. Ordinary requests go through the HTTP client; tests that must send half a request or
 * pipeline several write to a raw socket.
 */
#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <csignal>
#include <filesystem>
#include <future>
#include <mutex>
#include <set>
#include <thread>

#include "core/store.h"
#include "raw_socket.h"
#include "team_fixture.h"

namespace {

// form() writes this boundary into the body and the callers name it in the Content-Type header;
// the two have to agree for the service to find the parts.
const std::string kBoundary = "scale-" + std::string(40, '4');

// Puts the ordinary fields first and the file last, so the service can know the team and the
// person before the first file byte arrives; the early-refusal tests depend on that order. Names
// and values are inserted unescaped, so they must not contain quotes or line breaks that would end
// a header early.
std::string form(const std::vector<std::pair<std::string, std::string>>& fields, const std::string& filename,
                 const std::string& content) {
    std::string body;
    for (const auto& [key, value] : fields)
        body += "--" + kBoundary + "\r\nContent-Disposition: form-data; name=\"" + key + "\"\r\n\r\n" +
                value + "\r\n";
    body += "--" + kBoundary + "\r\nContent-Disposition: form-data; name=\"file\"; filename=\"" + filename +
            "\"\r\nContent-Type: application/octet-stream\r\n\r\n" + content + "\r\n--" + kBoundary +
            "--\r\n";
    return body;
}

// A job as the app stores it.
boost::json::object job(const std::string& id, const std::string& title = "Ladder inspection") {
    return {{"id", id},
            {"title", title},
            {"description", "Check every ladder"},
            {"status", "ready"},
            {"dueDate", nullptr},
            {"origin", "team"},
            {"price", nullptr},
            {"priority", "normal"},
            {"counterpartyName", nullptr},
            {"counterpartyEmail", nullptr},
            {"sharedId", nullptr},
            {"syncToken", nullptr},
            {"offerStatus", nullptr},
            {"templateIds", boost::json::array{}},
            {"templateSnapshots", boost::json::array{}},
            {"values", boost::json::object{}},
            {"documentStarted", false},
            {"documentBody", ""},
            {"documentEditorData", boost::json::object{}},
            {"claimedBy", nullptr},
            {"claimedByEmail", nullptr},
            {"createdByName", nullptr},
            {"createdByEmail", nullptr},
            {"assigneeNames", boost::json::array{}},
            {"assigneeEmails", boost::json::array{}},
            {"teamId", nullptr},
            {"teamName", nullptr},
            {"createdAt", "2026-01-05T09:00:00.000"},
            {"updatedAt", "2026-01-05T09:00:00.000"},
            {"approvalStatus", "not_required"},
            {"completedAt", nullptr},
            {"completedByName", nullptr},
            {"completedByEmail", nullptr},
            {"completionNote", ""},
            {"approvedAt", nullptr},
            {"approvedByName", nullptr},
            {"approvedByEmail", nullptr},
            {"reviewNote", ""},
            {"auditTrail", boost::json::array{}}};
}

// Anything that is not a string, null included, reads as "", so a comparison fails with a message
// instead of throwing.
std::string text(const boost::json::value& value) {
    return value.is_string() ? std::string(value.as_string()) : std::string();
}

struct Listing {
    // Stays 0 when the request itself failed, which no HTTP reply can give.
    int status = 0;
    boost::json::object body;
    httplib::Headers headers;

    // An absent header and an empty one both read as "". The tests use this to ask whether there
    // is another page or whether the full-page mark is missing.
    std::string header(const char* name) const {
        const auto found = headers.find(name);
        return found == headers.end() ? std::string() : found->second;
    }
    // Throws if the key is missing, which is also the case after a failed request or a body that
    // is not a JSON object. Check the status first to get a readable failure.
    const boost::json::array& list(const char* key) const { return body.at(key).as_array(); }
};

// Counts the files in the folder of stored uploads, pieces included.
std::size_t storedFiles(const std::filesystem::path& dataDir) {
    std::size_t count = 0;
    // With an error code, a folder that does not exist yet gives an empty walk and a count of 0
    // instead of an exception.
    std::error_code ec;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dataDir / "team-files", ec)) {
        if (entry.is_regular_file()) ++count;
    }
    return count;
}

}  // namespace

class TeamScale : public TeamServiceTest {
protected:
    void SetUp() override {
        // A refused upload closes the connection while the client may still be writing.
        std::signal(SIGPIPE, SIG_IGN);
        // The base SetUp() has to come first, since buildTeam() already sends requests to the
        // service.
        TeamServiceTest::SetUp();
        buildTeam();
    }

    // The team from SetUp() is still there afterwards, so tests carry on with the same callers.
    // Read service_->port() after this call, as the tests below do, and not before it.
    void restart(service::ServiceConfig config) {
        startService(std::move(config));
        client_->set_read_timeout(60, 0);
    }

    Listing get(const TeamCaller& caller, const std::string& path) {
        Listing listing;
        auto result = client_->Get(path, as(caller));
        if (!result) {
            // Records the failure without ending the test and returns the listing with status 0,
            // so the caller's own status check decides whether to go on.
            ADD_FAILURE() << "GET " << path << " failed: " << httplib::to_string(result.error());
            return listing;
        }
        listing.status = result->status;
        listing.headers = result->headers;
        boost::system::error_code ec;
        auto value = boost::json::parse(result->body, ec);
        // A reply that is not a JSON object leaves body empty; status and headers are still
        // usable.
        if (!ec && value.is_object()) listing.body = value.as_object();
        return listing;
    }

    // Messages stored straight into the team, as a long-lived team would hold them.
    void seedMessages(int count, std::size_t bodySize = 20) {
        const std::string text(bodySize, 'm');
        // Goes around the HTTP route and therefore around its rate limit. The ids run from
        // seeded-0 to seeded-(count-1) with creation times one apart, so a higher number is a
        // newer message; the paging tests read positions straight from the ids. Needs owner to be
        // set, as it is the author of each row.
        service_->context().store().write([&](service::SqlConnection& db) {
            for (int i = 0; i < count; ++i) {
                db.exec(
                    "INSERT INTO team_messages(workspace_id, id, author_name, author_email, channel_id, "
                    "reply_to, body, created_at) VALUES(?, ?, 'Ana Lopez', ?, 'general', '', ?, ?)",
                    {std::string(kTeamId), "seeded-" + std::to_string(i), owner.email, text,
                     std::int64_t(1700000000000) + i});
            }
        });
    }

    Reply postMessage(const TeamCaller& caller, const std::string& text) {
        return call(caller, "POST", "/api/team-messages",
                    {{"workspaceId", kTeamId},
                     {"token", caller.teamToken},
                     {"authorEmail", caller.email},
                     {"body", text}});
    }

    // Saving an id that exists already is an update and answers 200 as well. Tests use that to
    // mark a job as changed and to spend the write allowance.
    Reply saveJob(const TeamCaller& caller, const std::string& id) {
        return call(caller, "POST", "/api/team-jobs",
                    {{"workspaceId", kTeamId},
                     {"token", caller.teamToken},
                     {"actorEmail", caller.email},
                     {"actorToken", caller.personalToken},
                     {"job", job(id)}});
    }

    // Sends the whole form at once through the client. The credentials appear twice, as headers
    // and as form fields. Tests that need to stop midway build the same request by hand on a raw
    // socket.
    Reply upload(const TeamCaller& c, const std::string& name, const std::string& content) {
        return send("POST", "/api/team-files",
                    form({{"workspaceId", kTeamId},
                          {"token", c.teamToken},
                          {"uploadedByName", "Uploader"},
                          {"uploadedByEmail", c.email},
                          {"actorEmail", c.email},
                          {"actorToken", c.personalToken}},
                         name, content),
                    {{"X-Brelt-Email", c.email},
                     {"X-Brelt-Token", c.personalToken},
                     {"Content-Type", "multipart/form-data; boundary=" + kBoundary}});
    }
};

TEST_F(TeamScale, APageWalkOverAHundredThousandMessagesGivesEachOnceAndARefreshOnlyWhatChanged) {
    seedMessages(100000);
    const std::string base = "/api/team-messages" + pair(member);

    // Without the new parameters: the newest 200, oldest first within the page, and more to come.
    const Listing first = get(member, base);
    ASSERT_EQ(first.status, 200);
    // The page holds 99800 to 99999, which is 200 messages, so the front is the oldest of the page
    // and not of the team.
    ASSERT_EQ(first.list("messages").size(), 200u);
    EXPECT_EQ(first.list("messages").back().at("id").as_string(), "seeded-99999");
    EXPECT_EQ(first.list("messages").front().at("id").as_string(), "seeded-99800");
    EXPECT_FALSE(first.header("X-Brelt-Next-Cursor").empty());
    // Taken before the walk and used after it, so the check for no changes also shows that reading
    // 100,000 messages does not count as a change.
    const std::string token = first.header("X-Brelt-Change-Token");
    ASSERT_FALSE(token.empty());

    std::set<std::string> seen;
    std::string cursor;
    // "~" stands for no page read yet, because the first page has nothing to be compared with.
    std::string previousOldest = "~";
    int pages = 0;
    for (;;) {
        const Listing page = get(member, base + "&limit=500" + (cursor.empty() ? "" : "&cursor=" + cursor));
        ASSERT_EQ(page.status, 200);
        ++pages;
        // Pages run newest to oldest, never overlapping.
        const auto& messages = page.list("messages");
        ASSERT_FALSE(messages.empty());
        // substr(7) skips "seeded-". The first page gives 99500 and 99999, so the next one has to
        // end below 99500.
        const auto oldest = std::stoi(std::string(messages.front().at("id").as_string()).substr(7));
        const auto newest = std::stoi(std::string(messages.back().at("id").as_string()).substr(7));
        EXPECT_LE(oldest, newest);
        if (previousOldest != "~") {
            EXPECT_LT(newest, std::stoi(previousOldest));
        }
        previousOldest = std::to_string(oldest);
        for (const auto& message : messages)
            EXPECT_TRUE(seen.insert(std::string(message.at("id").as_string())).second);
        // The last page, 0 to 499, must come without a cursor. If it carried one, a further
        // request would bring an empty page and fail the check above.
        cursor = page.header("X-Brelt-Next-Cursor");
        if (cursor.empty()) break;
    }
    // 100,000 messages at 500 a page. Together with the set, which takes each id once, this rules
    // out gaps as well as repeats.
    EXPECT_EQ(pages, 200);
    EXPECT_EQ(seen.size(), 100000u);

    // Nothing changed: an empty list of the same shape, never a full page.
    const Listing unchanged = get(member, base + "&since=" + token);
    ASSERT_EQ(unchanged.status, 200);
    EXPECT_TRUE(unchanged.list("messages").empty());
    EXPECT_TRUE(unchanged.header("X-Brelt-Full").empty());

    // One new message: the refresh reads that one and nothing else.
    ASSERT_EQ(postMessage(owner, "The scaffold is signed off.").status, 200);
    // Still uses the token from the very first page, so the answer covers everything since then,
    // and that is just the one new message.
    const Listing refreshed = get(member, base + "&since=" + token);
    ASSERT_EQ(refreshed.status, 200);
    ASSERT_EQ(refreshed.list("messages").size(), 1u);
    EXPECT_EQ(refreshed.list("messages")[0].at("body").as_string(), "The scaffold is signed off.");
    EXPECT_TRUE(refreshed.header("X-Brelt-Full").empty());
    EXPECT_NE(refreshed.header("X-Brelt-Change-Token"), token);
}

TEST_F(TeamScale, ARefreshNamesRemovedItemsAndFallsBackToAFullPageWhenItCannotSayWhatChanged) {
    for (const char* id : {"job-a", "job-b", "job-c"}) ASSERT_EQ(saveJob(owner, id).status, 200);
    const std::string base = "/api/team-jobs" + pair(member);
    // Taken once all three jobs exist, so their creation lies before the token and only the two
    // steps below count as changes.
    const std::string token = get(member, base).header("X-Brelt-Change-Token");

    ASSERT_EQ(call(owner, "DELETE",
                   "/api/team-jobs/job-b" + pair(owner) + "&" + query("actorEmail", owner.email) + "&" +
                       query("actorToken", owner.personalToken))
                  .status,
              200);
    ASSERT_EQ(saveJob(owner, "job-a").status, 200);
    const Listing changes = get(member, base + "&since=" + token);
    ASSERT_EQ(changes.status, 200);
    // job-c was not touched and must be missing here. job-a appears because it was saved again,
    // and job-b shows only as an id in the header since it has no content left to send.
    ASSERT_EQ(changes.list("jobs").size(), 1u);
    EXPECT_EQ(changes.list("jobs")[0].at("id").as_string(), "job-a");
    EXPECT_EQ(changes.header("X-Brelt-Removed"), "job-b");

    // More changed than a page holds: the whole first page, marked as such.
    const Listing tooMany = get(member, base + "&limit=1&since=t0");
    ASSERT_EQ(tooMany.status, 200);
    EXPECT_EQ(tooMany.header("X-Brelt-Full"), "1");
    EXPECT_EQ(tooMany.list("jobs").size(), 1u);
    EXPECT_FALSE(tooMany.header("X-Brelt-Next-Cursor").empty());

    // A token older than the kept removals is answered whole too.
    sql("UPDATE change_clock SET removal_floor = value");
    EXPECT_EQ(get(member, base + "&since=" + token).header("X-Brelt-Full"), "1");

    struct Case {
        const char* query;
    } refused[] = {{"&limit=0"},  {"&limit=ten"}, {"&cursor=t5"},         {"&cursor="},
                   {"&since=c5"}, {"&since=t-1"}, {"&cursor=c5&since=t5"}};
    for (const auto& c : refused) {
        const Listing listing = get(member, base + c.query);
        EXPECT_EQ(listing.status, 400) << c.query;
        // if_contains gives a null pointer when the key is absent, so this demands an error entry
        // in the refusal.
        EXPECT_FALSE(listing.body.if_contains("error") == nullptr) << c.query;
    }
    // A page larger than the maximum reads the maximum.
    EXPECT_EQ(get(member, base + "&limit=100000").status, 200);
}

TEST_F(TeamScale, ARefreshNamesOnlyTheRemovedMessagesTheReaderCouldRead) {
    const auto channel = [&](const std::string& id, boost::json::array people, bool isPrivate) {
        return call(member, "POST", "/api/team-channels",
                    {{"workspaceId", kTeamId},
                     {"token", member.teamToken},
                     {"channel",
                      {{"id", id},
                       {"name", id},
                       {"memberEmails", std::move(people)},
                       {"isPrivate", isPrivate}}}})
            .status;
    };
    // The private channel lists only the member, the public one lists nobody. The admin can
    // therefore read yard but not site-a, although the admin ranks above a member in the team.
    ASSERT_EQ(channel("site-a", {member.email}, true), 200);
    ASSERT_EQ(channel("yard", {}, false), 200);
    std::map<std::string, std::string> ids;
    for (const char* where : {"site-a", "yard"}) {
        const Reply posted = call(member, "POST", "/api/team-messages",
                                  {{"workspaceId", kTeamId},
                                   {"token", member.teamToken},
                                   {"authorEmail", member.email},
                                   {"body", std::string("Note in ") + where},
                                   {"channelId", where}});
        ASSERT_EQ(posted.status, 200) << posted.raw;
        ids[where] = std::string(posted.body.at("message").at("id").as_string());
    }
    std::map<std::string, std::string> tokens;
    // Each reader needs a token from before the deletion, because a refresh names only what went
    // away after it. Tokens are kept by address, as each comes from that reader's own view of the
    // list.
    for (const TeamCaller* reader : {&owner, &member, &admin})
        tokens[reader->email] =
            get(*reader, "/api/team-messages" + pair(*reader)).header("X-Brelt-Change-Token");
    for (const char* where : {"site-a", "yard"})
        ASSERT_EQ(call(owner, "DELETE", "/api/team-channels" + pair(owner) + "&" + query("id", where)).status,
                  200);

    // The people of the private conversation (and the owner) learn both went; anyone else only
    // of the one they could read.
    const std::string both = ids["site-a"] + "," + ids["yard"];
    const std::pair<const TeamCaller*, std::string> expected[] = {
        {&owner, both}, {&member, both}, {&admin, ids["yard"]}};
    // Both lists are split at the commas and sorted before comparing, so the order of ids in the
    // header does not matter. For the admin the expected text holds a single id; a site-a id in
    // the reply would reveal that a hidden message had existed.
    for (const auto& [reader, removed] : expected) {
        const Listing changes =
            get(*reader, "/api/team-messages" + pair(*reader) + "&since=" + tokens[reader->email]);
        ASSERT_EQ(changes.status, 200) << reader->email;
        EXPECT_TRUE(changes.header("X-Brelt-Full").empty()) << reader->email;
        std::vector<std::string> named;
        std::stringstream list(changes.header("X-Brelt-Removed"));
        for (std::string id; std::getline(list, id, ',');) named.push_back(id);
        // Sorting keeps duplicates, so an id named twice would still fail the comparison.
        std::sort(named.begin(), named.end());
        std::vector<std::string> wanted;
        std::stringstream want(removed);
        for (std::string id; std::getline(want, id, ',');) wanted.push_back(id);
        std::sort(wanted.begin(), wanted.end());
        EXPECT_EQ(named, wanted) << reader->email;
    }
}

TEST_F(TeamScale, EveryListAndTheFeedsArePagedWithTheirShapeKept) {
    for (int i = 0; i < 3; ++i) ASSERT_EQ(saveJob(owner, "job-" + std::to_string(i)).status, 200);
    struct Case {
        std::string path;
        const char* key;
    } cases[] = {
        {"/api/team-messages" + pair(member), "messages"},
        {"/api/team-jobs" + pair(member), "jobs"},
        {"/api/team-files" + pair(member), "files"},
        {"/api/team-channels" + pair(member), "channels"},
        {"/api/team-schedule" + pair(member), "sessions"},
        {"/api/team-members" + pair(member), "members"},
        {"/api/shared-jobs?" + query("email", member.email) + "&" + query("token", member.personalToken),
         "jobs"},
        {"/api/inbox?" + query("email", member.email) + "&" + query("token", member.personalToken), "items"},
    };
    for (const auto& c : cases) {
        const Listing listing = get(member, c.path + "&limit=1");
        ASSERT_EQ(listing.status, 200) << c.path;
        EXPECT_TRUE(listing.body.at(c.key).is_array()) << c.path;
        // At most one, not exactly one: nothing has been uploaded or scheduled here, and an empty
        // list must still have its array and its change token.
        EXPECT_LE(listing.list(c.key).size(), 1u) << c.path;
        EXPECT_FALSE(listing.header("X-Brelt-Change-Token").empty()) << c.path;
        // The token stands for the state of the whole list and not for the page just read. With
        // three jobs and a page of one, two have not been sent, and the refresh must still come
        // back empty.
        const Listing changes = get(member, c.path + "&since=" + listing.header("X-Brelt-Change-Token"));
        EXPECT_EQ(changes.status, 200) << c.path;
        EXPECT_TRUE(changes.list(c.key).empty()) << c.path;
    }
    // Six members and three jobs walk in pages of one.
    const Listing members = get(member, "/api/team-members" + pair(member) + "&limit=2");
    // Two full pages of two mean at least four members are listed. The older page must start with
    // someone else, or the cursor would not have moved.
    EXPECT_EQ(members.list("members").size(), 2u);
    const Listing older = get(member, "/api/team-members" + pair(member) +
                                          "&limit=2&cursor=" + members.header("X-Brelt-Next-Cursor"));
    EXPECT_EQ(older.list("members").size(), 2u);
    EXPECT_NE(text(older.list("members")[0].at("email")), text(members.list("members")[0].at("email")));
}

TEST_F(TeamScale, AMemberPhotoTravelsOnlyWhenItsVersionChanged) {
    const std::string photo =
        "data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNk";
    const auto setPhoto = [&](const TeamCaller& who, const std::string& data) {
        return call(who, "POST", "/api/team-avatar",
                    {{"workspaceId", kTeamId}, {"token", who.teamToken}, {"avatarData", data}});
    };
    ASSERT_EQ(setPhoto(admin, photo).status, 200);
    const std::string base = "/api/team-members" + pair(member);
    const Listing whole = get(member, base);
    ASSERT_EQ(whole.status, 200);
    // Stays 0 if the admin is not found in the loop, and the check after it then fails; the loop
    // alone would pass silently.
    std::int64_t version = 0;
    for (const auto& m : whole.list("members")) {
        if (text(m.at("email")) != admin.email) continue;
        EXPECT_EQ(text(m.at("profile").at("avatarData")), photo);
        version = m.at("avatarVersion").as_int64();
    }
    EXPECT_GT(version, 0);
    const std::string token = whole.header("X-Brelt-Change-Token");

    // The admin's role changes, the photo does not: the member comes without its photo.
    ASSERT_EQ(call(owner, "PATCH", "/api/team-members",
                   {{"workspaceId", kTeamId},
                    {"token", kOwnerToken},
                    {"email", admin.email},
                    {"role", "member"},
                    {"actorEmail", owner.email},
                    {"actorToken", owner.personalToken}})
                  .status,
              200);
    // Only the admin's row changed, so only that row is listed. The photo is left out, but its
    // version is still sent and equals the earlier one, which tells the reader that the photo
    // already held is current.
    const Listing roleOnly = get(member, base + "&since=" + token);
    ASSERT_EQ(roleOnly.list("members").size(), 1u);
    const auto& changed = roleOnly.list("members")[0].as_object();
    EXPECT_EQ(text(changed.at("role")), "member");
    EXPECT_FALSE(changed.at("profile").as_object().contains("avatarData"));
    EXPECT_EQ(changed.at("avatarVersion").as_int64(), version);

    // A new photo travels, with a newer version.
    ASSERT_EQ(setPhoto(admin, photo + "AAAA").status, 200);
    // Continues from the token of the role-only refresh, so the role change is behind it and the
    // new photo is the only thing left to report. The admin is a plain member by now and can still
    // set their own photo.
    const Listing newPhoto = get(member, base + "&since=" + roleOnly.header("X-Brelt-Change-Token"));
    ASSERT_EQ(newPhoto.list("members").size(), 1u);
    EXPECT_EQ(text(newPhoto.list("members")[0].at("profile").at("avatarData")), photo + "AAAA");
    EXPECT_GT(newPhoto.list("members")[0].at("avatarVersion").as_int64(), version);
}

TEST_F(TeamScale, ReadersOfTheLargestPagesDoNotHoldUpOtherRequests) {
    // 2,000 messages of 20,000 characters: each page of 500 is a 10 MB reply.
    seedMessages(2000, 20000);
    std::mutex mutex;
    std::vector<std::string> finished;
    const auto record = [&](const std::string& what) {
        // Eight readers and the test itself add to the list, so the order of entries is the order
        // in which they take this lock.
        std::lock_guard lock(mutex);
        finished.push_back(what);
    };
    const int port = service_->port();
    std::vector<std::thread> readers;
    std::atomic<int> started{0};
    for (int i = 0; i < 8; ++i) {
        readers.emplace_back([&, i] {
            httplib::Client client("127.0.0.1", port);
            client.set_read_timeout(60, 0);
            // Counted just before the request goes out. The wait below therefore ensures that all
            // eight threads are at that point, not that the service has received their requests.
            ++started;
            const auto result = client.Get(
                "/api/team-messages" + pair(member) + "&limit=500&cursor=c" + std::to_string(2100 + i),
                as(member));
            EXPECT_TRUE(result && result->status == 200);
            record("list");
        });
    }
    while (started < 8) std::this_thread::yield();
    httplib::Client client("127.0.0.1", port);
    // The session does not exist, so this is a small request with a small refusal. Only the
    // arrival of a reply matters here, not its status.
    const auto me = client.Get("/api/auth/me", {{"Authorization", "Bearer none"}});
    ASSERT_TRUE(me);
    record("me");
    for (auto& reader : readers) reader.join();
    ASSERT_EQ(finished.size(), 9u);
    // /me was answered before the last of the big readers.
    EXPECT_NE(finished.back(), "me");
}

TEST_F(TeamScale, LargePagesKeepTheirFramingOnAConnectionThatGoesOnBeingUsed) {
    // 10 MB pages: more than a connection takes at once, so each is sent in more than one go.
    seedMessages(1000, 20000);
    std::string identity;
    for (const auto& [name, value] : as(member)) identity += name + ": " + value + "\r\n";
    const std::string page = "/api/team-messages" + pair(member) + "&limit=500";
    const int fd = rawsock::connectFrom(service_->port());
    // Pipelined, so each reply must end exactly where its length says for the next to be read.
    rawsock::sendAll(fd, "GET " + page + " HTTP/1.1\r\nHost: x\r\n" + identity + "\r\n" +
                             "GET /api/auth/me HTTP/1.1\r\nHost: x\r\nAuthorization: Bearer none\r\n\r\n" +
                             "GET " + page + "&cursor=c501 HTTP/1.1\r\nHost: x\r\n" + identity + "\r\n" +
                             "HEAD " + page + " HTTP/1.1\r\nHost: x\r\nConnection: close\r\n" + identity +
                             "\r\n");
    // Holds the bytes read beyond the end of one reply. The same buffer must go into each
    // following call, or the start of the next reply would be lost.
    std::string buffer;
    const std::string first = rawsock::readReply(fd, 30000, buffer);
    ASSERT_EQ(rawsock::statusOf(first), 200) << first.substr(0, 300);
    const auto newest = boost::json::parse(rawsock::bodyOf(first)).at("messages").as_array();
    ASSERT_EQ(newest.size(), 500u);
    EXPECT_EQ(newest.back().at("id").as_string(), "seeded-999");
    // The replies come back in the order of the requests, so this is the one for /me. The refusal
    // must leave the connection open for the two requests behind it.
    EXPECT_EQ(rawsock::statusOf(rawsock::readReply(fd, 30000, buffer)), 401);
    const std::string second = rawsock::readReply(fd, 30000, buffer);
    ASSERT_EQ(rawsock::statusOf(second), 200) << second.substr(0, 300);
    const auto older = boost::json::parse(rawsock::bodyOf(second)).at("messages").as_array();
    ASSERT_EQ(older.size(), 500u);
    // The cursor c501 means older than position 501. seeded-499 is the 500th message, so it is the
    // newest on this page, directly below seeded-500, the oldest on the first.
    EXPECT_EQ(older.back().at("id").as_string(), "seeded-499");
    // A HEAD names the length of the page it does not send, and the connection then closes.
    bool closed = false;
    // The buffer may already contain the beginning of this last reply, so it goes in front of what
    // is still to be read.
    const std::string head = buffer + rawsock::readUntilClose(fd, 30000, &closed);
    ::close(fd);
    EXPECT_TRUE(closed);
    EXPECT_EQ(rawsock::statusOf(head), 200) << head.substr(0, 300);
    EXPECT_EQ(rawsock::bodyOf(head), "");
    // The HEAD asks for the same page as the first request and nothing was written in between, so
    // the first body's size is the length to expect.
    EXPECT_NE(head.find("Content-Length: " + std::to_string(rawsock::bodyOf(first).size()) + "\r\n"),
              std::string::npos)
        << head;
}

TEST_F(TeamScale, AnUploadIsJudgedBeforeItsFirstByteIsStored) {
    // Compared with a later count instead of with 0, so the check does not depend on what the
    // service put there at startup.
    const std::size_t before = storedFiles(dataDir());
    // Someone in no team, with the team's leaked member token, declares 20 MB and sends the
    // first 256 KB of the file: the refusal comes without waiting for the rest, and nothing of
    // it was written.
    const std::string body = form({{"workspaceId", kTeamId},
                                   {"token", outsider.teamToken},
                                   {"uploadedByEmail", outsider.email},
                                   {"actorEmail", outsider.email},
                                   {"actorToken", outsider.personalToken}},
                                  "plan.pdf", std::string(20 * 1000 * 1000, 'x'));
    const int fd = rawsock::connectFrom(service_->port());
    // Content-Length announces the whole body while only 262,144 bytes follow. A service that
    // waited for the rest would send no answer, and the status check below would fail. The
    // outsider's personal token is genuine, so the 403 comes from not being on the team and not
    // from a failed login.
    ASSERT_TRUE(rawsock::sendAll(fd, "POST /api/team-files HTTP/1.1\r\nHost: x\r\nX-Brelt-Email: " +
                                         outsider.email + "\r\nX-Brelt-Token: " + outsider.personalToken +
                                         "\r\nContent-Type: multipart/form-data; boundary=" + kBoundary +
                                         "\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" +
                                         body.substr(0, 256 * 1024)));
    const std::string refused = rawsock::readReply(fd, 10000);
    ::close(fd);
    EXPECT_EQ(rawsock::statusOf(refused), 403);
    EXPECT_NE(refused.find("\"error\""), std::string::npos);
    // Counted over all files in the folder, so a partly written piece left behind would show up as
    // well.
    EXPECT_EQ(storedFiles(dataDir()), before);
    const Reply stored = upload(member, "\xE2\x80\xAEgpj.exe", "abc");
    ASSERT_EQ(stored.status, 200) << stored.raw;
    // Characters that reorder the text around them do not survive in the name.
    EXPECT_EQ(text(stored.body.at("file").at("name")), "gpj.exe");
}

TEST_F(TeamScale, AnUploadPastTheTeamsRoomIsRefusedBeforeItsFileIsSent) {
    // A team of 100 MB already holds 80 MB (another member's files, so the uploader's own
    // allowance is untouched); a 50 MB upload declares its length and sends its fields and the
    // start of its file part, then waits: the refusal must come from what was declared.
    service::ServiceConfig config;
    config.teamQuotaBytes = 100LL * 1000 * 1000;
    restart(config);
    // The row claims 80,000,000 bytes but has no stored file behind it, so usage has to be counted
    // from the table and not from the disk.
    sql("INSERT INTO team_files(workspace_id, id, name, kind, parent_id, size, content_type, "
        "uploaded_by_name, "
        "uploaded_by_email, owner_locked, blob_id, created_at, updated_at) VALUES('" +
        std::string(kTeamId) + "', 'file-held', 'held.bin', 'file', NULL, 80000000, '', 'Ana', '" +
        owner.email + "', 0, NULL, 1, 1)");
    const std::size_t before = storedFiles(dataDir());
    const std::string body = form({{"workspaceId", kTeamId},
                                   {"token", member.teamToken},
                                   {"uploadedByName", "Uploader"},
                                   {"uploadedByEmail", member.email},
                                   {"actorEmail", member.email},
                                   {"actorToken", member.personalToken}},
                                  "survey.mp4", std::string(50LL * 1000 * 1000, 'v'));
    const std::string filePart = "application/octet-stream\r\n\r\n";
    // Points just past the blank line that ends the file part's headers. What is sent stops there,
    // so not one byte of the 50 MB has left when the answer must come: 80 MB held and 50 MB
    // declared make 130 MB, over the 100 MB allowed.
    const std::size_t fileStart = body.find(filePart) + filePart.size();
    const int fd = rawsock::connectFrom(service_->port());
    ASSERT_TRUE(rawsock::sendAll(fd, "POST /api/team-files HTTP/1.1\r\nHost: x\r\nX-Brelt-Email: " +
                                         member.email + "\r\nX-Brelt-Token: " + member.personalToken +
                                         "\r\nContent-Type: multipart/form-data; boundary=" + kBoundary +
                                         "\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" +
                                         body.substr(0, fileStart)));
    const std::string refused = rawsock::readReply(fd, 10000);
    ::close(fd);
    EXPECT_EQ(rawsock::statusOf(refused), 507) << refused.substr(0, 300);
    EXPECT_NE(rawsock::bodyOf(refused).find("This team's storage is full"), std::string::npos) << refused;
    EXPECT_EQ(storedFiles(dataDir()), before);
    // What still fits goes in.
    EXPECT_EQ(upload(member, "notes.txt", std::string(1000, 'n')).status, 200);
}

TEST_F(TeamScale, StorageQuotasRefuseWithASentence) {
    struct Case {
        std::int64_t teamQuota;
        std::int64_t accountQuota;
        // In each case one limit is 1 MB and the other 100 MB, so only the small one can be
        // reached, and the sentence has to name that one.
        const char* words;
    } cases[] = {{1000 * 1000, 100LL * 1000 * 1000, "team"}, {100LL * 1000 * 1000, 1000 * 1000, "account"}};
    for (const auto& c : cases) {
        service::ServiceConfig config;
        config.teamQuotaBytes = c.teamQuota;
        config.accountQuotaBytes = c.accountQuota;
        restart(config);
        // Sets the usage back to 0 for the second case. Otherwise the 600,004 bytes of the first
        // would still count for the same member, and first.bin would already exceed the account
        // limit.
        sql("DELETE FROM team_files");
        const std::string content(600 * 1000, 'q');
        ASSERT_EQ(upload(member, "first.bin", content).status, 200);
        // 600,000 and 600,000 bytes make 1,200,000, over the limit of 1,000,000. The refused file
        // must not count: with the four bytes of small.bin the total is 600,004 and fits.
        const Reply full = upload(member, "second.bin", content);
        EXPECT_EQ(full.status, 507) << c.words;
        EXPECT_NE(full.error().find(c.words), std::string::npos) << full.error();
        // A file that still fits goes in.
        EXPECT_EQ(upload(member, "small.bin", "tiny").status, 200) << c.words;
    }
}

TEST_F(TeamScale, WritesPastTheirRateAreRefusedWith429) {
    service::ServiceConfig config;
    // Small limits let the test reach them with a few quick calls, which have to fall within the
    // same minute.
    config.messagesPerMinute = 3;
    config.jobWritesPerMinute = 2;
    restart(config);
    for (int i = 0; i < 3; ++i) ASSERT_EQ(postMessage(member, "note " + std::to_string(i)).status, 200);
    const Reply tooFast = postMessage(member, "one more");
    EXPECT_EQ(tooFast.status, 429);
    EXPECT_FALSE(tooFast.error().empty());
    // Another member's rate is their own.
    EXPECT_EQ(postMessage(admin, "hello").status, 200);

    ASSERT_EQ(saveJob(owner, "job-1").status, 200);
    ASSERT_EQ(saveJob(owner, "job-1").status, 200);
    // The third save of the same unchanged job. The limit counts writes and not jobs, so repeating
    // one id uses up the allowance of two.
    const Reply tooManySaves = saveJob(owner, "job-1");
    EXPECT_EQ(tooManySaves.status, 429);
    EXPECT_FALSE(tooManySaves.error().empty());
}

TEST_F(TeamScale, AFrozenDiskHoldsUpOnlyTheUploads) {
    std::mutex mutex;
    std::condition_variable changed;
    bool frozen = true;
    int waiting = 0;
    service::ServiceConfig config;
    // Holds whoever calls it until frozen is cleared. Waiting on the condition releases the mutex,
    // which lets the second upload get in and be counted while the first is stuck.
    config.diskGate = [&] {
        std::unique_lock lock(mutex);
        ++waiting;
        // One condition variable serves both directions: the test waits for arrivals, the uploads
        // wait for release. That is why everyone is woken and each wait checks its own condition
        // again.
        changed.notify_all();
        changed.wait(lock, [&] { return !frozen; });
    };
    restart(config);
    const int port = service_->port();
    std::vector<std::future<int>> uploads;
    for (int i = 0; i < 2; ++i) {
        // Each upload needs a thread and a client of its own, since its request does not return
        // until the gate opens.
        uploads.push_back(std::async(std::launch::async, [&, i] {
            httplib::Client client("127.0.0.1", port);
            client.set_read_timeout(60, 0);
            const auto result = client.Post(
                "/api/team-files", {{"X-Brelt-Email", member.email}, {"X-Brelt-Token", member.personalToken}},
                form({{"workspaceId", kTeamId},
                      {"token", member.teamToken},
                      {"uploadedByEmail", member.email},
                      {"actorEmail", member.email},
                      {"actorToken", member.personalToken}},
                     "upload-" + std::to_string(i) + ".bin", std::string(300000, 'z')),
                "multipart/form-data; boundary=" + kBoundary);
            // -1 marks a request without any reply, so it cannot be mistaken for an HTTP status.
            return result ? result->status : -1;
        }));
    }
    {
        std::unique_lock lock(mutex);
        // No call leaves the gate while frozen is true, so a count of two means two are held at
        // the same moment. The requests below must not be sent earlier, or they would prove
        // nothing.
        ASSERT_TRUE(changed.wait_for(lock, std::chrono::seconds(20), [&] { return waiting >= 2; }));
    }
    // Both uploads are stuck on the disk; everything else is answered.
    EXPECT_EQ(send("GET", "/api/no-such-path", {}, as(member)).status, 404);
    EXPECT_EQ(get(member, "/api/team-messages" + pair(member)).status, 200);
    EXPECT_EQ(postMessage(member, "Still here.").status, 200);
    {
        // Changed under the mutex, so that an upload between checking the flag and going to sleep
        // cannot miss the wake-up.
        std::lock_guard lock(mutex);
        frozen = false;
    }
    changed.notify_all();
    // The held uploads must finish normally once the disk moves again, not merely be let go.
    for (auto& upload : uploads) EXPECT_EQ(upload.get(), 200);
}

TEST_F(TeamScale, ABrokenFormIsRefusedWith400AndASentenceAndLogged) {
    std::mutex mutex;
    std::vector<std::string> lines;
    service::ServiceConfig config;
    config.log = [&](const std::string& line) {
        // The service calls this from its own threads, so the list is only touched under the lock,
        // including the check at the end while the service is still running.
        std::lock_guard lock(mutex);
        lines.push_back(line);
    };
    restart(config);
    const std::string fields = "--" + kBoundary +
                               "\r\nContent-Disposition: form-data; name=\"workspaceId\"\r\n\r\n" + kTeamId +
                               "\r\n";
    // The four bodies break at different places: right after the first boundary, after a complete
    // field, inside a header block, and before any boundary. The sender is a genuine member each
    // time, so the refusal is about the form.
    for (const std::string& body : {"--" + kBoundary + "-f", fields + "--" + kBoundary + "-f\r\n",
                                    "--" + kBoundary + "\r\nno header end", std::string("garbage")}) {
        const Reply reply = send("POST", "/api/team-files", body,
                                 {{"X-Brelt-Email", member.email},
                                  {"X-Brelt-Token", member.personalToken},
                                  {"Content-Type", "multipart/form-data; boundary=" + kBoundary}});
        EXPECT_EQ(reply.status, 400) << body;
        EXPECT_FALSE(reply.error().empty()) << body;
    }
    std::lock_guard lock(mutex);
    // One line that names the path is enough; the check does not ask for a line per body.
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const std::string& line) {
        return line.find("/api/team-files") != std::string::npos;
    }));
}

TEST_F(TeamScale, DeletingALargeTeamRemovesEverythingItHeld) {
    seedMessages(20000);
    ASSERT_EQ(upload(member, "kept.bin", "bytes").status, 200);
    // The owner's token in the query is enough here; no actor fields are sent.
    ASSERT_EQ(call(owner, "DELETE", "/api/team-workspaces" + pair(owner)).status, 200);
    // The whole table can be counted because this test has only one team. The checks follow the
    // reply without a pause, so rows and stored files have to be gone by the time the DELETE is
    // answered. sqlValues ends a row with a line break, hence "0\n".
    EXPECT_EQ(sqlValues("SELECT COUNT(*) FROM team_messages"), "0\n");
    EXPECT_EQ(sqlValues("SELECT COUNT(*) FROM team_files"), "0\n");
    EXPECT_EQ(storedFiles(dataDir()), 0u);
    // A deleted team's contents leave no change log behind.
    EXPECT_EQ(
        sqlValues("SELECT COUNT(*) FROM list_removals WHERE scope = 'messages:" + std::string(kTeamId) + "'"),
        "0\n");
}

TEST_F(TeamScale, AnUploadIsTimedByItsProgressNotByItsTotalTime) {
    service::ServiceConfig config;
    // At least 2 KB a second, judged over windows of one second.
    config.uploadMinRate = 2 * 1024;
    config.uploadRateWindow = std::chrono::seconds(1);
    restart(config);
    const std::string body = form({{"workspaceId", kTeamId},
                                   {"token", member.teamToken},
                                   {"uploadedByEmail", member.email},
                                   {"actorEmail", member.email},
                                   {"actorToken", member.personalToken}},
                                  "slow.bin", std::string(40 * 1024, 's'));
    const std::string head = "POST /api/team-files HTTP/1.1\r\nHost: x\r\nX-Brelt-Email: " + member.email +
                             "\r\nX-Brelt-Token: " + member.personalToken +
                             "\r\nContent-Type: multipart/form-data; boundary=" + kBoundary +
                             "\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n";

    // Four windows' time at five times the least pace: answered, however long it took.
    const int steady = rawsock::connectFrom(service_->port());
    ASSERT_TRUE(rawsock::sendAll(steady, head));
    // A little over 40 pieces of 1,024 bytes, 100 ms apart, take more than 4 seconds at about 10
    // KB a second. A limit of one window on the whole upload would cut it off.
    for (std::size_t at = 0; at < body.size(); at += 1024) {
        ASSERT_TRUE(rawsock::sendAll(steady, body.substr(at, 1024)));
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    EXPECT_EQ(rawsock::statusOf(rawsock::readReply(steady, 10000)), 200);
    ::close(steady);

    // Half the body, then nothing: closed once a window passes without its share.
    const int stalled = rawsock::connectFrom(service_->port());
    // The first half, some 20 KB, arrives at once. Averaged from the start, that would satisfy 2
    // KB a second for about ten seconds, so only a check of each window notices the silence soon.
    ASSERT_TRUE(rawsock::sendAll(stalled, head + body.substr(0, body.size() / 2)));
    bool closed = false;
    const std::string reply = rawsock::readUntilClose(stalled, 10000, &closed);
    EXPECT_TRUE(closed);
    // 0 means that no status line was received: the connection is closed without an answer.
    EXPECT_EQ(rawsock::statusOf(reply), 0);
    ::close(stalled);
}
