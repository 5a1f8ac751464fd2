// The Chat tab on the real Teams page, over two teams of this device: the conversation details
// in the attached inspector frame (beside the page when wide, over it when narrow), the
// conversation list and the thread returning to where the user left them, and screenshots.

#include <gtest/gtest.h>

#include <QDir>
#include <QPointer>
#include <QQuickItem>
#include <QTest>
#include <QWheelEvent>

#include <functional>

#include "shell/theme.h"
#include "state/app_state.h"
#include "support/coro.h"
#include "support/qml_harness.h"
#include "support/state_seed.h"
#include "support/temp_app_data.h"
#include "teams/team_chat_state.h"
#include "teams/team_fixtures.h"
#include "teams/teams_screen_state.h"
#include "support/view_test.h"

using brelt::test::await;
using brelt::test::ViewWindow;

// GoogleTest looks this up by argument type, so it has to share QString's global namespace rather
// than sit in the unnamed one.
inline void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }

namespace {

TeamMessage message(const QString& id, const QString& channel, RecordTime at, const QString& body,
                    const QString& senderEmail) {
    TeamMessage m;
    m.id = id;
    m.channelId = channel;
    m.body = body;
    m.sender = senderEmail.section(u'@', 0, 0);
    m.senderEmail = senderEmail;
    m.sentAt = at;
    return m;
}

// Runs the real Teams screen in a window over seeded data. SetUp fills two teams, open() builds
// the screen at a chosen size and goes to the Chat tab, and the helpers find items by object name,
// click, scroll and measure. Tests mix real input with direct calls on the page state, then wait
// for the screen to follow, because layout, transitions and loading take several frames.
class TeamChatOnTeamsPage : public ::testing::Test {
protected:
    void SetUp() override {
        await(state.initialise());
        // Site Safety: thirty conversations and long threads in General and Area 01.
        TeamSpace site = team_test::team(QStringLiteral("team-1"));
        TeamFile file;
        file.id = QStringLiteral("file-1");
        file.name = QStringLiteral("Permit.pdf");
        file.size = 4096;
        site.files = {file};
        JobItem job;
        job.id = QStringLiteral("job-1");
        job.title = QStringLiteral("Ladder check");
        job.origin = QStringLiteral("team");
        site.jobs = {job};
        // The number is padded to two digits, so the ids run from area-01 to area-30. Thirty rows
        // give the list something to scroll.
        for (int i = 1; i <= 30; ++i) {
            TeamChannel channel;
            channel.id = QStringLiteral("area-%1").arg(i, 2, 10, QLatin1Char('0'));
            channel.name = QStringLiteral("Area %1").arg(i, 2, 10, QLatin1Char('0'));
            channel.createdByEmail = QStringLiteral("owner@x.test");
            site.channels.append(channel);
        }
        const RecordTime start = RecordTime::fromLocal(2026, 3, 2, 8);
        const QStringList senders = {"owner@x.test", "admin@x.test", "member@x.test"};
        // Each step adds one message to general and one to area-01, 240 altogether. At 37 minutes
        // apart the last comes 119 * 37 = 4403 minutes after the start, so the threads span
        // several days.
        for (int i = 0; i < 120; ++i) {
            const RecordTime at = start + std::chrono::minutes(37 * i);
            QString body =
                QStringLiteral("Walkdown note %1: guard rails on level %2 checked.").arg(i).arg(i % 7);
            // The one message with references is near the top of a long thread, so details built
            // from the newest rows alone would miss it.
            if (i == 3) body += QStringLiteral(" [file:file-1] [job:job-1]");
            site.messages.append(
                message(QStringLiteral("g%1").arg(i), QStringLiteral("general"), at, body, senders[i % 3]));
            // General's ids start with "g" and these with "a", which the return test uses to tell
            // whose rows are on screen.
            site.messages.append(message(QStringLiteral("a%1").arg(i), QStringLiteral("area-01"), at,
                                         QStringLiteral("Area note %1").arg(i), senders[(i + 1) % 3]));
        }
        TeamSpace harbour = team_test::team(QStringLiteral("team-2"));
        harbour.name = QStringLiteral("Harbour Crew");
        StateSeed::load(state, {{"teams", seedRecords(QList<TeamSpace>{site, harbour})}});
        // The owner may manage the areas, so a disabled manage button on General comes from
        // General's own rule and not from the user's rights.
        StateSeed::setProfile(state, QStringLiteral("Olive Owner"), QStringLiteral("owner@x.test"));
    }
    // The window shows an item made by qml, so it goes first, while the engine and the state still
    // exist.
    void TearDown() override { window.reset(); }

