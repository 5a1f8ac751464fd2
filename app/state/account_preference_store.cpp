/*
 * Stores one text per account in the preference file and guards queued changes with a generation
 * number. Switching accounts and disposing both raise that number, so a change noted under an
 * older one no longer counts as current. A change checks this twice, when its turn comes and again
 * after its write, because the account can switch during either wait.
 */
#include "state/account_preference_store.h"

#include "records/account_key.h"
#include "records/errors.h"

#include <QCryptographicHash>

AccountPreferenceStore::AccountPreferenceStore(PreferenceStore preferences, QString keyPrefix)
    : shared_(std::make_shared<Shared>(Shared{std::move(preferences), std::move(keyPrefix)})) {}

QString AccountPreferenceStore::keyFor(const QString& keyPrefix, const QString& email) {
    const QByteArray digest =
        QCryptographicHash::hash(accountKey(email).toUtf8(), QCryptographicHash::Sha256).toHex();
    return keyPrefix + QString::fromLatin1(digest);
}

qint64 AccountPreferenceStore::switchAccount(const QString& account) {
    shared_->account = account;
    shared_->key = keyFor(shared_->prefix, account);
    // The raised value is returned, so the first account gets 1 and 0 stands for the time before
    // any account.
    return ++shared_->generation;
}

std::optional<QString> AccountPreferenceStore::readText() const {
    return shared_->preferences.getString(shared_->key);
}

// A missing key also gives no text, so contains() is needed to tell it from a value of another
// kind.
bool AccountPreferenceStore::holdsOtherThanText() const {
    return !shared_->preferences.getString(shared_->key) && shared_->preferences.contains(shared_->key);
}

QCoro::Task<void> AccountPreferenceStore::change(qint64 generation, std::function<QString()> make,
                                                 std::function<void()> adopt, std::optional<QString> stale) {
    // The work holds the shared part, not this store: it may outlive a store that went away.
    const std::shared_ptr<Shared> shared = shared_;
    auto queued = writes_.enqueue([shared, generation, make = std::move(make), adopt = std::move(adopt),
                                   stale = std::move(stale)]() -> QCoro::Task<void> {
        const auto current = [&] { return !shared->disposed && shared->generation == generation; };
        if (!current()) {
            if (stale) throw StateError(*stale);
            co_return;
        }
        // Key and text are fixed before the wait, since switchAccount() may replace the shared key
        // while the write runs.
        const QString key = shared->key;
        const QString text = make();
        PreferenceStore preferences = shared->preferences;
        auto write = preferences.setString(key, text);
        co_await write;
        // A write that ends after the account changed went to the old account's key only.
        if (current()) adopt();
    });
    co_await queued;
}

void AccountPreferenceStore::dispose() {
    if (shared_->disposed) return;
    shared_->disposed = true;
    ++shared_->generation;
}
