#pragma once

#include <QCoro/QCoroTask>

#include <exception>
#include <optional>
#include <utility>

namespace brelt::test {

namespace detail {
// QCoro's waitFor never returns when the task throws, so the error is caught inside a
// wrapper coroutine and rethrown once the nested loop has finished.
template <typename T>
QCoro::Task<std::optional<T>> catching(QCoro::Task<T> task, std::exception_ptr* error) {
    try {
        co_return co_await task;
    } catch (...) {
        *error = std::current_exception();
    }
    co_return std::nullopt;
}

inline QCoro::Task<bool> catchingVoid(QCoro::Task<void> task, std::exception_ptr* error) {
    try {
        co_await task;
    } catch (...) {
        *error = std::current_exception();
    }
    co_return true;
}
}  // namespace detail

// Runs a coroutine to completion on a nested event loop and returns its value; an
// exception the coroutine throws is rethrown here.
template <typename T>
T await(QCoro::Task<T>&& task) {
    std::exception_ptr error;
    std::optional<T> value = QCoro::waitFor(detail::catching<T>(std::move(task), &error));
    if (error) std::rethrow_exception(error);
    return std::move(*value);
}

inline void await(QCoro::Task<void>&& task) {
    std::exception_ptr error;
    QCoro::waitFor(detail::catchingVoid(std::move(task), &error));
    if (error) std::rethrow_exception(error);
}

}  // namespace brelt::test
