// The online assistant end to end: the app's turn, the real brelt-service and a small model
// server of our own behind it.

#include <gtest/gtest.h>

#include "server/raw_socket.h"
#include "support/coro.h"
#include "support/state_seed.h"
#include "support/test_model_server.h"
#include "support/two_accounts.h"

#include <QTimer>

using brelt::test::await;
using brelt::test::TestModelServer;
using brelt::test::TwoAccounts;
using A = StateSeed;
namespace json = boost::json;

namespace {

// Added to the failure sentence when a turn stays online. A turn that falls back to the local
// assistant must not carry it.
const QString kStayed = QStringLiteral(
    "\n\nOnline AI stayed selected and did not switch to the offline assistant. Please try again.");

// Each test sets what the model server will say, asks through the first account's app, and then
// checks the app's last message or the request the model received. The path is app, service, model
// server and back, so a wrong answer may come from any of the three.
class OnlineAssistant : public ::testing::Test {
protected:
    void SetUp() override {
        // The model server has to run first, because its address goes into the service's start
        // options just below.
        ASSERT_TRUE(model.start());
        // Three different model names let a test tell from the request alone which one the service
        // chose. The timeout of 3 is in seconds and is shorter than the 6 second delay used to
        // provoke it.
        people = std::make_unique<TwoAccounts>(brelt::test::ServiceProcess::Options{
            true,
            false,
            {"--assistant-url", model.baseUrl(), "--assistant-model", "shared-model",
             "--assistant-model-velmo", "velmo-model", "--assistant-model-kessa", "kessa-model",
             "--assistant-timeout", "3"}});
        ASSERT_TRUE(people->start()) << people->error().toStdString();
    }

    PellivaneState& state() { return people->first(); }
    AssistantState& assistant() { return people->first().assistantState(); }
    const AssistantChatMessage& last() { return assistant().assistantMessages().last(); }
    // Set the model's reply before calling this, since it waits for the whole turn. It returns the
    // last message whatever its role, so after a turn that adds no answer it would return the
    // question.
    QString ask(const QString& text, QList<PellivaneAiAttachment> files = {}) {
        await(assistant().sendAssistant(text, std::move(files)));
        return last().body;
    }
    // The chat messages of the newest request the model received, without the system one.
    json::array conversationSent() {
        // Works on a copy, so the recorded request stays whole. At least one request must have
        // arrived, as back() needs a non-empty list.
        json::array messages = model.requests().back().at("messages").as_array();
        messages.erase(messages.begin());
        return messages;
    }

