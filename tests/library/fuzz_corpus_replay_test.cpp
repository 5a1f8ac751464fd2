// Every committed input of the preview readers' fuzz targets, seeds and reproducers alike,
// runs through the same checks as under the fuzzer: results within the readers' bounds,
// refusals only in the readers' own sentences.

#include "library_preview_inputs.h"

#include <gtest/gtest.h>

#include "support/fuzz_corpus.h"

namespace {

using brelt::test::replayFuzzCorpus;

TEST(PreviewFuzzCorpus, DocxInputsKeepTheirBounds) {
    replayFuzzCorpus(QStringLiteral("docx_preview_fuzz"), brelt::fuzz::docxPreviewInput);
}
TEST(PreviewFuzzCorpus, TextInputsKeepTheirBounds) {
    replayFuzzCorpus(QStringLiteral("text_preview_fuzz"), brelt::fuzz::textPreviewInput);
}
TEST(PreviewFuzzCorpus, PictureInputsKeepTheirBounds) {
    replayFuzzCorpus(QStringLiteral("preview_image_fuzz"), brelt::fuzz::previewImageInput);
}

}  // namespace
