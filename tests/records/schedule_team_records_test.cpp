/*
 * Tests the reading rules and small decisions of schedule blocks, teams, members, permissions,
 * channels, messages and files. Most tests feed short JSON to a fromJson and check the defaults,
 * or expect a FormatError when a strict value has the wrong shape. The others call the helpers
 * that decide who sees or wrote something, and copyWith, where an empty optional means "keep the
 * old value". How strict a reader is differs from field to field, so each table also records which
 * bad values are tolerated.
 */
#include <gtest/gtest.h>

#include "record_fixtures.h"
#include "record_test_support.h"

#include <QSet>

using namespace records_test;

namespace {

TEST(ScheduleBlock, ReadingTimesAndAudience) {
    // Has no braces: the lambda below adds them, so each extra part has to begin with its own
    // comma.
    const char* base = R"("id":"s","title":"T","date":"2024-05-01")";
    auto read = [&](const char* rest) {
        return ScheduleBlock::fromJson(parse(("{" + std::string(base) + rest + "}").c_str()));
    };
    const ScheduleBlock plain = read(R"(,"start":540,"duration":30)");
    // A date without a time is midnight in local time.
    EXPECT_EQ(plain.date, RecordTime::fromLocal(2024, 5, 1));
    EXPECT_EQ(plain.type, "Planning");
    EXPECT_EQ(plain.visibility, "private");
    EXPECT_EQ(plain.personalAudience, "none");
    // The default audience depends on whether a team id is present, not on its content: an empty
    // string counts as a team and gives "all", while null gives "none".
    EXPECT_EQ(read(R"(,"start":540,"duration":30,"teamId":"")").personalAudience, "all");
    EXPECT_EQ(read(R"(,"start":540,"duration":30,"teamId":null)").personalAudience, "none");
    EXPECT_EQ(
        read(R"(,"start":540,"duration":30,"teamId":"t","personalAudience":"selected")").personalAudience,
        "selected");
    // That default belongs to reading. A block built in code keeps "none" even when it has a team.
    EXPECT_EQ(ScheduleBlock{.teamId = "t"}.personalAudience, "none");

    // Start has to be a JSON integer: the string "540" and the double 540.0 both fail. A type that
    // is present with the wrong kind of value fails too and does not fall back to "Planning".
    for (const char* rest :
         {R"(,"duration":30)", R"(,"start":"540","duration":30)", R"(,"start":540.0,"duration":30)",
          R"(,"start":540)", R"(,"start":540,"duration":30,"type":1)"}) {
        SCOPED_TRACE(rest);
        EXPECT_THROW(read(rest), FormatError);
    }
    EXPECT_THROW(
        ScheduleBlock::fromJson(parse(R"({"id":"s","title":"T","date":"May","start":1,"duration":1})")),
        FormatError);
}

TEST(ScheduleBlock, AppearsFor) {
    // Without a team the block appears even though its audience is "none"; with a team the same
    // audience hides it.
    const ScheduleBlock personal{.personalAudience = "none"};
    const ScheduleBlock everyone{.teamId = "t", .personalAudience = "all"};
    const ScheduleBlock teamOnly{.teamId = "t", .personalAudience = "none"};
    const ScheduleBlock selected{
        .teamId = "t", .personalAudience = "selected", .participantEmails = {"Ann@Example.com"}};
    // Emails are compared without regard to case but are not trimmed, so the blank at the end
    // keeps this participant from matching.
    const ScheduleBlock padded{
        .teamId = "t", .personalAudience = "selected", .participantEmails = {"ann@example.com "}};
    struct Case {
        const char* label;
        // A reference, so the blocks above must outlive the loop that uses the rows.
        const ScheduleBlock& block;
        bool expected;
    };
    for (const Case& c :
         {Case{"personal", personal, true}, Case{"all", everyone, true}, Case{"team only", teamOnly, false},
          Case{"selected, other case", selected, true}, Case{"selected, trailing blank", padded, false}}) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(c.block.appearsFor("ann@example.com"), c.expected);
    }
}

