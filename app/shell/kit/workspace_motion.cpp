/*
 * Opens workspace dialogs over the window and holds the arithmetic behind resizable side panels
 * and gliding wheel scrolling. Every route to a dialog ends in showWorkspaceDialog, which creates
 * it in two stages, ties its life to its closed() signal, raises the cover count of the dialogs
 * beneath and only then opens it. The panel model keeps the chosen width apart from the width on
 * show, so limits can change without losing the choice. The scroll controller starts no animation
 * itself: it returns what to do, and a serial number pairs each glide with its end.
 */
#include "shell/kit/workspace_motion.h"

#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQmlError>
#include <QQmlInfo>
#include <QQuickItem>
#include <QQuickWindow>

#include <algorithm>
#include <cmath>

namespace {

// The workspace dialogs open in `window` now, below the one about to open.
QList<QObject*> openDialogs(QQuickWindow* window) {
    QList<QObject*> open;
    for (QQuickItem* layer : window->contentItem()->childItems()) {
        // Open popups are drawn in the window's overlay, a child of the content item, and not
        // under the item that declared them.
        if (!layer->inherits("QQuickOverlay")) continue;
        for (QQuickItem* item : layer->childItems()) {
            // The overlay holds a popup's visual item; the popup object itself is that item's
            // QObject parent.
            QObject* popup = item->parent();
            // Declaring `coveringDialogs` is what marks a popup as a workspace dialog, so menus
            // and tooltips without it are passed over.
            if (popup && item->isVisible() && popup->property("coveringDialogs").isValid()) open << popup;
        }
    }
    return open;
}

// Each dialog already open counts `dialog` as covering it until `dialog` has closed.
void stepBackUnder(QObject* dialog, QQuickWindow* window) {
    // Only a dialog with a closed() signal is released on closing. Without one the count raised
    // here would have no matching end, so the dialogs below are left alone.
    if (dialog->metaObject()->indexOfSignal("closed()") < 0) return;
    for (QObject* under : openDialogs(window)) {
        if (under == dialog) continue;
        // A count, not a flag, because dialogs stack: with A open, B makes A 1, then C makes A 2
        // and B 1. When C goes, A is back at 1 and still covered by B.
        under->setProperty("coveringDialogs", under->property("coveringDialogs").toInt() + 1);
        // Released once closed, so its end is the end of its cover.
        QObject::connect(dialog, &QObject::destroyed, under, [under] {
            // `under` is also the connection's context object, so if it is destroyed first this
            // never runs on a dead pointer.
            under->setProperty("coveringDialogs",
                               std::max(0, under->property("coveringDialogs").toInt() - 1));
        });
    }
}

}  // namespace

QObject* WorkspaceDialogs::showWorkspaceDialog(QQmlComponent* builder, QQuickItem* context,
                                               const QVariantMap& properties, bool barrierDismissible) {
    if (!builder || !context || !context->window()) return nullptr;
    // A copy, so that `properties` still tells the caller's own names from the two added below.
    // Those two replace any value the caller gave under the same name.
    QVariantMap initial = properties;
    // The dialog belongs to the window, not to the item that opened it, so it covers the
    // whole window and outlives a page that goes away while it is open.
    initial.insert(QStringLiteral("parent"), QVariant::fromValue(context->window()->contentItem()));
    initial.insert(QStringLiteral("barrierDismissible"), barrierDismissible);
    // A component declared in QML brings its own context, with the ids and properties around it;
    // one built in C++ has none and borrows that of `context`.
    QQmlContext* creation = builder->creationContext() ? builder->creationContext() : qmlContext(context);
    // Creation is split so that the properties are in place before completeCreate runs the
    // bindings and Component.onCompleted handlers.
    QObject* dialog = builder->beginCreate(creation);
    if (!dialog) return nullptr;
    // A dialog that declares no `parent` or `barrierDismissible` goes without; a property the
    // caller named that the dialog does not declare is the caller's mistake (a misspelt name),
    // reported as Qt's own creation with initial properties reports it.
    for (auto it = initial.cbegin(); it != initial.cend(); ++it) {
        const QByteArray name = it.key().toUtf8();
        if (dialog->metaObject()->indexOfProperty(name.constData()) >= 0)
            dialog->setProperty(name.constData(), it.value());
        else if (properties.contains(it.key()))
            qmlWarning(dialog) << QStringLiteral("Could not set initial property %1").arg(it.key());
    }
    builder->completeCreate();
    // Dialogs may destroy themselves once closed, as objects made from script can.
    QQmlEngine::setObjectOwnership(dialog, QQmlEngine::JavaScriptOwnership);
    // With script ownership a dialog without a parent could be garbage collected while still on
    // screen; this QObject parent prevents that.
    dialog->setParent(context->window()->contentItem());
    // Released once closed, after the handlers of its result have run.
    if (dialog->metaObject()->indexOfSignal("closed()") >= 0)
        connect(dialog, SIGNAL(closed()), dialog, SLOT(deleteLater()));
    // Must come before open(), so the dialogs below are already counted as covered when this one
    // appears.
    stepBackUnder(dialog, context->window());
    QMetaObject::invokeMethod(dialog, "open");
    return dialog;
}

