// Writes the guide and the workbook of every learning path as PDF files into the folder
// given as the only argument; the build ships them inside the app.

#include "training/training_catalogue.h"
#include "training/training_documents.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QHashSeed>
#include <QSaveFile>

#include <cstdio>

namespace {

bool write(const QString& path, const QByteArray& bytes) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    // The PDF writer lists the fonts in hash order; a fixed seed fixes the bytes.
    QHashSeed::setDeterministicGlobalSeed();
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <output folder>\n", argv[0]);
        return 2;
    }
    const QDir folder(QString::fromLocal8Bit(argv[1]));
    if (!QDir().mkpath(folder.path())) return 1;
    for (const TrainingPath& path : trainingCatalogue()) {
        const QString guide = folder.filePath(path.id + QStringLiteral("-guide.pdf"));
        const QString workbook = folder.filePath(path.id + QStringLiteral("-workbook.pdf"));
        if (!write(guide, trainingPdf(trainingGuideHtml(path),
                                      path.title + QStringLiteral(" · Learning & course guide"))))
            return 1;
        if (!write(workbook, trainingPdf(trainingWorkbookHtml(path),
                                         path.title + QStringLiteral(" · Practice workbook"))))
            return 1;
    }
    return 0;
}
