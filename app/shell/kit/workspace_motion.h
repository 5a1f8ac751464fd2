#pragma once

// Motion and dialogs of the workspace UI kit: whether an animation runs and how long it
// lasts, the one way a workspace dialog opens, and the remembered widths of resizable
// side panels.

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <QQmlComponent>
#include <QQuickItem>

class WorkspaceMotion : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using QObject::QObject;

    // True when the caller's reduce-motion flag or the environment's flag is on.
    static bool isDisabled(bool environmentDisabled, bool reduceMotion = false) {
        return reduceMotion || environmentDisabled;
    }
    static int durationFor(int milliseconds, bool environmentDisabled, bool reduceMotion = false) {
        return isDisabled(environmentDisabled, reduceMotion) ? 0 : milliseconds;
    }

    Q_INVOKABLE bool disabled(bool environmentDisabled, bool reduceMotion = false) const {
        return isDisabled(environmentDisabled, reduceMotion);
    }
    Q_INVOKABLE int duration(int milliseconds, bool environmentDisabled, bool reduceMotion = false) const {
        return durationFor(milliseconds, environmentDisabled, reduceMotion);
    }
};

// Opens workspace dialogs over the whole window that holds `context`. `builder` makes a
// `WorkspaceDialog`; its `finished(result)` signal fires once the closing animation has
// ended, with the value given to `done` (undefined when dismissed).
class WorkspaceDialogs : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using QObject::QObject;

    Q_INVOKABLE QObject* showWorkspaceDialog(QQmlComponent* builder, QQuickItem* context,
                                             const QVariantMap& properties = {},
                                             bool barrierDismissible = true);

    // A plain notice with a heading, a short text and "Done"; a click outside closes it too.
    // Its `finished` signal fires once it has closed.
    Q_INVOKABLE QObject* showSimpleNotice(QQuickItem* context, const QString& title, const QString& text);
};

// Opens the dialog that the app module's QML file `file` ("JobEditorDialog.qml") makes, as
// `WorkspaceDialogs::showWorkspaceDialog` does; none while `context` has no window or when the
// file does not load (its errors are logged).
QObject* openWorkspaceDialog(const QString& file, QQuickItem* context, const QVariantMap& properties = {},
                             bool barrierDismissible = true);

// The remembered widths of side panels, keyed "inspector-" + id. Kept in memory for as
// long as the window's engine lives; never written to disk.
class PageStorage : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using QObject::QObject;

    Q_INVOKABLE bool contains(const QString& key) const { return values_.contains(key); }
    Q_INVOKABLE QVariant value(const QString& key) const { return values_.value(key); }
    Q_INVOKABLE void setValue(const QString& key, const QVariant& value) { values_.insert(key, value); }

private:
    QHash<QString, QVariant> values_;
};

// The width logic of a resizable side panel: the clamps against the window, the chosen
// width, the keyboard and accessibility steps and the reset.
class WorkspaceResizablePanelModel : public QObject {
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(QString panelId READ panelId WRITE setPanelId NOTIFY changed)
    Q_PROPERTY(double defaultWidth READ defaultWidth WRITE setDefaultWidth NOTIFY changed)
    Q_PROPERTY(double minWidth READ minWidth WRITE setMinWidth NOTIFY changed)
    Q_PROPERTY(double maxWidth READ maxWidth WRITE setMaxWidth NOTIFY changed)
    Q_PROPERTY(double windowWidth READ windowWidth WRITE setWindowWidth NOTIFY changed)
    Q_PROPERTY(PageStorage* storage READ storage WRITE setStorage NOTIFY changed)
    Q_PROPERTY(double maximum READ maximum NOTIFY changed)
    Q_PROPERTY(double actualWidth READ actualWidth NOTIFY changed)
    Q_PROPERTY(QString accessibilityValue READ accessibilityValue NOTIFY changed)
    Q_PROPERTY(QString increasedValue READ increasedValue NOTIFY changed)
    Q_PROPERTY(QString decreasedValue READ decreasedValue NOTIFY changed)

public:
    static constexpr double kStep = 20.0;
    static constexpr double kWindowShare = 0.42;

    using QObject::QObject;

    QString panelId() const { return panelId_; }
    void setPanelId(const QString& v);
    double defaultWidth() const { return defaultWidth_; }
    void setDefaultWidth(double v);
    double minWidth() const { return minWidth_; }
    void setMinWidth(double v);
    double maxWidth() const { return maxWidth_; }
    void setMaxWidth(double v);
    double windowWidth() const { return windowWidth_; }
    void setWindowWidth(double v);
    PageStorage* storage() const { return storage_; }
    void setStorage(PageStorage* v);

    double maximum() const;
    double actualWidth() const;
    QString accessibilityValue() const { return pixelsText(actualWidth()); }
    QString increasedValue() const;
    QString decreasedValue() const;

    Q_INVOKABLE void resizeTo(double requested);
    Q_INVOKABLE void dragBy(double dx) { resizeTo(actualWidth() - dx); }
    Q_INVOKABLE void increase() { resizeTo(actualWidth() + kStep); }
    Q_INVOKABLE void decrease() { resizeTo(actualWidth() - kStep); }
    Q_INVOKABLE void reset() { resizeTo(defaultWidth_); }

    static QString pixelsText(double width);

signals:
    void changed();

private:
    QString storageKey() const { return QStringLiteral("inspector-") + panelId_; }
    void readRemembered();

    QString panelId_;
    double defaultWidth_ = 300;
    double minWidth_ = 0;
    double maxWidth_ = 10000;
    double windowWidth_ = 0;
    QPointer<PageStorage> storage_;
    bool hasWidth_ = false;
    double width_ = 0;
};

// Wheel scrolling that glides: each step heads for a target 160 ms away, and quick steps
// in the same direction add up to one target.
class SmoothScrollController : public QObject {
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(double duration READ duration CONSTANT)

public:
    using QObject::QObject;

    double duration() const { return 160; }

    // What one wheel step does: {"animate": bool, "target": offset}. `gliding` says
    // whether the animation started by the last step is still the one running.
    Q_INVOKABLE QVariantMap wheel(double offset, double delta, double minExtent, double maxExtent,
                                  bool gliding, bool motionDisabled);
    // The running glide ended (reached, replaced or interrupted).
    Q_INVOKABLE void glideEnded(int serial);
    Q_INVOKABLE int serial() const { return serial_; }
    bool hasTarget() const { return hasTarget_; }
    double target() const { return target_; }

private:
    void clearTarget();

    bool hasTarget_ = false;
    double target_ = 0;
    int serial_ = 0;
};
