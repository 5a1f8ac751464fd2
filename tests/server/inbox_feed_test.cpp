// The activity feed on the service: each person reads only their own items, newest first and
// a page at a time; acknowledgements are idempotent; the stored items stay within their bound.

#include <gtest/gtest.h>

#include <set>

#include "core/activity_items.h"
#include "team_fixture.h"

namespace {

// Drives the activity inbox over its HTTP routes and checks what stays in the store. Items go in
// through a test route, through real team invitations or by plain SQL; people read and mark them
// through /api/inbox, and the inbox_items table is counted to see what was dropped. Three limits
// work together here: 1,000 items per recipient, separate bounds per sender and per team, and
// hourly rates per account. The feed lists the newest item first, so the order of deliveries
// decides the expected lists.
class InboxFeed : public TeamServiceTest {
protected:
    // Sends no senderEmail, so tests about a sender's share of the feed post their own bodies
    // instead of calling this. The returned id is what an acknowledgement needs.
    std::string deliver(const std::string& email, const std::string& kind,
                        const std::string& title = "Update") {
        const Reply reply =
            post("/api/test/activity",
                 {{"recipientEmail", email}, {"kind", kind}, {"title", title}, {"body", "b"}});
        // ASSERT_EQ cannot be used in a helper that returns a value, because it leaves the
        // function with a plain return. EXPECT_EQ records the failure and the test carries on with
        // whatever id the reply holds.
        EXPECT_EQ(reply.status, 200) << reply.raw;
        return reply.text("id");
    }
    // The caller signs the request, while email and token name the feed to open. Keeping them
    // apart lets a test pair one person's identity with another's address or token; the overload
    // below passes the caller's own pair.
    Reply feed(const TeamCaller& caller, const std::string& email, const std::string& token) {
        return call(caller, "GET", "/api/inbox?" + query("email", email) + "&" + query("token", token));
    }
    Reply feed(const TeamCaller& caller) { return feed(caller, caller.email, caller.personalToken); }
    // The id goes out as given, so a test can name someone else's item or a malformed id and judge
    // the reply by its status.
    Reply acknowledge(const TeamCaller& caller, const std::string& id) {
        return call(caller, "PATCH", "/api/inbox",
                    {{"email", caller.email}, {"token", caller.personalToken}, {"id", id}});
    }
    // Collects one string key from each item in feed order, so a whole column can be compared at
    // once. The boost::json accessors throw when the reply has another shape, such as an error
    // body without items, and gtest reports that as a failure.
    static std::vector<std::string> field(const Reply& reply, const char* key) {
        std::vector<std::string> out;
        for (const auto& item : reply.body.at("items").as_array())
            out.emplace_back(item.as_object().at(key).as_string());
        return out;
    }
};

}  // namespace

