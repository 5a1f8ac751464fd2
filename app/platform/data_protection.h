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

    // Whether a stored value is in the protected form.
    static bool isProtected(QByteArrayView stored);

    const QString& keyFilePath() const { return keyFilePath_; }

private:
    QString keyFilePath_;
};
