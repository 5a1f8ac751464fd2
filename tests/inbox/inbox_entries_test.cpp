// The unified inbox as a pure function of the workspace: which entries appear, how activity
// items fold into live requests, decided records, conversations, order, filters and dates.

#include "inbox/inbox_entries.h"
#include "records/errors.h"

#include <gtest/gtest.h>

#include <boost/json.hpp>

#include <cmath>
#include <limits>

namespace json = boost::json;

// Stays outside the unnamed namespace because googletest finds it by argument-dependent lookup,
// which searches the global namespace where QString lives. It makes failed comparisons show
// readable text.
inline void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }

namespace {

// Inputs are written as JSON so that each test also runs the record's own fromJson, including its
// handling of missing and mistyped fields. Text that is not JSON at all makes json::parse throw
// and fails the test.
template <class T>
QList<T> records(std::initializer_list<std::string_view> texts) {
    QList<T> out;
    for (std::string_view t : texts) out.append(T::fromJson(json::parse(t)));
    return out;
}

// The state's inbox inputs, empty until a test fills them.
struct Sources {
    // blocked holds contact ids. readIds and seen hold message keys made by inboxContactMessageId,
    // and seen can also hold an entry id such as "job:shared-1".
    QStringList blocked, readIds, seen;
    QList<IncomingContactRequest> contactRequests;
    QList<IncomingTeamRequest> teamRequests;
    QList<ContactChannel> contacts;
    QMap<QString, QList<TeamMessage>> messages;
    QList<InboxItem> items;
    QList<InboxRequestHistoryEntry> history;
    QList<JobItem> jobs;
    QList<TeamSpace> teams;
    // The address decides which messages count as the user's own, so the conversation test sends
    // some from it.
    AccountProfile profile{.name = QStringLiteral("Olivia Hart"),
                           .email = QStringLiteral("olivia@example.com")};

    // Several of these arguments are plain string lists, and swapping two of them would still
    // compile. Keeping the call in one place means the order has to be right only here.
    QList<InboxEntry> build() const {
        return buildInboxEntries(blocked, contactRequests, contacts, messages, items, history, jobs, profile,
                                 readIds, seen, teamRequests, teams);
    }
};

// The pointer leads into the given list, so the list must outlive it and stay unchanged; tests
// therefore keep the result of build() in a variable first. Null means no entry has that id, which
// is how the tests prove that something was left out.
const InboxEntry* find(const QList<InboxEntry>& entries, const QString& id) {
    for (const InboxEntry& e : entries)
        if (e.id == id) return &e;
    return nullptr;
}

// List order is kept, so comparing the result checks the sorting as well as the selection.
QStringList ids(const QList<InboxEntry>& entries) {
    QStringList out;
    for (const InboxEntry& e : entries) out.append(e.id);
    return out;
}

// secs counts whole seconds since the epoch and is scaled to microseconds: 200 becomes 200000000.
// Small values are enough because only the order matters.
TeamMessage message(const QString& id, const QString& sender, const QString& email, qint64 secs,
                    const QString& body = QStringLiteral("hello")) {
    TeamMessage m;
    m.id = id;
    m.sender = sender;
    m.senderEmail = email;
    m.body = body;
    m.sentAt = RecordTime::fromMicrosecondsSinceEpoch(secs * 1000000, true);
    return m;
}

ContactChannel contact(const QString& id, const QString& peer) {
    ContactChannel c;
    c.id = id;
    c.peerName = peer;
    c.peerEmail = peer.toLower().replace(QLatin1Char(' '), QLatin1Char('.')) + QStringLiteral("@example.com");
    c.status = QStringLiteral("connected");
    return c;
}

// Encodes the JSON as URL-safe base64 without padding behind the QD1- prefix. The JSON is not
// checked, so tests can also wrap content the decoder must refuse.
QString invitationCode(std::string_view json) {
    const QByteArray bytes(json.data(), qsizetype(json.size()));
    return QStringLiteral("QD1-") + QString::fromLatin1(bytes.toBase64(QByteArray::Base64UrlEncoding |
                                                                       QByteArray::OmitTrailingEquals));
}

}  // namespace

