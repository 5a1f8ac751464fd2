#pragma once

// The account session: the profile, the session token kept sealed across restarts, whether
// the service confirmed it, and whether workspace sync is paused after a reset. Sign-in,
// account creation, e-mail verification, sign-out and the restore at start-up.

#include "records/library_records.h"
#include "state/state_core.h"

#include <QString>

#include <optional>

class AccountSession : public StateGroup {
public:
    using StateGroup::StateGroup;

    // The local profile's placeholder address and name, used while no account is signed in.
    static const QString kLocalProfileEmail;
    static const QString kLocalProfileName;
    // Name "Local Workspace", the placeholder address, every other text "".
    static AccountProfile localProfile();

    const AccountProfile& profile() const { return profile_; }
    const QString& sessionToken() const { return sessionToken_; }
    bool authenticated() const { return authenticated_; }
    bool workspaceSyncPaused() const { return workspaceSyncPaused_; }

    // Start-up and migration: the values as loaded; nobody is told.
    void setProfile(AccountProfile profile) { profile_ = std::move(profile); }
    void setStoredSession(QString token) {
        sessionToken_ = std::move(token);
        authenticated_ = false;
    }

    // Account operations never fail towards the user: each returns the sentence to show.
    // Nothing on success.
    QCoro::Task<std::optional<QString>> signIn(QString email, QString password);
    QCoro::Task<QString> createAccount(QString email, QString name, QString password);
    QCoro::Task<QString> verifyEmail(QString email, QString code);
    QCoro::Task<QString> resendVerificationCode(QString email);
    QCoro::Task<void> signOut();
    // Completes when done; never fails; leaves `authenticated` true only when the service
    // confirms the stored session. Only an explicit rejection forgets the stored session.
    QCoro::Task<void> restoreRemoteSession();
    // Fails with a StateError while a local reset is pending or running.
    QCoro::Task<void> resumeWorkspaceSync();

    static QString displayNameFromEmail(const QString& email);
    // The profile after a sign-in with the account's name and e-mail: the stored one with
    // those two refreshed when it belongs to the same account, else a new one of just those.
    static AccountProfile profileForSignIn(const AccountProfile& stored, const QString& name,
                                           const QString& email);

    void registerKeys(SnapshotKeys& keys) override;
    void clearLocalData() override { workspaceSyncPaused_ = true; }

private:
    friend struct StateSeed;  // tests: memory-only flags
    QCoro::Task<void> writeSignedOutSession();

    QString sessionToken_;
    bool authenticated_ = false;
    AccountProfile profile_ = localProfile();
    bool workspaceSyncPaused_ = false;
};
