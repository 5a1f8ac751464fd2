// The whole program as a person uses it: the real `brelt`, started on a seeded workspace
// against a real `brelt-service`, driven through its real views by object name (the driver
// library, e2e_driver.cpp, loaded only because this bench names it). Per interaction it
// reports the longest UI-thread stall seen by a 4 ms heartbeat, the bytes of files written
// while idle, and the memory, each next to the same script on a 10-job workspace (the floor).
//
// Runs: the jobs script at 10 jobs (floor), 10,000 and 100,000; then a team of 5,000 messages
// and 5,000 jobs. Usage: e2e_bench [SIZES...] [--idle SECONDS] [--team-memory SECONDS]
// [--no-team] [--no-jobs] [--no-assistant] [--no-storage] [--inbox] [--pages SECONDS] (default 10 10000 100000, 20 s idle,
// the team's memory watched over 300 s of idle refreshes). The Assistant runs first, at 10 and
// 1,000 jobs and at each size given: its page opened over a 500-message conversation (an empty
// one at the floor) and two offline questions. Then Settings -> Data & Storage over 10 Library
// files (the floor) and as many as each size: the page opened until its scan's result is
// shown, a rescan, and file-search keystrokes. --inbox runs only the Inbox: opened over 1,000
// activity items and 200 requests, its tabs, a search and an answer, next to an empty Inbox.
//
// Goals: idle on the Jobs page at 100k writes 0 bytes and stalls at most 2x the floor; at
// 100k opening the Jobs page at most 3x the floor, a Jobs-page search keystroke and a global
// search keystroke never over 50 ms, saving one job at most 2x the floor; peak memory at most
// 4x the snapshot's size (the memory at start is printed beside it); the team's idle refresh at most 1.5x the dashboard's idle cost, a
// new message under 16 ms, memory flat (at the end of the watched window as at its start); the
// start without a stall over 100 ms.

#include "bench_jobs.h"
#include "support/coro.h"
#include "support/state_seed.h"
#include "support/two_accounts.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QEventLoop>
#include <QMap>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTest>
#include <QTimer>

#include <boost/json.hpp>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>

#include "state/app_state.h"

using brelt::test::await;
using brelt::test::TwoAccounts;

