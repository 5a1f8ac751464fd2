#pragma once

#include <QCoro/QCoroTask>

#include <exception>
#include <optional>
#include <type_traits>

namespace brelt::test {

// Runs a task to its end and hands back its value or rethrows its failure. (QCoro::waitFor
// alone never returns when the task throws.)
template <typename T>
QCoro::Task<std::optional<T>> settle(QCoro::Task<T> task, std::exception_ptr& failure) {
    try {
        co_return co_await std::move(task);
    } catch (...) {
        failure = std::current_exception();
    }
    co_return std::nullopt;
}

inline QCoro::Task<bool> settle(QCoro::Task<void> task, std::exception_ptr& failure) {
    try {
        co_await std::move(task);
    } catch (...) {
        failure = std::current_exception();
    }
    co_return true;
}

template <typename T>
T runTask(QCoro::Task<T>&& task) {
    std::exception_ptr failure;
    auto result = QCoro::waitFor(settle(std::move(task), failure));
    if (failure) std::rethrow_exception(failure);
    if constexpr (!std::is_void_v<T>) return std::move(*result);
}

}  // namespace brelt::test
