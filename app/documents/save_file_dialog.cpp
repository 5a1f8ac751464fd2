#include "documents/save_file_dialog.h"

#include "records/errors.h"

#include <QDir>
#include <QFileInfo>
#include <QQmlComponent>
#include <QStandardPaths>
#include <QQmlEngine>
#include <QQmlError>
#include <QQuickWindow>
#include <QSaveFile>
#include <QUrl>

#include <QCoro/QCoroSignal>

namespace {

SaveFileDialog*& testDialog() {
    static SaveFileDialog* dialog = nullptr;
    return dialog;
}

// The toolkit's file dialog in save mode, native where the platform has one.
class PlatformSaveFileDialog final : public SaveFileDialog {
public:
    QCoro::Task<std::optional<QString>> save(Request request) override {
        QQuickItem* context = request.context;
        QQmlEngine* engine = context ? qmlEngine(context) : nullptr;
        if (!engine || !context->window())
            throw FileSystemError(QStringLiteral("The save dialog could not be opened."));

        QQmlComponent component(engine);
        component.setData(
            "import QtQuick\nimport QtQuick.Dialogs\n"
            // The toolkit's own dialog names its button "Open" in every mode unless told.
            "FileDialog { fileMode: FileDialog.SaveFile; modality: Qt.WindowModal; acceptLabel: \"Save\" }\n",
            QUrl());
        // The proposal is a whole path, so the answer never depends on the program's working
        // folder.
        const QString folder = proposedSaveFolder();
        QObject* dialog = component.createWithInitialProperties(
            {{QStringLiteral("title"), request.title},
             {QStringLiteral("nameFilters"), nameFilters(request.extensions)},
             {QStringLiteral("defaultSuffix"), request.extensions.value(0)},
             {QStringLiteral("currentFolder"), QUrl::fromLocalFile(folder)},
             {QStringLiteral("selectedFile"),
              QUrl::fromLocalFile(QDir(folder).filePath(request.suggestedName))},
             {QStringLiteral("parentWindow"), QVariant::fromValue(context->window())}});
        if (!dialog) {
            for (const QQmlError& error : component.errors()) qWarning().noquote() << error.toString();
            throw FileSystemError(QStringLiteral("The save dialog could not be opened."));
        }
        QQmlEngine::setObjectOwnership(dialog, QQmlEngine::CppOwnership);
        dialog->setParent(context->window()->contentItem());
        QPointer<QObject> guard(dialog);

        auto* outcome = new DialogOutcome(dialog);
        QObject::connect(dialog, SIGNAL(accepted()), outcome, SLOT(accept()));
        QObject::connect(dialog, SIGNAL(rejected()), outcome, SLOT(reject()));
        QMetaObject::invokeMethod(dialog, "open");
        const bool accepted = co_await qCoro(outcome, &DialogOutcome::done);
        QString path;
        if (guard) {
            if (accepted) {
                path = guard->property("selectedFile").toUrl().toLocalFile();
                if (!path.isEmpty() && QDir::isRelativePath(path))
                    path =
                        QDir(guard->property("currentFolder").toUrl().toLocalFile()).absoluteFilePath(path);
            }
            guard->deleteLater();
        }
        if (path.isEmpty()) co_return std::nullopt;
        if (!request.chooseOnly) writeWholeFile(path, request.bytes);
        co_return path;
    }

private:
    static QStringList nameFilters(const QStringList& extensions) {
        QStringList patterns;
        for (const QString& ext : extensions) patterns << QStringLiteral("*.") + ext;
        return {QStringLiteral("Word document (%1)").arg(patterns.join(QLatin1Char(' ')))};
    }
};

}  // namespace

SaveFileDialog& SaveFileDialog::platform() {
    static PlatformSaveFileDialog dialog;
    return testDialog() ? *testDialog() : dialog;
}

void SaveFileDialog::setForTesting(SaveFileDialog* dialog) { testDialog() = dialog; }

QString proposedSaveFolder() {
    // A dialog opened on a folder that does not exist fails the first save on some systems.
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (!documents.isEmpty() && QDir().mkpath(documents) && QFileInfo(documents).isDir()) return documents;
    return QDir::homePath();
}

void writeWholeFile(const QString& path, const QByteArray& bytes) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        throw FileSystemError(QStringLiteral("The file could not be written."), path);
}