TEST_F(InboxFeed, EachPersonReadsAndAcknowledgesOnlyTheirOwnItems) {
    const TeamCaller ana = person("ana@example.com");
    const TeamCaller bo = person("bo@example.com");
    const std::string first = deliver(ana.email, "release", "First");
    const std::string second = deliver(ana.email, "release", "Second");
    const std::string hers = deliver(bo.email, "release", "Bo's");

    const Reply mine = feed(ana);
    ASSERT_EQ(mine.status, 200) << mine.raw;
    // Bo's item was delivered last of the three and must be absent, so this one comparison covers
    // both the filter by recipient and the order.
    EXPECT_EQ(field(mine, "title"), (std::vector<std::string>{"Second", "First"}));
    EXPECT_EQ(field(mine, "status"), (std::vector<std::string>{"unread", "unread"}));
    EXPECT_TRUE(mine.body.at("items").as_array()[0].as_object().at("createdAt").is_int64());

    // Another person's address or a token other than the caller's opens nothing.
    EXPECT_EQ(feed(ana, bo.email, ana.personalToken).status, 403);
    EXPECT_EQ(feed(ana, ana.email, bo.personalToken).status, 403);
    // The two requests above are signed by Ana and fail on the mismatch in the query, with 403.
    // Here the query is right but the identity headers pair Ana's address with Bo's token, so the
    // caller is not recognised at all and gets 401.
    EXPECT_EQ(send("GET", "/api/inbox?" + query("email", ana.email) + "&" + query("token", ana.personalToken),
                   {}, identity(ana.email, bo.personalToken))
                  .status,
              401);

    // Acknowledging twice, an unknown id or someone else's item all answer 200 and change
    // nothing but the caller's own item.
    EXPECT_EQ(acknowledge(ana, first).status, 200);
    EXPECT_EQ(acknowledge(ana, first).status, 200);
    EXPECT_EQ(acknowledge(ana, "activity-unknown").status, 200);
    EXPECT_EQ(acknowledge(ana, hers).status, 200);
    // An id with a line break is malformed rather than unknown, so it gets 400 where
    // "activity-unknown" got 200.
    EXPECT_EQ(acknowledge(ana, "bad\nid").status, 400);
    // "First" is the older item and so comes second in the list: it is read, while "Second" stays
    // unread.
    EXPECT_EQ(field(feed(ana), "status"), (std::vector<std::string>{"unread", "read"}));
    EXPECT_EQ(field(feed(bo), "status"), (std::vector<std::string>{"unread"}));
    // The id is one of Ana's own items and the token is hers; Bo's address alone is enough for the
    // refusal.
    EXPECT_EQ(
        call(ana, "PATCH", "/api/inbox", {{"email", bo.email}, {"token", ana.personalToken}, {"id", second}})
            .status,
        403);
}

// The seeded rows get created_at 1 to 1000, so age follows the number in the id and the feed
// starts exactly at its bound. Each delivery must push one item out: first old-10, the only read
// one, although nine unread items are older, then old-1.
TEST_F(InboxFeed, StoredItemsStayWithinTheirBoundOldestReadFirst) {
    const TeamCaller ana = person("ana@example.com");
    // 1,000 items already stored; the tenth is read.
    sql("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 1000) "
        "INSERT INTO inbox_items(id, recipient_email, kind, title, body, status, entity_id, sender_name, "
        "sender_email, payload_json, created_at) SELECT 'old-' || i, 'ana@example.com', 'release', 'Old ' || "
        "i, "
        "'', CASE WHEN i = 10 THEN 'read' ELSE 'unread' END, '', '', '', '{}', i FROM n");
    const std::string longTitle(300, 'x');
    deliver(ana.email, "release", longTitle + "\xC3\xA9");
    EXPECT_EQ(sqlValues("SELECT COUNT(*) FROM inbox_items WHERE recipient_email = 'ana@example.com'"),
              "1000\n");
    EXPECT_EQ(sqlValues("SELECT COUNT(*) FROM inbox_items WHERE id = 'old-10'"), "0\n");
    EXPECT_EQ(sqlValues("SELECT COUNT(*) FROM inbox_items WHERE id = 'old-1'"), "1\n");
    // With no read item left, the oldest unread one goes.
    deliver(ana.email, "release");
    EXPECT_EQ(sqlValues("SELECT COUNT(*) FROM inbox_items WHERE id = 'old-1'"), "0\n");

    // A page holds 500 of the 1,000 stored items. Index 0 is the "Update" delivered last, so the
    // long title sits at index 1, cut from 302 bytes to 200.
    const Reply page = feed(ana);
    ASSERT_EQ(page.body.at("items").as_array().size(), 500u);
    EXPECT_EQ(field(page, "title")[1], std::string(200, 'x'));
}