TEST(InboxEntries, DecidedRecordReplacesLiveRequestAndFoldsItsActivity) {
    Sources s;
    // The three requests differ in what should become of them: r1 has a decided history record, r2
    // was already accepted, and r3 is still open with a message made of blanks.
    s.contactRequests = records<IncomingContactRequest>({
        R"({"id":"r1","senderName":"Marek","createdAt":1700000000000})",
        R"({"id":"r2","senderName":"Ana","status":"accepted"})",
        R"({"id":"r3","senderName":"Ben","message":"  "})",
    });
    // An item may name its request in payload.requestId, as a1 does, or in entityId, as a3 does;
    // both must fold. The request a9 names does not exist.
    s.items = records<InboxItem>({
        R"({"id":"a1","kind":"contact_request","status":"unread","payload":{"requestId":"r1"}})",
        R"({"id":"a3","kind":"contact_request","status":"unread","entityId":"r3"})",
        R"({"id":"a9","kind":"contact_request","status":"unread","payload":{"requestId":"gone"},"createdAt":5})",
    });
    // Of these records only the first is a usable decision: the second is still pending and the
    // third has no id.
    s.history = records<InboxRequestHistoryEntry>({
        R"({"id":"contact:r1","category":"contacts","kind":"contactRequest","title":"Marek wants to connect",
            "status":"accepted","respondedAt":"2024-01-01T10:00:00.000Z","eventIds":["a1",7]})",
        R"({"id":"contact:r3","status":"pending"})",
        R"({"id":"","status":"declined"})",
    });
    const QList<InboxEntry> entries = s.build();

    // r2 is no longer pending; a1 folds into the decided record; a9's request is unknown.
    EXPECT_EQ(ids(entries), (QStringList{"contact:r1", "event:a9", "contact:r3"}));
    const InboxEntry* decided = find(entries, "contact:r1");
    EXPECT_EQ(decided->statusLabel(), "Accepted");
    EXPECT_EQ(decided->decisionLabel(), "Contact added");
    EXPECT_FALSE(decided->needsReply);
    // The number 7 in the stored eventIds is dropped because it is not a string, and the rest of
    // the list is kept.
    EXPECT_EQ(decided->eventIds, QStringList{"a1"});
    // 10:00 UTC on 1 January 2024 is 1704067200 + 36000 seconds, given here in milliseconds.
    EXPECT_EQ(decided->respondedAt->millisecondsSinceEpoch(), 1704103200000);

    // A pending record hides nothing; the live request carries its item for acknowledgement.
    const InboxEntry* live = find(entries, "contact:r3");
    EXPECT_TRUE(live->needsReply);
    EXPECT_TRUE(live->unread);
    // A message of blanks counts as no message, so the stock sentence is shown.
    EXPECT_EQ(live->body, "No message included.");
    EXPECT_EQ(live->title, "Ben wants to connect");
    EXPECT_EQ(live->eventIds, QStringList{"a3"});
    EXPECT_EQ(live->statusLabel(), "Needs your reply");

    // With no request left to answer, the item becomes plain activity that asks for no reply. It
    // still lands under contacts because the category comes from the item's kind, and the stock
    // title stands in for the missing one.
    const InboxEntry* orphan = find(entries, "event:a9");
    EXPECT_EQ(orphan->category, InboxCategory::contacts);
    EXPECT_EQ(orphan->kind, InboxEntryKind::activity);
    EXPECT_FALSE(orphan->needsReply);
    EXPECT_EQ(orphan->title, "Brelt update");
}

