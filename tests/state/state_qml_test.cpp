/*
 * A small QML item is bound to a live state and read at three points: before initialisation, after
 * it, and after an undo offer. The bindings are set up once, so later values arrive only if the
 * state's change signals reach QML.
 */
#include <gtest/gtest.h>

#include "state/app_state.h"
#include "support/coro.h"
#include "support/qml_harness.h"

using brelt::test::await;

namespace {

TEST(PellivaneStateInQml, ViewsReadTheFieldsAsPropertiesAndRebuildOnChange) {
    // Declared before the harness, the state is destroyed after it.
    PellivaneState state;
    brelt::test::QmlHarness qml;
    QObject* view = qml.createFromText(
        "import QtQuick\n"
        "Item {\n"
        "  property var workspace\n"
        "  property string accentName: workspace ? workspace.settings.accent : ''\n"
        "  property bool ready: workspace ? workspace.initialised : false\n"
        "  property bool undoOffered: workspace ? workspace.undoController.hasPending : false\n"
        "  property real scale: workspace ? workspace.settings.textScale : 0\n"
        "}\n",
        {{"workspace", QVariant::fromValue(static_cast<QObject*>(&state))}});
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->property("accentName").toString(), QString("terracotta"));
    EXPECT_FALSE(view->property("ready").toBool());
    EXPECT_EQ(view->property("scale").toDouble(), 1.0);
    await(state.initialise());
    EXPECT_TRUE(view->property("ready").toBool());
    // The action does nothing because only the offer's presence matters, and it is checked before
    // the event loop could expire it.
    state.undoController()->offer("Job renamed", []() -> QCoro::Task<void> { co_return; });
    EXPECT_TRUE(view->property("undoOffered").toBool());
    EXPECT_TRUE(qml.warnings().isEmpty()) << qml.warnings().join("\n").toStdString();
}

}  // namespace
