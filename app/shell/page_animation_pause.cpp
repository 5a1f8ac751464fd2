#include "shell/page_animation_pause.h"

#include <QSet>

#include <utility>

namespace {

bool isAnimation(const QObject* object) { return object->inherits("QQuickAbstractAnimation"); }

// A behaviour's or a transition's animation is driven by its owner and reports itself running
// only while that owner plays it; pausing it there is refused with a warning.
bool isDriven(const QObject* object) {
    const QObject* parent = object->parent();
    return parent && (isAnimation(parent) || parent->inherits("QQuickBehavior") ||
                      parent->inherits("QQuickTransition"));
}

void collect(QObject* object, QSet<QObject*>& seen, QList<QObject*>& found) {
    if (!object || seen.contains(object)) return;
    seen.insert(object);
    // Only animations that run by themselves can be paused.
    if (isAnimation(object) && !isDriven(object) && object->property("running").toBool() &&
        !object->property("paused").toBool())
        found.append(object);
    for (QObject* child : object->children()) collect(child, seen, found);
    // Items made by repeaters and views hang in the visual tree but not always in the
    // object tree.
    if (auto* item = qobject_cast<QQuickItem*>(object))
        for (QQuickItem* child : item->childItems()) collect(child, seen, found);
}

}  // namespace

QList<QObject*> PageAnimationPause::runningAnimations(QQuickItem* root) {
    QSet<QObject*> seen;
    QList<QObject*> found;
    collect(root, seen, found);
    return found;
}

void PageAnimationPause::setTarget(QQuickItem* target) {
    if (target_ == target) return;
    release();
    target_ = target;
    if (!active_) hold();
    emit targetChanged();
}

void PageAnimationPause::setActive(bool active) {
    if (active_ == active) return;
    active_ = active;
    if (active_)
        release();
    else
        hold();
    emit activeChanged();
}

void PageAnimationPause::hold() {
    if (!target_) return;
    for (QObject* animation : runningAnimations(target_)) {
        animation->setProperty("paused", true);
        held_.append(animation);
    }
}

void PageAnimationPause::release() {
    const auto held = std::exchange(held_, {});
    for (const QPointer<QObject>& animation : held)
        if (animation && animation->property("running").toBool()) animation->setProperty("paused", false);
}
