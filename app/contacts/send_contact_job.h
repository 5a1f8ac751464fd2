#pragma once

// The Send a Job form's logic: the typed job, its due date, priority, price and templates,
// the review's lines, and the one delivery that may run at a time. SendContactJobDialog.qml
// holds the layout only.

#include "contacts/shared_jobs.h"
#include "records/team_records.h"

#include <QDateTime>
#include <QObject>
#include <QSet>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

class PellivaneState;

namespace contact_job {
// The price typed into the form: "." is the decimal point whatever the locale, blanks around
// it are ignored; none when the text is empty or not a number.
std::optional<double> parsePrice(const QString& text);
// "Normal priority" and the like; an unknown or empty priority reads as normal.
QString priorityLine(const QString& priority);
}  // namespace contact_job

class SendContactJobState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Opened through ContactDialogs.showSendContactJob.")

    Q_PROPERTY(QString peerName READ peerName CONSTANT)
    Q_PROPERTY(QString peerEmail READ peerEmail CONSTANT)
    Q_PROPERTY(QString title READ title WRITE setTitle NOTIFY changed)
    Q_PROPERTY(QString description READ description WRITE setDescription NOTIFY changed)
    Q_PROPERTY(QString price READ price WRITE setPrice NOTIFY changed)
    Q_PROPERTY(QString documentText READ documentText WRITE setDocumentText NOTIFY changed)
    Q_PROPERTY(QString priority READ priority WRITE setPriority NOTIFY changed)
    Q_PROPERTY(QString dueButtonText READ dueButtonText NOTIFY changed)
    Q_PROPERTY(QDateTime pickerFirst READ pickerFirst NOTIFY changed)
    Q_PROPERTY(QDateTime pickerLast READ pickerLast NOTIFY changed)
    Q_PROPERTY(QDateTime pickerStart READ pickerStart NOTIFY changed)
    Q_PROPERTY(QVariantList templates READ templates NOTIFY changed)
    Q_PROPERTY(bool canSend READ canSend NOTIFY changed)
    Q_PROPERTY(bool sending READ sending NOTIFY changed)
    Q_PROPERTY(bool sent READ sent NOTIFY changed)

public:
    using QObject::QObject;

    // Takes the recipient and the state's templates; the delivery goes to the state.
    void start(PellivaneState* state, const ContactChannel& contact);

    const QString& peerName() const { return contact_.peerName; }
    const QString& peerEmail() const { return contact_.peerEmail; }
    const QString& title() const { return title_; }
    void setTitle(const QString& v);
    const QString& description() const { return description_; }
    void setDescription(const QString& v);
    const QString& price() const { return price_; }
    void setPrice(const QString& v);
    const QString& documentText() const { return documentText_; }
    void setDocumentText(const QString& v);
    const QString& priority() const { return priority_; }
    void setPriority(const QString& v);
    QString dueButtonText() const;
    // The picker offers today to 3,650 days ahead and opens on the due date, else a week ahead.
    QDateTime pickerFirst() const;
    QDateTime pickerLast() const;
    QDateTime pickerStart() const;
    Q_INVOKABLE void pickDueDate(const QDateTime& day);
    // {id, name, subtitle, selected} per template of the state, in its order.
    QVariantList templates() const;
    Q_INVOKABLE void toggleTemplate(const QString& id);
    bool canSend() const { return !sending_ && !title_.trimmed().isEmpty(); }
    bool sending() const { return sending_; }
    bool sent() const { return sent_; }

    // The review's lines, in order, from what is typed now.
    Q_INVOKABLE QStringList reviewLines() const;
    Q_INVOKABLE QString reviewTitle() const { return title_.trimmed(); }
    // Delivers the job (after the review was confirmed); nothing while one runs.
    Q_INVOKABLE void send();

    // What send() hands over; start() sets it to the state's delivery, tests may replace it.
    std::function<QCoro::Task<void>(ContactChannel contact, SharedJobs::Offer offer)> deliver;
    // The offer built from what is typed now.
    SharedJobs::Offer offer() const;

signals:
    void changed();
    // The job was delivered and stored: the form closes.
    void delivered();
    // The delivery failed; the form stays open with everything typed.
    void failed(const QString& sentence);

private:
    QCoro::Task<void> sendNow();

    ContactChannel contact_;
    QList<JobTemplate> allTemplates_;
    QString title_;
    QString description_;
    QString price_;
    QString documentText_;
    QString priority_ = QStringLiteral("normal");
    std::optional<QDate> dueDate_;
    QSet<QString> selected_;
    bool sending_ = false;
    bool sent_ = false;
};
