/*
 * Drives the account endpoints over HTTP against a service running on this machine, and checks the
 * results from behind through its mail folder and its database. The usual path is sign-up, which
 * writes a code to a mail file, then verification with that code, then log-in, whose token goes
 * along as a bearer header on later requests. Expiry is tested by moving the stored times into the
 * past instead of waiting. The service counts sends and failed log-ins per e-mail and per client
 * address, so the number of requests in a test matters. A test that needs other settings calls
 * startService with its own configuration.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <mutex>
#include <regex>
#include <thread>

#include "core/auth_module.h"
#include "service_fixture.h"

using Accounts = ServiceTest;

TEST_F(Accounts, SignUpVerifyLogInSessionAndLogOut) {
    // Sign-up keeps the typed case of the e-mail on the wire but files the account under its key.
    Reply created =
        post("/api/auth/signup",
             {{"name", "  Ana Lopez "}, {"email", " Ana@Example.com"}, {"password", "correct horse"}});
    ASSERT_EQ(created.status, 200) << created.raw;
    // rfind with position 0 can match only at the very start, so a result of 0 means "begins
    // with". The rest of the message is left open.
    EXPECT_EQ(created.text("message").rfind("Account created", 0), 0u) << created.text("message");

    // The code went out as one owner-only JSON file.
    std::filesystem::path mailFile;
    // The loop keeps the last path it meets, which is enough here because a single message has
    // been written so far.
    for (const auto& entry : std::filesystem::directory_iterator(dataDir() / "mail")) mailFile = entry.path();
    ASSERT_FALSE(mailFile.empty());
    struct stat info {};
    ASSERT_EQ(::stat(mailFile.c_str(), &info), 0);
    // The mask drops the file type bits from the mode; what remains must be read and write for the
    // owner and nothing for anyone else.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    const std::string code = latestCode("ana@example.com");
    EXPECT_TRUE(std::regex_match(code, std::regex("[0-9]{6}"))) << code;

    // The password is right, so the refusal is 403 with its own reason, not the 401 given for
    // wrong credentials.
    Reply early = post("/api/auth/login", {{"email", "ana@example.com"}, {"password", "correct horse"}});
    EXPECT_EQ(early.status, 403);
    EXPECT_EQ(early.error(), "Verify your email before logging in.");
    EXPECT_FALSE(early.body.contains("token"));

    // The wrong code is chosen against the real one, since a random code could happen to be
    // "000000". One failed try must not use up the code, because the right one is accepted next.
    const std::string wrong = code == "000000" ? "111111" : "000000";
    Reply rejected = post("/api/auth/verify-email", {{"email", "ana@example.com"}, {"code", wrong}});
    EXPECT_EQ(rejected.status, 400);
    EXPECT_FALSE(rejected.error().empty());

    // Spaces around a pasted code are ignored.
    Reply verified =
        post("/api/auth/verify-email", {{"email", "ana@example.com"}, {"code", " " + code + " "}});
    ASSERT_EQ(verified.status, 200) << verified.raw;
    EXPECT_EQ(verified.text("message").rfind("Email verified", 0), 0u);
    // A code works once.
    EXPECT_EQ(post("/api/auth/verify-email", {{"email", "ana@example.com"}, {"code", code}}).status, 400);

    // Unlike the code and the e-mail, the password is taken exactly as typed: one trailing space
    // makes it wrong.
    EXPECT_EQ(post("/api/auth/login", {{"email", "ana@example.com"}, {"password", "correct horse "}}).error(),
              "That email or password is incorrect.");
    Reply login = post("/api/auth/login", {{"email", "ana@example.com"}, {"password", "correct horse"}});
    ASSERT_EQ(login.status, 200) << login.raw;
    const std::string session = login.text("token");
    // 64 hexadecimal digits stand for 32 bytes.
    EXPECT_TRUE(std::regex_match(session, std::regex("[0-9a-f]{64}")));
    const auto& account = login.body.at("account").as_object();
    // The name comes back without its outer spaces but with its capitals, while the e-mail is both
    // trimmed and put into lower case.
    EXPECT_EQ(account.at("name").as_string(), "Ana Lopez");
    EXPECT_EQ(account.at("email").as_string(), "ana@example.com");
    EXPECT_EQ(account.at("betaAccess"), boost::json::value(true));

    // Neither the session token nor the password is kept as given.
    EXPECT_EQ(sqlValues("SELECT count(*) FROM sessions WHERE token_hash = '" + session + "'"), "0\n");
    // SQL's substr counts from 1, and the ten characters are exactly the "$argon2id$" mark that
    // opens an encoded hash. No WHERE is needed, as there is one account.
    EXPECT_EQ(sqlValues("SELECT substr(password_hash, 1, 10) FROM accounts"), "$argon2id$\n");

    Reply me = send("GET", "/api/auth/me", {}, bearer(session));
    ASSERT_EQ(me.status, 200) << me.raw;
    EXPECT_EQ(me.body.at("account").as_object().at("email").as_string(), "ana@example.com");
    EXPECT_EQ(me.body.at("account").as_object().at("betaAccess"), boost::json::value(true));

    // Logging out ends the session on the server, so the same token is refused straight
    // afterwards. The two requests after that cover a missing header and a token of the right
    // length that was not issued.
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
    // Each row breaks one rule and keeps the other fields valid, so the error must come from that
    // field. " A " has one letter left after trimming, "seven77" has seven characters, and the
    // bytes C3 84 are the UTF-8 form of a non-ASCII letter.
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

    // The account must be verified for the next step: while a sign-up is still pending, a second
    // one with another password is answered with 409 instead.
    const Account ana = signUpAndVerify("ana@example.com");
    // Signing up again with a known e-mail answers alike and changes nothing.
    Reply again = post("/api/auth/signup",
                       {{"name", "Mallory"}, {"email", "ANA@example.com"}, {"password", "other password"}});
    EXPECT_EQ(again.status, 200);
    EXPECT_EQ(again.text("message").rfind("Account created", 0), 0u);
    // The answer to the second sign-up looked like success, so the two log-ins show what really
    // happened: the new password was not stored and the old one still works.
    EXPECT_EQ(post("/api/auth/login", {{"email", ana.email}, {"password", "other password"}}).status, 401);
    EXPECT_EQ(post("/api/auth/login", {{"email", ana.email}, {"password", ana.password}}).status, 200);

    // Unknown e-mail and wrong password read the same.
    Reply unknown = post("/api/auth/login", {{"email", "nobody@example.com"}, {"password", "correct horse"}});
    // Status and text equal those for a wrong password, so the reply does not tell whether the
    // account exists.
    EXPECT_EQ(unknown.status, 401);
    EXPECT_EQ(unknown.error(), "That email or password is incorrect.");
}

TEST_F(Accounts, CodesExpireAfterTooManyWrongTriesAndResendsAreThrottled) {
    post("/api/auth/signup",
         {{"name", "Bo Chen"}, {"email", "bo@example.com"}, {"password", "correct horse"}});
    const std::string code = latestCode("bo@example.com");
    const std::string wrong = code == "999999" ? "999998" : "999999";
    // Five wrong tries use up the code. The check after the loop sends the right one as the sixth
    // try and must still get 400.
    for (int i = 0; i < 5; ++i)
        post("/api/auth/verify-email", {{"email", "bo@example.com"}, {"code", wrong}});
    // The right code no longer works once the attempts are used up.
    EXPECT_EQ(post("/api/auth/verify-email", {{"email", "bo@example.com"}, {"code", code}}).status, 400);

    // A resend replaces the code; unknown e-mails get the same answer (and no mail).
    Reply resent = post("/api/auth/resend-code", {{"email", "bo@example.com"}});
    EXPECT_EQ(resent.status, 200);
    EXPECT_EQ(resent.text("message"), "A new code has been sent.");
    // Read after the resend, so this is the replacement code. It is accepted below, which shows
    // that the five failures counted against the old code and not against the account.
    const std::string fresh = latestCode("bo@example.com");
    EXPECT_EQ(post("/api/auth/resend-code", {{"email", "ghost@example.com"}}).text("message"),
              "A new code has been sent.");
    EXPECT_EQ(latestCode("ghost@example.com"), "");
    EXPECT_EQ(post("/api/auth/verify-email", {{"email", "bo@example.com"}, {"code", fresh}}).status, 200);

    // Five sends per e-mail in a quarter of an hour, whether or not the e-mail has an account.
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(post("/api/auth/resend-code", {{"email", "cy@example.com"}}).status, 200);
    // The sixth request for this address within the window. No account exists for it, so the count
    // is kept by e-mail alone.
    Reply throttled = post("/api/auth/resend-code", {{"email", "cy@example.com"}});
    EXPECT_EQ(throttled.status, 429);
    EXPECT_FALSE(throttled.error().empty());
}

TEST_F(Accounts, LogInsPerEmailAreRateLimited) {
    // Ten failures fill the limit for one e-mail, even though no account has it. The whole test
    // makes twelve attempts from one client address, below the twenty at which the limit per
    // address sets in, so only the e-mail's own count is at work.
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(
            post("/api/auth/login", {{"email", "dee@example.com"}, {"password", "wrong password"}}).status,
            401);
    }
    // Capitals and a trailing space make no difference to the count: the e-mail is brought to its
    // stored form first, so this is the eleventh try for the same key.
    Reply limited = post("/api/auth/login", {{"email", "DEE@example.com "}, {"password", "wrong password"}});
    EXPECT_EQ(limited.status, 429);
    EXPECT_FALSE(limited.error().empty());
    // Another e-mail is not affected.
    EXPECT_EQ(post("/api/auth/login", {{"email", "eve@example.com"}, {"password", "wrong password"}}).status,
              401);
}

TEST_F(Accounts, ManualBetaKeepsVerifiedAccountsWaitingUntilGranted) {
    // Manual beta splits verification from access. The account can be created and verified as
    // usual, but log-in waits for a separate grant.
    service::ServiceConfig config;
    config.manualBeta = true;
    startService(config);

    const Account fay = signUpAndVerify("fay@example.com");
    Reply waiting = post("/api/auth/login", {{"email", fay.email}, {"password", fay.password}});
    // The credentials are right, so the answer is 403 with the reason, and no token comes with it.
    EXPECT_EQ(waiting.status, 403);
    EXPECT_EQ(waiting.error(), "This account has not been given beta access yet.");
    EXPECT_FALSE(waiting.body.contains("token"));

    EXPECT_FALSE(service::grantBeta(service_->context().store(), "nobody@example.com"));
    EXPECT_TRUE(service::grantBeta(service_->context().store(), " FAY@example.com"));
    // The grant is written straight to the store of the running service and counts from the next
    // log-in, without a restart.
    EXPECT_EQ(post("/api/auth/login", {{"email", fay.email}, {"password", fay.password}}).status, 200);
}

TEST_F(Accounts, SqlMeaningfulTextIsStoredAndMatchedVerbatim) {
    // The three values mix quotes, comment marks, wildcards and backslashes, which would change a
    // statement if they were pasted into it. The e-mail is already in lower case, so it can be
    // compared unchanged after it has been stored.
    const std::string name = "Robert'); DROP TABLE accounts;-- \"%_\\";
    const std::string email = "o'hara+\"x\"--;%_@example.com";
    const std::string password = "pa'ss\" OR '1'='1; --\\%";
    ASSERT_EQ(post("/api/auth/signup", {{"name", name}, {"email", email}, {"password", password}}).status,
              200);
    // A code made of SQL is just a wrong code.
    EXPECT_EQ(post("/api/auth/verify-email", {{"email", email}, {"code", "1' OR '1'='1"}}).status, 400);
    // The SQL-like code before this cost one try and no more; the real code still works.
    EXPECT_EQ(post("/api/auth/verify-email", {{"email", email}, {"code", latestCode(email)}}).status, 200);
    // A LIKE-style wildcard e-mail matches nothing.
    EXPECT_EQ(post("/api/auth/login", {{"email", "%"}, {"password", password}}).status, 401);
    // Log-in answers text that is not an e-mail address with the same 401 as an unknown account,
    // not with 400.
    EXPECT_EQ(post("/api/auth/login", {{"email", "' OR 1=1 --"}, {"password", "' OR 1=1 --"}}).status, 401);

    Reply login = post("/api/auth/login", {{"email", email}, {"password", password}});
    ASSERT_EQ(login.status, 200) << login.raw;
    EXPECT_EQ(login.body.at("account").as_object().at("name").as_string(), name);
    EXPECT_EQ(login.body.at("account").as_object().at("email").as_string(), email);
    // One row shows both that the table is still there and that none of the odd input made a
    // second account.
    EXPECT_EQ(sqlValues("SELECT count(*) FROM accounts"), "1\n");
}

TEST_F(Accounts, SessionsEndWhenTheyExpireAndLogOutTouchesOnlyItsOwn) {
    const Account ana = signedIn("ana@example.com");
    // A second log-in opens a second session beside the first, so the account now has two tokens.
    Reply second = post("/api/auth/login", {{"email", ana.email}, {"password", ana.password}});
    const std::string otherDevice = second.text("token");
    ASSERT_NE(otherDevice, ana.session);

    // Only the session whose token is sent ends; the other stays usable.
    EXPECT_EQ(post("/api/auth/logout", {}, bearer(otherDevice)).status, 200);
    EXPECT_EQ(send("GET", "/api/auth/me", {}, bearer(ana.session)).status, 200);

    // A time of 1 lies long in the past, so every session left in the table has ended without the
    // test having to wait.
    sql("UPDATE sessions SET expires_at = 1");
    EXPECT_EQ(send("GET", "/api/auth/me", {}, bearer(ana.session)).status, 401);

    // The next log-in clears the ended sessions and keeps only the new one.
    EXPECT_EQ(post("/api/auth/login", {{"email", ana.email}, {"password", ana.password}}).status, 200);
    // Of the three sessions opened in this test, one was logged out and one has expired, so only
    // the newest may remain.
    EXPECT_EQ(sqlValues("SELECT count(*) FROM sessions"), "1\n");
}

namespace {

// How many messages the service wrote to `email`.
int mailsTo(const std::filesystem::path& dataDir, const std::string& email) {
    int count = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dataDir / "mail")) {
        // Unfinished messages end in ".part" and are not counted.
        if (entry.path().extension() != ".json") continue;
        std::ifstream in(entry.path());
        const std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // The comparison is exact, so callers pass the e-mail in the lower-case form under which
        // the service files it.
        if (boost::json::parse(content).as_object().at("to").as_string() == email) ++count;
    }
    return count;
}

std::unique_ptr<httplib::Client> clientFrom(int port, const std::string& source) {
    auto client = std::make_unique<httplib::Client>("127.0.0.1", port);
    client->set_interface(source);
    client->set_read_timeout(30, 0);
    return client;
}

// Returns 0 when no reply arrives. That is no HTTP status, so a broken connection fails the
// comparison in the caller instead of crashing on an empty result.
int loginStatus(httplib::Client& client, const std::string& email, const std::string& password) {
    auto result =
        client.Post("/api/auth/login",
                    boost::json::serialize(boost::json::object{{"email", email}, {"password", password}}),
                    "application/json");
    return result ? result->status : 0;
}

}  // namespace

TEST_F(Accounts, ASignUpWhileAnotherIsPendingCannotTakeTheAccountOver) {
    const boost::json::object ana{
        {"name", "Ana Lopez"}, {"email", "ana@example.com"}, {"password", "correct horse"}};
    ASSERT_EQ(post("/api/auth/signup", ana).status, 200);

    // Someone else, with Ana's address and a password of their own, while her code is valid.
    Reply taken =
        post("/api/auth/signup",
             {{"name", "Mallory"}, {"email", "ANA@example.com"}, {"password", "mallory's password"}});
    // While a sign-up is pending, the password decides: another one is refused with 409, and the
    // same one gets a new code. Without the refusal, the later password could replace the first,
    // and the owner would then verify an account that someone else can open.
    EXPECT_EQ(taken.status, 409);
    EXPECT_NE(taken.error().find("already waiting for its code"), std::string::npos) << taken.raw;
    EXPECT_EQ(mailsTo(dataDir(), "ana@example.com"), 1) << "no mail goes out for the refused sign-up";

    // Ana asking again with her own password gets a new code for the same attempt.
    ASSERT_EQ(post("/api/auth/signup", ana).status, 200);
    // One message for the first sign-up and one for its repeat. The refused one in between added
    // none.
    EXPECT_EQ(mailsTo(dataDir(), "ana@example.com"), 2);
    const Reply verified = post("/api/auth/verify-email",
                                {{"email", "ana@example.com"}, {"code", latestCode("ana@example.com")}});
    ASSERT_EQ(verified.status, 200) << verified.raw;

    EXPECT_EQ(
        post("/api/auth/login", {{"email", "ana@example.com"}, {"password", "mallory's password"}}).status,
        401);
    Reply login = post("/api/auth/login", {{"email", "ana@example.com"}, {"password", "correct horse"}});
    ASSERT_EQ(login.status, 200) << login.raw;
    // The name is checked too, because the refused sign-up must not have changed that either.
    EXPECT_EQ(login.body.at("account").as_object().at("name").as_string(), "Ana Lopez");
}

TEST_F(Accounts, SimultaneousSignUpsForOneAddressLeaveOneAttemptAndOneCode) {
    constexpr int kRacers = 6;
    // Sized before the threads start, so each writes to its own element and the vector never grows
    // under them; no lock is needed.
    std::vector<int> statuses(kRacers);
    std::vector<std::thread> racers;
    for (int i = 0; i < kRacers; ++i) {
        // The index is captured by value because the loop variable changes while the threads run.
        // The rest is captured by reference, which holds because all threads are joined before the
        // test reads or leaves.
        racers.emplace_back([&, i] {
            // Each racer has its own client and so its own connection, which lets the requests
            // overlap. The passwords differ as well, so the losers cannot pass for the same person
            // asking again.
            httplib::Client client("127.0.0.1", service_->port());
            client.set_read_timeout(30, 0);
            auto result = client.Post("/api/auth/signup",
                                      boost::json::serialize(boost::json::object{
                                          {"name", "Racer " + std::to_string(i)},
                                          {"email", "bo@example.com"},
                                          {"password", "password number " + std::to_string(i)}}),
                                      "application/json");
            statuses[static_cast<std::size_t>(i)] = result ? result->status : 0;
        });
    }
    for (auto& racer : racers) racer.join();
    // This has to stop the test on failure: without exactly one 200, the search for the winner
    // below could give a position past the end or the wrong racer.
    ASSERT_EQ(std::count(statuses.begin(), statuses.end(), 200), 1);
    EXPECT_EQ(std::count(statuses.begin(), statuses.end(), 409), kRacers - 1);
    EXPECT_EQ(mailsTo(dataDir(), "bo@example.com"), 1);

    const int winner = static_cast<int>(std::find(statuses.begin(), statuses.end(), 200) - statuses.begin());
    ASSERT_EQ(
        post("/api/auth/verify-email", {{"email", "bo@example.com"}, {"code", latestCode("bo@example.com")}})
            .status,
        200);
    // Only the winner's password may open the account. The five others are failed log-ins for one
    // e-mail, which stays below the limit of ten.
    for (int i = 0; i < kRacers; ++i) {
        EXPECT_EQ(post("/api/auth/login",
                       {{"email", "bo@example.com"}, {"password", "password number " + std::to_string(i)}})
                      .status,
                  i == winner ? 200 : 401)
            << i;
    }
}

TEST_F(Accounts, AnAttemptEndsWithItsCode) {
    ASSERT_EQ(post("/api/auth/signup",
                   {{"name", "Cy Diaz"}, {"email", "cy@example.com"}, {"password", "first password"}})
                  .status,
              200);
    const std::string firstCode = latestCode("cy@example.com");
    // The sign-up and its code keep separate expiry times in two tables, so both are moved into
    // the past. With only one changed, the state would be one that the test does not mean to
    // check.
    sql("UPDATE accounts SET signup_expires_at = 1; UPDATE email_codes SET expires_at = 1;");

    // The code itself is right, so the reply names the expiry and not a wrong code. The log-in
    // below likewise has the right password and is told that the sign-up has ended.
    EXPECT_EQ(post("/api/auth/verify-email", {{"email", "cy@example.com"}, {"code", firstCode}}).error(),
              "That verification code has expired. Ask for a new code.");
    EXPECT_EQ(post("/api/auth/login", {{"email", "cy@example.com"}, {"password", "first password"}}).error(),
              "This sign-up has expired. Create your account again.");
    // A resend does not bring an ended attempt back.
    EXPECT_EQ(post("/api/auth/resend-code", {{"email", "cy@example.com"}}).status, 200);
    // The resend was answered with 200 as for any address, so the unchanged mail count is what
    // shows that nothing was sent.
    EXPECT_EQ(mailsTo(dataDir(), "cy@example.com"), 1);

    // A new sign-up starts a new attempt; the old code never verifies it.
    ASSERT_EQ(post("/api/auth/signup",
                   {{"name", "Cy Diaz"}, {"email", "cy@example.com"}, {"password", "second password"}})
                  .status,
              200);
    // A different password is accepted here, where a pending sign-up would have answered 409: the
    // first attempt no longer holds the address.
    const std::string secondCode = latestCode("cy@example.com");
    // Two random six-digit codes can be equal. In that rare case the old code would rightly verify
    // the account, so the check is left out.
    if (secondCode != firstCode) {
        EXPECT_EQ(post("/api/auth/verify-email", {{"email", "cy@example.com"}, {"code", firstCode}}).status,
                  400);
    }
    EXPECT_EQ(post("/api/auth/verify-email", {{"email", "cy@example.com"}, {"code", secondCode}}).status,
              200);
    // The new attempt brought its own password, and the one from the ended attempt is gone.
    EXPECT_EQ(post("/api/auth/login", {{"email", "cy@example.com"}, {"password", "first password"}}).status,
              401);
    EXPECT_EQ(post("/api/auth/login", {{"email", "cy@example.com"}, {"password", "second password"}}).status,
              200);
}

TEST_F(Accounts, ACodeCountsAsSentOnlyOnceItsMailIsWrittenAndAFailureIsLogged) {
    // The log callback holds shared ownership of the list and the mutex, so they live as long as
    // the service keeps the callback, even after this function has returned.
    auto lines = std::make_shared<std::vector<std::string>>();
    auto linesMutex = std::make_shared<std::mutex>();
    service::ServiceConfig config;
    config.log = [lines, linesMutex](const std::string& line) {
        // Requests can be handled on other threads than the test's, so both the writing and the
        // reading of the lines take this lock.
        std::lock_guard lock(*linesMutex);
        lines->push_back(line);
    };
    startService(config);

    // A file where the mail folder was: no message can be written.
    std::filesystem::remove_all(dataDir() / "mail");
    // The temporary stream closes at the end of the statement, so the file is in place before the
    // first request.
    std::ofstream(dataDir() / "mail") << "not a folder";
    const boost::json::object ana{
        {"name", "Ana Lopez"}, {"email", "ana@example.com"}, {"password", "correct horse"}};
    // Six tries are one more than the five sends allowed. If failures were counted, the last would
    // get 429 instead of 500. The password stays the same, so none is refused as a rival sign-up
    // either.
    for (int i = 0; i < 6; ++i) {
        Reply failed = post("/api/auth/signup", ana);
        EXPECT_EQ(failed.status, 500) << failed.raw;
        EXPECT_EQ(failed.error(),
                  "We could not send your verification code. Please try again in a few minutes.");
    }
    {
        std::lock_guard lock(*linesMutex);
        ASSERT_FALSE(lines->empty());
        for (const auto& line : *lines) {
            EXPECT_NE(
                line.find(
                    "POST /api/auth/signup answered 500: The verification message could not be created"),
                std::string::npos)
                << line;
            // The log line names the request and the cause, but must carry neither the password
            // nor the e-mail.
            EXPECT_EQ(line.find("correct horse"), std::string::npos) << line;
            EXPECT_EQ(line.find("ana@example.com"), std::string::npos) << line;
        }
    }

    // Once the folder is back, the failed attempts have spent none of the five sends.
    std::filesystem::remove(dataDir() / "mail");
    // The folder is put back while the service is running; the next sign-up has to work without a
    // restart.
    std::filesystem::create_directory(dataDir() / "mail");
    ASSERT_EQ(post("/api/auth/signup", ana).status, 200);
    EXPECT_EQ(post("/api/auth/verify-email",
                   {{"email", "ana@example.com"}, {"code", latestCode("ana@example.com")}})
                  .status,
              200);
}

TEST_F(Accounts, HalfWrittenMailIsRemovedAtStart) {
    post("/api/auth/signup",
         {{"name", "Ana Lopez"}, {"email", "ana@example.com"}, {"password", "correct horse"}});
    // The leading dot and the ".part" ending mark a message whose writing did not finish. The
    // content is cut off in the middle of a string, so it would not parse as JSON.
    const auto partial = dataDir() / "mail" / ".1700000000000-00000001-abcd.json.part";
    std::ofstream(partial) << "{\"to\":\"ana@exa";
    // Starting the service again on the same data folder triggers the clean-up. The finished
    // message must survive it, as the count below shows.
    startService({});
    EXPECT_FALSE(std::filesystem::exists(partial));
    EXPECT_EQ(mailsTo(dataDir(), "ana@example.com"), 1);
}

TEST_F(Accounts, EmailsAreCheckedBeforeAnyTableAndTablesStayBounded) {
    // 250 letters and the 12 characters of "@example.com" make 262, which is refused for its
    // length although the form is right.
    const std::string huge = std::string(250, 'a') + "@example.com";
    EXPECT_EQ(
        post("/api/auth/signup", {{"name", "Ana Lopez"}, {"email", huge}, {"password", "correct horse"}})
            .error(),
        "Enter a valid email address.");
    Reply resend = post("/api/auth/resend-code", {{"email", huge}});
    EXPECT_EQ(resend.status, 400);
    EXPECT_EQ(resend.error(), "Enter a valid email address.");
    EXPECT_EQ(post("/api/auth/resend-code", {{"email", "no at sign"}}).status, 400);
    EXPECT_EQ(post("/api/auth/verify-email", {{"email", huge}, {"code", "123456"}}).status, 400);
    // Log-in gives its usual 401 here where the other endpoints give 400, so it does not say what
    // was wrong with the e-mail.
    EXPECT_EQ(post("/api/auth/login", {{"email", huge}, {"password", "correct horse"}}).status, 401);

    // A table keeps at most its cap of keys, the newest ones, and forgets windows that ended.
    service::RateLimiter limiter(3, std::chrono::milliseconds(300), 100);
    // A thousand different keys go into a table that holds a hundred, so older ones must make
    // room.
    for (int i = 0; i < 1000; ++i) limiter.allow("key" + std::to_string(i));
    EXPECT_LE(limiter.size(), 100u);
    // The table is full at this point, yet a new key still gets its three uses: it displaces an
    // old key instead of being turned away.
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(limiter.allow("recent"));
    EXPECT_FALSE(limiter.allow("recent"));
    // Asking whether a key is exhausted uses nothing up, and a refund gives one use back, so
    // exactly one more call is allowed after it.
    EXPECT_TRUE(limiter.exhausted("recent"));
    limiter.refund("recent");
    EXPECT_TRUE(limiter.allow("recent"));
    // 350 ms is longer than the window of 300 ms, so the count starts again. The steps above have
    // to finish within one window for their results to hold.
    std::this_thread::sleep_for(std::chrono::milliseconds(350));
    EXPECT_FALSE(limiter.exhausted("recent"));
    EXPECT_TRUE(limiter.allow("recent"));
}

TEST_F(Accounts, FailedLogInsCountPerAddressAndTheOwnerStillGetsIn) {
    // Ana has signed in from 127.0.0.1 before.
    const Account ana = signedIn("ana@example.com");
    auto attacker = clientFrom(service_->port(), "127.0.0.5");
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(loginStatus(*attacker, ana.email, "guess " + std::to_string(i)), 401);
    // The eleventh try is stopped. The next one has the right password and gets 429 as well, so
    // from this address the limit applies whatever the password is.
    EXPECT_EQ(loginStatus(*attacker, ana.email, "guess 11"), 429);
    EXPECT_EQ(loginStatus(*attacker, ana.email, ana.password), 429);

    // The account's limit was not caused by Ana's usual address: her password still works there.
    EXPECT_EQ(post("/api/auth/login", {{"email", ana.email}, {"password", ana.password}}).status, 200);
    // An address the account has never signed in from waits like the attacker.
    auto stranger = clientFrom(service_->port(), "127.0.0.6");
    EXPECT_EQ(loginStatus(*stranger, ana.email, ana.password), 429);

    // Failures count per address too, across accounts.
    auto scanner = clientFrom(service_->port(), "127.0.0.7");
    // Twenty different e-mails with one failure each keep every account far below its own limit of
    // ten, so the refusal that follows can come only from the count for this address.
    for (int i = 0; i < 20; ++i) {
        EXPECT_EQ(loginStatus(*scanner, "user" + std::to_string(i) + "@example.com", "wrong password"), 401);
    }
    EXPECT_EQ(loginStatus(*scanner, "user99@example.com", "wrong password"), 429);
    EXPECT_EQ(
        post("/api/auth/login", {{"email", "user99@example.com"}, {"password", "wrong password"}}).status,
        401);
}

TEST_F(Accounts, ResendAnswersTakeAsLongForPendingSignUpsAsForUnknownAddresses) {
    // Two pending addresses share the eight resends. Each gets one message from its sign-up and
    // four resends, which makes five, the most allowed; a single address would run into 429
    // halfway.
    for (const char* email : {"p1@example.com", "p2@example.com"}) {
        ASSERT_EQ(
            post("/api/auth/signup", {{"name", "Pending"}, {"email", email}, {"password", "correct horse"}})
                .status,
            200);
    }
    std::vector<double> pending;
    std::vector<double> unknown;
    // Measures the whole round trip as the client sees it, on a clock that does not jump when the
    // system time is set.
    const auto timed = [&](const std::string& email) {
        const auto started = std::chrono::steady_clock::now();
        const Reply reply = post("/api/auth/resend-code", {{"email", email}});
        EXPECT_EQ(reply.status, 200) << reply.raw;
        return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
    };
    // The two kinds take turns, so a slow spell of the machine falls on both. Each unknown address
    // is used once, which keeps it clear of the send limit.
    for (int i = 0; i < 8; ++i) {
        pending.push_back(timed(i % 2 ? "p1@example.com" : "p2@example.com"));
        std::string stranger = std::to_string(i);
        stranger.append("@example.com");
        unknown.push_back(timed(stranger));
    }
    // Makes sure the pending requests really wrote their mail; otherwise the comparison would
    // measure two cases that both do nothing.
    EXPECT_EQ(mailsTo(dataDir(), "p1@example.com"), 5);
    // Takes a copy, so sorting leaves the caller's list alone. With eight values it picks the
    // fifth smallest, and a single slow request does not shift it much.
    const auto median = [](std::vector<double> values) {
        std::sort(values.begin(), values.end());
        return values[values.size() / 2];
    };
    // Dividing the larger by the smaller catches a difference in either direction. Medians of 40
    // and 30 ms give 1.33 and pass, while 50 and 30 ms give 1.67 and fail.
    const double slower = std::max(median(pending), median(unknown));
    const double faster = std::min(median(pending), median(unknown));
    EXPECT_LT(slower / faster, 1.5) << "pending " << median(pending) << " ms, unknown " << median(unknown)
                                    << " ms";
}
