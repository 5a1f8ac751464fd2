#include <gtest/gtest.h>

#include <sys/stat.h>

#include <regex>

#include "core/auth_module.h"
#include "service_fixture.h"

using Accounts = ServiceTest;

TEST_F(Accounts, SignUpVerifyLogInSessionAndLogOut) {
    // Sign-up keeps the typed case of the e-mail on the wire but files the account under its key.
    Reply created =
        post("/api/auth/signup",
             {{"name", "  Ana Lopez "}, {"email", " Ana@Example.com"}, {"password", "correct horse"}});
    ASSERT_EQ(created.status, 200) << created.raw;
    EXPECT_EQ(created.text("message").rfind("Account created", 0), 0u) << created.text("message");

    // The code went out as one owner-only JSON file.
    std::filesystem::path mailFile;
    for (const auto& entry : std::filesystem::directory_iterator(dataDir() / "mail")) mailFile = entry.path();
    ASSERT_FALSE(mailFile.empty());
    struct stat info {};
    ASSERT_EQ(::stat(mailFile.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    const std::string code = latestCode("ana@example.com");
    EXPECT_TRUE(std::regex_match(code, std::regex("[0-9]{6}"))) << code;

    Reply early = post("/api/auth/login", {{"email", "ana@example.com"}, {"password", "correct horse"}});
    EXPECT_EQ(early.status, 403);
    EXPECT_EQ(early.error(), "Verify your email before logging in.");
    EXPECT_FALSE(early.body.contains("token"));

    const std::string wrong = code == "000000" ? "111111" : "000000";
    Reply rejected = post("/api/auth/verify-email", {{"email", "ana@example.com"}, {"code", wrong}});
    EXPECT_EQ(rejected.status, 400);
    EXPECT_FALSE(rejected.error().empty());

    Reply verified =
        post("/api/auth/verify-email", {{"email", "ana@example.com"}, {"code", " " + code + " "}});
    ASSERT_EQ(verified.status, 200) << verified.raw;
    EXPECT_EQ(verified.text("message").rfind("Email verified", 0), 0u);
    // A code works once.
    EXPECT_EQ(post("/api/auth/verify-email", {{"email", "ana@example.com"}, {"code", code}}).status, 400);

    EXPECT_EQ(post("/api/auth/login", {{"email", "ana@example.com"}, {"password", "correct horse "}}).error(),
              "That email or password is incorrect.");
    Reply login = post("/api/auth/login", {{"email", "ana@example.com"}, {"password", "correct horse"}});
    ASSERT_EQ(login.status, 200) << login.raw;
    const std::string session = login.text("token");
    EXPECT_TRUE(std::regex_match(session, std::regex("[0-9a-f]{64}")));
    const auto& account = login.body.at("account").as_object();
    EXPECT_EQ(account.at("name").as_string(), "Ana Lopez");
    EXPECT_EQ(account.at("email").as_string(), "ana@example.com");
    EXPECT_EQ(account.at("betaAccess"), boost::json::value(true));

    // Neither the session token nor the password is kept as given.
    EXPECT_EQ(sqlValues("SELECT count(*) FROM sessions WHERE token_hash = '" + session + "'"), "0\n");
    EXPECT_EQ(sqlValues("SELECT substr(password_hash, 1, 10) FROM accounts"), "$argon2id$\n");

    Reply me = send("GET", "/api/auth/me", {}, bearer(session));
    ASSERT_EQ(me.status, 200) << me.raw;
    EXPECT_EQ(me.body.at("account").as_object().at("email").as_string(), "ana@example.com");
    EXPECT_EQ(me.body.at("account").as_object().at("betaAccess"), boost::json::value(true));

    EXPECT_EQ(post("/api/auth/logout", {}, bearer(session)).status, 200);
    Reply after = send("GET", "/api/auth/me", {}, bearer(session));
    EXPECT_EQ(after.status, 401);
    EXPECT_FALSE(after.error().empty());
    EXPECT_EQ(send("GET", "/api/auth/me").status, 401);
    EXPECT_EQ(send("GET", "/api/auth/me", {}, bearer(std::string(64, 'a'))).status, 401);
}

TEST_F(Accounts, SignUpRechecksTheFormAndDoesNotRevealExistingAccounts) {
    struct Case {
        const char* name;
        const char* email;
        const char* password;
        const char* error;
    };
    const Case cases[] = {
        {" A ", "ana@example.com", "correct horse", "Enter your name."},
        {"Ana", "ana.example.com", "correct horse", "Enter a valid email address."},
        {"Ana", "ana @example.com", "correct horse", "Enter a valid email address."},
        {"Ana", "\xC3\x84na@example.com", "correct horse", "Enter a valid email address."},
        {"Ana", "ana@example.com", "seven77", "Use at least eight characters for your password."},
    };
    for (const auto& c : cases) {
        Reply reply =
            post("/api/auth/signup", {{"name", c.name}, {"email", c.email}, {"password", c.password}});
        EXPECT_EQ(reply.status, 400) << c.email;
        EXPECT_EQ(reply.error(), c.error);
    }

    const Account ana = signUpAndVerify("ana@example.com");
    // Signing up again with a known e-mail answers alike and changes nothing.
    Reply again = post("/api/auth/signup",
                       {{"name", "Mallory"}, {"email", "ANA@example.com"}, {"password", "other password"}});
    EXPECT_EQ(again.status, 200);
    EXPECT_EQ(again.text("message").rfind("Account created", 0), 0u);
    EXPECT_EQ(post("/api/auth/login", {{"email", ana.email}, {"password", "other password"}}).status, 401);
    EXPECT_EQ(post("/api/auth/login", {{"email", ana.email}, {"password", ana.password}}).status, 200);

    // Unknown e-mail and wrong password read the same.
    Reply unknown = post("/api/auth/login", {{"email", "nobody@example.com"}, {"password", "correct horse"}});
    EXPECT_EQ(unknown.status, 401);
    EXPECT_EQ(unknown.error(), "That email or password is incorrect.");
}

TEST_F(Accounts, CodesExpireAfterTooManyWrongTriesAndResendsAreThrottled) {
    post("/api/auth/signup",
         {{"name", "Bo Chen"}, {"email", "bo@example.com"}, {"password", "correct horse"}});
    const std::string code = latestCode("bo@example.com");
    const std::string wrong = code == "999999" ? "999998" : "999999";
    for (int i = 0; i < 5; ++i)
        post("/api/auth/verify-email", {{"email", "bo@example.com"}, {"code", wrong}});
    // The right code no longer works once the attempts are used up.
    EXPECT_EQ(post("/api/auth/verify-email", {{"email", "bo@example.com"}, {"code", code}}).status, 400);

    // A resend replaces the code; unknown e-mails get the same answer (and no mail).
    Reply resent = post("/api/auth/resend-code", {{"email", "bo@example.com"}});
    EXPECT_EQ(resent.status, 200);
    EXPECT_EQ(resent.text("message"), "A new code has been sent.");
    const std::string fresh = latestCode("bo@example.com");
    EXPECT_EQ(post("/api/auth/resend-code", {{"email", "ghost@example.com"}}).text("message"),
              "A new code has been sent.");
    EXPECT_EQ(latestCode("ghost@example.com"), "");
    EXPECT_EQ(post("/api/auth/verify-email", {{"email", "bo@example.com"}, {"code", fresh}}).status, 200);

    // Five sends per e-mail in a quarter of an hour, whether or not the e-mail has an account.
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(post("/api/auth/resend-code", {{"email", "cy@example.com"}}).status, 200);
    Reply throttled = post("/api/auth/resend-code", {{"email", "cy@example.com"}});
    EXPECT_EQ(throttled.status, 429);
    EXPECT_FALSE(throttled.error().empty());
}

TEST_F(Accounts, LogInsPerEmailAreRateLimited) {
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(
            post("/api/auth/login", {{"email", "dee@example.com"}, {"password", "wrong password"}}).status,
            401);
    }
    Reply limited = post("/api/auth/login", {{"email", "DEE@example.com "}, {"password", "wrong password"}});
    EXPECT_EQ(limited.status, 429);
    EXPECT_FALSE(limited.error().empty());
    // Another e-mail is not affected.
    EXPECT_EQ(post("/api/auth/login", {{"email", "eve@example.com"}, {"password", "wrong password"}}).status,
              401);
}

TEST_F(Accounts, ManualBetaKeepsVerifiedAccountsWaitingUntilGranted) {
    service::ServiceConfig config;
    config.manualBeta = true;
    startService(config);

    const Account fay = signUpAndVerify("fay@example.com");
    Reply waiting = post("/api/auth/login", {{"email", fay.email}, {"password", fay.password}});
    EXPECT_EQ(waiting.status, 403);
    EXPECT_EQ(waiting.error(), "This account has not been given beta access yet.");
    EXPECT_FALSE(waiting.body.contains("token"));

    EXPECT_FALSE(service::grantBeta(service_->context().store(), "nobody@example.com"));
    EXPECT_TRUE(service::grantBeta(service_->context().store(), " FAY@example.com"));
    EXPECT_EQ(post("/api/auth/login", {{"email", fay.email}, {"password", fay.password}}).status, 200);
}

TEST_F(Accounts, SqlMeaningfulTextIsStoredAndMatchedVerbatim) {
    const std::string name = "Robert'); DROP TABLE accounts;-- \"%_\\";
    const std::string email = "o'hara+\"x\"--;%_@example.com";
    const std::string password = "pa'ss\" OR '1'='1; --\\%";
    ASSERT_EQ(post("/api/auth/signup", {{"name", name}, {"email", email}, {"password", password}}).status,
              200);
    // A code made of SQL is just a wrong code.
    EXPECT_EQ(post("/api/auth/verify-email", {{"email", email}, {"code", "1' OR '1'='1"}}).status, 400);
    EXPECT_EQ(post("/api/auth/verify-email", {{"email", email}, {"code", latestCode(email)}}).status, 200);
    // A LIKE-style wildcard e-mail matches nothing.
    EXPECT_EQ(post("/api/auth/login", {{"email", "%"}, {"password", password}}).status, 401);
    EXPECT_EQ(post("/api/auth/login", {{"email", "' OR 1=1 --"}, {"password", "' OR 1=1 --"}}).status, 401);

    Reply login = post("/api/auth/login", {{"email", email}, {"password", password}});
    ASSERT_EQ(login.status, 200) << login.raw;
    EXPECT_EQ(login.body.at("account").as_object().at("name").as_string(), name);
    EXPECT_EQ(login.body.at("account").as_object().at("email").as_string(), email);
    EXPECT_EQ(sqlValues("SELECT count(*) FROM accounts"), "1\n");
}

TEST_F(Accounts, SessionsEndWhenTheyExpireAndLogOutTouchesOnlyItsOwn) {
    const Account ana = signedIn("ana@example.com");
    Reply second = post("/api/auth/login", {{"email", ana.email}, {"password", ana.password}});
    const std::string otherDevice = second.text("token");
    ASSERT_NE(otherDevice, ana.session);

    EXPECT_EQ(post("/api/auth/logout", {}, bearer(otherDevice)).status, 200);
    EXPECT_EQ(send("GET", "/api/auth/me", {}, bearer(ana.session)).status, 200);

    sql("UPDATE sessions SET expires_at = 1");
    EXPECT_EQ(send("GET", "/api/auth/me", {}, bearer(ana.session)).status, 401);

    // The next log-in clears the ended sessions and keeps only the new one.
    EXPECT_EQ(post("/api/auth/login", {{"email", ana.email}, {"password", ana.password}}).status, 200);
    EXPECT_EQ(sqlValues("SELECT count(*) FROM sessions"), "1\n");
}