QObject* WorkspaceDialogs::showSimpleNotice(QQuickItem* context, const QString& title, const QString& text) {
    if (!context || !qmlEngine(context)) return nullptr;
    // The component may end with this call: the dialog it made belongs to the window's content
    // item.
    QQmlComponent notice(qmlEngine(context),
                         QUrl(QStringLiteral("qrc:/qt/qml/Brelt/SimpleNoticeDialog.qml")));
    return showWorkspaceDialog(&notice, context,
                               {{QStringLiteral("title"), title}, {QStringLiteral("text"), text}}, true);
}

QObject* openWorkspaceDialog(const QString& file, QQuickItem* context, const QVariantMap& properties,
                             bool barrierDismissible) {
    QQmlEngine* engine = context ? qmlEngine(context) : nullptr;
    if (!engine || !context->window()) return nullptr;
    QQmlComponent component(engine, QUrl(QStringLiteral("qrc:/qt/qml/Brelt/") + file));
    // A qrc file loads synchronously, so its errors are already known here.
    if (component.isError()) {
        for (const QQmlError& error : component.errors()) qWarning().noquote() << error.toString();
        return nullptr;
    }
    // A temporary is enough, as the class has no state and the connection made for the dialog runs
    // from the dialog to itself.
    WorkspaceDialogs dialogs;
    return dialogs.showWorkspaceDialog(&component, context, properties, barrierDismissible);
}

void WorkspaceResizablePanelModel::setPanelId(const QString& v) {
    if (panelId_ == v) return;
    panelId_ = v;
    // The old panel's width must not carry over: readRemembered leaves an existing width alone,
    // and without a remembered one the default applies.
    hasWidth_ = false;
    readRemembered();
    emit changed();
}

void WorkspaceResizablePanelModel::setDefaultWidth(double v) {
    if (defaultWidth_ == v) return;
    defaultWidth_ = v;
    emit changed();
}

void WorkspaceResizablePanelModel::setMinWidth(double v) {
    if (minWidth_ == v) return;
    minWidth_ = v;
    emit changed();
}

void WorkspaceResizablePanelModel::setMaxWidth(double v) {
    if (maxWidth_ == v) return;
    maxWidth_ = v;
    emit changed();
}

void WorkspaceResizablePanelModel::setWindowWidth(double v) {
    if (windowWidth_ == v) return;
    windowWidth_ = v;
    emit changed();
}

void WorkspaceResizablePanelModel::setStorage(PageStorage* v) {
    if (storage_ == v) return;
    storage_ = v;
    hasWidth_ = false;
    // Both setters try to read, so `storage` and `panelId` may be assigned in either order.
    readRemembered();
    emit changed();
}

