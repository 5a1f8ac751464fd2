#pragma once

// The application's end of the desktop channel: PDF pages and thumbnails rendered by the
// host, switching file drop on and off, and the stream of files dropped on the window.
// Every failure becomes either a sentence for the user or a quiet "no result".

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>

#include <QCoro/QCoroTask>

#include <chrono>
#include <optional>

#include "records/errors.h"
#include "shell/app_entry.h"

// One rendered PDF page: PNG bytes (never empty) and the document's page count (at least 1).
struct PdfPreviewPage {
    QByteArray bytes;
    int pageCount = 0;
};

// A preview failure; its message is the sentence the viewer shows as it stands.
class PdfPreviewException : public BreltError {
public:
    using BreltError::BreltError;
};

// The one broadcast stream of dropped path lists. Nothing is kept: a drop while nobody is
// connected is lost. Each list reaches listeners from the event loop, after it was added.
class BRELT_APP_EXPORT DesktopDropStream : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

signals:
    void filesDropped(const QStringList& paths);
};

class BRELT_APP_EXPORT DesktopServices {
public:
    static constexpr std::chrono::milliseconds thumbnailTimeout{15000};
    static constexpr std::chrono::milliseconds previewTimeout{30000};
    static constexpr int previewWidth = 1800;

    // PNG bytes of the first page, or none when the host cannot give them in time.
    static QCoro::Task<std::optional<QByteArray>> pdfThumbnail(QString path);

    // One page (zero-based) rendered 1,800 pixels wide. Throws std::invalid_argument for a
    // negative page and PdfPreviewException for every failure to get the page.
    static QCoro::Task<PdfPreviewPage> pdfPreviewPage(QString path, int page);

    // Completes once the host has answered; a host without the channel is ignored.
    static QCoro::Task<void> setFileDropEnabled(bool enabled);

    // Every read installs the application's handler for calls from the host again.
    static DesktopDropStream* droppedFiles();

    // Shortens the waits so tests need not sit through them; never used by the application.
    static void setTimeoutsForTesting(std::chrono::milliseconds thumbnail, std::chrono::milliseconds preview);
};
