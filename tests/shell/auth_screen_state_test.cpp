/*
 * Drives the sign-in screen's state through its awaitable submit and resend calls, with the
 * account service replaced by fixed answers. A test sets the texts and the mode, submits, and then
 * reads the mode, the error, the labels and the emitted messages. The screen learns the outcome
 * from the returned answer alone, so the wording used here decides where it goes next. The fake's
 * answers are read at the time of each call, so one changed between two submissions counts for the
 * second.
 */
#include <gtest/gtest.h>

#include "shell/auth_screen_state.h"
#include "support/coro.h"

using brelt::test::await;

namespace {

// Answers every account request with a fixed sentence and records what it was given.
struct Answers {
    // No value means the sign-in succeeded; a sentence is the reason it did not.
    std::optional<QString> signIn;
    QString create = QStringLiteral("Account created. Sign in once beta access has been approved.");
    QString verify = QStringLiteral("Email verified.");
    // Empty by default, which makes the screen announce its own sentence for a new code.
    QString resend;
    QStringList calls;

    // The operations are given by position, so their order here must match that of
    // AccountOperations. The lambdas hold a pointer to this object, which must therefore outlive
    // the screen, and take their strings by value so that the texts live in the coroutine's own
    // frame.
    AccountOperations operations() {
        return {
            [this](QString email, QString password) -> QCoro::Task<std::optional<QString>> {
                calls << QStringLiteral("signIn:%1:%2").arg(email, password);
                co_return std::optional<QString>(signIn);  // a copy: the answer is reused
            },
            [this](QString email, QString name, QString password) -> QCoro::Task<QString> {
                calls << QStringLiteral("create:%1:%2:%3").arg(email, name, password);
                co_return QString(create);
            },
            [this](QString email, QString code) -> QCoro::Task<QString> {
                calls << QStringLiteral("verify:%1:%2").arg(email, code);
                co_return QString(verify);
            },
            [this](QString email) -> QCoro::Task<QString> {
                calls << QStringLiteral("resend:%1").arg(email);
                co_return QString(resend);
            },
        };
    }
};

TEST(AuthScreenState, CreatingAnAccountMovesToVerificationWithoutThePassword) {
    Answers answers;
    AuthScreenState screen(answers.operations());
    QStringList messages;
    QObject::connect(&screen, &AuthScreenState::message, [&](const QString& text, int) { messages << text; });
    screen.showCreateAccount();
    screen.setName(QStringLiteral(" Ada Byron "));
    screen.setEmail(QStringLiteral("  ada@example.com "));
    screen.setPassword(QStringLiteral("correct horse"));
    await(screen.submitAndWait());
    // value(0) gives an empty string when nothing was called, so a missing request fails the
    // comparison instead of reading past the end of the list.
    EXPECT_EQ(answers.calls.value(0), "create:  ada@example.com : Ada Byron :correct horse");  // as typed
    EXPECT_EQ(screen.mode(), "verify");
    EXPECT_TRUE(screen.password().isEmpty());
    EXPECT_FALSE(screen.hasError());
    // The spaces typed around the address went to the service but are left out of the text shown.
    EXPECT_EQ(screen.subtitle(), "Enter the six-digit code sent to ada@example.com.");
    EXPECT_EQ(messages, QStringList{answers.create});
}

TEST(AuthScreenState, NextModeFollowsTheReturnedSentence) {
    struct Case {
        const char* startMode;
        std::optional<QString> sentence;
        const char* endMode;
        bool errorShown;
    };
    // The sentence is read according to the start mode: "Your account is ready." moves create on
    // to verify, while both sentences that call the email verified send verify back to login. The
    // first row changes the mode and still shows its sentence as an error.
    const Case cases[] = {
        {"login", QStringLiteral("Verify your email before logging in."), "verify", true},
        {"login", QStringLiteral("This account has not been given beta access yet."), "login", true},
        {"login", std::nullopt, "login", false},
        {"verify", QStringLiteral("Email verified."), "login", false},
        {"verify", QStringLiteral("Your email is verified already."), "login", false},
        {"verify", QStringLiteral("That verification code could not be used."), "verify", true},
        {"create", QStringLiteral("Your account is ready."), "verify", false},
        {"create", QStringLiteral("Use at least eight characters for your password."), "create", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.startMode) + " / " +
                     c.sentence.value_or(QStringLiteral("(none)")).toStdString());
        Answers answers;
        // All three answers get the row's sentence, as the start mode decides which operation the
        // submission calls.
        answers.signIn = c.sentence;
        answers.verify = c.sentence.value_or(QString());
        answers.create = c.sentence.value_or(QString());
        AuthScreenState screen(answers.operations());
        screen.setPassword(QStringLiteral("secret-pass"));
        if (QLatin1String(c.startMode) == QLatin1String("create")) screen.showCreateAccount();
        // Verify mode is reached here through a sign-in that demands it, which leaves an error
        // showing. The rows that end in login thus also check that the next submission clears it.
        // The row's own sentence is put back afterwards.
        if (QLatin1String(c.startMode) == QLatin1String("verify")) {
            answers.signIn = QStringLiteral("Verify your email before logging in.");
            await(screen.submitAndWait());
            answers.signIn = c.sentence;
        }
        ASSERT_EQ(screen.mode(), QLatin1String(c.startMode));
        await(screen.submitAndWait());
        EXPECT_EQ(screen.mode(), QLatin1String(c.endMode));
        EXPECT_EQ(screen.hasError(), c.errorShown);
        if (c.errorShown) {
            // The one row without a sentence expects no error, so the empty optional is not read
            // here.
            EXPECT_EQ(screen.errorText(), *c.sentence);
        }
        EXPECT_FALSE(screen.busy());
    }
}