// When the feed is full, the sender with the most items gives way before read state and age are
// considered. The 999 seeded rows and one new item make 1,000; the second new item would make
// 1,001. The friend's four notes are read and older, but the crowd holds 995, so its oldest,
// old-5, goes.
TEST_F(InboxFeed, AFullFeedMakesRoomFromWhoeverSentTheMost) {
    const TeamCaller ana = person("ana@example.com");
    // Four read notes from a friend, oldest of all, beside 995 unread items from one crowd.
    sql("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 999) "
        "INSERT INTO inbox_items(id, recipient_email, kind, title, body, status, entity_id, sender_name, "
        "sender_email, payload_json, created_at) SELECT 'old-' || i, 'ana@example.com', 'contact_message', "
        "'Note', '', CASE WHEN i <= 4 THEN 'read' ELSE 'unread' END, '', '', CASE WHEN i <= 4 THEN "
        "'pal@example.com' ELSE 'crowd@example.com' END, '{}', i FROM n");
    const auto from = [&](const std::string& sender) {
        const Reply reply = post("/api/test/activity", {{"recipientEmail", ana.email},
                                                        {"kind", "contact_message"},
                                                        {"title", "New"},
                                                        {"senderEmail", sender}});
        EXPECT_EQ(reply.status, 200) << reply.raw;
    };
    // Gives the count as text with the line break that ends a row from sqlValues, hence
    // comparisons with strings such as "4\n".
    const auto count = [&](const std::string& sender) {
        return sqlValues(
            "SELECT COUNT(*) FROM inbox_items WHERE recipient_email = 'ana@example.com' AND "
            "sender_email = '" +
            sender + "'");
    };
    from("new@example.com");
    from("new@example.com");
    EXPECT_EQ(sqlValues("SELECT COUNT(*) FROM inbox_items WHERE recipient_email = 'ana@example.com'"),
              "1000\n");
    EXPECT_EQ(count("pal@example.com"), "4\n");
    EXPECT_EQ(count("new@example.com"), "2\n");
    EXPECT_EQ(sqlValues("SELECT COUNT(*) FROM inbox_items WHERE id = 'old-5'"), "0\n");
    // The crowd's next item brings it down to its own bound, oldest gone first.
    from("crowd@example.com");
    // The seeded rows were written past the service, so the crowd still stood at 994 here. Its
    // first item to come through the service is what cuts its share to kActivityPerSender.
    EXPECT_EQ(count("crowd@example.com"), std::to_string(service::kActivityPerSender) + "\n");
    EXPECT_EQ(sqlValues("SELECT COUNT(*) FROM inbox_items WHERE id = 'old-999'"), "1\n");
    EXPECT_EQ(count("pal@example.com"), "4\n");
}

TEST_F(InboxFeed, AcknowledgementsThatCannotBeReadAreRefusedAsSuch) {
    const TeamCaller ana = person("ana@example.com");
    const std::string item = deliver(ana.email, "release");
    // Starts from an acknowledgement that would succeed and replaces one value, so a refusal can
    // only be due to that value.
    const auto with = [&](const char* key, boost::json::value value) {
        boost::json::object body{{"email", ana.email}, {"token", ana.personalToken}, {"id", item}};
        body[key] = std::move(value);
        return boost::json::serialize(body);
    };
    const struct Case {
        const char* what;
        std::string body;
    } cases[] = {
        {"no body", ""},
        {"a body that is not JSON", "{\"email\": "},
        {"a list", "[]"},
        {"an object naming no one", "{}"},
        {"a number id", with("id", 5)},
        {"an object id", with("id", boost::json::object{{"id", item}})},
        {"a null id", with("id", nullptr)},
        {"no id",
         boost::json::serialize(boost::json::object{{"email", ana.email}, {"token", ana.personalToken}})},
        {"a number e-mail", with("email", 7)},
        {"a list token", with("token", boost::json::array{ana.personalToken})},
    };
    for (const auto& c : cases) {
        // The body goes out as raw text, unlike in acknowledge(), so an empty or broken one
        // reaches the service as written.
        const Reply reply = send("PATCH", "/api/inbox", c.body, as(ana));
        EXPECT_EQ(reply.status, 400) << c.what << ": " << reply.raw;
        EXPECT_TRUE(reply.error().ends_with(".")) << c.what << ": " << reply.raw;
        // A value of the wrong type is unreadable, not a mismatch: 7 as the e-mail must not be
        // answered as if it were another person's address.
        EXPECT_NE(reply.error(), "These activity items belong to another account.") << c.what;
    }
    // None of them marked anything; the well-formed acknowledgement still does.
    EXPECT_EQ(field(feed(ana), "status"), (std::vector<std::string>{"unread"}));
    EXPECT_EQ(acknowledge(ana, item).status, 200);
    EXPECT_EQ(field(feed(ana), "status"), (std::vector<std::string>{"read"}));
}

