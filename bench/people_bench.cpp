// The People page's two per-build scans on a large workspace, each against the floor it
// cannot beat, measured in the same run: the directory search per keystroke against one
// linear pass that lower-cases each contact's searched texts and tests the query, and the
// profile's contact-jobs derivation against one linear pass over the jobs and team jobs that
// compares the contact's e-mail. Each is timed in turns with its floor. The argument is the number of jobs (10,000 by default),
// spread over 50 teams with 500 contacts. Goal: both ratios at most 3.

#include "contacts/contacts_screen_state.h"
#include "records/json_read.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QRandomGenerator>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

const QStringList kWords = {"fire", "door", "alarm", "audit", "north", "yard", "hose",  "ladder",
                            "site", "east", "west",  "vent",  "smoke", "roof", "panel", "drill"};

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

// A scan and its floor timed in turns, so a busy machine slows both alike: the median time of
// each, in microseconds, and the median of the rounds' ratios.
struct Timing {
    double run;
    double floor;
    double ratio;
};
Timing timeAgainstFloor(const std::function<void()>& run, const std::function<void()>& floor,
                        int rounds = 31) {
    std::vector<double> runs, floors, ratios;
    for (int i = 0; i < rounds; ++i) {
        const double r = micros(run);
        const double f = micros(floor);
        runs.push_back(r);
        floors.push_back(f);
        ratios.push_back(r / f);
    }
    const auto median = [](std::vector<double>& values) {
        std::sort(values.begin(), values.end());
        return values[values.size() / 2];
    };
    return {median(runs), median(floors), median(ratios)};
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int jobCount = argc > 1 ? std::max(1, atoi(argv[1])) : 10000;
    QRandomGenerator random(11);

    QList<ContactChannel> contacts;
    for (int i = 0; i < 500; ++i) {
        ContactChannel c;
        c.id = QStringLiteral("contact-%1").arg(i);
        c.peerName = words(random, 2);
        c.peerEmail = QStringLiteral("contact-%1@x.example").arg(i);
        c.status = i % 3 ? QStringLiteral("connected") : QStringLiteral("pending");
        c.peerProfile["company"] = json_read::toJsonString(words(random, 2));
        c.peerProfile["jobTitle"] = json_read::toJsonString(words(random, 1));
        contacts << c;
    }
    QList<TeamSpace> teams;
    for (int t = 0; t < 50; ++t) {
        TeamSpace team;
        team.id = QStringLiteral("team-%1").arg(t);
        team.name = words(random, 2);
        for (int m = 0; m < 8; ++m) {
            TeamMember member;
            member.email = QStringLiteral("contact-%1@x.example").arg((t * 8 + m) % 500);
            team.members << member;
        }
        teams << team;
    }
    QList<JobItem> jobs;
    for (int i = 0; i < jobCount; ++i) {
        JobItem job;
        job.id = QStringLiteral("job-%1").arg(i);
        job.title = words(random, 3);
        job.createdByEmail = QStringLiteral("contact-%1@x.example").arg(random.bounded(700));
        job.assigneeEmails = {QStringLiteral("someone-%1@x.example").arg(i % 40)};
        // Half the jobs are team jobs; a few of those are also in the personal list.
        if (i % 2) {
            job.teamId = teams[i % 50].id;
            teams[i % 50].jobs << job;
            if (i % 10 == 1) jobs << job;
        } else {
            jobs << job;
        }
    }

    // ---- Search per keystroke ----
    const QStringList blocked = {"contact-3", "contact-77"};
    const QStringList typed = {"f", "fi", "fir", "fire", "fire ", "fire d"};
    qsizetype sink = 0;
    const auto searchRun = [&] {
        for (const QString& query : typed) sink += visibleContacts(contacts, blocked, "all", query).size();
    };
    const auto searchFloor = [&] {
        for (const QString& query : typed) {
            const QString needle = query.trimmed().toLower();
            for (const ContactChannel& c : contacts) {
                const boost::json::value* company = c.peerProfile.if_contains("company");
                const QString companyText =
                    company && company->is_string() ? json_read::toQString(company->get_string()) : QString();
                sink += c.peerName.toLower().contains(needle) || c.peerEmail.toLower().contains(needle) ||
                        companyText.toLower().contains(needle);
            }
        }
    };
    const Timing search = timeAgainstFloor(searchRun, searchFloor);

    // ---- Contact jobs ----
    const ContactChannel& someone = contacts[42];
    const auto deriveRun = [&] { sink += contactJobsOf(someone, jobs, teams).size(); };
    const auto deriveFloor = [&] {
        const QString email = someone.peerEmail.trimmed().toLower();
        const auto test = [&](const JobItem& job) {
            sink += job.createdByEmail && job.createdByEmail->trimmed().toLower() == email;
        };
        for (const JobItem& job : jobs) test(job);
        for (const TeamSpace& team : teams)
            for (const JobItem& job : team.jobs) test(job);
    };
    const Timing derive = timeAgainstFloor(deriveRun, deriveFloor);

    std::printf("contacts 500, jobs %d, teams 50\n", jobCount);
    std::printf("search per keystroke: %.1f us, floor %.1f us, ratio %.2f (goal <= 3)\n",
                search.run / typed.size(), search.floor / typed.size(), search.ratio);
    std::printf("contact jobs: %.1f us, floor %.1f us, ratio %.2f (goal <= 3)\n", derive.run, derive.floor,
                derive.ratio);
    return sink < 0 ? 1 : 0;
}
