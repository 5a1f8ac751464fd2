// What the Chat tab costs on a long conversation.
//
//   open      a team opened at the Chat tab: the thread's rows are built, the page is created
//             and its first frame is drawn. Measured with 5,000 messages in the open
//             conversation and with none; the floor is the empty team's first frame plus a plain
//             parse of the big team's JSON (the least the big team can cost on top).
//             Goal: at most 2x the floor.
//   scroll    the thread moves by a screenful per frame: the cost of a frame on the big thread
//             against the same on a 50-message thread. Goal: at most 1.5x.
//
// Usage: QT_QPA_PLATFORM=offscreen team_chat_bench [MESSAGES] (default 5000).

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>

#include <QCoro/QCoroTask>

#include <algorithm>
#include <cstdio>
#include <memory>

#include "state/app_state.h"
#include "support/state_seed.h"
#include "teams/team_chat_state.h"

namespace {

TeamSpace teamWith(int messages) {
    TeamSpace team;
    team.id = QStringLiteral("team-bench");
    team.name = QStringLiteral("North Site");
    team.ownerEmail = QStringLiteral("morgan@example.com");
    for (int i = 0; i < 12; ++i) {
        TeamMember m;
        m.id = QStringLiteral("member-%1").arg(i);
        m.name = QStringLiteral("Person %1").arg(i);
        m.email = QStringLiteral("person%1@example.com").arg(i);
        team.members << m;
    }
    const RecordTime base = RecordTime::fromLocal(2026, 1, 5, 8);
    for (int i = 0; i < messages; ++i) {
        TeamMessage message;
        message.id = QStringLiteral("message-%1").arg(1700000000000000LL + i);
        message.sender = QStringLiteral("Person %1").arg(i % 12);
        message.senderEmail = QStringLiteral("person%1@example.com").arg(i % 12);
        message.body =
            i % 7 == 0
                ? QStringLiteral("Permit for block %1 is up [file:file-%2] [job:job-%2]").arg(i).arg(i % 30)
                : QStringLiteral(
                      "Checked the scaffold on level %1; two ties need replacing before "
                      "the afternoon shift starts.")
                      .arg(i % 20);
        message.replyTo =
            i % 11 == 3 ? QStringLiteral("message-%1").arg(1700000000000000LL + i - 2) : QString();
        message.sentAt = base + std::chrono::minutes(i * 13);
        team.messages << message;
    }
    return team;
}

struct Page {
    PellivaneState state;
    TeamChatState chat;
    QQmlEngine engine;
    std::unique_ptr<QQuickWindow> window;
    QQuickItem* root = nullptr;
    QQuickItem* list = nullptr;

    ~Page() {
        delete root;
        window.reset();
    }
    explicit Page(const TeamSpace& team) {
        StateSeed::setProfile(state, QStringLiteral("Morgan Reyes"), QStringLiteral("morgan@example.com"));
        StateSeed::load(state, {{"teams", seedRecords(QList<TeamSpace>{team})}});
        chat.setState(&state);
        engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    }
    // Opens the team and waits for the first frame; microseconds.
    double open() {
        QElapsedTimer timer;
        timer.start();
        chat.setTeamId(QStringLiteral("team-bench"));
        QQmlComponent component(&engine);
        component.setData("import Brelt\nTeamChatPage {}", QUrl());
        root = qobject_cast<QQuickItem*>(
            component.createWithInitialProperties({{"chat", QVariant::fromValue(&chat)}}));
        if (!root) {
            std::fprintf(stderr, "%s\n", qPrintable(component.errorString()));
            std::exit(1);
        }
        window = std::make_unique<QQuickWindow>();
        window->resize(1280, 800);
        root->setParentItem(window->contentItem());
        root->setSize(QSizeF(1280, 800));
        bool drawn = false;
        QObject::connect(window.get(), &QQuickWindow::frameSwapped, [&] { drawn = true; });
        window->show();
        while (!drawn) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        const double elapsed = timer.nsecsElapsed() / 1000.0;
        list = root->findChild<QQuickItem*>(QStringLiteral("team-chat-messages"));
        return elapsed;
    }
    // The mean cost of a frame while the thread moves up by a screenful each frame.
    double scroll(int frames) {
        for (int i = 0; i < 10; ++i) frame();
        QElapsedTimer timer;
        timer.start();
        for (int i = 0; i < frames; ++i) {
            const double y = list->property("contentY").toDouble();
            const double top = list->property("originY").toDouble();
            list->setProperty(
                "contentY", y - 700 < top ? top + list->property("contentHeight").toDouble() - 800 : y - 700);
            frame();
        }
        return timer.nsecsElapsed() / 1000.0 / frames;
    }
    void frame() {
        bool drawn = false;
        auto connection = QObject::connect(window.get(), &QQuickWindow::frameSwapped, [&] { drawn = true; });
        window->update();
        while (!drawn) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QObject::disconnect(connection);
    }
};

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const int count = argc > 1 ? std::max(50, std::atoi(argv[1])) : 5000;
    const TeamSpace big = teamWith(count);

    // The floor's parse: the big team's JSON read as plain JSON.
    const std::string text = boost::json::serialize(big.toJson());
    double parse = 1e300;
    for (int i = 0; i < 10; ++i) {
        QElapsedTimer timer;
        timer.start();
        volatile std::size_t size = boost::json::parse(text).as_object().size();
        (void)size;
        parse = std::min(parse, timer.nsecsElapsed() / 1000.0);
    }

    double empty = 1e300, full = 1e300;
    for (int run = 0; run < 3; ++run) {
        Page none(teamWith(0));
        empty = std::min(empty, none.open());
        Page many(big);
        full = std::min(full, many.open());
    }
    const double openFloor = empty + parse;

    Page small(teamWith(50));
    small.open();
    Page large(big);
    large.open();
    {
        Page rowsOnly(big);
        QElapsedTimer timer;
        timer.start();
        rowsOnly.chat.setTeamId(QStringLiteral("team-bench"));
        std::printf("rows of the big thread  %10.1f us\n", timer.nsecsElapsed() / 1000.0);
    }
    const double smallFrame = small.scroll(120);
    const double largeFrame = large.scroll(120);

    std::printf("%d messages in the open conversation (%zu bytes of team JSON)\n", count, text.size());
    std::printf("open, empty team        %10.1f us\n", empty);
    std::printf("plain parse of the team %10.1f us\n", parse);
    std::printf("open, %5d messages     %10.1f us   ratio %.2f against empty + parse (goal <= 2)\n", count,
                full, full / openFloor);
    std::printf("scroll frame, 50        %10.1f us\n", smallFrame);
    std::printf("scroll frame, %5d     %10.1f us   ratio %.2f against 50 messages (goal <= 1.5)\n", count,
                largeFrame, largeFrame / smallFrame);
    return 0;
}
