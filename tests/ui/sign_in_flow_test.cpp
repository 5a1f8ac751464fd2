// The sign-in screen driven against a real `brelt-service`: an account is created, verified
// with the code from the service's mail folder, and signed in into the main window.

#include <gtest/gtest.h>

#include <QQuickItem>

#include "shell/pellivane_app_model.h"
#include "state/app_state.h"
#include "support/coro.h"
#include "support/qml_harness.h"
#include "support/service_process.h"
#include "support/view_test.h"

using brelt::test::QmlHarness;
using brelt::test::ServiceProcess;
using brelt::test::ViewWindow;

namespace {

struct SignedOutApp {
    PellivaneState* state;
    std::unique_ptr<PellivaneAppModel> model;
    QmlHarness qml;
    QQuickItem* root = nullptr;
    std::unique_ptr<ViewWindow> view;

    explicit SignedOutApp(const QString& serviceUrl) : state(new PellivaneState(serviceUrl)) {
        model = std::make_unique<PellivaneAppModel>(state);
        state->setParent(model.get());
        model->startInitialise();
        root = qobject_cast<QQuickItem*>(
            qml.create(QStringLiteral("PellivaneApp"), {{"app", QVariant::fromValue(model.get())}}));
        view = std::make_unique<ViewWindow>(root, 1280, 800);
    }

    QQuickItem* find(const char* name) const { return view->find(QString::fromLatin1(name)); }
    QString text(const char* name) const {
        QQuickItem* item = find(name);
        return item ? item->property("text").toString() : QString();
    }
    // Types into a field the way a user does: click it, then keys.
    void fill(const char* name, const QString& value) const {
        QQuickItem* field = find(name);
        ASSERT_NE(field, nullptr) << name;
        view->click(field);
        field->setProperty("text", QString());
        view->type(value);
    }
    void submit() const { view->click(find("authSubmit")); }
};

TEST(SignInFlow, CreateVerifyAndSignInAgainstTheLocalService) {
    ServiceProcess service;
    ASSERT_TRUE(service.start()) << service.errorString().toStdString();
    SignedOutApp app(service.baseUrl());
    ASSERT_NE(app.root, nullptr);
    BRELT_WAIT_UNTIL_FOR((app.model->screen()) == (QStringLiteral("auth")), 10000);
    BRELT_WAIT_UNTIL(app.find("authScreen") != nullptr);
    AuthScreenState* auth = app.model->authState();

    const QString email = QStringLiteral("avery.quinn@example.com");
    const QString password = QStringLiteral("calm-steady-work-42");

    // A sign-in before the account exists stays on the log-in form with the service's sentence.
    app.fill("authEmail", email);
    app.fill("authPassword", password);
    app.submit();
    BRELT_WAIT_UNTIL_FOR(!auth->busy() && auth->hasError(), 10000);
    EXPECT_EQ(auth->mode(), "login");
    EXPECT_TRUE(app.find("authError")->isVisible());

    // Create the account.
    app.view->click(app.find("authModeCreate"));
    EXPECT_FALSE(auth->hasError());
    EXPECT_EQ(app.text("authTitle"), "Start with Brelt");
    app.fill("authName", QStringLiteral("Avery Quinn"));
    EXPECT_EQ(auth->email(), email);  // kept across the mode switch
    app.submit();
    BRELT_WAIT_UNTIL_FOR((auth->mode()) == (QStringLiteral("verify")), 10000);
    EXPECT_TRUE(auth->password().isEmpty());
    EXPECT_EQ(app.text("authTitle"), "Check your email");
    EXPECT_EQ(app.text("authSubtitle"), "Enter the six-digit code sent to " + email + ".");
    QQuickItem* bar = app.find("authMessageBar");
    BRELT_WAIT_UNTIL(bar->isVisible());

    // A wrong code keeps the verification form and shows why.
    app.fill("authCode", QStringLiteral("000000"));
    app.submit();
    BRELT_WAIT_UNTIL_FOR(!auth->busy() && auth->hasError(), 10000);
    EXPECT_EQ(auth->mode(), "verify");

    // The code from the service's mail folder verifies the address.
    const QString code = service.latestCode(email);
    ASSERT_EQ(code.size(), 6);
    app.fill("authCode", code + QStringLiteral("9"));  // the field takes no seventh digit
    EXPECT_EQ(auth->code(), code);
    app.submit();
    BRELT_WAIT_UNTIL_FOR((auth->mode()) == (QStringLiteral("login")), 10000);
    EXPECT_FALSE(auth->hasError());

    // Sign in: the root view replaces the sign-in screen by the main window.
    app.fill("authPassword", password);
    app.submit();
    BRELT_WAIT_UNTIL_FOR((app.model->screen()) == (QStringLiteral("shell")), 10000);
    BRELT_WAIT_UNTIL(app.find("pellivaneShell") != nullptr);
    EXPECT_EQ(app.find("authScreen"), nullptr);
    EXPECT_TRUE(app.state->authenticated());
    BRELT_WAIT_EQ(app.find("headerInitialsText")->property("text").toString(), QStringLiteral("AQ"));

    // Signing out ends the main window and its refresh timer; the sign-in screen returns.
    QPointer<PellivaneShellState> shell = app.model->shellState();
    ASSERT_TRUE(shell->timerActive());
    brelt::test::await(app.state->account().signOut());
    BRELT_WAIT_EQ(app.model->screen(), QStringLiteral("auth"));
    BRELT_WAIT_UNTIL(shell.isNull());
    BRELT_WAIT_UNTIL(app.find("authScreen") != nullptr);
}

}  // namespace
