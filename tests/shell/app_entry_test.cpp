/*
 * Checks that creating the root item gives a model that moves from loading to sign-in, that a null
 * engine yields no root and a readable error, and which screen the model's state flags select.
 */
#include <gtest/gtest.h>

#include "support/view_test.h"

#include <QQuickItem>
#include <QTest>

#include "shell/app_entry.h"
#include "shell/pellivane_app_model.h"
#include "support/qml_harness.h"

namespace {

TEST(AppEntry, RootViewStartsOnLoadingThenShowsSignIn) {
    brelt::test::QmlHarness qml;
    QString error;
    // The unknown option must not stop the start. The caller owns the returned root, hence the
    // delete at the end.
    QQuickItem* root = brelt_create_root(&qml.engine(), {QStringLiteral("--ignored")}, &error);
    ASSERT_NE(root, nullptr) << error.toStdString();
    EXPECT_EQ(root->objectName(), QStringLiteral("pellivaneApp"));
    auto* model = root->property("app").value<PellivaneAppModel*>();
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(model->screen(), "loading");
    // The start-up load must finish before the state goes away with the root.
    BRELT_WAIT_UNTIL_FOR((model->screen()) == (QStringLiteral("auth")), 10000);
    EXPECT_NE(model->authState(), nullptr);
    delete root;
}

TEST(AppEntry, MissingEngineIsAClearError) {
    QString error;
    EXPECT_EQ(brelt_create_root(nullptr, {}, &error), nullptr);
    EXPECT_EQ(error, QStringLiteral("No UI engine was given."));
}

TEST(AppEntry, ScreenChoiceFollowsTheStateFlags) {
    struct Case {
        bool initialised, pending, running, authenticated;
        const char* screen;
    };
    // The flags are judged in order: not initialised gives loading whatever else is set, pending
    // or running gives reset even when authenticated, and only then does authenticated choose
    // between shell and auth.
    const Case cases[] = {
        {false, true, true, true, "loading"}, {true, true, false, true, "reset"},
        {true, false, true, false, "reset"},  {true, false, false, true, "shell"},
        {true, false, false, false, "auth"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PellivaneAppModel::screenFor(c.initialised, c.pending, c.running, c.authenticated),
                  QLatin1String(c.screen));
}

TEST(QmlHarness, ReportsBrokenBindingsAsWarnings) {
    brelt::test::QmlHarness qml;
    QObject* obj = qml.createFromText("import QtQuick\nItem { width: missingThing.width }\n");
    // The failed binding is no creation error: the item exists, and only the warning list tells.
    ASSERT_NE(obj, nullptr);
    EXPECT_FALSE(qml.warnings().isEmpty());
    qml.clearWarnings();
}

}  // namespace
