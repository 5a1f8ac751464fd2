/*
 * Loads file previews without blocking the UI and holds what QML shows of them. Both state classes
 * work alike: a new item or state clears the old result, raises a generation counter and starts
 * run(), which gathers its result in locals across co_await and writes members only if the object
 * still exists and its generation is current. The viewer adds paging, zoom and opening the
 * original. PreviewPicture fits an image it is given into its item.
 */
#include "library/library_file_viewer.h"

#include "library/library_file_rules.h"
#include "library/library_preview_image.h"
#include "shell/desktop_services.h"
#include "state/app_state.h"
#include "state/storage_files.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QPainter>
#include <QUrl>

#include <algorithm>
#include <cmath>

namespace {

const QString kNotAvailable = QStringLiteral(
    "This file is not available on this device. Download a local copy or restore it from Sync & Backup.");
const QString kImageTooLarge =
    QStringLiteral("This image is too large for a quick preview. Open the original instead.");
const QString kUnsupported = QStringLiteral(
    "This format does not have an in-app preview yet. Use Open original to view it in its usual app.");
const QString kFileError = QStringLiteral(
    "Brelt could not read this local file. Check that it still exists and that you have permission to read "
    "it.");
const QString kOtherError =
    QStringLiteral("The preview could not be loaded. Try again or open the original.");
const QString kPageUndrawable = QStringLiteral("This PDF page could not be displayed.");
const QString kOpenFailed =
    QStringLiteral("The original could not be opened. Check the file location and its default application.");

QVariantList blockList(const DocumentPreviewData& data) {
    QVariantList out;
    out.reserve(data.blocks.size());
    for (const DocumentPreviewBlock& b : data.blocks) {
        QVariantList rows;
        int columns = 0;
        // Rows may differ in length, so the widest sets the column count and the others are filled
        // with empty cells: rows of 3 and 1 cells both leave with 3.
        for (const QStringList& row : b.tableRows) columns = std::max(columns, static_cast<int>(row.size()));
        for (QStringList row : b.tableRows) {
            while (row.size() < columns) row << QString();
            rows << QVariant(row);
        }
        out << QVariantMap{{"text", b.isListItem ? QStringLiteral("\u2022 ") + b.text : b.text},
                           {"level", b.headingLevel},
                           {"table", rows},
                           {"columns", columns}};
    }
    return out;
}

}  // namespace

bool previewableFile(const QString& path, const PellivaneState* state, const QString& root) {
    if (path.isEmpty()) return false;
    // A state decides alone, even if a root is given. The callers below pass no root, so without a
    // state the file only has to be a regular one.
    if (state) return state->storage().isManagedLibraryPath(path);
    if (!root.isEmpty()) return storage_files::isManagedPath(path, root);
    return storage_files::isRegularFile(path);
}

// ---- Viewer ---------------------------------------------------------------------------------

LibraryFileViewerState::LibraryFileViewerState(QObject* parent) : QObject(parent) {}

LibraryFileViewerState::~LibraryFileViewerState() { ++loadGeneration_; }

void LibraryFileViewerState::setState(PellivaneState* state) {
    if (state_ == state) return;
    state_ = state;
    emit itemChanged();
    if (started_) load(0);
}

void LibraryFileViewerState::setItem(const QVariantMap& item) {
    const auto same = [&](const char* key) { return item.value(key) == item_.value(key); };
    // An item equal in these three keys is ignored, so a binding that runs again does not send the
    // reader back to page 0. started_ lets the very first item through, even an empty one.
    if (started_ && same("path") && same("name") && same("changeTime")) return;
    item_ = item;
    // load() keeps the page count so that paging within one PDF does not lose it; a change of item
    // resets it here.
    pageCount_ = 0;
    emit itemChanged();
    started_ = true;
    load(0);
}

QString LibraryFileViewerState::kind() const {
    switch (libraryPreviewKind(name())) {
        case LibraryPreviewKind::image:
            return QStringLiteral("image");
        case LibraryPreviewKind::pdf:
            return QStringLiteral("pdf");
        case LibraryPreviewKind::docx:
            return QStringLiteral("docx");
        case LibraryPreviewKind::text:
            return QStringLiteral("text");
        case LibraryPreviewKind::unsupported:
            break;
    }
    return QStringLiteral("unsupported");
}

QString LibraryFileViewerState::pageLabel() const {
    if (pageCount_ <= 0) return QStringLiteral("PDF preview");
    return QStringLiteral("Page %1 of %2").arg(page_ + 1).arg(pageCount_);
}

QString LibraryFileViewerState::scaleLabel() const {
    // Rounding matters: 1.15 * 100 is just under 115 in binary floating point, and a plain cast
    // would show 114%.
    return QString::number(static_cast<int>(std::lround(scale_ * 100))) + u'%';
}

void LibraryFileViewerState::load(int page) {
    const int generation = ++loadGeneration_;
    loading_ = true;
    page_ = page;
    error_.clear();
    image_ = QImage();
    blocks_.clear();
    hasDocument_ = false;
    documentNotice_.clear();
    truncated_ = false;
    emit viewChanged();
    // run() starts at once and can finish before it returns, as it does for an unsupported kind,
    // so the fields must be cleared before this call or the clearing would wipe its result.
    run(generation, page);
}

