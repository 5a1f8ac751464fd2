#pragma once

// The join and invite dialogs' logic: the code, message, links and role the user types, the
// checks run when Send is pressed, and the one send that may run at a time. The QML views
// (TeamJoinRequestDialog, TeamMemberInviteDialog) hold layout only.

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

#include <exception>
#include <functional>
#include <optional>

class PellivaneState;

// The sentence a request dialog shows for a failure: the message of a format, transport or
// state error, else a plain sentence about the connection.
QString requestError(const std::exception_ptr& error);

// Whether a join code is a private invitation (it joins at once) rather than a team code.
bool isPrivateTeamInvitation(const QString& code);

// The saved people the invite dialog offers: connected contacts, then members of every
// team, each address once (the later entry wins), without the user and the team's
// members, sorted by lower-cased name.
struct TeamInvitePerson {
    QString name;
    QString email;
};
QList<TeamInvitePerson> teamInvitePeople(const PellivaneState& state, const QString& teamId);

class TeamJoinRequestDialogState : public QObject {
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(QString code READ code WRITE setCode NOTIFY changed)
    Q_PROPERTY(QString message READ message WRITE setMessage NOTIFY changed)
    Q_PROPERTY(QVariantList links READ links WRITE setLinks NOTIFY changed)
    Q_PROPERTY(bool sending READ sending NOTIFY changed)
    Q_PROPERTY(QString errorText READ errorText NOTIFY changed)
    Q_PROPERTY(QString codeError READ codeError NOTIFY changed)
    Q_PROPERTY(QString messageError READ messageError NOTIFY changed)
    Q_PROPERTY(bool isPrivate READ isPrivate NOTIFY changed)
    Q_PROPERTY(QString sendLabel READ sendLabel NOTIFY changed)

public:
    using QObject::QObject;

    // Notes the signed-in account; the callbacks refuse once it changed.
    Q_INVOKABLE void start(PellivaneState* state);

    const QString& code() const { return code_; }
    void setCode(const QString& code);
    const QString& message() const { return message_; }
    void setMessage(const QString& message);
    const QVariantList& links() const { return links_; }
    void setLinks(const QVariantList& links);
    bool sending() const { return sending_; }
    const QString& errorText() const { return errorText_; }
    const QString& codeError() const { return codeError_; }
    const QString& messageError() const { return messageError_; }
    bool isPrivate() const { return isPrivateTeamInvitation(code_); }
    QString sendLabel() const;

    // Runs the checks, then the join or the request; nothing while a send runs.
    Q_INVOKABLE void send();

    // The operations behind the dialog; start() sets them from the state, tests may replace
    // them.
    std::function<QCoro::Task<QString>(QString code, QString message)> requestCallback;
    std::function<QCoro::Task<void>(QString code)> joinCallback;

signals:
    void changed();
    // The dialog may close with this outcome: the request's target, or joined.
    void finished(const QString& name, bool joined);

private:
    QCoro::Task<void> sendNow();
    bool validate();

    QString code_;
    QString message_;
    QVariantList links_;
    bool sending_ = false;
    bool succeeded_ = false;
    QString errorText_;
    QString codeError_;
    QString messageError_;
};

class TeamMemberInviteDialogState : public QObject {
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(QString teamName READ teamName NOTIFY changed)
    Q_PROPERTY(bool canOfferAdmin READ canOfferAdmin NOTIFY changed)
    Q_PROPERTY(QVariantList savedPeople READ savedPeople NOTIFY changed)
    Q_PROPERTY(QVariantList roles READ roles NOTIFY changed)
    Q_PROPERTY(QString name READ name WRITE setName NOTIFY changed)
    Q_PROPERTY(QString email READ email WRITE setEmail NOTIFY changed)
    Q_PROPERTY(QString message READ message WRITE setMessage NOTIFY changed)
    Q_PROPERTY(QVariantList links READ links WRITE setLinks NOTIFY changed)
    Q_PROPERTY(QString role READ role WRITE setRole NOTIFY changed)
    Q_PROPERTY(QString roleNote READ roleNote NOTIFY changed)
    Q_PROPERTY(bool sending READ sending NOTIFY changed)
    Q_PROPERTY(QString errorText READ errorText NOTIFY changed)
    Q_PROPERTY(QString emailError READ emailError NOTIFY changed)
    Q_PROPERTY(QString messageError READ messageError NOTIFY changed)

public:
    using QObject::QObject;

    // Gathers what the dialog offers for the team; false when the user may not invite
    // people there (the dialog is then not shown).
    Q_INVOKABLE bool start(PellivaneState* state, const QString& teamId);

    const QString& teamName() const { return teamName_; }
    bool canOfferAdmin() const { return canOfferAdmin_; }
    QVariantList savedPeople() const;
    QVariantList roles() const;
    const QString& name() const { return name_; }
    void setName(const QString& name);
    const QString& email() const { return email_; }
    void setEmail(const QString& email);
    const QString& message() const { return message_; }
    void setMessage(const QString& message);
    const QVariantList& links() const { return links_; }
    void setLinks(const QVariantList& links);
    const QString& role() const { return role_; }
    void setRole(const QString& role);
    QString roleNote() const;
    bool sending() const { return sending_; }
    const QString& errorText() const { return errorText_; }
    const QString& emailError() const { return emailError_; }
    const QString& messageError() const { return messageError_; }

    // Puts a saved person's name and address into the fields.
    Q_INVOKABLE void choosePerson(int index);
    Q_INVOKABLE void send();

    std::function<QCoro::Task<void>(QString name, QString email, QString role, QString message)>
        inviteCallback;

signals:
    void changed();
    void finished();

private:
    QCoro::Task<void> sendNow();
    QString checkEmail() const;
    bool validate();

    QString teamName_;
    bool canOfferAdmin_ = false;
    QSet<QString> memberEmails_;
    QList<TeamInvitePerson> people_;
    QString name_;
    QString email_;
    QString message_;
    QVariantList links_;
    QString role_ = QStringLiteral("Member");
    bool sending_ = false;
    bool succeeded_ = false;
    QString errorText_;
    QString emailError_;
    QString messageError_;
};