// Adds what a stranger needs to fill a feed with genuine invitations: a team of their own, then
// invitations from it. The rate limits count these calls too, so a test that sends many must raise
// them first.
class InboxFlood : public InboxFeed {
protected:
    Reply registerOwn(const TeamCaller& stranger, const std::string& teamId) {
        return call(stranger, "POST", "/api/team-workspaces",
                    {{"id", teamId},
                     {"ownerToken", kOwnerToken},
                     {"memberToken", kMemberToken},
                     {"name", "Urgent " + teamId},
                     {"description", ""},
                     {"ownerEmail", stranger.email}});
    }
    // Needs registerOwn() for the same stranger and team beforehand, since the token is the owner
    // token given there. The invitation code must belong to this very team; another team's code is
    // refused with 400.
    Reply inviteFrom(const TeamCaller& stranger, const std::string& teamId, const std::string& email) {
        return call(stranger, "POST", "/api/team-members",
                    {{"workspaceId", teamId},
                     {"token", kOwnerToken},
                     {"name", ""},
                     {"email", email},
                     {"role", "member"},
                     {"actorEmail", stranger.email},
                     {"actorToken", stranger.personalToken},
                     {"invitationCode", invitationCode(teamId)}});
    }
    // Reads a feed without any identity, so it also works for invited addresses that never signed
    // up. Unlike /api/inbox it is expected to list the newest item last, which the per-team test
    // relies on. The objects are copied because the reply ends with this function.
    std::vector<boost::json::object> stored(const std::string& email) {
        const Reply reply = send("GET", "/api/test/activity?" + query("email", email));
        std::vector<boost::json::object> items;
        for (const auto& item : reply.body.at("items").as_array()) items.push_back(item.as_object());
        return items;
    }
};

TEST_F(InboxFlood, AStrangersThousandInvitationsLeaveEveryoneElsesItems) {
    service::ServiceConfig config;
    // The loop below makes 1,001 teams and as many invitations, so both rates are set well above
    // that and leave the per-sender bound to do the trimming.
    config.invitationsPerHour = 5000;
    config.teamsPerHour = 5000;
    startService(config);
    buildTeam();
    // The invited person has read the real invitation but not answered it yet, and has read a
    // note from a friend.
    const auto real = stored(invited.email);
    // The test must stop here if the list is empty, because real[0] would then be undefined
    // behaviour.
    ASSERT_EQ(real.size(), 1u);
    ASSERT_EQ(real[0].at("kind").as_string(), "team_invite");
    const std::string realId(real[0].at("id").as_string());
    // Read items are the first to go under the oldest-read-first rule, so marking this one and the
    // note puts both in the weakest position before the flood.
    ASSERT_EQ(acknowledge(invited, realId).status, 200);
    const Reply note = post("/api/test/activity", {{"recipientEmail", invited.email},
                                                   {"kind", "contact_message"},
                                                   {"title", "Gus sent you a message"},
                                                   {"senderEmail", "gus@example.com"}});
    ASSERT_EQ(acknowledge(invited, note.text("id")).status, 200);

    // Counting from 0 to 1000 inclusive gives 1,001 rounds and makes team-flood-1000 the newest. A
    // new team each round keeps the per-team bound out of play.
    for (int i = 0; i <= 1000; ++i) {
        const std::string team = "team-flood-" + std::to_string(i);
        ASSERT_EQ(registerOwn(outsider, team).status, 200) << i;
        ASSERT_EQ(inviteFrom(outsider, team, invited.email).status, 200) << i;
    }

    std::set<std::string> ids;
    std::size_t strangers = 0;
    bool newestKept = false;
    for (const auto& item : stored(invited.email)) {
        // The id is noted before the sender is checked; after the continue, the real invitation
        // and the friend's note would never enter the set.
        ids.insert(std::string(item.at("id").as_string()));
        if (item.at("senderEmail").as_string() != outsider.email) continue;
        ++strangers;
        newestKept = newestKept || item.at("entityId").as_string() == "team-flood-1000";
    }
    EXPECT_TRUE(ids.contains(realId));
    EXPECT_TRUE(ids.contains(note.text("id")));
    // The stranger's own items gave way to each other, newest kept.
    EXPECT_EQ(strangers, std::size_t(service::kActivityPerSender));
    EXPECT_TRUE(newestKept);
    // The real invitation still opens the team.
    EXPECT_EQ(join(invited).status, 200);
}