QCoro::Task<void> LibraryFileViewerState::run(int generation, int page) {
    QPointer<LibraryFileViewerState> self(this);
    // The item may change while a reader works, so path and kind are taken before the first
    // co_await.
    const QString file = path();
    const QString kindText = kind();
    QImage image;
    DocumentPreviewData document;
    bool gotDocument = false;
    int pages = -1;
    QString failure;
    try {
        // A record's path is data: only the managed copy itself is read, never through a link.
        if (!previewableFile(file, state_, {})) throw FileSystemError(kNotAvailable);
        if (kindText == u"image") {
            if (storage_files::fileSize(file) > kImageFileLimit) throw ImagePreviewException(kImageTooLarge);
            auto decoding = loadPreviewImageInBackground(file, viewerImageBound());
            image = co_await decoding;
        } else if (kindText == u"pdf") {
            auto rendering = DesktopServices::pdfPreviewPage(QFileInfo(file).absoluteFilePath(), page);
            const PdfPreviewPage rendered = co_await rendering;
            // The count is taken before the image is tested and is published even with a failure,
            // so the user can still move past a page that cannot be drawn.
            pages = rendered.pageCount;
            image = QImage::fromData(rendered.bytes, "PNG");
            if (image.isNull()) failure = kPageUndrawable;
        } else if (kindText == u"docx" || kindText == u"text") {
            auto reading = readLibraryDocument(file, libraryPreviewKind(name()));
            document = co_await reading;
            gotDocument = true;
        } else {
            throw DocumentPreviewException(kUnsupported);
        }
    } catch (const FileSystemError& e) {
        // Two cases share this type and are told apart by text: the throw above keeps its own
        // sentence, and any other file error is shown as kFileError.
        failure = e.message() == kNotAvailable ? kNotAvailable : kFileError;
    } catch (const BreltError& e) {
        // The readers' and the renderer's own sentences.
        failure = e.message();
    } catch (...) {
        failure = kOtherError;
    }
    // self is tested first because the other two tests read members of an object that may be gone.
    // A stale run leaves the fields to the newer load.
    if (!self || closed_ || generation != loadGeneration_) co_return;
    scale_ = 1.0;
    if (pages > 0) pageCount_ = pages;
    loading_ = false;
    error_ = failure;
    if (failure.isEmpty()) {
        image_ = image;
        if (gotDocument) {
            blocks_ = blockList(document);
            hasDocument_ = true;
            documentNotice_ = document.notice;
            truncated_ = document.truncated;
        }
    }
    emit viewChanged();
}

void LibraryFileViewerState::changePage(int step) {
    // Steps during a load are dropped, not queued. The count stays 0 for anything but a PDF, and
    // with 5 pages a step of 1 from page_ 4 gives 5, which is refused.
    if (loading_ || pageCount_ == 0) return;
    const int target = page_ + step;
    if (target < 0 || target >= pageCount_) return;
    load(target);
}

void LibraryFileViewerState::zoom(double factor) {
    if (!canZoom()) return;
    // 1.0 is the size fit() returns to and also the floor; 4.5 times 1.25 gives 5.625 and is held
    // at 5.0, where canZoomIn() turns false.
    scale_ = std::clamp(scale_ * factor, 1.0, 5.0);
    emit viewChanged();
}

void LibraryFileViewerState::fit() {
    if (!canZoom()) return;
    scale_ = 1.0;
    emit viewChanged();
}

QString LibraryFileViewerState::openQuestion() const {
    const QString file = path();
    // An empty answer means that no question is needed or that the file may not be opened at all;
    // openOriginal() repeats both checks and so tells the two apart.
    if (!previewableFile(file, state_, {}) || !opensAsProgram(file)) return {};
    return programOpenQuestion(name());
}

void LibraryFileViewerState::openOriginal(bool confirmed) {
    if (opening_) return;
    opening_ = true;
    openError_.clear();
    emit viewChanged();
    const QString file = path();
    bool started = false;
    if (previewableFile(file, state_, {})) {
        // Nothing is opened and no error is set: the caller has to show openQuestion() and call
        // again with confirmed.
        if (opensAsProgram(file) && !confirmed) {
            opening_ = false;
            emit viewChanged();
            return;
        }
        started = QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(file).absoluteFilePath()));
    }
    if (!started) openError_ = kOpenFailed;
    opening_ = false;
    emit viewChanged();
}

void LibraryFileViewerState::close() {
    // closed_ is never cleared, so later loads on this object publish nothing; a new viewing needs
    // a new object.
    closed_ = true;
    ++loadGeneration_;
}

// ---- Thumbnail ------------------------------------------------------------------------------

LibraryFilePreviewState::LibraryFilePreviewState(QObject* parent) : QObject(parent) {}

void LibraryFilePreviewState::setState(PellivaneState* state) {
    if (state_ == state) return;
    state_ = state;
    emit itemChanged();
    reload();
}