namespace {

using Figures = QMap<QString, double>;

// The folder of the program under test: this build's, unless BRELT_E2E_BIN_DIR names a copy
// (an earlier build kept aside, to compare against).
QString programFolder() {
    const QString given = qEnvironmentVariable("BRELT_E2E_BIN_DIR");
    return given.isEmpty() ? QStringLiteral(BRELT_BIN_DIR) : given;
}

// Runs the program over `dataFolder` with the driver; `onLine` hears every line it prints.
Figures runProgram(const QString& dataFolder, const QString& serviceUrl, const QString& script,
                   int idleSeconds, const std::function<void(const QString&)>& onLine = {},
                   int memorySeconds = 0, int pageSeconds = 0) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    if (!env.contains(QStringLiteral("QT_QPA_PLATFORM")))
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("XDG_DATA_HOME"), dataFolder);
    env.insert(QStringLiteral("APPDATA"), dataFolder);
    env.insert(QStringLiteral("BRELT_SERVICE_URL"), serviceUrl);
    env.insert(QStringLiteral("BRELT_BENCH_DRIVER"),
               programFolder() + QStringLiteral("/libbrelt_e2e_driver.so"));
    env.insert(QStringLiteral("BRELT_BENCH_SCRIPT"), script);
    env.insert(QStringLiteral("BRELT_BENCH_IDLE_SECONDS"), QString::number(idleSeconds));
    env.insert(QStringLiteral("BRELT_BENCH_MEMORY_SECONDS"), QString::number(memorySeconds));
    env.insert(QStringLiteral("BRELT_BENCH_PAGE_SECONDS"), QString::number(pageSeconds));
    QProcess program;
    program.setProcessEnvironment(env);
    program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    Figures figures;
    QByteArray pending;
    QEventLoop loop;
    QObject::connect(&program, &QProcess::readyReadStandardOutput, &loop, [&] {
        pending += program.readAllStandardOutput();
        qsizetype end;
        while ((end = pending.indexOf('\n')) >= 0) {
            const QString line = QString::fromUtf8(pending.left(end)).trimmed();
            pending.remove(0, end + 1);
            const QStringList parts = line.split(QLatin1Char(' '));
            if (parts.size() == 3 && parts[0] == QLatin1String("E2E"))
                figures.insert(parts[1], parts[2].toDouble());
            if (line.startsWith(QLatin1String("E2E-FAILED")) ||
                line.startsWith(QLatin1String("E2E-MEMORY"))) {
                std::printf("  %s\n", qPrintable(line));
                std::fflush(stdout);
            }
            if (onLine) onLine(line);
        }
    });
    QObject::connect(&program, &QProcess::finished, &loop, &QEventLoop::quit);
    QTimer::singleShot(30 * 60 * 1000, &loop, [&] { program.kill(); });
    QElapsedTimer clock;
    clock.start();
    const double startedAt = double(QDateTime::currentMSecsSinceEpoch());
    program.start(programFolder() + QStringLiteral("/brelt"), {});
    if (!program.waitForStarted()) {
        std::printf("  the program did not start\n");
        return figures;
    }
    loop.exec();
    figures.insert(QStringLiteral("run_s"), double(clock.elapsed()) / 1000);
    if (figures.contains(QStringLiteral("shell_shown_epoch_ms")))
        figures.insert(QStringLiteral("startup_ms"),
                       figures.take(QStringLiteral("shell_shown_epoch_ms")) - startedAt);
    return figures;
}

// The quickest of three plain parses of the snapshot's text: the unit of the start-up's cost.
double plainParseMs(const std::string& text) {
    double best = 0;
    for (int i = 0; i < 3; ++i) {
        QElapsedTimer clock;
        clock.start();
        const boost::json::value parsed = boost::json::parse(text);
        const double ms = double(clock.nsecsElapsed()) / 1e6;
        if (i == 0 || ms < best) best = ms;
    }
    return best;
}

brelt::test::ServiceProcess::Options unlimited() {
    brelt::test::ServiceProcess::Options options;
    options.extraArguments = {QStringLiteral("--messages-per-minute"), QStringLiteral("65535"),
                              QStringLiteral("--jobs-per-minute"), QStringLiteral("65535")};
    return options;
}

// `count` jobs of the last 45 days; one title in ten names a boiler, so the searches find some.
QList<JobItem> benchJobs(int count) {
    const RecordTime base = RecordTime::now() - std::chrono::hours(24 * 45);
    QList<JobItem> list;
    list.reserve(count);
    for (int i = 0; i < count; ++i) {
        JobItem job = benchmarkJob(i, base);
        if (i % 10 == 3) job.title = QStringLiteral("Boiler service, block %1").arg(i);
        list.append(std::move(job));
    }
    return list;
}

Figures jobsRun(int jobs, int idleSeconds) {
    TwoAccounts people(unlimited());
    if (!people.start()) {
        std::printf("  could not start: %s\n", qPrintable(people.error()));
        return {};
    }
    PellivaneState& me = people.first();
    StateSeed::load(me, {{"jobs", seedRecords(benchJobs(jobs))}});
    await(StateSeed::persist(me));
    StateSeed::waitForSaves(me);
    const std::string snapshot = StateSeed::snapshotText(me);
    const double snapshotKib = double(snapshot.size()) / 1024.0;
    const double parseMs = plainParseMs(snapshot);
    Figures figures =
        runProgram(me.applicationData(), people.service().baseUrl(), QStringLiteral("jobs"), idleSeconds);
    figures.insert(QStringLiteral("snapshot_kib"), snapshotKib);
    figures.insert(QStringLiteral("snapshot_parse_ms"), parseMs);
    return figures;
}