TEST(InboxEntries, TeamRequestsJobsAndInvitations) {
    Sources s;
    TeamSpace owned;
    owned.id = QStringLiteral("team-1");
    owned.name = QStringLiteral("Site Operations");
    s.teams = {owned};
    // The request carries a team id but no targetName. The title therefore says "your team",
    // although a team with that id and a name is in the list.
    s.teamRequests = records<IncomingTeamRequest>({R"({"id":"t1","teamId":"team-1","senderName":"Ana"})"});
    JobItem offered;
    offered.id = QStringLiteral("local-job");
    offered.sharedId = QStringLiteral("shared-1");
    offered.title = QStringLiteral("Fire doors");
    offered.origin = QStringLiteral("received");
    offered.offerStatus = QStringLiteral("pending");
    offered.counterpartyName = QStringLiteral("Marek");
    // The copy differs from the offer only in its shared id and status, so its absence from the
    // result shows that an accepted offer makes no entry.
    JobItem accepted = offered;
    accepted.sharedId = QStringLiteral("shared-2");
    accepted.offerStatus = QStringLiteral("accepted");
    s.jobs = {offered, accepted};
    // The two codes differ in whether the user is already in the team: team-1 is in the teams list
    // and team-2 is not.
    const std::string joined = invitationCode(R"({"v":1,"id":"team-1","token":"t","name":"Site Operations",
                                                  "message":"Welcome aboard"})")
                                   .toStdString();
    const std::string other = invitationCode(R"({"v":1,"id":"team-2","name":"Field"})").toStdString();
    // The built texts are temporary strings seen through string_views. They live until the end of
    // this full statement, and records() has parsed them by then; keeping the views any longer
    // would leave them dangling.
    s.items = records<InboxItem>({
        R"({"id":"j1","kind":"job_offer","status":"unread","payload":{"sharedId":"shared-1"}})",
        (R"({"id":"i1","kind":"team_invite","status":"unread","entityId":"team-1","payload":{"invitationCode":")" +
         joined + R"("}})"),
        (R"({"id":"i2","kind":"team_invite","status":"unread","body":"Join us","payload":{"teamId":"team-2",
            "teamName":"Field","ownerName":"Tessa","invitationCode":")" +
         other + R"("}})"),
        R"({"id":"i3","kind":"team_invite","status":"read","payload":{"teamName":"No code"}})",
        R"({"id":"x1","kind":"automation_job","status":"unread"})",
    });
    // Marks the offer as seen by its entry id. This outweighs the unread status of item j1, so the
    // entry comes out as read.
    s.seen = {QStringLiteral("job:shared-1")};
    const QList<InboxEntry> entries = s.build();

    const InboxEntry* request = find(entries, "team:t1");
    ASSERT_TRUE(request);
    EXPECT_EQ(request->title, "Ana wants to join your team");  // the refresh writes targetName
    EXPECT_EQ(request->body, "Review this request before granting access to the team workspace.");

    // The entry id uses the shared id, while the attached job keeps its local one. Item j1 names
    // the same shared id, so it folds into this entry instead of showing as an event.
    const InboxEntry* job = find(entries, "job:shared-1");
    ASSERT_TRUE(job);
    EXPECT_EQ(job->senderName, "Marek");
    EXPECT_FALSE(job->unread);
    EXPECT_EQ(job->eventIds, QStringList{"j1"});
    EXPECT_EQ(job->job->id, "local-job");
    EXPECT_FALSE(find(entries, "job:shared-2"));
    EXPECT_FALSE(find(entries, "event:j1"));

    // Already being in team-1 settles the invitation: it shows as accepted and asks for nothing,
    // even though its item is unread. The item has no body, so the text comes from the message
    // inside the code.
    const InboxEntry* member = find(entries, "invite:i1");
    EXPECT_EQ(member->status, "accepted");
    EXPECT_EQ(member->statusLabel(), "Accepted");
    EXPECT_FALSE(member->unread);
    EXPECT_FALSE(member->needsReply);
    EXPECT_EQ(member->body, "Welcome aboard");

    const InboxEntry* invitation = find(entries, "invite:i2");
    EXPECT_EQ(invitation->kind, InboxEntryKind::teamInvitation);
    EXPECT_EQ(invitation->category, InboxCategory::teams);
    EXPECT_TRUE(invitation->needsReply);
    EXPECT_TRUE(invitation->unread);
    EXPECT_EQ(invitation->title, "You have a team invitation");
    // Here the item has its own body, and the code carries no message.
    EXPECT_EQ(invitation->body, "Join us");
    EXPECT_EQ(invitation->senderName, "Tessa");
    EXPECT_EQ(invitation->targetName, "Field");

    // Without an invitation code there is nothing to accept, so the item stays plain activity. Its
    // kind still puts it under teams.
    const InboxEntry* plain = find(entries, "event:i3");
    EXPECT_EQ(plain->kind, InboxEntryKind::activity);
    EXPECT_EQ(plain->category, InboxCategory::teams);
    EXPECT_FALSE(plain->unread);
    EXPECT_EQ(find(entries, "event:x1")->category, InboxCategory::jobs);
}

