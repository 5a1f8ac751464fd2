#include "platform/data_protection.h"

#include "records/errors.h"

#include <QFile>
#include <QFileInfo>
#include <QDir>
#include <QHash>
#include <QMutex>
#include <QtConcurrent/QtConcurrentMap>

#include <array>
#include <atomic>
#include <optional>
#include <stdexcept>
#include <vector>

#ifdef Q_OS_WIN
#include <windows.h>
#include <dpapi.h>
#else
#include <sodium.h>

#include <array>
#include <atomic>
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

QString keyFailure() { return QStringLiteral("Brelt could not open the key that protects your saved data."); }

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
    const bool written =
        ::write(fd, key.data(), key.size()) == static_cast<ssize_t>(key.size()) && ::fsync(fd) == 0;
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
    // Sealing may run on a worker thread while the UI thread opens a value.
    static QMutex mutex;
    QMutexLocker lock(&mutex);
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

namespace {

constexpr char kBase64Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Writes the base64 form of `bytes` at `o`.
void encodeBase64(char* o, const unsigned char* bytes, qsizetype size) {
    qsizetype i = 0;
    for (; i + 3 <= size; i += 3) {
        const unsigned v = (unsigned(bytes[i]) << 16) | (unsigned(bytes[i + 1]) << 8) | bytes[i + 2];
        *o++ = kBase64Alphabet[v >> 18];
        *o++ = kBase64Alphabet[(v >> 12) & 63];
        *o++ = kBase64Alphabet[(v >> 6) & 63];
        *o++ = kBase64Alphabet[v & 63];
    }
    if (i < size) {
        const unsigned v = (unsigned(bytes[i]) << 16) | (i + 1 < size ? unsigned(bytes[i + 1]) << 8 : 0u);
        *o++ = kBase64Alphabet[v >> 18];
        *o++ = kBase64Alphabet[(v >> 12) & 63];
        *o++ = i + 1 < size ? kBase64Alphabet[(v >> 6) & 63] : '=';
        *o++ = '=';
    }
}

// Appends the standard base64 form (with padding) of `bytes` to `out`. The snapshot is
// megabytes long, so large inputs are encoded in slices on the worker threads.
void appendBase64(QByteArray& out, const unsigned char* bytes, qsizetype size) {
    const qsizetype start = out.size();
    out.resize(start + (size + 2) / 3 * 4);
    char* o = out.data() + start;
    constexpr qsizetype kSlice = 3 * 256 * 1024;
    if (size <= kSlice) {
        encodeBase64(o, bytes, size);
        return;
    }
    std::vector<qsizetype> slices;
    for (qsizetype at = 0; at < size; at += kSlice) slices.push_back(at);
    QtConcurrent::blockingMap(
        slices, [&](qsizetype at) { encodeBase64(o + at / 3 * 4, bytes + at, std::min(kSlice, size - at)); });
}

const std::array<signed char, 256>& base64Values() {
    static const auto table = [] {
        std::array<signed char, 256> t{};
        t.fill(-1);
        for (int i = 0; i < 64; ++i)
            t[static_cast<unsigned char>(kBase64Alphabet[i])] = static_cast<signed char>(i);
        return t;
    }();
    return table;
}

// Decodes whole groups of four characters without padding; false on any other character.
bool decodeGroups(unsigned char* o, const unsigned char* in, qsizetype groups) {
    const auto& table = base64Values();
    for (qsizetype g = 0; g < groups; ++g, in += 4) {
        const int a = table[in[0]], b = table[in[1]], c = table[in[2]], d = table[in[3]];
        if ((a | b | c | d) < 0) return false;
        const unsigned bits = (unsigned(a) << 18) | (unsigned(b) << 12) | (unsigned(c) << 6) | unsigned(d);
        *o++ = static_cast<unsigned char>(bits >> 16);
        *o++ = static_cast<unsigned char>(bits >> 8);
        *o++ = static_cast<unsigned char>(bits);
    }
    return true;
}

// Decodes standard base64 with padding; none for anything else. Large inputs are decoded
// in slices on the worker threads.
std::optional<QByteArray> decodeBase64(QByteArrayView text) {
    if (text.size() % 4 != 0) return std::nullopt;
    qsizetype padding = 0;
    if (!text.isEmpty() && text.back() == '=')
        padding = text.size() >= 2 && text[text.size() - 2] == '=' ? 2 : 1;
    const qsizetype groups = text.size() / 4;
    const qsizetype whole = padding ? groups - 1 : groups;  // groups without padding
    QByteArray out(groups * 3 - padding, Qt::Uninitialized);
    auto* o = reinterpret_cast<unsigned char*>(out.data());
    const auto* in = reinterpret_cast<const unsigned char*>(text.data());

    constexpr qsizetype kSliceGroups = 256 * 1024;
    bool ok = true;
    if (whole <= kSliceGroups) {
        ok = decodeGroups(o, in, whole);
    } else {
        std::vector<qsizetype> slices;
        for (qsizetype g = 0; g < whole; g += kSliceGroups) slices.push_back(g);
        std::atomic<bool> good{true};
        QtConcurrent::blockingMap(slices, [&](qsizetype g) {
            if (!decodeGroups(o + g * 3, in + g * 4, std::min(kSliceGroups, whole - g))) good = false;
        });
        ok = good;
    }
    if (!ok) return std::nullopt;
    if (padding) {
        const auto& table = base64Values();
        const unsigned char* last = in + whole * 4;
        const int a = table[last[0]], b = table[last[1]];
        const int c = padding == 1 ? table[last[2]] : 0;
        if (a < 0 || b < 0 || c < 0 || last[3] != '=' || (padding == 2 && last[2] != '='))
            return std::nullopt;
        const unsigned bits = (unsigned(a) << 18) | (unsigned(b) << 12) | (unsigned(c) << 6);
        unsigned char* tail = o + whole * 3;
        tail[0] = static_cast<unsigned char>(bits >> 16);
        if (padding == 1) tail[1] = static_cast<unsigned char>(bits >> 8);
    }
    return out;
}

}  // namespace

