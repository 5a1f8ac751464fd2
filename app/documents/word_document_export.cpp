/*
 * Runs a Word export as one coroutine over a set of replaceable steps: ask for options, build the
 * text, save it, record the file, show a message. exportWordDocument fills the steps with the real
 * dialog, state and message bar, and exportWordDocumentWith runs them in that order, so other
 * callers can pass steps of their own. A cancelled dialog ends the run without a message. Windows,
 * state and exporter can go away during any wait, so they are held through QPointer and tested
 * again before use.
 */
#include "documents/word_document_export.h"

#include "records/errors.h"
#include "state/app_state.h"

#include <QFileInfo>
#include <QQmlComponent>
#include <QQmlError>
#include <QQmlEngine>
#include <QQuickWindow>

#include <QCoro/QCoroSignal>

namespace {

// Searches depth first, starting with the item itself, and gives the first match or null when the
// tree has none.
QQuickItem* findNamed(QQuickItem* from, const QString& name) {
    if (!from) return nullptr;
    if (from->objectName() == name) return from;
    for (QQuickItem* child : from->childItems())
        if (QQuickItem* hit = findNamed(child, name)) return hit;
    return nullptr;
}

// Shows a message on the main window's message bar, when the window has one.
void showOnMessageBar(QQuickItem* context, const QString& text, int durationMs) {
    if (!context || !context->window()) return;
    if (QQuickItem* bar = findNamed(context->window()->contentItem(), QStringLiteral("shellMessageBar")))
        QMetaObject::invokeMethod(bar, "show", Q_ARG(QVariant, text), Q_ARG(QVariant, durationMs),
                                  Q_ARG(QVariant, QString()), Q_ARG(QVariant, false));
}

// The QPointer turns null when the item is destroyed, but an item can also live on outside a
// window or hidden, so all three are tested.
bool stillShown(const QPointer<QQuickItem>& context) {
    return context && context->window() && context->isVisible();
}

// Opens the options dialog over the context's window and waits for its answer.
QCoro::Task<std::optional<WordExportOptions>> showWordExportOptions(QPointer<QQuickItem> context,
                                                                    QString title) {
    QQmlEngine* engine = context ? qmlEngine(context) : nullptr;
    if (!engine || !context->window()) co_return std::nullopt;
    QQmlComponent component(engine, QUrl(QStringLiteral("qrc:/qt/qml/Brelt/WordExportOptionsDialog.qml")));
    QObject* dialog = component.createWithInitialProperties(
        {{QStringLiteral("parent"), QVariant::fromValue(context->window()->contentItem())},
         {QStringLiteral("documentTitle"), title}});
    if (!dialog) {
        for (const QQmlError& error : component.errors()) qWarning().noquote() << error.toString();
        co_return std::nullopt;
    }
    // Without this the script engine could collect the dialog during the wait below. The content
    // item becomes its parent instead, so it goes with the window if the window goes first.
    QQmlEngine::setObjectOwnership(dialog, QQmlEngine::CppOwnership);
    dialog->setParent(context->window()->contentItem());
    QPointer<QObject> guard(dialog);
    auto* outcome = new ValueOutcome(dialog);
    QObject::connect(dialog, SIGNAL(finished(QVariant)), outcome, SLOT(finish(QVariant)));
    QMetaObject::invokeMethod(dialog, "open");
    const QVariant result = co_await qCoro(outcome, &ValueOutcome::done);
    if (guard) guard->deleteLater();
    // An answer that is not a map counts as a cancelled dialog, and the export ends there.
    if (result.typeId() != QMetaType::QVariantMap) co_return std::nullopt;
    co_return WordExportOptions::fromMap(result.toMap());
}

// Records the saved file in the central state's download list; without a state there is
// no list, and the user is told that the file's record is missing.
QCoro::Task<void> recordDownloadThrough(QPointer<PellivaneState> state, QString path, QString name) {
    if (!state) throw StateError(QStringLiteral("The download list is not available."));
    co_await state->recordStorageDownload(std::move(path), std::move(name));
}

}  // namespace

