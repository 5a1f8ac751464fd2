// The preview readers run as background jobs: the file is read and parsed or decoded on a
// worker thread, and the result or the refusal comes back on the thread that awaits.

#include "library/document_preview_data.h"
#include "library/library_preview_image.h"
#include "core/background.h"

QCoro::Task<DocumentPreviewData> readLibraryDocument(QString path, LibraryPreviewKind kind) {
    auto job = runInBackground([path, kind] { return readLibraryDocumentBlocking(path, kind); });
    co_return co_await job;
}

QCoro::Task<QImage> loadPreviewImageInBackground(QString path, QSize bound) {
    auto job = runInBackground([path, bound] { return loadPreviewImage(path, bound); });
    co_return co_await job;
}
