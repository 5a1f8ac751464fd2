#pragma once

// The welcome entry and the four sample requests of the Inbox, per account: which are shown,
// dismissed or decided, kept in the workspace preference file under a key of the account's
// own. Nothing of them is sent anywhere. One store per open Inbox page; every change is one
// write on a queue, and a write begun for an account that is no longer loaded is dropped.

#include "inbox/inbox_entries.h"
#include "platform/preference_file.h"
#include "records/record_time.h"
#include "state/account_preference_store.h"

#include <QCoro/QCoroTask>
#include <QMap>
#include <QObject>
#include <QSet>
#include <QString>

#include <boost/json/value.hpp>

#include <functional>
#include <optional>

// One decision on a sample.
struct InboxSampleDecision {
    bool accepted = false;
    RecordTime respondedAt{};
    bool operator==(const InboxSampleDecision&) const = default;
};

// The stored state of one account's welcome entry and samples.
struct LocalInboxSnapshot {
    bool hidden = false;
    bool welcomeRead = false;
    QSet<QString> dismissed{};
    // Insertion-ordered: written in the order the decisions were made.
    QList<std::pair<QString, InboxSampleDecision>> decisions{};
    std::optional<RecordTime> receivedAt{};

    const InboxSampleDecision* decision(const QString& id) const;
    // A value that is not a version 1 or 2 object gives the default snapshot.
    static LocalInboxSnapshot fromJson(const boost::json::value& json);
    // The compact version 2 text.
    QString toJsonText() const;
    bool operator==(const LocalInboxSnapshot&) const = default;
};

namespace inbox_local {
inline const QString welcomeId = QStringLiteral("local-introduction:welcome");
inline const QString jobId = QStringLiteral("local-introduction:job");
inline const QString teamId = QStringLiteral("local-introduction:team");
inline const QString contactId = QStringLiteral("local-introduction:contact");
inline const QString teamJoinId = QStringLiteral("local-introduction:team-join");
// The four sample ids, in the order they are shown.
QStringList sampleIds();
// The five local ids: the welcome entry, then the samples.
QStringList allIds();
}  // namespace inbox_local

// The welcome entry and the samples, in that order, as the snapshot's decisions and times
// make them.
QList<InboxEntry> buildInboxLocalMessages(const QList<std::pair<QString, InboxSampleDecision>>& decisions,
                                          const std::optional<RecordTime>& receivedAt, bool welcomeRead);

class InboxLocalMessages : public QObject {
    Q_OBJECT

public:
    // Opens a handle on the workspace preference file (it shares the one in-memory copy of
    // the file with the state's handle, so neither overwrites the other's keys).
    explicit InboxLocalMessages(QObject* parent = nullptr);
    InboxLocalMessages(PreferenceStore preferences, QObject* parent = nullptr);
    ~InboxLocalMessages() override;

    static QString preferencesKey(const QString& email);

    const std::optional<QString>& accountEmail() const { return accountEmail_; }
    bool loaded() const { return loaded_; }
    const LocalInboxSnapshot& snapshot() const { return snapshot_; }
    // What to show: none while loading or hidden; else the five entries without the
    // dismissed ones.
    QList<InboxEntry> entries() const;

    QCoro::Task<void> load(QString email);
    // Fails with a StateError: "This request is not available.", "This request is already
    // being processed.", "This request no longer needs a reply.", "The active account
    // changed.", or with the preference file's error.
    QCoro::Task<void> respond(QString id, bool accepted);
    QCoro::Task<void> dismiss(QString id);
    QCoro::Task<void> restore();
    QCoro::Task<void> hideAll();
    QCoro::Task<void> resetRequests();
    QCoro::Task<void> markSeen(QString id);
    void dispose();

    // The local clock (tests set it).
    static inline std::function<RecordTime()> clock = [] { return RecordTime::now(); };

signals:
    void changed();

private:
    using Transform = std::function<LocalInboxSnapshot(const LocalInboxSnapshot&)>;
    QCoro::Task<void> commit(Transform transform, bool requireCurrentAccount = false);
    void notify();

    AccountPreferenceStore store_;
    std::optional<QString> accountEmail_;
    bool loaded_ = false;
    LocalInboxSnapshot snapshot_;
    QSet<QString> responding_;
};
