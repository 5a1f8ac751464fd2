/*
 * Pins the JSON form of the record types: which keys toJson writes and in what order, which absent
 * values become null, and whether fromJson can rebuild a record from the text. The key table is
 * the strict part, since it fails on a missing, extra or moved key. The round-trip table then
 * sends records through text and compares the two texts, and the last test compares single fields
 * of the records themselves. The filled records come from fixture functions, called afresh at each
 * use.
 */
#include <gtest/gtest.h>

#include "record_fixtures.h"
#include "record_test_support.h"

#include <boost/json/serialize.hpp>

#include <functional>

using namespace records_test;

namespace {

// One row of the key-order table. The JSON is already built when the table is set up, so a toJson
// that throws ends the test before the first row is compared.
struct KeyOrderCase {
    const char* record;
    boost::json::object json;
    // A vector and not a set, because the position of each key is part of what is checked.
    std::vector<std::string> keys;
};

TEST(RecordJson, WritesEveryKeyInItsFixedOrder) {
    // Nested types are taken from element 0 of a filled fixture, so those fixtures must keep at
    // least one section, member, channel, message, file and attachment. The three TeamPermissions
    // rows show that a flag set to false is still written while an unset flag leaves its key out:
    // {true, false, true, false, true} gives five keys and an empty value gives none.
    const KeyOrderCase cases[] = {
        {"JobItem",
         fullJob().toJson(),
         {"id",
          "title",
          "description",
          "status",
          "dueDate",
          "origin",
          "price",
          "priority",
          "counterpartyName",
          "counterpartyEmail",
          "sharedId",
          "syncToken",
          "offerStatus",
          "templateIds",
          "templateSnapshots",
          "values",
          "documentStarted",
          "documentBody",
          "documentEditorData",
          "claimedBy",
          "claimedByEmail",
          "createdByName",
          "createdByEmail",
          "assigneeNames",
          "assigneeEmails",
          "teamId",
          "teamName",
          "createdAt",
          "updatedAt",
          "approvalStatus",
          "completedAt",
          "completedByName",
          "completedByEmail",
          "completionNote",
          "approvedAt",
          "approvedByName",
          "approvedByEmail",
          "reviewNote",
          "auditTrail"}},
        // A bare job writes the same 39 keys, absent values as null.
        {"JobItem (bare)", JobItem{.id = "j", .title = "t"}.toJson(), keysOf(fullJob().toJson())},
        {"JobAuditEntry",
         fullAuditEntry().toJson(),
         {"id", "action", "actorName", "actorEmail", "details", "createdAt"}},
        {"JobTemplate",
         fullTemplate().toJson(),
         {"id", "name", "description", "category", "sections", "attachmentIds", "updatedAt"}},
        {"JobTemplateSection", fullTemplate().sections[0].toJson(), {"id", "title", "numbered", "fields"}},
        {"JobTemplateField",
         fullField().toJson(),
         {"id", "label", "type", "required", "options", "columns", "rowCount", "followUps"}},
        {"followUps", fullField().toJson().at("followUps").as_object(), {"Yes", "No"}},
        {"ScheduleBlock",
         fullBlock().toJson(),
         {"id", "title", "date", "start", "duration", "location", "description", "notes", "jobId", "type",
          "visibility", "teamId", "teamName", "personalAudience", "participantEmails"}},
        {"TeamSpace",
         fullTeam().toJson(),
         {"id", "name", "description", "ownerEmail", "members", "jobs", "messages", "files", "token",
          "memberToken", "channels", "memberPermissionsVersion"}},
        {"TeamMember",
         fullTeam().members[0].toJson(),
         {"id", "name", "email", "role", "status", "avatarData", "permissions"}},
        {"TeamPermissions (set flags only)",
         fullTeam().members[0].permissions.toJson(),
         {"editDocuments", "invitePeople"}},
        {"TeamPermissions (all set)",
         TeamPermissions{{true, false, true, false, true}}.toJson(),
         {"uploadDocuments", "editDocuments", "deleteDocuments", "manageFolders", "invitePeople"}},
        {"TeamPermissions (empty)", TeamPermissions{}.toJson(), {}},
        {"TeamChannel",
         fullTeam().channels[0].toJson(),
         {"id", "name", "createdByEmail", "memberEmails", "isPrivate"}},
        {"TeamMessage",
         fullTeam().messages[0].toJson(),
         {"id", "sender", "senderEmail", "channelId", "replyTo", "body", "sentAt"}},
        {"TeamFile",
         fullTeam().files[0].toJson(),
         {"id", "name", "size", "addedBy", "locked", "path", "kind", "parentId", "contentType", "updatedAt"}},
        {"LibraryItem",
         fullLibraryItem().toJson(),
         {"id", "name", "kind", "addedAt", "parentId", "path", "size", "owner", "updatedAt", "contentType",
          "tags", "sharedWith", "collection", "lastActivity"}},
        {"AccountProfile",
         fullProfile().toJson(),
         {"name", "email", "displayName", "jobTitle", "company", "phone", "location", "timeZone",
          "avatarPath"}},
        {"ContactChannel",
         fullContact().toJson(),
         {"id", "token", "memberToken", "role", "peerName", "peerEmail", "status", "invitedEmail",
          "peerProfile"}},
        {"ContactVisibility",
         ContactVisibility{}.toJson(),
         {"professionalDetails", "email", "phone", "location", "localTime", "sharedTeams", "sharedJobs",
          "onlineStatus", "activity"}},
        {"AssistantConversation",
         fullConversation().toJson(),
         {"id", "title", "createdAt", "updatedAt", "messages"}},
        {"AssistantChatMessage",
         fullConversation().messages[0].toJson(),
         {"id", "role", "model", "body", "sentAt", "progressStages", "reviewData", "activityRecords",
          "confirmationTitle", "confirmationDetail", "attachments"}},
        {"AssistantAttachment",
         fullConversation().messages[0].attachments[0].toJson(),
         {"name", "path", "mimeType", "sizeBytes"}},
        {"LocalAssistantContext",
         LocalAssistantContext{}.toJson(),
         {"jobId", "sessionId", "memberId", "teamId", "templateId", "documentJobId", "pendingIntent",
          "pendingMissing", "pendingSource", "clarificationKey", "clarificationAttempts", "recent"}},
        {"LocalAssistantCorrection",
         LocalAssistantCorrection{}.toJson(),
         {"id", "phrase", "normalizedPhrase", "intent", "createdAt"}},
        {"PellivaneAiAction", PellivaneAiAction{}.toJson(), {"name", "arguments"}},
    };
    // Boost.JSON objects keep insertion order and keysOf walks them in that order, so moving a
    // line inside a toJson is enough to fail here.
    for (const KeyOrderCase& c : cases) {
        SCOPED_TRACE(c.record);
        EXPECT_EQ(keysOf(c.json), c.keys);
    }
}

TEST(RecordJson, AbsentValuesAreWrittenAsNull) {
    // A job with just an id and a title still writes its optional keys, so a reader can tell "no
    // value" from "unknown key". The at() calls below throw if a key is missing altogether.
    const boost::json::object bare = JobItem{.id = "j", .title = "t"}.toJson();
    for (const char* key :
         {"dueDate", "price", "sharedId", "teamId", "createdAt", "completedAt", "approvedAt"})
        EXPECT_TRUE(bare.at(key).is_null()) << key;
    const boost::json::object context = LocalAssistantContext{}.toJson();
    EXPECT_TRUE(context.at("jobId").is_null());
    // A counter has a natural empty value, so it is written as 0 and not as null.
    EXPECT_EQ(context.at("clarificationAttempts"), 0);
    // The extra parentheses keep the preprocessor from splitting the macro argument at the comma
    // inside the braces.
    EXPECT_TRUE((TeamFile{.id = "f", .name = "n"}.toJson().at("parentId").is_null()));
}

// Hides the record type behind two functions, so that records of unrelated types fit in one table
// and share one loop.
struct RoundTripCase {
    const char* record;
    std::function<boost::json::object()> write;
    // Reads a record from parsed JSON and writes it again, without keeping the record in between.
    std::function<boost::json::object(const boost::json::value&)> readAndWrite;
};

// Builds a row from a sample record. The first lambda owns a copy of the record, so the row
// outlives the argument; the second captures nothing, because T alone says which fromJson to call.
template <class T>
RoundTripCase roundTrip(const char* name, T record) {
    return {name, [record] { return record.toJson(); },
            [](const boost::json::value& json) { return T::fromJson(json).toJson(); }};
}

// Written, turned to text, parsed and read back, every record writes the same text again.
TEST(RecordJson, RoundTripsThroughText) {
    // The filled job covers the reading of real values and the bare job covers the reading of
    // nulls. ContactVisibility is given two explicit flags so that the row does not rest on
    // defaults alone.
    const RoundTripCase cases[] = {
        roundTrip("JobItem", fullJob()),
        roundTrip("JobItem (bare)", JobItem{.id = "j", .title = "t"}),
        roundTrip("JobTemplate", fullTemplate()),
        roundTrip("ScheduleBlock", fullBlock()),
        roundTrip("TeamSpace", fullTeam()),
        roundTrip("LibraryItem", fullLibraryItem()),
        roundTrip("AccountProfile", fullProfile()),
        roundTrip("ContactChannel", fullContact()),
        roundTrip("ContactVisibility", ContactVisibility{.email = false, .phone = true}),
        roundTrip("AssistantConversation", fullConversation()),
        roundTrip("LocalAssistantContext", fullContext()),
        roundTrip(
            "LocalAssistantCorrection",
            LocalAssistantCorrection{
                .id = "c", .phrase = "P", .normalizedPhrase = "p", .intent = "x", .createdAt = utcAt(2, 3)}),
        roundTrip("PellivaneAiAction",
                  PellivaneAiAction{.name = "create_job",
                                    .arguments = boost::json::parse(R"({"title":"T"})").as_object()}),
    };
    for (const RoundTripCase& c : cases) {
        SCOPED_TRACE(c.record);
        const std::string written = boost::json::serialize(c.write());
        // Comparing text also catches changed key order and number formatting. A field that toJson
        // never wrote would be missing from both sides and pass, which is why the key-order test
        // is needed as well.
        EXPECT_EQ(boost::json::serialize(c.readAndWrite(boost::json::parse(written))), written);
    }
}

// Compares the records and not their JSON, so a value that is lost on reading shows up under its
// own field.
TEST(RecordJson, JobRoundTripKeepsEveryFieldToTheMicrosecond) {
    const JobItem job = fullJob();
    const JobItem read = JobItem::fromJson(boost::json::parse(boost::json::serialize(job.toJson())));
    // RecordTime equality covers the instant and also whether the time is UTC or local, so these
    // lines fail if either changes on the way through text.
    EXPECT_EQ(read.dueDate, job.dueDate);
    EXPECT_EQ(read.createdAt, job.createdAt);
    EXPECT_EQ(read.updatedAt, job.updatedAt);
    EXPECT_EQ(read.completedAt, job.completedAt);
    EXPECT_EQ(read.approvedAt, job.approvedAt);
    // Indexing element 0 relies on the fixture having an audit entry and a template snapshot, and
    // on the reader keeping both.
    EXPECT_EQ(read.auditTrail[0].createdAt, job.auditTrail[0].createdAt);
    EXPECT_EQ(read.templateSnapshots[0].updatedAt, job.templateSnapshots[0].updatedAt);
    EXPECT_EQ(read.price, 12.5);
    EXPECT_EQ(read.values, job.values);
    EXPECT_EQ(read.documentEditorData, job.documentEditorData);
    EXPECT_EQ(read.counterpartyEmail, job.counterpartyEmail);
    EXPECT_EQ(read.syncToken, job.syncToken);
    EXPECT_EQ(read.assigneeEmails, job.assigneeEmails);
    // Follow-ups are a list of pairs whose second part is again a list of fields. Reaching a label
    // in there shows that the reader goes down into nested fields.
    EXPECT_EQ(read.templateSnapshots[0].sections[0].fields[0].followUps[0].second[0].label, "Why?");
    EXPECT_EQ(read.reviewNote, job.reviewNote);

    // The same check for a team, whose members, messages, files and jobs are read by their own
    // types.
    const TeamSpace team =
        TeamSpace::fromJson(boost::json::parse(boost::json::serialize(fullTeam().toJson())));
    EXPECT_EQ(team.messages[0].sentAt, fullTeam().messages[0].sentAt);
    EXPECT_EQ(team.files[0].updatedAt, fullTeam().files[0].updatedAt);
    EXPECT_EQ(team.members[0].permissions, fullTeam().members[0].permissions);
    // The expected value comes from fullJob, so the first job in the team fixture has to keep the
    // same due date as that one.
    EXPECT_EQ(team.jobs[0].dueDate, fullJob().dueDate);
}

}  // namespace