// ---- The Assistant ------------------------------------------------------------------------

// A conversation of `count` messages, questions and Markdown answers in turn.
QList<AssistantChatMessage> benchConversation(int count, const RecordTime& base) {
    QList<AssistantChatMessage> messages;
    for (int i = 0; i < count; ++i) {
        AssistantChatMessage m;
        m.id = QStringLiteral("chat-bench-%1").arg(i);
        m.sentAt = base + std::chrono::minutes(i);
        if (i % 2 == 0) {
            m.role = QStringLiteral("user");
            m.body = QStringLiteral("What is due on block %1 this week?").arg(i);
        } else {
            m.role = QStringLiteral("assistant");
            m.model = QStringLiteral("Brelt local");
            m.body = QStringLiteral(
                         "**Block %1** has three checks due:\n\n- Fire doors, level 2\n- Emergency lights\n"
                         "- Boiler service, *before Friday*\n\n| Check | Due |\n|---|---|\n| Doors | Mon |\n"
                         "| Lights | Wed |")
                         .arg(i);
        }
        messages.append(std::move(m));
    }
    return messages;
}

// The Assistant page opened over a conversation of `messages` messages, then two offline
// questions, on a workspace of `jobs` jobs.
Figures assistantRun(int jobs, int messages) {
    TwoAccounts people(unlimited());
    if (!people.start()) {
        std::printf("  could not start: %s\n", qPrintable(people.error()));
        return {};
    }
    PellivaneState& me = people.first();
    const RecordTime base = RecordTime::now() - std::chrono::hours(24 * 45);
    const QList<JobItem> list = benchJobs(jobs);
    AssistantConversation conversation;
    conversation.id = QStringLiteral("conversation-bench");
    conversation.title = QStringLiteral("Blocks this week");
    conversation.createdAt = base;
    conversation.updatedAt = base;
    conversation.messages = benchConversation(messages, base);
    StateSeed::load(me, {{"jobs", seedRecords(list)},
                         {"assistant", seedRecords(conversation.messages)},
                         {"assistantConversations", seedRecords(QList<AssistantConversation>{conversation})},
                         {"selectedAssistantConversationId", "conversation-bench"}});
    me.assistantState().updateAssistantPreference(QStringLiteral("offline"));
    await(StateSeed::persist(me));
    StateSeed::waitForSaves(me);
    const double snapshotKib = double(StateSeed::snapshotText(me).size()) / 1024.0;
    Figures figures =
        runProgram(me.applicationData(), people.service().baseUrl(), QStringLiteral("assistant"), 0);
    figures.insert(QStringLiteral("snapshot_kib"), snapshotKib);
    return figures;
}

// ---- Data & Storage over a large Library -------------------------------------------------
// `files` Library files in the managed Library folder, each a Library item.
Figures storageRun(int files) {
    TwoAccounts people(unlimited());
    if (!people.start()) {
        std::printf("  could not start: %s\n", qPrintable(people.error()));
        return {};
    }
    PellivaneState& me = people.first();
    const QString library = me.libraryRoot();
    QDir().mkpath(library);
    QList<LibraryItem> items;
    items.reserve(files);
    for (int i = 0; i < files; ++i) {
        LibraryItem item;
        item.id = QStringLiteral("library-file-%1").arg(i);
        item.name = QStringLiteral("Evidence %1.pdf").arg(i);
        item.kind = QStringLiteral("file");
        item.path = library + QStringLiteral("/%1_Evidence %2.pdf").arg(item.id).arg(i);
        item.size = 64;
        QFile file(*item.path);
        if (!file.open(QIODevice::WriteOnly)) {
            std::printf("  could not write the Library's files\n");
            return {};
        }
        file.write(QByteArray(64, 'x'));
        items.append(std::move(item));
    }
    StateSeed::load(me, {{"libraryItems", seedRecords(items)}});
    await(StateSeed::persist(me));
    StateSeed::waitForSaves(me);
    return runProgram(me.applicationData(), people.service().baseUrl(), QStringLiteral("storage"), 0);
}

