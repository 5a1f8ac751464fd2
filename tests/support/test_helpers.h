#pragma once

// Small helpers that many test programs share: one copy each, one meaning each.

#include "records/errors.h"
#include "support/coro.h"

#include <QByteArray>
#include <QString>

#include <utility>

namespace brelt::test {

// The sentence of the Brelt error that `call` throws, or "" when it throws none. Any other
// exception is not caught, so it fails the test with its own text.
template <typename F>
QString errorOf(F&& call) {
    try {
        std::forward<F>(call)();
    } catch (const BreltError& error) {
        return error.message();
    }
    return {};
}

// The sentence of the Brelt error that `task` fails with once awaited, or "" when it
// completes.
template <typename Task>
QString failureOf(Task&& task) {
    return errorOf([&] { (void)await(std::forward<Task>(task)); });
}

// Writes `bytes` to `path`, making its folder, and returns the file's absolute path; "" when
// the file could not be written.
QString writeFile(const QString& path, const QByteArray& bytes);

// The folder beside the build's programs where tests leave pictures of the screen for a
// person to look at; made when missing.
QString screenshotDir();

}  // namespace brelt::test