TEST(ScheduleBlock, CopyKeepsNotesAndNeverClearsTheTeam) {
    const ScheduleBlock block = fullBlock();
    const RecordTime day = RecordTime::fromLocal(2024, 7, 1);
    // The new date and start are taken over, while the empty team id counts as "not given" and
    // keeps the old team.
    const ScheduleBlock moved = block.copyWith({.date = day, .startMinutes = 600, .teamId = std::nullopt});
    EXPECT_EQ(moved.date, day);
    EXPECT_EQ(moved.startMinutes, 600);
    EXPECT_EQ(moved.notes, block.notes);
    EXPECT_EQ(moved.description, block.description);
    EXPECT_EQ(moved.jobId, block.jobId);
    EXPECT_EQ(moved.teamId, block.teamId);
    // The end is start plus duration and is not wrapped at midnight: 1380 + 120 gives 1500, which
    // sorts after the start. formatMinutes does the wrapping when it is shown.
    EXPECT_EQ((ScheduleBlock{.startMinutes = 1380, .durationMinutes = 120}.endMinutes()), 1500);
}

TEST(FormatMinutes, TwelveHourClock) {
    struct Case {
        qint64 minutes;
        const char* text;
    };
    // Hour 0 and hour 12 both show as 12, and the half of the day decides AM or PM. Values past a
    // day wrap: 1500 is hour 25, which becomes hour 1, so "1:00 AM".
    for (const Case& c :
         {Case{0, "12:00 AM"}, Case{59, "12:59 AM"}, Case{60, "1:00 AM"}, Case{540, "9:00 AM"},
          Case{719, "11:59 AM"}, Case{720, "12:00 PM"}, Case{780, "1:00 PM"}, Case{1439, "11:59 PM"},
          Case{1440, "12:00 AM"}, Case{1500, "1:00 AM"}, Case{-1, "12:59 AM"}}) {
        EXPECT_EQ(formatMinutes(c.minutes), c.text) << c.minutes;
    }
}

TEST(TeamSpace, ReadsDefaultsAndFailsOnOneBadPart) {
    // The smallest team that can be read: id, name and owner. The lines below give the value each
    // left-out part takes.
    const TeamSpace team = TeamSpace::fromJson(parse(R"({"id":"t","name":"N","ownerEmail":"o@x"})"));
    EXPECT_EQ(team.description, "");
    EXPECT_TRUE(team.channels.isEmpty());
    EXPECT_FALSE(team.token || team.memberToken);
    EXPECT_EQ(team.memberPermissionsVersion, 0);
    // A version with a fraction is cut to a whole number, unlike a block's start, but a version
    // given as a string is refused below.
    EXPECT_EQ(
        TeamSpace::fromJson(parse(R"({"id":"t","name":"N","ownerEmail":"o","memberPermissionsVersion":3.9})"))
            .memberPermissionsVersion,
        3);
    // In each row one part is bad: a missing owner, a string version, a member without an email, a
    // job without a title, an unreadable message time, a file that is no object and a channel
    // email that is a number. A bad nested part rejects the whole team; it is not skipped.
    for (
        const char* json : {
            R"({"id":"t","name":"N"})",
            R"({"id":"t","name":"N","ownerEmail":"o","memberPermissionsVersion":"3"})",
            R"({"id":"t","name":"N","ownerEmail":"o","members":[{"id":"m","name":"M"}]})",
            R"({"id":"t","name":"N","ownerEmail":"o","jobs":[{"id":"j"}]})",
            R"({"id":"t","name":"N","ownerEmail":"o","messages":[{"id":"m","sender":"S","body":"B","sentAt":"later"}]})",
            R"({"id":"t","name":"N","ownerEmail":"o","files":["f"]})",
            R"({"id":"t","name":"N","ownerEmail":"o","channels":[{"id":"c","name":"C","memberEmails":[1]}]})",
        }) {
        SCOPED_TRACE(json);
        EXPECT_THROW(TeamSpace::fromJson(parse(json)), FormatError);
    }
}

TEST(TeamSpace, CopyCannotRemoveATokenOrChangeTheOwner) {
    const TeamSpace team = fullTeam();
    // The empty token is read as "keep", so this call cannot be used to take a token away.
    const TeamSpace copy =
        team.copyWith({.name = "New", .token = std::nullopt, .memberPermissionsVersion = 9});
    EXPECT_EQ(copy.name, "New");
    EXPECT_EQ(copy.token, team.token);
    EXPECT_EQ(copy.ownerEmail, team.ownerEmail);
    EXPECT_EQ(copy.memberPermissionsVersion, 9);
}