TEST_F(InboxFlood, OneTeamKeepsItsOwnBoundInAFeedWhoeverSendsForIt) {
    buildTeam();
    // The owner and the administrator take turns inviting the same person again, each invitation
    // read before the next: only the team's newest items stay, the unread one among them.
    std::string last;
    // Even rounds belong to the owner and odd ones to the administrator, so each sends
    // kActivityPerTeam invitations here. Neither goes over the bound alone in this loop; the count
    // across both senders has to do the trimming.
    for (int i = 0; i < 2 * service::kActivityPerTeam; ++i) {
        ASSERT_EQ(invite(i % 2 ? admin : owner, invited.email).status, 200) << i;
        const auto items = stored(invited.email);
        ASSERT_FALSE(items.empty());
        last = std::string(items.back().at("id").as_string());
        // The last round skips the acknowledgement, which leaves the newest item unread for the
        // checks below.
        if (i + 1 < 2 * service::kActivityPerTeam) ASSERT_EQ(acknowledge(invited, last).status, 200);
    }
    const auto items = stored(invited.email);
    EXPECT_EQ(items.size(), std::size_t(service::kActivityPerTeam));
    EXPECT_EQ(std::string(items.back().at("id").as_string()), last);
    EXPECT_EQ(items.back().at("status").as_string(), "unread");
}

TEST_F(InboxFlood, InvitationsAndNewTeamsHaveARatePerAccount) {
    service::ServiceConfig config;
    config.invitationsPerHour = 3;
    config.teamsPerHour = 2;
    startService(config);
    const TeamCaller stranger = person("fa@example.com");
    ASSERT_EQ(registerOwn(stranger, "team-rate-1").status, 200);
    ASSERT_EQ(registerOwn(stranger, "team-rate-2").status, 200);
    // Registering the same team again is a retry, not another team.
    ASSERT_EQ(registerOwn(stranger, "team-rate-1").status, 200);
    // Two teams use up the allowance, and the repeat of team-rate-1 still passed at that point, so
    // it is the new id that gets 429. The next line shows that another account has an allowance of
    // its own.
    const Reply thirdTeam = registerOwn(stranger, "team-rate-3");
    EXPECT_EQ(thirdTeam.status, 429);
    EXPECT_EQ(thirdTeam.error(), "You have created too many teams. Please wait an hour and try again.");
    EXPECT_EQ(registerOwn(person("gi@example.com"), "team-rate-4").status, 200);

    // An invitation refused for another reason does not count.
    Reply wrongCode = call(stranger, "POST", "/api/team-members",
                           {{"workspaceId", "team-rate-1"},
                            {"token", kOwnerToken},
                            {"email", "p0@example.com"},
                            {"role", "member"},
                            {"actorEmail", stranger.email},
                            {"actorToken", stranger.personalToken},
                            {"invitationCode", invitationCode("team-rate-2")}});
    // If this refusal counted, the third invitation in the loop below would already get 429.
    ASSERT_EQ(wrongCode.status, 400);
    // The expression 1 + i % 2 picks teams 2, 1 and 2, so the limit of 3 is reached across two
    // teams: it follows the sending account, not the team.
    for (int i = 1; i <= 3; ++i)
        ASSERT_EQ(inviteFrom(stranger, "team-rate-" + std::to_string(1 + i % 2),
                             "p" + std::to_string(i) + "@example.com")
                      .status,
                  200)
            << i;
    const Reply fourth = inviteFrom(stranger, "team-rate-1", "p4@example.com");
    EXPECT_EQ(fourth.status, 429);
    EXPECT_EQ(fourth.error(), "You have sent too many team invitations. Please wait an hour and try again.");
    // The refused invitation leaves no item behind, while the last accepted one left exactly one.
    EXPECT_TRUE(stored("p4@example.com").empty());
    EXPECT_EQ(stored("p3@example.com").size(), 1u);
}
