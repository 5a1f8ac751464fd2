#pragma once

// The sign-in screen's logic: its three modes (log in, create an account, verify the
// e-mail), the four fields, and what each returned sentence leads to.

#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

// The account operations the screen calls. Each answers with a sentence for the user;
// sign-in answers nothing when it succeeded.
struct AccountOperations {
    std::function<QCoro::Task<std::optional<QString>>(QString email, QString password)> signIn;
    std::function<QCoro::Task<QString>(QString email, QString name, QString password)> createAccount;
    std::function<QCoro::Task<QString>(QString email, QString code)> verifyEmail;
    std::function<QCoro::Task<QString>(QString email)> resendVerificationCode;
};

class AuthScreenState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The root view gives the sign-in screen its state.")

    Q_PROPERTY(QString mode READ mode NOTIFY changed)
    Q_PROPERTY(bool creating READ creating NOTIFY changed)
    Q_PROPERTY(bool verifying READ verifying NOTIFY changed)
    Q_PROPERTY(bool busy READ busy NOTIFY changed)
    Q_PROPERTY(bool rememberMe READ rememberMe WRITE setRememberMe NOTIFY changed)
    Q_PROPERTY(bool showPassword READ showPassword WRITE setShowPassword NOTIFY changed)
    Q_PROPERTY(QString error READ errorText NOTIFY changed)
    Q_PROPERTY(bool hasError READ hasError NOTIFY changed)
    Q_PROPERTY(QString name READ name WRITE setName NOTIFY fieldsChanged)
    Q_PROPERTY(QString email READ email WRITE setEmail NOTIFY fieldsChanged)
    Q_PROPERTY(QString password READ password WRITE setPassword NOTIFY fieldsChanged)
    Q_PROPERTY(QString code READ code WRITE setCode NOTIFY fieldsChanged)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(QString subtitle READ subtitle NOTIFY changed)
    Q_PROPERTY(QString submitLabel READ submitLabel NOTIFY changed)

public:
    static constexpr int kCodeLength = 6;

    explicit AuthScreenState(AccountOperations operations, QObject* parent = nullptr);

    bool creating() const { return creating_; }
    bool verifying() const { return verifying_; }
    // "verify", "create" or "login"; verification wins over creation.
    QString mode() const;
    bool busy() const { return busy_; }
    bool rememberMe() const { return rememberMe_; }
    void setRememberMe(bool v);
    bool showPassword() const { return showPassword_; }
    void setShowPassword(bool v);
    const std::optional<QString>& error() const { return error_; }
    QString errorText() const { return error_.value_or(QString()); }
    bool hasError() const { return error_.has_value(); }

    QString name() const { return name_; }
    void setName(const QString& v);
    QString email() const { return email_; }
    void setEmail(const QString& v);
    QString password() const { return password_; }
    void setPassword(const QString& v);
    QString code() const { return code_; }
    void setCode(const QString& v);

    QString title() const;
    QString subtitle() const;
    QString submitLabel() const;

    Q_INVOKABLE void showLogin();
    Q_INVOKABLE void showCreateAccount();
    Q_INVOKABLE void forgotPassword();
    Q_INVOKABLE void submit();
    Q_INVOKABLE void sendNewCode();

    // The steps of submit and of a new code, awaitable for tests.
    QCoro::Task<void> submitAndWait();
    QCoro::Task<void> sendNewCodeAndWait();

    // The screen went away: answers that arrive later change nothing.
    void detach() { detached_ = true; }

signals:
    void changed();
    void fieldsChanged();
    // A transient message bar; `milliseconds` is how long it shows.
    void message(const QString& text, int milliseconds);

private:
    AccountOperations operations_;
    bool creating_ = false;
    bool verifying_ = false;
    bool busy_ = false;
    bool rememberMe_ = true;
    bool showPassword_ = false;
    bool detached_ = false;
    std::optional<QString> error_;
    QString name_, email_, password_, code_;
};
