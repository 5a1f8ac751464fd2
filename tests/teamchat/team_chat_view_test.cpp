// The Chat tab loaded offscreen over a team of this device: the rows it shows, the composer's
// key rule, the thread's plain text, the narrow layout, and screenshots.

#include <gtest/gtest.h>

#include <QDir>
#include <QInputMethodEvent>
#include <QQuickItem>
#include <QQuickItemGrabResult>
#include <QTest>

#include "shell/theme.h"
#include "state/app_state.h"
#include "support/coro.h"
#include "support/qml_harness.h"
#include "support/state_seed.h"
#include "support/temp_app_data.h"
#include <QSignalSpy>
#include "teams/team_chat_state.h"
#include "teams/team_fixtures.h"
#include "support/view_test.h"

using brelt::test::await;
using brelt::test::QmlHarness;
using brelt::test::ViewWindow;

// Loads the TeamChatPage component in a test window and drives it with clicks, keys and input
// method events. SetUp() seeds one team into the central state and binds the chat state to it;
// open() then creates the page over that chat state, so it has to come before item() or
// focusField(). Input travels from the page through the chat state into the stored team, and the
// tests read the result at whichever of the three places matters.
inline void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }

namespace {

TeamMessage message(const QString& id, const QString& channel, RecordTime at, const QString& body,
                    const QString& senderEmail, const QString& replyTo = {}) {
    TeamMessage m;
    m.id = id;
    m.channelId = channel;
    m.body = body;
    m.sender = senderEmail.section(u'@', 0, 0);
    m.senderEmail = senderEmail;
    m.replyTo = replyTo;
    m.sentAt = at;
    return m;
}

class TeamChatView : public ::testing::Test {
protected:
    void SetUp() override {
        await(state.initialise());
        TeamSpace t = team_test::team();
        // 09:00 local time. The second message comes 25 hours later, at 10:00 the next day, so the
        // thread spans two calendar days.
        const RecordTime day = RecordTime::fromLocal(2026, 3, 2, 9);
        TeamFile file;
        file.id = QStringLiteral("file-1");
        file.name = QStringLiteral("Permit.pdf");
        file.size = 4096;
        t.files = {file};
        JobItem job;
        job.id = QStringLiteral("job-1");
        job.title = QStringLiteral("Ladder check");
        t.jobs = {job};
        // The first body holds markup that must survive as typed. The second replies to it, and
        // its bracketed references use the ids of the file and the job seeded above.
        t.messages = {message("m1", "general", day, "<b>x</b>", "admin@x.test"),
                      message("m2", "general", day + std::chrono::hours(25),
                              "Permit is up [file:file-1] [job:job-1]", "owner@x.test", "m1")};
        TeamChannel yard;
        yard.id = QStringLiteral("yard");
        yard.name = QStringLiteral("Yard");
        yard.createdByEmail = QStringLiteral("member@x.test");
        // Only "yard" is in the stored list. The messages' "general" is not, yet the narrow
        // layout's drop-down counts two conversations.
        t.channels = {yard};
        StateSeed::load(state, {{"teams", seedRecords(QList<TeamSpace>{t})}});
        StateSeed::setProfile(state, QStringLiteral("Cy Member"), QStringLiteral("member@x.test"));
        chat.setState(&state);
        chat.setTeamId(QStringLiteral("team-1"));
    }

    ViewWindow& open(int width, int height) {
        // A failed creation is reported with EXPECT_NE because ASSERT_NE needs a function that
        // returns void.
        root = qobject_cast<QQuickItem*>(
            qml.create(QStringLiteral("TeamChatPage"), {{"chat", QVariant::fromValue(&chat)}}));
        EXPECT_NE(root, nullptr);
        view = std::make_unique<ViewWindow>(root, width, height);
        view->waitForFrame();
        return *view;
    }
    // Polls for up to five seconds until the item exists and is visible. A timeout is recorded as
    // a failure but does not stop the test, and the result is then null or an item that is still
    // hidden.
    QQuickItem* item(const QString& name) {
        QQuickItem* found = nullptr;
        if (!QTest::qWaitFor([&] { return (found = view->find(name)) != nullptr && found->isVisible(); },
                             5000))
            ADD_FAILURE() << "no item " << name.toStdString();
        return found;
    }
    // Keys go to the item with active focus, so typing must not begin until the field really has
    // it.
    void focusField() {
        QQuickItem* field = item("team-chat-message-field");
        field->forceActiveFocus();
        BRELT_WAIT_UNTIL(field->hasActiveFocus());
    }
    // Counts in the state, not on the page, so it tells whether a send was stored. It starts at 2.
    int storedMessages() const { return static_cast<int>(state.teams().first().messages.size()); }

