// Renders the Assistant page into PNG files in the build folder (screenshots/assistant-page-*),
// light and dark, wide and narrow, at text scale 1 and 1.5: the conversation with a change
// waiting for a yes, the Activity tab, and the saved conversations with every earlier one
// shown, so a person can look at them. Motion is reduced so every frame is settled.

#include "assistant/assistant_screen_state.h"
#include "shell/theme.h"
#include "state/app_state.h"
#include "support/coro.h"
#include "support/qml_harness.h"
#include "support/state_seed.h"
#include "support/view_test.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QQuickItem>
#include <QQuickWindow>

#include <boost/json.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <ostream>
#include <string>

using brelt::test::await;
using brelt::test::QmlHarness;
using brelt::test::ViewWindow;
namespace json = boost::json;

namespace {

QString shotPath(const QString& name) {
    const QString dir = QStringLiteral(BRELT_BIN_DIR "/../screenshots");
    QDir().mkpath(dir);
    return QDir(dir).absoluteFilePath(QStringLiteral("assistant-page-") + name + QStringLiteral(".png"));
}

json::object chat(const char* id, const char* role, const char* body, json::object extra = {}) {
    json::object m{
        {"id", id}, {"role", role}, {"model", ""}, {"body", body}, {"sentAt", "2026-03-09T14:05:00.000"}};
    for (const auto& item : extra) m[item.key()] = item.value();
    return m;
}

json::object job(const char* id, const char* title) {
    return json::object{{"id", id}, {"title", title}, {"status", "active"}, {"origin", "self"}};
}

json::object record(const char* kind, const char* id, const char* title, const char* change) {
    return json::object{{"kind", kind}, {"id", id}, {"title", title}, {"change", change}};
}

json::object conversation(const std::string& id, const std::string& title, const std::string& at,
                          json::array messages = {}) {
    return json::object{{"id", id},
                        {"title", title},
                        {"createdAt", at},
                        {"updatedAt", at},
                        {"messages", std::move(messages)}};
}

// A conversation that reviewed a job, answered with a table, made a change and now waits for a
// yes to delete the job j1; today's conversation among seven earlier ones.
json::object workspace() {
    const json::array messages{
        chat("u-review", "user", "Show me the fire drill"),
        chat("a-review", "assistant", "I found the job you asked about.",
             json::object{
                 {"reviewData", json::object{{"kind", "job"},
                                             {"title", "Fire drill for the north yard and loading bay"},
                                             {"deadline", "2025-11-02"},
                                             {"assignee", "Sam Carter"},
                                             {"status", "active"}}}}),
        chat("u-table", "user", "Which zones are still open?"),
        chat("a-table", "assistant",
             "### Open zones\n\nThree zones still need a visit:\n\n- **Roof** has a loose panel\n- The "
             "*yard* gate sticks\n- Level 2 needs a `smoke-test`\n\nChecked this morning.  \nNext walk on "
             "Monday.\n\n| Zone | Owner | Due | State |\n|---|---|---|---|\n| Roof | Sam Carter | 12 Mar | "
             "Open |\n| Yard | Alex Kim | 13 Mar | Open |\n| Level 2 | Priya Shah | 14 Mar | Booked |\n"),
        chat("done", "assistant", "Done.",
             json::object{
                 {"confirmationTitle", "Job created"},
                 {"confirmationDetail", "Roof panel repair, due 12 March, assigned to Sam Carter"},
                 {"activityRecords", json::array{record("job", "j2", "Fire drill", "Updated"),
                                                 record("job", "gone", "Old gate check", "Deleted"),
                                                 record("schedule", "s9", "Monday walk", "Created")}}}),
        chat(
            "local", "assistant", "Plan updated\nMoved the roof visit.",
            json::object{{"activityRecords", json::array{record("team", "team-1", "Site crew", "Updated")}}}),
        chat("u-delete", "user", "Remove the ladder check"),
        chat("a-delete", "assistant", "I will delete **Ladder check**. Reply yes or no.")};
    json::array conversations{
        conversation("c-today", "Site Visit Plan", "2026-03-09T09:07:00.000", messages)};
    const char* titles[] = {"Fire door audit",
                            "Ladder log questions",
                            "Quarterly training plan",
                            "Contractor induction",
                            "Roof access permits",
                            "Extinguisher service dates",
                            "Loading bay risk assessment and the follow-up actions for the yard team"};
    for (int i = 1; i <= 7; ++i)
        conversations.push_back(conversation("c-old-" + std::to_string(i), titles[i - 1],
                                             "2026-03-0" + std::to_string(i) + "T10:00:00.000"));
    return json::object{
        {"jobs", json::array{job("j1", "Ladder check"), job("j2", "Fire drill")}},
        {"assistant", messages},
        {"assistantConversations", conversations},
        {"selectedAssistantConversationId", "c-today"},
        {"assistantPendingAction",
         json::object{{"name", "delete_job"}, {"arguments", json::object{{"job_id", "j1"}}}}},
    };
}

struct Look {
    const char* theme;
    int width;
    double scale;
};

std::string lookName(const Look& look) {
    return QStringLiteral("%1-%2-%3x")
        .arg(QLatin1String(look.theme), look.width > 1000 ? "wide" : "narrow")
        .arg(look.scale)
        .toStdString();
}

// Test names carry the look, not the bytes of its text pointer.
void PrintTo(const Look& look, std::ostream* out) { *out << lookName(look); }

class AssistantScreenshots : public ::testing::TestWithParam<Look> {
protected:
    void TearDown() override { AssistantScreenState::setClock({}); }
};

// Whether the item lies inside the window from top to bottom and from left to right.
bool insideWindow(const ViewWindow& view, QQuickItem* item) {
    const QRectF box = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
    return QRectF(0, 0, view.window()->width(), view.window()->height())
        .adjusted(-0.5, -0.5, 0.5, 0.5)
        .contains(box);
}

TEST_P(AssistantScreenshots, ConversationActivityAndHistory) {
    const Look look = GetParam();
    AssistantScreenState::setClock([] { return RecordTime::fromLocal(2026, 3, 9, 18, 0); });
    PellivaneState state;
    await(state.initialise());
    StateSeed::setProfile(state, QStringLiteral("Morgan Reyes"), QStringLiteral("morgan@northfield.example"));
    json::object keys = workspace();
    keys["theme"] = look.theme;
    keys["reduceMotion"] = true;
    keys["textScale"] = look.scale;
    keys["assistantPreference"] = "offline";
    StateSeed::load(state, keys);

    QmlHarness qml;
    auto* screen = qobject_cast<QQuickItem*>(
        qml.create(QStringLiteral("AssistantScreen"), {{"state", QVariant::fromValue(&state)}}));
    ASSERT_NE(screen, nullptr) << qml.warnings().join('\n').toStdString();
    // The module's types are registered once a view of it has loaded.
    auto* theme = qml.engine().singletonInstance<Theme*>(qmlTypeId("Brelt", 1, 0, "Theme"));
    ASSERT_NE(theme, nullptr);
    theme->setThemeName(QString::fromLatin1(look.theme));
    theme->setReduceMotion(true);
    theme->setUserTextScale(look.scale);
    const int height = 900;
    ViewWindow view(screen, look.width, height);
    auto* page = screen->findChild<AssistantScreenState*>();
    ASSERT_NE(page, nullptr);
    const QString prefix = QString::fromStdString(lookName(look)) + u'-';
    const QColor canvas = theme->canvas();

    // Each shot is a whole window in the look's own background.
    const auto shoot = [&](const QString& scene) {
        brelt::test::processEvents();
        const QString path = view.screenshot(shotPath(prefix + scene));
        const QImage image(path);
        ASSERT_FALSE(image.isNull()) << path.toStdString();
        EXPECT_EQ(image.size(), QSize(look.width, height) * view.window()->devicePixelRatio());
        // Above the header, right of the directory, the page shows only its canvas.
        const QPoint blank(qRound((look.width > 1000 ? 400 : 300) * view.window()->devicePixelRatio()), 4);
        EXPECT_EQ(QColor(image.pixel(blank)).name(), canvas.name()) << path.toStdString();
    };

    // The conversation, at its latest message: the change waits for a yes.
    view.need("assistant-message-a-delete");
    QQuickItem* list = view.need("assistant-messages");
    // Whether the named row is laid out and wholly inside the list's view.
    const auto shownWhole = [&](const QString& name) {
        QQuickItem* row = ViewWindow::find(list, name);
        if (!row || !row->isVisible()) return false;
        const QRectF box = row->mapRectToItem(list, QRectF(0, 0, row->width(), row->height()));
        return box.top() >= 0 && box.bottom() <= list->height();
    };
    BRELT_WAIT_UNTIL(shownWhole("assistant-message-a-delete"));
    QQuickItem* confirm = view.need("assistant-confirm-changes");
    EXPECT_TRUE(insideWindow(view, confirm));
    EXPECT_TRUE(insideWindow(view, view.need("assistant-send")));
    EXPECT_EQ(view.find("assistant-context")->isVisible(), look.width >= 1040);
    // A short question's bubble fits its one line instead of the widest bubble.
    QQuickItem* question = view.need("assistant-message-body-u-delete");
    EXPECT_EQ(question->property("lineCount").toInt(), 1);
    QQuickItem* bubble = question->parentItem()->parentItem()->parentItem();
    EXPECT_LT(bubble->width(), 300) << bubble->metaObject()->className();
    shoot(QStringLiteral("conversation"));

    // At the top, the reviewed job and the table. Rows laid out late change the list's estimated
    // extent, so the move is repeated until the oldest row stands whole in the list. Every row
    // carries a (hidden) review card, so the shown one is looked up inside its own row.
    BRELT_WAIT_UNTIL((QMetaObject::invokeMethod(list, "positionViewAtEnd"), brelt::test::processEvents(),
                      shownWhole("assistant-message-u-review")));
    QQuickItem* reviewed = view.need("assistant-message-a-review");
    QQuickItem* reviewTitle = ViewWindow::find(reviewed, QStringLiteral("assistant-review-title"));
    ASSERT_NE(reviewTitle, nullptr);
    EXPECT_TRUE(reviewTitle->isVisible());
    EXPECT_EQ(reviewTitle->property("text").toString(),
              QString("Fire drill for the north yard and loading bay"));
    QQuickItem* deadline = ViewWindow::find(reviewed, QStringLiteral("assistant-review-value-1"));
    ASSERT_NE(deadline, nullptr);
    EXPECT_EQ(deadline->property("text").toString(), QString("2 November 2025"));
    // However narrow the card, its values stay inside it.
    QQuickItem* card = ViewWindow::find(reviewed, QStringLiteral("assistant-review-card"));
    ASSERT_NE(card, nullptr);
    const QRectF cardBox = card->mapRectToScene(QRectF(0, 0, card->width(), card->height()));
    for (int i = 0; i < 3; ++i) {
        QQuickItem* value = ViewWindow::find(reviewed, QStringLiteral("assistant-review-value-%1").arg(i));
        ASSERT_NE(value, nullptr);
        EXPECT_TRUE(cardBox.contains(value->mapRectToScene(QRectF(0, 0, value->width(), value->height()))))
            << "value " << i;
    }
    EXPECT_NE(view.property("assistant-message-body-a-table", "text").toString().indexOf("<table"), -1);
    shoot(QStringLiteral("conversation-review"));

    view.click("assistant-tab-activity");
    view.need("assistant-activity-waiting");
    EXPECT_EQ(view.text("assistant-completed-title-done"), QString("Job created"));
    EXPECT_EQ(view.text("assistant-completed-title-local"), QString("Workspace updated"));
    shoot(QStringLiteral("activity"));

    view.click("assistant-tab-conversation");
    // Back on the conversation, the latest message is in view again.
    BRELT_WAIT_UNTIL(shownWhole("assistant-message-a-delete"));
    view.need("assistant-history-label-Today");
    view.need("assistant-history-label-Previous");
    EXPECT_EQ(view.find("assistant-history-row-c-old-1"), nullptr);
    view.click("assistant-history-more");
    BRELT_WAIT_EQ(view.text("assistant-history-more"), QString("Show less"));
    EXPECT_EQ(view.text("assistant-history-time-c-today"), QString("9:07"));
    view.need("assistant-history-row-c-old-1");
    shoot(QStringLiteral("history"));

    theme->setUserTextScale(1.0);
    theme->setReduceMotion(false);
    EXPECT_TRUE(qml.warnings().isEmpty()) << qml.warnings().join('\n').toStdString();
}

INSTANTIATE_TEST_SUITE_P(Looks, AssistantScreenshots,
                         ::testing::Values(Look{"light", 1400, 1.0}, Look{"dark", 1400, 1.0},
                                           Look{"light", 900, 1.0}, Look{"dark", 900, 1.0},
                                           Look{"light", 1400, 1.5}, Look{"dark", 1400, 1.5},
                                           Look{"light", 900, 1.5}, Look{"dark", 900, 1.5}),
                         [](const ::testing::TestParamInfo<Look>& info) {
                             std::string name = lookName(info.param);
                             std::replace_if(
                                 name.begin(), name.end(), [](char c) { return !std::isalnum(c); }, '_');
                             return name;
                         });

}  // namespace