// ---- The Inbox at scale -------------------------------------------------------------------
// Activity items and team invitations (requests that wait for an answer) delivered to `email`
// through the service's fixture route, as the feed will list them.
void deliverActivity(PellivaneState& me, const QString& email, int items, int requests) {
    const RecordTime base = RecordTime::now() - std::chrono::hours(24 * 20);
    for (int i = 0; i < items + requests; ++i) {
        const bool request = i >= items;
        boost::json::object item{
            {"recipientEmail", email.toStdString()},
            {"kind", request ? "team_invite" : (i % 3 ? "service_notice" : "team_update")},
            {"title", QStringLiteral("Update %1 for the north site").arg(i).toStdString()},
            {"body", "The schedule for next week changed; check the shared calendar."},
            {"entityId", QStringLiteral("entity-%1").arg(i).toStdString()},
            {"senderName", "Marek Lind"}};
        if (request)
            item["payload"] =
                boost::json::object{{"invitationCode", QStringLiteral("invite-%1").arg(i).toStdString()},
                                    {"teamName", QStringLiteral("Crew %1").arg(i).toStdString()},
                                    {"createdAt", (base + std::chrono::minutes(i)).toIso().toStdString()}};
        await(me.serviceClient().collaborationRequest(QStringLiteral("/api/test/activity"),
                                                      QStringLiteral("POST"),
                                                      boost::json::value(std::move(item))));
    }
}

// The Inbox alone over `items` activity items and `requests` team invitations; none at all is
// its floor (the page over an empty Inbox).
Figures inboxRun(int items, int requests, int pageSeconds) {
    TwoAccounts people(unlimited());
    if (!people.start()) {
        std::printf("  could not start: %s\n", qPrintable(people.error()));
        return {};
    }
    PellivaneState& me = people.first();
    const bool empty = items + requests == 0;
    if (!empty) deliverActivity(me, TwoAccounts::kFirst.email, items, requests);
    StateSeed::waitForSaves(me);
    return runProgram(me.applicationData(), people.service().baseUrl(),
                      empty ? QStringLiteral("inbox-floor") : QStringLiteral("inbox"), 0, {}, 0, pageSeconds);
}

// The Inbox at 1,000 activity items and 200 requests next to an empty one. Goals: opening,
// a tab, a search keystroke and an answer each under 50 ms of stall; one answer, one write.
void inboxSection(int pageSeconds) {
    std::printf("running the inbox script over an empty Inbox...\n");
    std::fflush(stdout);
    const Figures floor = inboxRun(0, 0, pageSeconds);
    std::printf("running the inbox script at 1,000 activity items and 200 requests...\n");
    std::fflush(stdout);
    const Figures full = inboxRun(1000, 200, pageSeconds);
    std::printf("\n%-32s %12s %12s\n", "inbox", "empty", "1000+200");
    for (const char* key :
         {"open_inbox_stall_ms", "inbox_rows", "inbox_tab_stall_ms", "inbox_search_key_stall_ms",
          "inbox_answer_stall_ms", "inbox_answer_workspace_writes", "idle_page_inbox_frames_per_s",
          "idle_page_inbox_cpu_ms_per_s", "idle_page_inbox_searched_frames_per_s",
          "idle_page_dashboard_cpu_ms_per_s"})
        std::printf("%-32s %12.1f %12.1f\n", key, floor.value(QString::fromLatin1(key), -1),
                    full.value(QString::fromLatin1(key), -1));
}

