#pragma once

// Blocking work (file writes, large encodes) run on the shared thread pool and awaited on
// the UI thread. The result is handed back through the UI thread's event loop exactly once.

#include "core/serial_queue.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>
#include <QThreadPool>

#include <algorithm>
#include <exception>
#include <functional>
#include <memory>
#include <type_traits>

// The pool of the program's own background work. Qt's raster painter spreads large fills
// over the global pool and waits for them on the UI thread, so a frame drawn while a long
// encode or listing held every thread of that pool would wait for it; this work therefore
// never runs on the global pool.
inline QThreadPool* workPool() {
    static QThreadPool* pool = [] {
        auto* p = new QThreadPool;
        p->setMaxThreadCount(QThread::idealThreadCount());
        // Like Qt's own pool, its work ends before the application object goes: a task still
        // running at exit would otherwise post to a destroyed application or touch freed data.
        qAddPostRoutine([] { workPool()->waitForDone(); });
        return p;
    }();
    return pool;
}

// The pool that spreads the encode of a workspace write. A write runs beside whatever the
// person is doing, and a first write after start encodes every record: spread over every
// processor it left the UI thread and the painter's helper thread waiting for a processor at
// each frame of the animation that follows a save. It takes at most half of them.
inline QThreadPool* writePool() {
    static QThreadPool* pool = [] {
        auto* p = new QThreadPool;
        p->setMaxThreadCount(std::max(1, QThread::idealThreadCount() / 2));
        qAddPostRoutine([] { writePool()->waitForDone(); });
        return p;
    }();
    return pool;
}

// Lets go of `held` (lists, texts, tables) on a worker of the program's pool: the last copy of
// a large workspace's list takes longer than a frame to free. Pass them moved in, so that
// nothing is left here by the time the worker is done.
template <class... Held>
void releaseInBackground(Held&&... held) {
    auto drop = [... kept = std::forward<Held>(held)] { (void(kept), ...); };
    workPool()->start(std::function<void()>(std::move(drop)));
}

// Runs `work` (a callable without arguments) on a worker thread of `pool` and completes
// with its result, or its exception, on the thread that awaits. `work` must not touch
// UI-thread data.
template <typename Work>
auto runInBackground(Work work, QThreadPool* pool = workPool()) -> QCoro::Task<std::invoke_result_t<Work>> {
    using R = std::invoke_result_t<Work>;
    auto result = std::make_shared<PendingResult<R>>();
    QObject* home = QCoreApplication::instance();
    pool->start([work = std::move(work), result, home]() mutable {
        std::exception_ptr error;
        std::shared_ptr<std::conditional_t<std::is_void_v<R>, bool, R>> value;
        try {
            if constexpr (std::is_void_v<R>) {
                work();
            } else {
                value = std::make_shared<R>(work());
            }
        } catch (...) {
            error = std::current_exception();
        }
        QMetaObject::invokeMethod(
            home,
            [result, value, error]() {
                if (error)
                    result->setException(error);
                else if constexpr (std::is_void_v<R>)
                    result->setValue();
                else
                    result->setValue(std::move(*value));
            },
            Qt::QueuedConnection);
    });
    co_return co_await *result;
}

// The thread that reads and writes the workspace snapshot. Its work spreads its large steps
// (encode, seal, parse) over the shared pool and waits for them, so it must not itself take
// a thread of that pool: on a machine of one core it would wait for itself.
inline QThreadPool* workspaceThread() {
    static QThreadPool* pool = [] {
        auto* p = new QThreadPool;
        p->setMaxThreadCount(1);
        // A write still running at exit finishes before the application object goes (see
        // workPool): left running, it spread its encode over a pool the exit was tearing down.
        qAddPostRoutine([] { workspaceThread()->waitForDone(); });
        return p;
    }();
    return pool;
}
