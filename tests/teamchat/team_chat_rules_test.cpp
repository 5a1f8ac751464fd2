/*
 * Checks the chat rules as plain calls: each test builds values in memory, passes them to
 * functions in team_chat and compares the returned lists, texts or flags. Two builders supply
 * messages and channels, while the shared fixture team supplies the people whose roles and status
 * decide the expected results. A test that assigns its own messages or channels replaces the
 * fixture's. In the retry test the order of calls matters, because its pending message remembers
 * earlier ones.
 */
#include <gtest/gtest.h>

#include "teams/team_chat_rules.h"
#include "teams/team_fixtures.h"

// GoogleTest finds this through its argument's namespace, so it stands in the global one beside
// QString; inside the unnamed namespace that lookup would miss it.
inline void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }

namespace {

// Time is given in minutes after 09:00 on one fixed day, so minute 5 means 09:05 and equal values
// make a tie.
TeamMessage message(const QString& id, const QString& channel, qint64 minute, const QString& body,
                    const QString& sender = QStringLiteral("Ana Lopez")) {
    TeamMessage m;
    m.id = id;
    m.channelId = channel;
    m.body = body;
    m.sender = sender;
    m.senderEmail = QStringLiteral("owner@x.test");
    m.sentAt = RecordTime::fromLocal(2026, 3, 2, 9) + std::chrono::minutes(minute);
    return m;
}

TeamChannel channel(const QString& id, bool isPrivate, QList<QString> members = {},
                    const QString& creator = QStringLiteral("member@x.test")) {
    TeamChannel c;
    c.id = id;
    c.name = id.toUpper();
    c.createdByEmail = creator;
    c.memberEmails = std::move(members);
    c.isPrivate = isPrivate;
    return c;
}

QStringList ids(const QList<TeamChannel>& channels) {
    QStringList out;
    for (const auto& c : channels) out << c.id;
    return out;
}

TEST(TeamChatRules, ReferencesAreReadAndStrippedFromTheBody) {
    struct Case {
        QString body;
        QStringList files;
        QStringList jobs;
        QString shown;
        QString preview;
    };
    // Shown text is trimmed at its ends only: the double space in "See this  and" is the gap the
    // file reference left. The preview puts "Attachment" in each reference's place and does not
    // trim, so the second case has two spaces after "Ana:", one from the separator and one from
    // the body.
    const Case cases[] = {
        {"See this [file:f-1] and [job:j-2]",
         {"f-1"},
         {"j-2"},
         "See this  and",
         "Ana: See this Attachment and Attachment"},
        {" [file:a] [file:b]", {"a", "b"}, {}, "", "Ana:  Attachment Attachment"},
        // The id runs to the first "]"; an empty id or another kind is no reference.
        {"[file:x]y] [file:] [FILE:z] [doc:1]",
         {"x"},
         {},
         "y] [file:] [FILE:z] [doc:1]",
         "Ana: Attachmenty] [file:] [FILE:z] [doc:1]"},
        {"@Cy Lee see [job:job 7]", {}, {"job 7"}, "@Cy Lee see", "Ana: @Cy Lee see Attachment"},
        {"<b>x</b>", {}, {}, "<b>x</b>", "Ana: <b>x</b>"},
    };
    for (const auto& c : cases) {
        const auto refs = team_chat::readReferences(c.body);
        EXPECT_EQ(refs.fileIds, c.files) << c.body.toStdString();
        EXPECT_EQ(refs.jobIds, c.jobs) << c.body.toStdString();
        EXPECT_EQ(team_chat::shownText(c.body), c.shown);
        EXPECT_EQ(team_chat::previewLine(message("m", "general", 0, c.body)), c.preview);
    }
    // The written forms read back.
    const QString written = QStringLiteral("Hi") + team_chat::fileReference("f 9") +
                            team_chat::jobReference("j-1") + team_chat::mention(QString());
    // The builders bring their own spaces, so a reference joined straight to "Hi" stays a separate
    // word. A null name still leaves the "@".
    EXPECT_EQ(written, QStringLiteral("Hi [file:f 9] [job:j-1] @ "));
    EXPECT_EQ(team_chat::readReferences(written).fileIds, QStringList{"f 9"});
    // A sender without a name still gives the separator.
    EXPECT_EQ(team_chat::previewLine(message("m", "general", 0, "Hi", "  ")), QStringLiteral(": Hi"));
}

// The map's values are positions in team.messages. For general, 0 and 4 tie at minute 5 and the
// first stays; for yard, 1 and 3 tie at minute 1, so 1 stays.
TEST(TeamChatRules, LatestMessagePerConversationInOnePass) {
    TeamSpace team = team_test::team();
    team.messages = {message("a", "general", 5, "late"), message("b", "yard", 1, "first"),
                     message("c", "general", 2, "early"), message("d", "yard", 1, "same time, later in list"),
                     message("e", "general", 5, "same time as a")};
    const auto latest = team_chat::latestMessages(team);
    EXPECT_EQ(latest.size(), 2);
    EXPECT_EQ(latest.value("general"), 0);
    EXPECT_EQ(latest.value("yard"), 1);
    // Asked with contains(), since value() gives 0 for a missing key, which looks like the first
    // message.
    EXPECT_FALSE(latest.contains("gate"));
}

TEST(TeamChatRules, ThreadIsOneConversationSearchedBySenderAndStoredBody) {
    TeamSpace team = team_test::team();
    team.messages = {message("a", "general", 9, "Gloves [file:f-1]"),
                     message("b", "general", 1, "Boots", "Cy Lee"), message("c", "yard", 3, "Gloves too")};
    const auto idsOf = [&](const QString& query) {
        QStringList out;
        for (const auto& m : team_chat::threadMessages(team, "general", query)) out << m.id;
        return out;
    };
    // An empty query keeps the whole conversation, oldest first: b at minute 1 precedes a at
    // minute 9.
    EXPECT_EQ(idsOf({}), (QStringList{"b", "a"}));
    EXPECT_EQ(idsOf("gloves"), QStringList{"a"});
    EXPECT_EQ(idsOf("cy"), QStringList{"b"});
    EXPECT_EQ(idsOf("file:f-1"), QStringList{"a"});
    EXPECT_EQ(idsOf("general"), QStringList{});
}

TEST(TeamChatRules, VisibleConversationsAndTheirMembers) {
    TeamSpace team = team_test::team();
    team.channels = {channel("site-a", true, {"MEMBER@x.test"}), channel("yard", false),
                     channel("general", false), channel("admins", true, {"admin@x.test"})};
    struct Case {
        QString email;
        QStringList visible;
    };
    const Case cases[] = {
        {"owner@x.test", {"general", "site-a", "yard", "admins"}},
        {"member@x.test", {"general", "site-a", "yard"}},
        {"admin@x.test", {"general", "yard", "admins"}},
        {"nobody@x.test", {"general", "yard"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ids(team_chat::visibleChannels(team, c.email)), c.visible) << c.email.toStdString();

    const auto emails = [&](const TeamChannel& c) {
        QStringList out;
        for (const auto& m : team_chat::conversationMembers(team, c)) out << m.email;
        return out;
    };
    // Active members only; a private one has the owner and its listed people.
    EXPECT_EQ(emails(team_chat::generalChannel()),
              (QStringList{"owner@x.test", "admin@x.test", "member@x.test"}));
    EXPECT_EQ(emails(team.channels[0]), (QStringList{"owner@x.test", "member@x.test"}));
    EXPECT_EQ(emails(channel("p", true, {"invited@x.test"})), QStringList{"owner@x.test"});

    // Managing: the creator or the owner; never General, and no right for administrators.
    EXPECT_TRUE(team_chat::canManageConversation(team, team.channels[0], " Member@x.test"));
    EXPECT_TRUE(team_chat::canManageConversation(team, team.channels[0], "owner@x.test"));
    EXPECT_FALSE(team_chat::canManageConversation(team, team.channels[0], "admin@x.test"));
    EXPECT_FALSE(team_chat::canManageConversation(team, team_chat::generalChannel(), "owner@x.test"));
}

TEST(TeamChatRules, ARetryOfTheSameMessageKeepsItsId) {
    team_chat::PendingMessage pending;
    const auto key = [](const QString& channel, std::optional<QString> reply, const QString& text) {
        return team_chat::sendKey("team-1", channel, reply, text);
    };
    // Spaces at the ends of the text do not change the key, so "On site " and " On site" count as
    // the same message.
    const QString first = pending.idFor(key("general", std::nullopt, "On site "));
    EXPECT_TRUE(first.startsWith("message-"));
    EXPECT_EQ(pending.idFor(key("general", std::nullopt, " On site")), first);
    struct Change {
        const char* what;
        QString key;
    };
    const Change changes[] = {
        {"text", key("general", std::nullopt, "On site!")},
        {"reply target", key("general", QStringLiteral("m-1"), "On site")},
        {"an empty reply target is not none", key("general", QString(), "On site")},
        {"conversation", key("yard", std::nullopt, "On site")},
    };
    // Each new id is compared with the one just before it, then asked for again: a changed key
    // replaces the id once, and repeating that key keeps it.
    QString previous = first;
    for (const auto& change : changes) {
        const QString next = pending.idFor(change.key);
        EXPECT_NE(next, previous) << change.what;
        EXPECT_EQ(pending.idFor(change.key), next) << change.what;
        previous = next;
    }
    // After clear() even the unchanged last key gets a fresh id, so the same text sent again on
    // purpose is a separate message.
    pending.clear();
    EXPECT_FALSE(pending.id());
    EXPECT_NE(pending.idFor(changes[3].key), previous);
}

TEST(TeamChatRules, ConversationEditorChecks) {
    TeamSpace team = team_test::team();
    EXPECT_EQ(team_chat::conversationInputError("  ", false, {}),
              QStringLiteral("Enter a conversation name."));
    EXPECT_EQ(team_chat::conversationInputError("Yard", true, {}),
              QStringLiteral("Select at least one participant."));
    EXPECT_FALSE(team_chat::conversationInputError("Yard", false, {}));
    EXPECT_FALSE(team_chat::conversationInputError("Yard", true, {"member@x.test"}));

    // The editor opens with the eligible listed people, then the user; the invited one drops out.
    const TeamChannel existing = channel("p", true, {" Admin@x.test", "invited@x.test", "member@x.test"});
    // Addresses come back trimmed and in lower case, with the user's own added at the end.
    EXPECT_EQ(team_chat::initialParticipants(team, existing, "Owner@x.test"),
              (QStringList{"admin@x.test", "member@x.test", "owner@x.test"}));
    EXPECT_EQ(team_chat::initialParticipants(team, std::nullopt, "member@x.test"),
              QStringList{"member@x.test"});

    // Any status but "invited" may take part; "Removed" is a status like any other here.
    EXPECT_TRUE(
        team_chat::participantsEligible(team, {"owner@x.test", "away-admin@x.test", "MEMBER@x.test"}));
    // One person who may not take part fails the whole list.
    EXPECT_FALSE(team_chat::participantsEligible(team, {"member@x.test", "invited@x.test"}));
    EXPECT_FALSE(team_chat::participantsEligible(team, {"stranger@x.test"}));
}

}  // namespace
