#pragma once

// Per-user protection of secrets at rest (the workspace snapshot and the session token).
// On Windows the operating system's user-bound protection is used. Elsewhere the value is
// sealed with an authenticated secret-key box whose random 32-byte key lives in a file of
// its own, readable by the user only, beside the preference file (never inside it).
//
// A protected value is text that begins with a marker naming the method, followed by the
// sealed bytes in base64. Anything without a marker is a plain value from an older version
// and is returned as it is.

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <functional>
#include <string>

class DataProtection {
public:
    // `keyFilePath` is where the key is kept (created on first use); unused on Windows.
    explicit DataProtection(QString keyFilePath);

    // The protected form of `plain` (ASCII text). Throws FileSystemError when the key cannot
    // be created or read, or sealing fails; nothing is ever returned unprotected.
    QByteArray protect(QByteArrayView plain) const;
    // The bytes `protectInPlace` needs free in front of the text.
    static constexpr std::size_t kInPlaceHeadroom = 40;
    // As `protect`, for the text that follows `kInPlaceHeadroom` spare bytes in `buffer`: it is
    // sealed where it stands instead of in a copy (the snapshot is large), and the buffer is
    // released once the protected form is made.
    QByteArray protectInPlace(std::string&& buffer) const;

    // The plain bytes of a stored value (UTF-8 text): unsealed when it carries a marker, else
    // the value unchanged. Throws FormatError when a marked value cannot be opened (damaged,
    // or sealed with another key).
    QByteArray unprotect(const QByteArray& stored) const;

    // A text given in consecutive pieces: calls its argument with each piece, in order. It may
    // be called more than once and gives the same pieces each time.
    using Piece = std::function<void(QByteArrayView)>;
    using Pieces = std::function<void(const Piece&)>;
    // The bytes to write over a part of the protected form once all of it has been written.
    struct Patch {
        qsizetype at = 0;
        QByteArray bytes;
    };
    // The protected form of the text in `plain`, as `protect` makes it, handed to `write` in
    // pieces, so neither the text nor its protected form is ever held whole. Some bytes of the
    // form are known only at its end: they are written as placeholders and the returned patch
    // gives them. Throws as `protect`.
    Patch protectPieces(const Pieces& plain, const Piece& write) const;
    // As `unprotect`, for a stored value given in pieces: the plain text is handed to `plain`
    // in pieces, and only once the whole value has been checked, so nothing of a damaged value
    // is ever handed on.
    void unprotectPieces(const Pieces& stored, const Piece& plain) const;

    // The length of the protected form of a text of `plainSize` bytes.
    static qint64 protectedSize(qint64 plainSize);

    // Whether a stored value is in the protected form.
    static bool isProtected(QByteArrayView stored);

    const QString& keyFilePath() const { return keyFilePath_; }

private:
    QString keyFilePath_;
};
