/*
 * Builds filled records with fixed contents for the tests to copy, clear and write out. The
 * builders nest: a field goes into a template, the template and an audit entry into a job, and the
 * job into a team, so a change to an inner one alters the text of those that hold it. Each call
 * returns a fresh value with the same dates, which lets a test call a builder twice and compare.
 * The designated initialisers have to follow the order in which the fields are declared.
 */
#pragma once

// Records with every field set (dates with microseconds, local and UTC), for the key order and
// round-trip tests and the benchmark-like volume tests.

#include "records/models.h"

#include <boost/json/parse.hpp>

namespace records_test {

// Calls differ in day and microseconds, so two dates of a record that got swapped would show. The
// month, the clock time and the local or UTC kind are fixed by the helper.
inline RecordTime localAt(int day, int micro) {
    return RecordTime::fromLocal(2024, 6, day, 9, 30, 15, micro);
}
// Stays in UTC, while localAt gives local time; records that use both show whether the kind of a
// time survives writing and reading.
inline RecordTime utcAt(int day, int micro) { return RecordTime::fromUtc(2024, 11, day, 17, 5, 0, micro); }

inline JobTemplateField fullField() {
    // Only id, label and type are set, so the inner field carries defaults for the rest and has no
    // follow-ups of its own. That ends the nesting after one level.
    JobTemplateField followUp{.id = "f-yes", .label = "Why?", .type = "textarea"};
    // The follow-ups hold both shapes a reader has to handle: "Yes" leads to a list with one field
    // and "No" to an empty list, which is a present key and not a missing one.
    return JobTemplateField{.id = "f-1",
                            .label = "Guard fitted",
                            .type = "checkbox",
                            .required = true,
                            .options = {"a", "b"},
                            .columns = {"Col"},
                            .rowCount = 4,
                            .followUps = {{"Yes", {followUp}}, {"No", {}}}};
}

inline JobTemplate fullTemplate() {
    // The id template-1 is named again in fullJob, both in templateIds and in the key of a value,
    // so it can't be changed here alone. The 123456 microseconds use all six digits of the
    // fraction, so cutting the time to milliseconds would lose 456.
    return JobTemplate{.id = "template-1",
                       .name = "Site check",
                       .description = "Weekly",
                       .category = "Safety",
                       .sections = {JobTemplateSection{
                           .id = "s-1", .title = "Area", .numbered = false, .fields = {fullField()}}},
                       .attachmentIds = {"att-1"},
                       .updatedAt = utcAt(3, 123456)};
}

inline JobAuditEntry fullAuditEntry() {
    // Seven microseconds are .000007 in a time text, which comes out right only if the leading
    // zeros are kept.
    return JobAuditEntry{.id = "audit-1",
                         .action = "submitted",
                         .actorName = "Ann",
                         .actorEmail = "ann@example.com",
                         .details = "Done",
                         .createdAt = localAt(4, 7)};
}

inline JobItem fullJob() {
    // Many tests start here and rely on fields being set: clearing a claim or an approval proves
    // nothing if the claim, the assignees or the approval were already empty. The fractions cover
    // edges too: 999999 in dueDate would carry into the next second if rounded, and 6000 in
    // approvedAt is a plain 6 milliseconds. The first key in values joins the ids of the template,
    // section and field built above, while the second holds a nested map. The fields are filled
    // for coverage, so approvalStatus is pending although approvedAt has a value.
    return JobItem{
        .id = "job-1",
        .title = "Inspect ladders",
        .description = "All floors",
        .status = "active",
        .dueDate = localAt(10, 999999),
        .origin = "team",
        .price = 12.5,
        .priority = "high",
        .counterpartyName = "Bo",
        .counterpartyEmail = "bo@example.com",
        .sharedId = "shared-9",
        .syncToken = "sync-token",
        .offerStatus = "pending",
        .templateIds = {"template-1"},
        .templateSnapshots = {fullTemplate()},
        .values = boost::json::parse(R"({"template-1::s-1::f-1":true,"t":{"0:0":"x"}})").as_object(),
        .documentStarted = true,
        .documentBody = "Body",
        .documentEditorData = boost::json::parse(R"({"html":"<p>Body</p>","plain":"Body"})").as_object(),
        .claimedBy = "Cy",
        .claimedByEmail = "cy@example.com",
        .createdByName = "Di",
        .createdByEmail = "di@example.com",
        .assigneeNames = {"Cy"},
        .assigneeEmails = {"cy@example.com"},
        .teamId = "team-1",
        .teamName = "Crew",
        .createdAt = utcAt(1, 1),
        .updatedAt = localAt(2, 2),
        .approvalStatus = "pending",
        .completedAt = utcAt(5, 500000),
        .completedByName = "Cy",
        .completedByEmail = "cy@example.com",
        .completionNote = "Finished",
        .approvedAt = localAt(6, 6000),
        .approvedByName = "Di",
        .approvedByEmail = "di@example.com",
        .reviewNote = "Good",
        .auditTrail = {fullAuditEntry()},
    };
}

inline ScheduleBlock fullBlock() {
    // The jobId and teamId match fullJob and fullTeam. The date has zero microseconds but still a
    // time of 9:30:15, so it is not a bare day.
    return ScheduleBlock{.id = "session-1",
                         .title = "Toolbox talk",
                         .date = localAt(12, 0),
                         .startMinutes = 540,
                         .durationMinutes = 45,
                         .location = "Yard",
                         .description = "Ladders",
                         .notes = "Bring kit",
                         .jobId = "job-1",
                         .type = "Meeting",
                         .visibility = "team",
                         .teamId = "team-1",
                         .teamName = "Crew",
                         .personalAudience = "selected",
                         .participantEmails = {"ann@example.com"}};
}

inline TeamSpace fullTeam() {
    TeamPermissions permissions;
    // withValue gives back the changed permissions, so the calls can be chained and the result is
    // assigned. One permission is set to true and another to false; the others keep their
    // defaults.
    permissions = permissions.withValue(TeamPermission::editDocuments, true)
                      .withValue(TeamPermission::invitePeople, false);
    // The parts refer to one another: the owner's email is that of the only member, and the
    // message's channelId is the id of the only channel. Other ids point at nothing in this team,
    // such as the reply to message-0 and the file's parent folder. The whole job is embedded, so
    // this is the largest record here and its text changes with fullJob, fullTemplate and
    // fullField.
    return TeamSpace{
        .id = "team-1",
        .name = "Crew",
        .description = "Site crew",
        .ownerEmail = "ann@example.com",
        .members = {TeamMember{.id = "member-1",
                               .name = "Ann",
                               .email = "ann@example.com",
                               .role = "Owner",
                               .status = "Busy",
                               .avatarData = "data:image/png;base64,AA==",
                               .permissions = permissions}},
        .jobs = {fullJob()},
        .messages = {TeamMessage{.id = "message-1",
                                 .sender = "Ann",
                                 .senderEmail = "ann@example.com",
                                 .channelId = "channel-1",
                                 .replyTo = "message-0",
                                 .body = "Hello",
                                 .sentAt = utcAt(7, 70)}},
        .files = {TeamFile{.id = "team-file-1",
                           .name = "plan.pdf",
                           .size = 2048,
                           .addedBy = "Ann",
                           .locked = true,
                           .path = "/data/plan.pdf",
                           .kind = "file",
                           .parentId = "team-folder-1",
                           .contentType = "application/pdf",
                           .updatedAt = localAt(8, 80)}},
        .token = "owner-token",
        .memberToken = "member-token",
        .channels = {TeamChannel{.id = "channel-1",
                                 .name = "Night shift",
                                 .createdByEmail = "ann@example.com",
                                 .memberEmails = {"bo@example.com"},
                                 .isPrivate = true}},
        .memberPermissionsVersion = 4,
    };
}

inline LibraryItem fullLibraryItem() {
    // The parentId has to stay set, because a copy test clears it and others check that it is
    // kept. addedAt is UTC and updatedAt local, one microsecond value apart.
    return LibraryItem{.id = "library-file-1",
                       .name = "plan.pdf",
                       .kind = "file",
                       .addedAt = utcAt(9, 90),
                       .parentId = "library-folder-1",
                       .path = "/library/plan.pdf",
                       .size = 4096,
                       .owner = "Ann",
                       .updatedAt = localAt(9, 91),
                       .contentType = "application/pdf",
                       .tags = {"site"},
                       .sharedWith = {"Bo"},
                       .collection = "shared",
                       .lastActivity = "Uploaded by Ann"};
}

inline AccountProfile fullProfile() {
    // Tests expect the phone to be "123" after a copy that leaves it alone. The displayName
    // differs from the name, so a mix-up of the two would show.
    return AccountProfile{.name = "Ann Lee",
                          .email = "ann@example.com",
                          .displayName = "Ann",
                          .jobTitle = "Officer",
                          .company = "Co",
                          .phone = "123",
                          .location = "Leeds",
                          .timeZone = "Europe/London",
                          .avatarPath = "/p.png"};
}

inline ContactChannel fullContact() {
    // A test replaces the peerProfile with an empty map and expects the token "tok" to stay, so
    // the profile needs at least one entry and the token this value.
    return ContactChannel{.id = "contact-1",
                          .token = "tok",
                          .memberToken = "mtok",
                          .role = "owner",
                          .peerName = "Bo",
                          .peerEmail = "bo@example.com",
                          .status = "connected",
                          .invitedEmail = "bo@example.com",
                          .peerProfile = boost::json::parse(R"({"jobTitle":"Lead"})").as_object()};
}

inline AssistantConversation fullConversation() {
    // Both JSON shapes are present: reviewData is a single map and activityRecords a list of maps.
    // The text is parsed here, so a typing error in it throws when the builder is called, not at
    // compile time.
    AssistantChatMessage message{
        .id = "message-1",
        .role = "assistant",
        .model = "m1",
        .body = "Done",
        .sentAt = localAt(11, 11),
        .progressStages = {"Reading"},
        .reviewData = boost::json::parse(R"({"k":1})").as_object(),
        .activityRecords = {boost::json::parse(R"({"kind":"job"})").as_object()},
        .confirmationTitle = "Confirm",
        .confirmationDetail = "Create it?",
        .attachments = {AssistantAttachment{
            .name = "a.txt", .path = "/a.txt", .mimeType = "text/plain", .sizeBytes = 3}},
    };
    // A copy test expects exactly one message and a title other than its new "T". Both dates are
    // constants, which is what makes createdAt comparable across calls.
    return AssistantConversation{.id = "conversation-1",
                                 .title = "Plan",
                                 .createdAt = utcAt(10, 1),
                                 .updatedAt = localAt(10, 2),
                                 .messages = {message}};
}

inline LocalAssistantContext fullContext() {
    // jobId and documentJobId differ on purpose of comparison: with equal ids a test couldn't tell
    // which one a switch had cleared. The pending fields and the attempts are set so that
    // resetting them is visible, and two recent phrases stay well below the limit of 12, so
    // writing this record drops none.
    return LocalAssistantContext{.jobId = "job-1",
                                 .sessionId = "session-1",
                                 .memberId = "member-1",
                                 .teamId = "team-1",
                                 .templateId = "template-1",
                                 .documentJobId = "job-2",
                                 .pendingIntent = "create_job",
                                 .pendingMissing = "job title",
                                 .pendingSource = "make a job",
                                 .clarificationKey = "title",
                                 .clarificationAttempts = 2,
                                 .recent = {"one", "two"}};
}

}  // namespace records_test