TEST(InboxEntries, ConversationsCountUnreadMessagesFromOthers) {
    Sources s;
    s.contacts = {contact("c1", "Marek Lind"), contact("c2", "Own Only"), contact("c3", "Blocked"),
                  contact("c4", "All Read")};
    // The messages are deliberately out of order. m3 is the newest but is the user's own, sent
    // from the same address in capitals, so it must neither count as unread nor supply the
    // preview.
    s.messages["c1"] = {message("m2", "Marek", "marek.lind@example.com", 200, "latest"),
                        message("m1", "Marek", "marek.lind@example.com", 100),
                        message("m3", "Olivia", "OLIVIA@example.com", 300),
                        message("m0", "Marek", "marek.lind@example.com", 50)};
    s.messages["c2"] = {message("o1", "Olivia", "olivia@example.com", 10)};
    s.messages["c3"] = {message("b1", "Blocked", "blocked@example.com", 10)};
    s.messages["c4"] = {message("r1", "All", "all.read@example.com", 10)};
    s.blocked = {QStringLiteral("c3")};
    // A message is treated as read if its key is in either list: m0 is covered by seen, and r1 of
    // c4 by readIds.
    s.seen = {inboxContactMessageId("c1", "m0")};
    s.readIds = {inboxContactMessageId("c4", "r1")};
    // cm1 names its contact in contactId and cm2 in workspaceId. cm3 names a contact that is not
    // in the list, so no conversation can absorb it.
    s.items = records<InboxItem>({
        R"({"id":"cm1","kind":"contact_message","status":"unread","payload":{"contactId":"c1"}})",
        R"({"id":"cm2","kind":"contact_message","status":"unread","payload":{"workspaceId":"c2"}})",
        R"({"id":"cm3","kind":"contact_message","status":"unread","payload":{"contactId":"nobody"}})",
        R"({"id":"u1","kind":"release","status":"unread"})",
    });
    const QList<InboxEntry> entries = s.build();

    const InboxEntry* dm = find(entries, "dm:c1");
    ASSERT_TRUE(dm);
    // The preview is m2 at 200 seconds, the newest message from the other side, not m3 at 300.
    EXPECT_EQ(dm->body, "latest");
    EXPECT_EQ(dm->title, "Marek Lind");
    EXPECT_EQ(dm->unreadCount, 2);
    // Lists just the unread messages, oldest first; m0 was seen and m3 is the user's own.
    EXPECT_EQ(dm->messageIds,
              (QStringList{inboxContactMessageId("c1", "m1"), inboxContactMessageId("c1", "m2")}));
    EXPECT_FALSE(find(entries, "dm:c2"));
    EXPECT_FALSE(find(entries, "dm:c3"));
    // A conversation whose messages have been read stays in the list; it merely stops being
    // unread.
    EXPECT_FALSE(find(entries, "dm:c4")->unread);
    EXPECT_FALSE(find(entries, "event:cm1"));
    // c2 has messages (the user's own), so its item is covered by the conversation too.
    EXPECT_FALSE(find(entries, "event:cm2"));
    EXPECT_EQ(find(entries, "event:cm3")->category, InboxCategory::contacts);
    EXPECT_EQ(find(entries, "event:u1")->category, InboxCategory::updates);
    // Two unread messages count two; each unread update counts one.
    EXPECT_EQ(inboxUnreadCountOf(entries), 4);
    // Only c1 and c4 form conversations: c2 holds nothing from the other side and c3 is blocked.
    EXPECT_EQ(
        buildContactMessageInbox(s.blocked, s.contacts, s.messages, s.profile, s.readIds, s.seen).size(), 2);
}

