// Every committed input of the preview readers' fuzz targets, seeds and reproducers alike,
// runs through the same checks as under the fuzzer: results within the readers' bounds,
// refusals only in the readers' own sentences.

#include "library_preview_inputs.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <functional>

namespace {

void replay(const char* target,
            const std::function<brelt::fuzz::Problem(const std::uint8_t*, std::size_t)>& run) {
    const QDir corpus(QStringLiteral(BRELT_SOURCE_DIR "/fuzz/corpus/") + QLatin1String(target));
    const QStringList inputs = corpus.entryList(QDir::Files);
    ASSERT_FALSE(inputs.isEmpty()) << corpus.path().toStdString();
    for (const QString& name : inputs) {
        QFile file(corpus.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        EXPECT_EQ(run(reinterpret_cast<const std::uint8_t*>(bytes.constData()),
                      static_cast<std::size_t>(bytes.size())),
                  "")
            << target << "/" << name.toStdString();
    }
}

TEST(PreviewFuzzCorpus, DocxInputsKeepTheirBounds) {
    replay("docx_preview_fuzz", brelt::fuzz::docxPreviewInput);
}
TEST(PreviewFuzzCorpus, TextInputsKeepTheirBounds) {
    replay("text_preview_fuzz", brelt::fuzz::textPreviewInput);
}
TEST(PreviewFuzzCorpus, PictureInputsKeepTheirBounds) {
    replay("preview_image_fuzz", brelt::fuzz::previewImageInput);
}

}  // namespace
