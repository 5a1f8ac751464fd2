#include <gtest/gtest.h>

#include <QQuickItem>
#include <QtTest/QTest>

#include "shell/page_animation_pause.h"
#include "support/qml_harness.h"

using brelt::test::QmlHarness;

namespace {

QObject* child(QObject* root, const char* name) {
    return root->findChild<QObject*>(QString::fromLatin1(name));
}

}  // namespace

// A hidden page may be caught halfway through a colour change of a behaviour: only the page's
// own free-running animations are held, and the behaviour's is left to finish, without the
// "non-root animation" warning the harness would fail on.
TEST(PageAnimationPause, HoldsFreeAnimationsAndLeavesBehavioursAlone) {
    QmlHarness qml;
    QObject* root = qml.createFromText(R"(
import QtQuick
Item {
    Rectangle {
        objectName: "tinted"
        color: "white"
        Behavior on color { ColorAnimation { objectName: "behaviour"; duration: 60000 } }
    }
    NumberAnimation on opacity {
        objectName: "free"; from: 1; to: 0; duration: 60000; loops: Animation.Infinite
    }
}
)");
    ASSERT_NE(root, nullptr);
    auto* page = qobject_cast<QQuickItem*>(root);
    ASSERT_NE(page, nullptr);
    child(root, "tinted")->setProperty("color", QColor(Qt::black));
    QObject* behaviour = child(root, "behaviour");
    QObject* free = child(root, "free");
    ASSERT_TRUE(QTest::qWaitFor([&] { return behaviour->property("running").toBool(); }, 2000));
    ASSERT_TRUE(free->property("running").toBool());

    PageAnimationPause pause;
    pause.setTarget(page);
    pause.setActive(false);
    EXPECT_EQ(pause.heldCount(), 1);
    EXPECT_TRUE(free->property("paused").toBool());
    EXPECT_FALSE(behaviour->property("paused").toBool());

    pause.setActive(true);
    EXPECT_EQ(pause.heldCount(), 0);
    EXPECT_FALSE(free->property("paused").toBool());
}
