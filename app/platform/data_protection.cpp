/*
 * Seals text and opens it again: on Windows through the system's data protection, elsewhere in a
 * libsodium secret box under a key kept in its own file. Sealing puts a marker before the base64
 * of the sealed bytes; opening checks the marker, decodes and authenticates. The whole-value and
 * the piecewise methods must agree on this layout, since either may open what the other wrote.
 * Outside Windows the piecewise path chains small stream classes with one bounded buffer each.
 * There, loadKey has to come first, because it also initialises libsodium.
 */
#include "platform/data_protection.h"

#include "records/errors.h"
#include "core/background.h"

#include <QFile>
#include <QFileInfo>
#include <QDir>
#include <QHash>
#include <QMutex>
#include <QtConcurrent/QtConcurrentMap>

#include <array>
#include <atomic>
#include <cstring>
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
// Selects the one marker that can be opened here. The other is still recognised, so its values are
// refused rather than returned as plain text.
QByteArrayView ownMarker() { return kWindowsMarker; }
#else
QByteArrayView ownMarker() { return kSodiumMarker; }

using Key = std::array<unsigned char, crypto_secretbox_KEYBYTES>;

QString keyFailure() { return QStringLiteral("Brelt could not open the key that protects your saved data."); }

// Fills `key` only when the file holds exactly 32 bytes. `exists` is false only for a missing
// file, so loadKey can tell a key it may create from one it must not replace.
bool readKeyFile(const QByteArray& path, Key& key, bool& exists) {
    // O_NOFOLLOW makes a symbolic link fail with an error other than ENOENT, so it counts as an
    // existing file that cannot be read.
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    exists = fd >= 0 || errno != ENOENT;
    if (fd < 0) return false;
    // The spare byte reveals a longer file: 33 bytes read fail the length check, where a 32-byte
    // buffer would accept the beginning of it.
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
    // The bytes are flushed to disk before the file gets its final name; otherwise a crash could
    // leave an empty or partial key file there.
    const bool written =
        ::write(fd, key.data(), key.size()) == static_cast<ssize_t>(key.size()) && ::fsync(fd) == 0;
    ::close(fd);
    // link fails when the target exists, where rename would replace it and lose a key another
    // process may already have used.
    const bool linked = written && ::link(temp.constData(), path.constData()) == 0;
    ::unlink(temp.constData());
    return linked;
}

// Keys already read, by file, so a write does not read the key file again.
QHash<QString, Key>& keyCache() {
    // Has no lock of its own: loadKey holds its mutex around each use.
    static QHash<QString, Key> cache;
    return cache;
}

