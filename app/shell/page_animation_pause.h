#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

// Holds the running animations of a page still while the page is hidden, so that pages kept
// alive behind the current one cost no frames. When `active` turns false every running
// animation under `target` is paused; when it turns true again exactly those are resumed, so
// an animation the page paused itself stays paused.
class PageAnimationPause : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QQuickItem* target READ target WRITE setTarget NOTIFY targetChanged)
    Q_PROPERTY(bool active READ active WRITE setActive NOTIFY activeChanged)
    Q_PROPERTY(int heldCount READ heldCount NOTIFY activeChanged)

public:
    explicit PageAnimationPause(QObject* parent = nullptr) : QObject(parent) {}

    QQuickItem* target() const { return target_; }
    void setTarget(QQuickItem* target);
    bool active() const { return active_; }
    void setActive(bool active);
    // How many animations are being held.
    int heldCount() const { return static_cast<int>(held_.size()); }

    // The animations under `root` that run of their own accord (not those driven by a
    // group, a behaviour or a transition) and are not paused.
    static QList<QObject*> runningAnimations(QQuickItem* root);

signals:
    void targetChanged();
    void activeChanged();

private:
    void hold();
    void release();

    QPointer<QQuickItem> target_;
    bool active_ = true;
    QList<QPointer<QObject>> held_;
};
