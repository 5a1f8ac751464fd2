/*
 * Gives QML a cached snapshot of one entry. The private refresh() replaces the whole snapshot at
 * once, so a single changed() signal serves the properties read from it, while page and entryId
 * have signals of their own. The two inputs may be set in either order: until both are there, the
 * snapshot holds its default values and `found` is false.
 */
#pragma once

// What the details of one Inbox entry show, as typed properties that tell QML when they
// change. The view makes one for the entry it shows (`page`, `entryId`); it reads the page's
// rules again on every change of the page and tells the view only when what it shows differs.

#include "inbox/inbox_detail_values.h"
#include "inbox/inbox_screen_state.h"
#include "shell/kit/row_model.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

class InboxDetail : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(InboxScreenState* page READ page WRITE setPage NOTIFY pageChanged)
    Q_PROPERTY(QString entryId READ entryId WRITE setEntryId NOTIFY entryIdChanged)
    Q_PROPERTY(bool found READ found NOTIFY changed)
    Q_PROPERTY(QString type READ type NOTIFY changed)
    Q_PROPERTY(QString id READ id NOTIFY changed)
    Q_PROPERTY(QString sourceId READ sourceId NOTIFY changed)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(QString senderEmail READ senderEmail NOTIFY changed)
    Q_PROPERTY(QString time READ time NOTIFY changed)
    Q_PROPERTY(QString body READ body NOTIFY changed)
    Q_PROPERTY(bool canOpen READ canOpen NOTIFY changed)
    Q_PROPERTY(QString paneTitle READ paneTitle NOTIFY changed)
    Q_PROPERTY(QString icon READ icon NOTIFY changed)
    Q_PROPERTY(QString categoryLabel READ categoryLabel NOTIFY changed)
    Q_PROPERTY(QString statusLabel READ statusLabel NOTIFY changed)
    Q_PROPERTY(bool pending READ pending NOTIFY changed)
    Q_PROPERTY(bool decided READ decided NOTIFY changed)
    Q_PROPERTY(bool accepted READ accepted NOTIFY changed)
    Q_PROPERTY(QString badge READ badge NOTIFY changed)
    Q_PROPERTY(QString senderName READ senderName NOTIFY changed)
    Q_PROPERTY(QString bodyHeading READ bodyHeading NOTIFY changed)
    // The shared links, as the links view takes them (a list of `RequestLink`).
    Q_PROPERTY(QVariantList links READ links NOTIFY changed)
    // The lines, with the roles "label" and "value".
    Q_PROPERTY(RowModel* lines READ lines CONSTANT)
    Q_PROPERTY(QString notice READ notice NOTIFY changed)
    Q_PROPERTY(QString blockedLine READ blockedLine NOTIFY changed)
    Q_PROPERTY(QString invitationLine READ invitationLine NOTIFY changed)
    Q_PROPERTY(QString error READ error NOTIFY changed)
    Q_PROPERTY(QString outcome READ outcome NOTIFY changed)
    Q_PROPERTY(QString acceptLabel READ acceptLabel NOTIFY changed)
    Q_PROPERTY(bool busy READ busy NOTIFY changed)
    Q_PROPERTY(bool canRespond READ canRespond NOTIFY changed)
    Q_PROPERTY(QString destination READ destination NOTIFY changed)
    Q_PROPERTY(QString destinationLabel READ destinationLabel NOTIFY changed)
    Q_PROPERTY(bool canDismiss READ canDismiss NOTIFY changed)
    Q_PROPERTY(bool noAction READ noAction NOTIFY changed)

public:
    explicit InboxDetail(QObject* parent = nullptr);

    InboxScreenState* page() const { return page_; }
    void setPage(InboxScreenState* page);
    const QString& entryId() const { return entryId_; }
    void setEntryId(const QString& id);

    // The reference stays valid as long as this object lives, but its contents are replaced by the
    // next refresh that finds a difference; copy it to compare before and after.
    const InboxDetailValues& values() const { return v_; }
    bool found() const { return v_.found; }
    QString type() const { return v_.type; }
    QString id() const { return v_.id; }
    QString sourceId() const { return v_.sourceId; }
    QString title() const { return v_.title; }
    QString senderEmail() const { return v_.senderEmail; }
    QString time() const { return v_.time; }
    QString body() const { return v_.body; }
    bool canOpen() const { return v_.canOpen; }
    QString paneTitle() const { return v_.paneTitle; }
    QString icon() const { return v_.icon; }
    QString categoryLabel() const { return v_.categoryLabel; }
    QString statusLabel() const { return v_.statusLabel; }
    bool pending() const { return v_.pending; }
    bool decided() const { return v_.decided; }
    bool accepted() const { return v_.accepted; }
    QString badge() const { return v_.badge; }
    QString senderName() const { return v_.senderName; }
    QString bodyHeading() const { return v_.bodyHeading; }
    // Builds a new list on each call, wrapping each link in a QVariant, so a caller that loops
    // over the links should fetch the list once.
    QVariantList links() const;
    // The same model object for the whole life of this one, which is why the property can be
    // CONSTANT: refresh() exchanges its rows, not the model. It is a member, so callers must not
    // delete it.
    RowModel* lines() { return &lines_; }
    QString notice() const { return v_.notice; }
    QString blockedLine() const { return v_.blockedLine; }
    QString invitationLine() const { return v_.invitationLine; }
    QString error() const { return v_.error; }
    QString outcome() const { return v_.outcome; }
    QString acceptLabel() const { return v_.acceptLabel; }
    bool busy() const { return v_.busy; }
    bool canRespond() const { return v_.canRespond; }
    QString destination() const { return v_.destination; }
    QString destinationLabel() const { return v_.destinationLabel; }
    bool canDismiss() const { return v_.canDismiss; }
    bool noAction() const { return v_.noAction; }

signals:
    void pageChanged();
    void entryIdChanged();
    void changed();

private:
    void refresh();

    // A QPointer, so a page destroyed elsewhere reads as null here and refresh() falls back to the
    // default values instead of following a dangling pointer.
    QPointer<InboxScreenState> page_;
    // The connection to the current page, kept so that setPage can drop exactly that one; without
    // it, a former page would go on triggering refreshes.
    QMetaObject::Connection pageConnection_;
    QString entryId_;
    // Compared as a whole in refresh(). A field added to the struct joins its defaulted
    // comparison, and so takes part in deciding whether changed() is emitted.
    InboxDetailValues v_;
    // The constructor names the roles "label" and "value" in that order, and refresh() must list
    // each row's cells in the same order.
    RowModel lines_;
};