Figures teamRun(int messages, int jobs, int idleSeconds, int memorySeconds, int pageSeconds) {
    TwoAccounts people(unlimited());
    if (!people.start()) {
        std::printf("  could not start: %s\n", qPrintable(people.error()));
        return {};
    }
    PellivaneState& me = people.first();
    const QString id =
        me.teamsState().createTeam(QStringLiteral("North Site"), QStringLiteral("Inspections"));
    if (!QTest::qWaitFor(
            [&] { return me.teamsState().backgroundTeamWork() == 0 && me.teamWritesInFlight() == 0; }, 30000))
        std::printf("  the team's registration did not settle\n");
    const TeamSpace team = me.teams().first();
    const auto post = [&](const char* path, boost::json::object body) {
        body["workspaceId"] = id.toStdString();
        body["token"] = team.token->toStdString();
        await(me.serviceClient().collaborationRequest(QString::fromLatin1(path), QStringLiteral("POST"),
                                                      boost::json::value(std::move(body))));
    };
    const RecordTime base = RecordTime::now() - std::chrono::hours(24 * 45);
    for (int i = 0; i < messages; ++i)
        post("/api/team-messages",
             {{"authorName", "Olivia Hart"},
              {"authorEmail", TwoAccounts::kFirst.email.toStdString()},
              {"body",
               QStringLiteral("Level %1 doors checked, two closers to replace.").arg(i).toStdString()}});
    for (int i = 0; i < jobs; ++i) {
        JobItem job = benchmarkJob(i, base);
        job.id = QStringLiteral("team-job-%1").arg(i);
        job.origin = QStringLiteral("team");
        job.teamId = id;
        job.teamName = team.name;
        post("/api/team-jobs",
             {{"actorEmail", TwoAccounts::kFirst.email.toStdString()}, {"job", job.toJson()}});
    }
    if (pageSeconds > 0) deliverActivity(me, TwoAccounts::kFirst.email, 1000, 200);
    StateSeed::waitForSaves(me);
    return runProgram(
        me.applicationData(), people.service().baseUrl(), QStringLiteral("team"), idleSeconds,
        [&](const QString& line) {
            if (line != QLatin1String("E2E-POST-MESSAGE")) return;
            // Another member's message, as the refresh would find it.
            post("/api/team-messages", {{"authorName", "Olivia Hart"},
                                        {"authorEmail", TwoAccounts::kFirst.email.toStdString()},
                                        {"body", "One more door done."}});
        },
        memorySeconds, pageSeconds);
}

// Each page's idle frames and CPU next to the idle dashboard's of the same run.
void printIdlePages(const Figures& t) {
    const double frames = t.value("idle_page_dashboard_frames_per_s", -1);
    const double cpu = t.value("idle_page_dashboard_cpu_ms_per_s", -1);
    if (cpu < 0) return;
    std::printf("\n%-28s %14s %14s %9s\n", "idle page", "frames/s", "cpu ms/s", "cpu / dash");
    for (auto it = t.cbegin(); it != t.cend(); ++it) {
        if (!it.key().startsWith(QLatin1String("idle_page_")) ||
            !it.key().endsWith(QLatin1String("_cpu_ms_per_s")))
            continue;
        const QString page = it.key().mid(10, it.key().size() - 10 - 13);
        const double f = t.value(QStringLiteral("idle_page_%1_frames_per_s").arg(page), -1);
        if (f < 0) continue;
        std::printf("%-28s %14.1f %14.1f %8.2fx\n", qPrintable(page), f, it.value(),
                    it.value() / std::max(cpu, 1.0));
    }
    std::printf("(the dashboard draws %.1f frames a second idle)\n", frames);
}

void print(const QString& key, const QList<int>& sizes, const QList<Figures>& runs) {
    std::printf("%-28s", qPrintable(key));
    const double floor = runs.first().value(key, -1);
    for (qsizetype i = 0; i < runs.size(); ++i) {
        const double v = runs[i].value(key, -1);
        if (i == 0 || floor <= 0)
            std::printf(" %12.1f", v);
        else
            std::printf(" %12.1f (%5.2fx)", v, v / floor);
    }
    std::printf("\n");
    (void)sizes;
}

