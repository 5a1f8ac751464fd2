// The activity feed on the service: each person reads only their own items, newest first and
// a page at a time; acknowledgements are idempotent; the stored items stay within their bound.

#include <gtest/gtest.h>

#include "team_fixture.h"

namespace {

class InboxFeed : public TeamServiceTest {
protected:
    std::string deliver(const std::string& email, const std::string& kind,
                        const std::string& title = "Update") {
        const Reply reply =
            post("/api/test/activity",
                 {{"recipientEmail", email}, {"kind", kind}, {"title", title}, {"body", "b"}});
        EXPECT_EQ(reply.status, 200) << reply.raw;
        return reply.text("id");
    }
    Reply feed(const TeamCaller& caller, const std::string& email, const std::string& token) {
        return call(caller, "GET", "/api/inbox?" + query("email", email) + "&" + query("token", token));
    }
    Reply feed(const TeamCaller& caller) { return feed(caller, caller.email, caller.personalToken); }
    Reply acknowledge(const TeamCaller& caller, const std::string& id) {
        return call(caller, "PATCH", "/api/inbox",
                    {{"email", caller.email}, {"token", caller.personalToken}, {"id", id}});
    }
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
    EXPECT_EQ(field(mine, "title"), (std::vector<std::string>{"Second", "First"}));
    EXPECT_EQ(field(mine, "status"), (std::vector<std::string>{"unread", "unread"}));
    EXPECT_TRUE(mine.body.at("items").as_array()[0].as_object().at("createdAt").is_int64());

    // Another person's address or a token other than the caller's opens nothing.
    EXPECT_EQ(feed(ana, bo.email, ana.personalToken).status, 403);
    EXPECT_EQ(feed(ana, ana.email, bo.personalToken).status, 403);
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
    EXPECT_EQ(acknowledge(ana, "bad\nid").status, 400);
    EXPECT_EQ(field(feed(ana), "status"), (std::vector<std::string>{"unread", "read"}));
    EXPECT_EQ(field(feed(bo), "status"), (std::vector<std::string>{"unread"}));
    EXPECT_EQ(
        call(ana, "PATCH", "/api/inbox", {{"email", bo.email}, {"token", ana.personalToken}, {"id", second}})
            .status,
        403);
}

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

    const Reply page = feed(ana);
    ASSERT_EQ(page.body.at("items").as_array().size(), 500u);
    EXPECT_EQ(field(page, "title")[1], std::string(200, 'x'));
}
