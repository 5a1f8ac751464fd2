#pragma once

// The personal identity on the collaboration side of the service: the code other people
// type to reach the user and the token that authenticates every collaboration request
// (with the token it replaced, still accepted for a while).

#include "state/state_core.h"

#include <QString>

class PersonalIdentity : public StateGroup {
public:
    using StateGroup::StateGroup;

    const QString& personalCode() const { return personalCode_; }
    const QString& personalCodeToken() const { return personalCodeToken_; }
    const QString& previousPersonalCodeToken() const { return previousPersonalCodeToken_; }

    // A random code and token when either is missing or the token is too short.
    void ensurePersonalCode();
    // Derives the stable personal code and token from the profile e-mail and `password`.
    QCoro::Task<void> setStablePersonalIdentity(QString password);
    // Sets the derived code and token, keeping a replaced token as the previous one.
    void applyStablePersonalIdentity(const QString& derivedToken);

    // 48 lower-case hexadecimal digits from the secure random source.
    static QString collaborationToken();
    // The slow salted derivation, run off the UI thread.
    static QCoro::Task<QString> derivePersonalIdentityToken(QString email, QString password);

    void registerKeys(SnapshotKeys& keys) override;

private:
    QString personalCode_;
    QString personalCodeToken_;
    QString previousPersonalCodeToken_;
};
