// A main window in which nothing changes draws nothing: on every page, once its entrance has
// played, no frame is drawn for seconds, a refresh that brings nothing new moves nothing, and a
// page left behind (a chat with its messages, an Inbox that was searched) asks for none either.

#include <gtest/gtest.h>

#include <QAbstractAnimation>
#include <QElapsedTimer>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <memory>

#include "pages_seed.h"
#include "shell/pellivane_shell_state.h"
#include "shell/workspace_intents.h"
#include "shell/workspace_pages.h"
#include "state/app_state.h"
#include "support/qml_harness.h"
#include "support/coro.h"
#include "support/state_seed.h"
#include "support/test_helpers.h"
#include "support/two_accounts.h"
#include "support/view_test.h"
#include "teams/team_fixtures.h"
#include "teams/teams_screen_state.h"
#include "teams/teams_state.h"

#include <signal.h>

#include <boost/json.hpp>

using brelt::test::await;
using brelt::test::TwoAccounts;
using brelt::test::ViewWindow;
using namespace std::chrono_literals;

namespace {

namespace json = boost::json;

// The clock of every animation of the program, in place of the default one: it ticks while
// any animation runs, visible or not, and says so. Where the scene graph renders on its own
// thread, a running animation draws a frame at each tick even when it moves nothing on
// screen; offscreen it does not, so the tests watch the animations as well as the frames.
class AnimationWatch : public QAnimationDriver {
public:
    AnimationWatch() {
        clock_.start();
        ticks_.setInterval(16);
        QObject::connect(&ticks_, &QTimer::timeout, this, [this] { advance(); });
        install();
    }
    ~AnimationWatch() override { uninstall(); }
    qint64 elapsed() const override { return clock_.elapsed(); }

protected:
    void start() override {
        QAnimationDriver::start();
        ticks_.start();
    }
    void stop() override {
        ticks_.stop();
        QAnimationDriver::stop();
    }

private:
    QElapsedTimer clock_;
    QTimer ticks_;
};

// The frames a window has drawn, counted where they are swapped (the render thread, when
// there is one).
class FrameCounter {
public:
    explicit FrameCounter(QQuickWindow* window) : window_(window) {
        connection_ = QObject::connect(
            window, &QQuickWindow::frameSwapped, window, [this] { ++frames_; }, Qt::DirectConnection);
    }
    ~FrameCounter() { QObject::disconnect(connection_); }
    FrameCounter(const FrameCounter&) = delete;
    FrameCounter& operator=(const FrameCounter&) = delete;

    int frames() const { return frames_.load(); }
    // Whether a frame is drawn within `limit`.
    bool frameWithin(std::chrono::milliseconds limit) const {
        const int before = frames();
        return brelt::test::waitFor([&] { return frames() > before; }, limit);
    }
    // Lets what a step set going (an entrance, a list filling in, a card fading its rows in
    // once they arrive) finish: until half a second passes without a frame or an animation.
    // Fails when they never stop.
    void waitForStill(const QString& where, const AnimationWatch& animations) const {
        const auto limit = brelt::test::scaledLimit(10s);
        const bool still = brelt::test::waitFor(
            [&] { return !animations.isRunning() && !frameWithin(500ms) && !animations.isRunning(); }, limit);
        if (!still) ADD_FAILURE() << "frames never stopped on " << where.toStdString();
    }

private:
    QQuickWindow* window_;
    std::atomic<int> frames_{0};
    QMetaObject::Connection connection_;
};

TeamMessage message(int i, RecordTime at) {
    TeamMessage m;
    m.id = QStringLiteral("m%1").arg(i);
    m.channelId = QStringLiteral("general");
    m.body = QStringLiteral("Level %1 doors checked, two closers to replace.").arg(i);
    m.senderEmail = i % 2 ? QStringLiteral("owner@x.test") : QStringLiteral("member@x.test");
    m.sender = m.senderEmail.section(u'@', 0, 0);
    m.sentAt = at;
    return m;
}

json::array activity(int count) {
    json::array out;
    const RecordTime start = RecordTime::now() - std::chrono::hours(72);
    for (int i = 0; i < count; ++i)
        out.emplace_back(
            json::object{{"id", QStringLiteral("item-%1").arg(i).toStdString()},
                         {"kind", i % 3 ? "service_notice" : "team_update"},
                         {"title", QStringLiteral("Update %1 for the north site").arg(i).toStdString()},
                         {"body", "The schedule for next week changed; check the shared calendar."},
                         {"status", i % 2 ? "read" : "unread"},
                         {"createdAt", (start + std::chrono::minutes(i)).toIso().toStdString()}});
    return out;
}

class IdleFrames : public ::testing::Test {
protected:
    void SetUp() override {
        TeamSpace team = team_test::team(QStringLiteral("team-1"));
        const RecordTime start = RecordTime::now() - std::chrono::hours(24 * 5);
        for (int i = 0; i < 400; ++i) team.messages.append(message(i, start + std::chrono::minutes(7 * i)));
        QList<JobItem> jobs;
        for (int i = 0; i < 30; ++i) {
            JobItem job;
            job.id = QStringLiteral("job-%1").arg(i);
            job.title = QStringLiteral("Boiler service %1").arg(i);
            job.dueDate = RecordTime::now() + std::chrono::hours(24 * (i % 9));
            jobs.append(job);
        }
        StateSeed::load(workspace, {{"jobs", seedRecords(jobs)},
                                    {"teams", seedRecords(QList<TeamSpace>{team})},
                                    {"inboxItems", activity(300)}});
        StateSeed::setProfile(workspace, QStringLiteral("Olive Owner"), QStringLiteral("owner@x.test"));
        shellState.setWorkspaceState(&workspace);
        shell = qobject_cast<QQuickItem*>(
            qml.create(QStringLiteral("PellivaneShell"), {{"shellState", QVariant::fromValue(&shellState)}}));
        ASSERT_NE(shell, nullptr) << qml.warnings().join('\n').toStdString();
        view = std::make_unique<ViewWindow>(shell, 1280, 800);
        counter = std::make_unique<FrameCounter>(view->window());
    }
    void TearDown() override {
        counter.reset();
        view.reset();
        // A test that stopped early may have left the service held.
        if (people && people->service().processId() > 0)
            ::kill(pid_t(people->service().processId()), SIGCONT);
    }