    // The width decides where the details go: 1400 puts them beside the page, 900 over it. Tab 4
    // is Chat, and the list has to be there before a test starts to use the page.
    void open(int width, int height) {
        screen =
            qobject_cast<QQuickItem*>(qml.create("TeamsScreen", {{"state", QVariant::fromValue(&state)}}));
        ASSERT_NE(screen, nullptr) << qml.warnings().join('\n').toStdString();
        window = std::make_unique<ViewWindow>(screen, width, height);
        page = screen->findChild<TeamsScreenState*>();
        ASSERT_NE(page, nullptr);
        page->openTeam(QStringLiteral("team-1"), 4);
        window->need(QStringLiteral("team-conversation-list"));
    }
    QQuickItem* find(const QString& name) const { return window->find(name); }
    // False both for an item that is missing and for one that is hidden, so a negative check does
    // not tell the two apart.
    bool shown(const QString& name) const {
        QQuickItem* item = find(name);
        return item && item->isVisible();
    }
    QQuickItem* need(const QString& name) { return window->need(name); }
    void click(const QString& name) { window->click(need(name)); }
    // "Show conversation details" from the thread's Conversation actions menu.
    void showDetails() {
        // The menu has to be opened before its entry can be clicked.
        click("team-chat-conversation-actions");
        click("team-chat-action-details");
    }
    QString inspectorName() {
        QQuickItem* name = need("team-conversation-inspector-name");
        return name ? name->property("text").toString() : QString();
    }
    // Searches from the window's content item, not from the screen item, for up to three seconds,
    // and returns null when nothing by that name appears.
    QObject* popup(const QString& name) {
        QObject* found = nullptr;
        if (!QTest::qWaitFor(
                [&] { return (found = window->window()->contentItem()->findChild<QObject*>(name)); }, 3000))
            return nullptr;
        // A dialog is ready for clicks once its opening transition has finished.
        if (found->property("opened").isValid()) BRELT_WAIT_UNTIL(found->property("opened").toBool());
        return found;
    }
    // Mouse-wheel notches over an item (negative: down the list), then the motion settles.
    void wheel(QQuickItem* item, int notches) {
        // A list takes the wheel once its rows are in and it can move.
        BRELT_WAIT_UNTIL(item->property("contentHeight").toDouble() > item->height());
        // A frame is awaited so that the item's place and size are current before its centre is
        // mapped to the scene.
        window->waitForFrame();
        const QPointF at = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
        // One notch is 120 units of angle delta, so -6 notches send -720. The pixel delta stays
        // empty, and the event goes to the window, aimed at the item's centre.
        QWheelEvent event(at, window->window()->mapToGlobal(at), QPoint(), QPoint(0, 120 * notches),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        // The old position is needed because the list may not be moving yet just after the event;
        // waiting for a stop alone could end before the motion began.
        const double before = item->property("contentY").toDouble();
        QCoreApplication::sendEvent(window->window(), &event);
        BRELT_WAIT_UNTIL(item->property("contentY").toDouble() != before &&
                         !item->property("moving").toBool());
    }
    // The row in the middle of a list's view (or the first below that point).
    static QQuickItem* middleRow(QQuickItem* list) {
        // itemAt() takes content coordinates, hence contentY plus half the height. It finds
        // nothing in a gap between rows, so the search goes down in steps of 2 pixels, to at most
        // 38 below the middle.
        QQuickItem* row = nullptr;
        const double middle = list->property("contentY").toDouble() + list->height() / 2;
        for (int step = 0; !row && step < 20; ++step)
            QMetaObject::invokeMethod(list, "itemAt", Q_RETURN_ARG(QQuickItem*, row), Q_ARG(qreal, 10),
                                      Q_ARG(qreal, middle + 2 * step));
        return row;
    }
    // A ListView can shift originY as it learns the heights of its rows, so contentY alone is no
    // stable distance from the top. With contentY 150 and originY -50 the offset is 200.
    static double offsetOf(QQuickItem* list) {
        return list->property("contentY").toDouble() - list->property("originY").toDouble();
    }

    // Members are destroyed in reverse order, so the state declared first outlives the QML objects
    // that were given a pointer to it. The raw pointers below are borrowed from the screen's
    // object tree.
    PellivaneState state;
    brelt::test::QmlHarness qml;
    QQuickItem* screen = nullptr;
    TeamsScreenState* page = nullptr;
    std::unique_ptr<ViewWindow> window;
};

TEST_F(TeamChatOnTeamsPage, DetailsBesideTheWideChatFollowTheConversationAndTheTeam) {
    open(1400, 900);
    QQuickItem* panel = need("team-attached-panel");
    ASSERT_NE(panel, nullptr);
    // 416 is the settled width of the open panel; polling gives it time to get there.
    ASSERT_TRUE(QTest::qWaitFor([&] { return panel->width() == 416; }, 3000)) << panel->width();
    QQuickItem* frame = need("team-inspector-conversation");
    ASSERT_NE(frame, nullptr);
    // Shows that the details sit in the panel beside the page and not in an overlay.
    EXPECT_TRUE(panel->isAncestorOf(frame));
    EXPECT_EQ(inspectorName(), QStringLiteral("General"));
    // General cannot be managed, not even by the owner.
    EXPECT_FALSE(need("team-conversation-manage")->isEnabled());
    EXPECT_TRUE(shown("team-conversation-inspector-file-file-1"));
    EXPECT_TRUE(shown("team-conversation-inspector-job-job-1"));

    page->chat()->switchChannel(QStringLiteral("area-02"));
    BRELT_WAIT_EQ(inspectorName(), QStringLiteral("Area 02"));
    EXPECT_TRUE(need("team-conversation-manage")->isEnabled());

    // Closed by its button, the panel shuts; the actions menu brings it back.
    click("team-inspector-close");
    // The flag has changed by the time the click returns, while the panel's width follows, so the
    // width is polled.
    EXPECT_FALSE(page->conversationDetailsOpen());
    EXPECT_TRUE(QTest::qWaitFor([&] { return panel->width() == 0; }, 3000));
    showDetails();
    EXPECT_TRUE(page->conversationDetailsOpen());
    EXPECT_TRUE(QTest::qWaitFor([&] { return panel->width() == 416; }, 3000));

    // The inspector's link shows the file on the Documents tab.
    page->chat()->switchChannel(QStringLiteral("general"));
    click("team-conversation-inspector-file-file-1");
    BRELT_WAIT_EQ(page->tabIndex(), 2);
    EXPECT_EQ(page->selectedDocumentId(), QStringLiteral("file-1"));

    // Another team: the details are that team's.
    page->openTeam(QStringLiteral("team-2"), 4);
    QQuickItem* description = nullptr;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            // The inspector is looked up afresh on each poll, because the change of team replaces
            // the page and an item found earlier may be gone. The text holds the team's name,
            // which tells its details from those of the team before.
            const QString name = QStringLiteral("team-conversation-inspector");
            QQuickItem* inspector = find(name);
            if (!inspector) return false;
            for (QQuickItem* label : inspector->findChildren<QQuickItem*>())
                if (label->property("text").toString() == u"Updates and coordination for Harbour Crew.")
                    description = label;
            return description != nullptr;
        },
        3000));
}