// Returns a copy of the key, from the cache or the file. Sealing sets `createWhenMissing`; opening
// does not, since a fresh key could not open anything sealed before. Failures throw and are not
// cached, so a later call tries again.
Key loadKey(const QString& keyFilePath, bool createWhenMissing) {
    // Sealing may run on a worker thread while the UI thread opens a value.
    static QMutex mutex;
    QMutexLocker lock(&mutex);
    // The result is 1 when the library is already set up, so only a negative value is a failure.
    if (sodium_init() < 0) throw FileSystemError(keyFailure(), keyFilePath);
    const QString absolute = QFileInfo(keyFilePath).absoluteFilePath();
    if (auto it = keyCache().constFind(absolute); it != keyCache().constEnd()) return *it;

    const QByteArray path = QFile::encodeName(absolute);
    Key key{};
    bool exists = false;
    if (!readKeyFile(path, key, exists)) {
        // A key file that exists but cannot be read, or has the wrong length, is left alone:
        // replacing it would make the values sealed with the old key unreadable for good.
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
        // Three bytes form a 24-bit number that is cut into four 6-bit indexes: "Man" is 0x4D616E,
        // giving 19, 22, 5, 46 and so "TWFu".
        const unsigned v = (unsigned(bytes[i]) << 16) | (unsigned(bytes[i + 1]) << 8) | bytes[i + 2];
        *o++ = kBase64Alphabet[v >> 18];
        *o++ = kBase64Alphabet[(v >> 12) & 63];
        *o++ = kBase64Alphabet[(v >> 6) & 63];
        *o++ = kBase64Alphabet[v & 63];
    }
    if (i < size) {
        // One or two bytes remain, and missing ones count as zero. The single byte "M" gives 19
        // and 16, hence "TQ=="; two bytes give three characters and one "=".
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
    // Resizing may move the data, so it comes before the pointer is taken. Each started group of
    // three bytes takes four characters: 5 bytes add 8.
    out.resize(start + (size + 2) / 3 * 4);
    char* o = out.data() + start;
    // A multiple of 3, so padding can appear only in the last slice and the slices join without a
    // seam.
    constexpr qsizetype kSlice = 3 * 256 * 1024;
    if (size <= kSlice) {
        encodeBase64(o, bytes, size);
        return;
    }
    std::vector<qsizetype> slices;
    for (qsizetype at = 0; at < size; at += kSlice) slices.push_back(at);
    // Slices write to separate ranges: the one at byte 786432 starts at character 1048576. The
    // call blocks until all are done, which keeps the captured references valid.
    QtConcurrent::blockingMap(writePool(), slices, [&](qsizetype at) {
        encodeBase64(o + at / 3 * 4, bytes + at, std::min(kSlice, size - at));
    });
}

// Maps each base64 character to its 6-bit value and everything else, '=' included, to -1.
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
        // A -1 has its sign bit set and OR keeps that bit, so one test covers all four characters.
        // Earlier groups are already written by then; the callers discard them.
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
    // "TQ==" has padding 2 and decodes to 1 byte, "TWE=" has padding 1 and decodes to 2. Empty
    // text yields an empty array, not nullopt.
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
        // Atomic because several slices may fail at once; it is only ever set to false, and the
        // other slices still run.
        std::atomic<bool> good{true};
        QtConcurrent::blockingMap(workPool(), slices, [&](qsizetype g) {
            if (!decodeGroups(o + g * 3, in + g * 4, std::min(kSliceGroups, whole - g))) good = false;
        });
        ok = good;
    }
    if (!ok) return std::nullopt;
    // The padded group is kept from decodeGroups, which rejects '='. A misplaced '=' still fails
    // here: in "T===" the second character maps to -1.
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

// Adds 40 bytes of nonce and tag before the base64 rounding. With the 15-character marker, 5 bytes
// of text give 15 + 47 / 3 * 4 = 75.
qint64 DataProtection::protectedSize(qint64 plainSize) {
    // Exact for the secret box; the system's protection on Windows adds a little more.
    return ownMarker().size() + (plainSize + 40 + 2) / 3 * 4;
}

// Looks at the marker alone, so true does not mean the value can be opened.
bool DataProtection::isProtected(QByteArrayView stored) {
    return stored.startsWith(kSodiumMarker) || stored.startsWith(kWindowsMarker);
}

