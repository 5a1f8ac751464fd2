/*
 * Checks the shell's page history, its refresh rounds, its start and dispose, the table of
 * workspace pages and the unread count made on a worker. A fake workspace stands behind the
 * shell's service callbacks and records what is called and in what order. The selected page
 * decides which sync steps follow the inbox step of a refresh. Refreshes and worker counts finish
 * through the event loop, so the tests run it before they read the results.
 */
#include <gtest/gtest.h>

#include <QCoroTimer>
#include <QTest>

#include <chrono>
#include <future>
#include <memory>
#include <stdexcept>

#include "shell/pellivane_shell_state.h"
#include "core/background.h"
#include "support/coro.h"

using brelt::test::await;
using namespace std::chrono_literals;

namespace {

// The callbacks made by services() keep a pointer to this object, so it must be declared before
// the shell and outlive it.
struct FakeWorkspace {
    bool allowed = true;
    bool failInbox = false;
    QStringList calls;
    QList<bool> assistantVisible;
    int cleared = 0;

    ShellServices services() {
        ShellServices s;
        s.refreshAllowed = [this] { return allowed; };
        s.refreshInbox = [this]() -> QCoro::Task<void> {
            calls << QStringLiteral("inbox");
            // The short sleep suspends the round in its first step, which lets a test find it
            // still running. A failure comes after the sleep, so it reaches the shell through a
            // resumed coroutine.
            co_await QCoro::sleepFor(1ms);
            if (failInbox) throw std::runtime_error("offline");
        };
        s.syncTeamWorkspaces = [this]() -> QCoro::Task<void> {
            calls << QStringLiteral("teams");
            co_return;
        };
        s.syncContacts = [this]() -> QCoro::Task<void> {
            calls << QStringLiteral("contacts");
            co_return;
        };
        s.setAssistantPageVisible = [this](bool v) { assistantVisible << v; };
        s.clearAssistantPageVisible = [this] { ++cleared; };
        return s;
    }
};

TEST(PellivaneShellState, RefreshStepsDependOnThePage) {
    struct Case {
        WorkspacePage::Page page;
        const char* expected;
    };
    const Case cases[] = {{WorkspacePage::Dashboard, "inbox"},
                          {WorkspacePage::People, "inbox,contacts"},
                          {WorkspacePage::Jobs, "inbox,teams,contacts"},
                          {WorkspacePage::Teams, "inbox,teams"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.page);
        FakeWorkspace workspace;
        PellivaneShellState shell(workspace.services());
        shell.navigateTo(c.page);
        await(shell.refreshCollaboration());
        // The joined text checks the order as well as the choice: on Jobs, teams must come before
        // contacts.
        EXPECT_EQ(workspace.calls.join(','), QString::fromLatin1(c.expected));
    }
}

TEST(PellivaneShellState, NoRefreshWhenNotAllowedOrAlreadyRunning) {
    FakeWorkspace workspace;
    workspace.allowed = false;
    PellivaneShellState shell(workspace.services());
    await(shell.refreshCollaboration());
    EXPECT_TRUE(workspace.calls.isEmpty());

    workspace.allowed = true;
    // A QCoro task runs at once up to its first suspension, so the round is already in progress
    // here without being awaited.
    auto first = shell.refreshCollaboration();  // suspended in the inbox step
    EXPECT_TRUE(shell.refreshing());
    await(shell.refreshCollaboration());  // skipped, not queued
    await(std::move(first));
    EXPECT_EQ(workspace.calls, QStringList{QStringLiteral("inbox")});
    EXPECT_FALSE(shell.refreshing());
}

TEST(PellivaneShellState, AFailedStepEndsTheRoundQuietly) {
    FakeWorkspace workspace;
    workspace.failInbox = true;
    PellivaneShellState shell(workspace.services());
    shell.navigateTo(WorkspacePage::Jobs);
    await(shell.refreshCollaboration());
    // Jobs would go on to teams and contacts, but the exception from the inbox step stops both,
    // and the awaited round returns normally instead of passing it on.
    EXPECT_EQ(workspace.calls, QStringList{QStringLiteral("inbox")});
    // The flag must drop after a failure too, since a round that finds it set is skipped.
    EXPECT_FALSE(shell.refreshing());
}

TEST(PellivaneShellState, HistoryKeepsFortyBackEntries) {
    FakeWorkspace workspace;
    PellivaneShellState shell(workspace.services());
    ShellNavigation* nav = shell.navigation();
    // Odd steps go to People and even ones to Jobs, so each step changes the page and adds one
    // entry. After step 41 there would be 41 entries with the dashboard first; the limit of 40
    // drops it, and the list begins with the People entry from step 1.
    for (int i = 1; i <= 41; ++i) shell.navigateTo(i % 2 == 0 ? WorkspacePage::Jobs : WorkspacePage::People);
    EXPECT_EQ(nav->backStack().size(), 40);
    EXPECT_EQ(nav->backStack().first(),
              WorkspacePage::People);  // the oldest entry (the dashboard) was dropped

    // Emptied so that the next check sees only what the repeated navigation reports.
    workspace.assistantVisible.clear();
    shell.navigateTo(nav->selectedPage());  // same page: nothing
    EXPECT_TRUE(workspace.assistantVisible.isEmpty());

    shell.goBack();
    EXPECT_TRUE(nav->canGoForward());
    // A new destination after going back discards the forward entries. The goBack that follows
    // makes a new one, which goForward then uses.
    shell.navigateTo(WorkspacePage::Assistant);
    EXPECT_FALSE(nav->canGoForward());
    EXPECT_EQ(workspace.assistantVisible.last(), true);
    shell.goBack();
    EXPECT_EQ(workspace.assistantVisible.last(), false);
    shell.goForward();
    EXPECT_EQ(nav->selectedPage(), WorkspacePage::Assistant);
}

TEST(PellivaneShellState, StartAndDispose) {
    FakeWorkspace workspace;
    {
        PellivaneShellState shell(workspace.services());
        shell.start();
        EXPECT_EQ(workspace.assistantVisible, QList<bool>{false});
        EXPECT_TRUE(shell.timerActive());
        EXPECT_TRUE(QTest::qWaitFor([&] { return !workspace.calls.isEmpty(); }, 5000));
        QCoreApplication::processEvents();
        EXPECT_EQ(workspace.calls, QStringList{QStringLiteral("inbox")});  // once at start
        shell.dispose();
        EXPECT_FALSE(shell.timerActive());
        EXPECT_EQ(workspace.cleared, 1);
        shell.navigateTo(WorkspacePage::Templates);
        // After dispose the navigation is ignored, so the page is still the one the shell began
        // on.
        EXPECT_EQ(shell.navigation()->selectedPage(), WorkspacePage::Dashboard);
    }
    // The shell has been destroyed by now, and its destructor must not clear the visibility a
    // second time after dispose.
    EXPECT_EQ(workspace.cleared, 1);
}

}  // namespace

