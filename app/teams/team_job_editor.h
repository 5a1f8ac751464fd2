#pragma once

// The logic of the dialog that creates a team job: posted open for any member to claim or
// assigned to one, with its own copies of the chosen templates. The QML view
// (TeamJobEditorDialog) holds layout only.

#include "records/team_records.h"

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

#include <exception>
#include <optional>

class PellivaneState;

// The members a team job may be assigned to: not invited, with an address, each address once.
QList<TeamMember> teamJobAssignableMembers(const TeamSpace& team);
// An error's text without its first "HttpException: ", "Bad state: " and "FormatException: ".
QString cleanTeamJobError(const QString& text);

class TeamJobEditorState : public QObject {
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(QString title READ title WRITE setTitle NOTIFY changed)
    Q_PROPERTY(QString description READ description WRITE setDescription NOTIFY changed)
    Q_PROPERTY(QString price READ price WRITE setPrice NOTIFY changed)
    Q_PROPERTY(QString assigneeValue READ shownAssignee WRITE setAssigneeValue NOTIFY changed)
    Q_PROPERTY(bool workingDocument READ workingDocument WRITE setWorkingDocument NOTIFY changed)
    Q_PROPERTY(QDateTime dueDate READ dueDate NOTIFY changed)
    Q_PROPERTY(QString dueLabel READ dueLabel NOTIFY changed)
    Q_PROPERTY(QDateTime pickerStart READ pickerStart NOTIFY changed)
    Q_PROPERTY(QDateTime pickerFirst READ pickerFirst NOTIFY changed)
    Q_PROPERTY(QDateTime pickerLast READ pickerLast NOTIFY changed)
    Q_PROPERTY(QVariantList assignees READ assignees NOTIFY changed)
    Q_PROPERTY(QVariantList templates READ templates NOTIFY changed)
    Q_PROPERTY(bool submitting READ submitting NOTIFY changed)
    Q_PROPERTY(QString titleError READ titleError NOTIFY changed)
    Q_PROPERTY(QString priceError READ priceError NOTIFY changed)
    Q_PROPERTY(QString submitError READ submitError NOTIFY changed)
    Q_PROPERTY(QString errorBox READ errorBox NOTIFY changed)
    Q_PROPERTY(QString mainLabel READ mainLabel NOTIFY changed)

public:
    static inline const QString kOpen = QStringLiteral("__open_team_job__");

    using QObject::QObject;

    Q_INVOKABLE void start(PellivaneState* state, const QString& teamId);

    const QString& title() const { return title_; }
    void setTitle(const QString& v);
    const QString& description() const { return description_; }
    void setDescription(const QString& v);
    const QString& price() const { return price_; }
    void setPrice(const QString& v);
    // The open marker unless the value names an assignable member now.
    QString shownAssignee() const;
    const QString& assigneeValue() const { return assigneeValue_; }
    void setAssigneeValue(const QString& v);
    bool workingDocument() const { return workingDocument_; }
    void setWorkingDocument(bool v);
    QDateTime dueDate() const { return dueDate_; }
    QString dueLabel() const;
    QDateTime pickerStart() const;
    QDateTime pickerFirst() const;
    QDateTime pickerLast() const;
    QVariantList assignees() const;
    QVariantList templates() const;
    bool submitting() const { return submitting_; }
    const QString& titleError() const { return titleError_; }
    const QString& priceError() const { return priceError_; }
    const QString& submitError() const { return submitError_; }
    QString errorBox() const;
    QString mainLabel() const;

    Q_INVOKABLE void toggleTemplate(const QString& id);
    Q_INVOKABLE void pickDueDate(const QDateTime& day);
    // The due date can be taken off again.
    Q_INVOKABLE void clearDueDate();
    Q_INVOKABLE void submit();

signals:
    void changed();
    // The job was saved: the dialog closes with its id.
    void finished(const QString& jobId);

private:
    std::optional<TeamSpace> currentTeam() const;
    QCoro::Task<void> save(QString teamId, JobItem job);

    QPointer<PellivaneState> state_;
    TeamSpace openedWith_;
    QString title_;
    QString description_;
    QString price_;
    QSet<QString> chosen_;
    QDateTime dueDate_;
    QString assigneeValue_ = kOpen;
    bool workingDocument_ = false;
    bool submitting_ = false;
    bool succeeded_ = false;
    QString titleError_;
    QString priceError_;
    QString submitError_;
};
