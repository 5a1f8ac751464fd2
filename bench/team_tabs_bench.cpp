// The team tabs' list rules at size: the Jobs filter per keystroke over N team jobs, the
// Documents filter per keystroke over N entries, the merged schedule list over 4N sessions
// and the document inspector's linked jobs over N messages. Each is printed as a ratio
// against a plain floor measured in the same run: one linear pass that lower-cases and
// searches the same texts (or hashes the same keys); goal at most 3x.
//
// Then the Jobs tab's first frame: the Teams page opens a team at the Jobs tab and draws it,
// with N team jobs and with none. The floor is the empty team's first frame plus a plain parse
// of the big team's JSON (the least the big team can cost on top); goal at most 2x.
//
// Usage: QT_QPA_PLATFORM=offscreen team_tabs_bench [N] (default 5000).

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QHash>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSet>

#include <boost/json.hpp>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>

#include "state/app_state.h"
#include "support/state_seed.h"
#include "teams/team_document_rows.h"
#include "teams/team_job_rules.h"
#include "teams/team_schedule_rules.h"
#include "teams/teams_screen_state.h"

namespace {

// Runs each list rule beside a hand-written floor on the same in-memory team and prints the two
// best times as a ratio. The fastest run is kept, in microseconds, because interruptions can only
// make a run slower. The second half builds a fresh TeamsPage, with its own state, engine and
// window, for each frame measurement; the page draws its landing first and only then opens the
// team under the timer.
double timed(const std::function<void()>& work, int runs = 20) {
    double best = 1e300;
    for (int i = 0; i < runs; ++i) {
        const auto start = std::chrono::steady_clock::now();
        work();
        const auto end = std::chrono::steady_clock::now();
        best = std::min(best, std::chrono::duration<double, std::micro>(end - start).count());
    }
    return best;
}

// The divisor is at least 1, so a floor too short to measure cannot cause a division by zero: 900
// over 450 prints 2.00, and 3 over 0.2 prints 3.00.
void report(const char* name, double measured, double floor) {
    std::printf("%-44s %10.0f us  floor %10.0f us  ratio %.2f (goal <= 3)\n", name, measured, floor,
                measured / std::max(floor, 1.0));
}

// Writes to a volatile count as visible effects, so the optimiser has to compute the sizes and hit
// counts added here. The sum itself is never printed.
volatile qsizetype sink = 0;

// A team of 40 members and `jobs` team jobs, a third claimed, some with due dates.
TeamSpace jobsTeam(int jobs) {
    TeamSpace team;
    team.id = QStringLiteral("team-bench");
    team.name = QStringLiteral("North Site");
    team.ownerEmail = QStringLiteral("morgan@example.com");
    TeamMember owner;
    owner.id = QStringLiteral("member-owner");
    owner.name = QStringLiteral("Morgan Reyes");
    owner.email = QStringLiteral("morgan@example.com");
    owner.role = QStringLiteral("Owner");
    owner.status = QStringLiteral("Active");
    team.members.append(owner);
    for (int i = 0; i < 40; ++i) {
        TeamMember m;
        m.id = QStringLiteral("member-%1").arg(i);
        m.name = QStringLiteral("Person %1").arg(i);
        m.email = QStringLiteral("person%1@example.com").arg(i);
        m.status = QStringLiteral("Active");
        m.role = QStringLiteral("Member");
        team.members.append(m);
    }
    for (int i = 0; i < jobs; ++i) {
        JobItem job;
        job.id = QStringLiteral("team-job-17412%1").arg(i, 8, 10, QLatin1Char('0'));
        job.title = QStringLiteral("Fire door inspection block %1").arg(i);
        job.description =
            QStringLiteral("Check the closers, seals and signage on every door of block %1.").arg(i);
        job.origin = QStringLiteral("team");
        job.teamId = team.id;
        job.status = i % 3 == 0 ? QStringLiteral("active") : QStringLiteral("ready");
        if (i % 3 == 0) {
            // The 1 + skips the owner at index 0 and still reaches the last of the forty when i %
            // 40 is 39. Job 42 is claimed (42 % 3 = 0) by members[3], who is Person 2.
            job.claimedByEmail = team.members[1 + i % 40].email;
            job.claimedBy = team.members[1 + i % 40].name;
        }
        // Days stop at 28, so the date exists in every month. Job 20 is due on 21 September (20 %
        // 12 = 8, 20 % 28 = 20) and is unclaimed; job 24 has both a due date and a claim.
        if (i % 4 == 0) job.dueDate = RecordTime::fromLocal(2026, 1 + i % 12, 1 + i % 28, 9);
        team.jobs.append(job);
    }
    return team;
}

// The Teams page of one person with one team, shown in a window on its landing.
struct TeamsPage {
    PellivaneState state;
    QQmlEngine engine;
    std::unique_ptr<QQuickWindow> window;
    QQuickItem* root = nullptr;
    TeamsScreenState* screen = nullptr;

