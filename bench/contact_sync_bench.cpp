// The contact synchronisation's own work, against a local `brelt-service`.
//
// CONTACTS private workspaces (first argument, default 500) connect two accounts, each with
// MESSAGES messages (second argument, default 10). Their replies (members, messages, jobs) are
// read once and recorded. The benchmark then times what a full pass does besides the HTTP
// requests (reading the contacts, threads and jobs with their ids from the decoded replies,
// merging into the current lists and installing them; no write to disk) against a plain
// Boost.JSON parse of the same reply bytes, best of five runs each, and prints the ratio
// (goal: at most 3), with the transport's own decoding of those bytes beside it. It also times
// one whole full pass with its requests.

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>

#include <boost/json.hpp>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "bench_service.h"
#include "contacts/contact_sync.h"
#include "contacts/contacts_state.h"
#include "records/json_read.h"
#include "records/record_ids.h"
#include "service/collaboration_protocol.h"
#include "service/personal_identity.h"
#include "support/state_seed.h"

using brelt::bench::bestOf;
using brelt::bench::post;
using brelt::test::await;
using brelt::test::TwoAccounts;
namespace json = boost::json;

namespace {

int gContacts = 500;
int gMessages = 10;

// The request bodies, built outside the coroutine (g++ 12 cannot keep string literals of a
// braced list across a suspension).
json::object workspaceBody(const ContactChannel& c) {
    return {{"id", json_write::text(c.id)},
            {"ownerToken", json_write::text(c.token)},
            {"memberToken", json_write::text(*c.memberToken)},
            {"name", "Direct · Marek Lind"},
            {"description", "Private Brelt contact channel"},
            {"ownerName", json_write::text(TwoAccounts::kFirst.name)},
            {"ownerEmail", json_write::text(TwoAccounts::kFirst.email)},
            {"memberEmail", json_write::text(TwoAccounts::kSecond.email)}};
}

json::object memberBody(PellivaneState& state, const QString& id, const QString& token) {
    return {{"workspaceId", json_write::text(id)},
            {"token", json_write::text(token)},
            {"name", json_write::text(state.profile().displayLabel())},
            {"email", json_write::text(state.profile().email)},
            {"profile", state.contactsState().sync().publicContactProfile()}};
}

json::object messageBody(PellivaneState& author, const QString& id, const QString& token, int index, int m) {
    return {{"workspaceId", json_write::text(id)},
            {"token", json_write::text(token)},
            {"authorName", json_write::text(author.profile().displayLabel())},
            {"authorEmail", json_write::text(author.profile().email)},
            {"body", json::string("Contact " + std::to_string(index) + ", note " + std::to_string(m) +
                                  ": the permit for the roof work is signed and on the board.")}};
}

// One private workspace of Olivia's that Marek has joined, with its messages.
QCoro::Task<ContactChannel> connect(PellivaneState& olivia, PellivaneState& marek, int index) {
    ContactChannel c;
    c.id = makeId(u"contact");
    c.token = PersonalIdentity::collaborationToken();
    c.memberToken = PersonalIdentity::collaborationToken();
    c.role = QStringLiteral("owner");
    c.peerName = TwoAccounts::kSecond.name;
    c.peerEmail = TwoAccounts::kSecond.email;
    c.invitedEmail = TwoAccounts::kSecond.email;
    co_await post(olivia, QStringLiteral("/api/team-workspaces"), workspaceBody(c));
    co_await post(olivia, QStringLiteral("/api/team-members"), memberBody(olivia, c.id, c.token));
    co_await post(marek, QStringLiteral("/api/team-members"), memberBody(marek, c.id, *c.memberToken));
    for (int m = 0; m < gMessages; ++m) {
        const bool hers = m % 2 == 0;
        PellivaneState& author = hers ? olivia : marek;
        co_await post(author, QStringLiteral("/api/team-messages"),
                      messageBody(author, c.id, hers ? c.token : *c.memberToken, index, m));
    }
    co_return c;
}

struct Fixture {
    TwoAccounts people;
    QList<ContactChannel> contacts;
    brelt::bench::ReplyBodies<3> bodies;  // per contact: members, messages, jobs
    bool ready = false;
};

Fixture& fixture() {
    static Fixture f;
    if (f.ready) return f;
    brelt::bench::startOrExit(f.people);
    PellivaneState& olivia = f.people.first();
    // A few at a time, so the service is busy but not flooded.
    constexpr int kAtOnce = 8;
    for (int start = 0; start < gContacts; start += kAtOnce) {
        std::vector<QCoro::Task<ContactChannel>> pending;
        for (int i = start; i < std::min(gContacts, start + kAtOnce); ++i)
            pending.push_back(connect(olivia, f.people.second(), i));
        for (auto& task : pending) f.contacts.append(await(std::move(task)));
    }
    StateSeed::load(olivia, {{"contacts", seedRecords(f.contacts)}});
    static const std::array<const char*, 3> paths = {"/api/team-members", "/api/team-messages",
                                                     "/api/team-jobs"};
    for (const ContactChannel& c : f.contacts) {
        TeamSpace workspace;
        workspace.id = c.id;
        workspace.token = c.token;
        f.bodies.push_back(brelt::bench::readReplies(olivia, workspace, paths));
    }
    f.ready = true;
    return f;
}

void BM_ContactPassWorkAgainstPlainParse(benchmark::State& bench) {
    Fixture& f = fixture();
    PellivaneState& olivia = f.people.first();
    ContactsState& contacts = olivia.contactsState();
    const QString email = olivia.profile().email;
    const std::size_t bytes = brelt::bench::replyBytes(f.bodies);
    // The replies as the transport hands them over.
    std::vector<std::array<json::object, 3>> decoded;
    for (const auto& replies : f.bodies) {
        std::array<json::object, 3> objects;
        for (int i = 0; i < 3; ++i)
            objects[i] = decodeCollaborationResponse(QString::fromUtf8(replies[i]), 200);
        decoded.push_back(std::move(objects));
    }
    double floorMs = 0, workMs = 0, transportMs = 0;
    for (auto _ : bench) {
        floorMs = brelt::bench::plainParseMs(f.bodies);
        // What the pass does with the replies: contacts, threads with their ids, jobs, the merge
        // into the current lists and installing them (no write to disk).
        workMs = bestOf(5, [&] {
            ContactSync::PassResult pass;
            for (qsizetype i = 0; i < f.contacts.size(); ++i) {
                const ContactChannel& target = f.contacts[i];
                ContactChannel updated = ContactSync::contactFromMembers(target, decoded[i][0], email);
                pass.threads.insert(
                    target.id, ContactSync::readContactMessages(target.id, decoded[i][1],
                                                                contacts.directMessages().value(target.id)));
                pass.jobs.insert(target.id, ContactSync::readContactJobs(updated, decoded[i][2]));
                pass.updated.insert(target.id, std::move(updated));
                pass.synced.append(target.id);
            }
            ContactSync::Committed committed = ContactSync::mergePass(
                std::move(pass), true, contacts.contacts(), contacts.directMessages(), olivia.jobs(),
                olivia.readNotificationIds(), contacts.openContactConversations(), olivia.profile());
            contacts.setContacts(std::move(committed.contacts));
            contacts.setDirectMessages(std::move(committed.directMessages));
            olivia.jobsState().setJobs(std::move(committed.jobs));
        });
        // The transport's own decoding of the same bytes, shown beside it (shared by every
        // caller of the service, not part of the pass's work).
        transportMs = bestOf(5, [&] {
            for (const auto& replies : f.bodies)
                for (const std::string& body : replies)
                    benchmark::DoNotOptimize(decodeCollaborationResponse(QString::fromUtf8(body), 200));
        });
        bench.SetIterationTime(workMs / 1000);
    }
    const double ratio = workMs / floorMs;
    bench.counters["contacts"] = double(f.contacts.size());
    bench.counters["reply_MB"] = double(bytes) / 1e6;
    bench.counters["plain_parse_ms"] = floorMs;
    bench.counters["pass_work_ms"] = workMs;
    bench.counters["transport_decode_ms"] = transportMs;
    bench.counters["ratio"] = ratio;
    std::printf(
        "contact pass work %.1f ms vs plain parse %.1f ms of %.2f MB: ratio %.2f (goal <= 3); "
        "the transport's decoding of the same bytes %.1f ms (%.2f x the plain parse)\n",
        workMs, floorMs, double(bytes) / 1e6, ratio, transportMs, transportMs / floorMs);
}

void BM_WholeFullPass(benchmark::State& bench) {
    Fixture& f = fixture();
    PellivaneState& olivia = f.people.first();
    for (auto _ : bench) {
        QElapsedTimer timer;
        timer.start();
        await(olivia.contactsState().syncContacts());
        const double ms = double(timer.nsecsElapsed()) / 1e6;
        bench.SetIterationTime(ms / 1000);
        bench.counters["pass_ms"] = ms;
        std::printf("whole full pass over %lld contacts (4 requests each, one write): %.0f ms\n",
                    static_cast<long long>(f.contacts.size()), ms);
    }
}

}  // namespace

BENCHMARK(BM_ContactPassWorkAgainstPlainParse)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WholeFullPass)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc > 1 && argv[1][0] != '-') gContacts = std::max(1, std::atoi(argv[1]));
    if (argc > 2 && argv[2][0] != '-') gMessages = std::max(0, std::atoi(argv[2]));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
