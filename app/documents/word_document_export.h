#pragma once

// Saving a plain document text as a Word-HTML document: ask for the look, build the file,
// let the user save it, record the saved file in the download list and say how it went.

#include "documents/save_file_dialog.h"
#include "documents/word_export.h"
#include "state/app_state.h"

#include <QDate>
#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

#include <functional>

inline const QString kWordExportSaved = QStringLiteral("Word document downloaded.");
inline const QString kWordExportUnrecorded =
    QStringLiteral("Word document downloaded, but its Storage record could not be saved.");
inline const QString kWordExportFailed = QStringLiteral("The Word document could not be saved.");

struct WordExportSteps {
    // The options chosen in the dialog, or nothing when it was cancelled or dismissed.
    std::function<QCoro::Task<std::optional<WordExportOptions>>()> chooseOptions;
    SaveFileDialog* saveDialog = nullptr;
    QPointer<QQuickItem> context;
    // Records the saved file in the download list; throws when it cannot.
    std::function<QCoro::Task<void>(QString path, QString name)> recordDownload;
    // Shows a message bar for the given milliseconds (0: the bar's usual time).
    std::function<void(QString message, int durationMs)> showMessage;
    QDate today = QDate::currentDate();
};

QCoro::Task<void> exportWordDocumentWith(QString title, QString text, WordExportSteps steps);

// The views' door to the export: `exportWordDocument(context, title, text, state)`.
class WordDocumentExport : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using QObject::QObject;

    // Starts the export and returns at once; the saved file is recorded in the state's
    // download list.
    Q_INVOKABLE void exportWordDocument(QQuickItem* context, const QString& title, const QString& text,
                                        PellivaneState* state);
    // The live preview's colours and sizes for a set of options (the dialog's map form).
    Q_INVOKABLE QVariantMap previewStyle(const QVariantMap& options) const;
    Q_INVOKABLE QVariantMap defaultOptions() const { return WordExportOptions{}.toMap(); }

signals:
    // A message for the user about an export started from `context`.
    void message(QQuickItem* context, const QString& text, int durationMs);
};
