#pragma once

// Starting team work that nobody waits for.

#include "records/errors.h"

#include <QCoro/QCoroTask>
#include <QObject>

#include <boost/json/object.hpp>

#include <exception>
#include <functional>

namespace team_tasks {

// Runs `task` to its end while `context` lives; a failure goes to `failed` (when given)
// and is otherwise dropped, since the work reports its own failures.
inline void detach(QObject* context, QCoro::Task<void> task,
                   std::function<void(const std::exception&)> failed = {}) {
    auto guarded = [](QCoro::Task<void> t,
                      std::function<void(const std::exception&)> onFailure) -> QCoro::Task<void> {
        try {
            co_await std::move(t);
        } catch (const std::exception& error) {
            if (onFailure) onFailure(error);
        }
    }(std::move(task), std::move(failed));
    QCoro::connect(std::move(guarded), context, [] {});
}

// A request whose reply nobody reads.
inline QCoro::Task<void> ignoringReply(QCoro::Task<boost::json::object> request) {
    co_await std::move(request);
}

// The sentence of a failure: our errors carry it; anything else gets a general one.
inline QString sentenceOf(const std::exception& error) {
    if (const auto* ours = dynamic_cast<const BreltError*>(&error)) return ours->message();
    return QStringLiteral("Something went wrong. Please try again.");
}

}  // namespace team_tasks
