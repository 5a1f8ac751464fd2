#pragma once

#include <QObject>
#include <QVariant>

#include <functional>

// Hears a dialog's `finished(result)`; it lives as a child of the dialog.
class DialogResult : public QObject {
    Q_OBJECT
public:
    DialogResult(QObject* dialog, std::function<void(const QVariant&)> handle)
        : QObject(dialog), handle_(std::move(handle)) {
        connect(dialog, SIGNAL(finished(QVariant)), this, SLOT(finished(QVariant)));
    }

public slots:
    void finished(const QVariant& result) { handle_(result); }

private:
    std::function<void(const QVariant&)> handle_;
};
