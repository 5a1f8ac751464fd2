/*
 * Unpacks a DOCX package held in memory and checks that its parts agree with each other, reporting
 * problems as test failures. openDocxPackage first reads each ZIP entry, then checks names and
 * order, and then has parseXml collect elements and relationship ids from the fixed parts. The
 * last checks compare those facts across parts: ids against relationships, targets against
 * entries, and media extensions against content types. The package is returned even after
 * failures, so a caller can go on with its own checks.
 */
#include "docx_package.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QRegularExpression>
#include <QSet>
#include <QXmlStreamReader>

#include <quazip.h>
#include <quazipfile.h>

namespace brelt::test {

namespace {

// Ids that each part refers to through r:id or r:embed, with the element names seen.
struct XmlFacts {
    QSet<QString> referencedIds;
    // Qualified names with their attributes, in document order, so the prefix is part of the name.
    QList<QPair<QString, QXmlStreamAttributes>> elements;
};

XmlFacts parseXml(const QString& name, const QByteArray& bytes) {
    XmlFacts facts;
    QXmlStreamReader reader(bytes);
    while (!reader.atEnd()) {
        reader.readNext();
        if (reader.isStartElement()) {
            facts.elements.append({reader.qualifiedName().toString(), reader.attributes()});
            // Attributes are recognised by namespace and not by prefix, so the check does not
            // depend on the part using "r:".
            for (const auto& attribute : reader.attributes())
                if (attribute.namespaceUri() ==
                    u"http://schemas.openxmlformats.org/officeDocument/2006/relationships")
                    facts.referencedIds.insert(attribute.value().toString());
        }
        if (reader.isDTD() || reader.isEntityReference())
            ADD_FAILURE() << name.toStdString() << " declares a DTD";
    }
    // The loop also ends when the reader meets an error, so only this test tells a complete part
    // from a broken one.
    if (reader.hasError())
        ADD_FAILURE() << name.toStdString()
                      << " is not well-formed XML: " << reader.errorString().toStdString() << " at line "
                      << reader.lineNumber() << " column " << reader.columnNumber();
    return facts;
}

}  // namespace

// QString counts overlapping matches too, so "aa" occurs twice in "aaa".
int occurrences(const QString& haystack, const QString& needle) {
    return static_cast<int>(haystack.count(needle));
}

DocxPackage openDocxPackage(const QByteArray& bytes) {
    DocxPackage package;
    // QBuffer needs an array it may modify, and this copy has to live as long as the archive reads
    // from it.
    QByteArray copy = bytes;
    QBuffer buffer(&copy);
    QuaZip zip(&buffer);
    if (!zip.open(QuaZip::mdUnzip)) {
        ADD_FAILURE() << "the package is not a ZIP file";
        return package;
    }
    for (bool more = zip.goToFirstFile(); more; more = zip.goToNextFile()) {
        QuaZipFileInfo64 info;
        zip.getCurrentFileInfo(&info);
        // Method 8 is deflate in the ZIP format.
        EXPECT_EQ(info.method, 8) << info.name.toStdString() << " is not deflated";
        QuaZipFile entry(&zip);
        if (!entry.open(QIODevice::ReadOnly)) {
            ADD_FAILURE() << "cannot open entry " << info.name.toStdString();
            // The skipped entry is missing from names and parts, so a fixed part that cannot be
            // opened also fails the order check below.
            continue;
        }
        const QByteArray content = entry.readAll();
        entry.close();
        // The checksum result is known only after the entry has been read to its end and closed,
        // so this comes after close.
        EXPECT_EQ(entry.getZipError(), 0) << info.name.toStdString() << " has a bad checksum";
        package.names << info.name;
        package.parts.insert(info.name, content);
    }
    zip.close();

    // The fixed parts follow the media, in this order.
    const QStringList fixed = {"word/document.xml", "word/header.xml",    "word/footer.xml",
                               "word/styles.xml",   "word/numbering.xml", "word/_rels/document.xml.rels",
                               "_rels/.rels",       "[Content_Types].xml"};
    // Whatever precedes the eight fixed parts must be media: ten entries leave two pictures, at
    // positions 0 and 1.
    const qsizetype media = package.names.size() - fixed.size();
    EXPECT_GE(media, 0);
    if (media < 0) return package;
    EXPECT_EQ(package.names.mid(media), fixed);
    static const QRegularExpression mediaName(QStringLiteral("^word/media/image(\\d+)\\.(png|jpeg)$"));
    QSet<QString> mediaExtensions;
    for (qsizetype i = 0; i < media; ++i) {
        const auto m = mediaName.match(package.names[i]);
        EXPECT_TRUE(m.hasMatch()) << package.names[i].toStdString();
        // Numbers start at 1 and have no gaps, so the entry at position 0 must be image1.
        EXPECT_EQ(m.captured(1).toInt(), i + 1) << "pictures are numbered in document order";
        mediaExtensions.insert(m.captured(2));
    }

    QMap<QString, XmlFacts> facts;
    for (const QString& name : fixed) {
        const QByteArray& part = package.parts[name];
        // Of the fixed parts, only the main document starts with an XML declaration.
        EXPECT_EQ(part.startsWith("<?xml"), name == u"word/document.xml") << name.toStdString();
        facts.insert(name, parseXml(name, part));
    }

    // Every id the document refers to is a relationship whose target is in the package.
    QSet<QString> relationshipIds;
    for (const auto& [element, attributes] : facts["word/_rels/document.xml.rels"].elements) {
        if (element != u"Relationship") continue;
        const QString id = attributes.value("Id").toString();
        EXPECT_FALSE(relationshipIds.contains(id)) << "duplicate id " << id.toStdString();
        relationshipIds.insert(id);
        // External targets, such as web links, are addresses and not parts of the package.
        if (attributes.value("TargetMode") == u"External") continue;
        // Targets are relative to the word folder, so "media/image1.png" is looked up as
        // "word/media/image1.png".
        EXPECT_TRUE(package.parts.contains("word/" + attributes.value("Target").toString()))
            << "missing target " << attributes.value("Target").toString().toStdString();
    }
    for (const QString& id : facts["word/document.xml"].referencedIds)
        EXPECT_TRUE(relationshipIds.contains(id)) << "unresolved relationship id " << id.toStdString();
    EXPECT_TRUE(package.parts.contains("word/document.xml"));

    // Every media extension has a content type, and only used ones are listed.
    QSet<QString> typed;
    for (const auto& [element, attributes] : facts["[Content_Types].xml"].elements)
        if (element == u"Default") typed.insert(attributes.value("Extension").toString());
    for (const QString& ext : mediaExtensions)
        EXPECT_TRUE(typed.contains(ext)) << "untyped media ." << ext.toStdString();
    // Equality also rejects surplus entries: a package with only PNG pictures must list exactly
    // png, rels and xml.
    EXPECT_EQ(typed, mediaExtensions + QSet<QString>({"rels", "xml"}));
    return package;
}

}  // namespace brelt::test