QByteArray DataProtection::protect(QByteArrayView plain) const {
#ifdef Q_OS_WIN
    DATA_BLOB in{static_cast<DWORD>(plain.size()),
                 reinterpret_cast<BYTE*>(const_cast<char*>(plain.constData()))};
    DATA_BLOB out{};
    // The flag makes the call fail instead of showing a prompt.
    if (!CryptProtectData(&in, nullptr, nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &out))
        throw FileSystemError(QStringLiteral("Brelt could not protect your saved data."));
    QByteArray text = ownMarker().toByteArray();
    appendBase64(text, out.pbData, static_cast<qsizetype>(out.cbData));
    // The system allocated this output and leaves it to the caller to release with LocalFree.
    LocalFree(out.pbData);
    return text;
#else
    const Key key = loadKey(keyFilePath_, true);
    // Holds 24 bytes of nonce, 16 of tag, then as many sealed bytes as there are bytes of text.
    QByteArray sealed(qsizetype(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES) + plain.size(),
                      Qt::Uninitialized);
    auto* nonce = reinterpret_cast<unsigned char*>(sealed.data());
    // A nonce must not repeat under one key; 24 random bytes make that negligibly likely. It is
    // stored with the value because opening needs it.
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
    // Exactly 40 bytes is allowed and seals an empty text. A shorter buffer would make the
    // subtraction below wrap round.
    if (buffer.size() < kInPlaceHeadroom) throw std::invalid_argument("no room in front of the text to seal");
    // Moved into a local so that the memory is also released when something below throws.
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
    // The tag goes to bytes 24 to 39 and the sealed text starts at byte 40, exactly where the
    // plain text stands; libsodium allows this overlap.
    crypto_secretbox_easy(sealed + crypto_secretbox_NONCEBYTES, sealed + kInPlaceHeadroom,
                          static_cast<unsigned long long>(size), sealed, key.data());
    QByteArray text;
    text.reserve(ownMarker().size() + (qsizetype(held.size()) + 2) / 3 * 4);
    text.append(ownMarker());
    appendBase64(text, sealed, qsizetype(held.size()));
    // Swapping with an empty string gives the memory back now, where clear() would usually keep
    // it.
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
    // Prevents a negative length for `plain`. Exactly 40 bytes is valid and holds an empty text.
    if (sealed.size() < overhead) throw FormatError(unreadable);
    Key key;
    try {
        key = loadKey(keyFilePath_, false);
    } catch (const BreltError&) {
        // Without its key a value is as unreadable as a damaged one, so callers get the same error
        // for both.
        throw FormatError(unreadable);
    }
    QByteArray plain(sealed.size() - overhead, Qt::Uninitialized);
    const auto* nonce = reinterpret_cast<const unsigned char*>(sealed.constData());
    // The tag is checked before anything is decrypted. A non-zero result covers a changed nonce,
    // tag or text and a wrong key alike.
    if (crypto_secretbox_open_easy(
            reinterpret_cast<unsigned char*>(plain.data()), nonce + crypto_secretbox_NONCEBYTES,
            static_cast<unsigned long long>(sealed.size() - crypto_secretbox_NONCEBYTES), nonce,
            key.data()) != 0)
        throw FormatError(unreadable);
    return plain;
#endif
}