TEST_F(TeamChatOnTeamsPage, NarrowDetailsAreAnOverlayWithTheSharedFilesAtHand) {
    open(900, 800);
    EXPECT_FALSE(shown("team-attached-overlay-scope-4"));
    EXPECT_FALSE(shown("team-inspector-conversation"));

    showDetails();
    QQuickItem* scope = need("team-attached-overlay-scope-4");
    ASSERT_NE(scope, nullptr);
    QQuickItem* frame = need("team-inspector-conversation");
    ASSERT_NE(frame, nullptr);
    EXPECT_TRUE(scope->isAncestorOf(frame));
    // While the overlay is open it has the focus and the page beneath is disabled, so keys and
    // clicks do not act on the page.
    EXPECT_TRUE(scope->hasActiveFocus());
    EXPECT_FALSE(find("team-attached-page")->isEnabled());
    EXPECT_EQ(frame->width(), 416);

    // The members dialog opens from the overlay and lists the conversation's members.
    click("team-conversation-inspector-member-count");
    QObject* members = popup("team-conversation-members");
    ASSERT_NE(members, nullptr);
    EXPECT_TRUE(shown("team-conversation-member-admin@x.test"));
    EXPECT_FALSE(shown("team-conversation-member-invited@x.test"));
    // done is called as a QML function, so its argument travels as a QVariant; an empty one closes
    // the dialog without a result.
    QMetaObject::invokeMethod(members, "done", Q_ARG(QVariant, QVariant()));
    // Waits until the dialog object no longer exists, not just until it is hidden, before the next
    // one is opened.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return !window->window()->contentItem()->findChild<QObject*>("team-conversation-members"); },
        3000));

    // The Shared files dialog opens from the overlay and leads to the file.
    click("team-conversation-view-files");
    QObject* dialog = popup("team-chat-shared-files");
    ASSERT_NE(dialog, nullptr);
    QQuickItem* entry = need("team-chat-shared-file-file-1");
    ASSERT_NE(entry, nullptr);
    window->click(entry);
    EXPECT_TRUE(QTest::qWaitFor([&] { return page->tabIndex() == 2; }, 3000));
    EXPECT_EQ(page->selectedDocumentId(), QStringLiteral("file-1"));

    // Back on Chat the overlay waits for the next request; Escape closes it.
    page->selectTeamTab(4);
    window->need(QStringLiteral("team-chat-messages"));
    // Checked after the thread is there, so a missing overlay cannot be put down to a tab still
    // loading.
    EXPECT_FALSE(shown("team-attached-overlay-scope-4"));
    showDetails();
    need("team-attached-overlay-scope-4");
    window->key(Qt::Key_Escape);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !shown("team-attached-overlay-scope-4"); }, 3000));
    EXPECT_FALSE(page->conversationDetailsOpen());
    EXPECT_TRUE(find("team-attached-page")->isEnabled());
}

