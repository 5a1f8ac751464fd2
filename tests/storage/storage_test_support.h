#pragma once

#include "records/errors.h"
#include "state/storage_files.h"
#include "state/storage_repository.h"
#include "support/coro.h"
#include "support/temp_app_data.h"

#include <QDir>
#include <QFile>

#include <atomic>
#include <filesystem>
#include <memory>

namespace storage_test {

inline QString writeFile(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return {};
    file.write(bytes);
    return QFileInfo(path).absoluteFilePath();
}

inline QByteArray readFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

inline void makeLink(const QString& target, const QString& link) {
    std::filesystem::create_symlink(storage_files::toFsPath(target), storage_files::toFsPath(link));
}

// A clock the test moves by hand.
struct ManualClock {
    std::shared_ptr<std::atomic<qint64>> micros =
        std::make_shared<std::atomic<qint64>>(storageNow().time_since_epoch().count());
    StorageRecoveryRepository::Clock function() const {
        auto shared = micros;
        return [shared] { return UtcMicros(std::chrono::microseconds(shared->load())); };
    }
    UtcMicros now() const { return UtcMicros(std::chrono::microseconds(micros->load())); }
    void set(UtcMicros time) { micros->store(time.time_since_epoch().count()); }
};

template <typename F>
QString errorOf(F&& call) {
    try {
        call();
    } catch (const BreltError& error) {
        return error.message();
    } catch (const std::exception& error) {
        return QStringLiteral("unexpected: ") + QString::fromUtf8(error.what());
    }
    return QStringLiteral("no error");
}

}  // namespace storage_test
