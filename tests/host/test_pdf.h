/*
 * Builds PDF documents in memory and saves them for tests that need a real file to open. makePdf
 * appends numbered objects while noting where each one starts, then writes the cross-reference
 * table from those offsets, so objects must be added in the order of the numbers that refer to
 * them. The write functions return the path, or a null string if the file cannot be opened.
 */
#pragma once

// Writes small but real PDF files: one page per size (in points), each page drawn with a few
// filled shapes so it is not blank.

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QSizeF>
#include <QString>

namespace brelt::test {

// Object 1 is the catalog and 2 the page tree; page i is object 3 + 2i and its content 4 + 2i. Two
// pages therefore use 3 and 5, with contents 4 and 6.
inline QByteArray makePdf(const QList<QSizeF>& pages) {
    QByteArray pdf = "%PDF-1.4\n";
    QList<qsizetype> offsets;
    auto object = [&](const QByteArray& body) {
        // The offset must be taken before the text is appended, and the new list size then serves
        // as the one-based object number.
        offsets << pdf.size();
        pdf += QByteArray::number(offsets.size()) + " 0 obj\n" + body + "\nendobj\n";
    };
    QByteArray kids;
    for (qsizetype i = 0; i < pages.size(); ++i) kids += QByteArray::number(3 + 2 * i) + " 0 R ";
    object("<< /Type /Catalog /Pages 2 0 R >>");
    object("<< /Type /Pages /Kids [" + kids + "] /Count " + QByteArray::number(pages.size()) + " >>");
    for (qsizetype i = 0; i < pages.size(); ++i) {
        const QByteArray w = QByteArray::number(pages[i].width(), 'f', 2);
        const QByteArray h = QByteArray::number(pages[i].height(), 'f', 2);
        object("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 " + w + " " + h + "] /Contents " +
               QByteArray::number(4 + 2 * i) + " 0 R >>");
        QByteArray content;
        // Bands start every twelfth of the height and are half that tall. On a 792-point page they
        // are 33 points high with gaps of 33, the last gap at the top edge.
        for (int band = 0; band < 12; ++band) {
            const double y = pages[i].height() * band / 12.0;
            content += QByteArray::number(0.1 + band * 0.07, 'f', 2) + " 0.4 0.7 rg 0 " +
                       QByteArray::number(y, 'f', 2) + " " + w + " " +
                       QByteArray::number(pages[i].height() / 24.0, 'f', 2) + " re f\n";
        }
        content += "0 0 0 RG 2 w 0 0 m " + w + " " + h + " l S\n";
        object("<< /Length " + QByteArray::number(content.size()) + " >>\nstream\n" + content + "endstream");
    }
    const qsizetype xref = pdf.size();
    // The count is one more than the objects because entry 0 heads the free list. Each entry must
    // be 20 bytes long, hence the blank before the newline.
    pdf += "xref\n0 " + QByteArray::number(offsets.size() + 1) + "\n0000000000 65535 f \n";
    for (qsizetype offset : offsets)
        pdf += QByteArray::number(offset).rightJustified(10, '0') + " 00000 n \n";
    pdf += "trailer\n<< /Size " + QByteArray::number(offsets.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
           QByteArray::number(xref) + "\n%%EOF\n";
    return pdf;
}

// 238 bytes whose page tree lists itself as its only kid: the PDF library spins on it for
// good, inside its load, holding its lock.
inline QByteArray cyclicPdf() {
    QByteArray pdf = "%PDF-1.4\n";
    // Offsets are noted here too, so the table is correct and the loop in the page tree is the
    // only oddity.
    const qsizetype catalog = pdf.size();
    pdf += "1 0 obj\n<< /Type /Catalog /Pages 2 0 R >>\nendobj\n";
    const qsizetype pages = pdf.size();
    pdf += "2 0 obj\n<< /Type /Pages /Kids [2 0 R] /Count 1 >>\nendobj\n";
    const qsizetype xref = pdf.size();
    pdf += "xref\n0 3\n0000000000 65535 f \n" + QByteArray::number(catalog).rightJustified(10, '0') +
           " 00000 n \n" + QByteArray::number(pages).rightJustified(10, '0') +
           " 00000 n \ntrailer\n<< /Size 3 /Root 1 0 R >>\nstartxref\n" + QByteArray::number(xref) +
           "\n%%EOF\n";
    return pdf;
}

inline QString writeCyclicPdf(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return {};
    file.write(cyclicPdf());
    return path;
}

inline QString writePdf(const QString& path, const QList<QSizeF>& pages) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return {};
    file.write(makePdf(pages));
    return path;
}

}  // namespace brelt::test
