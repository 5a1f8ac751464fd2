#pragma once

// The platform's save-file dialog: it proposes a name, lets the user choose where, writes
// the given bytes there itself and hands back the chosen path. Tests put a stand-in in its
// place through setForTesting.

#include "platform/dialog_outcome.h"

#include <QByteArray>
#include <QPointer>
#include <QQuickItem>
#include <QString>
#include <QStringList>

#include <QCoro/QCoroTask>

#include <optional>

class SaveFileDialog {
public:
    struct Request {
        QString title;
        QString suggestedName;
        QStringList extensions;  // without dots, e.g. "doc"
        QByteArray bytes;
        QPointer<QQuickItem> context;  // the window of this item is locked while the dialog is open
        // Only ask for the path: the caller writes the file itself.
        bool chooseOnly = false;
    };

    virtual ~SaveFileDialog() = default;
    // The path written (or, with chooseOnly, chosen), or nothing when the user cancels. A
    // failure to write throws a FileSystemError.
    virtual QCoro::Task<std::optional<QString>> save(Request request) = 0;

    static SaveFileDialog& platform();
    // Replaces the platform dialog until called again with null.
    static void setForTesting(SaveFileDialog* dialog);
};

// Presses a dialog's accept button when Enter is pressed in its name field, queued so that the
// field has handed its text to the dialog first. Does nothing while the button is disabled.
class EnterPressesButton : public QObject {
    Q_OBJECT

public:
    EnterPressesButton(QObject* button, QObject* parent) : QObject(parent), button_(button) {}

public slots:
    void press();

private:
    QPointer<QObject> button_;
};

// The folder a save dialog opens in: the user's Documents folder, created when it does not
// exist yet, else the home folder.
QString proposedSaveFolder();

// The extensions a save offers: the request's own, else the suggested name's.
QStringList saveExtensions(const SaveFileDialog::Request& request);
// The dialog's filter, naming the file's real type ("PDF document (*.pdf)").
QStringList saveNameFilters(const QStringList& extensions);
// What a file of this extension is called in a filter.
QString fileTypeName(const QString& extension);
// The chosen path with the first extension added unless it already ends in one of them.
QString withSaveExtension(const QString& path, const QStringList& extensions);

// Writes bytes to a file as a whole: the old file stays until the new one is complete.
void writeWholeFile(const QString& path, const QByteArray& bytes);