TEST(InboxEntries, OrderAndFilters) {
    // Builds an entry with only the fields that sorting and filtering look at. Passing no time
    // leaves createdAt unset, which is how the undated case is made.
    const auto entry = [](const char* id, std::optional<qint64> ms, bool reply = false,
                          InboxEntryKind kind = InboxEntryKind::activity) {
        InboxEntry e;
        e.id = QString::fromLatin1(id);
        if (ms) e.createdAt = RecordTime::fromMicrosecondsSinceEpoch(*ms * 1000, true);
        e.needsReply = reply;
        e.kind = kind;
        e.category =
            kind == InboxEntryKind::contactRequest ? InboxCategory::contacts : InboxCategory::updates;
        e.title = QStringLiteral("Title ") + e.id;
        return e;
    };
    const QList<InboxEntry> list{entry("b", 100),
                                 entry("a", 100),
                                 entry("none", std::nullopt),
                                 entry("late", 900),
                                 entry("req", 1, true, InboxEntryKind::contactRequest),
                                 entry("dm", 2, false, InboxEntryKind::directMessage)};
    QList<InboxEntry> sorted = list;
    // The comparison returns a negative, zero or positive number, so testing for less than zero
    // gives std::sort the strict order it requires. Equal dates fall back to the id, which puts
    // "a" before "b" although the list has them the other way round, and undated entries go last.
    std::sort(sorted.begin(), sorted.end(),
              [](const InboxEntry& x, const InboxEntry& y) { return compareInboxNewestFirst(x, y) < 0; });
    EXPECT_EQ(ids(sorted), (QStringList{"late", "a", "b", "dm", "req", "none"}));

    // Filtering puts entries that need a reply first and conversations next, whichever date order
    // is chosen; req and dm lead here despite having the oldest dates. Among the rest, oldest
    // first is the exact reverse of newest first, so the undated entry leads and "b" comes before
    // "a".
    const struct {
        InboxCategory category;
        bool oldestFirst;
        const char* query;
        InboxView view;
        QStringList expected;
    } cases[] = {
        {InboxCategory::all, false, "", InboxView::all, {"req", "dm", "late", "a", "b", "none"}},
        {InboxCategory::all, true, "  ", InboxView::all, {"req", "dm", "none", "b", "a", "late"}},
        {InboxCategory::contacts, false, "", InboxView::all, {"req"}},
        {InboxCategory::all, false, "", InboxView::needsReply, {"req"}},
        {InboxCategory::all, false, "REQUEST", InboxView::all, {"req"}},
        {InboxCategory::all, false, "title b", InboxView::all, {"b"}},
    };
    // A query of blanks filters nothing. "REQUEST" finds req although its title is "Title req", so
    // the search ignores case and looks beyond the title.
    for (const auto& c : cases)
        EXPECT_EQ(
            ids(filterInboxEntries(list, c.category, c.oldestFirst, QString::fromLatin1(c.query), c.view)),
            c.expected)
            << c.query;
}

TEST(InboxEntries, LenientDates) {
    // Small numbers are read as seconds and large ones as milliseconds. 1700000000 is multiplied
    // by 1000, while 100000000000, tested below, is already taken as milliseconds.
    const std::optional<RecordTime> seconds = inboxDate(json::value(1700000000));
    ASSERT_TRUE(seconds);
    EXPECT_EQ(seconds->millisecondsSinceEpoch(), 1700000000000);
    EXPECT_EQ(inboxDate(json::value("1700000000000"))->millisecondsSinceEpoch(), 1700000000000);
    EXPECT_EQ(inboxDate(json::value(100000000000.0))->millisecondsSinceEpoch(), 100000000000);
    EXPECT_EQ(inboxDate(json::value("2023-11-14 22:13:20Z"))->millisecondsSinceEpoch(), 1700000000000);
    // 23:13:20 at one hour ahead of UTC is 22:13:20 UTC, the same moment as in the line before.
    EXPECT_EQ(inboxDate(json::value("2023-11-14T23:13:20+01:00"))->millisecondsSinceEpoch(), 1700000000000);
    // Zero, negative, non-finite and far too large numbers give no date, and neither do other
    // words or JSON types.
    for (const json::value& bad :
         {json::value(0), json::value(-5), json::value(std::nan("")), json::value("soon"), json::value(9e15),
          json::value(nullptr), json::value(json::array{})})
        EXPECT_FALSE(inboxDate(bad)) << json::serialize(bad);
}