    // Members are destroyed in reverse order, so the accounts and their service go before the
    // model server they talk to.
    TestModelServer model;
    std::unique_ptr<TwoAccounts> people;
};

TEST_F(OnlineAssistant, AReplyComesBackWithTheModelThatAnswered) {
    // The reply names "kessa-model-2026" while the service was configured with "kessa-model". The
    // app has to show the name that came back, not the one that was asked for.
    model.replyWith(TestModelServer::completion("You have two jobs due this week.", "kessa-model-2026"));
    EXPECT_EQ(ask("What is due this week?"), QString("You have two jobs due this week."));
    EXPECT_EQ(last().model, QString("kessa-model-2026"));
    EXPECT_EQ(assistant().assistantServiceStatus(), QString("online"));
    EXPECT_EQ(assistant().assistantModelId(), QString("kessa-model-2026"));

    // The model heard the rules, the workspace and the question, with every action as a tool.
    const json::object request = model.requests().back();
    // A fixed count, so adding or removing an assistant action means changing this number too.
    EXPECT_EQ(request.at("tools").as_array().size(), 26u);
    const std::string system(request.at("messages").as_array()[0].at("content").as_string());
    // The workspace travels as JSON inside the system message, which is why the profile is looked
    // for as text.
    EXPECT_NE(system.find("\"profile\":{\"name\":\"Olivia Hart\""), std::string::npos);
    EXPECT_EQ(conversationSent().back().at("content"), json::value("What is due this week?"));
}

// The window is taken first and roles are filtered after it: 32 messages less the system one
// leaves 31. Filtering first would have let message 9 in and sent 32.
TEST_F(OnlineAssistant, TheConversationSentIsTheLast32MessagesClipped) {
    QList<AssistantChatMessage> messages;
    for (int i = 1; i <= 40; ++i) {
        AssistantChatMessage m;
        m.id = QStringLiteral("m%1").arg(i);
        m.role = i == 20 ? QStringLiteral("system")
                         : (i % 2 ? QStringLiteral("user") : QStringLiteral("assistant"));
        // One body is a character over the limit of 12000 and the next is exactly on it, so the
        // pair pins down where clipping starts.
        m.body = i == 30   ? QString(12001, u'a')
                 : i == 31 ? QString(12000, u'b')
                           : QStringLiteral("message %1").arg(i);
        messages.append(m);
    }
    A::load(state(), {{"assistant", seedRecords(messages)}});
    ask("and the last question");

    // 41 messages now; the last 32 are 10..41, and the one that is neither user nor
    // assistant is left out.
    const json::array sent = conversationSent();
    ASSERT_EQ(sent.size(), 31u);
    EXPECT_EQ(sent[0].at("content"), json::value("message 10"));
    // Index 9 is message 19, and message 20 is the one left out, so from index 10 on the message
    // number is the index plus 11. That puts the two long bodies, 30 and 31, at 19 and 20.
    EXPECT_EQ(sent[10].at("content"), json::value("message 21"));
    const std::string clipped(sent[19].at("content").as_string());
    // The marker comes after the 12000 kept characters and is not counted in them, so a clipped
    // message ends up 12 characters longer than the limit.
    EXPECT_EQ(clipped, std::string(12000, 'a') + "\n[truncated]");
    EXPECT_EQ(sent[20].at("content").as_string().size(), 12000u);
    EXPECT_EQ(sent.back().at("content"), json::value("and the last question"));
}

// The light model is chosen when the preference is "auto", the text is nothing but a greeting and
// no file is attached. The steps below break these conditions one at a time.
TEST_F(OnlineAssistant, ABareGreetingGoesToTheLightModel) {
    const PellivaneAiAttachment note{"note.txt", "/tmp/note.txt", "text/plain", "aGVsbG8=", 5};
    model.replyWith(TestModelServer::completion("Hello!"));
    ask("Hi there!");
    EXPECT_EQ(model.requests().back().at("model"), json::value("velmo-model"));
    // "auto" with a change to make goes to the capable model, and so does a greeting with a file.
    ask("hello, please create a job for the roof");
    EXPECT_EQ(model.requests().back().at("model"), json::value("kessa-model"));
    model.replyWith(TestModelServer::completion("Read it."));
    ask("Hello", {note});
    EXPECT_EQ(model.requests().back().at("model"), json::value("kessa-model"));
    EXPECT_EQ(last().body, QString("Read it."));
    // The text file reached the model as text next to the question.
    const json::array parts = conversationSent().back().at("content").as_array();
    // With a file the content is an array of parts instead of a plain string: the question first,
    // then the file under its own name.
    ASSERT_EQ(parts.size(), 2u);
    EXPECT_EQ(parts[1].at("text"), json::value("File note.txt:\nhello"));

    // A model the person has picked outranks the greeting rule, so the same "Hi there!" now goes
    // to the capable one.
    assistant().updateAssistantModelPreference("kessa");
    ask("Hi there!");
    EXPECT_EQ(model.requests().back().at("model"), json::value("kessa-model"));
}

TEST_F(OnlineAssistant, AFileTheModelCannotReadIsReportedNotIgnored) {
    model.replyWith(TestModelServer::completion("Looks fine."));
    // A PDF is not passed on as text the way note.txt is. The answer set above must not be shown,
    // because it would read as if the file had been looked at.
    const PellivaneAiAttachment sheet{"plan.pdf", "/tmp/plan.pdf", "application/pdf", "JVBERi0=", 5};
    EXPECT_EQ(
        ask("check this", {sheet}),
        "The Online AI service did not receive the attachments. Its file-reading update still needs to be "
        "enabled." +
            kStayed);
    EXPECT_EQ(last().model, QString("Service notice"));
}

TEST_F(OnlineAssistant, AChangeWithoutRiskRunsAtOnceAndTheModelsTextIsNotShown) {
    model.replyWith(TestModelServer::completion("I created it.", "kessa-model", "create_job",
                                                json::object{{"title", "Roof survey"}, {"price", "120"}}));
    // The job is created within the turn itself, so the answer is the app's own account of what
    // happened and nothing is left waiting for a yes.
    const QString answer = ask("create a job for the roof survey");
    EXPECT_NE(answer, QString("I created it."));
    EXPECT_FALSE(answer.isEmpty());
    EXPECT_FALSE(assistant().assistantPendingAction().has_value());
}

TEST_F(OnlineAssistant, ARiskyChangeWaitsForYesAndNoCancelsIt) {
    JobItem roof;
    roof.id = "job-1";
    roof.title = "Roof survey";
    roof.status = "ready";
    roof.origin = "self";
    // The job is put in the workspace first so that the proposed deletion of "job-1" has something
    // to act on.
    A::load(state(), {{"jobs", seedRecords(QList<JobItem>{roof})}});
    model.replyWith(TestModelServer::completion("Deleting.", "kessa-model", "delete_job",
                                                json::object{{"job_id", "job-1"}}));
    const QString preview = ask("delete the roof job");
    // The start and end are fixed text and the changes are listed between them, so the test does
    // not depend on how a deletion is described.
    EXPECT_TRUE(preview.startsWith("Please review these changes before I apply them:\n\n- "))
        << preview.toStdString();
    EXPECT_TRUE(preview.endsWith("\n\nplease confirm with \u201cyes\u201d or cancel with \u201cno\u201d."));
    ASSERT_TRUE(assistant().assistantPendingAction().has_value());
    EXPECT_EQ(assistant().assistantPendingAction()->name, QString("delete_job"));
    // Kept to show that "no" is settled inside the app: the number of model requests must not
    // grow.
    const std::size_t asked = model.requests().size();

    EXPECT_EQ(ask("no"), QString("Cancelled. Nothing was changed."));
    EXPECT_FALSE(assistant().assistantPendingAction().has_value());
    EXPECT_EQ(model.requests().size(), asked);

    // Anything else drops it and goes to the model as a question of its own.
    ask("delete the roof job");
    ASSERT_TRUE(assistant().assistantPendingAction().has_value());
    // Replaces the deletion reply before the next question. Otherwise "hello" would bring the same
    // proposal back and a new change would be pending.
    model.replyWith(TestModelServer::completion("Hello again."));
    EXPECT_EQ(ask("hello"), QString("Hello again."));
    EXPECT_FALSE(assistant().assistantPendingAction().has_value());
}

TEST_F(OnlineAssistant, AnActionTheAppDoesNotKnowIsRefused) {
    model.replyWith(TestModelServer::completion("", "kessa-model", "format_disk", json::object{}));
    // The service drops the unknown tool call and says so.
    EXPECT_EQ(ask("wipe everything"),
              QString("I could not prepare that change in a form Brelt can apply. Nothing was changed."));
    EXPECT_FALSE(assistant().assistantPendingAction().has_value());
    // So does a known one whose arguments do not fit (a start that is not a number).
    model.replyWith(TestModelServer::completion(
        "", "kessa-model", "create_schedule",
        json::object{{"title", "Site walk"}, {"date", "2026-03-02"}, {"start_minutes", "nine"}}));
    EXPECT_EQ(ask("book a site walk"),
              QString("I could not prepare that change in a form Brelt can apply. Nothing was changed."));
}

TEST_F(OnlineAssistant, AChangeThatWasDroppedIsSaidWhateverTheModelWrote) {
    const QString unusable("I could not prepare that change in a form Brelt can apply. Nothing was changed.");
    // The arguments are serialised into a string inside the call, because the chat completion
    // format carries them as JSON text and not as a nested object.
    const auto call = [](const std::string& tool, const json::value& arguments) {
        return json::object{
            {"id", "call-" + tool},
            {"type", "function"},
            {"function", json::object{{"name", tool}, {"arguments", json::serialize(arguments)}}}};
    };
    // A model reply whose message says `text` beside the given tool calls.
    const auto withCalls = [](const std::string& text, json::array calls) {
        // Starts from an ordinary completion and swaps in the calls, since completion() takes a
        // single tool and these cases need two.
        json::value body = json::parse(TestModelServer::completion(text, "kessa-model"));
        json::object& message = body.at("choices").as_array()[0].at("message").as_object();
        message["tool_calls"] = std::move(calls);
        return json::serialize(body);
    };
    // Each reply claims success in its text while its calls cannot be used. If that text were
    // shown, the person would believe in a change that was never made.
    const struct Case {
        const char* what;
        std::string reply;
    } cases[] = {
        {"arguments that do not fit",
         TestModelServer::completion("Done! I have created the job Roof survey.", "kessa-model", "create_job",
                                     json::object{{"title", 42}})},
        {"a tool the app does not have", TestModelServer::completion("Your disk is formatted.", "kessa-model",
                                                                     "format_disk", json::object{})},
        {"arguments that are not JSON",
         TestModelServer::completion("Created.", "kessa-model", "create_job", json::value("{title: Roof"))},
        {"two calls, neither usable",
         withCalls("Both are done.", json::array{call("create_job", json::object{{"title", 42}}),
                                                 call("format_disk", json::object{})})},
    };
    for (const auto& c : cases) {
        model.replyWith(c.reply);
        EXPECT_EQ(ask("create the roof survey job"), unusable) << c.what;
        EXPECT_FALSE(assistant().assistantPendingAction().has_value()) << c.what;
    }
    // The workspace is shared by all four cases, so a job made by any of them would still be here.
    EXPECT_TRUE(state().jobs().isEmpty());

    // Of two usable changes the first is made, and the answer says the second was not.
    model.replyWith(withCalls("I created both jobs.",
                              json::array{call("create_job", json::object{{"title", "Roof survey"}}),
                                          call("create_job", json::object{{"title", "Boiler check"}})}));
    const QString answer = ask("create a roof survey job and a boiler check job");
    // The note follows the app's own answer about the first job, so the end of the text is checked
    // and not the whole.
    EXPECT_TRUE(answer.endsWith(
        "\n\nI prepared only the first of the changes I proposed; the others were not prepared. Ask for them "
        "one at a time."))
        << answer.toStdString();
    EXPECT_FALSE(answer.contains("I created both jobs."));
    // The second call was valid too, so a count of one proves it was left out on purpose and not
    // for bad arguments.
    ASSERT_EQ(state().jobs().size(), 1);
    EXPECT_EQ(state().jobs().first().title, QString("Roof survey"));
}

TEST_F(OnlineAssistant, ModelServerFailuresBecomeOneSentence) {
    // The server's own error text stays out of the answer, and after the failure the model id is
    // empty, so no earlier model is shown as current.
    model.setReply({500, "upstream exploded", {}});
    EXPECT_EQ(ask("status?"), "Brelt AI could not respond." + kStayed);
    EXPECT_EQ(assistant().assistantServiceStatus(), QString("offline"));
    EXPECT_TRUE(assistant().assistantModelId().isEmpty());

    model.setReply({200, "not json at all", {}});
    EXPECT_EQ(ask("status?"), "Brelt AI could not respond." + kStayed);

    // An empty completion is turned down by the service. Had it reached readReply as an empty
    // reply, the sentence would be the one about an empty response.
    model.setReply({200, TestModelServer::completion(""), {}});
    EXPECT_EQ(ask("status?"), "Brelt AI could not respond." + kStayed);

    // A model server that is too busy to answer leaves the person waiting, not told it failed.
    model.setReply({429, R"({"error":{"message":"Rate limit reached"}})", {}});
    EXPECT_EQ(ask("status?"), "Online AI is busy. Please wait a minute and try again." + kStayed);

    // The service gives up on the model after its own limit (3 s here), before the app does.
    model.setReply({200, TestModelServer::completion("late"), std::chrono::seconds(6)});
    EXPECT_EQ(ask("status?"), "Brelt AI took too long to reply." + kStayed);
}

TEST_F(OnlineAssistant, TheAppGivesUpOnASlowServiceWithItsOwnSentence) {
    // Half a second in the app against a reply after 2 seconds and a service limit of 3, so the
    // app's limit is the one that runs out first.
    assistant().assistantGateway().timeouts.status = std::chrono::milliseconds(500);
    model.setReply({200, TestModelServer::completion("late"), std::chrono::seconds(2)});
    EXPECT_EQ(ask("status?"), "Brelt AI took too long to reply." + kStayed);
    // Even with the fallback on, a slow service is not a reason to answer offline.
    EXPECT_EQ(last().model, QString("Service notice"));
}

TEST_F(OnlineAssistant, AnUnreachableServiceFallsBackOfflineOnlyWithoutFiles) {
    // Whether or not the profile was registered in this run.
    people->service().stop();
    // Asked without a file, the question can be answered locally. The status "fallback" tells this
    // apart from a person who chose offline.
    ask("What is due?");
    EXPECT_EQ(assistant().assistantServiceStatus(), QString("fallback"));
    EXPECT_EQ(last().model, QString("Brelt local"));
    EXPECT_FALSE(last().body.contains("Online AI stayed selected"));

    const PellivaneAiAttachment note{"note.txt", "/tmp/note.txt", "text/plain", "aGVsbG8=", 5};
    // The local assistant cannot read files, so falling back would answer without the note. The
    // turn fails instead, and the status becomes "offline".
    EXPECT_EQ(ask("read this", {note}), "Brelt is offline." + kStayed);
    EXPECT_EQ(assistant().assistantServiceStatus(), QString("offline"));

    assistant().updateAssistantOfflineFallback(false);
    EXPECT_EQ(ask("What is due?"), "Brelt is offline." + kStayed);
}

TEST_F(OnlineAssistant, AttachmentsTooLargeTogetherAreRefusedBeforeSending) {
    const std::size_t before = model.requests().size();
    // 14,000,001 encoded characters match about 10,500,000 bytes, because base64 turns 3 bytes
    // into 4 characters. The service refuses a body of that length as well, but here the app has
    // to stop first, so the model's request count stays the same.
    const PellivaneAiAttachment huge{"scan.png", "/tmp/scan.png", "image/png", QString(14'000'001, u'A'),
                                     10'500'000};
    EXPECT_EQ(
        ask("", {huge}),
        "The selected attachments are too large together. Remove one or send them in separate messages." +
            kStayed);
    EXPECT_EQ(model.requests().size(), before);
}

TEST_F(OnlineAssistant, AReplyForAWorkspaceThatChangedIsDropped) {
    model.setReply(
        {200,
         TestModelServer::completion("Deleting.", "kessa-model", "delete_job", json::object{{"job_id", "j"}}),
         std::chrono::milliseconds(1500)});
    const qsizetype before = assistant().assistantMessages().size();
    // Started but not awaited yet, so the workspace can change while the reply is on its way.
    auto turn = assistant().sendAssistant("delete the roof job");
    // 300 ms falls well inside the model's 1500 ms delay: the question has been sent and the
    // answer is not back. The timer fires while await below waits for the turn.
    QTimer::singleShot(300, [this] { A::raiseGeneration(state()); });
    await(std::move(turn));
    // The question is there, no answer and no change awaiting a yes.
    EXPECT_EQ(assistant().assistantMessages().size(), before + 1);
    EXPECT_EQ(last().role, QString("user"));
    EXPECT_FALSE(assistant().assistantPendingAction().has_value());
    EXPECT_FALSE(assistant().assistantBusy());
}

TEST_F(OnlineAssistant, WhileATurnRunsOtherTurnsAndConversationChangesAreRefused) {
    model.setReply({200, TestModelServer::completion("Done."), std::chrono::milliseconds(1000)});
    auto turn = assistant().sendAssistant("first question");
    // The turn is busy as soon as sendAssistant returns, before the event loop runs again, so
    // there is no gap in which a second question could slip in.
    EXPECT_TRUE(assistant().assistantBusy());
    const QString current = assistant().selectedAssistantConversationId();
    // Returns at once without a message or a request. The single request counted at the end
    // confirms that it was not queued for later either.
    await(assistant().sendAssistant("second question"));
    assistant().clearAllAssistantConversations();
    assistant().updateAssistantPreference("offline");
    // Clearing would have selected another conversation, and the running turn would then have had
    // its own taken away before the answer came.
    EXPECT_EQ(assistant().selectedAssistantConversationId(), current);
    EXPECT_EQ(assistant().assistantPreference(), QString("gpt"));
    await(std::move(turn));
    EXPECT_EQ(last().body, QString("Done."));
    EXPECT_EQ(model.requests().size(), 1u);
}

TEST_F(OnlineAssistant, AJobMadeDuringTheTurnIsReportedWithItsReview) {
    model.setReply({200, TestModelServer::completion("Noted."), std::chrono::milliseconds(800)});
    auto turn = assistant().sendAssistant("note the roof");
    JobItem job;
    job.id = "job-roof";
    job.title = "Roof survey";
    job.status = "ready";
    job.origin = "self";
    // Saved 100 ms into a reply that takes 800, by ordinary app code and not by the assistant. The
    // job is captured by value because the lambda runs later.
    QTimer::singleShot(100, [this, job] { state().jobsState().operations().saveJob(job); });
    await(std::move(turn));
    const AssistantChatMessage& reply = last();
    // The model said "Noted." and called no tool, so the title can come from nothing but the
    // workspace having changed during the turn.
    EXPECT_EQ(reply.confirmationTitle, QString("Job created"));
    EXPECT_EQ(reply.confirmationDetail, QString("Brelt confirmed the change in your workspace."));
    // The stage follows the change that was found and not the wording of the question, unlike a
    // turn without a change, which keeps the stages it started with.
    EXPECT_EQ(reply.progressStages.last(), QString("Creating the Job"));
    EXPECT_EQ(reply.reviewData.at("kind"), json::value("job"));
    EXPECT_EQ(reply.reviewData.at("title"), json::value("Roof survey"));
    EXPECT_EQ(reply.reviewData.at("assignee"), json::value("Unassigned"));
    EXPECT_EQ(reply.reviewData.at("team"), json::value("Personal Jobs"));
    ASSERT_EQ(reply.activityRecords.size(), 1);
    // Compared as text, so the order of the keys matters as well: Boost.JSON writes them in the
    // order they were added.
    EXPECT_EQ(json::serialize(reply.activityRecords[0]),
              R"({"kind":"job","id":"job-roof","title":"Roof survey","change":"Created"})");
    EXPECT_EQ(assistant().assistantActionName(), std::optional<QString>("create_job"));
}

// Talks to the service over a raw socket, so the credentials and bodies can be ones the app itself
// would not send.
TEST_F(OnlineAssistant, TheServiceChecksWhoIsAskingAndHowMuch) {
    ask("hello");  // registers the personal code
    // Opens a new connection for each request, so a refusal that closes the connection cannot
    // disturb the next one.
    const auto post = [&](const std::string& body, const std::string& extraHead = {}) {
        const int fd = rawsock::connectFrom(people->service().port());
        rawsock::sendAll(
            fd, "POST /api/assistant HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\n" +
                    extraHead + "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body);
        std::string reply = rawsock::readReply(fd, 10000);
        ::close(fd);
        return reply;
    };
    json::object body{{"email", "olivia@example.com"},
                      {"code", state().personalCode().toStdString()},
                      {"token", "0000"},
                      {"conversation", json::array{json::object{{"role", "user"}, {"content", "hi"}}}},
                      {"appData", json::object{}},
                      {"modelPreference", "auto"}};
    std::string reply = post(json::serialize(body));
    EXPECT_EQ(rawsock::statusOf(reply), 401);
    EXPECT_EQ(rawsock::bodyOf(reply), R"({"error":"Online AI needs you to sign in again."})");

    // Now the token is right but the code belongs to someone else. Neither is enough alone; the
    // two have to match.
    body["token"] = state().personalCodeToken().toStdString();
    body["code"] = "QDU-OTHER-ABCDEFGH";
    EXPECT_EQ(rawsock::statusOf(post(json::serialize(body))), 401);

    EXPECT_EQ(rawsock::statusOf(post("{not json")), 400);

    // Twenty questions a minute per account (the turn above was the first).
    body["code"] = state().personalCode().toStdString();
    int answered = 0;
    std::string refusal;
    // Stops at the first refusal. The bound of 25 keeps the loop finite if the limit never takes
    // effect.
    for (int i = 0; i < 25 && refusal.empty(); ++i) {
        const std::string reply = post(json::serialize(body));
        if (rawsock::statusOf(reply) == 200)
            ++answered;
        else
            refusal = reply;
    }
    // 20 a minute less the turn at the top leaves 19. The two posts answered with 401 and the one
    // with 400 did not use up any of it, or fewer would have been answered.
    EXPECT_EQ(answered, 19);
    EXPECT_EQ(rawsock::statusOf(refusal), 429);
    EXPECT_EQ(rawsock::bodyOf(refusal),
              R"({"error":"Online AI is busy for your account. Please wait a minute and try again."})");

    // A body declared larger than the cap is refused from its header, before it is sent.
    const int fd = rawsock::connectFrom(people->service().port());
    // The head announces 14,000,001 bytes and nothing follows. A service that waited for the body
    // before judging it would not answer here.
    rawsock::sendAll(fd,
                     "POST /api/assistant HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\n"
                     "Content-Length: 14000001\r\n\r\n");
    EXPECT_EQ(rawsock::statusOf(rawsock::readReply(fd, 10000)), 413);
    ::close(fd);
}

// Does not use the fixture, which always gives the service a model server. The service can be
// reached here, so the app shows its explanation and does not fall back to the local assistant.
TEST(OnlineAssistantSetup, WithoutAModelServerTheServiceSaysHowToGoOn) {
    TwoAccounts people;
    ASSERT_TRUE(people.start()) << people.error().toStdString();
    AssistantState& assistant = people.first().assistantState();
    await(assistant.sendAssistant("hello"));
    EXPECT_EQ(
        assistant.assistantMessages().last().body,
        "Online AI is not set up on this Brelt service. Switch the assistant to Offline in its settings, or "
        "ask whoever runs the service to connect a model." +
            kStayed);
}

}  // namespace
