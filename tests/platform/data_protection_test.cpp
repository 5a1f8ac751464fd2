#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

#include <stdexcept>
#include <string>

#include "platform/data_protection.h"
#include "records/errors.h"
#include "support/temp_app_data.h"

namespace {

QString keyPath(const char* name = "store.key") { return brelt::test::appDataDir() + "/prefs/" + name; }

TEST(DataProtection, RoundTripsAndNeverStoresThePlainText) {
    DataProtection protection(keyPath());
    const QByteArray secret = R"({"personalCodeToken":"abc123","name":"Zoë"})";
    const QByteArray sealed = protection.protect(secret);
    EXPECT_TRUE(DataProtection::isProtected(sealed));
    EXPECT_FALSE(sealed.contains("abc123"));
    EXPECT_EQ(protection.unprotect(sealed), secret);
    // A fresh nonce each time: the same text never seals to the same bytes.
    EXPECT_NE(protection.protect(secret), sealed);
}

// Sealing in place gives the same form as sealing a copy: it opens to the text and has the
// same length, for empty, short and multi-megabyte texts (those go through the parallel
// encoding).
TEST(DataProtection, SealingInPlaceGivesTheSameForm) {
    DataProtection protection(keyPath());
    for (const qsizetype size : {0, 1, 2, 3, 40, 3 * 1024 * 1024 + 1}) {
        QByteArray plain(size, Qt::Uninitialized);
        for (qsizetype i = 0; i < size; ++i) plain[i] = char('a' + i % 26);
        std::string buffer(DataProtection::kInPlaceHeadroom, '\0');
        buffer.append(plain.constData(), std::size_t(size));
        const QByteArray sealed = protection.protectInPlace(std::move(buffer));
        EXPECT_TRUE(DataProtection::isProtected(sealed)) << size;
        EXPECT_EQ(sealed.size(), protection.protect(plain).size()) << size;
        EXPECT_EQ(protection.unprotect(sealed), plain) << size;
    }
    EXPECT_THROW(protection.protectInPlace(std::string(DataProtection::kInPlaceHeadroom - 1, '\0')),
                 std::invalid_argument);
}

TEST(DataProtection, KeyIsCreatedOnFirstUseBesideTheStoreAndPrivate) {
    DataProtection protection(keyPath());
    EXPECT_FALSE(QFileInfo::exists(keyPath()));
    protection.protect("x");
    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(keyPath()).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_EQ(info.st_size, 32);
    // A second handle on the same key file opens what the first sealed.
    EXPECT_EQ(DataProtection(keyPath()).unprotect(protection.protect("again")), QByteArray("again"));
}

TEST(DataProtection, PlainValuesFromOlderVersionsAreReadAsTheyAre) {
    DataProtection protection(keyPath());
    for (const QByteArray& plain : {QByteArray(R"({"jobs":[]})"), QByteArray("token-1234"), QByteArray()})
        EXPECT_EQ(protection.unprotect(plain), plain);
    EXPECT_FALSE(QFileInfo::exists(keyPath()));  // reading plain values needs no key
}

TEST(DataProtection, DamagedOrForeignValuesFailAsFormatErrors) {
    DataProtection protection(keyPath());
    QByteArray sealed = protection.protect("secret value");
    const QByteArray marker = sealed.left(sealed.indexOf(':', sealed.indexOf(':') + 1) + 1);
    QByteArray bytes = QByteArray::fromBase64(sealed.mid(marker.size()));
    bytes[bytes.size() - 1] = char(bytes[bytes.size() - 1] ^ 0x01);
    const QByteArray tampered = marker + bytes.toBase64();
    const QByteArray other = DataProtection(keyPath("other.key")).protect("secret value");
    for (const QByteArray& bad : {tampered, marker + "not base64!", marker + "AAAA", other})
        EXPECT_THROW(protection.unprotect(bad), FormatError) << bad.left(40).toStdString();
}

}  // namespace

