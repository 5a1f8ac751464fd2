// One offline assistant reply on a large workspace against the floor it cannot beat, timed in
// turns in the same run: the reply (which scores every Job, schedule entry, template, member
// and team by name) against one linear pass that lower-cases every one of those names and
// tests whether the request contains it. The argument is the number of Jobs (10,000 by
// default), with a fifth as many schedule entries, 200 templates and 20 teams of 50 members.
// Goal: the ratio at most 3, and no reply longer than 50 ms on the UI thread.

#include "assistant/assistant_state.h"
#include "records/json_read.h"
#include "state/app_state.h"
#include "support/coro.h"
#include "support/state_seed.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QRandomGenerator>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

// The requests in main use several of these words, such as fire, door, audit and hose, so many
// generated names share words with them without being the name asked for.
const QStringList kWords = {"fire", "door", "alarm", "audit", "north", "yard", "hose",  "ladder",
                            "site", "east", "west",  "vent",  "smoke", "roof", "panel", "drill"};

// Words are drawn independently, so one can occur twice in a name. Callers add a number to keep
// names apart.
QString words(QRandomGenerator& random, int count) {
    QStringList out;
    for (int i = 0; i < count; ++i) out << kWords[random.bounded(kWords.size())];
    return out.join(QLatin1Char(' '));
}

double micros(const std::function<void()>& run) {
    QElapsedTimer clock;
    clock.start();
    run();
    return double(clock.nsecsElapsed()) / 1000.0;
}

// The first three are medians over the rounds, and worst is the slowest single run. Times are in
// microseconds.
struct Timing {
    double run;
    double floor;
    double ratio;
    double worst;
};

// Each round times the run and then the floor, so a slow spell of the machine tends to touch both.
// There must be at least one round, as the maximum and the medians need a value. No warm-up is
// made, so one-off work in a first call counts towards worst.
Timing timeAgainstFloor(const std::function<void()>& run, const std::function<void()>& floor,
                        int rounds = 15) {
    std::vector<double> runs, floors, ratios;
    for (int i = 0; i < rounds; ++i) {
        const double r = micros(run);
        const double f = micros(floor);
        runs.push_back(r);
        floors.push_back(f);
        // Ratios are taken pair by pair, before sorting loses the pairing. Runs of 10, 12 and 30
        // over floors of 5, 4 and 10 give 2, 3 and 3, so the median ratio is 3, where the medians
        // themselves would give 12 / 5 = 2.4.
        ratios.push_back(r / f);
    }
    const double worst = *std::max_element(runs.begin(), runs.end());
    // Sorts the list in place and takes the middle value, index 7 of 15. With an even count it is
    // the upper of the two middle values.
    const auto median = [](std::vector<double>& values) {
        std::sort(values.begin(), values.end());
        return values[values.size() / 2];
    };
    return {median(runs), median(floors), median(ratios), worst};
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int jobCount = argc > 1 ? std::max(1, atoi(argv[1])) : 10000;
    // The fixed seed gives the same names on every start with the same job count, so figures can
    // be compared. Another count shifts the draws for everything built after the jobs.
    QRandomGenerator random(7);

    PellivaneState state;
    brelt::test::await(state.initialise());
    StateSeed::setProfile(state, QStringLiteral("Ana Bell"), QStringLiteral("ana@example.com"));

    QList<JobItem> jobs;
    for (int i = 0; i < jobCount; ++i) {
        JobItem job;
        job.id = QStringLiteral("job-%1").arg(i);
        // Three words and the index, in the shape of "fire door audit 4242", the wording of the
        // first request.
        job.title = words(random, 3) + QStringLiteral(" %1").arg(i);
        job.status = QStringLiteral("ready");
        job.origin = QStringLiteral("self");
        jobs << job;
    }
    QList<ScheduleBlock> sessions;
    for (int i = 0; i < jobCount / 5; ++i) {
        ScheduleBlock block;
        block.id = QStringLiteral("session-%1").arg(i);
        block.title = words(random, 2) + QStringLiteral(" review %1").arg(i);
        block.date = RecordTime::now();
        // Starts cycle through 16 half-hour slots from 540 to 990; entry 17 gets 540 + 1 * 30 =
        // 570. Many entries therefore share a slot on the same day.
        block.startMinutes = 540 + (i % 16) * 30;
        block.durationMinutes = 30;
        sessions << block;
    }
    QList<JobTemplate> templates;
    for (int i = 0; i < 200; ++i) {
        JobTemplate t;
        t.id = QStringLiteral("tpl-%1").arg(i);
        t.name = words(random, 2) + QStringLiteral(" form %1").arg(i);
        templates << t;
    }
    QList<TeamSpace> teams;
    for (int i = 0; i < 20; ++i) {
        TeamSpace team;
        team.id = QStringLiteral("team-%1").arg(i);
        team.name = words(random, 1) + QStringLiteral(" crew %1").arg(i);
        // Adds up to 1000 members, whose names carry team and position, as in "Person 3 7", so no
        // two are equal.
        for (int m = 0; m < 50; ++m) {
            TeamMember member;
            member.id = QStringLiteral("member-%1-%2").arg(i).arg(m);
            member.name = QStringLiteral("Person %1 %2").arg(i).arg(m);
            member.email = member.id + QStringLiteral("@example.com");
            team.members << member;
        }
        teams << team;
    }
    StateSeed::load(state, {{"jobs", seedRecords(jobs)},
                            {"sessions", seedRecords(sessions)},
                            {"templates", seedRecords(templates)},
                            {"teams", seedRecords(teams)}});

    // Three kinds of request: one worded like a job title, one about a day that names no record,
    // and one asking for a price change. With fewer than 4243 jobs, no job has the number 4242.
    const QStringList requests = {QStringLiteral("who is on the fire door audit 4242 job"),
                                  QStringLiteral("what's on tomorrow?"),
                                  QStringLiteral("set the price of north yard hose 77 to \u00a3450")};
    for (const QString& request : requests) {
        const auto reply = [&] {
            // Each reply starts from a blank context, so nothing held there from the round before
            // can change the work being timed.
            state.assistantState().setAssistantContext(LocalAssistantContext());
            brelt::test::await(state.assistantState().assistantReply(request));
        };
        // The request is lower-cased once, but every name again in each round, with no early exit
        // on a match. The time therefore grows with the number of names and not with the hits.
        const auto floor = [&] {
            qsizetype hits = 0;
            const QString text = request.toLower();
            for (const JobItem& j : state.jobs()) hits += text.contains(j.title.toLower()) ? 1 : 0;
            for (const ScheduleBlock& s : state.sessions()) hits += text.contains(s.title.toLower()) ? 1 : 0;
            for (const JobTemplate& t : state.templates()) hits += text.contains(t.name.toLower()) ? 1 : 0;
            for (const TeamSpace& team : state.teams()) {
                hits += text.contains(team.name.toLower()) ? 1 : 0;
                for (const TeamMember& m : team.members) hits += text.contains(m.name.toLower()) ? 1 : 0;
            }
            // The count cannot fall below zero, so nothing is printed. The test gives the sum a
            // use, without which an optimiser could drop the loops being timed.
            if (hits < 0) std::puts("");
        };
        const Timing timing = timeAgainstFloor(reply, floor);
        // The ratio shown is the median of the rounds' ratios, so it can differ slightly from the
        // printed reply time divided by the printed floor.
        std::printf("%-50s reply %9.0f us  floor %8.0f us  ratio %5.1f  worst %6.1f ms\n",
                    qPrintable(request), timing.run, timing.floor, timing.ratio, timing.worst / 1000.0);
    }
    return 0;
}