namespace {

constexpr qsizetype kPieceBytes = 256 * 1024;  // a multiple of 3 and of 64

// Collects bytes into pieces of about kPieceBytes before handing them on, so a caller that
// gives many small pieces does not cost one write each.
class PieceBuffer {
public:
    explicit PieceBuffer(const DataProtection::Piece& out) : out_(out) { buffer_.reserve(kPieceBytes); }
    // Makes room for `n` bytes that the caller fills, flushing first when they would not fit. The
    // pointer holds only until the next call, and `n` must not exceed kPieceBytes.
    char* room(qsizetype n) {
        if (buffer_.size() + n > kPieceBytes) flush();
        const qsizetype at = buffer_.size();
        buffer_.resize(at + n);
        return buffer_.data() + at;
    }
    void append(QByteArrayView bytes) {
        if (buffer_.size() + bytes.size() > kPieceBytes) flush();
        // A piece this large skips the buffer. The flush above has already sent what came earlier,
        // so the order is kept.
        if (bytes.size() >= kPieceBytes)
            out_(bytes);
        else
            buffer_.append(bytes);
    }
    void flush() {
        if (!buffer_.isEmpty()) out_(buffer_);
        // resize(0) keeps the reserved memory for the next piece, which clear() would give up.
        buffer_.resize(0);
    }

private:
    const DataProtection::Piece& out_;
    QByteArray buffer_;
};

// Base64 of a byte stream given in pieces, as `encodeBase64` writes it whole.
class Base64Writer {
public:
    explicit Base64Writer(PieceBuffer& out) : out_(out) {}
    void add(const unsigned char* bytes, qsizetype size) {
        // Completes a group begun by an earlier call. With 2 bytes carried and 5 arriving, one
        // fills the group, three form the next and one is carried.
        while (carried_ > 0 && carried_ < 3 && size > 0) {
            carry_[carried_++] = *bytes++;
            --size;
        }
        if (carried_ == 3) {
            encodeBase64(out_.room(4), carry_, 3);
            carried_ = 0;
        }
        while (size >= 3) {
            // 65536 groups make 262144 characters, exactly what room() can hold at once.
            const qsizetype groups = std::min<qsizetype>(size / 3, kPieceBytes / 4);
            encodeBase64(out_.room(groups * 4), bytes, groups * 3);
            bytes += groups * 3;
            size -= groups * 3;
        }
        while (size > 0) {
            carry_[carried_++] = *bytes++;
            --size;
        }
    }
    // Must come last: it may write padding, and no group may follow that.
    void finish() {
        if (carried_) encodeBase64(out_.room(4), carry_, carried_);
        carried_ = 0;
    }

private:
    PieceBuffer& out_;
    unsigned char carry_[3] = {};
    int carried_ = 0;
};

// Standard base64 with padding given in pieces, read as `decodeBase64` reads it whole.
class Base64Reader {
public:
    // `out` takes the decoded bytes in pieces.
    explicit Base64Reader(std::function<void(const unsigned char*, qsizetype)> out) : out_(std::move(out)) {
        decoded_.resize(kPieceBytes);
    }
    // Returns false from the first bad group on. Characters that do not complete a group wait in
    // carry_, so pieces may be cut anywhere.
    bool add(QByteArrayView text) {
        const auto* in = reinterpret_cast<const unsigned char*>(text.data());
        qsizetype size = text.size();
        while (size > 0 && !bad_) {
            if (carried_ > 0 || size < 4) {
                carry_[carried_++] = *in++;
                --size;
                if (carried_ == 4) {
                    carried_ = 0;
                    group(carry_, 1);
                }
                continue;
            }
            // Whole groups straight from the text; a group with padding ends the value.
            qsizetype groups = std::min<qsizetype>(size / 4, kPieceBytes / 3);
            // The bound above decodes to at most 262143 bytes, which fits decoded_. A run ending
            // in '=' gives up its last group, which then goes through carry_ by itself.
            if (in[groups * 4 - 1] == '=') --groups;
            if (groups > 0) {
                group(in, groups);
                in += groups * 4;
                size -= groups * 4;
            } else {
                carry_[carried_++] = *in++;
                --size;
            }
        }
        return !bad_;
    }
    bool finish() { return !bad_ && carried_ == 0; }

private:
    // Decodes one or more groups, of which only the last may be padded. Padding sets ended_, and
    // any group after that marks the text bad.
    void group(const unsigned char* in, qsizetype groups) {
        if (ended_) {
            bad_ = true;
            return;
        }
        const unsigned char* last = in + (groups - 1) * 4;
        const qsizetype padding = last[3] != '=' ? 0 : last[2] == '=' ? 2 : 1;
        const qsizetype whole = padding ? groups - 1 : groups;
        if (!decodeGroups(decoded_.data(), in, whole)) {
            bad_ = true;
            return;
        }
        qsizetype size = whole * 3;
        if (padding) {
            const auto& table = base64Values();
            const int a = table[last[0]], b = table[last[1]];
            const int c = padding == 1 ? table[last[2]] : 0;
            if (a < 0 || b < 0 || c < 0) {
                bad_ = true;
                return;
            }
            // "TWE=" gives 0x4D6100, of which the top two bytes, "Ma", are kept.
            const unsigned bits = (unsigned(a) << 18) | (unsigned(b) << 12) | (unsigned(c) << 6);
            decoded_[std::size_t(size++)] = static_cast<unsigned char>(bits >> 16);
            if (padding == 1) decoded_[std::size_t(size++)] = static_cast<unsigned char>(bits >> 8);
            ended_ = true;
        }
        out_(decoded_.data(), size);
    }