    explicit TeamsPage(const TeamSpace& team) {
        StateSeed::setProfile(state, QStringLiteral("Morgan Reyes"), QStringLiteral("morgan@example.com"));
        StateSeed::load(state, {{"teams", seedRecords(QList<TeamSpace>{team})}, {"reduceMotion", true}});
        engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
        QQmlComponent component(&engine);
        component.setData("import Brelt\nTeamsScreen {}", QUrl());
        root = qobject_cast<QQuickItem*>(
            component.createWithInitialProperties({{"state", QVariant::fromValue(&state)}}));
        if (!root) {
            std::fprintf(stderr, "%s\n", qPrintable(component.errorString()));
            std::exit(1);
        }
        screen = root->findChild<TeamsScreenState*>();
        window = std::make_unique<QQuickWindow>();
        window->resize(1400, 860);
        root->setParentItem(window->contentItem());
        root->setSize(QSizeF(1400, 860));
        window->show();
        // Draws the landing here, so that openJobsTab does not pay for the window's very first
        // frame.
        frame();
    }
    ~TeamsPage() {
        // setParentItem sets only the visual parent, so the window does not own root and it has to
        // be deleted here. It goes first, while the window, the engine and the state it was given
        // still exist; screen was found beneath root and goes with it.
        delete root;
        window.reset();
    }
    void frame() {
        bool drawn = false;
        // The lambda writes to the local drawn, so the connection must be cut before frame
        // returns. It is made before the update is requested, so the swap that follows is not
        // missed.
        auto connection = QObject::connect(window.get(), &QQuickWindow::frameSwapped, [&] { drawn = true; });
        // Asks for a repaint even when nothing on the page has changed; without it a still page
        // might not swap again and the wait below would not end.
        window->update();
        while (!drawn) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QObject::disconnect(connection);
    }
    // Opens the team at the Jobs tab and waits for the first frame; microseconds.
    double openJobsTab() {
        QElapsedTimer timer;
        timer.start();
        // The timer is already running, so the result covers the work of opening the tab as well
        // as drawing it. The id must match the one jobsTeam sets, and index 0 is the Jobs tab.
        screen->openTeam(QStringLiteral("team-bench"), 0);
        frame();
        return timer.nsecsElapsed() / 1000.0;
    }
};

}  // namespace

