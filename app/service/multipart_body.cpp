/*
 * Presents a multipart form as one random-access device made of three stretches: a prepared head,
 * the file on disk and a prepared closing. The constructor builds the text parts, open fixes the
 * file's length, and readData maps the device position to whichever stretch it falls in. The total
 * size is right only after open, because the file's length counts as zero until then.
 */
#include "service/multipart_body.h"

#include <algorithm>
#include <cstring>

namespace {
const QByteArray kCrlf = QByteArrayLiteral("\r\n");
}

QString MultipartFileBody::announcedFileName(const QString& fileName) {
    QString name = fileName;
    for (QChar& c : name) {
        // These characters would end the quoted name or the header line early.
        if (c == QLatin1Char('\r') || c == QLatin1Char('\n') || c == QLatin1Char('"')) c = QLatin1Char('_');
    }
    return name;
}

MultipartFileBody::MultipartFileBody(const QByteArray& boundary, const QList<QPair<QString, QString>>& fields,
                                     const QString& filePath, const QString& fileName, QObject* parent)
    : QIODevice(parent), boundary_(boundary), file_(filePath) {
    for (const auto& [key, value] : fields) {
        head_ += "--" + boundary_ + kCrlf;
        head_ += "Content-Disposition: form-data; name=\"" + key.toUtf8() + "\"" + kCrlf;
        head_ += kCrlf;
        head_ += value.toUtf8() + kCrlf;
    }
    head_ += "--" + boundary_ + kCrlf;
    head_ += "Content-Disposition: form-data; name=\"file\"; filename=\"" +
             announcedFileName(fileName).toUtf8() + "\"" + kCrlf;
    head_ += "Content-Type: application/octet-stream" + kCrlf;
    head_ += kCrlf;
    // The leading line break belongs to the closing boundary, not to the file, so the file's bytes
    // arrive without an extra ending.
    tail_ = kCrlf + "--" + boundary_ + "--" + kCrlf;
}

QByteArray MultipartFileBody::contentType() const { return "multipart/form-data; boundary=" + boundary_; }

bool MultipartFileBody::open(OpenMode mode) {
    // The comparison is exact: ReadOnly combined with another flag, such as Text, is refused too.
    if (mode != ReadOnly) return false;
    if (!file_.open(QIODevice::ReadOnly)) return false;
    // Taken once, so the announced length stays put; bytes appended to the file later are not
    // sent.
    fileSize_ = file_.size();
    return QIODevice::open(mode);
}

void MultipartFileBody::close() {
    file_.close();
    QIODevice::close();
}

qint64 MultipartFileBody::size() const { return head_.size() + fileSize_ + tail_.size(); }

bool MultipartFileBody::seek(qint64 position) {
    if (position < 0 || position > size()) return false;
    // Moves only the device position; readData brings the file to the matching offset when it next
    // needs it.
    return QIODevice::seek(position);
}

bool MultipartFileBody::atEnd() const { return pos() >= size(); }

qint64 MultipartFileBody::readData(char* data, qint64 maxSize) {
    qint64 position = pos();
    qint64 written = 0;
    // One call can cross stretches. With a head of 200 bytes, a file of 1000 and a closing of 40,
    // a read of 100 at position 1190 takes 10 file bytes, then the 40 closing bytes, and returns
    // 50.
    while (written < maxSize && position < size()) {
        if (position < head_.size()) {
            const qint64 n = std::min<qint64>(maxSize - written, head_.size() - position);
            std::memcpy(data + written, head_.constData() + position, size_t(n));
            written += n;
            position += n;
        } else if (position < head_.size() + fileSize_) {
            const qint64 offset = position - head_.size();
            // Bytes already copied are handed over as a short read; the failure then shows as -1
            // on a later call that starts at the same spot.
            if (file_.pos() != offset && !file_.seek(offset)) return written > 0 ? written : -1;
            const qint64 n =
                file_.read(data + written, std::min<qint64>(maxSize - written, fileSize_ - offset));
            // The file shrank or failed while it was being sent: the body can no longer
            // match the length that was announced.
            if (n <= 0) return written > 0 ? written : -1;
            written += n;
            position += n;
        } else {
            const qint64 offset = position - head_.size() - fileSize_;
            const qint64 n = std::min<qint64>(maxSize - written, tail_.size() - offset);
            std::memcpy(data + written, tail_.constData() + offset, size_t(n));
            written += n;
            position += n;
        }
    }
    return written;
}
