// The Assistant's settings page loaded offscreen inside the real Settings screen over a real
// workspace: the rail's Assistant group, the mode cards, the model rows and drop-down, the
// details view with its rail, the fallback switch, the privacy dialog and clearing the
// history, with a turn running against a service that does not answer. Any QML warning fails
// the test.

#include "assistant/assistant_settings_page.h"
#include "settings/reference_settings_screen_state.h"
#include "shell/theme.h"
#include "state/app_state.h"
#include "support/coro.h"
#include "support/qml_harness.h"
#include "support/state_seed.h"
#include "support/view_test.h"

#include <QAbstractItemModelTester>
#include <QPointer>
#include <QQuickItem>
#include <QTcpServer>
#include <QTcpSocket>

#include <gtest/gtest.h>

using brelt::test::await;
using brelt::test::QmlHarness;
using brelt::test::ViewWindow;

namespace {

// A service address that takes connections and never answers, so an online turn stays under
// way until the test hangs up.
class SilentService {
public:
    // No port is given to listen(), so the system picks a free one and url() has to be read after
    // this constructor has run.
    SilentService() {
        server_.listen(QHostAddress::LocalHost);
        // The loop empties the queue of pending connections each time the signal fires. Nothing is
        // written to the sockets and none is taken off the list.
        QObject::connect(&server_, &QTcpServer::newConnection, [this] {
            while (QTcpSocket* socket = server_.nextPendingConnection()) sockets_ << socket;
        });
    }
    QString url() const { return QStringLiteral("http://127.0.0.1:%1").arg(server_.serverPort()); }
    // Counts the connections accepted so far, dropped ones included, because hangUp() leaves the
    // list as it is.
    int connections() const { return int(sockets_.size()); }
    // Drops every connection and refuses new ones: the app finds itself offline.
    void hangUp() {
        // Listening stops before the sockets are aborted, so a client that tries again as soon as
        // its connection breaks is refused instead of being accepted and left waiting once more.
        server_.close();
        for (const QPointer<QTcpSocket>& socket : sockets_)
            if (socket) socket->abort();
    }

private:
    QTcpServer server_;
    // The server is the parent of the sockets it hands out and deletes them with itself. The list
    // only observes them, hence the QPointers, which turn null when a socket goes first.
    QList<QPointer<QTcpSocket>> sockets_;
};

// Each test gets its own workspace state on the silent service and its own QML engine. A test
// seeds the state if it needs to, calls open() once, then works the page through object names and
// compares what the view shows with what assistant() holds, in both directions.
class AssistantSettingsView : public ::testing::Test {
protected:
    void SetUp() override {
        // The state takes its service address here, so the service must be listening already. It
        // is, being a member built with the fixture.
        state = std::make_unique<PellivaneState>(service.url());
        await(state->initialise());
        StateSeed::setProfile(*state, QStringLiteral("Ada Byrne"), QStringLiteral("ada@example.com"));
        StateSeed::load(*state, {{"reduceMotion", true}});
    }
    void TearDown() override {
        // The window goes first and the warnings are read last, so a binding that complains while
        // the view is taken down still fails the test. The theme is null when open() was not
        // reached or stopped early.
        view.reset();
        if (theme) theme->setUserTextScale(1.0);
        EXPECT_TRUE(qml.warnings().isEmpty()) << qml.warnings().join('\n').toStdString();
    }
    // The Settings screen on one of the assistant's sections.
    void open(const QString& section, int width = 1400, int height = 1000, double textScale = 1.0) {
        // ASSERT_* can only be used in a function returning void, so open() hands its results over
        // in members. It ends once the section is selected and, for an assistant section, the page
        // object exists.
        screen = qobject_cast<QQuickItem*>(qml.create(QStringLiteral("ReferenceSettingsScreen"),
                                                      {{"state", QVariant::fromValue(state.get())}}));
        ASSERT_NE(screen, nullptr);
        theme = qml.engine().singletonInstance<Theme*>(qmlTypeId("Brelt", 1, 0, "Theme"));
        ASSERT_NE(theme, nullptr);
        // Set before the window is made, so the page gets its first layout in the window at the
        // final text scale.
        theme->setUserTextScale(textScale);
        view = std::make_unique<ViewWindow>(screen, width, height);
        settings = screen->findChild<ReferenceSettingsScreenState*>();
        ASSERT_NE(settings, nullptr);
        settings->selectSection(section);
        BRELT_WAIT_EQ(settings->section(), section);
        // For any other section page and both model testers stay null, even if the test later
        // clicks its way to the assistant.
        if (!section.startsWith("assistant-")) return;
        // The page's state object comes into being with the section, which may be later than the
        // change of section() itself, so it is awaited before its models are used.
        BRELT_WAIT_UNTIL(screen->findChild<AssistantSettingsPageState*>() != nullptr);
        page = screen->findChild<AssistantSettingsPageState*>();
        // The testers stay attached for the rest of the test and check the models at every change
        // signal. In this mode a broken model contract is logged as a warning and does not abort
        // the run.
        railTester = std::make_unique<QAbstractItemModelTester>(
            page->railRows(), QAbstractItemModelTester::FailureReportingMode::Warning);
        modelTester = std::make_unique<QAbstractItemModelTester>(
            page->modelRows(), QAbstractItemModelTester::FailureReportingMode::Warning);
    }
    QString railValue(const QString& id) const {
        return view->property("assistant-rail-" + id, "value").toString();
    }
    bool enabled(const QString& name) const { return view->property(name, "enabled").toBool(); }
    AssistantState& assistant() { return state->assistantState(); }
    // An online turn that waits on the silent service until it hangs up.
    QCoro::Task<void> startHangingTurn() {
        // An ordinary function and not a coroutine: the turn starts at the call of
        // sendAssistant(), which is why the busy flag can be checked right after it. The identity,
        // the sign-in and the "gpt" preference are set first so that the turn goes online. The
        // caller must keep the returned task, call hangUp() and then await it, as the turn gets no
        // answer otherwise.
        StateSeed::setIdentity(*state, QStringLiteral("ADA-1234"), QStringLiteral("identity-token"));
        StateSeed::setAuthenticated(*state, true);
        assistant().updateAssistantPreference("gpt");
        auto turn = assistant().sendAssistant(QStringLiteral("What is due this week?"));
        EXPECT_TRUE(assistant().assistantBusy());
        // From here on the request is known to hang at the service, so the busy state cannot end
        // by itself while a test looks at the controls.
        BRELT_WAIT_UNTIL(service.connections() > 0);
        return turn;
    }