    std::function<void(const unsigned char*, qsizetype)> out_;
    std::vector<unsigned char> decoded_;
    unsigned char carry_[4] = {};
    int carried_ = 0;
    bool ended_ = false;
    bool bad_ = false;
};

#ifndef Q_OS_WIN
// XSalsa20 over a stream given in pieces, as one call over the whole would apply it: the
// key stream is taken in whole blocks of 64 bytes from the counter where the last piece
// stopped. The secret box puts 32 zero bytes in front of the text: their key stream is the
// one-time authentication key, and the text follows.
class XSalsaStream {
public:
    // Keeps a pointer and a reference, not copies: nonce and key must outlive the stream.
    XSalsaStream(const unsigned char* nonce, const Key& key) : nonce_(nonce), key_(key) {
        buffer_.resize(kPieceBytes);
    }
    // `out` gets the bytes xored, in pieces.
    template <class Out>
    void add(const unsigned char* bytes, qsizetype size, const Out& out) {
        while (size > 0) {
            // Gathers input until the buffer is full. Its 262144 bytes are 4096 whole blocks, so a
            // flush from here leaves the counter on a block boundary.
            const qsizetype n = std::min(size, kPieceBytes - filled_);
            std::memcpy(buffer_.data() + filled_, bytes, std::size_t(n));
            filled_ += n;
            bytes += n;
            size -= n;
            if (filled_ == kPieceBytes) flush(out);
        }
    }
    // A part block may be flushed only at the very end. The division drops its remainder: 100
    // bytes advance the counter by 1, and further input would use the second block's key stream
    // again.
    template <class Out>
    void flush(const Out& out) {
        if (!filled_) return;
        crypto_stream_xsalsa20_xor_ic(buffer_.data(), buffer_.data(),
                                      static_cast<unsigned long long>(filled_), nonce_, counter_,
                                      key_.data());
        counter_ += std::uint64_t(filled_ / 64);
        out(buffer_.data(), filled_);
        filled_ = 0;
    }
    // The buffer has held key stream or plain text.
    ~XSalsaStream() { sodium_memzero(buffer_.data(), buffer_.size()); }

private:
    const unsigned char* nonce_;
    const Key& key_;
    std::vector<unsigned char> buffer_;
    qsizetype filled_ = 0;
    std::uint64_t counter_ = 0;
};

// Splits the xored stream of the secret box into its authentication key (the first 32
// bytes) and the sealed text, which is authenticated as it goes by.
class BoxStream {
public:
    // The first 32 bytes, which may arrive over several calls, start the authenticator, and only
    // what follows reaches `text`. authenticate and tag must not be called before that.
    template <class Text>
    void take(const unsigned char* bytes, qsizetype size, const Text& text) {
        if (keyFilled_ < 32) {
            const qsizetype n = std::min<qsizetype>(32 - keyFilled_, size);
            std::memcpy(authKey_ + keyFilled_, bytes, std::size_t(n));
            keyFilled_ += n;
            bytes += n;
            size -= n;
            if (keyFilled_ == 32) crypto_onetimeauth_poly1305_init(&auth_, authKey_);
        }
        if (size > 0) text(bytes, size);
    }
    void authenticate(const unsigned char* sealed, qsizetype size) {
        crypto_onetimeauth_poly1305_update(&auth_, sealed, static_cast<unsigned long long>(size));
    }
    void tag(unsigned char* out) { crypto_onetimeauth_poly1305_final(&auth_, out); }
    ~BoxStream() {
        sodium_memzero(authKey_, sizeof authKey_);
        sodium_memzero(&auth_, sizeof auth_);
    }

private:
    unsigned char authKey_[32] = {};
    qsizetype keyFilled_ = 0;
    crypto_onetimeauth_poly1305_state auth_{};
};
#endif

}  // namespace

