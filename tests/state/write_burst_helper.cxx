// A program that writes the workspace over and over until it is killed; the crash test
// kills it at a random moment and checks that the preference file still loads.

#include <QCoreApplication>
#include <QTimer>

#include <cstdio>

#include "support/state_seed.h"

using A = StateSeed;

namespace {

QCoro::Task<void> run() {
    PellivaneState state;
    auto started = state.initialise();
    co_await started;
    std::printf("ready\n");
    std::fflush(stdout);
    const QString filler(4000, QLatin1Char('x'));
    for (int round = 0;; ++round) {
        std::vector<QCoro::Task<void>> writes;
        for (int i = 0; i < 20; ++i) {
            JobItem job;
            job.id = QStringLiteral("job-%1").arg(state.jobs().size());
            job.title = QStringLiteral("Job %1").arg(state.jobs().size());
            job.description = filler;
            A::load(state, {{"jobs", seedRecords(state.jobs() + QList{job})}});
            writes.push_back(A::persist(state));
        }
        for (auto& write : writes) co_await write;
    }
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QTimer::singleShot(0, [] { run(); });
    return app.exec();
}
