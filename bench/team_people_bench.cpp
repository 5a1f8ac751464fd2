// The People tab's first frame for a large team.
//
// MEMBERS members (first argument, default 2,000) are seeded in one team; the Teams page is
// loaded offscreen and the team opened on its People tab. One run measures from opening the
// team to the window's next swapped frame. The floor is the same for a team with only its
// owner, plus one plain parse of the large team's JSON. Best of five runs each; the ratio's
// goal is at most 2.

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTest>

#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "shell/app_entry.h"
#include "state/app_state.h"
#include "support/coro.h"
#include "support/state_seed.h"
#include "teams/teams_screen_state.h"

using brelt::test::await;

// Keeps the linker from dropping the app library, whose loading registers the QML module.
BreltCreateRootFn breltKeepAppLoaded = &brelt_create_root;

namespace {

TeamSpace makeTeam(const QString& id, int members) {
    TeamSpace team;
    team.id = id;
    team.name = QStringLiteral("Team ") + id;
    team.ownerEmail = QStringLiteral("me@bench.example");
    TeamMember owner;
    owner.id = id + QStringLiteral("-owner");
    owner.name = QStringLiteral("Morgan Reyes");
    owner.email = team.ownerEmail;
    owner.role = QStringLiteral("Owner");
    team.members << owner;
    for (int m = 1; m < members; ++m) {
        TeamMember member;
        member.id = id + QStringLiteral("-m%1").arg(m);
        member.name = QStringLiteral("Member %1 Surname").arg(m);
        member.email = QStringLiteral("m%1@bench.example").arg(m);
        member.status = m % 7 == 0 ? QStringLiteral("Invited") : QStringLiteral("Active");
        member.role = m % 50 == 0 ? QStringLiteral("Admin") : QStringLiteral("Member");
        team.members << member;
    }
    for (int j = 0; j < 500; ++j) {
        JobItem job;
        job.id = id + QStringLiteral("-job-%1").arg(j);
        job.title = QStringLiteral("Scaffold bay %1").arg(j);
        job.status = QStringLiteral("ready");
        job.origin = QStringLiteral("team");
        job.claimedByEmail = QStringLiteral("m%1@bench.example").arg(j % std::max(1, members));
        team.jobs << job;
    }
    return team;
}

// From opening the team on its People tab to the next swapped frame, in nanoseconds.
qint64 firstFrame(QQuickWindow& window, TeamsScreenState& screen, const QString& teamId) {
    screen.closeTeam();
    QTest::qWait(30);
    bool swapped = false;
    const auto connection = QObject::connect(&window, &QQuickWindow::frameSwapped, [&] { swapped = true; });
    QElapsedTimer timer;
    timer.start();
    screen.openTeam(teamId, 3);
    window.requestUpdate();
    while (!swapped) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    const qint64 elapsed = timer.nsecsElapsed();
    QObject::disconnect(connection);
    return elapsed;
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QT_QUICK_BACKEND", "software");
    QTemporaryDir home;
    qputenv("APPDATA", home.path().toUtf8());
    QGuiApplication app(argc, argv);
    const int count = argc > 1 ? std::max(1, std::atoi(argv[1])) : 2000;

    PellivaneState state;
    await(state.initialise());
    StateSeed::setProfile(state, QStringLiteral("Morgan Reyes"), QStringLiteral("me@bench.example"));
    const TeamSpace large = makeTeam(QStringLiteral("large"), count);
    const TeamSpace empty = makeTeam(QStringLiteral("empty"), 1);
    StateSeed::load(state, {{"reduceMotion", true}, {"teams", seedRecords(QList<TeamSpace>{large, empty})}});
    const std::string largeJson = boost::json::serialize(large.toJson());

    QQmlEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    QQmlComponent component(&engine);
    component.setData("import QtQuick\nimport Brelt\nTeamsScreen {}\n",
                      QUrl(QStringLiteral("qrc:/bench/Inline.qml")));
    QObject* object = component.createWithInitialProperties({{"state", QVariant::fromValue(&state)}});
    auto* root = qobject_cast<QQuickItem*>(object);
    if (!root) {
        std::fprintf(stderr, "%s\n", qPrintable(component.errorString()));
        return 1;
    }
    QQuickWindow window;
    window.resize(1500, 900);
    root->setParentItem(window.contentItem());
    root->setSize(QSizeF(1500, 900));
    window.show();
    (void)QTest::qWaitForWindowExposed(&window);
    auto* screen = root->findChild<TeamsScreenState*>();

    volatile std::size_t sink = 0;
    qint64 best = -1, bestEmpty = -1, bestParse = -1;
    for (int run = 0; run < 5; ++run) {
        const qint64 big = firstFrame(window, *screen, large.id);
        const qint64 small = firstFrame(window, *screen, empty.id);
        QElapsedTimer timer;
        timer.start();
        sink = sink + boost::json::parse(largeJson).as_object().size();
        const qint64 parse = timer.nsecsElapsed();
        best = best < 0 ? big : std::min(best, big);
        bestEmpty = bestEmpty < 0 ? small : std::min(bestEmpty, small);
        bestParse = bestParse < 0 ? parse : std::min(bestParse, parse);
    }
    const double floor = double(bestEmpty + bestParse);
    std::printf("members %d\n", count);
    std::printf("first frame, large team %10.3f ms\n", best / 1e6);
    std::printf("first frame, owner only %10.3f ms\n", bestEmpty / 1e6);
    std::printf("plain parse of the team %10.3f ms\n", bestParse / 1e6);
    std::printf("ratio %.2f (goal: at most 2)\n", floor > 0 ? double(best) / floor : 0.0);
    delete object;
    return 0;
}
