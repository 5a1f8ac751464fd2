/*
 * Gives storage tests file helpers, a clock moved by hand and a file that resists deletion. The
 * callable from ManualClock::function() reads the count that set() changes, so code holding it
 * sees each move at once. Undeletable alters the real file or its folder and undoes that in its
 * destructor, so it must end before the test's folder is cleaned up.
 */
#pragma once

#include "records/errors.h"
#include "state/storage_files.h"
#include "state/storage_repository.h"
#include "support/coro.h"
#include "support/temp_app_data.h"
#include "support/test_helpers.h"

#include <QDir>
#include <QFile>

#include <atomic>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>
#include <filesystem>
#include <memory>

namespace storage_test {

using brelt::test::errorOf;
using brelt::test::writeFile;

// A file that cannot be opened gives the same empty result as an empty file.
inline QByteArray readFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

inline void makeLink(const QString& target, const QString& link) {
    std::filesystem::create_symlink(storage_files::toFsPath(target), storage_files::toFsPath(link));
}

// A clock the test moves by hand.
struct ManualClock {
    // Shared, so a callable handed out earlier still follows set() and may outlive this struct.
    std::shared_ptr<std::atomic<qint64>> micros =
        std::make_shared<std::atomic<qint64>>(storageNow().time_since_epoch().count());
    StorageRecoveryRepository::Clock function() const {
        auto shared = micros;
        return [shared] { return UtcMicros(std::chrono::microseconds(shared->load())); };
    }
    UtcMicros now() const { return UtcMicros(std::chrono::microseconds(micros->load())); }
    void set(UtcMicros time) { micros->store(time.time_since_epoch().count()); }
};

// Makes a file impossible to delete while it lives, as a file held open by another program
// is on Windows: immutable when the test runs as root, else its folder is made read-only.
class Undeletable {
public:
    explicit Undeletable(const QString& file) : file_(file), folder_(QFileInfo(file).absolutePath()) {
        if (::geteuid() == 0) {
            immutable_ = setImmutable(true);
        } else {
            // Deleting a file needs write permission on its folder, not on the file. Root bypasses
            // that check, hence the immutable flag above.
            readOnlyFolder_ = QFile::setPermissions(folder_, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
        }
    }
    ~Undeletable() {
        if (immutable_) setImmutable(false);
        if (readOnlyFolder_)
            QFile::setPermissions(folder_,
                                  QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
    // False when neither way worked, for example on a file system without the immutable flag.
    bool active() const { return immutable_ || readOnlyFolder_; }

private:
    bool setImmutable(bool on) {
        const int fd = ::open(QFile::encodeName(file_).constData(), O_RDONLY);
        if (fd < 0) return false;
        int flags = 0;
        bool done = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
        // The file's other flags are kept; if reading them failed, nothing is written back.
        flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
        done = done && ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
        ::close(fd);
        return done;
    }
    QString file_;
    QString folder_;
    bool immutable_ = false;
    bool readOnlyFolder_ = false;
};

}  // namespace storage_test
