// Minimal stand-ins for members of the state whose owners define them in their own folders.
// Each is one function: remove it here when its real definition lands.

#include "state/app_state.h"

#include "records/errors.h"

#include <QRandomGenerator>

// Online service and account session: the personal code and token exist from the first
// start, so requests that need them never see them empty.
void PellivaneState::ensurePersonalCode() {
    if (!personalCode_.isEmpty() && personalCodeToken_.size() >= 20) return;
    static const QString alphabet = QStringLiteral("ABCDEFGHJKLMNPQRSTUVWXYZ23456789");
    QString namePart;
    for (const QChar c : profile_.name.toUpper())
        if (c.isLetterOrNumber() && c.unicode() < 128 && namePart.size() < 5) namePart.append(c);
    if (namePart.isEmpty()) namePart = QStringLiteral("USER");
    QString suffix;
    for (int i = 0; i < 4; ++i) suffix.append(alphabet.at(int(QRandomGenerator::system()->bounded(32u))));
    personalCode_ = QStringLiteral("QDU-") + namePart + QLatin1Char('-') + suffix;
    QByteArray token(24, Qt::Uninitialized);
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32*>(token.data()), token.size() / 4);
    personalCodeToken_ = QString::fromLatin1(token.toHex());
}

// Online service and account session: without the service client nothing confirms a
// stored session, so the user stays signed out.
QCoro::Task<void> PellivaneState::restoreRemoteSession() {
    authenticated_ = false;
    co_return;
}

// Online service and account session: no connections are opened yet.
void PellivaneState::closeHttpClients() {}
