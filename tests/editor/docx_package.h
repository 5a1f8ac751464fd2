#pragma once

// Opens a .docx package the way a reader would: every entry unzipped in order, every XML
// part parsed, every relationship id resolved and every media extension typed. A package
// that breaks any of these fails the running test.

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QStringList>

namespace brelt::test {

struct DocxPackage {
    QStringList names;  // in ZIP order
    QMap<QString, QByteArray> parts;
    QString text(const QString& name) const { return QString::fromUtf8(parts.value(name)); }
    QString document() const { return text(QStringLiteral("word/document.xml")); }
};

// Adds a gtest failure for every fault it finds.
DocxPackage openDocxPackage(const QByteArray& bytes);

// The number of times `needle` occurs in `haystack`.
int occurrences(const QString& haystack, const QString& needle);

}  // namespace brelt::test

#include <ostream>

// Readable QString values in test failures.
inline void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }
