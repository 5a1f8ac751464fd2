#pragma once

// File-system facts about a path as the path itself shows them: a link is reported as a
// link and never followed, so nothing outside managed storage can be reached through one.

#include "core/background.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <chrono>
#include <exception>
#include <filesystem>
#include <optional>
#include <type_traits>
#include <variant>

#include <QtConcurrent/QtConcurrentRun>
#include <QCoro/QCoroFuture>

using UtcMicros = std::chrono::sys_time<std::chrono::microseconds>;

namespace storage_files {

enum class PathType { Missing, File, Folder, Link, Other };

std::filesystem::path toFsPath(const QString& path);
QString fromFsPath(const std::filesystem::path& path);

// The type of the path itself (links not followed). Failures other than "not found" are
// raised as a file-system error.
PathType pathType(const QString& path);
inline bool isRegularFile(const QString& path) { return pathType(path) == PathType::File; }
inline bool isFolder(const QString& path) { return pathType(path) == PathType::Folder; }
inline bool isLink(const QString& path) { return pathType(path) == PathType::Link; }
inline bool existsAtAll(const QString& path) { return pathType(path) != PathType::Missing; }

qint64 fileSize(const QString& path);
UtcMicros lastModified(const QString& path);

// Joins with "/", the separator Qt accepts on every platform.
QString join(const QString& folder, const QString& name);
QString lastSegment(const QString& path);
QString parentOf(const QString& path);

void makeFolders(const QString& path);
// Deletes a file, or a folder with its contents; links inside are removed, never followed.
void removeTree(const QString& path);
void removeFile(const QString& path);
void renamePath(const QString& from, const QString& to);

// Copies a regular file by streaming it; fails when the target exists. A partly written
// target is removed again. With `sync` the copy is flushed to disk before returning.
// Returns the lower-case hex SHA-256 of the bytes written.
QString copyNew(const QString& source, const QString& target, bool sync);
// Lower-case hex SHA-256 of a file, read as a stream.
QString sha256File(const QString& path);
// Writes bytes to a new file and flushes them to disk.
void writeFileSynced(const QString& path, const QByteArray& bytes);
void syncFile(const QString& path);
QByteArray readAll(const QString& path);

// The path with links in its parent folders resolved; the last segment is kept as it is.
QString resolveParent(const QString& path);

// True when `path` names a regular file (the path itself, not a link) whose location, with
// links in its parent folders resolved, lies strictly inside `root`, and `root` is itself a
// folder and not a link. The comparison uses path keys, so on Linux it is exact as to letter
// case: a sibling folder that differs only in case is never inside.
bool isManagedPath(const QString& path, const QString& root);

// Runs file work on the worker pool and hands back its result or its error on the
// calling (UI) thread.
template <typename F>
auto offThread(F work) -> QCoro::Task<std::invoke_result_t<F>> {
    using R = std::invoke_result_t<F>;
    using Value = std::conditional_t<std::is_void_v<R>, std::monostate, R>;
    struct Outcome {
        std::optional<Value> value;
        std::exception_ptr error;
    };
    auto future = QtConcurrent::run(workPool(), [work = std::move(work)]() mutable {
        Outcome outcome;
        try {
            if constexpr (std::is_void_v<R>) {
                work();
                outcome.value.emplace();
            } else {
                outcome.value.emplace(work());
            }
        } catch (...) {
            outcome.error = std::current_exception();
        }
        return outcome;
    });
    Outcome outcome = co_await future;
    if (outcome.error) std::rethrow_exception(outcome.error);
    if constexpr (!std::is_void_v<R>) co_return std::move(*outcome.value);
}

}  // namespace storage_files
