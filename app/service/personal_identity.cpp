// The personal identity on the collaboration side of the service: the code other people
// type to reach the user and the token that authenticates every collaboration request.

#include "state/app_state.h"

#include "records/errors.h"
#include "service/identity_kdf.h"

#include <QPointer>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QtConcurrent/QtConcurrentRun>

#include <QCoro/QCoroFuture>

namespace {

QString namePart(const QString& name) {
    // Full Unicode upper-casing first (ß gives SS), then only A-Z and 0-9 are kept.
    return QString::fromStdString(identity_kdf::personalCodeNamePart(name.toUpper().toStdString()));
}

}  // namespace

QString PellivaneState::collaborationToken() {
    quint32 words[6];
    QRandomGenerator::system()->fillRange(words);
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(words), sizeof words).toHex());
}

void PellivaneState::ensurePersonalCode() {
    if (!personalCode_.isEmpty() && personalCodeToken_.size() >= 20) return;
    QString suffix;
    for (int i = 0; i < 4; ++i)
        suffix.append(QLatin1Char(identity_kdf::kCodeAlphabet[QRandomGenerator::system()->bounded(32u)]));
    personalCode_ =
        QString::fromLatin1(identity_kdf::kCodePrefix.data(), qsizetype(identity_kdf::kCodePrefix.size())) +
        namePart(profile_.name) + QLatin1Char('-') + suffix;
    personalCodeToken_ = collaborationToken();
}

QCoro::Task<QString> PellivaneState::derivePersonalIdentityToken(QString email, QString password) {
    const std::string emailText = email.toStdString();
    const std::string passwordText = password.toStdString();
    auto derivation = QtConcurrent::run([emailText, passwordText] {
        return QString::fromStdString(identity_kdf::derivePersonalToken(emailText, passwordText));
    });
    try {
        co_return co_await derivation;
    } catch (const std::exception&) {
        throw StateError(QStringLiteral("Brelt could not derive your personal identity. Please try again."));
    }
}

void PellivaneState::applyStablePersonalIdentity(const QString& derivedToken) {
    if (!personalCodeToken_.isEmpty() && personalCodeToken_ != derivedToken)
        previousPersonalCodeToken_ = personalCodeToken_;
    personalCode_ = QString::fromStdString(identity_kdf::derivedPersonalCode(
        namePart(profile_.name).toStdString(), profile_.email.toStdString()));
    personalCodeToken_ = derivedToken;
}

QCoro::Task<void> PellivaneState::setStablePersonalIdentity(QString password) {
    QPointer<PellivaneState> self(this);
    const QString email = profile_.email;
    auto derivation = derivePersonalIdentityToken(email, password);
    const QString token = co_await derivation;
    // The identity belongs to the account it was derived for.
    if (self && profile_.email == email) applyStablePersonalIdentity(token);
}

QString PellivaneState::displayNameFromEmail(const QString& email) {
    const qsizetype at = email.indexOf(QLatin1Char('@'));
    const QString local = at < 0 ? email : email.left(at);
    static const QRegularExpression separators(QStringLiteral("[._-]+"));
    QStringList words;
    for (const QString& piece : local.split(separators, Qt::SkipEmptyParts))
        words.append(piece.left(1).toUpper() + piece.mid(1).toLower());
    return words.isEmpty() ? QStringLiteral("Local Workspace") : words.join(QLatin1Char(' '));
}
