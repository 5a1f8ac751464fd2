/*
 * Opens a file dialog built from an inline QML source and reports the checked choice through one
 * callback. Accepting, cancelling and failing to open all end in finish, which queues the callback
 * on the event loop. The chooser object owns both the dialog and the callback, so its lifetime
 * decides whether an answer still arrives.
 */
#include "team_files_dialog.h"

#include "platform/chooser_folder.h"

#include <QFileInfo>
#include <QMetaObject>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QWindow>

namespace host {

namespace {

const QByteArray dialogSource = R"qml(import QtQuick
import QtQuick.Dialogs
FileDialog {
    title: "Choose team documents"
    nameFilters: ["All files (*)"]
    fileMode: FileDialog.OpenFile
}
)qml";

}  // namespace

// Duplicates are kept. With 501 items no file is looked at. If the second of three items is a
// folder, the first path is lost too and just the error comes back. An empty list gives neither
// paths nor error, the same as a cancel.
TeamFileChoice teamFileChoiceFromUrls(const QList<QUrl>& urls) {
    if (urls.size() > maxTeamFiles) return {{}, QStringLiteral("Choose up to 500 files at a time.")};
    TeamFileChoice choice;
    for (const QUrl& url : urls) {
        if (!url.isLocalFile()) return {{}, QStringLiteral("Windows returned an unreadable file path.")};
        const QString path = QFileInfo(url.toLocalFile()).absoluteFilePath();
        if (path.isEmpty()) continue;
        if (!QFileInfo(path).isFile()) {
            return {{},
                    QStringLiteral("Windows could not open or read the selected files. Please try again.")};
        }
        choice.paths << path;
    }
    return choice;
}

TeamFilesDialog::~TeamFilesDialog() {
    // Emptied first: closing the dialog may emit rejected() and so reach finish, which then finds
    // no callback to queue.
    done_ = {};
    if (dialog_) {
        QMetaObject::invokeMethod(dialog_, "close");
        delete dialog_;
    }
}

void TeamFilesDialog::finish(const TeamFileChoice& choice) {
    // Taking the callback out leaves done_ empty, so a second call does nothing. The queued call
    // has this object as its context: it is dropped if the object is deleted first, and for a
    // failure inside ShowTeamFilesDialog it runs after the caller has received the pointer.
    if (auto done = std::exchange(done_, {})) {
        QMetaObject::invokeMethod(
            this, [done, choice] { done(choice); }, Qt::QueuedConnection);
    }
}

void TeamFilesDialog::onAccepted() {
    const QList<QUrl> urls =
        dialog_ ? dialog_->property("selectedFiles").value<QList<QUrl>>() : QList<QUrl>{};
    finish(teamFileChoiceFromUrls(urls));
}

void TeamFilesDialog::onRejected() { finish({}); }

TeamFilesDialog* ShowTeamFilesDialog(QQmlEngine* engine, QWindow* owner, bool allowMultiple,
                                     TeamFilesDialog::Done done) {
    auto* chooser = new TeamFilesDialog(std::move(done));
    QObject* dialog = nullptr;
    if (engine) {
        QQmlComponent component(engine);
        component.setData(dialogSource,
                          QUrl::fromLocalFile(QStringLiteral("/brelt-host/TeamFilesDialog.qml")));
        QVariantMap properties;
        if (allowMultiple) properties.insert(QStringLiteral("fileMode"), 1);  // FileDialog.OpenFiles
        if (owner) properties.insert(QStringLiteral("parentWindow"), QVariant::fromValue(owner));
        properties.insert(QStringLiteral("currentFolder"), QUrl::fromLocalFile(chooserStartFolder()));
        dialog = component.createWithInitialProperties(properties);
    }
    if (!dialog) {
        chooser->finish(
            {{},
             QStringLiteral("The Windows file chooser could not initialise. Restart Brelt and try again.")});
        return chooser;
    }
    dialog->setObjectName(QStringLiteral("teamFilesDialog"));
    // The QML engine must not collect the dialog, because the chooser's destructor deletes it.
    QQmlEngine::setObjectOwnership(dialog, QQmlEngine::CppOwnership);
    chooser->dialog_ = dialog;
    // Connected before the dialog opens, so that an early answer is not missed.
    QObject::connect(dialog, SIGNAL(accepted()), chooser, SLOT(onAccepted()));
    QObject::connect(dialog, SIGNAL(rejected()), chooser, SLOT(onRejected()));
    // A dialog whose implementation cannot be loaded stays hidden and would never answer.
    if (!QMetaObject::invokeMethod(dialog, "open") || !dialog->property("visible").toBool()) {
        chooser->finish(
            {{},
             QStringLiteral("The Windows file chooser could not initialise. Restart Brelt and try again.")});
    }
    return chooser;
}

}  // namespace host