    // Members are destroyed from the last to the first: the testers and the view before the QML
    // engine, the engine before the state its screen was given, and the service at the very end.
    // Keep that order when adding one.
    SilentService service;
    std::unique_ptr<PellivaneState> state;
    QmlHarness qml;
    Theme* theme = nullptr;
    QQuickItem* screen = nullptr;
    std::unique_ptr<ViewWindow> view;
    // This pointer and page are found below screen and live no longer than it does.
    ReferenceSettingsScreenState* settings = nullptr;
    AssistantSettingsPageState* page = nullptr;
    std::unique_ptr<QAbstractItemModelTester> railTester;
    std::unique_ptr<QAbstractItemModelTester> modelTester;
};

TEST_F(AssistantSettingsView, TheRailsAssistantGroupOpensEachViewAndUsageLeadsToTheTerms) {
    // Starts outside the assistant, so the group has to be unfolded with its toggle before its
    // entries can be clicked.
    open("profile");
    view->click("settings-assistant-toggle");
    view->click("settings-assistant-models");
    view->need("assistant-page-models");
    EXPECT_EQ(view->text("assistant-settings-rail-heading"), "Current setup");
    view->click("settings-assistant-privacy");
    view->need("assistant-page-privacy");
    // The new view being there does not prove that the old one has left, so that is checked
    // separately.
    view->waitGone("assistant-page-models");
    view->click("settings-assistant-usage");
    view->need("assistant-page-usage");
    view->click("assistant-usage-open-terms");
    BRELT_WAIT_EQ(settings->section(), QString("terms"));
    view->need("settings-terms");
    // Leaving for a section outside the group takes the whole assistant page away, not just the
    // Usage view.
    view->waitGone("assistant-settings-page");
}

TEST_F(AssistantSettingsView, EachViewStartsAtItsTop) {
    // Narrow and short, so Usage with the rail under it still scrolls.
    open("assistant-privacy", 1000, 600);
    QQuickItem* scroll = view->need("assistant-settings-scroll");
    // Moves the scroll position directly, which leaves Privacy 150 px down before the section
    // changes.
    scroll->setProperty("contentY", 150.0);
    settings->selectSection("assistant-usage");
    view->need("assistant-page-usage");
    // Usage must be able to scroll by 150 px itself. If it were shorter, the position could return
    // to 0 merely because there is nothing to scroll, and the next check would prove nothing.
    ASSERT_GT(scroll->property("contentHeight").toDouble(), scroll->height() + 150);
    BRELT_WAIT_EQ(scroll->property("contentY").toDouble(), 0.0);
}

TEST_F(AssistantSettingsView, ModeCardsAndTheDropDownWriteThePreferencesBothWays) {
    open("assistant-models");
    EXPECT_EQ(view->text("assistant-mode-line"),
              "Online AI is selected. Ask questions, work with files and get help with your workspace.");
    // Nothing was seeded, so this also fixes the default: Online AI.
    EXPECT_TRUE(view->property("assistant-mode-gpt-semantics", "selected").toBool());
    view->click("assistant-mode-offline");
    EXPECT_EQ(assistant().assistantPreference(), "offline");
    BRELT_WAIT_EQ(
        view->text("assistant-mode-line"),
        QString("Offline assistant is selected. Get basic local help without an internet connection."));
    EXPECT_EQ(railValue("mode"), "Offline assistant");
    EXPECT_FALSE(view->property("assistant-mode-gpt-semantics", "selected").toBool());
    // The cards answer the keyboard too.
    QQuickItem* online = view->need("assistant-mode-gpt");
    online->forceActiveFocus();
    // A key press goes to the item with active focus, so the focus must have arrived before Space
    // is sent.
    BRELT_WAIT_UNTIL(online->hasActiveFocus());
    view->key(Qt::Key_Space);
    BRELT_WAIT_EQ(assistant().assistantPreference(), QString("gpt"));
    // Back to offline, so what follows also shows that the model choice is displayed and changed
    // while the offline assistant is selected.
    assistant().updateAssistantPreference("offline");

    // A choice made elsewhere (the Assistant page) shows here at once.
    assistant().updateAssistantModelPreference("kessa");
    // The options are auto, velmo and kessa at 0, 1 and 2, so "kessa" puts the box at 2.
    BRELT_WAIT_EQ(view->property("assistant-model-picker-box", "currentIndex").toInt(), 2);
    EXPECT_EQ(railValue("model-choice"), "GPT-5.6 Kessa");
    // A fixed model has the single "model-choice" row in the rail. Automatic choice shows the
    // "simple" and "complex" rows, one for each kind of question, which return further down with
    // "auto".
    view->waitGone("assistant-rail-simple");
    EXPECT_EQ(view->text("details-kessa-chip"), "Selected");
    EXPECT_EQ(view->text("details-velmo-chip"), "Everyday");

    // The drop-down writes through the state and keeps following it afterwards.
    view->click("assistant-model-picker-box");
    view->click("assistant-model-picker-box-option-0");
    BRELT_WAIT_EQ(assistant().assistantModelPreference(), QString("auto"));
    EXPECT_EQ(railValue("simple"), "GPT-5.6 Velmo");
    EXPECT_EQ(railValue("complex"), "GPT-5.6 Kessa");
    // In QML an assignment to a bound property ends its binding. A box that wrote its own index on
    // a click would stay at 0 here and miss this change to velmo at 1.
    assistant().updateAssistantModelPreference("velmo");
    BRELT_WAIT_EQ(view->property("assistant-model-picker-box", "currentIndex").toInt(), 1);
}

TEST_F(AssistantSettingsView, DetailsOfAChosenModelOfferToUseItAndSwitchToOnlineAi) {
    // Seeded before open(), so the page is built with the offline assistant and a fixed model from
    // the start.
    StateSeed::load(*state, {{"assistantPreference", "offline"}, {"assistantModelPreference", "velmo"}});
    open("assistant-models");
    // The chip follows the model preference alone: it reads "Selected" although the offline
    // assistant is the one in use.
    EXPECT_EQ(view->text("details-velmo-chip"), "Selected");
    view->click("details-velmo");
    view->need("assistant-model-details-velmo");
    EXPECT_EQ(view->text("assistant-model-details-name"), "GPT-5.6 Velmo");
    EXPECT_EQ(view->text("assistant-settings-rail-heading"), "Model details");
    EXPECT_EQ(railValue("used-for"), "Everyday questions");
    EXPECT_EQ(railValue("offline-fallback"), "On connection loss");
    EXPECT_EQ(view->text("assistant-details-use-model"), "Use GPT-5.6 Velmo");

    // Velmo was the chosen model already, so the visible effect of this click is the change from
    // offline to "gpt". The button still offered the model because the mode did not match.
    view->click("assistant-details-use-model");
    EXPECT_EQ(assistant().assistantPreference(), "gpt");
    EXPECT_EQ(assistant().assistantModelPreference(), "velmo");
    BRELT_WAIT_EQ(view->text("assistant-details-use-model"), QString("GPT-5.6 Velmo selected"));
    // A notification of the state keeps the details open.
    assistant().updateAssistantOfflineFallback(false);
    BRELT_WAIT_EQ(railValue("offline-fallback"), QString("Off"));
    view->need("assistant-model-details-velmo");

    // The details have two ways back, this button and "assistant-details-back" below, and both
    // must end at the overview.
    view->click("assistant-details-back-to-models");
    view->need("assistant-page-models");
    view->click("details-kessa");
    view->need("assistant-model-details-kessa");
    view->click("assistant-details-back");
    view->need("assistant-page-models");

    // Another section closes the details; coming back shows the overview.
    view->click("details-kessa");
    view->need("assistant-model-details-kessa");
    settings->selectSection("assistant-usage");
    view->need("assistant-page-usage");
    settings->selectSection("assistant-models");
    view->need("assistant-page-models");
    // find() is asked once the overview is present, so a null here means the details were really
    // closed and not just still loading.
    EXPECT_EQ(view->find("assistant-model-details-kessa"), nullptr);
    EXPECT_EQ(view->text("assistant-settings-rail-heading"), "Current setup");
}

TEST_F(AssistantSettingsView, TheFallbackSwitchWritesAtOnce) {
    open("assistant-usage");
    QQuickItem* toggle = view->need("assistant-offline-fallback");
    // The fallback is on without any seed.
    EXPECT_TRUE(toggle->property("checked").toBool());
    view->click(toggle);
    EXPECT_FALSE(assistant().assistantOfflineFallback());
    // Changed through the state after a click, so the same switch item must still follow the state
    // once the user has operated it.
    assistant().updateAssistantOfflineFallback(true);
    BRELT_WAIT_UNTIL(toggle->property("checked").toBool());
}

TEST_F(AssistantSettingsView, WhileATurnRunsTheControlsAreDisabledAndAConfirmedClearDoesNothing) {
    open("assistant-privacy");
    // Clearing replaces the selected conversation, so an unchanged id is the sign that the history
    // was kept.
    const QString conversation = assistant().selectedAssistantConversationId();
    // Asked before the turn, answered while it runs.
    view->click("assistant-clear-history");
    view->need("assistant-clear-history-confirm");
    auto turn = startHangingTurn();
    // The button behind the dialog is disabled by now, yet the dialog's own confirm button can
    // still be clicked. The refusal therefore has to come from the clearing itself.
    BRELT_WAIT_UNTIL(!enabled("assistant-clear-history"));
    view->click("assistant-clear-history-confirm");
    view->waitGone("assistant-clear-history-confirm");
    EXPECT_EQ(assistant().selectedAssistantConversationId(), conversation);
    // The message bar exists all the time and is merely hidden, so find() returns an item here,
    // and visibility is what tells whether a message was shown.
    EXPECT_FALSE(view->find("assistant-settings-message-bar")->isVisible());

    // The privacy information stays open to read.
    view->click("assistant-privacy-information");
    EXPECT_TRUE(
        view->text("assistant-privacy-dialog-text").startsWith("Online AI sends recent conversation"));
    view->click("assistant-privacy-dialog-close");
    view->waitGone("assistant-privacy-dialog-close");

    settings->selectSection("assistant-usage");
    EXPECT_FALSE(enabled("assistant-offline-fallback"));
    settings->selectSection("assistant-models");
    EXPECT_FALSE(enabled("assistant-mode-gpt"));
    EXPECT_FALSE(enabled("assistant-mode-offline"));
    EXPECT_FALSE(enabled("assistant-model-picker-box"));
    view->click("details-kessa");
    EXPECT_FALSE(enabled("assistant-details-use-model"));
    // A click on the disabled button must not write: the preference stays at its default "auto"
    // and does not become "kessa".
    view->click("assistant-details-use-model");
    EXPECT_EQ(assistant().assistantModelPreference(), "auto");

    // Connection lost: the offline assistant answers, and the rail says so.
    service.hangUp();
    // The task can only be moved. Awaiting it after hangUp() lets the turn run to its end, offline
    // answer included, before the page is checked again.
    await(std::move(turn));
    BRELT_WAIT_UNTIL(enabled("assistant-details-use-model"));
    EXPECT_EQ(view->text("assistant-service-status"), "Last request used offline help.");

    settings->selectSection("assistant-privacy");
    view->click("assistant-clear-history");
    view->click("assistant-clear-history-confirm");
    QQuickItem* bar = view->need("assistant-settings-message-bar");
    EXPECT_EQ(bar->property("text").toString(), "Assistant history cleared on this device.");
    // This time the same two clicks work. A new conversation is selected, and it is the only one
    // left.
    EXPECT_NE(assistant().selectedAssistantConversationId(), conversation);
    EXPECT_EQ(assistant().assistantConversations().size(), 1);
}

TEST_F(AssistantSettingsView, CancellingTheClearKeepsTheHistory) {
    open("assistant-privacy");
    const QString conversation = assistant().selectedAssistantConversationId();
    view->click("assistant-clear-history");
    view->click("assistant-clear-history-cancel");
    view->waitGone("assistant-clear-history-cancel");
    // The id is compared after the dialog has gone, so a clear triggered by its closing would be
    // noticed too.
    EXPECT_EQ(assistant().selectedAssistantConversationId(), conversation);
    EXPECT_FALSE(view->find("assistant-settings-message-bar")->isVisible());
}

// One window set-up and the layout expected of it. The width is the whole window's in pixels,
// "beside" tells whether the rail stands next to the content, and modeOptions is the object name
// of the arrangement the mode cards must use.
struct LayoutCase {
    const char* name;
    int width;
    double scale;
    bool beside;
    const char* modeOptions;
};

// A stable name in the test list (the default prints the case's bytes).
void PrintTo(const LayoutCase& c, std::ostream* os) { *os << c.name; }

class AssistantSettingsLayout : public AssistantSettingsView,
                                public ::testing::WithParamInterface<LayoutCase> {};

TEST_P(AssistantSettingsLayout, TheRailMovesUnderTheContentWhenNarrowOrWithLargeText) {
    const LayoutCase& c = GetParam();
    open("assistant-models", c.width, 1000, c.scale);
    QQuickItem* rail = view->need("assistant-settings-rail");
    QQuickItem* content = view->need("assistant-page-models");
    view->need(QString::fromLatin1(c.modeOptions));
    // The expected direction is read from the end of the name: "assistant-mode-options-row" gives
    // true, "assistant-mode-options-column" false. A renamed item must keep that ending.
    const bool row = QString::fromLatin1(c.modeOptions).endsWith("row");
    // Side by side the cards match in size; stacked, the offline one is 12 px under Online AI.
    QQuickItem* online = view->need("assistant-mode-gpt");
    QQuickItem* offline = view->need("assistant-mode-offline");
    // Measured anew at each poll, as the layout may still be settling. Both axes go into one text,
    // so a single wait covers them. In a row, with Online AI at x 0 and 300 wide and the offline
    // card at x 312, it reads "x 12 y 0". In a column, with Online AI 112 high at y 0 and the
    // offline card at y 124, it reads "x 0 y 12".
    const auto gap = [&] {
        const QPointF onlineAt = online->mapToScene(QPointF(0, 0));
        const QPointF offlineAt = offline->mapToScene(QPointF(0, 0));
        return QStringLiteral("x %1 y %2")
            .arg(offlineAt.x() - onlineAt.x() - (row ? online->width() : 0))
            .arg(offlineAt.y() - onlineAt.y() - (row ? 0 : online->height()));
    };
    BRELT_WAIT_EQ(gap(), row ? QString("x 12 y 0") : QString("x 0 y 12"));
    // The sizes are read once, without waiting, which is sound only after the wait above has seen
    // the cards in their final places.
    EXPECT_GE(online->height(), 112);
    if (row) {
        EXPECT_EQ(online->width(), offline->width());
        EXPECT_EQ(online->height(), offline->height());
    }
    if (c.beside) {
        view->need("assistant-settings-right-sidebar");
        // Beside means that the rail's left edge lies beyond the content's right edge. In the
        // other branch the rail's top must be at or below the content's bottom edge.
        EXPECT_GT(rail->mapToScene(QPointF(0, 0)).x(), content->mapToScene(QPointF(content->width(), 0)).x());
    } else {
        view->waitGone("assistant-settings-right-sidebar");
        EXPECT_GE(rail->mapToScene(QPointF(0, 0)).y(),
                  content->mapToScene(QPointF(0, content->height())).y());
    }
    // The model rows' chips give way to large text.
    EXPECT_EQ(view->needPresent("details-velmo-chip")->isVisible(), c.scale <= 1.3);
}

// The Settings rail takes about 225 px of the window: 1000 leaves the page below 900, 750 leaves
// the mode cards below 560.
INSTANTIATE_TEST_SUITE_P(
    WidthsAndTextScales, AssistantSettingsLayout,
    ::testing::Values(LayoutCase{"Wide", 1400, 1.0, true, "assistant-mode-options-row"},
                      LayoutCase{"Narrow", 1000, 1.0, false, "assistant-mode-options-row"},
                      LayoutCase{"LargeText", 1400, 1.5, false, "assistant-mode-options-row"},
                      LayoutCase{"NarrowCards", 750, 1.0, false, "assistant-mode-options-column"}),
    [](const ::testing::TestParamInfo<LayoutCase>& info) { return std::string(info.param.name); });

}  // namespace