TEST(AuthScreenState, SwitchingModesClearsTheErrorAndKeepsTheTexts) {
    Answers answers;
    answers.signIn = QStringLiteral("That email or password is incorrect.");
    AuthScreenState screen(answers.operations());
    screen.setEmail(QStringLiteral("a@b.c"));
    screen.setPassword(QStringLiteral("whatever1"));
    screen.setCode(QStringLiteral("1234567"));
    EXPECT_EQ(screen.code(), "123456");  // no seventh character
    await(screen.submitAndWait());
    EXPECT_TRUE(screen.hasError());
    screen.showCreateAccount();
    EXPECT_FALSE(screen.hasError());
    EXPECT_EQ(screen.title(), "Start with Brelt");
    // Unlike a successful account creation, which empties the password, going to the other form
    // and back keeps it.
    screen.showLogin();
    EXPECT_EQ(screen.email(), "a@b.c");
    EXPECT_EQ(screen.password(), "whatever1");
    EXPECT_EQ(screen.title(), "Welcome back");
}

TEST(AuthScreenState, BusyLabelsWhileARequestRuns) {
    Answers answers;
    AuthScreenState screen(answers.operations());
    EXPECT_EQ(screen.submitLabel(), "Log in");
    bool sawBusy = false;
    // The fake answers without suspending, so the busy state is over once await returns and has to
    // be caught from inside the changed signal.
    QObject::connect(&screen, &AuthScreenState::changed, [&] {
        if (screen.busy()) sawBusy = screen.submitLabel() == QString::fromUtf8("Checking\u2026");
    });
    await(screen.submitAndWait());
    EXPECT_TRUE(sawBusy);
    screen.showCreateAccount();
    EXPECT_EQ(screen.submitLabel(), "Create account");
}

TEST(AuthScreenState, NewCodeShowsTheSentenceOrADefault) {
    Answers answers;
    AuthScreenState screen(answers.operations());
    QStringList messages;
    QObject::connect(&screen, &AuthScreenState::message, [&](const QString& text, int) { messages << text; });
    screen.setEmail(QStringLiteral("x@y.z"));
    await(screen.sendNewCodeAndWait());
    answers.resend = QStringLiteral("Too many codes were requested. Try again later.");
    await(screen.sendNewCodeAndWait());
    EXPECT_EQ(messages, (QStringList{QStringLiteral("A new code has been sent."), answers.resend}));
}

}  // namespace
