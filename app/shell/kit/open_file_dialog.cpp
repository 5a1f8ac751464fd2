#include "platform/open_file_dialog.h"

#include "platform/dialog_outcome.h"
#include "records/errors.h"
#include "shell/kit/workspace_motion.h"

#include <QDir>
#include <QFileInfo>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQmlError>
#include <QQuickWindow>
#include <QStandardPaths>
#include <QUrl>

#include <QCoro/QCoroSignal>

#include <memory>

namespace {

const QString kUnavailable = QStringLiteral("The file chooser could not be opened.");

// Whether the toolkit fell back on its own Qt Quick dialog, which picks one file only,
// because the platform offers no dialog of its own.
bool isSingleFileFallback(const QObject* dialog) {
    for (const QObject* child : dialog->children())
        if (child->inherits("QQuickPlatformFileDialog")) return true;
    return false;
}

// Several files through the program's own chooser, for platforms without a dialog of their own.
QCoro::Task<QStringList> chooseSeveral(OpenFileDialog::Request request, QString folder) {
    QVariantMap properties{{QStringLiteral("title"), request.title},
                           {QStringLiteral("folder"), QUrl::fromLocalFile(folder)}};
    QStringList patterns;
    for (const QString& ext : request.extensions) patterns << QStringLiteral("*.") + ext;
    properties.insert(QStringLiteral("patterns"), patterns);
    QObject* chooser =
        openWorkspaceDialog(QStringLiteral("FileChooserDialog.qml"), request.context, properties);
    if (!chooser) throw FileSystemError(kUnavailable);
    // Held here, not by the chooser: the chooser is released as soon as it has closed, maybe
    // before the answer reaches this step. A chooser gone without an answer is a cancel.
    auto outcome = std::make_unique<ValueOutcome>();
    QObject::connect(chooser, SIGNAL(finished(QVariant)), outcome.get(), SLOT(finish(QVariant)));
    QObject::connect(chooser, &QObject::destroyed, outcome.get(),
                     [answer = outcome.get()] { answer->finish(QVariant()); });
    const QVariant result = co_await qCoro(outcome.get(), &ValueOutcome::done);
    QStringList paths;
    for (const QVariant& chosen : result.toList()) {
        const QUrl url(chosen.toString());
        if (url.isLocalFile() && !url.toLocalFile().isEmpty()) paths << url.toLocalFile();
    }
    co_return paths;
}

OpenFileDialog*& testDialog() {
    static OpenFileDialog* dialog = nullptr;
    return dialog;
}

// The toolkit's file dialog in open mode, native where the platform has one.
class PlatformOpenFileDialog final : public OpenFileDialog {
public:
    QCoro::Task<QStringList> open(Request request) override {
        QQuickItem* context = request.context;
        QQmlEngine* engine = context ? qmlEngine(context) : nullptr;
        if (!engine || !context->window()) throw FileSystemError(kUnavailable);

        QQmlComponent component(engine);
        component.setData("import QtQuick\nimport QtQuick.Dialogs\nFileDialog { modality: Qt.WindowModal }\n",
                          QUrl());
        const QString folder = chooserStartFolder();
        QVariantMap properties{
            {QStringLiteral("title"), request.title},
            // FileDialog.OpenFile and FileDialog.OpenFiles
            {QStringLiteral("fileMode"), request.multiple ? 1 : 0},
            {QStringLiteral("currentFolder"), QUrl::fromLocalFile(folder)},
            {QStringLiteral("parentWindow"), QVariant::fromValue(context->window())},
        };
        if (!request.extensions.isEmpty())
            properties.insert(QStringLiteral("nameFilters"), nameFilters(request));
        QObject* dialog = component.createWithInitialProperties(properties);
        if (!dialog) {
            for (const QQmlError& error : component.errors()) qWarning().noquote() << error.toString();
            throw FileSystemError(kUnavailable);
        }
        QQmlEngine::setObjectOwnership(dialog, QQmlEngine::CppOwnership);
        dialog->setParent(context->window()->contentItem());
        QPointer<QObject> guard(dialog);

        auto* outcome = new DialogOutcome(dialog);
        QObject::connect(dialog, SIGNAL(accepted()), outcome, SLOT(accept()));
        QObject::connect(dialog, SIGNAL(rejected()), outcome, SLOT(reject()));
        QMetaObject::invokeMethod(dialog, "open");
        // Taken down before it is drawn: nothing has run since it was asked to open.
        if (request.multiple && isSingleFileFallback(dialog)) {
            QMetaObject::invokeMethod(dialog, "close");
            dialog->deleteLater();
            auto choosing = chooseSeveral(request, folder);
            co_return co_await choosing;
        }
        const bool accepted = co_await qCoro(outcome, &DialogOutcome::done);
        QStringList paths;
        if (guard) {
            if (accepted) {
                for (const QUrl& url : guard->property("selectedFiles").value<QList<QUrl>>()) {
                    if (!url.isLocalFile()) continue;
                    const QString path = url.toLocalFile();
                    if (!path.isEmpty()) paths << path;
                }
            }
            guard->deleteLater();
        }
        co_return paths;
    }

private:
    static QStringList nameFilters(const Request& request) {
        QStringList patterns;
        for (const QString& ext : request.extensions) patterns << QStringLiteral("*.") + ext;
        const QString label = request.filterLabel.isEmpty() ? QStringLiteral("Files") : request.filterLabel;
        return {QStringLiteral("%1 (%2)").arg(label, patterns.join(QLatin1Char(' ')))};
    }
};

}  // namespace

OpenFileDialog& OpenFileDialog::platform() {
    static PlatformOpenFileDialog dialog;
    return testDialog() ? *testDialog() : dialog;
}

void OpenFileDialog::setForTesting(OpenFileDialog* dialog) { testDialog() = dialog; }

QString pickedFileName(const QString& path) { return QFileInfo(path).fileName(); }
