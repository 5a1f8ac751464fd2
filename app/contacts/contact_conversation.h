#pragma once

// The live conversation with one contact, shown as a dialog over any page: its thread, the
// composer and the 3-second refresh that keeps the thread fresh and read while it is open.

#include "shell/kit/row_model.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QString>
#include <QTimer>
#include <QtQml/qqmlregistration.h>

#include <functional>

#include "state/app_state.h"

namespace rows {
enum ConversationRow {
    ConversationBody = RowModel::FirstRole,
    ConversationMeta,
    ConversationMine,
};
}  // namespace rows

class ContactConversation : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Opened through ConversationDialogs.showContactConversation")
    Q_PROPERTY(QString contactId READ contactId CONSTANT)
    Q_PROPERTY(QString peerName READ peerName CONSTANT)
    Q_PROPERTY(QString subtitle READ subtitle CONSTANT)
    Q_PROPERTY(QString composerHint READ composerHint CONSTANT)
    Q_PROPERTY(bool sending READ sending NOTIFY sendingChanged)
    Q_PROPERTY(bool open READ isOpen NOTIFY openChanged)
    Q_PROPERTY(RowModel* messages READ messages CONSTANT)

public:
    static constexpr int kRefreshMilliseconds = 3000;

    // Opens the conversation's bookkeeping: the noted account, the open mark, a first read
    // mark and refresh, and the timer.
    ContactConversation(PellivaneState* state, const QString& contactId, QObject* parent = nullptr);
    ~ContactConversation() override;

    QString contactId() const { return contactId_; }
    QString peerName() const { return peerName_; }
    QString subtitle() const;
    QString composerHint() const;
    bool sending() const { return sending_; }
    bool isOpen() const { return open_; }
    bool refreshing() const { return refreshing_; }
    RowModel* messages() { return &messages_; }

    // Sends the text; `sent()` asks the view to clear its composer, `failed(sentence)` keeps it.
    // From the field a send while one is running is ignored and the sentence mentions the draft.
    Q_INVOKABLE void send(const QString& text, bool fromField);
    // Ends the bookkeeping; later refreshes and sends leave the dialog alone.
    Q_INVOKABLE void close();
    QCoro::Task<void> refreshConversation();

signals:
    void sendingChanged();
    void openChanged();
    void sent();
    void failed(const QString& sentence);

private:
    bool sameAccount() const;
    QCoro::Task<void> markRead();
    void rebuild();

    QPointer<PellivaneState> state_;
    QString contactId_, peerName_, peerEmail_, notedEmail_;
    bool sending_ = false;
    bool refreshing_ = false;
    bool open_ = true;
    QTimer timer_;
    RowModel messages_;
};

// Opens the contact dialogs that live on every page.
class ConversationDialogs : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using QObject::QObject;
    // Nothing opens (null) for a contact that is missing or blocked; the dialog's `finished`
    // fires once it has closed.
    Q_INVOKABLE QObject* showContactConversation(QQuickItem* context, PellivaneState* state,
                                                 const QString& contactId);
};
