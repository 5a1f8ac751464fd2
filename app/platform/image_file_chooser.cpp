/*
 * Shows a QML file dialog for one picture and returns its local path through a coroutine. The
 * dialog is built from inline QML in the engine of the request's item and parented to that item's
 * window. An outcome object turns its two closing signals into the one the coroutine waits for. A
 * replacement set for testing is consulted first on each lookup.
 */
#include "platform/image_file_chooser.h"

#include "records/errors.h"

#include <QDir>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQmlError>
#include <QQuickWindow>
#include <QStandardPaths>
#include <QUrl>

#include <QCoro/QCoroSignal>

namespace {

ImageFileChooser*& testChooser() {
    static ImageFileChooser* chooser = nullptr;
    return chooser;
}

// The toolkit's file dialog in open mode, native where the platform has one.
class PlatformImageFileChooser final : public ImageFileChooser {
public:
    QCoro::Task<std::optional<QString>> choose(Request request) override {
        QQuickItem* context = request.context;
        QQmlEngine* engine = context ? qmlEngine(context) : nullptr;
        // The engine builds the dialog and the window becomes its parent, so both are required.
        // Thrown inside a coroutine, the error reaches the caller when the task is awaited.
        if (!engine || !context->window())
            throw FileSystemError(QStringLiteral("The picture chooser could not be opened."));

        QStringList patterns;
        // Extensions "png" and "jpg" give the filter "Pictures (*.png *.jpg)".
        for (const QString& ext : request.extensions) patterns << QStringLiteral("*.") + ext;
        QString folder = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
        if (folder.isEmpty()) folder = QDir::homePath();

        QQmlComponent component(engine);
        component.setData(
            "import QtQuick\nimport QtQuick.Dialogs\n"
            "FileDialog { fileMode: FileDialog.OpenFile; modality: Qt.WindowModal }\n",
            QUrl());
        QObject* dialog = component.createWithInitialProperties(
            {{QStringLiteral("title"), request.title},
             {QStringLiteral("nameFilters"),
              QStringList{QStringLiteral("Pictures (%1)").arg(patterns.join(QLatin1Char(' ')))}},
             {QStringLiteral("currentFolder"), QUrl::fromLocalFile(folder)},
             {QStringLiteral("parentWindow"), QVariant::fromValue(context->window())}});
        if (!dialog) {
            for (const QQmlError& error : component.errors()) qWarning().noquote() << error.toString();
            throw FileSystemError(QStringLiteral("The picture chooser could not be opened."));
        }
        // The window's content item owns the dialog from here, so the script engine must not
        // collect it.
        QQmlEngine::setObjectOwnership(dialog, QQmlEngine::CppOwnership);
        dialog->setParent(context->window()->contentItem());
        // The dialog can be destroyed with its window during the wait, so afterwards it is reached
        // only through this guard.
        QPointer<QObject> guard(dialog);

        auto* outcome = new ImageChooserOutcome(dialog);
        // The dialog's type is known only to QML, so its signals are connected by name.
        QObject::connect(dialog, SIGNAL(accepted()), outcome, SLOT(accept()));
        QObject::connect(dialog, SIGNAL(rejected()), outcome, SLOT(reject()));
        QMetaObject::invokeMethod(dialog, "open");
        const bool accepted = co_await qCoro(outcome, &ImageChooserOutcome::done);
        QString path;
        if (guard) {
            // A choice that is not a local file gives an empty path here and ends like a cancel.
            if (accepted) path = guard->property("selectedFile").toUrl().toLocalFile();
            guard->deleteLater();
        }
        if (path.isEmpty()) co_return std::nullopt;
        co_return path;
    }
};

}  // namespace

ImageFileChooser& ImageFileChooser::platform() {
    static PlatformImageFileChooser chooser;
    return testChooser() ? *testChooser() : chooser;
}

void ImageFileChooser::setForTesting(ImageFileChooser* chooser) { testChooser() = chooser; }