void WorkspaceResizablePanelModel::readRemembered() {
    if (hasWidth_ || !storage_ || panelId_.isEmpty()) return;
    const QString key = storageKey();
    if (storage_->contains(key)) {
        // Taken as stored, without a clamp, because the limits may not be set yet; actualWidth
        // applies them on each read.
        width_ = storage_->value(key).toDouble();
        hasWidth_ = true;
    }
}

// With a window of 1000 the share gives 420. With a window of 500 it gives 210, and a minimum of
// 280 then wins.
double WorkspaceResizablePanelModel::maximum() const {
    // std::clamp needs lo <= hi; the minimum wins when the window is too narrow.
    return std::max(minWidth_, std::min(kWindowShare * windowWidth_, maxWidth_));
}

// The clamp leaves width_ untouched, so a panel squeezed by a narrow window grows back: a choice
// of 400 shows as 336 in a window of 800 and as 400 again at 1200.
double WorkspaceResizablePanelModel::actualWidth() const {
    const double chosen = hasWidth_ ? width_ : defaultWidth_;
    return std::max(minWidth_, std::min(chosen, maximum()));
}

void WorkspaceResizablePanelModel::resizeTo(double requested) {
    // Clamped before it is kept, so the remembered width is one the panel really had. A reset
    // comes through here too and stores the default as a chosen width.
    width_ = std::max(minWidth_, std::min(requested, maximum()));
    hasWidth_ = true;
    if (storage_ && !panelId_.isEmpty()) storage_->setValue(storageKey(), width_);
    emit changed();
}

QString WorkspaceResizablePanelModel::pixelsText(double width) {
    return QString::number(static_cast<qint64>(std::round(width))) + QStringLiteral(" pixels");
}

// Uses the same clamp as resizeTo, so the text announces exactly what increase() would give: from
// 410 with a maximum of 420 it reads "420 pixels".
QString WorkspaceResizablePanelModel::increasedValue() const {
    return pixelsText(std::max(minWidth_, std::min(actualWidth() + kStep, maximum())));
}

QString WorkspaceResizablePanelModel::decreasedValue() const {
    return pixelsText(std::max(minWidth_, std::min(actualWidth() - kStep, maximum())));
}

namespace {
int sign(double v) { return v > 0 ? 1 : (v < 0 ? -1 : 0); }
}  // namespace

void SmoothScrollController::clearTarget() {
    hasTarget_ = false;
    target_ = 0;
    // A new serial makes the end of a glide already under way count as stale in glideEnded.
    ++serial_;
}

QVariantMap SmoothScrollController::wheel(double offset, double delta, double minExtent, double maxExtent,
                                          bool gliding, bool motionDisabled) {
    // Content shorter than the view can give a maximum below the minimum, and std::clamp requires
    // ordered bounds.
    const double hi = std::max(minExtent, maxExtent);
    if (delta == 0.0 || motionDisabled) {
        clearTarget();
        return {{QStringLiteral("animate"), false},
                {QStringLiteral("target"), std::clamp(offset + delta, minExtent, hi)}};
    }
    // The direction is judged by what is left of the glide, so a step the other way turns at once
    // instead of first using up the old target.
    const bool keepsDirection = gliding && hasTarget_ && sign(target_ - offset) == sign(delta);
    // From offset 100 a step of 50 aims at 150. A second one at offset 120 adds to that target and
    // gives 200, not 170; a step of -50 there starts from 120 and gives 70.
    const double base = keepsDirection ? target_ : offset;
    const double target = std::clamp(base + delta, minExtent, hi);
    if (target != offset) {
        hasTarget_ = true;
        target_ = target;
        ++serial_;
        return {{QStringLiteral("animate"), true},
                {QStringLiteral("target"), target},
                {QStringLiteral("serial"), serial_}};
    }
    // Already at the limit the step points to, so there is nothing to animate.
    clearTarget();
    return {{QStringLiteral("animate"), false}, {QStringLiteral("target"), offset}};
}

void SmoothScrollController::glideEnded(int serial) {
    // A replaced glide reports its end after the next has begun; without this check it would wipe
    // the newer target and quick steps would stop adding up.
    if (serial != serial_) return;
    hasTarget_ = false;
    target_ = 0;
}
