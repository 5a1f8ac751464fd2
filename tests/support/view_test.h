#pragma once

// The one layer every view test goes through. Lookups and waits never return null and never
// give up quietly: when the item or the condition does not come within the wait limit, they
// throw `ViewTestFailure`, which GoogleTest reports as a failure of the running test with the
// item's name and what was on screen, and which stops the test body before anything is
// dereferenced. Waits are on conditions, never on time; the one limit grows with
// BRELT_TEST_WAIT_SCALE for loaded machines.

#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <QString>
#include <QVariant>

#include <chrono>
#include <functional>
#include <memory>
#include <stdexcept>
#include <type_traits>

namespace brelt::test {

class ViewTestFailure : public std::runtime_error {
public:
    explicit ViewTestFailure(const QString& message) : std::runtime_error(message.toStdString()) {}
};

// How long a wait may take before it fails: 5 s, times BRELT_TEST_WAIT_SCALE when set.
std::chrono::milliseconds waitLimit();

// Processes events until `condition` holds; throws ViewTestFailure naming `what` when it does
// not within the wait limit.
void waitUntil(const std::function<bool()>& condition, const QString& what);
// The same, returning whether it held instead of throwing (for tests that check a wait fails).
bool waitFor(const std::function<bool()>& condition, std::chrono::milliseconds limit);
// Lets pending events, bindings and one frame run; for "nothing happened" checks, wait on the
// event that would have caused it instead.
void processEvents();

// Waits until `condition` holds; the condition's text names it in the failure.
#define BRELT_WAIT_UNTIL(condition) \
    ::brelt::test::waitUntil([&] { return bool(condition); }, QStringLiteral(#condition))

// Waits until `actual == expected`; the failure shows both values as they last were.
#define BRELT_WAIT_EQ(actual, expected)                                 \
    ::brelt::test::waitUntilEqual([&] { return (actual); }, (expected), \
                                  QStringLiteral(#actual " == " #expected))

// The same limit, for work known to take longer (a service start, a sign-in round trip).
void waitUntil(const std::function<bool()>& condition, const QString& what, std::chrono::milliseconds limit);
#define BRELT_WAIT_UNTIL_FOR(condition, limitMs)                                          \
    ::brelt::test::waitUntil([&] { return bool(condition); }, QStringLiteral(#condition), \
                             ::brelt::test::scaledLimit(std::chrono::milliseconds(limitMs)))
// A limit scaled like the default one.
std::chrono::milliseconds scaledLimit(std::chrono::milliseconds limit);

template <typename T>
QString describeValue(const T& value) {
    if constexpr (std::is_convertible_v<T, QString>) {
        return QString(value);
    } else if constexpr (std::is_same_v<T, bool>) {
        return value ? QStringLiteral("true") : QStringLiteral("false");
    } else if constexpr (std::is_arithmetic_v<T> || std::is_enum_v<T>) {
        return QString::number(static_cast<double>(value));
    } else {
        const QVariant variant = QVariant::fromValue(value);
        return variant.canConvert<QString>() ? variant.toString()
                                             : QStringLiteral("(a value that cannot be shown)");
    }
}

template <typename Actual, typename Expected>
void waitUntilEqual(Actual&& actual, const Expected& expected, const QString& what) {
    auto last = actual();
    const bool held = waitFor(
        [&] {
            last = actual();
            return last == expected;
        },
        waitLimit());
    if (!held)
        throw ViewTestFailure(QStringLiteral("Timed out waiting until %1: it is \"%2\", expected \"%3\"")
                                  .arg(what, describeValue(last), describeValue(expected)));
}

// A loaded view in an offscreen window of a given size, so layout, focus, keys, pop-ups and
// grabs behave as on screen.
class ViewWindow {
public:
    ViewWindow(QQuickItem* root, int width, int height);
    ~ViewWindow();
    ViewWindow(const ViewWindow&) = delete;
    ViewWindow& operator=(const ViewWindow&) = delete;

    QQuickWindow* window() const { return window_.get(); }
    QQuickItem* root() const { return root_; }
    // Resizes and waits until the root has taken the new size.
    void resize(int width, int height);

    // The first item whose objectName matches, depth first through visual children (pop-ups
    // included, since they live under the window's overlay); null when there is none. For
    // "is not there" checks only: use need() to reach an item.
    static QQuickItem* find(QQuickItem* from, const QString& name);
    QQuickItem* find(const QString& name) const;

    // Waits until the named item exists and is visible, and returns it; throws otherwise.
    QQuickItem* need(const QString& name) const;
    // Waits until the named item exists, shown or not.
    QQuickItem* needPresent(const QString& name) const;
    // Waits until the named item is gone or hidden.
    void waitGone(const QString& name) const;
    // Waits until every pop-up (menu, dialog, tool tip) has finished closing, so a dismissed
    // dialog's outcome can be checked and the next click reaches the page under it.
    void waitPopupsClosed() const;
    // Waits until no pop-up is still opening or closing (those that stay open may), so a
    // dialog closed over another has gone and the next click reaches the one under it.
    void waitPopupsSettled() const;

    // Waits until the pop-up (menu, dialog) holding `item`, if it is in one, has opened: one
    // still opening moves and grows, and a click on it can land on a neighbour.
    static void waitForItsPopup(QQuickItem* item);
    // Waits until the window has drawn a frame: layouts (rows, lists, menus) place their items
    // when a frame is prepared, so positions read before may be stale.
    void waitForFrame() const;
    // Clicks the centre of an item (or of the named visible item) once its pop-up has opened
    // and it is laid out, and lets the click land.
    void click(QQuickItem* item) const;
    void click(const QString& name) const { click(need(name)); }
    void doubleClick(QQuickItem* item) const;
    // Turns the mouse wheel over the item's centre by `notches` (positive turns it towards
    // the person, which scrolls down) as X11 sends a wheel: one event a notch, an angle of
    // 120 and no pixel distance, no scroll phase, from a mouse.
    void wheel(QQuickItem* item, int notches) const;
    // Gives the named item focus and types into it.
    void typeInto(const QString& name, const QString& text) const;
    // Types into whatever has focus.
    void type(const QString& text) const;
    void key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) const;
    // The named visible item's `text` property.
    QString text(const QString& name) const;
    // The named item's property, once it exists.
    QVariant property(const QString& name, const char* property) const;

    // Renders the window into a PNG file (for a person to look at); returns the path written.
    QString screenshot(const QString& path) const;
    // The names of the visible named items, for failure messages.
    QString describe() const;

private:
    // The item once its pop-up has opened and the window has laid it out; found again by
    // name when it was rebuilt meanwhile.
    QQuickItem* readyToClick(QQuickItem* item) const;
    QQuickItem* readyToPress(QQuickItem* item) const;

    QPointer<QQuickItem> root_;
    std::unique_ptr<QQuickWindow> window_;
};

}  // namespace brelt::test
