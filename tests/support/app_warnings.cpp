/*
 * Turns messages above info level from "brelt." categories into test failures, unless a living
 * ExpectedAppWarnings collects them. Those not collected, and all other messages, go on to the
 * handler installed before.
 */
#include "support/app_warnings.h"

#include <gtest/gtest.h>

#include <QByteArrayView>
#include <QMutex>
#include <QString>
#include <QtGlobal>

#include <utility>

namespace brelt::test {

namespace {

QtMessageHandler previous = nullptr;
QMutex lock;
ExpectedAppWarnings* expected = nullptr;

void handle(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (type != QtDebugMsg && type != QtInfoMsg && context.category &&
        QByteArrayView(context.category).startsWith("brelt.")) {
        QMutexLocker locked(&lock);
        if (expected) {
            expected->record(message);
            return;
        }
        ADD_FAILURE() << "Warning of " << context.category << ": " << message.toStdString();
    }
    if (previous) previous(type, context, message);
}

}  // namespace

void failOnAppWarnings() {
    // Installs once: a second install would store handle itself as previous, and it would then
    // call itself endlessly.
    static const bool installed = [] {
        previous = qInstallMessageHandler(handle);
        return true;
    }();
    (void)installed;
}

ExpectedAppWarnings::ExpectedAppWarnings() {
    QMutexLocker locked(&lock);
    // Scopes nest: the innermost collects, and must be destroyed first.
    outer_ = std::exchange(expected, this);
}

ExpectedAppWarnings::~ExpectedAppWarnings() {
    QMutexLocker locked(&lock);
    expected = outer_;
}

}  // namespace brelt::test
