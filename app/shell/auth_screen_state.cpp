/*
 * Drives the sign-in screen through three modes: log in, create an account and verify the email.
 * Two flags decide the mode, and the titles and labels follow from them. A submit passes the typed
 * fields to the matching account operation, then reads the returned sentence to choose the next
 * mode, an error or a passing message. `fieldsChanged` announces typed text, `changed` the rest.
 * Since an operation may outlast the screen, its result is used only after a check that the screen
 * still exists.
 */
#include "shell/auth_screen_state.h"

AuthScreenState::AuthScreenState(AccountOperations operations, QObject* parent)
    : QObject(parent), operations_(std::move(operations)) {}

// Verification outranks creation when both flags are set; the title, subtitle and submit label
// test them in the same order.
QString AuthScreenState::mode() const {
    if (verifying_) return QStringLiteral("verify");
    if (creating_) return QStringLiteral("create");
    return QStringLiteral("login");
}

void AuthScreenState::setRememberMe(bool v) {
    if (rememberMe_ == v) return;
    rememberMe_ = v;
    emit changed();
}

void AuthScreenState::setShowPassword(bool v) {
    if (showPassword_ == v) return;
    showPassword_ = v;
    emit changed();
}

void AuthScreenState::setName(const QString& v) {
    if (name_ == v) return;
    name_ = v;
    emit fieldsChanged();
}

void AuthScreenState::setEmail(const QString& v) {
    if (email_ == v) return;
    email_ = v;
    emit fieldsChanged();
    emit changed();  // the verification subtitle names the address
}

void AuthScreenState::setPassword(const QString& v) {
    if (password_ == v) return;
    password_ = v;
    emit fieldsChanged();
}

void AuthScreenState::setCode(const QString& v) {
    // Cut before the comparison, so typing past the end of a full code changes nothing and emits
    // nothing.
    const QString limited = v.left(kCodeLength);
    if (code_ == limited) return;
    code_ = limited;
    emit fieldsChanged();
}

QString AuthScreenState::title() const {
    if (verifying_) return QStringLiteral("Check your email");
    if (creating_) return QStringLiteral("Start with Brelt");
    return QStringLiteral("Welcome back");
}

// The address is trimmed for display only; the operations receive it as typed.
QString AuthScreenState::subtitle() const {
    if (verifying_)
        return QStringLiteral("Enter the six-digit code sent to ") + email_.trimmed() + QStringLiteral(".");
    if (creating_) return QStringLiteral("Create your account, then wait for beta approval.");
    return QStringLiteral("Enter your details to continue to your workspace.");
}

QString AuthScreenState::submitLabel() const {
    if (verifying_) return busy_ ? QStringLiteral("Please wait\u2026") : QStringLiteral("Verify email");
    if (creating_) return busy_ ? QStringLiteral("Please wait\u2026") : QStringLiteral("Create account");
    return busy_ ? QStringLiteral("Checking\u2026") : QStringLiteral("Log in");
}

void AuthScreenState::showLogin() {
    creating_ = false;
    verifying_ = false;
    error_.reset();
    emit changed();
}

void AuthScreenState::showCreateAccount() {
    creating_ = true;
    verifying_ = false;
    error_.reset();
    emit changed();
}

void AuthScreenState::forgotPassword() {
    emit message(
        QStringLiteral("Password recovery is not available during the private beta. Contact the Brelt "
                       "administrator for help."),
        4000);
}

void AuthScreenState::submit() {
    if (busy_) return;  // Enter in a field while the button is disabled
    // The screen is passed as a parameter because the coroutine outlives this lambda. QCoro tasks
    // start at once and run on when the returned task is dropped.
    [](AuthScreenState* self) -> QCoro::Task<void> { co_await self->submitAndWait(); }(this);
}

void AuthScreenState::sendNewCode() {
    if (busy_) return;
    [](AuthScreenState* self) -> QCoro::Task<void> { co_await self->sendNewCodeAndWait(); }(this);
}

QCoro::Task<void> AuthScreenState::submitAndWait() {
    const QPointer<AuthScreenState> alive(this);
    // Set before the first await, so a second `submit()` returns early while this one is pending.
    busy_ = true;
    error_.reset();
    emit changed();

    // Remembered because the user can switch modes during the await; the answer must be judged by
    // the mode that asked.
    const QString currentMode = mode();
    std::optional<QString> sentence;
    if (currentMode == QLatin1String("verify")) {
        sentence = co_await operations_.verifyEmail(email_, code_);
    } else if (currentMode == QLatin1String("create")) {
        sentence = co_await operations_.createAccount(email_, name_, password_);
    } else {
        sentence = co_await operations_.signIn(email_, password_);
    }
    // `alive` sits in the coroutine's frame and is tested first, since reading `detached_` on a
    // destroyed screen would be invalid.
    if (!alive || detached_) co_return;

    const QString text = sentence.value_or(QString());
    // The outcome is recognised by the sentence's wording, so these texts must match what the
    // account operations return. Here the sentence also stays visible as the error on the
    // verification view.
    if (currentMode == QLatin1String("login") && sentence &&
        text == QLatin1String("Verify your email before logging in.")) {
        verifying_ = true;
        busy_ = false;
        error_ = text;
    } else if (currentMode == QLatin1String("verify") && sentence &&
               (text.startsWith(QLatin1String("Email verified")) ||
                text.startsWith(QLatin1String("Your email is verified")))) {
        emit message(text, 4000);
        verifying_ = false;
        busy_ = false;
        error_.reset();
    } else if (currentMode == QLatin1String("create") && sentence &&
               (text.startsWith(QLatin1String("Account created")) ||
                text.startsWith(QLatin1String("Your account is ready")))) {
        emit message(text, 4000);
        // Clearing this now means that a later successful verification lands on the login view,
        // not back on account creation.
        creating_ = false;
        verifying_ = true;
        busy_ = false;
        error_.reset();
        // The email is kept because verifying and resending need it; the password has to be typed
        // again to log in.
        password_.clear();
        emit fieldsChanged();
    } else {
        busy_ = false;
        // A sign-in that returns no sentence leaves the error empty; other answers are shown as
        // they came.
        error_ = sentence;
    }
    emit changed();
}

QCoro::Task<void> AuthScreenState::sendNewCodeAndWait() {
    const QPointer<AuthScreenState> alive(this);
    const QString sentence = co_await operations_.resendVerificationCode(email_);
    if (!alive || detached_) co_return;
    // An empty answer counts as success. A failure sentence appears as a passing message too and
    // leaves `error_` untouched.
    emit message(sentence.isEmpty() ? QStringLiteral("A new code has been sent.") : sentence, 4000);
}
