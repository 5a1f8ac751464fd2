// What the Jobs page costs on a large workspace, against one plain linear pass over the jobs'
// titles and descriptions, lower-cased once beforehand, each searched for the typed text:
// the least any search of the list can do.
//
//   keystroke   the search text grows or shrinks by one character: the list is filtered,
//               searched and sorted again and its rows told what changed
//   status chip the status filter changes
//   sort        the sort changes
//   one job     one job's title changes and is announced; its row changes through the row
//               model's diff (no reset, no move), the rest of the list stays
//
// Goal: each at most 3x the plain pass. Usage: jobs_page_bench [JOBS] (default 10000).
//
// It also prints what the page's first listing holds on the heap per job (glibc only): its
// entries, their index and the rows, which stay for as long as the page is shown.

#include <QCoreApplication>

#include <QCoro/QCoroTask>

#ifdef __GLIBC__
#include <malloc.h>
#endif

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <limits>

#include "jobs/jobs_screen_state.h"
#include "state/app_state.h"
#include "support/state_seed.h"

namespace {

// Bytes the allocator has handed out and not had back.
double heapInUse() {
#ifdef __GLIBC__
    const struct mallinfo2 info = mallinfo2();
    return double(info.uordblks + info.hblkhd);
#else
    return 0;
#endif
}

double timed(const std::function<void()>& work, int runs = 40) {
    double best = 1e300;
    for (int i = 0; i < runs; ++i) {
        const auto start = std::chrono::steady_clock::now();
        work();
        const auto end = std::chrono::steady_clock::now();
        best = std::min(best, std::chrono::duration<double, std::micro>(end - start).count());
    }
    return best;
}

// Varied jobs: about one title in ten holds "boiler", descriptions of a realistic length.
QList<JobItem> workspace(int count) {
    const char* subjects[] = {"Fire door",   "Boiler",   "Ladder",   "Scaffold",  "Guard rail",
                              "Roof access", "Asbestos", "Forklift", "First aid", "Electrical"};
    const char* kinds[] = {"inspection", "survey", "service", "review", "audit"};
    const char* origins[] = {"self", "self", "self", "received", "sent", "team"};
    const char* statuses[] = {"ready", "active", "archived"};
    const RecordTime base = RecordTime::fromLocal(2026, 1, 5, 9);
    QList<JobItem> jobs;
    jobs.reserve(count);
    for (int i = 0; i < count; ++i) {
        JobItem j;
        j.id = QStringLiteral("job-%1").arg(1700000000000000LL + i);
        j.title = QStringLiteral("%1 %2, block %3").arg(subjects[i % 10], kinds[(i / 10) % 5]).arg(i);
        j.description = QStringLiteral(
                            "Check closers, seals, signage and hold-open devices on floor %1; record "
                            "defects with photographs and agree a remedial plan with the site manager.")
                            .arg(i % 40);
        j.origin = origins[i % 6];
        j.status = statuses[(i / 6) % 3];
        j.dueDate = base + std::chrono::hours(24 * (i % 120));
        j.createdAt = base + std::chrono::minutes(i * 7 % 100000);
        if (i % 4) j.price = (i * 37) % 1000;
        if (j.origin == QLatin1String("team")) {
            j.teamName = QStringLiteral("North Site");
            if (i % 12 == 5) j.claimedByEmail = QStringLiteral("morgan@example.com");
        }
        jobs << j;
    }
    return jobs;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int count = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10000;

    // Not initialised: nothing is written, so the figures are the page's own.
    PellivaneState state;
    StateSeed::setProfile(state, QStringLiteral("Morgan Reyes"), QStringLiteral("morgan@example.com"));
    StateSeed::load(state, {{"jobs", seedRecords(workspace(count))}});
    // Every listing at once, on this thread: the figures are the whole work of a listing,
    // which the page runs on a worker thread for a workspace of this size.
    JobsScreenState::setListInBackgroundFrom(std::numeric_limits<qsizetype>::max());
    JobsScreenState page;
    const double heapBefore = heapInUse();
    const auto firstStart = std::chrono::steady_clock::now();
    page.setState(&state);
    const double first =
        std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - firstStart).count();
    const double held = heapInUse() - heapBefore;
    // The fullest list: every job's tab.
    page.selectTab(QStringLiteral("personal"));
    volatile qsizetype sink = 0;

