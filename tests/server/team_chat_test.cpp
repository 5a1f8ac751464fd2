/*
 * Sends conversation and message requests to the team service as callers of different standing,
 * and checks the status, the error text and what later listings show. The fixture's helpers build
 * the requests and the tests judge the replies. Each test calls buildTeam before its first
 * request, because the requests are made in the name of that team's people. Steps within a test
 * share one stored state, so expected statuses, counts and list orders depend on the steps before
 * them.
 */
#include <gtest/gtest.h>

#include <array>
#include <functional>

#include "team_fixture.h"

namespace {

class TeamChat : public TeamServiceTest {
protected:
    // The creator address is a fixed one that no listing is expected to give back: the server has
    // to record the caller instead. The access test relies on this, comparing createdByEmail with
    // the address of whoever sent the POST.
    static boost::json::object channel(const std::string& id, const std::string& name,
                                       boost::json::array members = {}, bool isPrivate = false) {
        return {{"id", id},
                {"name", name},
                {"createdByEmail", "someone-else@example.com"},
                {"memberEmails", std::move(members)},
                {"isPrivate", isPrivate}};
    }

    // Takes any JSON value rather than an object, so that malformed records can be sent too. POST
    // creates and PATCH changes, with the same body for both.
    Reply writeChannel(const TeamCaller& c, const std::string& method, const boost::json::value& record) {
        return call(c, method, "/api/team-channels",
                    {{"workspaceId", kTeamId}, {"token", c.teamToken}, {"channel", record}});
    }

    Reply deleteChannel(const TeamCaller& c, const std::string& id) {
        return call(c, "DELETE", "/api/team-channels" + pair(c) + "&" + query("id", id));
    }

    // An omitted messageId or replyTo still travels as an empty string, and the server has to
    // accept that as a plain message. The author address is the caller's own.
    Reply postMessage(const TeamCaller& c, const std::string& channelId, const std::string& text,
                      const std::string& messageId = {}, const std::string& replyTo = {}) {
        return call(c, "POST", "/api/team-messages",
                    {{"workspaceId", kTeamId},
                     {"token", c.teamToken},
                     {"authorName", "Someone"},
                     {"authorEmail", c.email},
                     {"body", text},
                     {"channelId", channelId},
                     {"replyTo", replyTo},
                     {"messageId", messageId}});
    }

    std::vector<std::string> channelIds(const TeamCaller& c) {
        std::vector<std::string> ids;
        // The reply is kept in a local because the loop reads references into its body. A reply
        // without "channels" makes at() throw, so a refused listing cannot pass for an empty one.
        const Reply reply = call(c, "GET", "/api/team-channels" + pair(c));
        for (const auto& entry : reply.body.at("channels").as_array())
            ids.emplace_back(entry.as_object().at("id").as_string().c_str());
        return ids;
    }

