/*
 * Hosts a QML item in its own QQuickWindow and sends it mouse and key input. The constructor puts
 * the item under the window's content item, ties its size to the window's and waits for the window
 * to be exposed, so input can follow at once. The input methods then run the event loop briefly to
 * let the view react.
 */
#pragma once

// Puts a loaded view into an offscreen window of a given size, so layout, focus, keys,
// pop-ups and grabs behave as on screen.

#include <QCoreApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <memory>

namespace brelt::test {

class ViewWindow {
public:
    ViewWindow(QQuickItem* root, int width, int height) : root_(root) {
        window_ = std::make_unique<QQuickWindow>();
        window_->resize(width, height);
        root_->setParentItem(window_->contentItem());
        root_->setSize(QSizeF(width, height));
        // The item is the context object, so these connections end with it.
        QObject::connect(window_.get(), &QWindow::widthChanged, root_, [this](int w) { root_->setWidth(w); });
        QObject::connect(window_.get(), &QWindow::heightChanged, root_,
                         [this](int h) { root_->setHeight(h); });
        window_->show();
        window_->requestActivate();
        (void)QTest::qWaitForWindowExposed(window_.get());
    }
    ~ViewWindow() {
        // The window does not own the item: it is handed back without a parent, unless it was
        // destroyed first and the QPointer is null.
        if (root_) root_->setParentItem(nullptr);
    }

    QQuickWindow* window() const { return window_.get(); }
    QQuickItem* root() const { return root_; }

    void resize(int width, int height) {
        window_->resize(width, height);
        QTest::qWait(30);
    }

    // The first item whose objectName matches, searched depth first through visual children.
    static QQuickItem* find(QQuickItem* from, const QString& name) {
        // Visibility is not looked at, so a hidden item can be the match.
        if (!from) return nullptr;
        if (from->objectName() == name) return from;
        for (QQuickItem* child : from->childItems())
            if (QQuickItem* hit = find(child, name)) return hit;
        return nullptr;
    }
    QQuickItem* find(const QString& name) const { return find(window_->contentItem(), name); }

    // Clicks the centre of an item.
    void click(QQuickItem* item) const {
        const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
        QTest::mouseClick(window_.get(), Qt::LeftButton, Qt::NoModifier, centre.toPoint());
        QTest::qWait(10);
    }

    void key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) const {
        QTest::keyClick(window_.get(), key, modifiers);
        QTest::qWait(10);
    }

    void type(const QString& text) const {
        // Key code 0 with text enters characters in a field but matches no handler that looks for
        // a key. A character outside the basic plane goes out as two events.
        for (const QChar c : text) {
            QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
            QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
            QCoreApplication::sendEvent(window_.get(), &press);
            QCoreApplication::sendEvent(window_.get(), &release);
        }
        QTest::qWait(10);
    }

private:
    // Declared before the window, so it outlives it and the resize handlers can still read it.
    QPointer<QQuickItem> root_;
    std::unique_ptr<QQuickWindow> window_;
};

}  // namespace brelt::test