DataProtection::Patch DataProtection::protectPieces(const Pieces& plain, const Piece& write) const {
#ifdef Q_OS_WIN
    // The system call needs the text as one block, so the pieces are joined and the result is cut
    // up again. Nothing is left open, hence the empty patch.
    QByteArray whole;
    plain([&](QByteArrayView piece) { whole.append(piece); });
    const QByteArray text = protect(whole);
    whole = QByteArray();
    for (qsizetype at = 0; at < text.size(); at += kPieceBytes)
        write(QByteArrayView(text).sliced(at, std::min(kPieceBytes, text.size() - at)));
    return {};
#else
    static_assert(crypto_secretbox_NONCEBYTES == 24 && crypto_secretbox_MACBYTES == 16);
    const Key key = loadKey(keyFilePath_, true);
    unsigned char nonce[crypto_secretbox_NONCEBYTES];
    randombytes_buf(nonce, sizeof nonce);

    PieceBuffer out(write);
    out.append(ownMarker());
    // 24 bytes fill 32 characters without padding, so the tag starts on a group boundary and can
    // be encoded separately.
    encodeBase64(out.room(32), nonce, 24);
    // The tag and the first two sealed bytes make the next six groups; they are known last.
    const qsizetype patchAt = ownMarker().size() + 32;
    // Covers characters 47 to 70. The 16 bytes of the tag do not fill whole groups, but 18 do, so
    // the remaining text starts on a boundary too.
    out.append(QByteArray(24, 'A'));
    unsigned char head[18] = {};
    qsizetype headFilled = 0;
    Base64Writer base64(out);

    XSalsaStream stream(nonce, key);
    BoxStream box;
    const auto sealed = [&](const unsigned char* bytes, qsizetype size) {
        box.take(bytes, size, [&](const unsigned char* text, qsizetype n) {
            box.authenticate(text, n);
            // The two bytes may arrive in separate pieces. Once `head` has them, this is 0 and
            // everything goes to the encoder.
            const qsizetype toHead = std::min<qsizetype>(2 - headFilled, n);
            if (toHead > 0) {
                std::memcpy(head + 16 + headFilled, text, std::size_t(toHead));
                headFilled += toHead;
            }
            base64.add(text + std::max<qsizetype>(toHead, 0), n - std::max<qsizetype>(toHead, 0));
        });
    };
    static const unsigned char zeros[32] = {};
    // Has to precede the text, or the first 32 bytes of the text would be taken for the
    // authentication key and lost.
    stream.add(zeros, 32, sealed);
    plain([&](QByteArrayView piece) {
        stream.add(reinterpret_cast<const unsigned char*>(piece.data()), piece.size(), sealed);
    });
    // The order matters: the stream's remainder feeds the encoder, the encoder's carried bytes go
    // to the buffer, and the buffer goes to `write`.
    stream.flush(sealed);
    base64.finish();
    out.flush();

    box.tag(head);
    Patch patch{patchAt, QByteArray(24, Qt::Uninitialized)};
    // Short texts fill the 24 characters as well: an empty one encodes 16 bytes ending in "==", a
    // single byte makes 17 ending in "=".
    encodeBase64(patch.bytes.data(), head, 16 + headFilled);
    return patch;
#endif
}

