// Highlighted choices in the toolkit's own lists (drop-downs, menus and the file chooser's
// rows, which all paint the highlighted text over the palette's `light`) stay readable in the
// light and the dark theme, and so do the toolkit's highlighted buttons and the kit's buttons,
// at rest, hovered, focused from the keyboard and pressed.

#include <gtest/gtest.h>

#include <QColor>
#include <QQmlEngine>
#include <QQuickItem>
#include <QTest>

#include <cmath>

#include "shell/theme.h"
#include "support/qml_harness.h"
#include "support/view_test.h"

using brelt::test::QmlHarness;
using brelt::test::ViewWindow;

namespace {

// Relative luminance as WCAG defines it, from 0 for black to 1 for white. A channel at 0.5 counts
// as only about 0.21 before weighting. Alpha is ignored, so translucent colours go through over()
// first.
double luminance(const QColor& c) {
    const auto channel = [](double v) {
        return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
}

// The order of the colours does not matter. Black against white gives 1.05 / 0.05 = 21, equal
// colours give 1, and the added 0.05 keeps the divisor above zero.
double contrast(const QColor& a, const QColor& b) {
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The colour actually seen: a translucent fill laid over the menu's own background.
QColor over(const QColor& fill, const QColor& base) {
    // An alpha of 1 gives the fill alone and 0 the base alone; black at 0.2 over white gives 0.8
    // in each channel. The base's own alpha is not used, so it should be opaque.
    const double a = fill.alphaF();
    return QColor::fromRgbF(fill.redF() * a + base.redF() * (1 - a),
                            fill.greenF() * a + base.greenF() * (1 - a),
                            fill.blueF() * a + base.blueF() * (1 - a));
}

// Both row functions return four values in the same order, so the test can read either one the
// same way. The rows are highlighted by assignment, without a pointer or keys. itemAtIndex(1)
// gives nothing until the open list has created its second row, so the caller has to retry.
constexpr auto kHost = R"(
import QtQuick
import QtQuick.Controls.Basic
import Brelt
Rectangle {
    color: Theme.canvas
    WindowPalette {}
    ComboBox { id: box; objectName: "plainBox"; model: ["One", "Two", "Three"] }
    Menu { id: menu; MenuItem { id: item; text: "Rename" } }
    function openAll() { box.popup.open(); menu.open() }
    // Background, the list's own background and text of a highlighted row.
    function comboRow() {
        const row = box.popup.contentItem.itemAtIndex(1)
        row.highlighted = true
        return [row.background.color, box.popup.background.color, row.contentItem.color, row.background.visible]
    }
    function menuRow() {
        item.highlighted = true
        return [item.background.color, menu.background.color, item.contentItem.color, item.background.visible]
    }
}
)";

TEST(HighlightContrast, HighlightedRowsOfDropDownsAndMenusAreReadableInBothThemes) {
    for (const char* themeName : {"light", "dark"}) {
        SCOPED_TRACE(themeName);
        QmlHarness qml;
        auto* host = qobject_cast<QQuickItem*>(qml.createFromText(kHost));
        ASSERT_NE(host, nullptr);
        auto* theme = qml.engine().singletonInstance<Theme*>(qmlTypeId("Brelt", 1, 0, "Theme"));
        ASSERT_NE(theme, nullptr);
        theme->setThemeName(QString::fromLatin1(themeName));
        // Popups need a window to open in, so the host is placed in one before openAll runs.
        ViewWindow view(host, 600, 400);
        QMetaObject::invokeMethod(host, "openAll");
        view.waitForFrame();
        for (const char* row : {"comboRow", "menuRow"}) {
            SCOPED_TRACE(row);
            QVariant result;
            // The comma expression calls the function again on every poll and then tests the size
            // of what it returned. Until the row exists the result is no list of four, so the wait
            // goes on.
            BRELT_WAIT_UNTIL((QMetaObject::invokeMethod(host, row, Q_RETURN_ARG(QVariant, result)),
                              result.toList().size() == 4));
            const QVariantList parts = result.toList();
            ASSERT_TRUE(parts[3].toBool());  // the highlight is drawn
            // The highlight may be translucent, so its contrast is measured on the colour it makes
            // with the popup's background.
            const QColor background = over(parts[0].value<QColor>(), parts[1].value<QColor>());
            const QColor text = parts[2].value<QColor>();
            // 4.5 to 1 is the WCAG AA minimum for text of normal size.
            EXPECT_GE(contrast(background, text), 4.5)
                << background.name().toStdString() << " under " << text.name().toStdString();
        }
    }
}

// Only the kit's buttons have a foreground property, so its absence tells colours() to read the
// label from the content item. The bare color there is the root rectangle's, the page behind the
// buttons.
constexpr auto kButtons = R"(
import QtQuick
import QtQuick.Controls.Basic
import Brelt
Rectangle {
    color: Theme.canvas
    WindowPalette {}
    Column {
        spacing: 8
        Button { objectName: "highlighted"; text: "Create"; highlighted: true; hoverEnabled: true }
        RoundButton { objectName: "round"; text: "\u2192"; highlighted: true; hoverEnabled: true }
        WorkspaceButton { objectName: "kit-filled"; text: "Save"; variant: "filled" }
        WorkspaceButton { objectName: "kit-danger"; text: "Delete"; variant: "danger" }
        WorkspaceButton { objectName: "kit-outlined"; text: "Back"; variant: "outlined" }
        WorkspaceButton { objectName: "kit-text"; text: "Details"; variant: "text" }
    }
    // The fill under a button's label (its own background over the page) and the label.
    function colours(button) {
        const kit = button.foreground !== undefined
        return [button.background.color, color, kit ? button.foreground : button.contentItem.color]
    }
}
)";

// Seven accents, two themes, six buttons and four states make 336 checks; the nested traces name
// the combination that failed.
TEST(HighlightContrast, ToolkitAndKitButtonsAreReadableInBothThemesAtRestHoveredFocusedAndPressed) {
    // These are the object names used in kButtons; a button added there is checked only if it is
    // listed here too.
    const char* names[] = {"highlighted", "round", "kit-filled", "kit-danger", "kit-outlined", "kit-text"};
    for (const char* accent : {"terracotta", "forest", "ocean", "violet", "coral", "amber", "rose"}) {
        for (const char* themeName : {"light", "dark"}) {
            SCOPED_TRACE(std::string(accent) + " " + themeName);
            // A new engine and window for each combination, so no hover, focus or press carries
            // over from the last one.
            QmlHarness qml;
            auto* host = qobject_cast<QQuickItem*>(qml.createFromText(kButtons));
            ASSERT_NE(host, nullptr);
            auto* theme = qml.engine().singletonInstance<Theme*>(qmlTypeId("Brelt", 1, 0, "Theme"));
            ASSERT_NE(theme, nullptr);
            theme->setThemeName(QString::fromLatin1(themeName));
            theme->setAccent(QString::fromLatin1(accent));
            ViewWindow view(host, 400, 520);
            view.waitForFrame();
            // Measures the button as it is now. The caller puts it into the state first, and the
            // name passed here only labels a failure; the frame wait lets the new colours take
            // effect.
            const auto check = [&](QQuickItem* button, const char* state) {
                SCOPED_TRACE(state);
                view.waitForFrame();
                QVariant result;
                // Functions written in QML take and return QVariant when called from C++, so the
                // button is wrapped in one.
                ASSERT_TRUE(QMetaObject::invokeMethod(host, "colours", Q_RETURN_ARG(QVariant, result),
                                                      Q_ARG(QVariant, QVariant::fromValue(button))));
                const QVariantList parts = result.toList();
                ASSERT_EQ(parts.size(), 3);
                const QColor fill = over(parts[0].value<QColor>(), parts[1].value<QColor>());
                const QColor label = parts[2].value<QColor>();
                EXPECT_GE(contrast(fill, label), 4.5)
                    << button->objectName().toStdString() << ": " << label.name().toStdString() << " on "
                    << fill.name().toStdString();
            };
            for (const char* name : names) {
                SCOPED_TRACE(name);
                QQuickItem* button = view.need(QString::fromLatin1(name));
                // Comes before the pointer moves: it is still over the previous button, or has not
                // entered the window yet, so this one is not hovered.
                check(button, "at rest");
                // Scene coordinates match the window's, which is what the mouse events below
                // expect.
                const QPoint centre =
                    button->mapToScene(QPointF(button->width() / 2, button->height() / 2)).toPoint();
                QTest::mouseMove(view.window(), centre);
                BRELT_WAIT_UNTIL(button->property("hovered").toBool());
                check(button, "hovered");
                // visualFocus is true only when focus came from the keyboard, so the Tab reason is
                // needed; the default reason would leave the wait below unmet. The pointer has not
                // moved, so the button is hovered as well.
                button->forceActiveFocus(Qt::TabFocusReason);
                BRELT_WAIT_UNTIL(button->property("visualFocus").toBool());
                check(button, "focused");
                QTest::mousePress(view.window(), Qt::LeftButton, Qt::NoModifier, centre);
                // The button is held down during the check, so the release has to come after it.
                BRELT_WAIT_UNTIL(button->property("down").toBool());
                check(button, "pressed");
                QTest::mouseRelease(view.window(), Qt::LeftButton, Qt::NoModifier, centre);
                // Waits for the button to come up, so the next one starts with no press under way.
                BRELT_WAIT_UNTIL(!button->property("down").toBool());
            }
        }
    }
}

}  // namespace
