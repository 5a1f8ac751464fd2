/*
 * Each operation waits for the completion before it and, through its Turn, completes its own for
 * the next; drain waits on the tail without taking a place.
 */
#include "state/storage_chain.h"

#include <QCoreApplication>
#include <QMetaObject>

void StorageCompletion::complete() {
    if (done_) return;
    done_ = true;
    auto waiters = std::move(waiters_);
    waiters_.clear();
    for (auto handle : waiters) {
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [handle] { handle.resume(); }, Qt::QueuedConnection);
    }
}

StorageChain::StorageChain() : tail_(std::make_shared<StorageCompletion>()) { tail_->complete(); }

QCoro::Task<StorageChain::Turn> StorageChain::enter() {
    auto previous = tail_;
    auto mine = std::make_shared<StorageCompletion>();
    // The tail moves before the first wait, so calls queue in call order.
    tail_ = mine;
    Turn turn(mine);
    co_await previous->wait();
    co_return std::move(turn);
}

QCoro::Task<void> StorageChain::drain() {
    auto last = tail_;
    co_await last->wait();
}
