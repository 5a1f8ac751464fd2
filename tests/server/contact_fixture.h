#pragma once

// Two accounts that become contacts on an in-process service, and a third who should never
// reach what the two share: the owner who made the invitation, the invited account, and an
// outsider holding a forwarded copy of the invitation code.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>

#include "core/secrets.h"
#include "team_fixture.h"

class ContactServiceTest : public TeamServiceTest {
protected:
    // The service runs on a clock the test can move forward.
    void SetUp() override {
        service::ServiceConfig config;
        config.clock = [this] {
            return std::chrono::duration_cast<std::chrono::milliseconds>(
                       std::chrono::system_clock::now().time_since_epoch())
                       .count() +
                   skipped_.load();
        };
        startService(config);
    }
    void advance(std::chrono::milliseconds by) { skipped_ += by.count(); }

    // Registers the caller's personal code (as every inbox refresh does) and gives it.
    std::string registerCode(const TeamCaller& caller, const std::string& name) {
        const std::string code = identity_kdf::derivedPersonalCode(name, caller.email);
        const Reply reply =
            call(caller, "POST", "/api/network-profile",
                 {{"code", code}, {"token", caller.personalToken}, {"name", name}, {"email", caller.email}});
        EXPECT_EQ(reply.status, 200) << reply.raw;
        return code;
    }

    // The invitation code the owner's app makes for a contact.
    static std::string contactCode(const std::string& id, const std::string& token, const TeamCaller& owner,
                                   const std::string& invitedEmail, const std::string& kind = "contact") {
        const boost::json::object payload{{"v", 1},
                                          {"id", id},
                                          {"token", token},
                                          {"name", "Direct · Someone"},
                                          {"description", "Private Brelt contact channel"},
                                          {"role", "member"},
                                          {"kind", kind},
                                          {"ownerName", "Owner"},
                                          {"ownerEmail", owner.email},
                                          {"peerName", "Owner"},
                                          {"peerEmail", owner.email},
                                          {"invitedName", "Someone"},
                                          {"invitedEmail", invitedEmail}};
        return "QDC1-" + service::team_codes::base64UrlEncode(boost::json::serialize(payload));
    }

    static std::string freshToken() { return service::randomHex(24); }

    static constexpr const char* kContactId = "contact-1700000000000001";
    static inline const std::string kContactOwnerToken = std::string(48, 'c');
    static inline const std::string kContactMemberToken = std::string(48, 'd');

    static boost::json::object profileOf(const std::string& title) {
        return {{"version", 1},
                {"jobTitle", title},
                {"email", ""},
                {"phone", ""},
                {"location", "Leeds"},
                {"teams", boost::json::array{}},
                {"jobs", boost::json::array{}},
                {"visibility", {{"professionalDetails", true}, {"email", false}}},
                {"updatedAt", "2026-12-18T09:00:00"}};
    }

    Reply registerContact(const TeamCaller& caller, const std::string& memberEmail,
                          const std::string& id = kContactId) {
        return call(caller, "POST", "/api/team-workspaces",
                    {{"id", id},
                     {"ownerToken", kContactOwnerToken},
                     {"memberToken", kContactMemberToken},
                     {"name", "Direct · Bo"},
                     {"description", "Private Brelt contact channel"},
                     {"ownerName", "Ana Lopez"},
                     {"ownerEmail", caller.email},
                     {"memberEmail", memberEmail}});
    }

    // The member record each side posts on every full pass (and when creating or joining).
    Reply contactRecord(const TeamCaller& caller, const std::string& token, const boost::json::value& profile,
                        const std::string& id = kContactId) {
        return call(caller, "POST", "/api/team-members",
                    {{"workspaceId", id},
                     {"token", token},
                     {"name", caller.email == ana.email ? "Ana Lopez" : "Bo Chen"},
                     {"email", caller.email},
                     {"profile", profile}});
    }

    // "?workspaceId=…&token=…" for one side of the contact.
    static std::string contactPair(const std::string& token, const std::string& id = kContactId) {
        return "?" + query("workspaceId", id) + "&" + query("token", token);
    }

    // Ana invites Bo; Bo joins; both have published their profile.
    void connect() {
        ana = person("ana@example.com");
        bo = person("bo@example.com");
        cy = person("cy@example.com");
        ASSERT_EQ(registerContact(ana, bo.email).status, 200);
        ASSERT_EQ(contactRecord(ana, kContactOwnerToken, profileOf("Inspector")).status, 200);
        ASSERT_EQ(contactRecord(bo, kContactMemberToken, profileOf("Surveyor")).status, 200);
    }

    Reply postMessage(const TeamCaller& caller, const std::string& token, const std::string& text) {
        return call(caller, "POST", "/api/team-messages",
                    {{"workspaceId", kContactId},
                     {"token", token},
                     {"authorName", caller.email},
                     {"authorEmail", caller.email},
                     {"body", text}});
    }

    TeamCaller ana, bo, cy;

private:
    std::atomic<std::int64_t> skipped_{0};
};
