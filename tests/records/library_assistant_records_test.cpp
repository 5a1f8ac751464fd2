/*
 * Covers the reading defaults, failures and copying of library, account, contact and assistant
 * records. The tests parse small literals to see which values are required, which are tolerated
 * and what replaces them; the copy tests start from the filled records in the fixtures, so that a
 * kept or cleared field can be told from one that was empty anyway. In copyWith a none keeps the
 * old value and clearing is done by separate switches. The assistant context also limits its list
 * of recent phrases, which is checked both when adding and when writing.
 */
#include <gtest/gtest.h>

#include "record_fixtures.h"
#include "record_test_support.h"

#include <vector>

using namespace records_test;

namespace {

TEST(LibraryItem, DefaultsLooseDatesAndCopies) {
    const LibraryItem item = LibraryItem::fromJson(parse(R"({"id":"i"})"));
    EXPECT_EQ(item.name, "Untitled");
    EXPECT_EQ(item.kind, "file");
    EXPECT_TRUE(isLocalNow(item.addedAt));
    EXPECT_FALSE(item.parentId || item.path || item.updatedAt);
    EXPECT_EQ(item.size, 0);
    EXPECT_EQ(item.collection, "mine");
    EXPECT_TRUE(item.tags.isEmpty() && item.sharedWith.isEmpty());

    // The same bad input gives two results: addedAt falls back to the time of reading, while
    // updatedAt stays none. Neither a number nor unreadable text fails the read, unlike dueDate of
    // a job.
    for (const char* json :
         {R"({"id":"i","addedAt":5,"updatedAt":5})", R"({"id":"i","addedAt":"x","updatedAt":"x"})"}) {
        const LibraryItem loose = LibraryItem::fromJson(parse(json));
        EXPECT_TRUE(isLocalNow(loose.addedAt)) << json;
        EXPECT_FALSE(loose.updatedAt) << json;
    }
    // A fractional size is cut, not rounded: 2048.7 gives 2048.
    EXPECT_EQ(LibraryItem::fromJson(parse(R"({"id":"i","size":2048.7})")).size, 2048);
    for (const char* json : {R"({"name":"n"})", R"({"id":"i","name":3})", R"({"id":"i","tags":["a",1]})"})
        EXPECT_THROW(LibraryItem::fromJson(parse(json)), FormatError) << json;

    const LibraryItem stored = fullLibraryItem();
    // clearParent wins over a parentId passed in the same call. The fixture's parentId must be set
    // for this to prove anything.
    EXPECT_FALSE(stored.copyWith({.parentId = "other", .clearParent = true}).parentId);
    EXPECT_EQ(stored.copyWith({.name = "n"}).parentId, stored.parentId);
    EXPECT_EQ(stored.copyWith({.parentId = "other"}).parentId, "other");
    EXPECT_TRUE((LibraryItem{.kind = "folder"}.isFolder()));
}

TEST(AccountProfile, DefaultsAndDisplayLabel) {
    const AccountProfile empty = AccountProfile::fromJson(parse("{}"));
    EXPECT_EQ(empty.name, "Brelt user");
    // Empty fields are written too, in a fixed order, so the text of an empty profile lists the
    // full set of keys.
    EXPECT_EQ(
        text(empty.toJson()),
        R"({"name":"Brelt user","email":"","displayName":"","jobTitle":"","company":"","phone":"","location":"","timeZone":"","avatarPath":""})");
    EXPECT_THROW(AccountProfile::fromJson(parse(R"({"email":1})")), FormatError);

    struct Case {
        const char* name;
        const char* displayName;
        const char* label;
    };
    // The label is the trimmed displayName, or the name when nothing is left after trimming. The
    // name itself is not trimmed: a displayName of three spaces gives " Ann Lee " with its outer
    // spaces.
    for (const Case& c :
         {Case{"Ann Lee", "  Ann  ", "Ann"}, Case{" Ann Lee ", "   ", " Ann Lee "}, Case{"Ann", "", "Ann"}}) {
        EXPECT_EQ((AccountProfile{.name = c.name, .displayName = c.displayName}.displayLabel()), c.label)
            << c.displayName;
    }
    // The none for phone leaves the stored number alone; only displayName changes.
    const AccountProfile renamed = fullProfile().copyWith({.displayName = "A", .phone = std::nullopt});
    EXPECT_EQ(renamed.displayName, "A");
    EXPECT_EQ(renamed.phone, "123");
}

TEST(ContactChannel, RequiresTokenAndTakesDefaults) {
    EXPECT_THROW(ContactChannel::fromJson(parse(R"({"id":"c"})")), FormatError);
    EXPECT_THROW(ContactChannel::fromJson(parse(R"({"id":"c","token":"t","peerProfile":[]})")), FormatError);
    const ContactChannel contact = ContactChannel::fromJson(parse(R"({"id":"c","token":"t"})"));
    EXPECT_EQ(contact.role, "member");
    EXPECT_EQ(contact.peerName, "Brelt contact");
    EXPECT_EQ(contact.status, "pending");
    EXPECT_FALSE(contact.invitedEmail || contact.memberToken);
    EXPECT_TRUE(contact.peerProfile.empty());
    // An empty map is a value, not a none, so it replaces the stored profile. The fixture's
    // profile has an entry, which makes the change visible.
    const ContactChannel connected =
        fullContact().copyWith({.status = "connected", .peerProfile = boost::json::object{}});
    EXPECT_EQ(connected.token, "tok");
    EXPECT_TRUE(connected.peerProfile.empty());
}

// The phone is the one detail hidden unless the stored map says otherwise. The text "false" is
// refused rather than converted, so a badly stored switch can't silently turn into its default of
// true.
TEST(ContactVisibility, EverythingButThePhoneByDefault) {
    EXPECT_EQ(
        text(ContactVisibility::fromJson(parse("{}")).toJson()),
        R"({"professionalDetails":true,"email":true,"phone":false,"location":true,"localTime":true,"sharedTeams":true,"sharedJobs":true,"onlineStatus":true,"activity":true})");
    EXPECT_TRUE(ContactVisibility::fromJson(parse(R"({"phone":true})")).phone);
    EXPECT_THROW(ContactVisibility::fromJson(parse(R"({"email":"false"})")), FormatError);
}

TEST(FirstOrNull, FirstElementOrNone) {
    EXPECT_FALSE(firstOrNull(QList<QString>{}));
    EXPECT_EQ(firstOrNull(QList<QString>{"a"}), "a");
    // The template must accept std::vector as well as QList. An empty optional never equals a
    // plain value, so these comparisons also prove that an element was found.
    EXPECT_EQ(firstOrNull(std::vector<int>{3, 4}), 3);
}

TEST(AssistantConversation, DefaultsAndMessageFailures) {
    // An empty createdAt and a missing updatedAt both become the time of reading. A message is
    // stricter: its empty sentAt fails further down.
    const AssistantConversation conversation =
        AssistantConversation::fromJson(parse(R"({"id":"c","createdAt":""})"));
    EXPECT_EQ(conversation.title, "New conversation");
    EXPECT_TRUE(isLocalNow(conversation.createdAt));
    EXPECT_TRUE(isLocalNow(conversation.updatedAt));
    EXPECT_TRUE(conversation.messages.isEmpty());

    const char* sent = R"("sentAt":"2024-01-01T10:00:00Z")";
    // Supplies a valid id and sentAt, so that a failing case below fails for the part it adds or
    // leaves out. The returned string lives until the end of the full expression, long enough for
    // parse to use its c_str().
    auto message = [&](const char* rest) { return std::string(R"({"id":"m",)") + sent + rest + "}"; };
    const AssistantChatMessage plain =
        AssistantChatMessage::fromJson(parse(message(R"(,"role":"user","body":"Hi")").c_str()));
    EXPECT_EQ(plain.model, "");
    EXPECT_EQ(plain.confirmationTitle, "");
    EXPECT_EQ(plain.confirmationDetail, "");
    // The first two cases lack role and body in turn; the rest hold a list with a wrong element or
    // a map where a list is due.
    for (const char* rest :
         {R"(,"body":"Hi")", R"(,"role":"user")", R"(,"role":"user","body":"Hi","activityRecords":[1])",
          R"(,"role":"user","body":"Hi","attachments":{"name":"a"})",
          R"(,"role":"user","body":"Hi","progressStages":[true])"}) {
        EXPECT_THROW(AssistantChatMessage::fromJson(parse(message(rest).c_str())), FormatError) << rest;
    }
    EXPECT_THROW(AssistantChatMessage::fromJson(parse(R"({"id":"m","role":"user","body":"Hi","sentAt":""})")),
                 FormatError);
    // One bad message fails its conversation.
    EXPECT_THROW(AssistantConversation::fromJson(parse(R"({"id":"c","messages":[{"id":"m"}]})")),
                 FormatError);

    // Attachments are more forgiving than the other lists: elements that are no maps are skipped,
    // so "a" and 3 vanish and one attachment remains. In activityRecords a stray number fails the
    // message. The attachments value itself must still be a list.
    const AssistantChatMessage withFiles = AssistantChatMessage::fromJson(
        parse(message(R"(,"role":"user","body":"Hi","attachments":["a",3,{"path":"/p"}])").c_str()));
    ASSERT_EQ(withFiles.attachments.size(), 1);
    EXPECT_EQ(withFiles.attachments[0].name, "Attachment");
    EXPECT_EQ(withFiles.attachments[0].mimeType, "application/octet-stream");
    EXPECT_EQ(withFiles.attachments[0].path, "/p");

    const AssistantConversation renamed = fullConversation().copyWith({.title = "T"});
    EXPECT_EQ(renamed.title, "T");
    // The fixture uses fixed dates, so calling it a second time gives the same createdAt to
    // compare with.
    EXPECT_EQ(renamed.createdAt, fullConversation().createdAt);
    EXPECT_EQ(renamed.messages.size(), 1);
}

TEST(AssistantAttachment, TextFormsAndWholeSize) {
    // The name takes any number as its text form, but the size has to be a number: 10.9 is cut to
    // 10, and the text "10" fails.
    const AssistantAttachment a = AssistantAttachment::fromJson(parse(R"({"name":42,"sizeBytes":10.9})"));
    EXPECT_EQ(a.name, "42");
    EXPECT_EQ(a.sizeBytes, 10);
    EXPECT_THROW(AssistantAttachment::fromJson(parse(R"({"sizeBytes":"10"})")), FormatError);
}

// Gives the texts "1" up to count, oldest first, so a test can see from the first element how many
// were dropped.
QList<QString> phrases(int count) {
    QList<QString> list;
    for (int i = 1; i <= count; ++i) list << QString::number(i);
    return list;
}

TEST(LocalAssistantContext, KeepsTheNewestPhrases) {
    EXPECT_EQ(LocalAssistantContext{.recent = phrases(3)}.remember("x").recent,
              (QList<QString>{"1", "2", "3", "x"}));
    // Twelve phrases and one more make 13, so the oldest, "1", falls out and the list starts at
    // "2".
    const LocalAssistantContext full = LocalAssistantContext{.recent = phrases(12)}.remember("x");
    EXPECT_EQ(full.recent.size(), 12);
    EXPECT_EQ(full.recent.first(), "2");
    EXPECT_EQ(full.recent.last(), "x");

    // A stored list longer than the limit reads whole and is written back as its newest 12,
    // so the latest phrase is never the one that gets lost.
    const LocalAssistantContext stored = LocalAssistantContext::fromJson(
        parse(R"({"recent":["1","2","3","4","5","6","7","8","9","10","11","12","13","14","15"]})"));
    EXPECT_EQ(stored.recent.size(), 15);
    // Reading doesn't trim; writing does. Of 15 phrases the first three are left out, which makes
    // "4" the first one written.
    EXPECT_EQ(text(stored.toJson().at("recent")),
              R"(["4","5","6","7","8","9","10","11","12","13","14","15"])");
    EXPECT_THROW(LocalAssistantContext::fromJson(parse(R"({"jobId":5})")), FormatError);
}

TEST(LocalAssistantContext, ClearingSwitches) {
    const LocalAssistantContext context = fullContext();
    // The switch overrides the new pendingIntent and also resets the attempts from 2 to 0, since
    // they belong to the question being dropped. The job stays.
    const LocalAssistantContext cleared = context.copyWith({.pendingIntent = "other", .clearPending = true});
    EXPECT_FALSE(cleared.pendingIntent || cleared.pendingMissing || cleared.pendingSource ||
                 cleared.clarificationKey);
    EXPECT_EQ(cleared.clarificationAttempts, 0);
    EXPECT_EQ(cleared.jobId, context.jobId);

    // Only jobId is cleared. documentJobId is a separate link with a different id in the fixture,
    // so it must come through as job-2.
    const LocalAssistantContext noJob = context.copyWith({.jobId = "j2", .clearJob = true});
    EXPECT_FALSE(noJob.jobId);
    EXPECT_EQ(noJob.documentJobId, "job-2");
    EXPECT_EQ(noJob.sessionId, context.sessionId);

    // Clearing one field and setting another in the same call don't disturb each other.
    const LocalAssistantContext noSession = context.copyWith({.teamId = "t2", .clearSession = true});
    EXPECT_FALSE(noSession.sessionId);
    EXPECT_EQ(noSession.teamId, "t2");
    EXPECT_EQ(noSession.pendingIntent, context.pendingIntent);
}

// A createdAt of the wrong kind fails the read, while text that is no date becomes the time of
// reading.
TEST(LocalAssistantCorrection, DatesMustBeTextWhenPresent) {
    EXPECT_THROW(LocalAssistantCorrection::fromJson(parse(R"({"createdAt":5})")), FormatError);
    const LocalAssistantCorrection c = LocalAssistantCorrection::fromJson(parse(R"({"createdAt":"soon"})"));
    EXPECT_EQ(c.intent, "conversation");
    EXPECT_TRUE(isLocalNow(c.createdAt));
}

TEST(PellivaneAiAction, NeverFails) {
    struct Case {
        const char* json;
        const char* written;
    };
    // Whatever can't be used is replaced: arguments that are no map become {}, a numeric name
    // becomes its text, and even a root that is a plain text yields an empty action.
    for (const Case& c :
         {Case{R"({"name":"create_job","arguments":[1]})", R"({"name":"create_job","arguments":{}})"},
          Case{R"({"arguments":{"title":"T"}})", R"({"name":"","arguments":{"title":"T"}})"},
          Case{R"({"name":7})", R"({"name":"7","arguments":{}})"},
          Case{R"("text")", R"({"name":"","arguments":{}})"}}) {
        EXPECT_EQ(text(PellivaneAiAction::fromJson(parse(c.json)).toJson()), c.written) << c.json;
    }
}

}  // namespace