void LibraryFilePreviewState::setItem(const QVariantMap& item) {
    const auto same = [&](const char* key) { return item.value(key) == item_.value(key); };
    if (!item_.isEmpty() && same("path") && same("name") && same("changeTime") && same("isFolder")) return;
    item_ = item;
    emit itemChanged();
    reload();
}

bool LibraryFilePreviewState::isPdf() const {
    return item_.value(QStringLiteral("name")).toString().toLower().endsWith(u".pdf");
}

QString LibraryFilePreviewState::placeholderTitle() const {
    if (isFolder()) return QStringLiteral("Folder");
    const QString name = item_.value(QStringLiteral("name")).toString();
    const qsizetype dot = name.lastIndexOf(u'.');
    const QString type = dot < 0 ? QStringLiteral("FILE") : name.mid(dot + 1).toUpper();
    return type + QStringLiteral(" file");
}

QString LibraryFilePreviewState::placeholderHint() const {
    if (isFolder()) return {};
    const QString name = item_.value(QStringLiteral("name")).toString().toLower();
    return name.endsWith(u".docx") ? QStringLiteral("Word reading preview available")
                                   : QStringLiteral("No thumbnail");
}

void LibraryFilePreviewState::reload() {
    // Raised even when no thumbnail is wanted, so a run for the previous item cannot put its
    // picture on a folder.
    const int generation = ++generation_;
    image_ = QImage();
    description_.clear();
    pending_ = false;
    const QString name = item_.value(QStringLiteral("name")).toString();
    const QString file = item_.value(QStringLiteral("path")).toString();
    static const QRegularExpression pictures(QStringLiteral("\\.(png|jpe?g|gif|webp)$"),
                                             QRegularExpression::CaseInsensitiveOption);
    const bool wanted = !isFolder() && (pictures.match(name).hasMatch() || isPdf());
    if (wanted && previewableFile(file, state_, {})) {
        // Set before run(), which may finish at once and clear it.
        pending_ = true;
        run(generation);
    }
    emit viewChanged();
}

QCoro::Task<void> LibraryFilePreviewState::run(int generation) {
    QPointer<LibraryFilePreviewState> self(this);
    const QString name = item_.value(QStringLiteral("name")).toString();
    const QString file = item_.value(QStringLiteral("path")).toString();
    const bool pdf = isPdf();
    QImage image;
    try {
        if (pdf) {
            auto rendering = DesktopServices::pdfThumbnail(file);
            const std::optional<QByteArray> bytes = co_await rendering;
            if (bytes && !bytes->isEmpty()) image = QImage::fromData(*bytes, "PNG");
        } else {
            auto decoding = loadPreviewImageInBackground(file, thumbnailImageBound(QSize(320, 228)));
            image = co_await decoding;
        }
    } catch (...) {
        // The box shows no error: a failure is the placeholder.
        image = QImage();
    }
    if (!self || generation != generation_) co_return;
    pending_ = false;
    image_ = image;
    description_ = pdf ? QStringLiteral("First page of ") + name : name;
    emit viewChanged();
}

// ---- Picture --------------------------------------------------------------------------------

PreviewPicture::PreviewPicture(QQuickItem* parent) : QQuickPaintedItem(parent) {
    // The painted size depends on the item's own size, so a resize has to notify it through
    // imageChanged too.
    connect(this, &QQuickItem::widthChanged, this, &PreviewPicture::imageChanged);
    connect(this, &QQuickItem::heightChanged, this, &PreviewPicture::imageChanged);
}

void PreviewPicture::setImage(const QVariant& image) {
    // A variant that holds no QImage gives a null one, which clears the picture. Unmodified copies
    // of a QImage share one cache key.
    QImage next = image.value<QImage>();
    // The same picture handed again (a binding that ran once more) repaints nothing.
    if (next.cacheKey() == image_.cacheKey()) return;
    image_ = std::move(next);
    emit imageChanged();
    update();
}

double PreviewPicture::paintedWidth() const {
    if (image_.isNull() || width() <= 0 || height() <= 0) return 0;
    // The smaller ratio keeps the whole picture inside and the 1.0 stops enlargement: 800 x 400 in
    // an item of 400 x 300 gives min(0.5, 0.75, 1.0), so 400 x 200 is painted.
    const double s = std::min({width() / image_.width(), height() / image_.height(), 1.0});
    return image_.width() * s;
}

double PreviewPicture::paintedHeight() const {
    if (image_.isNull() || width() <= 0 || height() <= 0) return 0;
    const double s = std::min({width() / image_.width(), height() / image_.height(), 1.0});
    return image_.height() * s;
}

void PreviewPicture::paint(QPainter* painter) {
    if (image_.isNull()) return;
    const double w = paintedWidth();
    const double h = paintedHeight();
    // Half of the spare space goes on each side: a picture painted 200 high in an item of 300
    // starts at 50.
    const QRectF target((width() - w) / 2, (height() - h) / 2, w, h);
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    painter->drawImage(target, image_);
}