// The arguments are taken by value because the coroutine runs on after its caller has returned.
QCoro::Task<void> exportWordDocumentWith(QString title, QString text, WordExportSteps steps) {
    const auto notify = [&](const QString& message, int durationMs) {
        if (stillShown(steps.context) && steps.showMessage) steps.showMessage(message, durationMs);
    };
    const std::optional<WordExportOptions> options = co_await steps.chooseOptions();
    if (!options) co_return;

    const QString name = wordExportFileName(title);
    std::optional<QString> path;
    bool failed = false;
    try {
        // Building sits in the same try as saving, so a failure of either gives the one failure
        // message. Cancelling is different: it throws nothing and leaves path empty.
        const QByteArray bytes = buildWordDocument(title, text, *options, steps.today).toUtf8();
        SaveFileDialog& dialog = steps.saveDialog ? *steps.saveDialog : SaveFileDialog::platform();
        SaveFileDialog::Request request;
        request.title = QStringLiteral("Download Word document");
        request.suggestedName = name;
        request.extensions = QStringList{QStringLiteral("doc")};
        request.bytes = bytes;
        request.context = steps.context;
        path = co_await dialog.save(std::move(request));
    } catch (const std::exception&) {
        failed = true;
    }
    if (failed) {
        notify(kWordExportFailed, 4000);
        co_return;
    }
    if (!path) co_return;

    // The file is already written by now, so a failure to record it only changes the closing
    // message and does not undo the save.
    bool recorded = true;
    try {
        if (!steps.recordDownload) throw StateError(QStringLiteral("Downloads cannot be recorded here."));
        // Listed under the name the file was saved as, which the person may have changed.
        co_await steps.recordDownload(*path, QFileInfo(*path).fileName());
    } catch (const std::exception&) {
        recorded = false;
    }
    notify(recorded ? kWordExportSaved : kWordExportUnrecorded, 0);
}

void WordDocumentExport::exportWordDocument(QQuickItem* context, const QString& title, const QString& text,
                                            PellivaneState* state) {
    WordExportSteps steps;
    QPointer<QQuickItem> guard(context);
    steps.context = guard;
    steps.chooseOptions = [guard, title]() { return showWordExportOptions(guard, title); };
    QPointer<PellivaneState> stateGuard(state);
    // The lambda passes its captures on as arguments, so the waiting coroutine holds its own
    // copies of them.
    steps.recordDownload = [stateGuard](QString path, QString name) -> QCoro::Task<void> {
        return recordDownloadThrough(stateGuard, std::move(path), std::move(name));
    };
    QPointer<WordDocumentExport> self(this);
    // The export can outlast this object. The message bar needs only the context, while the signal
    // is skipped once the exporter is gone.
    steps.showMessage = [self, guard](QString text, int durationMs) {
        showOnMessageBar(guard, text, durationMs);
        if (self) emit self->message(guard, text, durationMs);
    };
    // The call comes back at the first real wait, and the rest runs from the event loop. The empty
    // callback is there because nothing is left to do at the end.
    QCoro::connect(exportWordDocumentWith(title, text, std::move(steps)), this, [] {});
}

QVariantMap WordDocumentExport::previewStyle(const QVariantMap& map) const {
    const WordExportOptions o = WordExportOptions::fromMap(map);
    const bool modern = o.preset == QLatin1String("Modern");
    // A preset other than "Modern" gets the grey colours. The title is 11 points larger than the
    // body, so a body of 12 gives a title of 23.
    return {{QStringLiteral("headerColour"), modern ? QStringLiteral("#24634F") : QStringLiteral("#555555")},
            {QStringLiteral("titleColour"), modern ? QStringLiteral("#205847") : QStringLiteral("#222222")},
            {QStringLiteral("titlePointSize"), o.bodySize + 11},
            {QStringLiteral("bodyPointSize"), o.bodySize},
            {QStringLiteral("fontFamily"), o.font},
            {QStringLiteral("showHeader"), o.header},
            {QStringLiteral("showPageNumber"), o.pageNumbers},
            {QStringLiteral("landscape"), o.orientation == QLatin1String("Landscape")}};
}
