#include <gtest/gtest.h>

#include <QQuickItem>

#include "shell/app_entry.h"
#include "support/qml_harness.h"

namespace {

TEST(AppEntry, RootViewLoadsWithoutWarnings) {
    brelt::test::QmlHarness qml;
    QString error;
    QQuickItem* root = brelt_create_root(&qml.engine(), {}, &error);
    ASSERT_NE(root, nullptr) << error.toStdString();
    EXPECT_EQ(root->objectName(), QStringLiteral("pellivaneApp"));
    delete root;
}

TEST(AppEntry, MissingEngineIsAClearError) {
    QString error;
    EXPECT_EQ(brelt_create_root(nullptr, {}, &error), nullptr);
    EXPECT_EQ(error, QStringLiteral("No UI engine was given."));
}

TEST(QmlHarness, ReportsBrokenBindingsAsWarnings) {
    brelt::test::QmlHarness qml;
    QObject* obj = qml.createFromText("import QtQuick\nItem { width: missingThing.width }\n");
    ASSERT_NE(obj, nullptr);
    EXPECT_FALSE(qml.warnings().isEmpty());
    qml.clearWarnings();
}

}  // namespace