#include <QMetaEnum>
#include <QSet>

#include "shell/workspace_pages.h"

namespace {

// Every page of the enum has its row, sits in the rail exactly once and keeps an icon of its
// own; a value without a row falls back to the dashboard.
TEST(WorkspacePages, EveryPageHasARowARailPlaceAndItsOwnIcon) {
    // The keys come from the enum's own meta-object, so a page added to the enum is checked
    // without extending a list here.
    const QMetaEnum pages = QMetaEnum::fromType<WorkspacePage::Page>();
    QSet<int> inRail;
    for (const WorkspaceNavigationGroup& group : workspaceNavigationGroups())
        for (WorkspacePage::Page page : group.pages) {
            EXPECT_FALSE(inRail.contains(page)) << page;
            inRail << page;
        }
    QSet<QString> icons;
    for (int i = 0; i < pages.keyCount(); ++i) {
        const int page = pages.value(i);
        SCOPED_TRACE(pages.key(i));
        ASSERT_TRUE(isWorkspacePage(page));
        EXPECT_EQ(workspacePage(page).page, page);
        EXPECT_TRUE(inRail.contains(page));
        EXPECT_FALSE(workspacePage(page).title.isEmpty());
        icons << workspacePage(page).icon;
    }
    // A set drops duplicates, so fewer icons than keys would mean that two pages share one. For
    // the rail, equal sizes also rule out an entry that is not in the enum.
    EXPECT_EQ(icons.size(), pages.keyCount());
    EXPECT_EQ(inRail.size(), pages.keyCount());
    EXPECT_FALSE(isWorkspacePage(10));
    EXPECT_EQ(workspacePage(10).page, WorkspacePage::Dashboard);
}

}  // namespace

// A large workspace's inbox badge is counted on a worker thread. Counts asked for one after
// another may finish in any order; the badge ends on the newest, never on an older one that
// finished last.
TEST(PellivaneShellState, TheInboxBadgeCountedOnAWorkerEndsOnTheNewestCount) {
    FakeWorkspace workspace;
    ShellServices services = workspace.services();
    // Keeps the older count waiting on its worker until the test has seen the newer one.
    std::promise<void> release;
    std::shared_future<void> held = release.get_future().share();
    // Let go however the test ends, or the held worker would outlive it.
    const auto releaseOnce = std::shared_ptr<void>(nullptr, [&release](void*) {
        // After a normal run the promise is already set, and setting it again throws. This release
        // matters when a failed ASSERT leaves the test early.
        try {
            release.set_value();
        } catch (const std::future_error&) {}
    });
    bool hold = false;
    int next = 2;
    services.inboxUnreadCount = [] { return 99; };  // the count on the UI thread: not used here
    // Makes the work that a worker then runs. hold and next are read here, when the work is made,
    // while the returned function carries its own copies, so later changes to them do not reach a
    // count already handed over.
    services.inboxUnreadCountWork = [&hold, &next, held]() -> std::function<int()> {
        if (hold)
            return [held] {
                held.wait();
                return 1;
            };
        return [value = next] { return value; };
    };
    PellivaneShellState shell(services);
    ASSERT_TRUE(QTest::qWaitFor([&] { return shell.inboxUnreadCount() == 2; }, 5000));  // at the start

    hold = true;
    shell.reloadFacts(Change::Jobs);  // held until released
    // Can be cleared straight away because the shell asks for its work before reloadFacts returns;
    // the next request then gets a count that does not wait.
    hold = false;
    next = 3;
    shell.reloadFacts(Change::Inbox);
    int announced = 0;
    // Connected after both requests, so the one announcement counted is the change from 2 to 3.
    // The late result of 1 must not add another.
    QObject::connect(&shell, &PellivaneShellState::factsChanged, [&] { ++announced; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return shell.inboxUnreadCount() == 3; }, 5000));
    // Must come before waitForDone, which would otherwise wait for the held worker without end.
    release.set_value();
    // The older count has finished too, and changed nothing.
    workPool()->waitForDone();
    // A finished worker's result still has to reach the shell through the event loop. Without
    // handling events here, the check could pass before the older count had arrived.
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(shell.inboxUnreadCount(), 3);
    EXPECT_EQ(announced, 1);
}
