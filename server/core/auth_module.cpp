/*
 * Handles accounts from sign-up to log-out over public routes, keeping accounts, e-mailed codes
 * and sessions in the shared store. A sign-up creates an attempt with a hashed code, verifying
 * that code marks the account verified, and a log-in then trades the password for a session token.
 * An attempt identifier ties a code to the sign-up it was sent for. Slow password hashing runs in
 * a bounded pool outside the store's callbacks, so state read before it is checked again where it
 * matters. Rate limiters keyed by e-mail, address or both stand before the costly steps.
 */
#include "core/auth_module.h"

#include <cstdio>
#include <mutex>

#include "core/identity_module.h"
#include "core/secrets.h"
#include "core/team_text.h"
#include "service/identity_kdf.h"

namespace service {

namespace {

using namespace std::chrono_literals;

// 900,000 ms. The same span is written to the code's row and to the account's sign-up expiry, and
// the texts that say 15 minutes must change with it.
constexpr std::int64_t kCodeLifetimeMs = 15 * 60 * 1000;
// 2,592,000,000 ms, more than a 32-bit integer can hold, so the LL suffix makes the multiplication
// 64-bit.
constexpr std::int64_t kSessionLifetimeMs = 30LL * 24 * 60 * 60 * 1000;
// The fifth wrong code raises the count to 5; the next try, right or wrong, finds the limit
// reached, removes the code and is answered as expired.
constexpr std::int64_t kMaxCodeAttempts = 5;
constexpr std::size_t kMaxPasswordBytes = 1024;
constexpr std::size_t kMaxNameLength = 200;
constexpr std::size_t kHashQueue = 6;
// Every resend answer leaves this long after the request came in, whatever it found.
constexpr auto kResendReplyTime = 100ms;

const char* const kWrongCredentials = "That email or password is incorrect.";
const char* const kInvalidCode = "That verification code is not valid. Check it or ask for a new code.";
const char* const kAccountCreated = "Account created. Enter the six-digit code we sent to your email.";
const char* const kPendingSignup =
    "An account for this email address is already waiting for its code. Enter that code, sign up with the "
    "same password to get a new one, or try again in 15 minutes.";
const char* const kCodeNotSent =
    "We could not send your verification code. Please try again in a few minutes.";
const char* const kTooManyCodes = "Please wait a few minutes before asking for another code.";

// A stored hash to verify against when the e-mail has no account, so that an unknown
// e-mail costs as much time as a wrong password and the two cannot be told apart.
const std::string& decoyHash() {
    // Made on first use and kept for the life of the process. call_once makes concurrent first
    // log-ins wait for one hash. The random password is not kept.
    static std::once_flag once;
    static std::string hash;
    std::call_once(once, [] { hash = hashPassword(randomHex(16)); });
    return hash;
}

// Binding the account and the attempt into the hash means the same six digits give a different
// hash for another account or sign-up. Account 7, attempt "ab" and code "012345" are hashed as
// "7:ab:012345". issueCode and verifyEmail must both use this form.
std::string codeHash(std::int64_t accountId, const std::string& attempt, const std::string& code) {
    return sha256Hex(std::to_string(accountId) + ":" + attempt + ":" + code);
}

// An address's account row as a sign-up sees it.
struct SignupState {
    std::int64_t id = 0;
    bool verified = false;
    std::string passwordHash;
    std::string attempt;  // empty when none is pending
    std::int64_t expiresAt = 0;

