#pragma once

// The rows of the unified inbox and the pure functions that build, filter and sort them from
// the workspace's collaboration data. Nothing here changes the state; the list is rebuilt on
// every read, so every pass is linear with hash lookups for the membership tests.

#include "contacts/contact_request_message.h"
#include "records/job_records.h"
#include "records/kept_records.h"
#include "records/library_records.h"
#include "records/record_time.h"
#include "records/team_records.h"

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <boost/json/object.hpp>
#include <boost/json/value.hpp>

#include <optional>
#include <utility>

// The enumerations' value names are stored in history records and name the page's controls,
// so they are part of the stored format.
enum class InboxCategory { all, jobs, teams, contacts, messages, updates };
enum class InboxEntryKind {
    jobRequest,
    teamRequest,
    contactRequest,
    teamInvitation,
    directMessage,
    activity
};
enum class InboxEntryOrigin { collaboration, example, welcome };
enum class InboxView { all, needsReply, unread };

QString inboxCategoryName(InboxCategory category);
QString inboxEntryKindName(InboxEntryKind kind);
QString inboxEntryOriginName(InboxEntryOrigin origin);
QString inboxViewName(InboxView view);
// None for a name that is not one of the values.
std::optional<InboxCategory> inboxCategoryFromName(const QString& name);
std::optional<InboxEntryKind> inboxEntryKindFromName(const QString& name);
std::optional<InboxView> inboxViewFromName(const QString& name);

// Key forms of an entry's id: the prefix followed by the id named.
namespace inbox_key {
inline const QString job = QStringLiteral("job:");                   // shared id of an offered job
inline const QString contact = QStringLiteral("contact:");           // incoming contact request id
inline const QString team = QStringLiteral("team:");                 // join request id (owned team)
inline const QString invite = QStringLiteral("invite:");             // activity item carrying an invitation
inline const QString event = QStringLiteral("event:");               // any other activity item
inline const QString directMessage = QStringLiteral("dm:");          // contact id
inline const QString local = QStringLiteral("local-introduction:");  // welcome entry and samples
}  // namespace inbox_key

// One row of the inbox.
struct InboxEntry {
    // Label and value lines of the request inspector, in order; only the samples fill it.
    QList<std::pair<QString, QString>> details{};
    // Read-receipt ids of a conversation's unread messages; empty for every other kind.
    QStringList messageIds{};
    qint64 unreadCount = 0;
    InboxEntryOrigin origin = InboxEntryOrigin::collaboration;
    QString id{};
    InboxCategory category = InboxCategory::updates;
    InboxEntryKind kind = InboxEntryKind::activity;
    QString title{};
    // For requests the request-message wire text, which may end in a block of shared links.
    QString body{};
    QString senderName{};
    QString senderEmail{};
    QString targetName{};
    std::optional<RecordTime> createdAt{};
    // Set only on entries rebuilt from a history record.
    std::optional<RecordTime> respondedAt{};
    bool unread = false;
    bool needsReply = false;
    // "pending", "update", "message", "accepted" or "declined"; the welcome entry uses
    // "welcome" and "read".
    QString status{};
    QString sourceId{};
    // Activity items whose read acknowledgement goes with this entry.
    QStringList eventIds{};
    std::optional<JobItem> job{};
    // The raw request or invitation item; empty for plain activity updates, jobs, conversations
    // and history records.
    boost::json::object request{};

    RequestMessageParts messageParts() const;
    QList<RequestLink> sharedLinks() const;
    QString displayBody() const;
    QString statusLabel() const;
    QString decisionLabel() const;
    QString kindLabel() const;
    bool matches(const QString& query) const;
    // The same for a query already trimmed and lower-cased, as a pass over many entries has it.
    bool matchesLowered(const QString& loweredQuery) const;
    // The stored record of a decision on this entry (keys in their stored order).
    boost::json::object historyRecord(const QString& status, const RecordTime& respondedAt) const;
};

// Everything the unified list is built from, as the state holds it.
struct InboxSources {
    const QStringList& blockedContactIds;
    const QList<IncomingContactRequest>& incomingContactRequests;
    const QList<ContactChannel>& contacts;
    const QMap<QString, QList<TeamMessage>>& directMessages;
    const QList<InboxItem>& inboxItems;
    const QList<InboxRequestHistoryEntry>& inboxRequestHistory;
    const QList<JobItem>& jobs;
    const AccountProfile& profile;
    const QStringList& readNotificationIds;
    const QStringList& inboxSeenIds;
    const QList<IncomingTeamRequest>& incomingTeamRequests;
    const QList<TeamSpace>& teams;
};

// The unified list, newest first.
QList<InboxEntry> buildInboxEntries(const InboxSources& sources);
QList<InboxEntry> buildInboxEntries(
    const QStringList& blockedContactIds, const QList<IncomingContactRequest>& incomingContactRequests,
    const QList<ContactChannel>& contacts, const QMap<QString, QList<TeamMessage>>& directMessages,
    const QList<InboxItem>& inboxItems, const QList<InboxRequestHistoryEntry>& inboxRequestHistory,
    const QList<JobItem>& jobs, const AccountProfile& profile, const QStringList& readNotificationIds,
    const QStringList& inboxSeenIds, const QList<IncomingTeamRequest>& incomingTeamRequests,
    const QList<TeamSpace>& teams);

// The conversation entries, in contact order.
QList<InboxEntry> buildContactMessageInbox(const QStringList& blockedContactIds,
                                           const QList<ContactChannel>& contacts,
                                           const QMap<QString, QList<TeamMessage>>& directMessages,
                                           const AccountProfile& profile,
                                           const QStringList& readNotificationIds,
                                           const QStringList& inboxSeenIds);

// Negative when `a` comes first: later decision (else creation) time first, then id ascending.
int compareInboxNewestFirst(const InboxEntry& a, const InboxEntry& b);

// The entries of one tab, view and search, replies first, then conversations, then by time.
QList<InboxEntry> filterInboxEntries(const QList<InboxEntry>& entries, InboxCategory category,
                                     bool oldestFirst, const QString& query, InboxView view);

// The same choice and order over the entries at positions [from, to) of `entries`, as their
// positions: a list that only needs to know which entries show, and in what order, copies none.
QList<qsizetype> filterInboxPositions(const QList<InboxEntry>& entries, qsizetype from, qsizetype to,
                                      InboxCategory category, bool oldestFirst, const QString& query,
                                      InboxView view);

// The number the rail shows: a conversation counts its unread messages, any other unread
// entry counts one.
qint64 inboxUnreadCountOf(const QList<InboxEntry>& entries);

// The decoded private team invitation code ("QD1-" and base64 of a JSON object). Fails with a
// FormatError: "This team invitation is not valid." or "This team invitation is damaged or
// incomplete.".
boost::json::object decodeInboxTeamInvitation(const QString& code);

// The request key an activity item belongs to ("contact:", "team:" or "job:" and an id), or
// none.
std::optional<QString> eventRequestKey(const boost::json::object& item);

// The body of a team-invitation entry: the invitation's own message, else the payload's, else
// the item's body.
QString teamInvitationIntroduction(const boost::json::object& payload, const boost::json::object& item);

// `inboxDate` (lenient date reader) and `inboxContactMessageId` (read-receipt id of a contact
// message) live with the contact sync, which reads the same data.
std::optional<RecordTime> inboxDate(const boost::json::value& value);
QString inboxContactMessageId(const QString& contactId, const QString& messageId);
