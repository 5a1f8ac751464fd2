/*
 * Builds the archives in memory in one pass over the entries. Each entry's local header and
 * content go straight to the output, while its central directory record collects in a second
 * buffer that is appended afterwards, followed by the end record. Overrides change only what the
 * headers claim, never the bytes stored, which is how an archive can contradict itself. The .docx
 * helpers sit on top: text becomes a paragraph, a body becomes document XML, and that becomes a
 * package.
 */
#pragma once

// ZIP archives written byte by byte, so a test can declare sizes, flags and methods that no
// archiver would write, and .docx packages around a document body.

#include <QByteArray>
#include <QList>
#include <QString>

#include <zlib.h>

#include <optional>

namespace brelt::test {

struct ZipEntry {
    QByteArray name;
    QByteArray data;  // the uncompressed content
    // Decides how the content is really stored. With this true and method set to 0, the entry is
    // deflated but recorded as stored.
    bool deflate = true;
    std::optional<quint32> declaredSize{};  // in the central directory; the real size when unset
    std::optional<quint16> method{};        // the recorded method; 8 or 0 by `deflate` when unset
    quint16 flags = 0;
    QByteArray extra{};
    QByteArray comment{};
};

struct ZipLayout {
    QByteArray comment{};
    std::optional<quint16> entryCount{};  // the end record's total; the real count when unset
    quint16 diskNumber = 0;
    QByteArray trailing{};  // bytes after the end record
};

inline void putLe16(QByteArray& out, quint32 v) {
    // Writes only the low 16 bits, lowest byte first, so putLe32 turns 0x04034B50 into 50 4B 03
    // 04.
    out.append(char(v & 0xFF));
    out.append(char((v >> 8) & 0xFF));
}
inline void putLe32(QByteArray& out, quint32 v) {
    putLe16(out, v & 0xFFFF);
    putLe16(out, v >> 16);
}

inline QByteArray rawDeflate(const QByteArray& data) {
    z_stream stream{};
    // Negative window bits give a bare deflate stream without zlib's header and checksum, which is
    // the form ZIP entries hold.
    deflateInit2(&stream, Z_BEST_SPEED, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
    // deflateBound() gives room for the worst case, so a single call with Z_FINISH completes the
    // stream without a loop.
    QByteArray out(static_cast<qsizetype>(deflateBound(&stream, data.size())), Qt::Uninitialized);
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.constData()));
    stream.avail_in = static_cast<uInt>(data.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    deflate(&stream, Z_FINISH);
    // Cuts the buffer down to the bytes really written.
    out.resize(static_cast<qsizetype>(stream.total_out));
    deflateEnd(&stream);
    return out;
}

inline QByteArray buildZip(const QList<ZipEntry>& entries, const ZipLayout& layout = {}) {
    QByteArray out;
    QByteArray directory;
    for (const ZipEntry& entry : entries) {
        const QByteArray stored = entry.deflate ? rawDeflate(entry.data) : entry.data;
        // Taken over the uncompressed content, even when the declared size or method says
        // something else.
        const quint32 crc = crc32(0, reinterpret_cast<const Bytef*>(entry.data.constData()),
                                  static_cast<uInt>(entry.data.size()));
        const quint16 method = entry.method.value_or(entry.deflate ? 8 : 0);
        const quint32 declared = entry.declaredSize.value_or(static_cast<quint32>(entry.data.size()));
        // Noted before the local header is written, because the directory record must point at
        // that header's start.
        const quint32 offset = static_cast<quint32>(out.size());
        putLe32(out, 0x04034B50);
        putLe16(out, 20);
        putLe16(out, entry.flags);
        putLe16(out, method);
        putLe32(out, 0);
        putLe32(out, crc);
        putLe32(out, static_cast<quint32>(stored.size()));
        // The declared size goes into this local header as well as into the directory record.
        putLe32(out, declared);
        putLe16(out, static_cast<quint32>(entry.name.size()));
        // The local header carries no extra field; entry.extra appears only in the directory.
        putLe16(out, 0);
        out += entry.name;
        out += stored;

        putLe32(directory, 0x02014B50);
        putLe16(directory, 20);
        putLe16(directory, 20);
        putLe16(directory, entry.flags);
        putLe16(directory, method);
        putLe32(directory, 0);
        putLe32(directory, crc);
        putLe32(directory, static_cast<quint32>(stored.size()));
        putLe32(directory, declared);
        putLe16(directory, static_cast<quint32>(entry.name.size()));
        putLe16(directory, static_cast<quint32>(entry.extra.size()));
        putLe16(directory, static_cast<quint32>(entry.comment.size()));
        putLe16(directory, 0);
        putLe16(directory, 0);
        putLe32(directory, 0);
        putLe32(directory, offset);
        directory += entry.name;
        directory += entry.extra;
        directory += entry.comment;
    }
    const quint32 directoryOffset = static_cast<quint32>(out.size());
    out += directory;
    // With two entries and entryCount set to 5, the end record claims 5 while the directory still
    // holds two records.
    const quint16 count = layout.entryCount.value_or(static_cast<quint16>(entries.size()));
    putLe32(out, 0x06054B50);
    // Written twice: once for this disk and once for the disk where the directory starts.
    putLe16(out, layout.diskNumber);
    putLe16(out, layout.diskNumber);
    putLe16(out, count);
    putLe16(out, count);
    putLe32(out, static_cast<quint32>(directory.size()));
    putLe32(out, directoryOffset);
    putLe16(out, static_cast<quint32>(layout.comment.size()));
    out += layout.comment;
    // Not counted in the comment length above, so these bytes lie beyond the archive's recorded
    // end.
    out += layout.trailing;
    return out;
}

// The body goes in as it is, so it must already be well-formed XML.
inline QByteArray documentXml(const QString& body) {
    return QStringLiteral(
               "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
               "<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\">"
               "<w:body>%1</w:body></w:document>")
        .arg(body)
        .toUtf8();
}

// A .docx package whose word/document.xml is the given bytes.
inline QByteArray docxPackage(const QByteArray& documentXmlBytes) {
    return buildZip({
        {"[Content_Types].xml", "<?xml version=\"1.0\"?><Types/>"},
        {"word/document.xml", documentXmlBytes},
    });
}

inline QByteArray docxWithBody(const QString& body) { return docxPackage(documentXml(body)); }

inline QString paragraph(const QString& text) {
    // The text is not escaped, so a caller has to write & and < as entities.
    return QStringLiteral("<w:p><w:r><w:t>%1</w:t></w:r></w:p>").arg(text);
}

}  // namespace brelt::test
