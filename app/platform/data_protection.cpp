#include "platform/data_protection.h"

#include "records/errors.h"

#include <QFile>
#include <QFileInfo>
#include <QDir>
#include <QHash>

#ifdef Q_OS_WIN
#include <windows.h>
#include <dpapi.h>
#else
#include <sodium.h>

#include <array>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

constexpr QByteArrayView kSodiumMarker = "brelt-sealed:1:";
constexpr QByteArrayView kWindowsMarker = "brelt-dpapi:1:";

#ifdef Q_OS_WIN
QByteArrayView ownMarker() { return kWindowsMarker; }
#else
QByteArrayView ownMarker() { return kSodiumMarker; }

using Key = std::array<unsigned char, crypto_secretbox_KEYBYTES>;

QString keyFailure() {
    return QStringLiteral("Brelt could not open the key that protects your saved data.");
}

bool readKeyFile(const QByteArray& path, Key& key, bool& exists) {
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    exists = fd >= 0 || errno != ENOENT;
    if (fd < 0) return false;
    unsigned char buffer[crypto_secretbox_KEYBYTES + 1];
    ssize_t total = 0;
    for (;;) {
        const ssize_t n = ::read(fd, buffer + total, sizeof buffer - static_cast<size_t>(total));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        total += n;
        if (total == static_cast<ssize_t>(sizeof buffer)) break;
    }
    ::close(fd);
    if (total != static_cast<ssize_t>(key.size())) return false;
    std::copy(buffer, buffer + key.size(), key.begin());
    sodium_memzero(buffer, sizeof buffer);
    return true;
}

// Writes a fresh key to a private temporary file and links it into place, so that a key
// file is either absent or complete, and two processes never end up with different keys.
bool createKeyFile(const QByteArray& path, Key& key) {
    randombytes_buf(key.data(), key.size());
    const QByteArray temp = path + ".new-" + QByteArray::number(randombytes_random(), 16);
    const int fd = ::open(temp.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    const bool written = ::write(fd, key.data(), key.size()) == static_cast<ssize_t>(key.size()) &&
                         ::fsync(fd) == 0;
    ::close(fd);
    const bool linked = written && ::link(temp.constData(), path.constData()) == 0;
    ::unlink(temp.constData());
    return linked;
}

// Keys already read, by file, so a write does not read the key file again.
QHash<QString, Key>& keyCache() {
    static QHash<QString, Key> cache;
    return cache;
}

Key loadKey(const QString& keyFilePath, bool createWhenMissing) {
    if (sodium_init() < 0) throw FileSystemError(keyFailure(), keyFilePath);
    const QString absolute = QFileInfo(keyFilePath).absoluteFilePath();
    if (auto it = keyCache().constFind(absolute); it != keyCache().constEnd()) return *it;

    const QByteArray path = QFile::encodeName(absolute);
    Key key{};
    bool exists = false;
    if (!readKeyFile(path, key, exists)) {
        if (exists || !createWhenMissing) throw FileSystemError(keyFailure(), keyFilePath);
        QDir().mkpath(QFileInfo(absolute).absolutePath());
        if (!createKeyFile(path, key)) {
            // Another process may have created it a moment ago.
            if (!readKeyFile(path, key, exists)) throw FileSystemError(keyFailure(), keyFilePath);
        }
    }
    keyCache().insert(absolute, key);
    return key;
}
#endif

}  // namespace

DataProtection::DataProtection(QString keyFilePath) : keyFilePath_(std::move(keyFilePath)) {}

bool DataProtection::isProtected(QByteArrayView stored) {
    return stored.startsWith(kSodiumMarker) || stored.startsWith(kWindowsMarker);
}

QByteArray DataProtection::protect(QByteArrayView plain) const {
#ifdef Q_OS_WIN
    DATA_BLOB in{static_cast<DWORD>(plain.size()), reinterpret_cast<BYTE*>(const_cast<char*>(plain.constData()))};
    DATA_BLOB out{};
    if (!CryptProtectData(&in, nullptr, nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &out))
        throw FileSystemError(QStringLiteral("Brelt could not protect your saved data."));
    const QByteArray sealed(reinterpret_cast<const char*>(out.pbData), static_cast<qsizetype>(out.cbData));
    LocalFree(out.pbData);
    return ownMarker().toByteArray() + sealed.toBase64();
#else
    const Key key = loadKey(keyFilePath_, true);
    QByteArray sealed(qsizetype(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES) + plain.size(), Qt::Uninitialized);
    auto* nonce = reinterpret_cast<unsigned char*>(sealed.data());
    randombytes_buf(nonce, crypto_secretbox_NONCEBYTES);
    crypto_secretbox_easy(nonce + crypto_secretbox_NONCEBYTES,
                          reinterpret_cast<const unsigned char*>(plain.constData()),
                          static_cast<unsigned long long>(plain.size()), nonce, key.data());
    return ownMarker().toByteArray() + sealed.toBase64();
#endif
}

QByteArray DataProtection::unprotect(const QByteArray& stored) const {
    if (!isProtected(stored)) return stored;
    const QString unreadable = QStringLiteral("Brelt could not open protected data saved on this device.");
    if (!stored.startsWith(ownMarker())) throw FormatError(unreadable);
    const auto decoded = QByteArray::fromBase64Encoding(stored.mid(ownMarker().size()),
                                                        QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded) throw FormatError(unreadable);
    const QByteArray& sealed = *decoded;
#ifdef Q_OS_WIN
    DATA_BLOB in{static_cast<DWORD>(sealed.size()), reinterpret_cast<BYTE*>(const_cast<char*>(sealed.constData()))};
    DATA_BLOB out{};
    if (!CryptUnprotectData(&in, nullptr, nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &out))
        throw FormatError(unreadable);
    QByteArray plain(reinterpret_cast<const char*>(out.pbData), static_cast<qsizetype>(out.cbData));
    LocalFree(out.pbData);
    return plain;
#else
    constexpr qsizetype overhead = crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES;
    if (sealed.size() < overhead) throw FormatError(unreadable);
    Key key;
    try {
        key = loadKey(keyFilePath_, false);
    } catch (const BreltError&) {
        throw FormatError(unreadable);
    }
    QByteArray plain(sealed.size() - overhead, Qt::Uninitialized);
    const auto* nonce = reinterpret_cast<const unsigned char*>(sealed.constData());
    if (crypto_secretbox_open_easy(reinterpret_cast<unsigned char*>(plain.data()),
                                   nonce + crypto_secretbox_NONCEBYTES,
                                   static_cast<unsigned long long>(sealed.size() - crypto_secretbox_NONCEBYTES),
                                   nonce, key.data()) != 0)
        throw FormatError(unreadable);
    return plain;
#endif
}
