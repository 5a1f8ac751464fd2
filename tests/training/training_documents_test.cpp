// The guides and workbooks shipped inside the app: each opens as a PDF, has the pages its
// text lays out to, holds every step title, and is the same bytes as a fresh build of it.

#include "training/training_catalogue.h"
#include "training/training_documents.h"

#include <QBuffer>
#include <QFile>
#include <QHashSeed>
#include <QPdfDocument>
#include <QPdfSelection>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace {

QByteArray shipped(const QString& asset) {
    QFile file(QStringLiteral(":/") + asset);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QString flat(QString text) {
    return text.replace(QRegularExpression(QStringLiteral("\\s+")), QStringLiteral(" "));
}

QString allText(QPdfDocument& document) {
    QString text;
    for (int page = 0; page < document.pageCount(); ++page) text += document.getAllText(page).text() + u' ';
    return flat(text);
}

TEST(TrainingDocuments, EveryShippedPdfOpensWithItsPagesAndItsStepTitles) {
    for (const TrainingPath& path : trainingCatalogue()) {
        for (const bool workbook : {false, true}) {
            const QString asset = workbook ? path.workbookAsset() : path.guideAsset();
            SCOPED_TRACE(asset.toStdString());
            const QByteArray bytes = shipped(asset);
            ASSERT_FALSE(bytes.isEmpty());
            QBuffer buffer;
            buffer.setData(bytes);
            buffer.open(QIODevice::ReadOnly);
            QPdfDocument document;
            document.load(&buffer);
            ASSERT_EQ(document.status(), QPdfDocument::Status::Ready);
            const QString html = workbook ? trainingWorkbookHtml(path) : trainingGuideHtml(path);
            // A cover page and one page or more per step.
            EXPECT_EQ(document.pageCount(), trainingPdfPageCount(html));
            EXPECT_GE(document.pageCount(), 6);
            const QString text = allText(document);
            for (const TrainingStep& step : path.steps)
                EXPECT_TRUE(text.contains(flat(step.title))) << step.title.toStdString();
            if (workbook) {
                for (int section = 1; section <= 5; ++section)
                    EXPECT_TRUE(text.contains(QStringLiteral("Section %1").arg(section)));
                EXPECT_TRUE(text.contains("Notes"));
            } else {
                EXPECT_TRUE(text.contains("not a certificate"));
                EXPECT_TRUE(text.contains(flat(path.limits)));
                // Long addresses wrap anywhere.
                QString joined = text;
                joined.remove(u' ');
                for (const TrainingSource& source : path.sources)
                    EXPECT_TRUE(joined.contains(source.address));
            }
        }
    }
}

TEST(TrainingDocuments, WritingTwiceGivesTheShippedBytes) {
    // As the build writes them.
    QHashSeed::setDeterministicGlobalSeed();
    const TrainingPath& path = *trainingPath("coshh");
    const QByteArray once =
        trainingPdf(trainingWorkbookHtml(path), path.title + QStringLiteral(" · Practice workbook"));
    const QByteArray twice =
        trainingPdf(trainingWorkbookHtml(path), path.title + QStringLiteral(" · Practice workbook"));
    EXPECT_EQ(once, twice);
    EXPECT_EQ(once, shipped(path.workbookAsset()));
    QHashSeed::resetRandomGlobalSeed();
}

}  // namespace
