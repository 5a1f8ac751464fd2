#pragma once

// One account's value kept on this device in the workspace preference file, outside the
// workspace snapshot, under a key of the account's own: the machinery every such per-account
// store shares (the Inbox's samples, the learning progress). It switches between accounts,
// reads the account's stored text, and runs changes one after another; a change begun for
// an account that is no longer the current one never lands on the new one.

#include "core/serial_queue.h"
#include "platform/preference_file.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class AccountPreferenceStore {
public:
    AccountPreferenceStore(PreferenceStore preferences, QString keyPrefix);
    ~AccountPreferenceStore() { dispose(); }
    AccountPreferenceStore(const AccountPreferenceStore&) = delete;
    AccountPreferenceStore& operator=(const AccountPreferenceStore&) = delete;

    // The prefix followed by the SHA-256 hex digest of the trimmed, lower-cased e-mail.
    static QString keyFor(const QString& keyPrefix, const QString& email);

    // Starts on an account (its account key). Returns the generation that the new account's
    // work notes; work noted for an earlier one is dropped.
    qint64 switchAccount(const QString& account);
    const QString& account() const { return shared_->account; }
    // The current account's key; empty before the first account.
    const QString& key() const { return shared_->key; }
    qint64 generation() const { return shared_->generation; }
    bool current(qint64 generation) const { return !shared_->disposed && shared_->generation == generation; }

    // Completes once every change queued so far has run, so a read after it sees their writes.
    QCoro::Task<void> drained() { return writes_.drained(); }
    // The current account's stored text; nothing when the key holds none. Throws the
    // preference file's error when the file cannot be read.
    std::optional<QString> readText() const;
    // Whether the key holds a value that is not text (an object, a number, a flag).
    bool holdsOtherThanText() const;

    // Queues a change for the account of `generation`. When its turn comes and the account is
    // still current, `make` gives the text to store (it may throw: the change then fails);
    // once written, `adopt` runs unless the account changed meanwhile. A change whose account
    // is gone by its turn fails with a StateError of `stale` when one is given, else does
    // nothing.
    QCoro::Task<void> change(qint64 generation, std::function<QString()> make, std::function<void()> adopt,
                             std::optional<QString> stale = std::nullopt);

    // Every later change and every write still running is dropped.
    void dispose();
    bool disposed() const { return shared_->disposed; }

private:
    struct Shared {
        PreferenceStore preferences;
        QString prefix;
        QString account;
        QString key;
        qint64 generation = 0;
        bool disposed = false;
    };
    std::shared_ptr<Shared> shared_;
    SerialQueue writes_;
};
