#pragma once

// The platform's file-open dialog for one picture: it shows files with the given
// extensions and hands back the chosen path. Tests put a stand-in in its place through
// setForTesting.

#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QString>
#include <QStringList>

#include <QCoro/QCoroTask>

#include <optional>

class ImageFileChooser {
public:
    struct Request {
        QString title;
        QStringList extensions;        // without dots, e.g. "png"
        QPointer<QQuickItem> context;  // the window of this item is locked while the dialog is open
    };

    virtual ~ImageFileChooser() = default;
    // The chosen file, or nothing when the user cancels. Throws a FileSystemError when the
    // dialog cannot be shown.
    virtual QCoro::Task<std::optional<QString>> choose(Request request) = 0;

    static ImageFileChooser& platform();
    // Replaces the platform dialog until called again with null.
    static void setForTesting(ImageFileChooser* chooser);
};

// Turns the open dialog's accepted and rejected signals into one outcome.
class ImageChooserOutcome : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

public slots:
    void accept() { emit done(true); }
    void reject() { emit done(false); }

signals:
    void done(bool accepted);
};