TEST_F(TeamChatOnTeamsPage, ListAndThreadReturnToWhereTheUserLeftThem) {
    open(1400, 700);
    QQuickItem* list = need("team-conversation-list");
    ASSERT_NE(list, nullptr);
    wheel(list, -6);
    const double listOffset = offsetOf(list);
    // Guards the checks below: near 0, a list that just starts again at the top would pass as
    // restored.
    ASSERT_GT(listOffset, 200);

    // Another tab and back: the page was kept, the list too.
    page->selectTeamTab(0);
    window->waitGone(QStringLiteral("team-conversation-list"));
    page->selectTeamTab(4);
    // The kept page has to give exactly the same offset; the rebuilt one further down is allowed
    // one pixel and time to settle.
    EXPECT_DOUBLE_EQ(offsetOf(need("team-conversation-list")), listOffset);

    // Another team and back: the page is built anew and the list returns to its place.
    QPointer<QQuickItem> oldList = list;
    page->openTeam(QStringLiteral("team-2"), 4);
    // The QPointer turns null once the old list is destroyed. Without this wait the next lookup
    // could find the list of the page being left, as both have the same object name.
    BRELT_WAIT_UNTIL(!oldList);
    EXPECT_DOUBLE_EQ(offsetOf(need("team-conversation-list")), 0);
    oldList = need("team-conversation-list");
    page->openTeam(QStringLiteral("team-1"), 4);
    BRELT_WAIT_UNTIL(!oldList);
    list = need("team-conversation-list");
    ASSERT_TRUE(QTest::qWaitFor([&] { return std::abs(offsetOf(list) - listOffset) < 1; }, 3000))
        << offsetOf(list) << " vs " << listOffset;

    // The thread: scrolled up from its end, away to another conversation and back.
    QQuickItem* thread = need("team-chat-messages");
    ASSERT_NE(thread, nullptr);
    // Positive notches scroll up, away from the end where the thread opens: 25 * 120 = 3000 units.
    wheel(thread, 25);
    const double threadOffset = offsetOf(thread);
    QQuickItem* middle = middleRow(thread);
    ASSERT_NE(middle, nullptr);
    // One row's height is the tolerance for the offset, and the middle row's name is kept with it,
    // so a small shift in pixels passes but another message in the middle does not.
    const double row = middle->height();
    const QString middleName = middle->objectName();
    const double end = thread->property("contentHeight").toDouble() - thread->height();
    // At least 1000 pixels short of the end, so a thread that merely jumps to its newest message
    // on return would fail.
    ASSERT_LT(threadOffset, end - 1000);
    page->chat()->switchChannel(QStringLiteral("area-01"));
    EXPECT_EQ(page->chat()->activeChannelId(), QStringLiteral("area-01"));
    // Rows are visual children of the list's content item, not its object children.
    const std::function<bool(QQuickItem*)> showsArea = [&](QQuickItem* from) {
        // Matches rows with ids such as a0 and a119. The search calls itself for each child, which
        // is why it is held in a std::function.
        if (from->objectName().startsWith(u"team-message-a")) return true;
        for (QQuickItem* child : from->childItems())
            if (showsArea(child)) return true;
        return false;
    };
    // Without this wait the switch back could come before area-01 was drawn, and the test would
    // pass on a thread that had not changed.
    BRELT_WAIT_UNTIL(showsArea(thread));
    page->chat()->switchChannel(QStringLiteral("general"));
    BRELT_WAIT_UNTIL(std::abs(offsetOf(thread) - threadOffset) < row && middleRow(thread) &&
                     middleRow(thread)->objectName() == middleName);
    EXPECT_NEAR(offsetOf(thread), threadOffset, row);
    ASSERT_NE(middleRow(thread), nullptr);
    EXPECT_EQ(middleRow(thread)->objectName(), middleName);

    // Also across teams.
    QPointer<QQuickItem> oldThread = thread;
    page->openTeam(QStringLiteral("team-2"), 4);
    BRELT_WAIT_UNTIL(!oldThread);
    oldThread = need("team-chat-messages");
    page->openTeam(QStringLiteral("team-1"), 4);
    BRELT_WAIT_UNTIL(!oldThread);
    thread = need("team-chat-messages");
    ASSERT_TRUE(QTest::qWaitFor([&] { return std::abs(offsetOf(thread) - threadOffset) < row; }, 3000))
        << offsetOf(thread) << " vs " << threadOffset;
}

