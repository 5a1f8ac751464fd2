/*
 * Keeps at most one undo offer alive and announces each change through changed(). An offer ends by
 * being run, discarded, replaced, timed out or disposed; all five stop the timer and clear
 * pending_ before notifying, so listeners read the new state.
 */
#include "state/undo_controller.h"

UndoController::UndoController(QObject* parent) : QObject(parent), timer_(new QTimer(this)) {
    timer_->setSingleShot(true);
    // A coarse timer may end the offer up to 5% early.
    timer_->setTimerType(Qt::PreciseTimer);
    timer_->setInterval(kOfferMilliseconds);
    // A coarse timer may fire up to 5 % early; the offer must stay for its full time.
    timer_->setTimerType(Qt::PreciseTimer);
    connect(timer_, &QTimer::timeout, this, &UndoController::expire);
}

UndoController::~UndoController() = default;

void UndoController::offer(const QString& label, std::function<QCoro::Task<void>()> onUndo) {
    if (disposed_) return;
    expire();
    pending_ = std::make_shared<const UndoNotice>(UndoNotice{label, std::move(onUndo)});
    timer_->start();
    emit changed();
}

QCoro::Task<bool> UndoController::undo(std::shared_ptr<const UndoNotice> notice) {
    if (!notice || notice != pending_) co_return false;
    timer_->stop();
    // Cleared before the action starts, so a second call with the same notice returns false and
    // cannot run it twice.
    pending_.reset();
    if (!disposed_) emit changed();
    if (notice->onUndo) {
        auto reverting = notice->onUndo();
        co_await reverting;
    }
    co_return true;
}

void UndoController::discard() {
    timer_->stop();
    pending_.reset();
    if (!disposed_) emit changed();
}

void UndoController::expire() {
    timer_->stop();
    if (!pending_) return;
    pending_.reset();
    if (!disposed_) emit changed();
}

void UndoController::dispose() {
    // Must come before the flag is set, or expire() would withdraw the offer without notifying.
    expire();
    disposed_ = true;
    disconnect(this, &UndoController::changed, nullptr, nullptr);
}
