#pragma once

// Opening a shared link of a received request, and the links view's state.

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <optional>

// Checks the address again and hands it, as an http or https address and never as a command
// line, to the default web application. None on success, else the sentence for the user.
std::optional<QString> openRequestWebLink(const QString& address);

class RequestLinksViewState : public QObject {
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(bool opening READ opening NOTIFY changed)

public:
    using QObject::QObject;

    bool opening() const { return opening_; }

    // Starts an open: false (nothing to do) while another one runs.
    Q_INVOKABLE bool beginOpen();
    // Ends an open; with `confirmed`, the address is opened. Gives the message bar's text:
    // empty after a confirmed open that worked, or a cancel.
    Q_INVOKABLE QString finishOpen(bool confirmed, const QString& address);
    // Puts the address on the clipboard and gives the message bar's text.
    Q_INVOKABLE QString copy(const QString& address) const;

signals:
    void changed();

private:
    bool opening_ = false;
};
