#pragma once

// The root view's model: which full-window screen shows (loading, local reset, main window
// or sign-in), the screen states that live as long as their screen, and the start-up of the
// central state.

#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <memory>

#include "shell/auth_screen_state.h"
#include "shell/pellivane_shell_state.h"

#include "state/app_state.h"

// The shell's view of the central state.
ShellServices shellServicesFor(PellivaneState& state);
// The sign-in screen's account operations on the central state.
AccountOperations accountOperationsFor(PellivaneState& state);

class PellivaneAppModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The application's entry point creates the root model.")

    Q_PROPERTY(PellivaneState* state READ state CONSTANT)
    Q_PROPERTY(QString screen READ screen NOTIFY screenChanged)
    Q_PROPERTY(AuthScreenState* authState READ authState NOTIFY screenChanged)
    Q_PROPERTY(PellivaneShellState* shellState READ shellState NOTIFY screenChanged)
    Q_PROPERTY(QString startupError READ startupError NOTIFY screenChanged)
    Q_PROPERTY(QString resetMessage READ resetMessage NOTIFY stateChanged)

public:
    // Takes the state; `startedElsewhere` means the caller runs (or ran) `initialise`.
    explicit PellivaneAppModel(PellivaneState* state, QObject* parent = nullptr);
    ~PellivaneAppModel() override;

    PellivaneState* state() const { return state_; }
    // "loading", "reset", "shell" or "auth".
    QString screen() const { return screen_; }
    AuthScreenState* authState() const { return authState_.get(); }
    PellivaneShellState* shellState() const { return shellState_.get(); }
    QString startupError() const { return startupError_; }
    // The reset screen's text while no reset runs: the storage notice, else the interrupted text.
    QString resetMessage() const;

    // The screen the state calls for right now.
    static QString screenFor(bool initialised, bool resetPending, bool resetRunning, bool authenticated);

    // Runs the state's start-up load; the loading screen shows until it is done.
    void startInitialise();

    Q_INVOKABLE void retryLocalReset();

signals:
    void screenChanged();
    void stateChanged();

private:
    void update();

    QPointer<PellivaneState> state_;
    QString screen_;
    QString startupError_;
    std::unique_ptr<AuthScreenState> authState_;
    std::unique_ptr<PellivaneShellState> shellState_;
};