    // Members are destroyed in reverse order: the window goes before the QML harness, and the chat
    // before the state it points to.
    PellivaneState state;
    TeamChatState chat;
    QmlHarness qml;
    QQuickItem* root = nullptr;
    std::unique_ptr<ViewWindow> view;
};

TEST_F(TeamChatView, ThreadShowsPlainTextQuotesAndChips) {
    open(1280, 800);
    ASSERT_NE(item("team-conversation-pane"), nullptr);
    ASSERT_NE(item("team-conversation-yard"), nullptr);
    QQuickItem* first = item("team-message-m1");
    ASSERT_NE(first, nullptr);
    QQuickItem* text = ViewWindow::find(first, "team-message-text");
    ASSERT_NE(text, nullptr);
    // The body must reach the item with its tags neither stripped nor escaped; the format check
    // then shows that they are displayed as characters.
    EXPECT_EQ(text->property("text").toString(), QStringLiteral("<b>x</b>"));
    EXPECT_EQ(text->property("textFormat").toInt(), 0);  // plain text
    QQuickItem* second = item("team-message-m2");
    // The quote is built from the message named by replyTo: m1's sender "admin", then its body,
    // again with the tags as plain characters.
    EXPECT_EQ(ViewWindow::find(second, "team-message-quote")->property("text").toString(),
              QStringLiteral("↳ admin: <b>x</b>"));
    EXPECT_NE(ViewWindow::find(second, "team-chat-chip-file-1"), nullptr);
    EXPECT_NE(ViewWindow::find(second, "team-chat-chip-job-1"), nullptr);

    // openDocument is looked up by its signature at run time, as the C++ type of root, QQuickItem,
    // has no such signal. The spy has to exist before the click.
    QSignalSpy documents(root, SIGNAL(openDocument(QString)));
    view->click(ViewWindow::find(second, "team-chat-chip-file-1"));
    ASSERT_EQ(documents.size(), 1);
    EXPECT_EQ(documents.first().first().toString(), QStringLiteral("file-1"));

    view->click(item("team-conversation-yard"));
    EXPECT_EQ(chat.activeChannelId(), QStringLiteral("yard"));
    EXPECT_EQ(item("team-chat-title")->property("text").toString(), QStringLiteral("Yard"));
}

TEST_F(TeamChatView, OnlyAPlainReturnSends) {
    open(1280, 800);
    focusField();
    view->type(QStringLiteral("Line one"));
    EXPECT_EQ(chat.composerText(), QStringLiteral("Line one"));

    // Shift+Return and the keypad's Enter are the field's.
    view->key(Qt::Key_Return, Qt::ShiftModifier);
    view->key(Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_EQ(storedMessages(), 2);
    // One line break for each of the two keys, the same two that the sent body must contain.
    EXPECT_EQ(chat.composerText().count(u'\n'), 2);

    // Return during an input method's pre-edit belongs to the composition.
    QQuickItem* field = item("team-chat-message-field");
    // The event carries pre-edit text and no commit string, so the field is composing while its
    // own text has not yet gained "ka".
    QInputMethodEvent preedit(QStringLiteral("ka"), {});
    QCoreApplication::sendEvent(field, &preedit);
    EXPECT_TRUE(field->property("inputMethodComposing").toBool());
    view->key(Qt::Key_Return);
    EXPECT_EQ(storedMessages(), 2);
    // An event with a commit string and no pre-edit ends the composition and inserts the
    // character, so the next Return is a plain one.
    QInputMethodEvent commit;
    commit.setCommitString(QStringLiteral("か"));
    QCoreApplication::sendEvent(field, &commit);

    view->key(Qt::Key_Return);
    // The send completes asynchronously, so the count is polled until it goes from 2 to 3.
    ASSERT_TRUE(QTest::qWaitFor([&] { return storedMessages() == 3; }, 5000));
    const QString sent = state.teams().first().messages.last().body;
    EXPECT_TRUE(sent.startsWith(QStringLiteral("Line one\n\n")) && sent.endsWith(u'か'))
        << sent.toStdString();
    EXPECT_TRUE(QTest::qWaitFor([&] { return field->property("text").toString().isEmpty(); }, 5000));
}

TEST_F(TeamChatView, NarrowUsesTheDropDownAndTheComposerShowsItsState) {
    open(600, 760);
    QQuickItem* dropDown = item("team-compact-conversations");
    ASSERT_NE(dropDown, nullptr);
    // Uses find() because the pane still exists at this width but is hidden; item() would wait for
    // it to become visible and fail.
    EXPECT_FALSE(view->find("team-conversation-pane")->isVisible());
    EXPECT_EQ(dropDown->property("count").toInt(), 2);

    chat.startReply(QStringLiteral("m2"));
    BRELT_WAIT_EQ(view->need("team-chat-reply-banner")->property("text").toString(),
                  QStringLiteral("Replying to owner"));
}

// Screenshots in both themes: narrow with the drop-down and the reply banner; the composer
// with its error line; the conversation editor. The wide page with its details is the Teams
// page's (team_chat_teams_page_test).
TEST_F(TeamChatView, Screenshots) {
    const QString folder = QStringLiteral(BRELT_BIN_DIR "/../screenshots");
    QDir().mkpath(folder);
    // The wait lets the page take up a new size or theme before the grab. An ASSERT in here leaves
    // only the lambda, so a null image fails the test while the remaining pictures are still
    // attempted.
    const auto save = [&](const QString& name) {
        QTest::qWait(350);
        const QImage image = view->window()->grabWindow();
        ASSERT_FALSE(image.isNull());
        EXPECT_TRUE(image.save(folder + QStringLiteral("/team-chat-") + name + QStringLiteral(".png")));
    };
    open(1400, 820);
    auto* theme = qml.engine().singletonInstance<Theme*>(qmlTypeId("Brelt", 1, 0, "Theme"));
    ASSERT_NE(theme, nullptr);
    for (const char* themeName : {"light", "dark"}) {
        theme->setThemeName(QString::fromLatin1(themeName));
        const QString suffix = QStringLiteral("-") + QString::fromLatin1(themeName);
        chat.startReply(QStringLiteral("m1"));
        chat.setComposerText(QStringLiteral("Can we close the permit today?"));
        view->resize(620, 820);
        save(QStringLiteral("narrow") + suffix);
        // Dropping the reply and the draft lets the second theme start from the same composer as
        // the first.
        chat.cancelReply();
        chat.setComposerText(QString());
    }
    // The error line: a send refused because the team cannot change while signed out.
    theme->setThemeName(QStringLiteral("light"));
    view->resize(1000, 760);
    TeamSpace connected = state.teams().first();
    // With a token the team counts as one on a service, so posting needs a signed-in user, which
    // this state lacks.
    connected.token = QStringLiteral("token");
    StateSeed::load(state, {{"teams", seedRecords(QList<TeamSpace>{connected})}});
    chat.startReply(QStringLiteral("m2"));
    chat.setComposerText(QStringLiteral("On my way"));
    await(chat.sendNow());
    EXPECT_TRUE(chat.composerErrorLine().startsWith(QStringLiteral("Message not sent. ")));
    save(QStringLiteral("composer-error"));
    // openEditor is invoked by name, and its argument has to be wrapped in a QVariant, the type
    // QML functions take for untyped parameters.
    ASSERT_TRUE(QMetaObject::invokeMethod(root, "openEditor", Q_ARG(QVariant, QVariant(QString()))));
    ASSERT_NE(item("team-conversation-name"), nullptr);
    save(QStringLiteral("editor"));
}

}  // namespace