    // The floor: one pass over every job's title and description, lower-cased once before
    // (as the page prepares them once), searched for the typed text.
    const QString needle = QStringLiteral("boiler");
    QStringList lowered;
    for (const JobItem& job : state.jobs())
        lowered << job.title.toLower() + QLatin1Char(' ') + job.description.toLower();
    const double floor = timed([&] {
        qsizetype hits = 0;
        for (const QString& text : std::as_const(lowered))
            if (text.contains(needle)) ++hits;
        sink = sink + hits;
    });

    // Typing: "boile" → "boiler" → "boile" ...; each step narrows or widens the list.
    bool longer = false;
    const double keystroke = timed([&] {
        longer = !longer;
        page.setSearchText(longer ? QStringLiteral("boiler") : QStringLiteral("boile"));
    });
    const qsizetype found = page.listedIds().size();
    page.setSearchText(QString());

    bool overdue = false;
    const double chip = timed([&] {
        overdue = !overdue;
        page.chooseStatus(overdue ? QStringLiteral("overdue") : QStringLiteral("all"));
    });
    page.chooseStatus(QStringLiteral("all"));

    const QString sorts[] = {QStringLiteral("deadline"), QStringLiteral("title"),
                             QStringLiteral("price-high"), QStringLiteral("newest")};
    int sortRound = 0;
    const double sort = timed([&] { page.chooseSort(sorts[sortRound++ % 4]); });
    page.chooseSort(QStringLiteral("newest"));

    // One job changes in place, as a save does: a new list sharing every other record.
    const qsizetype edited = count / 2;
    const QString editedId = state.jobs()[edited].id;
    long long resets = 0, moves = 0, changes = 0;
    QObject::connect(page.rows(), &QAbstractItemModel::modelReset, [&] { ++resets; });
    QObject::connect(page.rows(), &QAbstractItemModel::rowsMoved, [&] { ++moves; });
    QObject::connect(page.rows(), &QAbstractItemModel::dataChanged, [&] { ++changes; });
    int titleRound = 0;
    double oneJob = 1e300;
    for (int i = 0; i < 40; ++i) {
        JobItem renamed = state.jobs()[edited];
        renamed.title = QStringLiteral("Boiler service, renamed %1").arg(titleRound++);
        state.jobsState().putJob(std::move(renamed));
        oneJob = std::min(oneJob, timed([&] { state.notifyChanged(Change::Jobs); }, 1));
    }

    std::printf("%d jobs, %lld listed under My Jobs, %lld found by \"boiler\"\n", count,
                static_cast<long long>(page.rows()->count()), static_cast<long long>(found));
    std::printf("plain pass          %9.1f us   (over texts lower-cased once)\n", floor);
    std::printf("first listing       %9.1f us   ratio %.2f   (%.1f MiB held, %.0f bytes per job)\n", first,
                first / floor, held / (1024.0 * 1024.0), held / count);
    std::printf("keystroke           %9.1f us   ratio %.2f\n", keystroke, keystroke / floor);
    std::printf("status chip         %9.1f us   ratio %.2f\n", chip, chip / floor);
    std::printf("sort                %9.1f us   ratio %.2f\n", sort, sort / floor);
    std::printf(
        "one job changed     %9.1f us   ratio %.2f   (%lld row updates in %d edits, %lld resets, "
        "%lld moves; row %s)\n",
        oneJob, oneJob / floor, changes, 40, resets, moves,
        page.rows()->indexOf(editedId) >= 0 ? "listed" : "not listed");
    return 0;
}
