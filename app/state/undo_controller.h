#pragma once

// The workspace's single-step undo offer: one pending notice at a time, withdrawn three
// seconds after it is made.

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>
#include <QTimer>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>

// One offer. Notices are compared by identity: a replaced notice is never the pending one,
// even when its label is the same.
struct UndoNotice {
    QString label;
    std::function<QCoro::Task<void>()> onUndo;
};

class UndoController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The undo offer belongs to the workspace state.")
    Q_PROPERTY(bool hasPending READ hasPending NOTIFY changed)
    Q_PROPERTY(QString pendingLabel READ pendingLabel NOTIFY changed)

public:
    static constexpr int kOfferMilliseconds = 3000;

    explicit UndoController(QObject* parent = nullptr);
    ~UndoController() override;

    std::shared_ptr<const UndoNotice> pending() const { return pending_; }
    bool hasPending() const { return pending_ != nullptr; }
    QString pendingLabel() const { return pending_ ? pending_->label : QString(); }

    // Replaces any pending notice with a new one and withdraws it after three seconds.
    void offer(const QString& label, std::function<QCoro::Task<void>()> onUndo);

    // Runs the notice's action when it is still the pending one (true), else does nothing
    // (false). The offer is withdrawn before the action runs; the action's failure reaches
    // the caller.
    QCoro::Task<bool> undo(std::shared_ptr<const UndoNotice> notice);

    // Withdraws the offer; notifies even when nothing was pending.
    Q_INVOKABLE void discard();

    // Withdraws the offer and stops notifying anyone.
    void dispose();

signals:
    void changed();

private:
    void expire();

    std::shared_ptr<const UndoNotice> pending_;
    QTimer* timer_;
    bool disposed_ = false;
};