// The signed-in start at each size, in plain parses of that size's snapshot over the start at
// the floor (goal: at most 2, and no stall over 100 ms).
void printStartup(const QList<int>& sizes, const QList<Figures>& runs) {
    const double floor = runs.first().value("startup_ms", -1);
    for (qsizetype i = 1; i < runs.size(); ++i) {
        const double parse = runs[i].value("snapshot_parse_ms", -1);
        if (floor <= 0 || parse <= 0 || runs[i].value("startup_ms", -1) <= 0) continue;
        std::printf(
            "start-up at %d jobs: %.0f ms, %.2fx the floor's; %.2f plain parses (%.0f ms each) over it\n",
            sizes[i], runs[i].value("startup_ms"), runs[i].value("startup_ms") / floor,
            (runs[i].value("startup_ms") - floor) / parse, parse);
    }
}

// The Assistant at each size: the floor is an empty conversation on 10 jobs; the others open
// a conversation of 500 messages. Goals: opening the page and a whole offline question (the
// reply's work and what follows it) under 50 ms of stall, the reply in under 300 ms, peak
// memory within 4x the snapshot.
void assistantSection(const QList<int>& sizes) {
    QList<Figures> runs;
    for (int size : sizes) {
        std::printf("running the assistant script at %d jobs...\n", size);
        std::fflush(stdout);
        runs << assistantRun(size, size == sizes.first() ? 0 : 500);
    }
    std::printf("\n%-28s", "assistant, jobs");
    for (int size : sizes) std::printf(" %12d%s", size, size == sizes.first() ? "" : "         ");
    std::printf("\n");
    for (const char* key : {"startup_stall_ms", "assistant_open_stall_ms", "assistant_question_stall_ms",
                            "assistant_reply_ms", "assistant_question_bytes", "rss_peak_kib", "snapshot_kib"})
        print(QString::fromLatin1(key), sizes, runs);
    for (qsizetype i = 0; i < runs.size(); ++i)
        if (runs[i].value("snapshot_kib") > 0)
            std::printf(
                "assistant: peak memory / the snapshot at %d jobs: %.2fx; bytes written per question / "
                "the snapshot: %.2fx\n",
                sizes[i], runs[i].value("rss_peak_kib") / runs[i].value("snapshot_kib"),
                runs[i].value("assistant_question_bytes") / 1024.0 / runs[i].value("snapshot_kib"));
}

