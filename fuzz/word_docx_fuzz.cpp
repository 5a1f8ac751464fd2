// Feeds fuzzed editor HTML to the .docx writer and stops on any failure that is not one of
// its sentences. The input is one page; a first line that starts with "{" is the document
// map (its settings) instead, and a form feed starts a further page.

#include "documents/word_docx.h"
#include "records/errors.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QStringList>

#include <cstdio>
#include <cstdlib>
#include <exception>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    static QCoreApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    QByteArray input(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    boost::json::object map;
    if (input.startsWith('{')) {
        const qsizetype end = input.indexOf('\n');
        boost::system::error_code error;
        boost::json::value value =
            boost::json::parse(input.left(end < 0 ? input.size() : end).toStdString(), error);
        if (!error && value.is_object()) map = value.as_object();
        input = end < 0 ? QByteArray() : input.mid(end + 1);
    }
    const QStringList pages = QString::fromUtf8(input).split(QChar(u'\f'));
    try {
        const QByteArray package = buildWordDocumentNow(map, pages);
        if (!package.startsWith("PK")) {
            std::fprintf(stderr, "the package is not a ZIP file\n");
            std::abort();
        }
    } catch (const FormatError&) {
        // Invalid settings or pictures: the build fails with its sentence, as it should.
    } catch (const std::exception& error) {
        std::fprintf(stderr, "unexpected failure: %s\n", error.what());
        std::abort();
    }
    return 0;
}
