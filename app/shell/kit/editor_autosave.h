#pragma once

// Background saving for editors that save as the user types: a change waits for a pause
// of 700 ms, then one save loop runs until the saved revision has caught up. A failure
// stops the loop until the next change or an explicit flush; leaving the foreground
// saves at once.

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QTimer>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

class EditorAutosave : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Editors create their autosave in C++.")

    Q_PROPERTY(int revision READ revision NOTIFY changed)
    Q_PROPERTY(int savedRevision READ savedRevision NOTIFY changed)
    Q_PROPERTY(bool saving READ saving NOTIFY changed)
    Q_PROPERTY(bool hasUnsavedChanges READ hasUnsavedChanges NOTIFY changed)
    Q_PROPERTY(QString lastError READ lastErrorText NOTIFY changed)
    Q_PROPERTY(bool failed READ failed NOTIFY changed)
    Q_PROPERTY(QDateTime lastSavedAt READ lastSavedAtValue NOTIFY changed)
    Q_PROPERTY(bool everSaved READ everSaved NOTIFY changed)

public:
    using SaveFn = std::function<QCoro::Task<void>()>;

    explicit EditorAutosave(SaveFn save, QObject* parent = nullptr, int delayMs = 700);
    ~EditorAutosave() override;

    int revision() const { return revision_; }
    int savedRevision() const { return savedRevision_; }
    bool saving() const { return saving_; }
    bool hasUnsavedChanges() const { return revision_ != savedRevision_; }
    const std::optional<QString>& lastError() const { return lastError_; }
    QString lastErrorText() const { return lastError_.value_or(QString()); }
    bool failed() const { return lastError_.has_value(); }
    const std::optional<QDateTime>& lastSavedAt() const { return lastSavedAt_; }
    QDateTime lastSavedAtValue() const { return lastSavedAt_.value_or(QDateTime()); }
    bool everSaved() const { return lastSavedAt_.has_value(); }
    bool disposed() const { return disposed_; }
    bool timerPending() const { return timer_.isActive(); }

    // Records one change and restarts the pause.
    Q_INVOKABLE void markChanged();
    // Saves now; true when every change so far is stored. Joins a loop already running.
    QCoro::Task<bool> flush();
    // The application's state changed; anything but active saves unsaved changes at once.
    void applicationStateChanged(Qt::ApplicationState state);
    // No save starts after this, and nothing more is announced.
    void dispose();

    Q_INVOKABLE void retry();

signals:
    void changed();
    void loopFinished(bool allSaved);

private:
    QCoro::Task<bool> runLoop();
    void notify();

    SaveFn save_;
    QTimer timer_;
    bool running_ = false;
    int revision_ = 0;
    int savedRevision_ = 0;
    bool disposed_ = false;
    bool saving_ = false;
    std::optional<QString> lastError_;
    std::optional<QDateTime> lastSavedAt_;
};

// The save badge's wording and colour choice, derived from an autosave's state.
struct EditorSaveBadge {
    enum class Kind { Failed, Pending, Saved, Idle };
    Kind kind;
    QString label;
    QString tooltip;
};

EditorSaveBadge editorSaveBadge(const EditorAutosave& autosave, const QString& idleLabel);

// The badge's view model for QML.
class EditorSaveStatusModel : public QObject {
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(EditorAutosave* autosave READ autosave WRITE setAutosave NOTIFY changed)
    Q_PROPERTY(QString idleLabel READ idleLabel WRITE setIdleLabel NOTIFY changed)
    Q_PROPERTY(QString kind READ kind NOTIFY changed)
    Q_PROPERTY(QString label READ label NOTIFY changed)
    Q_PROPERTY(QString tooltip READ tooltip NOTIFY changed)

public:
    using QObject::QObject;

    EditorAutosave* autosave() const { return autosave_; }
    void setAutosave(EditorAutosave* v);
    QString idleLabel() const { return idleLabel_; }
    void setIdleLabel(const QString& v);
    QString kind() const;
    QString label() const;
    QString tooltip() const;

signals:
    void changed();

private:
    EditorAutosave* autosave_ = nullptr;
    QString idleLabel_ = QStringLiteral("Saved");
    QMetaObject::Connection connection_;
};