TEST(TeamMember, DefaultsAndPermissionReading) {
    const TeamMember member = TeamMember::fromJson(parse(R"({"id":"m","name":"M","email":"m@x"})"));
    EXPECT_EQ(member.role, "Member");
    EXPECT_EQ(member.status, "Available");
    EXPECT_EQ(member.avatarData, "");
    // Without a permissions key the flags stay unset, which is not the same as false: unset leaves
    // the answer to the role.
    EXPECT_EQ(member.permissions, TeamPermissions{});

    struct Case {
        const char* permissions;
        TeamPermissions expected;
    };
    // The flags stand in the order upload, edit, delete, manage folders, invite. A value that is
    // no object leaves them unset. Inside an object, null leaves a flag unset, but the string
    // "true" and the number 1 both read as false, so a malformed grant does not give the right.
    const Case cases[] = {
        {"[true]", {}},
        {"5", {}},
        {"null", {}},
        {R"({"editDocuments":"true"})", {{std::nullopt, false, std::nullopt, std::nullopt, std::nullopt}}},
        {R"({"editDocuments":null,"invitePeople":true,"manageFolders":1})",
         {{std::nullopt, std::nullopt, std::nullopt, false, true}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.permissions);
        EXPECT_EQ(TeamPermissions::fromJson(parse(c.permissions)), c.expected);
        const std::string json =
            std::string(R"({"id":"m","name":"M","email":"e","permissions":)") + c.permissions + "}";
        // The same value inside a member must give the same flags and must not make the member
        // unreadable.
        EXPECT_EQ(TeamMember::fromJson(parse(json.c_str())).permissions, c.expected);
    }
    const TeamMember promoted = member.copyWith({.role = "Admin"});
    EXPECT_EQ(promoted.role, "Admin");
    EXPECT_EQ(promoted.email, member.email);
}

TEST(TeamPermissions, WritesSetFlagsAndAnswersWithRoleDefaults) {
    // A flag set to false is written, since it differs from an unset one.
    EXPECT_EQ(text(TeamPermissions{}.withValue(TeamPermission::invitePeople, false).toJson()),
              R"({"invitePeople":false})");
    const TeamPermissions edit = TeamPermissions{}.withValue(TeamPermission::editDocuments, true);
    // An empty value removes the flag again. withValue returns a changed copy, so edit itself
    // still holds its flag in the checks below.
    EXPECT_EQ(edit.withValue(TeamPermission::editDocuments, std::nullopt), TeamPermissions{});
    EXPECT_NE(edit, TeamPermissions{});
    EXPECT_NE(qHash(edit), qHash(TeamPermissions{}));
    // QSet needs equality and qHash to agree: the two equal values merge and the empty one stays
    // apart, which leaves two.
    EXPECT_EQ(QSet<TeamPermissions>({edit, edit, TeamPermissions{}}).size(), 2);

    const TeamPermissions uploadOff = TeamPermissions{}.withValue(TeamPermission::uploadDocuments, false);
    struct Case {
        TeamPermissions permissions;
        TeamPermission permission;
        bool elevated;
        bool expected;
    };
    // An explicit flag decides first, so an upload flag set to false refuses even an elevated
    // member. With the flag unset, elevated members are allowed in the cases shown. Others may
    // manage folders and upload, but not delete documents or invite people.
    const Case cases[] = {
        {{}, TeamPermission::deleteDocuments, false, false},
        {{}, TeamPermission::deleteDocuments, true, true},
        {{}, TeamPermission::manageFolders, false, true},
        {{}, TeamPermission::uploadDocuments, false, true},
        {{}, TeamPermission::invitePeople, false, false},
        {{}, TeamPermission::editDocuments, true, true},
        {uploadOff, TeamPermission::uploadDocuments, true, false},
        {edit, TeamPermission::editDocuments, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(teamPermissionName(c.permission).toStdString() + (c.elevated ? " elevated" : ""));
        EXPECT_EQ(c.permissions.allows(c.permission, c.elevated), c.expected);
    }
}

TEST(TeamChannel, PrivacyAndVisibility) {
    // None of these values is the JSON literal true, so the channel is read as open and the read
    // does not fail.
    for (const char* value : {R"("yes")", "1", "null", "false"}) {
        const std::string json = std::string(R"({"id":"c","name":"C","isPrivate":)") + value + "}";
        EXPECT_FALSE(TeamChannel::fromJson(parse(json.c_str())).isPrivate) << value;
    }
    EXPECT_TRUE(TeamChannel::fromJson(parse(R"({"id":"c","name":"C","isPrivate":true})")).isPrivate);

    // The owner sees a private channel without being listed. Members match without regard to case,
    // so "Cy@X" lets in cy@x, but stored blanks count, so " bo@x" does not let in bo@x.
    const TeamChannel closed{.memberEmails = {" bo@x", "Cy@X"}, .isPrivate = true};
    EXPECT_TRUE(closed.visibleTo("OWNER@x", "owner@X"));
    EXPECT_FALSE(closed.visibleTo("bo@x", "owner@x"));
    EXPECT_TRUE(closed.visibleTo("cy@x", "owner@x"));
    // An open channel does not consult its member list, which is empty here.
    EXPECT_TRUE(TeamChannel{}.visibleTo("anyone", "owner"));
}

TEST(TeamMessage, SenderEmailAndAuthorship) {
    struct Case {
        const char* emails;
        const char* expected;
    };
    // authorEmail is an older-style fallback key: it is used when senderEmail is missing or null,
    // and senderEmail wins when both are given. With neither, the email is empty.
    for (const Case& c :
         {Case{R"("authorEmail":"a@x")", "a@x"}, Case{R"("senderEmail":"s@x","authorEmail":"a@x")", "s@x"},
          Case{R"("senderEmail":null,"authorEmail":"a@x")", "a@x"}, Case{R"("other":1)", ""}}) {
        const std::string json =
            std::string(R"({"id":"m","sender":"S","body":"B","sentAt":"2024-01-01T00:00:00Z",)") + c.emails +
            "}";
        const TeamMessage message = TeamMessage::fromJson(parse(json.c_str()));
        EXPECT_EQ(message.senderEmail, c.expected) << c.emails;
        EXPECT_EQ(message.channelId, "general");
        // The fallback key is read but never written, so a message that is read and saved holds
        // its address under senderEmail.
        EXPECT_FALSE(message.toJson().contains("authorEmail"));
    }
    // The sentAt text is valid here, so it is the numeric fallback address that fails the read.
    EXPECT_THROW(TeamMessage::fromJson(
                     parse(R"({"id":"m","sender":"S","body":"B","sentAt":"2024-01-01","authorEmail":3})")),
                 FormatError);

    // A message with a non-blank email is judged by that email alone, trimmed and without regard
    // to case, so a matching name does not help. With a blank email the sender is compared with
    // the name or the trimmed display name, and there case counts.
    const AccountProfile me{.name = "Ann Lee", .email = " Ann@X ", .displayName = " Ann "};
    EXPECT_TRUE((TeamMessage{.sender = "other", .senderEmail = "ann@x "}.isFrom(me)));
    EXPECT_FALSE((TeamMessage{.sender = "Ann Lee", .senderEmail = "bo@x"}.isFrom(me)));
    EXPECT_TRUE((TeamMessage{.sender = "Ann Lee", .senderEmail = "  "}.isFrom(me)));
    EXPECT_TRUE((TeamMessage{.sender = "Ann"}.isFrom(me)));
    EXPECT_FALSE((TeamMessage{.sender = "ann lee"}.isFrom(me)));
}

TEST(TeamFile, ReadsLooseDatesAndStampsEveryCopy) {
    // An unreadable date gives no date here, while the same text in a message's sentAt fails the
    // read. The size 10.5 is cut to 10.
    const TeamFile file =
        TeamFile::fromJson(parse(R"({"id":"f","name":"N","updatedAt":"later","size":10.5})"));
    EXPECT_FALSE(file.updatedAt);
    EXPECT_EQ(file.size, 10);
    EXPECT_EQ(file.kind, "file");
    EXPECT_FALSE(file.isFolder());
    EXPECT_TRUE((TeamFile{.kind = "folder"}.isFolder()));
    // Kinds are compared exactly, so a capital letter makes this a plain file.
    EXPECT_FALSE((TeamFile{.kind = "Folder"}.isFolder()));

    const TeamFile stored = fullTeam().files[0];
    // moveToRoot wins over a parent given in the same call. It is needed because an empty parent
    // id would mean "keep the old parent".
    const TeamFile moved = stored.copyWith({.parentId = "other", .moveToRoot = true});
    EXPECT_FALSE(moved.parentId);
    EXPECT_TRUE(isLocalNow(*moved.updatedAt));
    EXPECT_EQ(stored.copyWith({.parentId = "other"}).parentId, "other");
    // A copy with no changes still gets a new update time, so copyWith must not be used where the
    // old time has to survive.
    const TeamFile touched = stored.copyWith();
    EXPECT_TRUE(isLocalNow(*touched.updatedAt));
    EXPECT_EQ(touched.parentId, stored.parentId);
    EXPECT_EQ(touched.path, stored.path);
}

}  // namespace
