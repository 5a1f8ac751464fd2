#pragma once

// The rules behind the request link editor and its link dialog, for QML: the views hold a
// request's links as a list of RequestLink values and ask here for every count, check and
// new list, so the editor itself keeps no state and never changes the list it was given.

#include "contacts/request_links.h"

#include <QObject>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

class RequestLinkRules : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

    Q_PROPERTY(QStringList kindLabels READ kindLabels CONSTANT)
    Q_PROPERTY(int linkLimit READ linkLimit CONSTANT)

public:
    using QObject::QObject;

    static QList<RequestLink> linksOf(const QVariantList& links);
    static QVariantList variantsOf(const QList<RequestLink>& links);

    QStringList kindLabels() const { return requestLinkKindLabels(); }
    int linkLimit() const { return static_cast<int>(request_message::kLinkLimit); }
    Q_INVOKABLE static QString kindIcon(int kind);

    // "n / 1000 characters including links · k/3 links", n counting the message together
    // with its links block as it will be sent.
    Q_INVOKABLE static QString budgetLine(const QString& message, const QVariantList& links);
    Q_INVOKABLE static bool overBudget(const QString& message, const QVariantList& links);
    // The character count of a text, as the limits count it.
    Q_INVOKABLE static int characterCount(const QString& text);

    // The list without the entry at `index`.
    Q_INVOKABLE static QVariantList without(const QVariantList& links, int index);
    // The list with `link` appended (index < 0) or put in place of the entry at `index`.
    Q_INVOKABLE static QVariantList placed(const QVariantList& links, int index, const QVariant& link);

    // The address field's check: its sentence, or empty text when the address is usable.
    Q_INVOKABLE static QString addressError(const QString& address);
    // The sentence of `composeRequestMessage` for this message and list, or empty text.
    Q_INVOKABLE static QString messageError(const QString& message, const QVariantList& links);

    // The link dialog's save: builds the link from the fields and checks it against the
    // rest of the list (placed at `index`, or appended when it is below 0). Gives the
    // sentence that refuses it, or empty text.
    Q_INVOKABLE static QString saveError(const QString& message, const QVariantList& links, int index,
                                         int kind, const QString& address, const QString& title);
    // The link built from the fields; call once saveError gave nothing.
    Q_INVOKABLE static RequestLink built(int kind, const QString& address, const QString& title);
};
