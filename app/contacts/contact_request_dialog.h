#pragma once

// The Add a contact dialog's logic: the two ways to name the other person (username and
// e-mail, or a personal code / pasted private invitation), the message with its links, the
// field checks, and the one send that may run at a time. ContactRequestDialog.qml holds the
// layout only.

#include <QObject>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

#include <functional>

class PellivaneState;
Q_MOC_INCLUDE("state/app_state.h")

namespace contact_request {
// A pasted private contact invitation: a "QDC1-" code, or a link carrying "#contact=" or
// "?contact=". Such a text joins at once instead of sending a request.
bool looksLikePrivateInvitation(const QString& text);
// The field checks; each gives its sentence, or empty text when the input is fine.
QString codeError(const QString& code);
QString usernameError(const QString& username);
QString emailError(const QString& email);
QString messageError(const QString& message, const QVariantList& links);
// The line that tells the signed-in person what others type to add them.
QString ownIdentityLine(const QString& name, const QString& personalCode);
}  // namespace contact_request

class ContactRequestDialogState : public QObject {
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(bool byCode READ byCode NOTIFY changed)
    Q_PROPERTY(bool privateInvitation READ privateInvitation NOTIFY changed)
    Q_PROPERTY(QString username READ username WRITE setUsername NOTIFY changed)
    Q_PROPERTY(QString email READ email WRITE setEmail NOTIFY changed)
    Q_PROPERTY(QString code READ code WRITE setCode NOTIFY changed)
    Q_PROPERTY(QString message READ message WRITE setMessage NOTIFY changed)
    Q_PROPERTY(QVariantList links READ links WRITE setLinks NOTIFY changed)
    Q_PROPERTY(bool busy READ busy NOTIFY changed)
    Q_PROPERTY(QString errorText READ errorText NOTIFY changed)
    Q_PROPERTY(QString usernameError READ usernameError NOTIFY changed)
    Q_PROPERTY(QString emailError READ emailError NOTIFY changed)
    Q_PROPERTY(QString codeError READ codeError NOTIFY changed)
    Q_PROPERTY(QString messageError READ messageError NOTIFY changed)
    Q_PROPERTY(QString sendLabel READ sendLabel NOTIFY changed)
    // How others find the signed-in person: their own name and personal code.
    Q_PROPERTY(QString ownIdentity READ ownIdentity NOTIFY changed)

public:
    using QObject::QObject;

    // Notes the signed-in account: every operation refuses once another one is signed in.
    Q_INVOKABLE void start(PellivaneState* state);

    const QString& ownIdentity() const { return ownIdentity_; }
    bool byCode() const { return byCode_; }
    bool privateInvitation() const { return byCode_ && contact_request::looksLikePrivateInvitation(code_); }
    const QString& username() const { return username_; }
    void setUsername(const QString& value);
    const QString& email() const { return email_; }
    void setEmail(const QString& value);
    const QString& code() const { return code_; }
    void setCode(const QString& value);
    const QString& message() const { return message_; }
    void setMessage(const QString& value);
    const QVariantList& links() const { return links_; }
    void setLinks(const QVariantList& links);
    bool busy() const { return busy_; }
    const QString& errorText() const { return errorText_; }
    const QString& usernameError() const { return usernameError_; }
    const QString& emailError() const { return emailError_; }
    const QString& codeError() const { return codeError_; }
    const QString& messageError() const { return messageError_; }
    QString sendLabel() const;

    // Flips between the code and the username-and-e-mail fields; every field keeps its text.
    Q_INVOKABLE void switchMethod();
    // Checks the fields, then joins or sends the request; nothing while a send runs.
    Q_INVOKABLE void submit();

    // The operations behind the dialog; start() sets them from the state behind the account
    // guard, tests may replace them.
    std::function<QCoro::Task<QString>(QString username, QString email, QString message)> identityCallback;
    std::function<QCoro::Task<QString>(QString code, QString message)> codeCallback;
    std::function<QCoro::Task<void>(QString text)> joinCallback;

signals:
    void changed();
    // The dialog may close: the recipient's name after a request, or joined.
    void finished(const QString& name, bool joined);

private:
    QString ownIdentity_;
    QCoro::Task<void> submitNow();
    bool validate();
    void edited();

    bool byCode_ = false;
    QString username_;
    QString email_;
    QString code_;
    QString message_;
    QVariantList links_;
    bool busy_ = false;
    bool succeeded_ = false;
    // A field shows its check once the user has typed in it, or after a submit.
    bool touchedUsername_ = false;
    bool touchedEmail_ = false;
    bool touchedCode_ = false;
    bool touchedMessage_ = false;
    QString errorText_;
    QString usernameError_;
    QString emailError_;
    QString codeError_;
    QString messageError_;
};
