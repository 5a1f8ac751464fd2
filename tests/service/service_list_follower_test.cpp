#include <gtest/gtest.h>

#include "service/http_error.h"
#include "service/service_list_follower.h"
#include "support/coro.h"

#include <QMap>

namespace json = boost::json;

namespace {

// Pages as a service would send them, looked up by the query the follower asks with.
struct ScriptedPages {
    QMap<QString, ServiceListPage> byQuery;
    QStringList asked;

    ServiceListFollower::FetchPage fetch() {
        return [this](QString query) -> QCoro::Task<ServiceListPage> {
            asked << query;
            if (!byQuery.contains(query)) throw HttpError(QStringLiteral("No such page: ") + query);
            co_return byQuery.value(query);
        };
    }
};

ServiceListPage page(const char* itemsJson, QByteArray token, QByteArray next = {}, QByteArray removed = {},
                     bool full = false) {
    ServiceListPage p;
    p.body["items"] = json::parse(itemsJson);
    p.body["permissionsVersion"] = 3;
    p.changeToken = std::move(token);
    p.nextCursor = std::move(next);
    p.removed = std::move(removed);
    p.full = full;
    return p;
}

QString ids(const ServiceListFollower& follower) {
    QStringList out;
    for (const json::value& item : follower.items())
        out << QString::fromStdString(std::string(item.at("id").as_string()));
    return out.join(',');
}

bool refresh(ServiceListFollower& follower, ScriptedPages& pages) {
    return brelt::test::await(follower.refresh(pages.fetch()));
}

TEST(ServiceListFollower, AWholeWalkThenChangesLandWhereAWholeReadPutsThem) {
    struct Case {
        ServiceListFollower::Order order;
        const char* first;   // newest page
        const char* second;  // older page
        const char* changes;
        QByteArray removed;
        QString walked;
        QString merged;
    } cases[] = {
        // Messages: oldest first inside a page, pages newest first; new ones at the end, an edit in place.
        {ServiceListFollower::Order::OldestFirst, R"([{"id":"c"},{"id":"d"}])", R"([{"id":"a"},{"id":"b"}])",
         R"([{"id":"b","body":"edited"},{"id":"e"}])", "c", "a,b,c,d", "a,b,d,e"},
        // The feed: newest first; a new item goes to the front.
        {ServiceListFollower::Order::NewestFirst, R"([{"id":"d"},{"id":"c"}])", R"([{"id":"b"},{"id":"a"}])",
         R"([{"id":"e"},{"id":"a","status":"read"}])", "", "d,c,b,a", "e,d,c,b,a"},
        // Jobs: the most recently saved first; a saved job moves to the front.
        {ServiceListFollower::Order::SavedFirst, R"([{"id":"d"},{"id":"c"}])", R"([{"id":"b"},{"id":"a"}])",
         R"([{"id":"b"}])", "d", "d,c,b,a", "b,c,a"},
    };
    for (const Case& c : cases) {
        ScriptedPages pages;
        pages.byQuery["limit=500"] = page(c.first, "t1", "older");
        pages.byQuery["limit=500&cursor=older"] = page(c.second, "t-ignored");
        ServiceListFollower follower("items", c.order);
        EXPECT_TRUE(refresh(follower, pages));
        EXPECT_EQ(ids(follower), c.walked);
        EXPECT_EQ(follower.whole().at("permissionsVersion").as_int64(), 3);

        // The token kept is the first page's: it covers what changed during the walk.
        pages.byQuery["limit=500&since=t1"] = page(c.changes, "t2", {}, c.removed);
        EXPECT_TRUE(refresh(follower, pages));
        EXPECT_EQ(ids(follower), c.merged);

        // Nothing new: nothing changes, and the next read asks from the newer token.
        pages.byQuery["limit=500&since=t2"] = page("[]", "t2");
        EXPECT_FALSE(refresh(follower, pages));
        EXPECT_EQ(ids(follower), c.merged);
        EXPECT_EQ(pages.asked.last(), "limit=500&since=t2");
    }
}

TEST(ServiceListFollower, AnUnchangedPhotoStaysAndAFullAnswerReplacesTheList) {
    ScriptedPages pages;
    pages.byQuery["limit=500"] =
        page(R"([{"id":"m1","avatarVersion":2,"avatarData":"PHOTO"},{"id":"m2","avatarVersion":0}])", "t1");
    ServiceListFollower follower("items", ServiceListFollower::Order::OldestFirst);
    refresh(follower, pages);

    // The member's name changed, not the photo: the reply leaves the photo out.
    pages.byQuery["limit=500&since=t1"] = page(R"([{"id":"m1","name":"Ada","avatarVersion":2}])", "t2");
    EXPECT_TRUE(refresh(follower, pages));
    EXPECT_EQ(follower.items()[0].at("avatarData").as_string(), "PHOTO");
    EXPECT_EQ(follower.items()[0].at("name").as_string(), "Ada");

    // A new photo version without data drops the old photo rather than showing a stale one.
    pages.byQuery["limit=500&since=t2"] = page(R"([{"id":"m1","avatarVersion":3}])", "t3");
    refresh(follower, pages);
    EXPECT_FALSE(follower.items()[0].as_object().contains("avatarData"));

    // The service could not tell the difference: the full first page (and the pages after it)
    // replace what was held.
    pages.byQuery["limit=500&since=t3"] = page(R"([{"id":"m9"}])", "t9", "p2", {}, true);
    pages.byQuery["limit=500&cursor=p2"] = page(R"([{"id":"m8"}])", "-");
    EXPECT_TRUE(refresh(follower, pages));
    EXPECT_EQ(ids(follower), "m8,m9");
}

TEST(ServiceListFollower, AFailedReadKeepsTheListAndTheNextReadsItWhole) {
    ScriptedPages pages;
    pages.byQuery["limit=500"] = page(R"([{"id":"a"}])", "t1", "p2");
    ServiceListFollower follower("items", ServiceListFollower::Order::OldestFirst);
    // The second page cannot be read: nothing of the half walk is kept.
    EXPECT_THROW(refresh(follower, pages), HttpError);
    EXPECT_FALSE(follower.hasRead());
    pages.byQuery["limit=500&cursor=p2"] = page(R"([{"id":"z"}])", "-");
    refresh(follower, pages);
    EXPECT_EQ(ids(follower), "z,a");

    // A token the service refuses: the list stays, and the next refresh walks it whole.
    EXPECT_THROW(refresh(follower, pages), HttpError);
    EXPECT_EQ(ids(follower), "z,a");
    pages.byQuery["limit=500"] = page(R"([{"id":"b"}])", "t5");
    refresh(follower, pages);
    EXPECT_EQ(ids(follower), "b");
}

}  // namespace