    // The request names no conversation, so the result spans all those the caller may read, in the
    // server's order. This is what lets a test see which messages are hidden from someone.
    std::vector<std::string> messageBodies(const TeamCaller& c) {
        std::vector<std::string> bodies;
        const Reply reply = call(c, "GET", "/api/team-messages" + pair(c));
        for (const auto& entry : reply.body.at("messages").as_array())
            bodies.emplace_back(entry.as_object().at("body").as_string().c_str());
        return bodies;
    }
};

using Strings = std::vector<std::string>;

TEST_F(TeamChat, ConversationWritesAreCheckedForEveryCaller) {
    buildTeam();
    using Statuses = std::array<int, 6>;  // owner, admin, member, invited, removed, outsider
    struct Row {
        const char* what;
        std::function<Reply(const TeamCaller&)> request;
        // Matched by index with everyone(), so the columns must keep that function's order.
        Statuses expected;
    };
    // Deriving the id from the address gives each caller a separate conversation, and lets a row
    // aim at another person's with own(member).
    const auto own = [](const TeamCaller& c) { return "channel-" + c.email; };
    // Rows run top to bottom against the same store, and callers run left to right. In "delete the
    // member's" the owner goes first and succeeds, so the administrator and the member then get
    // 404 for something already gone. The "general" rows expect 400 even from outsiders, so the
    // reserved id must be refused before membership is considered.
    const std::vector<Row> rows = {
        {"create",
         [&](const TeamCaller& c) { return writeChannel(c, "POST", channel(own(c), "Yard")); },
         {200, 200, 200, 403, 403, 403}},
        {"rename own",
         [&](const TeamCaller& c) { return writeChannel(c, "PATCH", channel(own(c), "Gate")); },
         {200, 200, 200, 403, 403, 403}},
        // Only the creator or the owner manage a conversation; administrators get no extra right.
        {"rename the member's",
         [&](const TeamCaller& c) { return writeChannel(c, "PATCH", channel(own(member), "Renamed")); },
         {200, 403, 200, 403, 403, 403}},
        {"delete the member's",
         [&](const TeamCaller& c) { return deleteChannel(c, own(member)); },
         {200, 404, 404, 403, 403, 403}},
        {"create general",
         [&](const TeamCaller& c) { return writeChannel(c, "POST", channel("general", "G")); },
         {400, 400, 400, 400, 400, 400}},
        {"change general",
         [&](const TeamCaller& c) { return writeChannel(c, "PATCH", channel("general", "G")); },
         {400, 400, 400, 400, 400, 400}},
        {"delete general",
         [&](const TeamCaller& c) { return deleteChannel(c, "general"); },
         {400, 400, 400, 400, 400, 400}},
    };
    for (const auto& row : rows) {
        const auto callers = everyone();
        for (std::size_t i = 0; i < callers.size(); ++i) {
            const Reply reply = row.request(*callers[i].second);
            EXPECT_EQ(reply.status, row.expected[i])
                << row.what << " by " << callers[i].first << ": " << reply.raw;
        }
    }
    // The owner's conversation is team-wide, so the administrator can see it and is told the
    // reason. One that is hidden from the caller answers 404 instead, as the private conversation
    // test shows.
    EXPECT_EQ(writeChannel(admin, "PATCH", channel(own(owner), "x")).error(),
              "Only the creator or owner can manage this conversation.");
    EXPECT_EQ(deleteChannel(admin, own(owner)).error(),
              "Only the creator or owner can delete this conversation.");
    EXPECT_EQ(writeChannel(admin, "PATCH", channel("channel-nowhere", "x")).error(),
              "This conversation is no longer available.");
    // The creator is whoever created it, and a change keeps it; the changed one moves to the end.
    const Reply list = call(owner, "GET", "/api/team-channels" + pair(owner));
    const auto& channels = list.body.at("channels").as_array();
    // The member's conversation was deleted by the rows above. The "rename own" row moved each one
    // to the end in turn, owner first and administrator second, which leaves the owner's ahead of
    // the administrator's.
    ASSERT_EQ(channels.size(), 2u);
    EXPECT_EQ(channels[0].as_object().at("id").as_string(), own(owner));
    EXPECT_EQ(channels[0].as_object().at("name").as_string(), "Gate");
    EXPECT_EQ(channels[0].as_object().at("createdByEmail").as_string(), owner.email);
    EXPECT_EQ(channels[1].as_object().at("id").as_string(), own(admin));
    EXPECT_EQ(channels[1].as_object().at("createdByEmail").as_string(), admin.email);
    // Sending the same name again still counts as a change, so the order turns from owner, admin
    // to admin, owner.
    ASSERT_EQ(writeChannel(owner, "PATCH", channel(own(owner), "Gate")).status, 200);
    EXPECT_EQ(channelIds(owner), (Strings{own(admin), own(owner)}));
    // Creating with an id already in use is a conflict and does not overwrite the record.
    EXPECT_EQ(writeChannel(owner, "POST", channel(own(owner), "Again")).status, 409);
}

TEST_F(TeamChat, ConversationRecordsAreCheckedAsTheAppReadsThem) {
    buildTeam();
    struct Case {
        const char* what;
        boost::json::value record;
        int status;
        // Null means that only the status is checked.
        const char* error;
    };
    // The refused cases can share the id "c1" because none of them may leave a record behind. The
    // accepted ones use "c2" and "c3", which the listing below relies on.
    const Case cases[] = {
        {"not a map", boost::json::array{}, 400, nullptr},
        {"no id", {{"name", "Yard"}}, 400, nullptr},
        {"numeric name", {{"id", "c1"}, {"name", 5}}, 400, nullptr},
        {"blank name", channel("c1", "   "), 400, "Enter a conversation name."},
        {"participants not a list",
         {{"id", "c1"}, {"name", "Yard"}, {"memberEmails", "cy@example.com"}},
         400,
         nullptr},
        {"participant not text", channel("c1", "Yard", {1}, true), 400, nullptr},
        {"invited participant", channel("c1", "Yard", {member.email, invited.email}, true), 400,
         "Private conversations can only include active team members."},
        {"removed participant", channel("c1", "Yard", {removed.email}, true), 400,
         "Private conversations can only include active team members."},
        {"outsider", channel("c1", "Yard", {outsider.email}, true), 400,
         "Private conversations can only include active team members."},
        // An invited person on a team-wide conversation is no participant list at all.
        {"team-wide ignores the list", channel("c2", "Yard", {invited.email}), 200, nullptr},
        {"owner and members, any case", channel("c3", "Yard", {"  ANA@example.com ", member.email}, true),
         200, nullptr},
    };
    for (const auto& c : cases) {
        const Reply reply = writeChannel(member, "POST", c.record);
        EXPECT_EQ(reply.status, c.status) << c.what << ": " << reply.raw;
        if (c.error) {
            EXPECT_EQ(reply.error(), c.error) << c.what;
        }
    }
    const Reply list = call(member, "GET", "/api/team-channels" + pair(member));
    const auto& channels = list.body.at("channels").as_array();
    // Only "c2" and "c3" were stored, in the order they were sent.
    ASSERT_EQ(channels.size(), 2u);
    EXPECT_EQ(channels[0].as_object().at("memberEmails").as_array().size(), 0u);
    EXPECT_EQ(channels[1].as_object().at("memberEmails"), (boost::json::array{owner.email, member.email}));
}

TEST_F(TeamChat, APrivateConversationReachesOnlyItsPeopleAndTheOwner) {
    buildTeam();
    // The owner is not among the participants, so whatever the owner sees below comes from
    // ownership alone.
    ASSERT_EQ(writeChannel(member, "POST", channel("site-a", "Site A", {member.email}, true)).status, 200);
    ASSERT_EQ(writeChannel(member, "POST", channel("yard", "Yard")).status, 200);
    ASSERT_EQ(postMessage(member, "site-a", "Private note").status, 200);
    ASSERT_EQ(postMessage(member, "yard", "Open note").status, 200);
    ASSERT_EQ(postMessage(admin, "general", "Hello all").status, 200);

    EXPECT_EQ(channelIds(member), (Strings{"site-a", "yard"}));
    EXPECT_EQ(channelIds(owner), (Strings{"site-a", "yard"}));
    EXPECT_EQ(channelIds(admin), (Strings{"yard"}));
    EXPECT_EQ(messageBodies(owner), (Strings{"Private note", "Open note", "Hello all"}));
    EXPECT_EQ(messageBodies(admin), (Strings{"Open note", "Hello all"}));

    // Posting to a hidden conversation answers 403, while changing or deleting it answers 404.
    const Reply refused = postMessage(admin, "site-a", "Let me in");
    EXPECT_EQ(refused.status, 403);
    EXPECT_EQ(refused.error(), "You cannot access this conversation.");
    EXPECT_EQ(postMessage(owner, "site-a", "Owner here").status, 200);
    // Someone outside it cannot change or delete it either; to them it is not there.
    EXPECT_EQ(writeChannel(admin, "PATCH", channel("site-a", "Mine now", {admin.email}, true)).status, 404);
    EXPECT_EQ(deleteChannel(admin, "site-a").status, 404);

    // Deleting takes the conversation's messages with it and leaves the others.
    ASSERT_EQ(deleteChannel(member, "site-a").status, 200);
    EXPECT_EQ(channelIds(owner), (Strings{"yard"}));
    // "Owner here" was posted to the same conversation, so it disappears along with "Private
    // note".
    EXPECT_EQ(messageBodies(owner), (Strings{"Open note", "Hello all"}));
    EXPECT_EQ(postMessage(member, "site-a", "Still there?").error(),
              "This conversation is no longer available.");
}

TEST_F(TeamChat, ARepeatedMessageIdStoresOneMessage) {
    buildTeam();
    const Reply first = postMessage(member, "general", "On site at nine", "message-1");
    ASSERT_EQ(first.status, 200) << first.raw;
    const auto& stored = first.body.at("message").as_object();
    // The client's messageId serves only to recognise a repeat; the stored message gets a
    // different id from the server.
    EXPECT_NE(stored.at("id").as_string(), "message-1");
    EXPECT_TRUE(stored.at("createdAt").is_int64());
    const Reply again = postMessage(member, "general", "On site at nine", "message-1");
    ASSERT_EQ(again.status, 200);
    // Comparing the whole message, creation time included, shows that the repeat returns the
    // stored record and not a new one.
    EXPECT_EQ(again.body.at("message"), first.body.at("message"));
    // The id is the author's own: another author may use the same one.
    ASSERT_EQ(postMessage(admin, "general", "Me too", "message-1").status, 200);
    // Three accepted posts leave two messages, since the member's second one was a repeat.
    EXPECT_EQ(messageBodies(owner), (Strings{"On site at nine", "Me too"}));

    EXPECT_EQ(postMessage(member, "general", std::string(20000, 'x'), "message-2").status, 200);
    // A line break inside the messageId is refused, although the text itself would be fine.
    EXPECT_EQ(postMessage(member, "general", "x", std::string("message\n3")).status, 400);
    // A reply names the id the server gave the first message, not the "message-1" its author
    // chose.
    EXPECT_EQ(
        postMessage(member, "general", "Answer", "message-4", stored.at("id").as_string().c_str()).status,
        200);
}

}  // namespace
