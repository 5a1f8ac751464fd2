// The sign-in screen's account operations on the central state.

#include <QPointer>

#include "shell/pellivane_app_model.h"
#include "state/app_state.h"

// Each operation checks the state at the moment it is called, so the returned set may be kept
// longer than the state itself.
AccountOperations accountOperationsFor(PellivaneState& state) {
    QPointer<PellivaneState> s(&state);
    // A state that went away answers like an unreachable service; the screen is gone by then.
    const QString unreachable =
        QStringLiteral("Brelt could not reach the account service. Check your connection and try again.");
    AccountOperations ops;
    // The captures live in the stored function, not in the coroutine, so they are read only before
    // the await; email and password are parameters and stay in the coroutine's frame. The
    // unreachable sentence becomes a filled optional, which the screen shows as an error.
    ops.signIn = [s, unreachable](QString email, QString password) -> QCoro::Task<std::optional<QString>> {
        if (!s) co_return unreachable;
        co_return co_await s->account().signIn(email, password);
    };
    ops.createAccount = [s, unreachable](QString email, QString name,
                                         QString password) -> QCoro::Task<QString> {
        if (!s) co_return unreachable;
        co_return co_await s->account().createAccount(email, name, password);
    };
    ops.verifyEmail = [s, unreachable](QString email, QString code) -> QCoro::Task<QString> {
        if (!s) co_return unreachable;
        co_return co_await s->account().verifyEmail(email, code);
    };
    ops.resendVerificationCode = [s, unreachable](QString email) -> QCoro::Task<QString> {
        if (!s) co_return unreachable;
        co_return co_await s->account().resendVerificationCode(email);
    };
    return ops;
}
