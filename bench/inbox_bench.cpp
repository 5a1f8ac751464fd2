// The unified inbox on a large workspace, each measure against its floor in the same run:
// the build of the whole list against one linear pass that reads every record's id into a hash
// set (goal: at most 3x), and an idle refresh against a real `brelt-service`: the longest the
// UI thread is held during it (goal: under 16 ms) and the workspace writes it makes (goal:
// none). The argument scales the feed (5,000 items by default, with 500 history records, 200
// requests and 100 conversations of five messages each).

#include "inbox/inbox_entries.h"
#include "inbox/inbox_state.h"
#include "records/json_read.h"
#include "state/app_state.h"
#include "support/coro.h"
#include "support/state_seed.h"
#include "support/two_accounts.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

namespace json = boost::json;

namespace {

// Goes through std::function for the build and its floor alike, so the cost of the indirect call
// falls on both sides of the ratio.
double micros(const std::function<void()>& run) {
    QElapsedTimer clock;
    clock.start();
    run();
    return double(clock.nsecsElapsed()) / 1000.0;
}

// The times are medians in microseconds. The ratio is the median of the per-round ratios, so it
// need not equal run divided by floor.
struct Timing {
    double run;
    double floor;
    double ratio;
};
// Each round times the run and then its floor back to back, so a slow spell of the machine tends
// to hit both. With rounds (10, 5), (30, 10) and (20, 4) the ratios are 2, 3 and 5 and their
// median is 3, while the medians 20 and 5 would give 4.
Timing timeAgainstFloor(const std::function<void()>& run, const std::function<void()>& floor,
                        int rounds = 21) {
    std::vector<double> runs, floors, ratios;
    for (int i = 0; i < rounds; ++i) {
        const double r = micros(run);
        const double f = micros(floor);
        runs.push_back(r);
        floors.push_back(f);
        ratios.push_back(r / f);
    }
    // Sorts the vector in place, so the pairing between rounds is lost afterwards; the ratios must
    // already be stored by then. Of 21 values it takes index 10, the middle one; an even count
    // would give the upper of the two middle values. It needs at least one round.
    const auto median = [](std::vector<double>& values) {
        std::sort(values.begin(), values.end());
        return values[values.size() / 2];
    };
    return {median(runs), median(floors), median(ratios)};
}

// The order matters: workspace() picks by i % 6 and gives an invitation code to index 4,
// team_invite. Moving an entry would put the code on another kind.
const char* const kKinds[] = {"release",   "contact_request", "team_join_request",
                              "job_offer", "team_invite",     "contact_message"};

// Holds the arguments of buildInboxEntries by value, so one workspace serves every round
// unchanged. workspace() leaves blocked, readIds, jobs and teams empty.
struct Workspace {
    QStringList blocked, readIds, seen;
    QList<IncomingContactRequest> contactRequests;
    QList<IncomingTeamRequest> teamRequests;
    QList<ContactChannel> contacts;
    QMap<QString, QList<TeamMessage>> messages;
    QList<InboxItem> items;
    QList<InboxRequestHistoryEntry> history;
    QList<JobItem> jobs;
    QList<TeamSpace> teams;
    AccountProfile profile{.name = QStringLiteral("Olivia Hart"),
                           .email = QStringLiteral("olivia@example.com")};
};

// Every value derives from the loop index, with nothing random, so two runs with the same feed
// size measure the same data.
Workspace workspace(int feed) {
    Workspace w;
    for (int i = 0; i < feed; ++i) {
        const std::string n = std::to_string(i);
        // Request ids repeat every 400 items while only r0 to r199 exist as requests below. Item
        // 150 names a present request, item 350 names an absent one, and item 550 names r150
        // again.
        json::object payload{{"requestId", "r" + std::to_string(i % 400)}, {"senderName", "Person " + n}};
        if (i % 6 == 4) payload["invitationCode"] = "QD1-eyJpZCI6InQiLCJtZXNzYWdlIjoiSGkifQ";
        w.items.append(InboxItem::fromJson(json::object{{"id", "item-" + n},
                                                        {"kind", kKinds[i % 6]},
                                                        {"title", "Update " + n},
                                                        {"body", "Something happened " + n},
                                                        {"status", i % 3 ? "unread" : "read"},
                                                        {"createdAt", 1700000000000 + i},
                                                        {"entityId", "team-" + std::to_string(i % 50)},
                                                        {"payload", payload}}));
        // Seen ids carry the "event:" prefix before the item's id. Seen goes by i % 2 and status
        // by i % 3, so the two mix freely: item 1 is unread and seen, item 2 unread and unseen,
        // item 3 read and seen.
        if (i % 2) w.seen.append(QStringLiteral("event:item-") + QString::number(i));
    }
    for (int i = 0; i < 500; ++i)
        w.history.append(
            InboxRequestHistoryEntry::fromJson(json::object{{"id", "contact:h" + std::to_string(i)},
                                                            {"category", "contacts"},
                                                            {"kind", "contactRequest"},
                                                            {"title", "Decided"},
                                                            {"status", "accepted"},
                                                            {"sourceId", "h" + std::to_string(i)},
                                                            {"respondedAt", "2024-01-01T10:00:00.000Z"},
                                                            {"eventIds", json::array{"item-1"}}}));
    // Odd numbers become contact requests and even ones team requests, 100 of each, drawing on one
    // run of ids that the feed's requestId values also use.
    for (int i = 0; i < 200; ++i) {
        json::object request{{"id", "r" + std::to_string(i)},
                             {"senderName", "Sender " + std::to_string(i)},
                             {"message", "Please connect"},
                             {"createdAt", 1700000000000 + i}};
        if (i % 2)
            w.contactRequests.append(IncomingContactRequest::fromJson(request));
        else
            w.teamRequests.append(IncomingTeamRequest::fromJson(request));
    }
    for (int i = 0; i < 100; ++i) {
        ContactChannel c;
        c.id = QStringLiteral("contact-") + QString::number(i);
        c.peerName = QStringLiteral("Peer ") + QString::number(i);
        c.peerEmail = QStringLiteral("peer%1@example.com").arg(i);
        w.contacts.append(c);
        QList<TeamMessage> thread;
        for (int m = 0; m < 5; ++m) {
            TeamMessage message;
            message.id = QStringLiteral("m%1-%2").arg(i).arg(m);
            message.sender = c.peerName;
            message.senderEmail = c.peerEmail;
            message.body = QStringLiteral("Hello");
            // The base is in milliseconds, hence the factor 1000; the LL suffix keeps the sum in
            // 64 bits. Messages in a thread lie 1 ms apart, and all 100 threads use the same five
            // instants, so times tie across threads.
            message.sentAt = RecordTime::fromMicrosecondsSinceEpoch((1700000000000LL + m) * 1000, true);
            thread.append(message);
        }
        w.messages.insert(c.id, thread);
    }
    return w;
}

// The blocked, read and seen lists share one type, so swapping them here would still compile; keep
// the order of the declaration.
QList<InboxEntry> build(const Workspace& w) {
    return buildInboxEntries(w.blocked, w.contactRequests, w.contacts, w.messages, w.items, w.history, w.jobs,
                             w.profile, w.readIds, w.seen, w.teamRequests, w.teams);
}

// One pass over the same records: each one's id read as text into a hash set.
qsizetype floorPass(const Workspace& w) {
    QSet<QString> ids;
    // A record whose id is absent or not a string is skipped. The default workspace holds 5,000 +
    // 500 + 200 + 500 = 6,200 items, history records, requests and messages with distinct ids.
    const auto add = [&](const json::object& o) {
        if (const json::value* v = o.if_contains("id"); v && v->is_string())
            ids.insert(json_read::toQString(v->get_string()));
    };
    for (const auto& r : w.items) add(r.stored);
    for (const auto& r : w.history) add(r.stored);
    for (const auto& r : w.contactRequests) add(r.stored);
    for (const auto& r : w.teamRequests) add(r.stored);
    for (const auto& thread : w.messages)
        for (const TeamMessage& m : thread) ids.insert(m.id);
    return ids.size();
}

// The longest stretch the event loop was held while `work` ran, in milliseconds.
double longestBlock(const std::function<void()>& work) {
    // The work must run an event loop itself, or the timer cannot fire and the whole duration
    // counts as one block. With ticks at 2, 5 and 25 ms and the end at 28 ms, the result is 20.
    QElapsedTimer clock;
    clock.start();
    qint64 last = clock.nsecsElapsed();
    qint64 longest = 0;
    QTimer tick;
    // A zero interval fires each time the loop has worked through its pending events, so the gap
    // between two ticks shows how long other work kept the thread.
    tick.setInterval(0);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        longest = std::max(longest, now - last);
        last = now;
    });
    tick.start();
    work();
    tick.stop();
    // Counts the stretch from the last tick to the end, which no further tick would record.
    longest = std::max(longest, clock.nsecsElapsed() - last);
    return double(longest) / 1e6;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int feed = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5000;
    const Workspace w = workspace(feed);
    // Takes in both results and is printed modulo 7, so the compiler cannot drop the timed work as
    // unused.
    qsizetype sink = 0;
    const Timing building = timeAgainstFloor([&] { sink += build(w).size(); }, [&] { sink += floorPass(w); });
    std::printf("buildInboxEntries: %.0f us, floor %.0f us, ratio %.2f (goal <= 3) [%lld]\n", building.run,
                building.floor, building.ratio, static_cast<long long>(sink % 7));

    brelt::test::TwoAccounts people;
    if (!people.start()) {
        std::fprintf(stderr, "fixture: %s\n", people.error().toStdString().c_str());
        return 1;
    }
    PellivaneState& state = people.first();
    json::object keys;
    // The feed itself is not seeded here; it reaches the state through the service below. The
    // argument therefore changes only the number of seen ids in this second measure.
    keys["inboxRequestHistory"] = seedRecords(w.history);
    keys["inboxSeenIds"] = seedTexts(w.seen);
    keys["contacts"] = seedRecords(w.contacts);
    StateSeed::load(state, keys);
    // Always posts 500 items, one at a time, addressed to the first account itself, whatever feed
    // size was asked for.
    for (int i = 0; i < 500; ++i) {
        json::object item{{"recipientEmail", people.first().profile().email.toStdString()},
                          {"kind", "release"},
                          {"title", "Update " + std::to_string(i)}};
        brelt::test::await(state.serviceClient().collaborationRequest(
            QStringLiteral("/api/test/activity"), QStringLiteral("POST"), json::value(item)));
    }
    brelt::test::await(state.inboxState().refreshUnifiedInbox());  // takes in the feed once
    // The baseline is read after the first refresh, so what that one writes while taking in the
    // feed is not charged to the idle ones. The difference printed below covers all five rounds
    // together.
    const int writes = StateSeed::persistRuns(state);
    std::vector<double> blocks;
    for (int round = 0; round < 5; ++round)
        blocks.push_back(longestBlock([&] { brelt::test::await(state.inboxState().refreshUnifiedInbox()); }));
    // Sorting five values puts the median at index 2 and the worst at the back.
    std::sort(blocks.begin(), blocks.end());
    std::printf(
        "idle refresh: longest UI block %.2f ms median, %.2f ms worst (goal < 16); writes %d (goal 0)\n",
        blocks[blocks.size() / 2], blocks.back(), StateSeed::persistRuns(state) - writes);
    return 0;
}
