#pragma once

// What the benchmarks against a local `brelt-service` share: two signed-in people, writes
// sent straight to the service, and the service's replies taken once so that every timed run
// reads the same bytes, with a plain Boost.JSON parse of those bytes as the floor.

#include <benchmark/benchmark.h>

#include <QElapsedTimer>
#include <QString>

#include <boost/json.hpp>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdlib>
#include <functional>
#include <iostream>
#include <string>
#include <vector>

#include "state/app_state.h"
#include "support/coro.h"
#include "support/two_accounts.h"
#include "teams/team_protocol.h"

namespace brelt::bench {

// Per workspace, the bytes of each of its N replies.
template <std::size_t N>
using ReplyBodies = std::vector<std::array<std::string, N>>;

// A benchmark without its service measures nothing: it stops with the reason.
inline void startOrExit(brelt::test::TwoAccounts& people) {
    if (people.start()) return;
    std::cerr << "fixture: " << people.error().toStdString() << "\n";
    std::exit(1);
}

inline QCoro::Task<void> post(PellivaneState& state, QString path, boost::json::object body) {
    auto sent = state.serviceClient().collaborationRequest(std::move(path), QStringLiteral("POST"),
                                                           boost::json::value(std::move(body)));
    co_await sent;
}

template <std::size_t N>
std::array<std::string, N> readReplies(PellivaneState& reader, const TeamSpace& workspace,
                                       const std::array<const char*, N>& paths) {
    std::array<std::string, N> replies;
    for (std::size_t i = 0; i < N; ++i)
        replies[i] = boost::json::serialize(brelt::test::await(reader.serviceClient().collaborationRequest(
            teamQueryPath(QString::fromLatin1(paths[i]), workspace))));
    return replies;
}

template <std::size_t N>
std::size_t replyBytes(const ReplyBodies<N>& bodies) {
    std::size_t bytes = 0;
    for (const auto& replies : bodies)
        for (const std::string& body : replies) bytes += body.size();
    return bytes;
}

// The best of several runs, in milliseconds.
inline double bestOf(int runs, const std::function<void()>& work) {
    double best = 1e300;
    for (int r = 0; r < runs; ++r) {
        QElapsedTimer timer;
        timer.start();
        work();
        best = std::min(best, double(timer.nsecsElapsed()) / 1e6);
    }
    return best;
}

template <std::size_t N>
double plainParseMs(const ReplyBodies<N>& bodies) {
    return bestOf(5, [&] {
        for (const auto& replies : bodies)
            for (const std::string& body : replies) benchmark::DoNotOptimize(boost::json::parse(body));
    });
}

}  // namespace brelt::bench
