#pragma once

#include <QCoro/QCoroTask>

#include <utility>

namespace brelt::test {

// Runs a coroutine to completion on a nested event loop and returns its value; an
// exception the coroutine throws is rethrown here.
template <typename T>
T await(QCoro::Task<T>&& task) {
    return QCoro::waitFor(std::move(task));
}

inline void await(QCoro::Task<void>&& task) {
    QCoro::waitFor(std::move(task));
}

}  // namespace brelt::test
