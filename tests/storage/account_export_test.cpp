/*
 * Builds an export from records seeded with secret values, writes it to disk and checks the result
 * first as raw text and then as parsed JSON. The planted secrets share the marker SECRET, so a
 * single search of the text finds a leak from any of them. A second export to the same path then
 * checks that old content does not stay behind.
 */
#include "storage_test_support.h"

#include "state/storage_export.h"

#include <gtest/gtest.h>

using namespace storage_test;

namespace {

TEST(AccountDataExport, HoldsEveryKeyInOrderAndNoSecretLikeValue) {
    AccountDataExportSource source;
    source.profile.email = "ada@example.com";
    source.textScale = 1.0;
    TeamSpace team;
    team.id = "team-1";
    team.token = "SECRET-TEAM-TOKEN";
    team.memberToken = "SECRET-MEMBER-TOKEN";
    // This job goes into the team and into the top-level job list, so its sync token has to be
    // removed on both routes. The message below is likewise used in the team and in a private
    // thread.
    JobItem teamJob;
    teamJob.id = "job-1";
    teamJob.syncToken = "SECRET-SYNC-TOKEN";
    team.jobs = {teamJob};
    TeamMessage message;
    message.id = "m1";
    // Here the secret sits inside ordinary text. Only that parameter may go:
    // doc?access_token=...&page=2 has to become doc?page=2, with the question mark kept for the
    // parameter that remains.
    message.body = "https://files.test/doc?access_token=SECRET-LINK-TOKEN&page=2";
    team.messages = {message};
    source.teams = {team};
    ContactChannel contact;
    contact.id = "c1";
    contact.token = "SECRET-CONTACT-TOKEN";
    source.contacts = {contact};
    source.jobs = {teamJob};
    source.directMessages = {{"thread-1", {message}}};
    // These entries are free-form objects with no fixed fields, so secrets have to be recognised
    // by key name. The names cover a capital letter, an underscore and a word inside a longer key.
    source.inbox = {
        boost::json::object{{"id", "i1"}, {"requestSecret", "SECRET-INBOX"}, {"Password", "SECRET-PW"}}};
    source.networkRequestOutbox = {boost::json::object{{"api_key", "SECRET-KEY"}, {"salt", "SECRET-SALT"}}};

    const QString path = brelt::test::appDataDir() + "/exports/deep/vimra-data-export.json";
    const QString written =
        writeAccountDataExport(path, buildAccountDataExport(source, "2026-03-01T09:30:00.000Z"));
    // Read from the returned path, which checks that the writer reports where the file really is.
    const QByteArray text = readFile(written);
    EXPECT_FALSE(text.contains("SECRET")) << text.toStdString();
    EXPECT_TRUE(text.contains("https://files.test/doc?page=2"));
    // Fixes the two-space indentation and the export time as the first member, neither of which
    // the parsed form below could show.
    EXPECT_TRUE(
        text.startsWith("{\n  \"exportedAt\": \"2026-03-01T09:30:00.000Z\",\n  \"profile\": {\n    \""));
    // A whole number held in a double keeps its decimal part in the text.
    EXPECT_TRUE(text.contains("\"textScale\": 1.0"));
    // The source never sets any automations; the key must still appear, with an empty list.
    EXPECT_TRUE(text.contains("\"automations\": []"));

    const auto parsed = boost::json::parse(text.toStdString()).as_object();
    std::vector<std::string> keys;
    for (const auto& kv : parsed) keys.emplace_back(kv.key());
    // Compares the order as well as the names, since the parsed object keeps its members as they
    // stood in the text.
    EXPECT_EQ(keys, (std::vector<std::string>{"exportedAt",
                                              "profile",
                                              "preferences",
                                              "sessions",
                                              "jobs",
                                              "templates",
                                              "teams",
                                              "libraryItems",
                                              "contacts",
                                              "directMessages",
                                              "assistantConversations",
                                              "assistantMessages",
                                              "assistantMemories",
                                              "assistantCorrections",
                                              "storageDownloads",
                                              "inbox",
                                              "inboxRequestHistory",
                                              "inboxSeenIds",
                                              "automations",
                                              "automationRuns",
                                              "incomingContactRequests",
                                              "incomingTeamRequests",
                                              "networkRequestOutbox"}));
    EXPECT_EQ(parsed.at("preferences").as_object().size(), 10u);
    EXPECT_EQ(parsed.at("directMessages").at("thread-1").as_array().size(), 1u);

    // Exporting again replaces the file.
    source.teams.clear();
    // The first export held a team, so an empty list at the same path can only come from the
    // second one.
    writeAccountDataExport(path, buildAccountDataExport(source, "2026-03-02T09:30:00.000Z"));
    EXPECT_TRUE(readFile(path).contains("\"teams\": []"));
}

}  // namespace
