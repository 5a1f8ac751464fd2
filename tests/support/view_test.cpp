#include "support/view_test.h"

#include <QCoreApplication>
#include <algorithm>
#include <cstdlib>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QKeyEvent>
#include <QPointingDevice>
#include <QWheelEvent>
#include <QTest>

namespace brelt::test {

std::chrono::milliseconds waitLimit() {
    bool ok = false;
    const double scale = qEnvironmentVariable("BRELT_TEST_WAIT_SCALE").toDouble(&ok);
    return std::chrono::milliseconds(qint64(5000 * (ok && scale > 0 ? scale : 1.0)));
}

bool waitFor(const std::function<bool()>& condition, std::chrono::milliseconds limit) {
    QDeadlineTimer deadline(limit);
    while (!condition()) {
        if (deadline.hasExpired()) return false;
        QTest::qWait(5);
    }
    return true;
}

std::chrono::milliseconds scaledLimit(std::chrono::milliseconds limit) {
    return std::chrono::milliseconds(qint64(double(limit.count()) * double(waitLimit().count()) / 5000.0));
}

void waitUntil(const std::function<bool()>& condition, const QString& what, std::chrono::milliseconds limit) {
    if (!waitFor(condition, limit))
        throw ViewTestFailure(
            QStringLiteral("Timed out after %1 ms waiting until %2").arg(limit.count()).arg(what));
}

void waitUntil(const std::function<bool()>& condition, const QString& what) {
    waitUntil(condition, what, waitLimit());
}

void processEvents() {
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    QTest::qWait(0);
}

ViewWindow::ViewWindow(QQuickItem* root, int width, int height) : root_(root) {
    if (!root) throw ViewTestFailure(QStringLiteral("The view to show was not created"));
    window_ = std::make_unique<QQuickWindow>();
    window_->resize(width, height);
    root_->setParentItem(window_->contentItem());
    root_->setSize(QSizeF(width, height));
    QObject::connect(window_.get(), &QWindow::widthChanged, root_, [this](int w) { root_->setWidth(w); });
    QObject::connect(window_.get(), &QWindow::heightChanged, root_, [this](int h) { root_->setHeight(h); });
    window_->show();
    window_->requestActivate();
    if (!QTest::qWaitForWindowExposed(window_.get(), int(waitLimit().count())))
        throw ViewTestFailure(QStringLiteral("The test window was never shown"));
}

namespace {
// Whether the window drew a frame within the limit.
bool drawFrame(QQuickWindow* window) {
    int frames = 0;
    // Queued when the scene graph renders on its own thread.
    const QMetaObject::Connection counting =
        QObject::connect(window, &QQuickWindow::frameSwapped, window, [&] { ++frames; });
    window->update();
    const bool drawn = waitFor([&] { return frames > 0; }, waitLimit());
    QObject::disconnect(counting);
    return drawn;
}
}  // namespace

ViewWindow::~ViewWindow() {
    if (!root_) return;
    // The pointer leaves the window first, as a person's does before a window closes: a
    // control left hovered under it would otherwise open its tooltip once its delay ran out,
    // by then outside any window.
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(window_.get(), &leave);
    // Layouts drop the rows a step removed when the next frame lays them out; taken off the
    // window before that, a layout would place a row that is gone.
    processEvents();
    drawFrame(window_.get());
    root_->setParentItem(nullptr);
}

void ViewWindow::resize(int width, int height) {
    window_->resize(width, height);
    waitUntil([&] { return root_ && root_->width() == width && root_->height() == height; },
              QStringLiteral("the view takes the size %1x%2").arg(width).arg(height));
    processEvents();
}

QQuickItem* ViewWindow::find(QQuickItem* from, const QString& name) {
    if (!from) return nullptr;
    if (from->objectName() == name) return from;
    for (QQuickItem* child : from->childItems())
        if (QQuickItem* hit = find(child, name)) return hit;
    return nullptr;
}

QQuickItem* ViewWindow::find(const QString& name) const { return find(window_->contentItem(), name); }

QQuickItem* ViewWindow::need(const QString& name) const {
    QQuickItem* item = nullptr;
    const bool held = waitFor(
        [&] {
            item = find(name);
            return item && item->isVisible();
        },
        waitLimit());
    if (!held)
        throw ViewTestFailure(QStringLiteral("No visible item named \"%1\" (%2). On screen: %3")
                                  .arg(name,
                                       item ? QStringLiteral("it is hidden") : QStringLiteral("none exists"),
                                       describe()));
    return item;
}

QQuickItem* ViewWindow::needPresent(const QString& name) const {
    QQuickItem* item = nullptr;
    if (!waitFor([&] { return (item = find(name)) != nullptr; }, waitLimit()))
        throw ViewTestFailure(QStringLiteral("No item named \"%1\". On screen: %2").arg(name, describe()));
    return item;
}

void ViewWindow::waitGone(const QString& name) const {
    waitUntil(
        [&] {
            QQuickItem* item = find(name);
            return !item || !item->isVisible();
        },
        QStringLiteral("\"%1\" is gone").arg(name));
}

void ViewWindow::waitPopupsSettled() const {
    QString moving;
    const bool settled = waitFor(
        [&] {
            for (QQuickItem* layer : window_->contentItem()->childItems()) {
                if (!layer->inherits("QQuickOverlay")) continue;
                for (QQuickItem* item : layer->childItems()) {
                    // Shown but not opened: on its way in or out.
                    if (!item->isVisible() || !item->inherits("QQuickPopupItem")) continue;
                    const QObject* popup = item->parent();
                    if (popup && popup->property("opened").isValid() && !popup->property("opened").toBool()) {
                        moving = popup->objectName();
                        return false;
                    }
                }
            }
            return true;
        },
        waitLimit());
    if (!settled)
        throw ViewTestFailure(QStringLiteral("A pop-up kept opening or closing (\"%1\")").arg(moving));
}

void ViewWindow::waitForFrame() const {
    if (!drawFrame(window_.get())) throw ViewTestFailure(QStringLiteral("The test window drew no frame"));
}

namespace {

// A pop-up's own item carries no name: it is named by the pop-up, else by its type and the
// first named item it holds.
QString popupName(QQuickItem* popupItem) {
    const QObject* popup = popupItem->parent();
    if (popup && !popup->objectName().isEmpty()) return popup->objectName();
    QString name =
        QString::fromLatin1(popup ? popup->metaObject()->className() : popupItem->metaObject()->className());
    for (const QQuickItem* inside : popupItem->findChildren<QQuickItem*>())
        if (!inside->objectName().isEmpty()) return name + QStringLiteral(" holding ") + inside->objectName();
    for (const QQuickItem* inside : popupItem->findChildren<QQuickItem*>()) {
        const QString text = inside->property("text").toString();
        if (!text.isEmpty()) return name + QStringLiteral(" reading \"") + text + u'"';
    }
    return name;
}

}  // namespace

void ViewWindow::waitPopupsClosed() const {
    QString open;
    const bool closed = waitFor(
        [&] {
            // Pop-ups live under the window's overlay, a child of its content item.
            for (QQuickItem* layer : window_->contentItem()->childItems()) {
                if (!layer->inherits("QQuickOverlay")) continue;
                for (QQuickItem* popup : layer->childItems())
                    // A tooltip shown because the pointer rests where the last click left it
                    // takes no input and goes by itself.
                    if (popup->isVisible() &&
                        !(popup->parent() && popup->parent()->inherits("QQuickToolTip"))) {
                        open = popupName(popup);
                        return false;
                    }
            }
            return true;
        },
        waitLimit());
    if (!closed)
        throw ViewTestFailure(
            QStringLiteral("A pop-up stayed open (\"%1\"). On screen: %2").arg(open, describe()));
}

void ViewWindow::waitForItsPopup(QQuickItem* item) {
    const QString name = item->objectName();
    for (QQuickItem* at = item; at; at = at->parentItem()) {
        if (!at->inherits("QQuickPopupItem")) continue;
        // A pop-up that closes while the test waits is deleted with the item it holds.
        const QPointer<QObject> popup = at->parent();
        if (popup && popup->property("opened").isValid())
            waitUntil([&] { return !popup || popup->property("opened").toBool(); },
                      QStringLiteral("the pop-up holding \"%1\" has opened").arg(name));
        if (!popup)
            throw ViewTestFailure(
                QStringLiteral("The pop-up holding \"%1\" closed before it could be used").arg(name));
        return;
    }
}

QQuickItem* ViewWindow::readyToClick(QQuickItem* given) const {
    if (!given) throw ViewTestFailure(QStringLiteral("Asked to click an item that does not exist"));
    QPointer<QQuickItem> item(given);
    const QString name = given->objectName();
    // A row rebuilt meanwhile (its model refreshed) is the same row under the same name.
    for (int attempt = 0; attempt < 3; ++attempt) {
        if (!item) {
            if (name.isEmpty()) break;
            item = need(name);
        }
        waitForItsPopup(item);
        // What the last step posted (a finished command's clean-up, a layout) lands before
        // the press, as it would before a person's next click.
        processEvents();
        waitForFrame();
        if (item) return item;
    }
    throw ViewTestFailure(QStringLiteral("\"%1\" went away before it could be clicked").arg(name));
}

namespace {
bool centreInside(QQuickItem* item, QQuickItem* viewport) {
    const QPointF centre = item->mapToItem(viewport, QPointF(item->width() / 2, item->height() / 2));
    return centre.x() >= 0 && centre.y() >= 0 && centre.x() < viewport->width() &&
           centre.y() < viewport->height();
}

// A press lands where a person sees the item: inside the window and inside the viewport of every
// flickable holding it. A centre inside the window but scrolled past a calendar frame's edge
// would press whatever lies under that edge.
bool centreReachable(QQuickItem* item, QQuickWindow* window) {
    const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
    if (centre.x() < 0 || centre.y() < 0 || centre.x() >= window->width() || centre.y() >= window->height())
        return false;
    // An ancestor that clips (a list's viewport, a section still growing open) takes no press
    // outside its bounds either.
    for (QQuickItem* at = item->parentItem(); at; at = at->parentItem())
        if ((at->clip() || at->inherits("QQuickFlickable")) && !centreInside(item, at)) return false;
    return true;
}

// Scrolls every flickable holding the item whose viewport the item is outside of, so that the
// item stands in it, as a person scrolls to what they want to press.
void scrollIntoView(QQuickItem* item) {
    for (QQuickItem* at = item->parentItem(); at; at = at->parentItem()) {
        if (!at->inherits("QQuickFlickable")) continue;
        auto* content = at->property("contentItem").value<QQuickItem*>();
        if (!content || centreInside(item, at)) continue;
        const QPointF topLeft = item->mapToItem(content, QPointF(0, 0));
        const double maxY = std::max(0.0, at->property("contentHeight").toDouble() - at->height());
        const double maxX = std::max(0.0, at->property("contentWidth").toDouble() - at->width());
        const double y = std::clamp(topLeft.y() - at->height() / 3, 0.0, maxY);
        const double x = std::clamp(topLeft.x() - at->width() / 3, 0.0, maxX);
        at->setProperty("contentY", y);
        if (at->property("contentWidth").toDouble() > at->width()) at->setProperty("contentX", x);
    }
}
}  // namespace

QQuickItem* ViewWindow::readyToPress(QQuickItem* given) const {
    QPointer<QQuickItem> item(readyToClick(given));
    const QString name = given->objectName();
    // A press outside the window is dropped without a word, so an item a layout has pushed out of
    // view is scrolled back first and the press fails loudly if it cannot be reached.
    const bool reachable = waitFor(
        [&] {
            if (!item) item = name.isEmpty() ? nullptr : find(name);
            if (!item) return false;
            if (centreReachable(item, window_.get())) return true;
            scrollIntoView(item);
            processEvents();
            drawFrame(window_.get());
            return item && centreReachable(item, window_.get());
        },
        waitLimit());
    if (!reachable)
        throw ViewTestFailure(
            QStringLiteral("\"%1\" stays outside the window and cannot be clicked. On screen: %2")
                .arg(name, describe()));
    return item;
}

void ViewWindow::click(QQuickItem* given) const {
    QQuickItem* item = readyToPress(given);
    const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
    QTest::mouseClick(window_.get(), Qt::LeftButton, Qt::NoModifier, centre.toPoint());
    processEvents();
}

void ViewWindow::doubleClick(QQuickItem* given) const {
    QQuickItem* item = readyToPress(given);
    const QPoint centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
    QTest::mouseDClick(window_.get(), Qt::LeftButton, Qt::NoModifier, centre);
    processEvents();
}

void ViewWindow::wheel(QQuickItem* given, int notches) const {
    QQuickItem* item = readyToPress(given);
    const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
    const QPoint step(0, notches > 0 ? -120 : 120);
    for (int i = 0; i < std::abs(notches); ++i) {
        QWheelEvent event(centre, window_->mapToGlobal(centre), QPoint(), step, Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false, Qt::MouseEventNotSynthesized,
                          QPointingDevice::primaryPointingDevice());
        // Stamped on the clock of the test's mouse events, as one server stamps every event;
        // a list reads its speed from the stamps and ignores a wheel older than the last press.
        QTest::lastMouseTimestamp += 40;
        event.setTimestamp(quint64(QTest::lastMouseTimestamp));
        QCoreApplication::sendEvent(window_.get(), &event);
        processEvents();
    }
}

void ViewWindow::typeInto(const QString& name, const QString& text) const {
    QQuickItem* item = need(name);
    item->forceActiveFocus();
    waitUntil([&] { return item->hasActiveFocus(); }, QStringLiteral("\"%1\" has focus").arg(name));
    type(text);
}

void ViewWindow::type(const QString& text) const {
    for (const QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
        QCoreApplication::sendEvent(window_.get(), &press);
        QCoreApplication::sendEvent(window_.get(), &release);
    }
    processEvents();
}

void ViewWindow::key(Qt::Key key, Qt::KeyboardModifiers modifiers) const {
    QTest::keyClick(window_.get(), key, modifiers);
    processEvents();
}

QString ViewWindow::text(const QString& name) const { return need(name)->property("text").toString(); }

QVariant ViewWindow::property(const QString& name, const char* property) const {
    return needPresent(name)->property(property);
}

QString ViewWindow::screenshot(const QString& path) const {
    processEvents();
    const QImage image = window_->grabWindow();
    QDir().mkpath(QFileInfo(path).absolutePath());
    if (image.isNull() || !image.save(path))
        throw ViewTestFailure(QStringLiteral("Could not write the screenshot %1").arg(path));
    return QFileInfo(path).absoluteFilePath();
}

namespace {
void collectNames(QQuickItem* item, QStringList& names) {
    if (!item || !item->isVisible()) return;
    if (!item->objectName().isEmpty()) names << item->objectName();
    for (QQuickItem* child : item->childItems()) collectNames(child, names);
}
}  // namespace

QString ViewWindow::describe() const {
    QStringList names;
    collectNames(window_->contentItem(), names);
    if (names.isEmpty()) return QStringLiteral("(no named items)");
    constexpr int kShown = 60;
    const int more = int(names.size()) - kShown;
    if (more > 0) names = names.mid(0, kShown) << QStringLiteral("... and %1 more").arg(more);
    return names.join(QStringLiteral(", "));
}

}  // namespace brelt::test