int main(int argc, char** argv) {
    // Qt picks its platform plugin while QGuiApplication is constructed, so the variable has to be
    // set first.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const int n = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5000;

    TeamSpace team;
    team.id = QStringLiteral("team-1");
    for (int i = 0; i < 40; ++i) {
        TeamMember m;
        m.name = QStringLiteral("Member %1").arg(i);
        m.email = QStringLiteral("member%1@x.test").arg(i);
        team.members.append(m);
    }
    for (int i = 0; i < n; ++i) {
        JobItem job;
        job.id = QStringLiteral("team-job-17412%1").arg(i, 8, 10, QLatin1Char('0'));
        job.title = QStringLiteral("Fire door inspection block %1").arg(i);
        job.status = i % 3 == 0 ? QStringLiteral("active") : QStringLiteral("ready");
        // Claims follow odd numbers and status follows multiples of three, so the two vary
        // separately: job 3 is active and claimed, job 6 is active but unclaimed.
        if (i % 2) {
            job.claimedByEmail = team.members[i % 40].email;
            job.claimedBy = team.members[i % 40].name;
        }
        team.jobs.append(job);
        TeamFile file;
        file.id = QStringLiteral("team-file-%1").arg(i);
        file.name = QStringLiteral("Inspection report %1.pdf").arg(i);
        if (i % 10 == 0) {
            file.kind = QStringLiteral("folder");
            file.name = QStringLiteral("Folder %1").arg(i);
        } else {
            // Integer division gives the number of the nearest folder below: file 37 goes under
            // team-file-30.
            file.parentId = QStringLiteral("team-file-%1").arg(i / 10 * 10);
        }
        team.files.append(file);
        TeamMessage message;
        message.channelId = QStringLiteral("general");
        // Every fiftieth message links team-file-1 to a job, which makes 100 of 5,000. Job i was
        // appended earlier in this same pass, so team.jobs[i] exists; the job has to be added
        // before its message.
        message.body = i % 50 == 0
                           ? QStringLiteral("Report [file:team-file-1] for [job:%1]").arg(team.jobs[i].id)
                           : QStringLiteral("Progress note number %1 on the fire doors").arg(i);
        team.messages.append(message);
    }

    // Per keystroke: the query grows one letter at a time.
    const QString typed = QStringLiteral("block 12");
    // One run covers all eight prefixes, from "b" to "block 12", and so does the floor. The
    // printed times are therefore for the whole word, while the ratio compares equal numbers of
    // keystrokes.
    const double jobs = timed([&] {
        for (qsizetype k = 1; k <= typed.size(); ++k) {
            team_jobs::JobFilter filter;
            filter.query = typed.left(k);
            sink = sink + team_jobs::filteredTeamJobs(team, filter).size();
        }
    });
    const double jobsFloor = timed([&] {
        for (qsizetype k = 1; k <= typed.size(); ++k) {
            const QString q = typed.left(k);
            qsizetype hits = 0;
            for (const JobItem& job : team.jobs) {
                const QString text =
                    (job.title + u' ' + job.id + u' ' + job.claimedBy.value_or(QString())).toLower();
                hits += text.contains(q);
            }
            sink = sink + hits;
        }
    });
    report("jobs filter per keystroke", jobs, jobsFloor);

    const QString typedFile = QStringLiteral("report 12");
    const double docs = timed([&] {
        for (qsizetype k = 1; k <= typedFile.size(); ++k) {
            team_document_rows::DocumentFilter filter;
            filter.query = typedFile.left(k);
            sink = sink + team_document_rows::filteredTeamFiles(team.files, filter).size();
        }
    });
    const double docsFloor = timed([&] {
        for (qsizetype k = 1; k <= typedFile.size(); ++k) {
            const QString q = typedFile.left(k);
            QList<std::pair<QString, qsizetype>> rows;
            for (qsizetype i = 0; i < team.files.size(); ++i) {
                const QString lower = team.files[i].name.toLower();
                // The pairs sort by name and then by index, so equal names keep their list order.
                // The query "r" also matches "folder 10" and leaves every entry to be sorted; from
                // "re" on only the reports remain.
                if (lower.contains(q)) rows.append({lower, i});
            }
            std::sort(rows.begin(), rows.end());
            sink = sink + rows.size();
        }
    });
    report("documents filter per keystroke", docs, docsFloor);

    QList<ScheduleBlock> sessions;
    for (int i = 0; i < 4 * n; ++i) {
        ScheduleBlock s;
        s.id = QStringLiteral("session-%1").arg(i);
        s.title = QStringLiteral("Site walk %1").arg(i % (n + 1));  // every so often a copy
        s.location = QStringLiteral("North yard");
        s.date = RecordTime::fromLocal(2026, 1 + i % 12, 1 + i % 28);
        s.startMinutes = 420 + (i % 20) * 30;
        s.durationMinutes = 60;
        // One session in five belongs to another team, so 16,000 of the 20,000 made for n = 5,000
        // pass the team filter.
        s.teamId = i % 5 ? team.id : QStringLiteral("team-2");
        s.participantEmails = {team.members[i % 40].email};
        sessions.append(s);
    }
    const double blocks =
        timed([&] { sink = sink + team_schedule::teamScheduleBlocks(sessions, team.id).blocks.size(); }, 10);
    const double blocksFloor = timed(
        [&] {
            // Holds one entry for each combination of date, start, length, title and place,
            // ignoring case and outer spaces in the last two. A repeated key replaces its entry
            // instead of adding one, so the size counts distinct combinations.
            QHash<QString, qsizetype> seen;
            for (const ScheduleBlock& s : sessions) {
                if (s.teamId != team.id) continue;
                const auto f = s.date.fields();
                // The last arg call fills title and place together. In two separate calls, a title
                // containing the text %7 would have the place put into it.
                seen.insert(QStringLiteral("%1|%2|%3|%4|%5|%6|%7")
                                .arg(f.year)
                                .arg(f.month)
                                .arg(f.day)
                                .arg(s.startMinutes)
                                .arg(s.durationMinutes)
                                .arg(s.title.trimmed().toLower(), s.location.trimmed().toLower()),
                            seen.size());
            }
            QList<qsizetype> order(seen.begin(), seen.end());
            std::sort(order.begin(), order.end());
            sink = sink + order.size();
        },
        10);
    report("schedule blocks over 4N sessions", blocks, blocksFloor);

    const QSet<QString> visible{QStringLiteral("general")};
    const double linked = timed([&] {
        sink = sink + team_document_rows::linkedJobs(team, QStringLiteral("team-file-1"), visible).size();
    });
    const double linkedFloor = timed([&] {
        qsizetype hits = 0;
        for (const TeamMessage& m : team.messages)
            hits += m.body.contains(QLatin1String("[file:team-file-1]"));
        sink = sink + hits;
    });
    report("inspector linked jobs over N messages", linked, linkedFloor);

    // The Jobs tab's first frame.
    const TeamSpace big = jobsTeam(n);
    const std::string text = boost::json::serialize(big.toJson());
    double parse = 1e300;
    for (int i = 0; i < 10; ++i) {
        QElapsedTimer timer;
        timer.start();
        sink = sink + static_cast<qsizetype>(boost::json::parse(text).as_object().size());
        parse = std::min(parse, timer.nsecsElapsed() / 1000.0);
    }
    double empty = 1e300, full = 1e300;
    // Each run builds new pages, so every timed opening is the first one on its page. Construction
    // and the landing frame fall outside the timer in openJobsTab.
    for (int run = 0; run < 3; ++run) {
        TeamsPage none(jobsTeam(0));
        empty = std::min(empty, none.openJobsTab());
        TeamsPage many(big);
        full = std::min(full, many.openJobsTab());
    }
    std::printf("%d team jobs (%zu bytes of team JSON)\n", n, text.size());
    std::printf("jobs tab first frame, empty team %10.0f us\n", empty);
    std::printf("plain parse of the team          %10.0f us\n", parse);
    // With 8,000 us for the empty team, 4,000 us for the parse and 18,000 us for the full team,
    // the ratio is 1.50.
    std::printf("jobs tab first frame, %5d jobs %10.0f us  ratio %.2f against empty + parse (goal <= 2)\n", n,
                full, full / (empty + parse));
    return 0;
}