// Screenshots in both themes: wide with the pane, the thread and the details; narrow with the
// details over the page.
TEST_F(TeamChatOnTeamsPage, Screenshots) {
    const QString folder = QStringLiteral(BRELT_BIN_DIR "/../screenshots");
    QDir().mkpath(folder);
    const auto save = [&](const QString& name) {
        // Gives theme and layout transitions time to finish before the window is grabbed.
        QTest::qWait(400);
        const QImage image = window->window()->grabWindow();
        // A failed assertion here leaves the lambda, not the test, so the remaining pictures are
        // still taken.
        ASSERT_FALSE(image.isNull());
        EXPECT_TRUE(image.save(folder + QStringLiteral("/team-chat-") + name + QStringLiteral(".png")));
    };
    open(1440, 860);
    // Fetched from the engine that built the screen, so a change of theme reaches what the window
    // shows.
    auto* theme = qml.engine().singletonInstance<Theme*>(qmlTypeId("Brelt", 1, 0, "Theme"));
    ASSERT_NE(theme, nullptr);
    for (const char* themeName : {"light", "dark"}) {
        theme->setThemeName(QString::fromLatin1(themeName));
        const QString suffix = QStringLiteral("-") + QString::fromLatin1(themeName);
        // The pass before ended at 820 wide, so the wide size is set again. Two themes at two
        // sizes give four pictures, such as team-chat-wide-light.png.
        window->resize(1440, 860);
        need("team-inspector-conversation");
        save(QStringLiteral("wide") + suffix);
        window->resize(820, 860);
        showDetails();
        need("team-attached-overlay-scope-4");
        save(QStringLiteral("narrow-inspector") + suffix);
        window->key(Qt::Key_Escape);
        // Escape has just closed the details; opening them again lets the next pass find them
        // beside the wide page.
        page->setConversationDetailsOpen(true);
    }
}

}  // namespace
