// The view-test layer must fail loudly: a lookup or wait that never comes true fails the test
// with the item's name instead of returning null or passing quietly.

#include <gtest/gtest.h>

#include <QQuickItem>

#include "support/qml_harness.h"
#include "support/view_test.h"

using brelt::test::ViewTestFailure;
using brelt::test::ViewWindow;

namespace {

// Shortens the wait limit while a failing wait is checked, so the test does not sit out 5 s.
class ShortWaits {
public:
    ShortWaits() : old_(qgetenv("BRELT_TEST_WAIT_SCALE")) { qputenv("BRELT_TEST_WAIT_SCALE", "0.05"); }
    ~ShortWaits() {
        if (old_.isEmpty())
            qunsetenv("BRELT_TEST_WAIT_SCALE");
        else
            qputenv("BRELT_TEST_WAIT_SCALE", old_);
    }

private:
    QByteArray old_;
};

const QByteArray kView = R"(
import QtQuick
Item {
    property int counter: 0
    Rectangle { objectName: "shown"; width: 40; height: 40 }
    Rectangle { objectName: "hidden"; visible: false; width: 40; height: 40 }
    Timer { interval: 50; running: true; onTriggered: late.visible = true }
    Rectangle { id: late; objectName: "late"; visible: false; width: 40; height: 40 }
}
)";

template <typename F>
std::string viewFailureOf(F&& f) {
    try {
        f();
    } catch (const ViewTestFailure& failure) {
        return failure.what();
    }
    return {};
}

TEST(ViewTestLayer, LookupsThatMissFailWithTheNameAndWhatIsOnScreen) {
    brelt::test::QmlHarness qml;
    auto* root = qobject_cast<QQuickItem*>(qml.createFromText(kView));
    ViewWindow window(root, 200, 200);
    ShortWaits shortWaits;

    const std::string missing = viewFailureOf([&] { window.need("noSuchItem"); });
    EXPECT_NE(missing.find("noSuchItem"), std::string::npos) << missing;
    EXPECT_NE(missing.find("none exists"), std::string::npos) << missing;
    EXPECT_NE(missing.find("shown"), std::string::npos) << "lists what is on screen: " << missing;

    const std::string hidden = viewFailureOf([&] { window.need("hidden"); });
    EXPECT_NE(hidden.find("\"hidden\" (it is hidden)"), std::string::npos) << hidden;

    const std::string gone = viewFailureOf([&] { window.waitGone("shown"); });
    EXPECT_NE(gone.find("\"shown\" is gone"), std::string::npos) << gone;

    int value = 1;
    const std::string unequal = viewFailureOf([&] { BRELT_WAIT_EQ(value, 2); });
    EXPECT_NE(unequal.find("value == 2"), std::string::npos) << unequal;
    EXPECT_NE(unequal.find("it is \"1\""), std::string::npos) << unequal;

    const std::string never = viewFailureOf([&] { BRELT_WAIT_UNTIL(value > 5); });
    EXPECT_NE(never.find("value > 5"), std::string::npos) << never;
}

TEST(ViewTestLayer, WaitsEndAsSoonAsTheConditionHolds) {
    brelt::test::QmlHarness qml;
    auto* root = qobject_cast<QQuickItem*>(qml.createFromText(kView));
    ViewWindow window(root, 200, 200);
    // Shown by a timer after the window opened: a wait on the condition finds it.
    EXPECT_EQ(window.need("late")->objectName(), "late");
    window.resize(320, 240);
    EXPECT_EQ(root->width(), 320);
}

}  // namespace
