#include "documents/word_docx.h"

#include "core/background.h"

// Kept apart from the writer itself, whose sources the fuzz target builds without coroutines.
QCoro::Task<QByteArray> buildWordDocument(boost::json::object data, QStringList pages) {
    auto building = runInBackground(
        [data = std::move(data), pages = std::move(pages)]() { return buildWordDocumentNow(data, pages); });
    co_return co_await building;
}
