#pragma once

// A dialog's answer as one signal to wait for: the platform's file dialogs, the documents'
// save dialog and the program's own choosers all wait on these.

#include <QJSValue>
#include <QObject>
#include <QVariant>

// Turns a dialog's accepted and rejected signals into one outcome.
class DialogOutcome : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

public slots:
    void accept() { emit done(true); }
    void reject() { emit done(false); }

signals:
    void done(bool accepted);
};

// The same for a dialog that closes with a value.
class ValueOutcome : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

public slots:
    void finish(const QVariant& value) {
        // A map made in a view arrives as a script value.
        emit done(value.metaType() == QMetaType::fromType<QJSValue>() ? value.value<QJSValue>().toVariant()
                                                                      : value);
    }

signals:
    void done(const QVariant& value);
};
