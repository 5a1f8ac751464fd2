#pragma once

// The read-only preview of one Library file (a picture with zoom, a PDF a page at a time, or
// the reading view of a .docx or text file) and the fixed-height thumbnail of a file. Both
// read only a regular file reached without a link inside its managed folder; anything else
// is "not available". Only the newest load may change what is shown.

#include "library/document_preview_data.h"

#include <QImage>
#include <QObject>
#include <QPointer>
#include <QQuickPaintedItem>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

class PellivaneState;

// Whether `path` may be read for a preview: with a state, a managed Library file; without
// one (team files and tests), a regular file that is not a link inside `root`.
bool previewableFile(const QString& path, const PellivaneState* state, const QString& root = {});

class LibraryFileViewerState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(PellivaneState* state READ state WRITE setState NOTIFY itemChanged)
    // {id, name, path, changeTime} as the Library screen's itemFacts gives them.
    Q_PROPERTY(QVariantMap item READ item WRITE setItem NOTIFY itemChanged)
    Q_PROPERTY(QString kind READ kind NOTIFY itemChanged)
    Q_PROPERTY(bool loading READ loading NOTIFY viewChanged)
    Q_PROPERTY(bool opening READ opening NOTIFY viewChanged)
    Q_PROPERTY(QString error READ error NOTIFY viewChanged)
    Q_PROPERTY(QString openError READ openError NOTIFY viewChanged)
    Q_PROPERTY(QVariant image READ imageValue NOTIFY viewChanged)
    Q_PROPERTY(bool hasVisual READ hasVisual NOTIFY viewChanged)
    Q_PROPERTY(QVariantList blocks READ blocks NOTIFY viewChanged)
    Q_PROPERTY(bool hasDocument READ hasDocument NOTIFY viewChanged)
    Q_PROPERTY(QString documentNotice READ documentNotice NOTIFY viewChanged)
    Q_PROPERTY(bool truncated READ truncated NOTIFY viewChanged)
    Q_PROPERTY(int page READ page NOTIFY viewChanged)
    Q_PROPERTY(int pageCount READ pageCount NOTIFY viewChanged)
    Q_PROPERTY(QString pageLabel READ pageLabel NOTIFY viewChanged)
    Q_PROPERTY(double scale READ scale NOTIFY viewChanged)
    Q_PROPERTY(QString scaleLabel READ scaleLabel NOTIFY viewChanged)
    Q_PROPERTY(bool canZoomIn READ canZoomIn NOTIFY viewChanged)
    Q_PROPERTY(bool canZoomOut READ canZoomOut NOTIFY viewChanged)
    Q_PROPERTY(bool canZoom READ canZoom NOTIFY viewChanged)
    Q_PROPERTY(bool canGoBack READ canGoBack NOTIFY viewChanged)
    Q_PROPERTY(bool canGoForward READ canGoForward NOTIFY viewChanged)

public:
    static constexpr qint64 kImageFileLimit = 41'943'040;

    explicit LibraryFileViewerState(QObject* parent = nullptr);
    ~LibraryFileViewerState() override;

    PellivaneState* state() const { return state_; }
    void setState(PellivaneState* state);
    QVariantMap item() const { return item_; }
    void setItem(const QVariantMap& item);
    QString kind() const;
    bool loading() const { return loading_; }
    bool opening() const { return opening_; }
    QString error() const { return error_; }
    QString openError() const { return openError_; }
    QImage image() const { return image_; }
    QVariant imageValue() const { return QVariant::fromValue(image_); }
    bool hasVisual() const { return !image_.isNull(); }
    QVariantList blocks() const { return blocks_; }
    bool hasDocument() const { return hasDocument_; }
    QString documentNotice() const { return documentNotice_; }
    bool truncated() const { return truncated_; }
    int page() const { return page_; }
    int pageCount() const { return pageCount_; }
    QString pageLabel() const;
    double scale() const { return scale_; }
    QString scaleLabel() const;
    bool canZoom() const { return !loading_ && error_.isEmpty() && !image_.isNull(); }
    bool canZoomIn() const { return canZoom() && scale_ < 5.0; }
    bool canZoomOut() const { return canZoom() && scale_ > 1.0; }
    bool canGoBack() const { return kind() == u"pdf" && !loading_ && page_ >= 1; }
    bool canGoForward() const { return kind() == u"pdf" && !loading_ && page_ + 1 < pageCount_; }

    Q_INVOKABLE void load(int page = 0);
    Q_INVOKABLE void reload() { load(page_); }
    Q_INVOKABLE void changePage(int step);
    Q_INVOKABLE void zoom(double factor);
    Q_INVOKABLE void fit();
    // A file that would run as a program is opened only once the user agreed to
    // `openQuestion` (`confirmed`).
    Q_INVOKABLE QString openQuestion() const;
    Q_INVOKABLE void openOriginal(bool confirmed = false);
    // The viewer closed: a running load is dropped.
    Q_INVOKABLE void close();

