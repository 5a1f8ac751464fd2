/*
 * Counts edits as revisions and stores them through a coroutine loop. markChanged() raises the
 * revision and restarts the timer; the timer, a change of application state and retry() all go
 * through flush(), which starts runLoop() or waits for the one already running. The loop ends by
 * emitting loopFinished, which waiting flushes resume on. Each step also emits changed, from which
 * the status model works out its badge anew.
 */
#include "shell/kit/editor_autosave.h"

#include <QCoroSignal>
#include <QGuiApplication>
#include <QPointer>

#include <exception>

#include "records/errors.h"

EditorAutosave::EditorAutosave(SaveFn save, QObject* parent, int delayMs)
    : QObject(parent), save_(std::move(save)) {
    timer_.setSingleShot(true);
    timer_.setTimerType(Qt::PreciseTimer);  // a coarse timer may fire the pause short
    timer_.setInterval(delayMs);
    // The coroutine takes the object as a parameter, since parameters are copied into its frame
    // while a lambda's captures would be gone after the first suspension.
    connect(&timer_, &QTimer::timeout, this,
            [this] { [](EditorAutosave* self) -> QCoro::Task<void> { co_await self->flush(); }(this); });
    if (qGuiApp)
        connect(qGuiApp, &QGuiApplication::applicationStateChanged, this,
                &EditorAutosave::applicationStateChanged);
}

EditorAutosave::~EditorAutosave() { dispose(); }

void EditorAutosave::notify() {
    if (!disposed_) emit changed();
}

void EditorAutosave::markChanged() {
    if (disposed_) return;
    ++revision_;
    // A new edit clears the old failure, so the badge goes from failed to pending.
    lastError_.reset();
    timer_.start();
    notify();
}

QCoro::Task<bool> EditorAutosave::flush() {
    timer_.stop();
    if (running_) {
        // One loop at a time: it also picks up the changes made while it runs.
        const QPointer<EditorAutosave> alive(this);
        // A wait that runs out after 600 seconds yields no value, which counts as not saved.
        const auto allSaved = co_await qCoro(this, &EditorAutosave::loopFinished, std::chrono::seconds(600));
        co_return alive&& allSaved.value_or(false);
    }
    co_return co_await runLoop();
}

QCoro::Task<bool> EditorAutosave::runLoop() {
    // The editor may close while a save is under way; nothing of it is touched then.
    const QPointer<EditorAutosave> alive(this);
    running_ = true;
    while (revision_ != savedRevision_ && !disposed_) {
        // The revision is noted before the save, because edits may arrive while it runs: with 3
        // noted and an edit making it 4, savedRevision_ becomes 3 and the loop goes round again.
        const int noted = revision_;
        saving_ = true;
        lastError_.reset();
        notify();
        std::optional<QString> failure;
        try {
            co_await save_();
        } catch (const BreltError& e) {
            failure = e.message();
        } catch (const std::exception& e) {
            failure = QString::fromUtf8(e.what());
        }
        // This check comes before any member is touched; until then the failure is held in a
        // local.
        if (!alive) co_return false;
        if (failure) {
            lastError_ = failure;
            saving_ = false;
            notify();
            // Cleared before the signal, so a listener that flushes in response starts a new loop
            // instead of waiting for this one.
            running_ = false;
            emit loopFinished(false);
            co_return false;
        }
        savedRevision_ = noted;
        lastSavedAt_ = QDateTime::currentDateTime();
    }
    // An edit made during the loop restarted the timer, though the loop has since dealt with it.
    timer_.stop();
    saving_ = false;
    notify();
    running_ = false;
    // False when dispose() ended the loop before the latest edit was stored.
    const bool allSaved = revision_ == savedRevision_;
    emit loopFinished(allSaved);
    co_return allSaved;
}

void EditorAutosave::applicationStateChanged(Qt::ApplicationState state) {
    if (disposed_ || state == Qt::ApplicationActive || !hasUnsavedChanges()) return;
    [](EditorAutosave* self) -> QCoro::Task<void> { co_await self->flush(); }(this);
}

void EditorAutosave::retry() {
    if (disposed_ || saving_) return;
    [](EditorAutosave* self) -> QCoro::Task<void> { co_await self->flush(); }(this);
}

void EditorAutosave::dispose() {
    if (disposed_) return;
    // A save already awaited is not cancelled; the loop sees this flag afterwards and starts no
    // other.
    disposed_ = true;
    timer_.stop();
    if (qGuiApp) disconnect(qGuiApp, nullptr, this, nullptr);
}

EditorSaveBadge editorSaveBadge(const EditorAutosave& a, const QString& idleLabel) {
    // Failure is tested first, because a failed save also leaves unsaved changes and would
    // otherwise show as pending.
    if (a.failed()) {
        QString message = a.lastErrorText();
        const QString prefix = QStringLiteral("Bad state: ");
        const int at = message.indexOf(prefix);
        if (at >= 0) message.remove(at, prefix.size());
        return {EditorSaveBadge::Kind::Failed, QStringLiteral("Couldn\u2019t save"), message};
    }
    if (a.saving() || a.hasUnsavedChanges())
        return {EditorSaveBadge::Kind::Pending, QStringLiteral("Saving\u2026"),
                QStringLiteral("Saving your latest changes on this device")};
    // With the idle label "Saved", an untouched editor shows as saved before its first save.
    if (a.everSaved() || idleLabel == QLatin1String("Saved"))
        return {EditorSaveBadge::Kind::Saved, a.everSaved() ? QStringLiteral("Saved") : idleLabel,
                QStringLiteral("Saved on this device. Shared Jobs sync separately.")};
    return {EditorSaveBadge::Kind::Idle, idleLabel, QStringLiteral("Autosave starts when you edit")};
}

void EditorSaveStatusModel::setAutosave(EditorAutosave* v) {
    if (autosave_ == v) return;
    // Without this the previous autosave would go on triggering updates of the badge.
    if (connection_) disconnect(connection_);
    autosave_ = v;
    if (autosave_)
        connection_ = connect(autosave_, &EditorAutosave::changed, this, &EditorSaveStatusModel::changed);
    emit changed();
}

void EditorSaveStatusModel::setIdleLabel(const QString& v) {
    if (idleLabel_ == v) return;
    idleLabel_ = v;
    emit changed();
}

QString EditorSaveStatusModel::kind() const {
    if (!autosave_) return QStringLiteral("idle");
    switch (editorSaveBadge(*autosave_, idleLabel_).kind) {
        case EditorSaveBadge::Kind::Failed:
            return QStringLiteral("failed");
        case EditorSaveBadge::Kind::Pending:
            return QStringLiteral("pending");
        case EditorSaveBadge::Kind::Saved:
            return QStringLiteral("saved");
        case EditorSaveBadge::Kind::Idle:
            break;
    }
    return QStringLiteral("idle");
}

QString EditorSaveStatusModel::label() const {
    return autosave_ ? editorSaveBadge(*autosave_, idleLabel_).label : idleLabel_;
}

QString EditorSaveStatusModel::tooltip() const {
    return autosave_ ? editorSaveBadge(*autosave_, idleLabel_).tooltip
                     : QStringLiteral("Autosave starts when you edit");
}
