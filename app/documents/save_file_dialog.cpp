#include "documents/save_file_dialog.h"

#include "records/errors.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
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

QQuickItem* visibleItemNamed(QQuickItem* from, const QString& name) {
    if (!from || !from->isVisible()) return nullptr;
    if (from->objectName() == name) return from;
    const QList<QQuickItem*> children = from->childItems();
    // The newest dialog is the last one added.
    for (auto it = children.crbegin(); it != children.crend(); ++it)
        if (QQuickItem* hit = visibleItemNamed(*it, name)) return hit;
    return nullptr;
}

QQuickItem* buttonLabelled(QQuickItem* from, const QString& label) {
    if (!from) return nullptr;
    if (from->metaObject()->indexOfSignal("clicked()") >= 0 && from->property("text").toString() == label)
        return from;
    for (QQuickItem* child : from->childItems())
        if (QQuickItem* hit = buttonLabelled(child, label)) return hit;
    return nullptr;
}

// The toolkit's own dialog, used where the platform has none, saves only from its button;
// Enter in its name field saves as well, as a platform's dialog does.
void saveOnEnter(QQuickWindow* window, const QString& acceptLabel, QObject* owner) {
    QQuickItem* field = visibleItemNamed(window->contentItem(), QStringLiteral("fileNameTextField"));
    if (!field || field->metaObject()->indexOfSignal("accepted()") < 0) return;
    // The button sits in the same footer as the field.
    QQuickItem* button = buttonLabelled(field->parentItem(), acceptLabel);
    if (!button) return;
    auto* pressing = new EnterPressesButton(button, owner);
    QObject::connect(field, SIGNAL(accepted()), pressing, SLOT(press()));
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
        const QStringList extensions = saveExtensions(request);
        QObject* dialog = component.createWithInitialProperties(
            {{QStringLiteral("title"), request.title},
             {QStringLiteral("nameFilters"), saveNameFilters(extensions)},
             {QStringLiteral("defaultSuffix"), extensions.value(0)},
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
        saveOnEnter(context->window(), dialog->property("acceptLabel").toString(), outcome);
        const bool accepted = co_await qCoro(outcome, &DialogOutcome::done);
        if (!guard || !accepted) {
            if (guard) guard->deleteLater();
            co_return std::nullopt;
        }
        QString path = localPath(guard->property("selectedFile").toUrl());
        if (!path.isEmpty() && QDir::isRelativePath(path))
            path = QDir(localPath(guard->property("currentFolder").toUrl())).absoluteFilePath(path);
        guard->deleteLater();
        if (path.isEmpty() || QFileInfo(path).fileName().isEmpty())
            throw FileSystemError(QStringLiteral("Type a file name to save the file."));
        path = withSaveExtension(path, extensions);
        if (!request.chooseOnly) writeWholeFile(path, request.bytes);
        co_return path;
    }

private:
    // The toolkit's own dialog hands back a name typed into it as a bare path with no
    // scheme, which is no local file by the URL's rules: it would read as an empty path.
    static QString localPath(const QUrl& url) {
        if (url.isLocalFile()) return url.toLocalFile();
        if (url.scheme().isEmpty()) return url.path();
        return {};
    }
};

}  // namespace

void EnterPressesButton::press() {
    if (!button_ || !button_->property("enabled").toBool()) return;
    // The button's own click signal, as a press on it sends.
    QMetaObject::invokeMethod(button_, "clicked", Qt::QueuedConnection);
}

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

QStringList saveExtensions(const SaveFileDialog::Request& request) {
    if (!request.extensions.isEmpty()) return request.extensions;
    const QString suffix = QFileInfo(request.suggestedName).suffix();
    return suffix.isEmpty() ? QStringList{} : QStringList{suffix.toLower()};
}

QStringList saveNameFilters(const QStringList& extensions) {
    if (extensions.isEmpty()) return {QStringLiteral("All files (*)")};
    QStringList patterns;
    for (const QString& ext : extensions) patterns << QStringLiteral("*.") + ext;
    return {fileTypeName(extensions.first()) + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) + u')'};
}

QString fileTypeName(const QString& extension) {
    static const QHash<QString, QString> names{
        {QStringLiteral("doc"), QStringLiteral("Word document")},
        {QStringLiteral("docx"), QStringLiteral("Word document")},
        {QStringLiteral("pdf"), QStringLiteral("PDF document")},
        {QStringLiteral("json"), QStringLiteral("JSON file")},
        {QStringLiteral("txt"), QStringLiteral("Text file")},
        {QStringLiteral("csv"), QStringLiteral("CSV file")},
        {QStringLiteral("xlsx"), QStringLiteral("Excel workbook")},
        {QStringLiteral("xls"), QStringLiteral("Excel workbook")},
        {QStringLiteral("pptx"), QStringLiteral("PowerPoint presentation")},
        {QStringLiteral("png"), QStringLiteral("Image")},
        {QStringLiteral("jpg"), QStringLiteral("Image")},
        {QStringLiteral("jpeg"), QStringLiteral("Image")},
        {QStringLiteral("gif"), QStringLiteral("Image")},
        {QStringLiteral("webp"), QStringLiteral("Image")},
        {QStringLiteral("zip"), QStringLiteral("ZIP archive")},
    };
    const QString key = extension.toLower();
    return names.value(key, key.toUpper() + QStringLiteral(" file"));
}

QString withSaveExtension(const QString& path, const QStringList& extensions) {
    if (extensions.isEmpty()) return path;
    const QString suffix = QFileInfo(path).suffix();
    for (const QString& ext : extensions)
        if (suffix.compare(ext, Qt::CaseInsensitive) == 0) return path;
    return path + u'.' + extensions.first();
}

void writeWholeFile(const QString& path, const QByteArray& bytes) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        throw FileSystemError(QStringLiteral("The file could not be written."), path);
    // Only a file found whole where it was asked for counts as saved.
    const QFileInfo written(path);
    if (!written.isFile() || written.size() != bytes.size())
        throw FileSystemError(QStringLiteral("The file could not be written."), path);
}