DataProtection::DataProtection(QString keyFilePath) : keyFilePath_(std::move(keyFilePath)) {}

bool DataProtection::isProtected(QByteArrayView stored) {
    return stored.startsWith(kSodiumMarker) || stored.startsWith(kWindowsMarker);
}

QByteArray DataProtection::protect(QByteArrayView plain) const {
#ifdef Q_OS_WIN
    DATA_BLOB in{static_cast<DWORD>(plain.size()),
                 reinterpret_cast<BYTE*>(const_cast<char*>(plain.constData()))};
    DATA_BLOB out{};
    if (!CryptProtectData(&in, nullptr, nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &out))
        throw FileSystemError(QStringLiteral("Brelt could not protect your saved data."));
    QByteArray text = ownMarker().toByteArray();
    appendBase64(text, out.pbData, static_cast<qsizetype>(out.cbData));
    LocalFree(out.pbData);
    return text;
#else
    const Key key = loadKey(keyFilePath_, true);
    QByteArray sealed(qsizetype(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES) + plain.size(),
                      Qt::Uninitialized);
    auto* nonce = reinterpret_cast<unsigned char*>(sealed.data());
    randombytes_buf(nonce, crypto_secretbox_NONCEBYTES);
    crypto_secretbox_easy(nonce + crypto_secretbox_NONCEBYTES,
                          reinterpret_cast<const unsigned char*>(plain.constData()),
                          static_cast<unsigned long long>(plain.size()), nonce, key.data());
    QByteArray text;
    text.reserve(ownMarker().size() + (sealed.size() + 2) / 3 * 4);
    text.append(ownMarker());
    appendBase64(text, reinterpret_cast<const unsigned char*>(sealed.constData()), sealed.size());
    return text;
#endif
}

QByteArray DataProtection::protectInPlace(std::string&& buffer) const {
    if (buffer.size() < kInPlaceHeadroom) throw std::invalid_argument("no room in front of the text to seal");
    std::string held = std::move(buffer);
    const qsizetype size = qsizetype(held.size() - kInPlaceHeadroom);
#ifdef Q_OS_WIN
    QByteArray text = protect(QByteArrayView(held.data() + kInPlaceHeadroom, size));
    std::string().swap(held);
    return text;
#else
    static_assert(kInPlaceHeadroom == crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES);
    const Key key = loadKey(keyFilePath_, true);
    // The same layout as `protect`: nonce, tag, then the sealed text, which libsodium writes
    // over the text itself.
    auto* sealed = reinterpret_cast<unsigned char*>(held.data());
    randombytes_buf(sealed, crypto_secretbox_NONCEBYTES);
    crypto_secretbox_easy(sealed + crypto_secretbox_NONCEBYTES, sealed + kInPlaceHeadroom,
                          static_cast<unsigned long long>(size), sealed, key.data());
    QByteArray text;
    text.reserve(ownMarker().size() + (qsizetype(held.size()) + 2) / 3 * 4);
    text.append(ownMarker());
    appendBase64(text, sealed, qsizetype(held.size()));
    std::string().swap(held);
    return text;
#endif
}

QByteArray DataProtection::unprotect(const QByteArray& stored) const {
    if (!isProtected(stored)) return stored;
    const QString unreadable = QStringLiteral("Brelt could not open protected data saved on this device.");
    if (!stored.startsWith(ownMarker())) throw FormatError(unreadable);
    const auto decoded = decodeBase64(QByteArrayView(stored).sliced(ownMarker().size()));
    if (!decoded) throw FormatError(unreadable);
    const QByteArray& sealed = *decoded;
#ifdef Q_OS_WIN
    DATA_BLOB in{static_cast<DWORD>(sealed.size()),
                 reinterpret_cast<BYTE*>(const_cast<char*>(sealed.constData()))};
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
    if (crypto_secretbox_open_easy(
            reinterpret_cast<unsigned char*>(plain.data()), nonce + crypto_secretbox_NONCEBYTES,
            static_cast<unsigned long long>(sealed.size() - crypto_secretbox_NONCEBYTES), nonce,
            key.data()) != 0)
        throw FormatError(unreadable);
    return plain;
#endif
}
