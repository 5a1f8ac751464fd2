// The Assistant page against the real brelt-service and a small model server of our own: what
// the person types in the composer goes online, and the answer or the failure shows on the page.

#include <gtest/gtest.h>

#include <QDir>
#include <QQuickItem>
#include <QTest>

#include "assistant/assistant_screen_state.h"
#include "assistant/assistant_state.h"
#include "support/coro.h"
#include "support/qml_harness.h"
#include "support/state_seed.h"
#include "support/test_model_server.h"
#include "support/two_accounts.h"
#include "support/view_test.h"

using brelt::test::TestModelServer;
using brelt::test::TwoAccounts;
using brelt::test::ViewWindow;

namespace {

// Each test sends typed text through the composer, the service and the model server, then checks
// both the stored message and the text on the page.
class AssistantPageOnline : public ::testing::Test {
protected:
    // The order is fixed: the model server must be listening before the service starts, because
    // its address is passed on the service's command line. A failed ASSERT leaves the later
    // members null and skips the test body, but TearDown still runs, which is harmless for an
    // empty window.
    void SetUp() override {
        ASSERT_TRUE(model.start());
        people = std::make_unique<TwoAccounts>(
            brelt::test::ServiceProcess::Options{true,
                                                 false,
                                                 {"--assistant-url", model.baseUrl(), "--assistant-model",
                                                  "shared-model", "--assistant-timeout", "5"}});
        ASSERT_TRUE(people->start()) << people->error().toStdString();
        // Seeded before the screen is created, so that it is built with the online preference
        // already chosen.
        StateSeed::load(state(), {{"reduceMotion", true}, {"assistantPreference", "gpt"}});
        // The cast gives null both when creation fails and when the root is no QQuickItem; the
        // assertion below then prints the QML warnings.
        screen = qobject_cast<QQuickItem*>(
            qml.create("AssistantScreen", {{"state", QVariant::fromValue(&state())}}));
        ASSERT_NE(screen, nullptr) << qml.warnings().join('\n').toStdString();
        window = std::make_unique<ViewWindow>(screen, 1280, 860);
    }
    // Closes the window while the screen and the state it shows still exist.
    void TearDown() override { window.reset(); }

    PellivaneState& state() { return people->first(); }
    AssistantState& assistant() { return state().assistantState(); }
    // Types a question, sends it with Enter and waits for the answer.
    const AssistantChatMessage& ask(const QString& question) {
        // Counted before sending, since a sent question adds two messages, itself and its answer.
        // The wait needs both conditions: "not busy" alone could hold before the request has
        // begun, and the count alone could be reached while the answer is still being worked on.
        const qsizetype before = assistant().assistantMessages().size();
        window->typeInto("assistant-composer-field", question);
        window->key(Qt::Key_Return);
        BRELT_WAIT_UNTIL_FOR(
            !assistant().assistantBusy() && assistant().assistantMessages().size() >= before + 2, 15000);
        return assistant().assistantMessages().last();
    }
    QString shownBody(const AssistantChatMessage& m) {
        return window->property("assistant-message-body-" + m.id, "text").toString();
    }

    // Members are destroyed from the last to the first, so the QML goes before the accounts it is
    // bound to, and the model server goes last.
    TestModelServer model;
    std::unique_ptr<TwoAccounts> people;
    brelt::test::QmlHarness qml;
    QQuickItem* screen = nullptr;
    std::unique_ptr<ViewWindow> window;
};

TEST_F(AssistantPageOnline, AnOnlineReplyShowsWhichModelAnsweredAndAFailureSaysOnlineStayedSelected) {
    model.replyWith(
        TestModelServer::completion("You have **two** jobs due this week.", "gpt-5.6-kessa-2026"));
    const AssistantChatMessage& reply = ask("What is due this week?");
    // The service was started with "shared-model", so this name can only come from the reply. The
    // message keeps it in full, while the page shows a readable label.
    EXPECT_EQ(reply.model, QString("gpt-5.6-kessa-2026"));
    EXPECT_EQ(window->text("assistant-model-label-" + reply.id), QString("GPT-5.6 Kessa"));
    // Looks for the bare word because the asterisks around it are Markdown and may be shown as
    // formatting.
    EXPECT_NE(shownBody(reply).indexOf("two"), -1);
    EXPECT_EQ(model.requests().size(), 1u);

    model.setReply({500, "upstream exploded", {}});
    const AssistantChatMessage& failed = ask("And next week?");
    EXPECT_EQ(failed.body,
              QString("Brelt AI could not respond.\n\nOnline AI stayed selected and did not switch to "
                      "the offline assistant. Please try again."));
    EXPECT_NE(shownBody(failed).indexOf("Online AI stayed selected"), -1);
    EXPECT_EQ(assistant().assistantPreference(), QString("gpt"));
}

// A change to a job the team shares is shown for review, naming the team, and is made only
// after the person's yes.
TEST_F(AssistantPageOnline, AChangeToATeamJobIsShownForReviewWithWhoWillSeeIt) {
    const QString teamId = state().teamsState().createTeam(QStringLiteral("Site Safety"), QString());
    // Creating a team starts work in the background. The job is saved only once that has settled,
    // so that a running sync cannot interfere with it.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return state().teamsState().backgroundTeamWork() == 0 && state().teamWritesInFlight() == 0 &&
                   !state().teamsState().teamSyncRunning();
        },
        15000));
    JobItem job;
    job.id = "job-crane";
    job.title = "Crane lift";
    job.status = "ready";
    job.origin = "team";
    job.teamId = teamId;
    job.teamName = "Site Safety";
    // Waits for the save to finish, because the model's reply names this job by its id.
    brelt::test::await(state().teamsState().saveTeamJobAndWait(teamId, job));
    // The reply has no text, only a call to update_job with the new title.
    model.replyWith(TestModelServer::completion(
        "", "shared-model", "update_job",
        boost::json::object{{"job_id", "job-crane"}, {"title", "Crane lift, east"}}));

    const AssistantChatMessage& review = ask("Rename the crane job");
    const QString shown = shownBody(review);
    EXPECT_NE(shown.indexOf("Shared with: everyone in “Site Safety” (1 member)"), -1) << shown.toStdString();
    EXPECT_NE(shown.indexOf("Title: Crane lift → Crane lift, east"), -1) << shown.toStdString();
    // The review alone must leave the job as it was; the same check after "yes" finds the new
    // title.
    EXPECT_EQ(state().teams().first().jobs.first().title, "Crane lift");
    const QString dir = QStringLiteral(BRELT_BIN_DIR "/../screenshots");
    QDir().mkpath(dir);
    EXPECT_FALSE(window->screenshot(dir + "/assistant-team-job-review.png").isEmpty());

    const AssistantChatMessage& done = ask("yes");
    EXPECT_EQ(done.body, QString("Updated “Crane lift, east”."));
    EXPECT_EQ(state().teams().first().jobs.first().title, "Crane lift, east");
}

}  // namespace