TEST(InboxEntries, TeamInvitationCodes) {
    // mid(4) removes the prefix so that it can be put back in lower case behind blanks. Only the
    // prefix may change case, because base64 itself is case-sensitive.
    const json::object decoded = decodeInboxTeamInvitation(
        QStringLiteral("  qd1-") + invitationCode(R"({"id":"t","name":"Ops"})").mid(4));
    EXPECT_EQ(decoded.at("name").as_string(), "Ops");
    // Standard base64 with padding reads too.
    const QByteArray raw = QByteArrayLiteral(R"({"id":"t?>"})");
    EXPECT_EQ(
        decodeInboxTeamInvitation(QStringLiteral("QD1-") + QString::fromLatin1(raw.toBase64())).at("id"),
        "t?>");

    // The sentence tells how far decoding got. A wrong or missing prefix makes the code "not
    // valid"; behind a right prefix, text that is not base64, JSON that is not an object and bytes
    // that are not UTF-8 make it "damaged or incomplete".
    const struct {
        QString code;
        const char* sentence;
    } failures[] = {
        {QStringLiteral("QDT1-abc"), "This team invitation is not valid."},
        {QString(), "This team invitation is not valid."},
        {QStringLiteral("QD1-!!!!"), "This team invitation is damaged or incomplete."},
        {invitationCode("[1,2]"), "This team invitation is damaged or incomplete."},
        {QStringLiteral("QD1-") + QString::fromLatin1(QByteArray("\xff\xfe{}").toBase64()),
         "This team invitation is damaged or incomplete."},
    };
    for (const auto& f : failures) {
        try {
            decodeInboxTeamInvitation(f.code);
            // Reached only when decoding did not throw. It records the failure without ending the
            // test, so the remaining codes are still tried.
            ADD_FAILURE() << f.code.toStdString();
        } catch (const FormatError& e) {
            EXPECT_EQ(e.message(), QString::fromLatin1(f.sentence)) << f.code.toStdString();
        }
    }
}

TEST(InboxEntries, HistoryRecordRoundTripsAndMalformedInputNeverFails) {
    InboxEntry e;
    e.id = QStringLiteral("team:t1");
    e.category = InboxCategory::teams;
    e.kind = InboxEntryKind::teamRequest;
    e.title = QStringLiteral("Ana wants to join Ops");
    e.senderName = QStringLiteral("Ana");
    e.sourceId = QStringLiteral("t1");
    e.eventIds = {QStringLiteral("a1")};
    const json::object record =
        e.historyRecord(QStringLiteral("declined"), RecordTime::fromUtc(2024, 3, 5, 9, 7, 3, 120000));
    QStringList keys;
    // A Boost.JSON object is walked in insertion order, so this comparison fixes the order of the
    // stored keys as well as their names.
    for (const auto& kv : record) keys.append(QString::fromStdString(std::string(kv.key())));
    EXPECT_EQ(keys,
              (QStringList{"id", "category", "kind", "title", "body", "senderName", "senderEmail",
                           "targetName", "createdAt", "respondedAt", "status", "sourceId", "eventIds"}));
    // The entry was given no creation date. The key is still written, with null as its value.
    EXPECT_TRUE(record.at("createdAt").is_null());
    EXPECT_EQ(record.at("respondedAt").as_string(), "2024-03-05T09:07:03.120Z");

    Sources s;
    // The record just written goes back in as history, so writer and reader are checked against
    // each other.
    s.history = {InboxRequestHistoryEntry::fromJson(record)};
    // An id that is not a string drops the item. With a good id, a wrong type in kind, payload or
    // createdAt costs only that field, so two entries remain: the history record and "ok".
    s.items = records<InboxItem>(
        {R"({"id":7,"kind":"x"})", R"({"id":"ok","kind":3,"payload":"nope","createdAt":{}})"});
    const QList<InboxEntry> entries = s.build();
    ASSERT_EQ(entries.size(), 2);
    const InboxEntry* rebuilt = find(entries, "team:t1");
    EXPECT_EQ(rebuilt->decisionLabel(), "Declined");
    EXPECT_EQ(rebuilt->kindLabel(), "Team join request");
    EXPECT_EQ(rebuilt->eventIds, e.eventIds);
    EXPECT_EQ(find(entries, "event:ok")->category, InboxCategory::updates);
}
