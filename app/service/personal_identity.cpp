// The personal identity on the collaboration side of the service: the code other people
// type to reach the user and the token that authenticates every collaboration request.

#include "service/personal_identity.h"

#include "state/app_state.h"
#include "state/snapshot_keys.h"
#include "state/snapshot_read.h"

#include "records/errors.h"
#include "service/identity_kdf.h"
#include "core/background.h"

#include <QPointer>
#include <QRandomGenerator>
#include <QtConcurrent/QtConcurrentRun>

#include <QCoro/QCoroFuture>

namespace {

// Lets a name such as "Weiß" become WEISS, where the ASCII-only rules alone would drop the last
// letter.
QString namePart(const QString& name) {
    // Full Unicode upper-casing first (ß gives SS), then only A-Z and 0-9 are kept.
    return QString::fromStdString(identity_kdf::personalCodeNamePart(name.toUpper().toStdString()));
}

}  // namespace

QString PersonalIdentity::collaborationToken() {
    // Six words of four bytes make 24 random bytes, hence 48 hexadecimal digits.
    quint32 words[6];
    QRandomGenerator::system()->fillRange(words);
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(words), sizeof words).toHex());
}

void PersonalIdentity::ensurePersonalCode() {
    // If either half fails the test, both are replaced, so a new code is not paired with an old
    // token. Both the 48-digit random token and the 64-digit derived one pass the length test.
    if (!personalCode_.isEmpty() && personalCodeToken_.size() >= 20) return;
    QString suffix;
    // bounded(32u) gives 0 to 31, exactly the indexes of the alphabet. A random code has four
    // characters here, while a derived one has eight.
    for (int i = 0; i < 4; ++i)
        suffix.append(QLatin1Char(identity_kdf::kCodeAlphabet[QRandomGenerator::system()->bounded(32u)]));
    personalCode_ =
        QString::fromLatin1(identity_kdf::kCodePrefix.data(), qsizetype(identity_kdf::kCodePrefix.size())) +
        namePart(core_.state().profile().name) + QLatin1Char('-') + suffix;
    personalCodeToken_ = collaborationToken();
}

QCoro::Task<QString> PersonalIdentity::derivePersonalIdentityToken(QString email, QString password) {
    const std::string emailText = email.toStdString();
    const std::string passwordText = password.toStdString();
    // The worker captures its own copies of both texts, so it does not depend on this coroutine's
    // variables.
    auto derivation = QtConcurrent::run(workPool(), [emailText, passwordText] {
        return QString::fromStdString(identity_kdf::derivePersonalToken(emailText, passwordText));
    });
    try {
        // An exception thrown in the worker comes out at this await and is replaced by the
        // sentence below.
        co_return co_await derivation;
    } catch (const std::exception&) {
        throw StateError(QStringLiteral("Brelt could not derive your personal identity. Please try again."));
    }
}

void PersonalIdentity::applyStablePersonalIdentity(const QString& derivedToken) {
    // Must run before the token is overwritten. Applying the same token again, as after a second
    // sign-in with the same password, leaves the earlier previous token in place, and so does an
    // empty current one.
    if (!personalCodeToken_.isEmpty() && personalCodeToken_ != derivedToken)
        previousPersonalCodeToken_ = personalCodeToken_;
    // derivedPersonalCode filters the name part a second time, which changes nothing, since it
    // already holds at most five characters from A-Z and 0-9.
    personalCode_ = QString::fromStdString(identity_kdf::derivedPersonalCode(
        namePart(core_.state().profile().name).toStdString(), core_.state().profile().email.toStdString()));
    personalCodeToken_ = derivedToken;
}

QCoro::Task<void> PersonalIdentity::setStablePersonalIdentity(QString password) {
    // The state can end or another account can become active while the slow derivation is awaited.
    // The guard and the e-mail are therefore taken beforehand, and the guard is tested before
    // core_ is used again.
    QPointer<QObject> self(core_.context());
    const QString email = core_.state().profile().email;
    auto derivation = derivePersonalIdentityToken(email, password);
    const QString token = co_await derivation;
    // The identity belongs to the account it was derived for.
    if (self && core_.state().profile().email == email) applyStablePersonalIdentity(token);
}

void PersonalIdentity::registerKeys(SnapshotKeys& keys) {
    // In all three entries, a snapshot that yields no text for the key resets the field to empty
    // instead of keeping the value from before the load.
    keys.add(
        "personalCode", [this] { return json_write::text(personalCode_); },
        [this](const boost::json::object& s) {
            personalCode_ = snapshot_read::text(s, "personalCode").value_or(QString());
        });
    keys.add(
        "personalCodeToken", [this] { return json_write::text(personalCodeToken_); },
        [this](const boost::json::object& s) {
            personalCodeToken_ = snapshot_read::text(s, "personalCodeToken").value_or(QString());
        });
    keys.add(
        "previousPersonalCodeToken", [this] { return json_write::text(previousPersonalCodeToken_); },
        [this](const boost::json::object& s) {
            previousPersonalCodeToken_ =
                snapshot_read::text(s, "previousPersonalCodeToken").value_or(QString());
        });
}