// Data & Storage at each Library size, next to the same page over 10 files. Goals: the
// inventory reaching the page, a rescan and a file-search keystroke each under 50 ms of stall.
void storageSection(const QList<int>& sizes) {
    QList<Figures> runs;
    for (int size : sizes) {
        std::printf("running the storage script at %d Library files...\n", size);
        std::fflush(stdout);
        runs << storageRun(size);
    }
    std::printf("\n%-28s", "storage, Library files");
    for (int size : sizes) std::printf(" %12d%s", size, size == sizes.first() ? "" : "         ");
    std::printf("\n");
    for (const char* key : {"storage_open_stall_ms", "storage_files_listed", "storage_rescan_stall_ms",
                            "storage_search_key_stall_ms", "storage_files_found", "rss_peak_kib"})
        print(QString::fromLatin1(key), sizes, runs);
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QList<int> sizes;
    int idleSeconds = 20;
    bool team = true;
    bool jobsScript = true;
    bool assistant = true;
    bool storage = true;
    int memorySeconds = 300;
    int pageSeconds = 4;
    bool jobs = true;
    bool inboxOnly = false;
    for (int i = 1; i < argc; ++i) {
        const QByteArray arg = argv[i];
        if (arg == "--idle" && i + 1 < argc)
            idleSeconds = std::atoi(argv[++i]);
        else if (arg == "--team-memory" && i + 1 < argc)
            memorySeconds = std::atoi(argv[++i]);
        else if (arg == "--no-team")
            team = false;
        else if (arg == "--no-jobs")
            jobsScript = false;
        else if (arg == "--no-assistant")
            assistant = false;
        else if (arg == "--no-storage")
            storage = false;
        else if (arg == "--inbox")
            inboxOnly = true;
        else if (arg == "--team-only")
            jobs = false;
        else if (arg == "--pages" && i + 1 < argc)
            pageSeconds = std::atoi(argv[++i]);
        else
            sizes << std::max(1, std::atoi(argv[i]));
    }
    if (sizes.isEmpty()) sizes = {10, 10000, 100000};
    if (sizes.first() != 10) sizes.prepend(10);
    if (inboxOnly) {
        inboxSection(pageSeconds);
        return 0;
    }

    if (assistant) {
        QList<int> assistantSizes{10, 1000};
        for (int size : sizes)
            if (!assistantSizes.contains(size)) assistantSizes << size;
        std::sort(assistantSizes.begin(), assistantSizes.end());
        assistantSection(assistantSizes);
    }
    if (storage) storageSection(sizes);
    if (!jobsScript) return 0;

    QList<Figures> runs;
    for (int size : jobs ? sizes : QList<int>{}) {
        std::printf("running the jobs script at %d jobs...\n", size);
        std::fflush(stdout);
        runs << jobsRun(size, idleSeconds);
    }
    if (jobs) {
        std::printf("\n%-28s", "jobs");
        for (int size : sizes) std::printf(" %12d%s", size, size == sizes.first() ? "" : "         ");
        std::printf("\n");
        for (const char* key : {"startup_stall_ms", "open_jobs_stall_ms", "jobs_listed", "jobs_found",
                                "jobs_search_key_stall_ms", "jobs_search_clear_stall_ms", "save_job_stall_ms",
                                "global_search_key_stall_ms", "idle_jobs_stall_ms", "idle_jobs_bytes",
                                "idle_teams_stall_ms", "idle_teams_bytes", "rss_start_kib", "rss_peak_kib",
                                "snapshot_kib", "startup_ms", "snapshot_parse_ms", "run_s"})
            print(QString::fromLatin1(key), sizes, runs);
        printStartup(sizes, runs);
        for (qsizetype i = 0; i < runs.size(); ++i)
            if (runs[i].value("rss_start_kib") > 0)
                std::printf("peak memory / memory at start at %d jobs: %.2fx; / the snapshot: %.2fx\n",
                            sizes[i], runs[i].value("rss_peak_kib") / runs[i].value("rss_start_kib"),
                            runs[i].value("rss_peak_kib") / std::max(1.0, runs[i].value("snapshot_kib")));
    }

    if (team) {
        std::printf("\nrunning the team script (5,000 messages, 5,000 jobs)...\n");
        std::fflush(stdout);
        const Figures t = teamRun(5000, 5000, idleSeconds, memorySeconds, pageSeconds);
        for (auto it = t.cbegin(); it != t.cend(); ++it)
            std::printf("%-28s %12.1f\n", qPrintable(it.key()), it.value());
        if (t.value("idle_dashboard_cpu_ms_per_s") > 0)
            std::printf("team idle cost / dashboard idle cost: %.2fx\n",
                        t.value("idle_team_cpu_ms_per_s") / t.value("idle_dashboard_cpu_ms_per_s"));
        if (t.value("rss_window_start_kib") > 0)
            std::printf("team memory after %d s idle / at its start: %.2fx (highest %.2fx)\n", memorySeconds,
                        t.value("rss_window_end_kib") / t.value("rss_window_start_kib"),
                        t.value("rss_window_highest_kib") / t.value("rss_window_start_kib"));
        printIdlePages(t);
    }
    return 0;
}