void DataProtection::unprotectPieces(const Pieces& stored, const Piece& plain) const {
    const QString unreadable = QStringLiteral("Brelt could not open protected data saved on this device.");
    // The marker decides how the value is read; the first pass over the value finds it.
    QByteArray start;
    const qsizetype markerSize = std::max(kSodiumMarker.size(), kWindowsMarker.size());
    // Collects at most 15 bytes, the length of the longer marker, over however many pieces they
    // are spread.
    const auto readStart = [&](QByteArrayView piece) {
        if (start.size() < markerSize)
            start.append(piece.first(std::min(piece.size(), markerSize - start.size())));
    };
#ifdef Q_OS_WIN
    stored(readStart);
    if (!isProtected(start)) {
        stored(plain);
        return;
    }
    QByteArray whole;
    stored([&](QByteArrayView piece) { whole.append(piece); });
    const QByteArray text = unprotect(whole);
    whole = QByteArray();
    for (qsizetype at = 0; at < text.size(); at += kPieceBytes)
        plain(QByteArrayView(text).sliced(at, std::min(kPieceBytes, text.size() - at)));
#else
    const Key* key = nullptr;
    Key loaded{};
    unsigned char nonce[24] = {};
    unsigned char tag[16] = {};
    // Reads the sealed bytes that follow the marker: the nonce, the tag, then the sealed text,
    // handed to `text`.
    const auto readSealed = [&](const std::function<void(const unsigned char*, qsizetype)>& text) {
        qsizetype skipped = 0;
        qsizetype headFilled = 0;
        Base64Reader base64([&](const unsigned char* bytes, qsizetype size) {
            if (headFilled < 40) {
                const qsizetype n = std::min<qsizetype>(40 - headFilled, size);
                for (qsizetype i = 0; i < n; ++i) {
                    const qsizetype at = headFilled + i;
                    (at < 24 ? nonce[at] : tag[at - 24]) = bytes[i];
                }
                headFilled += n;
                bytes += n;
                size -= n;
                // Loads the key before `text` is first called, because that callback dereferences
                // it. The second pass finds it already set.
                if (headFilled == 40 && !key) {
                    try {
                        loaded = loadKey(keyFilePath_, false);
                    } catch (const BreltError&) {
                        throw FormatError(unreadable);
                    }
                    key = &loaded;
                }
            }
            if (size > 0) text(bytes, size);
        });
        bool good = true;
        stored([&](QByteArrayView piece) {
            // `stored` has no way to stop midway, so pieces after an error are ignored.
            if (!good) return;
            // The marker may be split over pieces, so it is dropped by count; its content is
            // checked before readSealed runs.
            if (skipped < ownMarker().size()) {
                const qsizetype n = std::min(ownMarker().size() - skipped, piece.size());
                skipped += n;
                piece = piece.sliced(n);
            }
            good = base64.add(piece);
        });
        if (!good || !base64.finish() || headFilled < 40) throw FormatError(unreadable);
    };

    stored(readStart);
    if (!isProtected(start)) {
        stored(plain);
        return;
    }
    if (!start.startsWith(ownMarker())) throw FormatError(unreadable);

    // First the whole value is authenticated, then opened: nothing unchecked is handed on.
    {
        std::optional<XSalsaStream> stream;
        BoxStream box;
        const auto sealed = [&](const unsigned char* bytes, qsizetype size) {
            // This pass decrypts no text: it needs only the 32 bytes of key stream that start the
            // authenticator.
            box.take(bytes, size, [&](const unsigned char*, qsizetype) {});
        };
        readSealed([&](const unsigned char* bytes, qsizetype size) {
            if (!stream) {
                stream.emplace(nonce, *key);
                static const unsigned char zeros[32] = {};
                stream->add(zeros, 32, sealed);
                stream->flush(sealed);
            }
            box.authenticate(bytes, size);
        });
        // With an empty text the callback above never ran, yet the tag still has to be checked, so
        // the authenticator is started here.
        if (!stream) {
            stream.emplace(nonce, *key);
            static const unsigned char zeros[32] = {};
            stream->add(zeros, 32, sealed);
            stream->flush(sealed);
        }
        unsigned char computed[16];
        box.tag(computed);
        // Compares in constant time, so the duration does not tell how many bytes matched.
        if (crypto_verify_16(computed, tag) != 0) throw FormatError(unreadable);
    }
    // A new stream starts at counter 0 again, which lines the key stream up with the text for the
    // second pass.
    XSalsaStream stream(nonce, *key);
    BoxStream box;
    // Each view points into the stream's buffer and holds only during the call. The leading 32
    // bytes are dropped, so a long text starts with a piece of 262112 bytes.
    const auto opened = [&](const unsigned char* bytes, qsizetype size) {
        box.take(bytes, size, [&](const unsigned char* text, qsizetype n) {
            plain(QByteArrayView(reinterpret_cast<const char*>(text), n));
        });
    };
    static const unsigned char zeros[32] = {};
    stream.add(zeros, 32, opened);
    readSealed([&](const unsigned char* bytes, qsizetype size) { stream.add(bytes, size, opened); });
    // Hands on the last, partly filled buffer; without it up to 262143 bytes at the end would be
    // missing.
    stream.flush(opened);
#endif
}