    void openPage(WorkspacePage::Page page) {
        emit WorkspaceIntents::of(shell)->openPage(page);
        view->need(QStringLiteral("workspace-page-%1").arg(int(page)));
    }
    // Nothing moves, so nothing is drawn for two seconds.
    void expectNoFrame(const QString& where) {
        counter->waitForStill(where, animations);
        const int before = counter->frames();
        EXPECT_FALSE(
            brelt::test::waitFor([&] { return animations.isRunning() || counter->frames() > before; }, 2s))
            << where.toStdString() << " drew " << counter->frames() - before << " frames while idle"
            << (animations.isRunning() ? " and runs an animation" : "");
    }
    // A refresh round that found nothing new still tells every page of its areas, and an open
    // team's own refresh tells its screen as it starts and as it ends. Nothing on screen
    // changes, so from a still page nothing is drawn: no entrance replays, no list relays.
    void refreshWithNothingNew(const QString& where) {
        counter->waitForStill(where, animations);
        const int before = counter->frames();
        workspace.notifyChanged(Change::All);
        if (QQuickItem* team = view->find(QStringLiteral("team-workspace")))
            for (int i = 0; i < 2; ++i)
                QMetaObject::invokeMethod(team->property("screenState").value<QObject*>(), "changed");
        EXPECT_FALSE(
            brelt::test::waitFor([&] { return animations.isRunning() || counter->frames() > before; }, 1s))
            << where.toStdString() << " drew " << counter->frames() - before
            << " frames after a refresh that brought nothing new"
            << (animations.isRunning() ? " and runs an animation" : "");
    }
    // The focused field's cursor blinks; a person who clicks away leaves no field focused.
    void leaveFields() {
        if (QQuickItem* field = view->window()->activeFocusItem()) field->setFocus(false);
        BRELT_WAIT_UNTIL(!view->window()->activeFocusItem() ||
                         !view->window()->activeFocusItem()->inherits("QQuickTextInput"));
    }

