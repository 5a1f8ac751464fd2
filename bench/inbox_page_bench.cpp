// What the Inbox page costs on a large inbox, against an empty Inbox plus one plain parse of
// the same activity items (reading each item's id, kind, title and body from its JSON): the
// least a page that shows them could do.
//
//   first build  the page state follows a state with N activity items and builds its rows
//   new item     one item more arrives: the list grows by one inserted row (no reset)
//
// Goal: the first build at most 2x (empty page + plain parse). Usage: inbox_page_bench [ITEMS]
// (default 5000).

#include <QCoreApplication>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>

#include "inbox/inbox_screen_state.h"
#include "state/app_state.h"
#include "support/state_seed.h"

#include <boost/json.hpp>

namespace json = boost::json;

namespace {

double timed(const std::function<void()>& work, int runs = 10) {
    double best = 1e300;
    for (int i = 0; i < runs; ++i) {
        const auto start = std::chrono::steady_clock::now();
        work();
        const auto end = std::chrono::steady_clock::now();
        best = std::min(best, std::chrono::duration<double, std::micro>(end - start).count());
    }
    return best;
}

json::object item(int i) {
    const RecordTime at = RecordTime::fromUtc(2026, 1, 5, 9) + std::chrono::minutes(i);
    return json::object{
        {"id", QStringLiteral("item-%1").arg(i).toStdString()},
        {"kind", i % 3 ? "service_notice" : "team_update"},
        {"title", QStringLiteral("Update %1 for the north site").arg(i).toStdString()},
        {"body", "The schedule for next week changed; check the shared calendar before Monday."},
        {"status", i % 2 ? "read" : "unread"},
        {"createdAt", at.toIso().toStdString()}};
}

json::array items(int count) {
    json::array out;
    for (int i = 0; i < count; ++i) out.emplace_back(item(i));
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int count = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5000;

    PellivaneState empty;
    StateSeed::setProfile(empty, QStringLiteral("Morgan Reyes"), QStringLiteral("morgan@example.com"));
    PellivaneState full;
    StateSeed::setProfile(full, QStringLiteral("Morgan Reyes"), QStringLiteral("morgan@example.com"));
    const json::array feed = items(count);
    StateSeed::load(full, {{"inboxItems", feed}});

    const double emptyBuild = timed([&] {
        InboxScreenState page;
        page.setState(&empty);
    });
    const std::string text = json::serialize(feed);
    volatile qsizetype sink = 0;
    const double parse = timed([&] {
        const json::value parsed = json::parse(text);
        for (const json::value& v : parsed.as_array()) {
            const json::object& o = v.as_object();
            sink = sink + o.at("id").as_string().size() + o.at("kind").as_string().size() +
                   o.at("title").as_string().size() + o.at("body").as_string().size();
        }
    });
    const double fullBuild = timed([&] {
        InboxScreenState page;
        page.setState(&full);
        sink = sink + page.rows()->count();
    });

    InboxScreenState page;
    page.setState(&full);
    long long resets = 0, inserts = 0;
    QObject::connect(page.rows(), &QAbstractItemModel::modelReset, [&] { ++resets; });
    QObject::connect(page.rows(), &QAbstractItemModel::rowsInserted, [&] { ++inserts; });
    json::array grown = feed;
    grown.emplace_back(item(count));
    const auto start = std::chrono::steady_clock::now();
    StateSeed::load(full, {{"inboxItems", grown}}, Change::Inbox);
    const double newItem =
        std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();

    std::printf("%d activity items, %d rows\n", count, page.rows()->count());
    std::printf("empty page          %9.1f us\n", emptyBuild);
    std::printf("plain parse         %9.1f us\n", parse);
    std::printf("first build         %9.1f us   ratio %.2f (goal <= 2)\n", fullBuild,
                fullBuild / (emptyBuild + parse));
    std::printf("new item            %9.1f us   %lld inserted, %lld resets\n", newItem, inserts, resets);
    return 0;
}
