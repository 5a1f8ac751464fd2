/*
 * Gives the server tests a running service with one team and ready-made callers, plus short
 * helpers that send the requests those callers would make. buildTeam() fills in the six callers
 * and takes them through registration, invitation, joining and removal over the service's own HTTP
 * routes, so it has to run before any helper that reads owner or another caller. A caller carries
 * two credentials: the personal token goes into the request headers through as(), the team token
 * into the query through pair() or into the JSON body. Derived fixtures call buildTeam()
 * themselves.
 */
#pragma once

// A team on an in-process service with one account in each place a caller can stand: the
// owner, an administrator, a member, someone invited who has not joined, someone removed, and
// an outsider who holds the team's member token (a leaked invitation) without being invited.

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "core/team_codes.h"
#include "service/identity_kdf.h"
#include "service_fixture.h"

struct TeamCaller {
    std::string email;
    std::string personalToken;
    std::string teamToken;  // the token this person's device holds for the team
};

class TeamServiceTest : public ServiceTest {
protected:
    static constexpr const char* kTeamId = "team-1700000000000000";
    static inline const std::string kOwnerToken = std::string(48, 'a');
    static inline const std::string kMemberToken = std::string(48, 'b');

    // Only the value is percent-encoded, so key has to be plain text already. Addresses need the
    // encoding: a raw "+" in a query, for one, can be read as a space.
    static std::string query(const std::string& key, const std::string& value) {
        return key + "=" + httplib::detail::encode_query_param(value);
    }

    // Signs up, verifies and logs in; the personal token is the one the app derives.
    TeamCaller person(const std::string& email) {
        // Everyone starts with kMemberToken, whether or not they belong to the team, and
        // buildTeam() replaces it for the owner afterwards. This is what leaves the outsider
        // holding a valid member token.
        const Account account = signedIn(email);
        return TeamCaller{account.email, identity_kdf::derivePersonalToken(account.email, account.password),
                          kMemberToken};
    }

    httplib::Headers as(const TeamCaller& caller) const {
        return identity(caller.email, caller.personalToken);
    }

    Reply call(const TeamCaller& caller, const std::string& method, const std::string& path,
               const boost::json::object& body = {}) {
        // An empty object goes out as no body at all rather than "{}", so a DELETE that passes its
        // data in the query carries none.
        return send(method, path, body.empty() ? std::string() : boost::json::serialize(body), as(caller));
    }

    // "?workspaceId=…&token=…" for the caller's device.
    std::string pair(const TeamCaller& caller, const std::string& teamId = kTeamId) const {
        // Begins with "?", so further parameters are appended with "&" and the path in front must
        // not have a query yet.
        return "?" + query("workspaceId", teamId) + "&" + query("token", caller.teamToken);
    }

    // Reads owner.email, so owner has to be filled in first; before that the payload would carry
    // an empty address.
    std::string invitationCode(const std::string& teamId = kTeamId, const std::string& token = kMemberToken) {
        boost::json::object payload{{"v", 1},
                                    {"id", teamId},
                                    {"token", token},
                                    {"name", "Site safety"},
                                    {"description", ""},
                                    {"role", "member"},
                                    {"ownerEmail", owner.email},
                                    {"ownerName", "Ana Lopez"}};
        return "QD1-" + service::team_codes::base64UrlEncode(boost::json::serialize(payload));
    }

    // The actor proves who they are with both tokens while email names somebody else. join() posts
    // to the same route without the actor fields or the code, and names the caller's own address.
    Reply invite(const TeamCaller& actor, const std::string& email, const std::string& role = "member") {
        return call(actor, "POST", "/api/team-members",
                    {{"workspaceId", kTeamId},
                     {"token", actor.teamToken},
                     {"name", ""},
                     {"email", email},
                     {"role", role},
                     {"actorEmail", actor.email},
                     {"actorToken", actor.personalToken},
                     {"invitationCode", invitationCode()}});
    }

    Reply join(const TeamCaller& caller) {
        return call(caller, "POST", "/api/team-members",
                    {{"workspaceId", kTeamId},
                     {"token", caller.teamToken},
                     {"name", "Joiner"},
                     {"email", caller.email}});
    }

    // Registers the two fixed team tokens whoever the caller is; caller.teamToken is not read
    // here.
    Reply registerTeam(const TeamCaller& caller, const std::string& teamId = kTeamId,
                       const std::string& name = "Site safety") {
        return call(caller, "POST", "/api/team-workspaces",
                    {{"id", teamId},
                     {"ownerToken", kOwnerToken},
                     {"memberToken", kMemberToken},
                     {"name", name},
                     {"description", "Weekly inspections"},
                     {"ownerName", "Ana Lopez"},
                     {"ownerEmail", caller.email}});
    }

    // The team with its six kinds of caller.
    void buildTeam() {
        owner = person("ana@example.com");
        owner.teamToken = kOwnerToken;
        admin = person("bo@example.com");
        member = person("cy@example.com");
        invited = person("di@example.com");
        removed = person("ed@example.com");
        outsider = person("fa@example.com");

        // A failed ASSERT leaves only buildTeam(), but when SetUp() made the call GoogleTest sees
        // the fatal failure and skips the test body.
        ASSERT_EQ(registerTeam(owner).status, 200);
        ASSERT_EQ(call(owner, "POST", "/api/team-members",
                       {{"workspaceId", kTeamId},
                        {"token", kOwnerToken},
                        {"name", "Ana Lopez"},
                        {"email", owner.email}})
                      .status,
                  200);
        ASSERT_EQ(invite(owner, admin.email, "admin").status, 200);
        ASSERT_EQ(join(admin).status, 200);
        // All three are invited, yet only member and removed join below, so invited stays at the
        // invitation. removed has to join before the DELETE, or the call would withdraw an
        // invitation instead of taking out a member.
        for (const TeamCaller* person : {&member, &invited, &removed})
            ASSERT_EQ(invite(owner, person->email).status, 200);
        ASSERT_EQ(join(member).status, 200);
        ASSERT_EQ(join(removed).status, 200);
        ASSERT_EQ(call(owner, "DELETE",
                       "/api/team-members" + pair(owner) + "&" + query("email", removed.email) + "&" +
                           query("actorEmail", owner.email) + "&" + query("actorToken", owner.personalToken))
                      .status,
                  200);
    }

    // The pointers lead into this fixture and are valid only while it lives.
    std::vector<std::pair<const char*, const TeamCaller*>> everyone() const {
        return {{"owner", &owner},     {"admin", &admin},     {"member", &member},
                {"invited", &invited}, {"removed", &removed}, {"outsider", &outsider}};
    }

    TeamCaller owner, admin, member, invited, removed, outsider;
};
