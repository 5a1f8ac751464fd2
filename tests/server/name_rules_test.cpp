// Names people type (their own, a team's, the one shown beside an upload or a request) are
// refused with a sentence when they hold a control character, wherever the service takes one,
// and nothing of the request is stored.

#include <gtest/gtest.h>

#include "team_fixture.h"

namespace {

// Sends names holding a control character to the routes for sign-up, profiles, teams, members,
// requests and folders, then searches the tables for traces of them. Each request is meant to be
// valid apart from the name, so the name is the one ground for refusal. The team is built
// beforehand because several cases need its members, their tokens and its invitation code. The
// search comes after all the requests, so a name that slipped through is found whichever of them
// stored it.
class NameRules : public TeamServiceTest {
protected:
    void SetUp() override {
        // An override replaces the base SetUp(), so it has to be called by hand, and first,
        // because buildTeam() builds on what it prepares.
        TeamServiceTest::SetUp();
        buildTeam();
    }
};

}  // namespace

TEST_F(NameRules, ANameWithAControlCharacterIsRefusedEverywhereItIsTaken) {
    // The code is made from the plain name "Fa" and the outsider's own address, so the profile
    // request cannot be refused on account of its code.
    const std::string profileCode = identity_kdf::derivedPersonalCode("Fa", outsider.email);
    // The explicit length 8 keeps the NUL inside the string; built from the literal alone, it
    // would end there as "Nul". The others hold codes 10, 7 and 127, so DEL is covered as well as
    // the codes below the space.
    for (const std::string bad : {std::string("Nul\0Name", 8), std::string("Line\nbreak"),
                                  std::string("Bell\x07"), std::string("Del\x7F")}) {
        // The bodies contain the bad name, so the table is built anew for each one: four names in
        // eight places make 32 requests.
        const struct Case {
            const char* where;
            const TeamCaller* caller;  // none for the sign-up
            const char* path;
            boost::json::object body;
        } cases[] = {
            {"sign-up",
             nullptr,
             "/api/auth/signup",
             {{"name", bad}, {"email", "new@example.com"}, {"password", "correct horse"}}},
            {"network profile",
             &outsider,
             "/api/network-profile",
             {{"code", profileCode},
              {"token", outsider.personalToken},
              {"name", bad},
              {"email", outsider.email}}},
            {"new team",
             &outsider,
             "/api/team-workspaces",
             {{"id", "team-named"},
              {"ownerToken", kOwnerToken},
              {"memberToken", kMemberToken},
              {"name", bad},
              {"ownerEmail", outsider.email}}},
            {"own member record",
             &member,
             "/api/team-members",
             {{"workspaceId", kTeamId}, {"token", member.teamToken}, {"name", bad}, {"email", member.email}}},
            {"invitation",
             &owner,
             "/api/team-members",
             {{"workspaceId", kTeamId},
              {"token", owner.teamToken},
              {"name", bad},
              {"email", "gi@example.com"},
              {"role", "member"},
              {"actorEmail", owner.email},
              {"actorToken", owner.personalToken},
              {"invitationCode", invitationCode()}}},
            {"join request",
             &outsider,
             "/api/network-requests",
             {{"kind", "team"},
              {"teamId", kTeamId},
              {"senderName", bad},
              {"senderEmail", outsider.email},
              {"senderToken", std::string(48, 'e')}}},
            {"contact request",
             &outsider,
             "/api/network-requests",
             {{"kind", "contact"},
              {"targetUsername", "Ana Lopez"},
              {"targetEmail", owner.email},
              {"senderName", bad},
              {"senderEmail", outsider.email},
              {"senderToken", std::string(48, 'f')}}},
            {"new folder",
             &member,
             "/api/team-files",
             {{"kind", "folder"},
              {"name", "Plans"},
              {"workspaceId", kTeamId},
              {"token", member.teamToken},
              {"uploadedByName", bad},
              {"uploadedByEmail", member.email},
              {"actorEmail", member.email},
              {"actorToken", member.personalToken}}},
        };
        for (const auto& c : cases) {
            // A sign-up has no account to sign with yet, so a null caller goes through plain
            // post(); the rest carry their caller's identity.
            const Reply reply = c.caller ? call(*c.caller, "POST", c.path, c.body) : post(c.path, c.body);
            EXPECT_EQ(reply.status, 400) << c.where << ": " << reply.raw;
            // A 400 alone could also come from a missing or malformed field. The ending of the
            // sentence shows that the name check gave it.
            EXPECT_TRUE(reply.error().ends_with("without control characters."))
                << c.where << ": " << reply.raw;
        }
        // The team's name is changed the same way it is first given.
        const Reply renamed = call(owner, "PATCH", "/api/team-workspaces",
                                   {{"workspaceId", kTeamId}, {"token", owner.teamToken}, {"name", bad}});
        EXPECT_EQ(renamed.status, 400) << renamed.raw;
    }
    // Nothing of any of them was stored.
    const std::pair<const char*, const char*> columns[] = {{"accounts", "name"},
                                                           {"workspaces", "name"},
                                                           {"members", "name"},
                                                           {"network_profiles", "display_name"},
                                                           {"network_requests", "sender_name"},
                                                           {"team_files", "uploaded_by_name"},
                                                           {"inbox_items", "body"}};
    for (const auto& [table, column] : columns) {
        const std::string c(column);
        // SQLite's text matching can stop at a NUL, so that one is sought as a byte, with instr()
        // on the value cast to BLOB. The GLOB pattern puts codes 7, 10 and 127 in one bracket set
        // between asterisks and matches a value with any of them at any position. Table and column
        // names cannot be bound as SQL parameters, so they are joined into the text from the fixed
        // list above.
        EXPECT_EQ(sqlValues("SELECT COUNT(*) FROM " + std::string(table) + " WHERE instr(CAST(" + c +
                            " AS BLOB), x'00') > 0 OR " + c + " GLOB '*[' || char(7, 10, 127) || ']*'"),
                  "0\n")
            << table;
    }
    // Names without them still go in, spaces and all.
    EXPECT_EQ(registerTeam(outsider, "team-named", "  Site   safety  ").status, 200);
}