namespace {

TEST(DataProtection, LargeValuesRoundTrip) {
    DataProtection protection(keyPath());
    QByteArray large;
    for (int i = 0; i < 3'000'001; ++i) large.append(char('a' + i % 23));
    EXPECT_EQ(protection.unprotect(protection.protect(large)), large);
    // Every padding of the text form, and the empty value.
    for (int size = 0; size < 6; ++size) {
        const QByteArray small = large.left(size);
        EXPECT_EQ(protection.unprotect(protection.protect(small)), small) << size;
    }
}

}  // namespace

namespace {

// The text given in pieces of `size` bytes.
DataProtection::Pieces piecesOf(const QByteArray& text, qsizetype size) {
    return [text, size](const DataProtection::Piece& piece) {
        for (qsizetype at = 0; at < text.size(); at += size)
            piece(QByteArrayView(text).sliced(at, std::min(size, text.size() - at)));
    };
}

QByteArray protectedInPieces(const DataProtection& protection, const QByteArray& plain, qsizetype pieceSize) {
    QByteArray written;
    const DataProtection::Patch patch = protection.protectPieces(
        piecesOf(plain, pieceSize), [&](QByteArrayView bytes) { written.append(bytes); });
    written.replace(patch.at, patch.bytes.size(), patch.bytes);
    return written;
}

QByteArray unprotectedInPieces(const DataProtection& protection, const QByteArray& stored,
                               qsizetype pieceSize) {
    QByteArray plain;
    protection.unprotectPieces(piecesOf(stored, pieceSize),
                               [&](QByteArrayView bytes) { plain.append(bytes); });
    return plain;
}

// Sealed piece by piece, a text has the form a whole seal gives: the whole-value reader
// opens it, and the piece reader opens what the whole seal wrote. Sizes cross the block,
// group and buffer boundaries of both.
TEST(DataProtection, ProtectingInPiecesGivesTheSameForm) {
    DataProtection protection(keyPath());
    QByteArray large;
    for (int i = 0; i < 600'007; ++i) large.append(char('a' + (i * 7) % 26));
    for (const qsizetype size : {0, 1, 2, 3, 4, 31, 32, 33, 63, 64, 65, 262'144 - 32, 262'145, 600'007})
        for (const qsizetype pieceSize : {1, 5, 64, 1 << 20}) {
            if (pieceSize == 1 && size > 70) continue;
            const QByteArray plain = large.left(size);
            const QByteArray sealed = protectedInPieces(protection, plain, pieceSize);
            EXPECT_EQ(sealed.size(), protection.protect(plain).size()) << size;
            EXPECT_EQ(sealed.size(), DataProtection::protectedSize(size)) << size;
            EXPECT_EQ(protection.unprotect(sealed), plain) << size << " " << pieceSize;
            EXPECT_EQ(unprotectedInPieces(protection, protection.protect(plain), pieceSize), plain)
                << size << " " << pieceSize;
        }
    // Plain values from older versions pass through.
    EXPECT_EQ(unprotectedInPieces(protection, R"({"jobs":[]})", 3), QByteArray(R"({"jobs":[]})"));
}

// A damaged value fails before any of its text is handed on.
TEST(DataProtection, DamagedValuesReadInPiecesHandNothingOn) {
    DataProtection protection(keyPath());
    QByteArray plain(300'000, 'x');
    const QByteArray sealed = protection.protect(plain);
    const QByteArray marker = sealed.left(sealed.indexOf(':', sealed.indexOf(':') + 1) + 1);
    QByteArray bytes = QByteArray::fromBase64(sealed.mid(marker.size()));
    bytes[bytes.size() / 2] = char(bytes[bytes.size() / 2] ^ 0x01);
    const QByteArray other = DataProtection(keyPath("other.key")).protect(plain);
    for (const QByteArray& bad : {marker + bytes.toBase64(), sealed.left(sealed.size() - 4), sealed + "AAAA",
                                  marker + "AA=A" + sealed.mid(marker.size() + 4), marker + "AAAA", other,
                                  QByteArray("brelt-dpapi:1:AAAA")}) {
        qsizetype handed = 0;
        EXPECT_THROW(
            protection.unprotectPieces(piecesOf(bad, 4096), [&](QByteArrayView b) { handed += b.size(); }),
            FormatError);
        EXPECT_EQ(handed, 0);
    }
}

}  // namespace