    // An attempt ends at the very millisecond of its expiry, as the comparison is strict.
    bool pending(std::int64_t now) const { return !verified && !attempt.empty() && expiresAt > now; }
    // Compares every field; signup relies on this to notice any change to the row while it was
    // hashing. A column that matters to that decision has to be added here and to the query.
    bool operator==(const SignupState&) const = default;
};

// The result's columns are read by position, so the SELECT list and the indexes below must stay in
// step. Column 1 is used only for whether it is null: a set verification time means verified.
std::optional<SignupState> signupState(SqlConnection& db, const std::string& email) {
    const auto row = db.queryOne(
        "SELECT id, verified_at, password_hash, signup_attempt, signup_expires_at FROM accounts WHERE "
        "email_norm = ?",
        {email});
    if (!row) return std::nullopt;
    return SignupState{row->integer(0), !row->isNull(1), row->text(2), row->text(3), row->integer(4)};
}

}  // namespace

// The two limiters with a count of one serve as sets of e-mail and address pairs, asked through
// contains: one remembers sign-in places for 30 days, the other recent failures for a minute.
AuthModule::AuthModule(ServiceContext& context)
    : context_(context),
      hashes_(HashPool::defaultThreads(), kHashQueue),
      loginsByAddress_(200, 60s),
      failuresByAddress_(20, 10min),
      failuresByAccount_(10, 60s),
      failuresByAccountAddress_(1, 60s),
      trustedAddresses_(1, std::chrono::hours(24 * 30)),
      signupsByAddress_(60, 60s),
      codeSendsByEmail_(5, 15min),
      verificationsByEmail_(10, 60s) {}

// No route asks the router for a signed-in caller; logout and me read the bearer token themselves.
// The handlers keep this module's pointer, so the module must outlive the router's use of them.
void AuthModule::registerRoutes(ApiRouter& router) {
    using Access = ApiRouter::Access;
    router.addPublicPrefix("/api/auth/");
    const auto route = [&](const char* method, const char* path,
                           void (AuthModule::*handler)(const httplib::Request&, httplib::Response&)) {
        router.add(method, path, Access::Public,
                   [this, handler](const httplib::Request& req, httplib::Response& res, const RouteContext&) {
                       (this->*handler)(req, res);
                   });
    };
    route("POST", "/api/auth/signup", &AuthModule::signup);
    route("POST", "/api/auth/verify-email", &AuthModule::verifyEmail);
    route("POST", "/api/auth/resend-code", &AuthModule::resendCode);
    route("POST", "/api/auth/login", &AuthModule::login);
    route("POST", "/api/auth/logout", &AuthModule::logout);
    route("GET", "/api/auth/me", &AuthModule::me);
}

// The cheap checks on the input come first, then the limits, then the hashing. The name and e-mail
// are trimmed, but the password is taken exactly as typed, since spaces may be part of it.
void AuthModule::signup(const httplib::Request& req, httplib::Response& res) {
    const auto body = readJsonObject(req);
    const std::string name = trimmed(textField(body, "name"));
    const std::string typedEmail = trimmed(textField(body, "email"));
    const std::string password = textField(body, "password");

    if (utf8Length(name) < 2) throw ApiError(400, "Enter your name.");
    if (utf8Length(name) > kMaxNameLength) throw ApiError(400, "Use a name of at most 200 characters.");
    team_text::requireReadableName(name, "name");
    if (!plausibleEmail(typedEmail)) throw ApiError(400, "Enter a valid email address.");
    if (utf8Length(password) < 8) throw ApiError(400, "Use at least eight characters for your password.");
    if (password.size() > kMaxPasswordBytes)
        throw ApiError(400, "Use a password of at most 1024 characters.");
    if (!signupsByAddress_.allow(req.remote_addr)) {
        throw ApiError(429, "Too many accounts were created from here. Please wait a minute and try again.");
    }
    const std::string email = identity_kdf::normaliseEmail(typedEmail);
    // Only asks whether the allowance is used up. The send is recorded after a successful outcome,
    // so a refused or failed sign-up does not use one up.
    if (codeSendsByEmail_.exhausted(email)) throw ApiError(429, kTooManyCodes);
    hashes_.admitOrRefuse();

    // The address's state is judged, the slow hashing done without the store's lock, and the
    // outcome applied only if nobody changed the address meanwhile; otherwise judged again.
    for (int round = 0; round < 3; ++round) {
        // A snapshot without a lasting hold on the store. It decides what to hash, and the write
        // below compares it with the row as it then stands.
        const auto before = context_.store().read([&](SqlConnection& db) { return signupState(db, email); });
        if (before && before->verified) {
            // A verified account gets the same reply and no change, and costs the same hash, so
            // the reply does not reveal who has an account.
            hashes_.run([&] { return hashPassword(password); });
            // Counted although no mail goes out; otherwise repeated sign-ups would run into the
            // limit for new addresses and not for verified ones, which would tell them apart.
            codeSendsByEmail_.record(email);
            return sendJson(res, 200, boost::json::object{{"message", kAccountCreated}});
        }
        // False for a new address and for an attempt that has run out. In the second case a
        // newcomer may take over the unverified row with a new password.
        const bool pending = before && before->pending(nowMs());
        std::string passwordHash;
        if (pending) {
            // Only whoever started the attempt (knows its password) may renew it; anyone else
            // would get a code sent for a password they did not choose.
            if (!hashes_.run([&] { return verifyPassword(before->passwordHash, password); }))
                throw ApiError(409, kPendingSignup);
            // The stored hash is kept, since the password just proved to match it.
            passwordHash = before->passwordHash;
        } else {
            passwordHash = hashes_.run([&] { return hashPassword(password); });
        }
        // The callback gives false when the row changed and true once the code has been issued. If
        // issuing throws, the exception passes through and the send is not recorded.
        const bool applied = context_.store().write([&](SqlConnection& db) {
            const auto now = nowMs();
            // Two sign-ups for a new address may both read no row. The first inserts one; the
            // second then finds a row where it expected none, gives up this round, and in the next
            // meets a pending attempt whose password it must match.
            if (signupState(db, email) != before) return false;
            std::int64_t accountId = 0;
            // A renewal keeps its attempt identifier. A fresh one replaces an expired attempt, so
            // that a code sent for the old one no longer fits.
            const std::string attempt = pending ? before->attempt : randomHex(16);
            if (!before) {
                db.exec(
                    "INSERT INTO accounts(email_norm, name, password_hash, created_at, signup_attempt, "
                    "signup_expires_at) VALUES(?, ?, ?, ?, ?, ?)",
                    {email, name, passwordHash, now, attempt, now + kCodeLifetimeMs});
                accountId = db.lastInsertId();
            } else {
                accountId = before->id;
                // The sign-up expiry is not set here, because issueCode writes it for new and
                // existing rows alike.
                db.exec("UPDATE accounts SET name = ?, password_hash = ?, signup_attempt = ? WHERE id = ?",
                        {name, passwordHash, attempt, accountId});
            }
            issueCode(db, accountId, attempt, email, now);
            return true;
        });
        if (applied) {
            codeSendsByEmail_.record(email);
            return sendJson(res, 200, boost::json::object{{"message", kAccountCreated}});
        }
    }
    // Someone else keeps changing this address's sign-up right now.
    throw ApiError(409, kPendingSignup);
}

// Must run inside a store write, with the account row already present. It replaces the account's
// earlier code, so only the newest mail works, and moves the expiry of both the code and the
// attempt. The code itself goes to the mail and only its hash to the store.
void AuthModule::issueCode(SqlConnection& db, std::int64_t accountId, const std::string& attempt,
                           const std::string& email, std::int64_t now) {
    char code[8];
    // Leading zeros are kept: 42 becomes "000042". Six digits and the closing null fit the
    // eight-byte buffer.
    std::snprintf(code, sizeof code, "%06u", randomBelow(1000000));
    // One row per account: a conflict overwrites the old code and sets the wrong-try count back to
    // 0.
    db.exec(
        "INSERT INTO email_codes(account_id, code_hash, expires_at, attempts, sent_at, attempt) "
        "VALUES(?, ?, ?, 0, ?, ?) "
        "ON CONFLICT(account_id) DO UPDATE SET code_hash = excluded.code_hash, expires_at = "
        "excluded.expires_at, "
        "attempts = 0, sent_at = excluded.sent_at, attempt = excluded.attempt",
        {accountId, codeHash(accountId, attempt, code), now + kCodeLifetimeMs, now, attempt});
    // Keeps the attempt alive as long as its newest code; verifyEmail checks both times.
    db.exec("UPDATE accounts SET signup_expires_at = ? WHERE id = ?", {now + kCodeLifetimeMs, accountId});
    try {
        context_.mail().send(
            email, "Your Brelt verification code",
            std::string("Your Brelt verification code is ") + code + ". It expires in 15 minutes.", code);
    } catch (const std::exception& error) {
        // The caller sees the general sentence; the mail error's own text travels separately in
        // the exception.
        throw ApiError(500, kCodeNotSent, error.what());
    }
}

// Works in one store write, so reading the code, counting a wrong try and using the code up belong
// together. A new code from resendCode starts a new count, while the limiter per e-mail goes on
// across codes.
void AuthModule::verifyEmail(const httplib::Request& req, httplib::Response& res) {
    const auto body = readJsonObject(req);
    const std::string email = identity_kdf::normaliseEmail(textField(body, "email"));
    const std::string code = trimmed(textField(body, "code"));
    // Answered with the same words as a wrong code.
    if (!plausibleEmail(email)) throw ApiError(400, kInvalidCode);
    if (!verificationsByEmail_.allow(email)) {
        throw ApiError(429, "Too many verification attempts. Please wait a minute and try again.");
    }

    enum class Outcome { Invalid, Expired, Verified };
    // Without the manual beta setting, verifying the e-mail also grants access; with it, access
    // waits for grantBeta.
    const bool admit = !context_.config().manualBeta;
    bool admitted = false;
    // Results come back as values and become errors only after the callback has ended, so that its
    // deletes and its count of wrong tries are part of a write that finished normally.
    const Outcome outcome = context_.store().write([&](SqlConnection& db) {
        const auto row = db.queryOne(
            "SELECT a.id, a.verified_at, a.beta_access, c.code_hash, c.expires_at, c.attempts, "
            "a.signup_attempt, "
            "c.attempt, a.signup_expires_at "
            "FROM accounts a JOIN email_codes c ON c.account_id = a.id WHERE a.email_norm = ?",
            {email});
        // An unknown e-mail, an account without a code and one already verified all look the same
        // to the caller.
        if (!row || !row->isNull(1)) return Outcome::Invalid;
        const std::int64_t accountId = row->integer(0);
        const std::string attempt = row->text(6);
        // A code verifies only the attempt it was sent for.
        if (attempt.empty() || row->text(7) != attempt) {
            db.exec("DELETE FROM email_codes WHERE account_id = ?", {accountId});
            return Outcome::Invalid;
        }
        const std::int64_t now = nowMs();
        // Both expiries are checked, and the number of tries before the code is compared, so a
        // right code after five wrong ones is refused too.
        if (row->integer(4) < now || row->integer(8) < now || row->integer(5) >= kMaxCodeAttempts) {
            db.exec("DELETE FROM email_codes WHERE account_id = ?", {accountId});
            return Outcome::Expired;
        }
        // The comparison takes the same time wherever the hashes differ, so timing gives no hint
        // of how much matched.
        if (!constantTimeEquals(codeHash(accountId, attempt, code), row->text(3))) {
            db.exec("UPDATE email_codes SET attempts = attempts + 1 WHERE account_id = ?", {accountId});
            return Outcome::Invalid;
        }
        // A code works once; sending it again finds no row and gets the invalid answer.
        db.exec("DELETE FROM email_codes WHERE account_id = ?", {accountId});
        // MAX keeps access granted before verification: with the manual setting on, a stored 1 and
        // a new 0 stay 1. Clearing the attempt and its expiry ends the sign-up.
        db.exec(
            "UPDATE accounts SET verified_at = ?, beta_access = MAX(beta_access, ?), signup_attempt = NULL, "
            "signup_expires_at = NULL WHERE id = ?",
            {now, std::int64_t{admit ? 1 : 0}, accountId});
        // The row was read before the update, so this combines the old flag with the new grant to
        // match what was just stored.
        admitted = admit || row->integer(2) != 0;
        return Outcome::Verified;
    });
    switch (outcome) {
        case Outcome::Invalid:
            throw ApiError(400, kInvalidCode);
        case Outcome::Expired:
            throw ApiError(400, "That verification code has expired. Ask for a new code.");
        case Outcome::Verified:
            break;
    }
    sendJson(
        res, 200,
        boost::json::object{
            {"message", admitted ? "Email verified. You can now log in."
                                 : "Email verified. You can log in once beta access has been approved."}});
}

void AuthModule::resendCode(const httplib::Request& req, httplib::Response& res) {
    // Taken before the body is read, so that parsing and the store's work fall within the fixed
    // reply time instead of adding to it.
    const auto started = std::chrono::steady_clock::now();
    const auto body = readJsonObject(req);
    const std::string email = identity_kdf::normaliseEmail(textField(body, "email"));
    if (!plausibleEmail(email)) throw ApiError(400, "Enter a valid email address.");
    // Throttled before the look-up, and answered alike for every e-mail, so the reply never
    // tells whether an account exists; it also leaves at the same moment either way.
    if (!codeSendsByEmail_.allow(email)) throw ApiError(429, kTooManyCodes);
    // Set before the store is touched, so the short path without mail and the longer one with it
    // aim at the same moment.
    deferReplyUntil(started + kResendReplyTime);
    try {
        context_.store().write([&](SqlConnection& db) {
            const auto state = signupState(db, email);
            // The clock is read inside the write, so time spent waiting for the store counts
            // against the attempt's expiry.
            const auto now = nowMs();
            // An attempt that has expired stays expired: its owner signs up again.
            if (state && state->pending(now)) issueCode(db, state->id, state->attempt, email, now);
        });
    } catch (...) {
        // Gives back the send taken by allow above, so a failing mail server does not use up the
        // user's allowance. The error still goes on to the caller.
        codeSendsByEmail_.refund(email);
        throw;
    }
    // Sent also when there was nothing to renew, in the same words.
    sendJson(res, 200, boost::json::object{{"message", "A new code has been sent."}});
}

// Order matters here: limits first, then the look-up, then one hashing turn, then the account's
// state, and the session last. Limits that count failures are only asked at the start and recorded
// after a wrong password, so correct sign-ins do not add to them.
void AuthModule::login(const httplib::Request& req, httplib::Response& res) {
    const auto body = readJsonObject(req);
    const std::string email = identity_kdf::normaliseEmail(textField(body, "email"));
    const std::string password = textField(body, "password");
    // Answered like a wrong password, but before any hashing and without recording a failure. The
    // length bound keeps huge inputs away from the hash.
    if (!plausibleEmail(email) || password.empty() || password.size() > kMaxPasswordBytes)
        throw ApiError(401, kWrongCredentials);

    // Failures count per address and per account. An account under attack refuses every
    // address that took part, and every address it has never signed in from; its owner, from
    // an address that signed in before and has not failed since, still gets in.
    const std::string& address = req.remote_addr;
    // The line break separates the two parts, so the joined key stays unambiguous.
    const std::string pair = email + "\n" + address;
    if (failuresByAddress_.exhausted(address)) {
        throw ApiError(429,
                       "Too many failed sign-ins came from here. Please wait a few minutes and try again.");
    }
    // After ten failures within a minute, an owner signing in from a remembered address passes
    // this check. One failure from that same address in the last minute closes the way there as
    // well.
    if (failuresByAccount_.exhausted(email) &&
        (!trustedAddresses_.contains(pair) || failuresByAccountAddress_.contains(pair))) {
        throw ApiError(429, "Too many sign-in attempts. Please wait a minute and try again.");
    }
    // Unlike the failure limits, this one counts every attempt that gets this far, right or wrong.
    if (!loginsByAddress_.allow(address)) {
        throw ApiError(429, "Too many sign-in attempts. Please wait a minute and try again.");
    }
    // A flood is turned away before it costs a look-up.
    hashes_.admitOrRefuse();

    const auto account = context_.store().read([&](SqlConnection& db) {
        return db.queryOne(
            "SELECT id, name, password_hash, verified_at, beta_access, signup_expires_at FROM accounts "
            "WHERE email_norm = ?",
            {email});
    });
    // Needs both a verified e-mail and beta access. It is worked out before hashing because the
    // hashing turn uses it to decide whether a token is derived.
    const bool admitted = account && !account->isNull(3) && account->integer(4) != 0;
    // Both hashes in one turn of the pool: a correct password is never refused half-way.
    struct Outcome {
        bool matches = false;
        std::string collaborationToken;
    };
    const Outcome outcome = hashes_.run([&] {
        Outcome result;
        // Without an account the comma expression still does a full verification, throws its
        // result away and yields false, so even a match with the decoy could not sign anyone in.
        result.matches = account ? verifyPassword(account->text(2), password)
                                 : (verifyPassword(decoyHash(), password), false);
        // The password is at hand only during this request, so the token must be derived now. The
        // second derivation is skipped when no session will follow, leaving the token empty.
        if (result.matches && admitted)
            result.collaborationToken = identity_kdf::derivePersonalToken(email, password);
        return result;
    });
    // From here on the account exists, since a missing one cannot match; the uses of account below
    // depend on this.
    if (!outcome.matches) {
        failuresByAddress_.record(address);
        failuresByAccount_.record(email);
        failuresByAccountAddress_.record(pair);
        throw ApiError(401, kWrongCredentials);
    }
    // The account's state is told only after the right password, so a stranger trying e-mails
    // learns nothing from these answers. An expired sign-up gets its own sentence because
    // resendCode will not renew it.
    if (account->isNull(3)) {
        if (account->integer(5) <= nowMs())
            throw ApiError(403, "This sign-up has expired. Create your account again.");
        throw ApiError(403, "Verify your email before logging in.");
    }
    if (!admitted) throw ApiError(403, "This account has not been given beta access yet.");
    // Remembered only after a complete success; a right password on an unverified or unadmitted
    // account does not make the address familiar.
    trustedAddresses_.record(pair);

    const std::int64_t accountId = account->integer(0);
    // The client gets the token itself while the store keeps only its SHA-256, so the sessions
    // table does not contain usable tokens. It cannot be shown again later.
    const std::string sessionToken = randomHex(32);
    const std::int64_t now = nowMs();
    // Binding the collaboration token, clearing old sessions and adding the new one share one
    // write, and the reply follows it. If any of them throws, no session token is sent.
    context_.store().write([&](SqlConnection& db) {
        IdentityModule::bindCollaborationToken(db, accountId, outcome.collaborationToken);
        // Ended sessions are of no further use; each log-in clears its account's.
        db.exec("DELETE FROM sessions WHERE account_id = ? AND (expires_at <= ? OR revoked_at IS NOT NULL)",
                {accountId, now});
        // The session has a fixed end 30 days from now; me does not extend it.
        db.exec("INSERT INTO sessions(token_hash, account_id, created_at, expires_at) VALUES(?, ?, ?, ?)",
                {sha256Hex(sessionToken), accountId, now, now + kSessionLifetimeMs});
    });
    sendJson(res, 200,
             boost::json::object{
                 {"token", sessionToken},
                 {"account", {{"name", account->text(1)}, {"email", email}, {"betaAccess", true}}}});
}

// Answers success for a missing, unknown or already revoked token too, so repeating a log-out does
// no harm. Other sessions of the account stay open.
void AuthModule::logout(const httplib::Request& req, httplib::Response& res) {
    const std::string token = bearerToken(req);
    if (!token.empty()) {
        context_.store().write([&](SqlConnection& db) {
            // The condition on revoked_at keeps the time of the first log-out. The row itself
            // remains until a later log-in of the same account clears it.
            db.exec("UPDATE sessions SET revoked_at = ? WHERE token_hash = ? AND revoked_at IS NULL",
                    {nowMs(), sha256Hex(token)});
        });
    }
    sendJson(res, 200, boost::json::object{});
}

void AuthModule::me(const httplib::Request& req, httplib::Response& res) {
    const std::string token = bearerToken(req);
    if (token.empty()) throw ApiError(401, "Sign in to continue.");
    // The token is hashed to find its row. Unknown, revoked and expired sessions all give no row,
    // and so the same 401.
    const auto account = context_.store().read([&](SqlConnection& db) {
        return db.queryOne(
            "SELECT a.name, a.email_norm, a.verified_at, a.beta_access FROM sessions s "
            "JOIN accounts a ON a.id = s.account_id "
            "WHERE s.token_hash = ? AND s.revoked_at IS NULL AND s.expires_at > ?",
            {sha256Hex(token), nowMs()});
    });
    if (!account) throw ApiError(401, "Your session has ended. Please sign in again.");
    // Read from the account each time, so access granted or withdrawn after the log-in shows in
    // the next answer without a new session.
    const bool admitted = !account->isNull(2) && account->integer(3) != 0;
    sendJson(res, 200,
             boost::json::object{
                 {"account",
                  {{"name", account->text(0)}, {"email", account->text(1)}, {"betaAccess", admitted}}}});
}

// The e-mail is normalised as at sign-up, so differently typed forms find the same row. False
// means no account has that address; nothing is stored for a later sign-up. Granting before
// verification is allowed: login still asks for the verified e-mail, and verifyEmail keeps the
// flag.
bool grantBeta(Store& store, const std::string& email) {
    const std::string key = identity_kdf::normaliseEmail(email);
    return store.write([&](SqlConnection& db) {
        return db.exec("UPDATE accounts SET beta_access = 1 WHERE email_norm = ?", {key}) > 0;
    });
}

}  // namespace service
