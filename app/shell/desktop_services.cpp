/*
 * Gives the application coroutines for the host's PDF and file-drop functions, and a signal object
 * for files dropped on the host. Outgoing calls pass through callDesktopHost; the PDF ones check
 * the answer's kind and value type before using it. A failed thumbnail becomes an empty optional,
 * while a failed preview throws with a sentence for the user. In the other direction, droppedFiles
 * installs the channel handler, so it must be called before drops can reach the application.
 */
#include "shell/desktop_services.h"

#include <QMetaObject>
#include <QVariantList>
#include <QVariantMap>

#include <limits>
#include <stdexcept>

#include "shell/desktop_channel_call.h"

namespace {

// Read when a call is made, so setTimeoutsForTesting affects later calls but not one already
// waiting.
std::chrono::milliseconds thumbnailWait = DesktopServices::thumbnailTimeout;
std::chrono::milliseconds previewWait = DesktopServices::previewTimeout;

const QString incompletePreview = QString::fromUtf8("The PDF renderer returned an incomplete preview.");

// Compares the exact type instead of trying a conversion, so a text such as "3" is refused.
bool isInteger(const QVariant& value) {
    const auto type = value.metaType().id();
    return type == QMetaType::Int || type == QMetaType::LongLong;
}

// The host's answer to `filesDropped`: a list whose elements are taken as texts.
QStringList textList(const QVariant& value) {
    // Checked by type first, because toStringList would also turn a single string into a
    // one-element list; here such a value gives an empty list.
    if (value.metaType().id() == QMetaType::QStringList) return value.toStringList();
    QStringList texts;
    if (value.metaType().id() == QMetaType::QVariantList) {
        for (const QVariant& element : value.toList()) texts << element.toString();
    }
    return texts;
}

}  // namespace

void DesktopServices::setTimeoutsForTesting(std::chrono::milliseconds thumbnail,
                                            std::chrono::milliseconds preview) {
    thumbnailWait = thumbnail;
    previewWait = preview;
}

QCoro::Task<std::optional<QByteArray>> DesktopServices::pdfThumbnail(QString path) {
    const auto answer = co_await callDesktopHost(QString::fromUtf8("pdfThumbnail"), path, thumbnailWait);
    // A time-out, a host without the channel and an error answer all mean "no image".
    if (!answer || answer->kind != DesktopMethodResult::Kind::Success) co_return std::nullopt;
    if (answer->value.metaType().id() != QMetaType::QByteArray) co_return std::nullopt;
    co_return answer->value.toByteArray();
}

QCoro::Task<PdfPreviewPage> DesktopServices::pdfPreviewPage(QString path, int page) {
    // Thrown inside the coroutine, so the caller sees it when awaiting the task. No request is
    // sent.
    if (page < 0) throw std::invalid_argument("Invalid PDF page or render size.");

    QVariantMap request;
    request.insert(QString::fromUtf8("path"), path);
    request.insert(QString::fromUtf8("page"), page);
    request.insert(QString::fromUtf8("width"), previewWidth);
    const auto answer = co_await callDesktopHost(QString::fromUtf8("pdfPreviewPage"), request, previewWait);
    if (!answer) {
        throw PdfPreviewException(
            QString::fromUtf8("This PDF is taking too long to preview. Try again or open the original."));
    }
    switch (answer->kind) {
        // The channel also gives this answer when the host has set no handler.
        case DesktopMethodResult::Kind::NotImplemented:
            throw PdfPreviewException(QString::fromUtf8(
                "PDF preview requires the updated Brelt Windows build. Open the original for now."));
        case DesktopMethodResult::Kind::Error:
            throw PdfPreviewException(answer->errorMessage.isEmpty()
                                          ? QString::fromUtf8("This PDF could not be previewed.")
                                          : answer->errorMessage);
        case DesktopMethodResult::Kind::Success:
            break;
    }

    if (answer->value.metaType().id() != QMetaType::QVariantMap) throw PdfPreviewException(incompletePreview);
    const QVariantMap reply = answer->value.toMap();
    const QVariant bytes = reply.value(QString::fromUtf8("bytes"));
    const QVariant pageCount = reply.value(QString::fromUtf8("pageCount"));
    const QVariant pageIndex = reply.value(QString::fromUtf8("pageIndex"));
    // Pages count from 0 and the host must echo the requested one: with 4 pages, index 3 passes
    // and 4 is refused. The upper limit on the count keeps the later cast to int from losing
    // digits.
    if (bytes.metaType().id() != QMetaType::QByteArray || bytes.toByteArray().isEmpty() ||
        !isInteger(pageCount) || !isInteger(pageIndex) || pageCount.toLongLong() <= 0 ||
        pageIndex.toLongLong() != page || pageIndex.toLongLong() >= pageCount.toLongLong() ||
        pageCount.toLongLong() > std::numeric_limits<int>::max()) {
        throw PdfPreviewException(incompletePreview);
    }
    co_return PdfPreviewPage{bytes.toByteArray(), static_cast<int>(pageCount.toLongLong())};
}

QCoro::Task<void> DesktopServices::setFileDropEnabled(bool enabled) {
    // Neither a host without the channel nor an error answer matters to the caller.
    co_await callDesktopHost(QString::fromUtf8("setFileDropEnabled"), enabled);
}

DesktopDropStream* DesktopServices::droppedFiles() {
    // Created once and never deleted, so queued signals and the handler can keep using it. Each
    // call returns this same object and sets the handler again.
    static DesktopDropStream* drops = new DesktopDropStream;
    appDesktopChannel().setMethodCallHandler(
        [](const QString& method, const QVariant& argument, DesktopMethodReply reply) {
            if (method == QLatin1String("filesDropped")) {
                const QStringList paths = textList(argument);
                // Queued with its own copy of the paths, so the slots run from the event loop and
                // not inside the channel handler.
                QMetaObject::invokeMethod(
                    drops, [paths] { emit drops->filesDropped(paths); }, Qt::QueuedConnection);
            }
            reply.success();
        });
    return drops;
}