    AnimationWatch animations;
    PellivaneState workspace;
    PellivaneShellState shellState{[] {
        ShellServices services;
        services.refreshAllowed = [] { return false; };
        services.themeName = [] { return QStringLiteral("light"); };
        return services;
    }()};
    // A test against the service shows a shell of its own; both outlive the views made of them.
    std::unique_ptr<TwoAccounts> people;
    std::unique_ptr<PellivaneShellState> onlineShell;
    brelt::test::QmlHarness qml;
    QQuickItem* shell = nullptr;
    std::unique_ptr<ViewWindow> view;
    std::unique_ptr<FrameCounter> counter;
};

TEST_F(IdleFrames, NoPageDrawsWhileNothingChanges) {
    for (WorkspacePage::Page page :
         {WorkspacePage::Dashboard, WorkspacePage::Schedules, WorkspacePage::Jobs, WorkspacePage::Templates,
          WorkspacePage::People, WorkspacePage::Teams, WorkspacePage::Reports, WorkspacePage::Settings,
          WorkspacePage::Inbox, WorkspacePage::Library, WorkspacePage::Training, WorkspacePage::Dashboard}) {
        openPage(page);
        expectNoFrame(QStringLiteral("page %1").arg(int(page)));
        refreshWithNothingNew(QStringLiteral("page %1").arg(int(page)));
    }
}

TEST_F(IdleFrames, AChatWithMessagesDrawsNothingThereOrAfterIt) {
    openPage(WorkspacePage::Teams);
    view->click(QStringLiteral("team-card-team-1"));
    view->click(QStringLiteral("team-tab-4"));
    QQuickItem* list = view->need(QStringLiteral("team-chat-messages"));
    BRELT_WAIT_UNTIL(list->property("count").toInt() == 400);
    expectNoFrame(QStringLiteral("the Chat tab"));
    refreshWithNothingNew(QStringLiteral("the Chat tab"));
    // The current row lands far from where the thread last had it.
    list->setProperty("currentIndex", list->property("count").toInt() - 1);
    expectNoFrame(QStringLiteral("the Chat tab with its last message current"));
    // The composer takes the keys and is left again.
    view->typeInto(QStringLiteral("team-chat-message-field"), QStringLiteral("Gate"));
    leaveFields();
    expectNoFrame(QStringLiteral("the Chat tab after typing"));
    view->click(QStringLiteral("team-tab-0"));
    expectNoFrame(QStringLiteral("the team's Jobs tab"));
    refreshWithNothingNew(QStringLiteral("the team's Jobs tab after the chat"));
    openPage(WorkspacePage::Jobs);
    expectNoFrame(QStringLiteral("Jobs after the chat"));
}

TEST_F(IdleFrames, AnInboxSearchedDrawsNothingThereOrAfterIt) {
    openPage(WorkspacePage::Inbox);
    QQuickItem* list = view->need(QStringLiteral("inbox-request-list"));
    BRELT_WAIT_UNTIL(list->property("count").toInt() > 0);
    expectNoFrame(QStringLiteral("the Inbox"));
    view->typeInto(QStringLiteral("inbox-search"), QStringLiteral("update 1"));
    leaveFields();
    expectNoFrame(QStringLiteral("the Inbox after a search"));
    refreshWithNothingNew(QStringLiteral("the searched Inbox"));
    // The current row lands far from where the list last had it (a relist or the keys move it).
    list->setProperty("currentIndex", list->property("count").toInt() - 1);
    expectNoFrame(QStringLiteral("the Inbox with its last row current"));
    openPage(WorkspacePage::Dashboard);
    expectNoFrame(QStringLiteral("the dashboard after the Inbox"));
}

// The open team refreshes itself every few seconds in the background, and almost always
// finds nothing new within milliseconds: such a refresh changes nothing on screen, not even
// for a moment. Only a refresh still running after a while shows its indicator, and the
// indicator stops with it.
TEST_F(IdleFrames, ABackgroundTeamRefreshOnChatDrawsNothingAndALongOneShowsItsIndicatorWhileItRuns) {
    counter.reset();
    view.reset();
    people = std::make_unique<TwoAccounts>();
    ASSERT_TRUE(people->start()) << people->error().toStdString();
    PellivaneState& olivia = people->first();
    const QString id =
        olivia.teamsState().createTeam(QStringLiteral("North Site"), QStringLiteral("Inspections"));
    const auto settled = [&] {
        return olivia.teamsState().backgroundTeamWork() == 0 && olivia.teamWritesInFlight() == 0 &&
               !olivia.teamsState().teamSyncRunning();
    };
    BRELT_WAIT_UNTIL_FOR(settled(), 15000);
    const QString token = *olivia.teams().first().token;
    for (int i = 0; i < 30; ++i)
        await(olivia.serviceClient().collaborationRequest(
            QStringLiteral("/api/team-messages"), QStringLiteral("POST"),
            json::value(
                json::object{{"workspaceId", id.toStdString()},
                             {"token", token.toStdString()},
                             {"authorName", "Olivia Hart"},
                             {"authorEmail", TwoAccounts::kFirst.email.toStdString()},
                             {"body", QStringLiteral("Level %1 doors checked.").arg(i).toStdString()}})));
    await(olivia.teamsState().syncTeamWorkspaces());

    onlineShell = std::make_unique<PellivaneShellState>([] {
        ShellServices services;
        services.refreshAllowed = [] { return false; };
        services.themeName = [] { return QStringLiteral("light"); };
        return services;
    }());
    onlineShell->setWorkspaceState(&olivia);
    shell = qobject_cast<QQuickItem*>(qml.create(QStringLiteral("PellivaneShell"),
                                                 {{"shellState", QVariant::fromValue(onlineShell.get())}}));
    ASSERT_NE(shell, nullptr) << qml.warnings().join('\n').toStdString();
    view = std::make_unique<ViewWindow>(shell, 1280, 800);
    counter = std::make_unique<FrameCounter>(view->window());

    openPage(WorkspacePage::Teams);
    view->click(QStringLiteral("team-card-") + id);
    view->click(QStringLiteral("team-tab-4"));
    QQuickItem* list = view->need(QStringLiteral("team-chat-messages"));
    BRELT_WAIT_UNTIL(list->property("count").toInt() == 30);
    auto* screen =
        view->need(QStringLiteral("team-workspace"))->property("screenState").value<TeamsScreenState*>();
    ASSERT_NE(screen, nullptr);
    screen->refreshTimer().stop();  // its rounds are run by hand here
    BRELT_WAIT_UNTIL(!screen->refreshing() && settled());
    QQuickItem* button = view->need(QStringLiteral("team-refresh"));
    expectNoFrame(QStringLiteral("the Chat tab of a connected team"));

    // The service holds its answers, so the refresh lasts as long as the test wants.
    const auto holdService = [&](bool hold) {
        ASSERT_EQ(::kill(pid_t(people->service().processId()), hold ? SIGSTOP : SIGCONT), 0);
    };
    // A background refresh that ends before its indicator is due: nothing is drawn while it
    // runs or after, and the button stays as it was. (Its delay is stretched so a slow machine
    // cannot outlast it.)
    screen->refreshIndicatorTimer().setInterval(60'000);
    holdService(true);
    int before = counter->frames();
    screen->tickRefresh();
    EXPECT_TRUE(screen->refreshing());
    EXPECT_FALSE(
        brelt::test::waitFor([&] { return animations.isRunning() || counter->frames() > before; }, 500ms))
        << "a running background refresh drew " << counter->frames() - before << " frames";
    EXPECT_TRUE(button->isVisible());
    EXPECT_TRUE(button->isEnabled());
    // A press meanwhile is taken by the running refresh and shows at once.
    view->click(QStringLiteral("team-refresh"));
    // The pointer leaves, as a hovered control draws (its tooltip, its tint) when it shows again.
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(view->window(), &leave);
    BRELT_WAIT_UNTIL(!button->isEnabled());
    EXPECT_TRUE(button->isVisible());
    EXPECT_EQ(view->find(QStringLiteral("team-refreshing")), nullptr);
    const auto header = [&](const QString& name) {
        QQuickItem* item = view->need(QStringLiteral("team-header"));
        const QPointF at = item->mapToScene({0, 0});
        view->window()
            ->grabWindow()
            .copy(QRect(at.toPoint(), item->size().toSize()))
            .save(brelt::test::screenshotDir() + u'/' + name + QStringLiteral(".png"));
    };
    header(QStringLiteral("team-header-refresh-pressed"));
    holdService(false);
    BRELT_WAIT_UNTIL(!screen->refreshing());
    BRELT_WAIT_UNTIL(button->isEnabled());
    counter->waitForStill(QStringLiteral("the button enabled again"), animations);

    before = counter->frames();
    screen->tickRefresh();
    BRELT_WAIT_UNTIL(!screen->refreshing());
    EXPECT_FALSE(
        brelt::test::waitFor([&] { return animations.isRunning() || counter->frames() > before; }, 1s))
        << "a background refresh that found nothing new drew " << counter->frames() - before << " frames"
        << (animations.isRunning() ? " and runs an animation" : "");

    // A refresh still running after its short delay shows the indicator in the button's place,
    // and once it ends the indicator is gone and nothing runs or draws any more.
    screen->refreshIndicatorTimer().setInterval(TeamsScreenState::kRefreshIndicatorDelayMs);
    holdService(true);
    screen->tickRefresh();
    BRELT_WAIT_UNTIL(view->find(QStringLiteral("team-refreshing")) != nullptr);
    QQuickItem* indicator = view->find(QStringLiteral("team-refreshing"));
    EXPECT_TRUE(indicator->isVisible());
    EXPECT_TRUE(indicator->property("running").toBool());
    EXPECT_FALSE(button->isVisible());
    {
        const int shownAt = counter->frames();
        BRELT_WAIT_UNTIL(counter->frames() >= shownAt + 3);  // it turns
        header(QStringLiteral("team-header-refreshing"));
    }
    holdService(false);
    BRELT_WAIT_UNTIL(!screen->refreshing());
    BRELT_WAIT_UNTIL(view->find(QStringLiteral("team-refreshing")) == nullptr);
    EXPECT_TRUE(button->isVisible());
    expectNoFrame(QStringLiteral("the Chat tab after a long refresh"));
}

}  // namespace