signals:
    void itemChanged();
    void viewChanged();

private:
    QCoro::Task<void> run(int generation, int page);
    QString path() const { return item_.value(QStringLiteral("path")).toString(); }
    QString name() const { return item_.value(QStringLiteral("name")).toString(); }

    QPointer<PellivaneState> state_;
    QVariantMap item_;
    bool loading_ = true;
    bool opening_ = false;
    bool closed_ = false;
    QString error_;
    QString openError_;
    QImage image_;
    QVariantList blocks_;
    bool hasDocument_ = false;
    QString documentNotice_;
    bool truncated_ = false;
    int page_ = 0;
    int pageCount_ = 0;
    double scale_ = 1.0;
    int loadGeneration_ = 0;
    bool started_ = false;
};

// The thumbnail of one file: the picture, the first page of a PDF, or a placeholder.
class LibraryFilePreviewState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(PellivaneState* state READ state WRITE setState NOTIFY itemChanged)
    Q_PROPERTY(QVariantMap item READ item WRITE setItem NOTIFY itemChanged)
    Q_PROPERTY(bool pending READ pending NOTIFY viewChanged)
    Q_PROPERTY(QVariant image READ imageValue NOTIFY viewChanged)
    Q_PROPERTY(bool hasImage READ hasImage NOTIFY viewChanged)
    Q_PROPERTY(bool isFolder READ isFolder NOTIFY itemChanged)
    Q_PROPERTY(bool isPdf READ isPdf NOTIFY itemChanged)
    Q_PROPERTY(QString placeholderTitle READ placeholderTitle NOTIFY itemChanged)
    Q_PROPERTY(QString placeholderHint READ placeholderHint NOTIFY itemChanged)
    Q_PROPERTY(QString description READ description NOTIFY viewChanged)

public:
    explicit LibraryFilePreviewState(QObject* parent = nullptr);

    PellivaneState* state() const { return state_; }
    void setState(PellivaneState* state);
    QVariantMap item() const { return item_; }
    void setItem(const QVariantMap& item);
    bool pending() const { return pending_; }
    QImage image() const { return image_; }
    QVariant imageValue() const { return QVariant::fromValue(image_); }
    bool hasImage() const { return !image_.isNull(); }
    bool isFolder() const { return item_.value(QStringLiteral("isFolder")).toBool(); }
    bool isPdf() const;
    QString placeholderTitle() const;
    QString placeholderHint() const;
    QString description() const { return description_; }

signals:
    void itemChanged();
    void viewChanged();

private:
    QCoro::Task<void> run(int generation);
    void reload();

    QPointer<PellivaneState> state_;
    QVariantMap item_;
    bool pending_ = false;
    QImage image_;
    QString description_;
    int generation_ = 0;
};

// Draws a picture scaled to fit, keeping its aspect ratio, centred.
class PreviewPicture : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    // A QImage (held in a variant, which QML passes on as it is).
    Q_PROPERTY(QVariant image READ imageValue WRITE setImage NOTIFY imageChanged)
    Q_PROPERTY(double paintedWidth READ paintedWidth NOTIFY imageChanged)
    Q_PROPERTY(double paintedHeight READ paintedHeight NOTIFY imageChanged)

public:
    explicit PreviewPicture(QQuickItem* parent = nullptr);
    QVariant imageValue() const { return QVariant::fromValue(image_); }
    void setImage(const QVariant& image);
    double paintedWidth() const;
    double paintedHeight() const;
    void paint(QPainter* painter) override;

signals:
    void imageChanged();

private:
    QImage image_;
};
