#include "core/auth_module.h"

#include <cstdio>
#include <mutex>

#include "core/identity_module.h"
#include "core/secrets.h"
#include "service/identity_kdf.h"

namespace service {

namespace {

using namespace std::chrono_literals;

constexpr std::int64_t kCodeLifetimeMs = 15 * 60 * 1000;
constexpr std::int64_t kSessionLifetimeMs = 30LL * 24 * 60 * 60 * 1000;
constexpr std::int64_t kMaxCodeAttempts = 5;
constexpr std::size_t kMaxPasswordBytes = 1024;
constexpr std::size_t kMaxNameLength = 200;
constexpr std::size_t kMaxEmailBytes = 254;

const char* const kWrongCredentials = "That email or password is incorrect.";
const char* const kInvalidCode = "That verification code is not valid. Check it or ask for a new code.";

class HashSlot {
public:
    explicit HashSlot(std::counting_semaphore<64>& slots) : slots_(slots) { slots_.acquire(); }
    ~HashSlot() { slots_.release(); }

private:
    std::counting_semaphore<64>& slots_;
};

bool plausibleEmail(const std::string& email) {
    if (email.size() > kMaxEmailBytes) return false;
    const auto at = email.find('@');
    if (at == std::string::npos || at == 0 || at + 1 >= email.size()) return false;
    if (email.find('@', at + 1) != std::string::npos) return false;
    // ASCII only: the app lower-cases e-mails with full Unicode rules and the account key
    // with ASCII rules, so an address with other letters could be created but never found
    // again at log-in.
    for (unsigned char c : email) {
        if (c <= 0x20 || c >= 0x7F) return false;
    }
    return true;
}

// A stored hash to verify against when the e-mail has no account, so that an unknown
// e-mail costs as much time as a wrong password and the two cannot be told apart.
const std::string& decoyHash() {
    static std::once_flag once;
    static std::string hash;
    std::call_once(once, [] { hash = hashPassword(randomHex(16)); });
    return hash;
}

std::string codeHash(std::int64_t accountId, const std::string& code) {
    return sha256Hex(std::to_string(accountId) + ":" + code);
}

}  // namespace

AuthModule::AuthModule(ServiceContext& context)
    : context_(context),
      loginsByEmail_(10, 60s),
      loginsByAddress_(200, 60s),
      signupsByAddress_(60, 60s),
      codeSendsByEmail_(5, 15min),
      verificationsByEmail_(10, 60s) {}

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

void AuthModule::signup(const httplib::Request& req, httplib::Response& res) {
    const auto body = readJsonObject(req);
    const std::string name = trimmed(textField(body, "name"));
    const std::string typedEmail = trimmed(textField(body, "email"));
    const std::string password = textField(body, "password");

    if (utf8Length(name) < 2) throw ApiError(400, "Enter your name.");
    if (utf8Length(name) > kMaxNameLength) throw ApiError(400, "Use a name of at most 200 characters.");
    if (!plausibleEmail(typedEmail)) throw ApiError(400, "Enter a valid email address.");
    if (utf8Length(password) < 8) throw ApiError(400, "Use at least eight characters for your password.");
    if (password.size() > kMaxPasswordBytes)
        throw ApiError(400, "Use a password of at most 1024 characters.");
    if (!signupsByAddress_.allow(req.remote_addr)) {
        throw ApiError(429, "Too many accounts were created from here. Please wait a minute and try again.");
    }

    const std::string email = identity_kdf::normaliseEmail(typedEmail);
    std::string passwordHash;
    {
        HashSlot slot(hashSlots_);
        passwordHash = hashPassword(password);
    }
    // An e-mail that already has a verified account gets the same reply and no change, so the
    // reply does not reveal who has an account. An unverified one is taken over by the newest
    // sign-up: only whoever reads the mailbox can finish it with the code.
    const std::int64_t pendingAccount = context_.store().write([&](SqlConnection& db) -> std::int64_t {
        const auto existing =
            db.queryOne("SELECT id, verified_at FROM accounts WHERE email_norm = ?", {email});
        if (!existing) {
            db.exec("INSERT INTO accounts(email_norm, name, password_hash, created_at) VALUES(?, ?, ?, ?)",
                    {email, name, passwordHash, nowMs()});
            return db.lastInsertId();
        }
        if (!existing->isNull(1)) return 0;
        db.exec("UPDATE accounts SET name = ?, password_hash = ? WHERE id = ?",
                {name, passwordHash, existing->integer(0)});
        return existing->integer(0);
    });
    if (pendingAccount != 0 && codeSendsByEmail_.allow(email)) issueCode(pendingAccount, email);
    sendJson(
        res, 200,
        boost::json::object{{"message", "Account created. Enter the six-digit code we sent to your email."}});
}

void AuthModule::issueCode(std::int64_t accountId, const std::string& email) {
    char code[8];
    std::snprintf(code, sizeof code, "%06u", randomBelow(1000000));
    const std::int64_t now = nowMs();
    context_.store().write([&](SqlConnection& db) {
        db.exec(
            "INSERT INTO email_codes(account_id, code_hash, expires_at, attempts, sent_at) VALUES(?, ?, ?, "
            "0, ?) "
            "ON CONFLICT(account_id) DO UPDATE SET code_hash = excluded.code_hash, "
            "expires_at = excluded.expires_at, attempts = 0, sent_at = excluded.sent_at",
            {accountId, codeHash(accountId, code), now + kCodeLifetimeMs, now});
    });
    context_.mail().send(
        email, "Your Brelt verification code",
        std::string("Your Brelt verification code is ") + code + ". It expires in 15 minutes.", code);
}

void AuthModule::verifyEmail(const httplib::Request& req, httplib::Response& res) {
    const auto body = readJsonObject(req);
    const std::string email = identity_kdf::normaliseEmail(textField(body, "email"));
    const std::string code = trimmed(textField(body, "code"));
    if (!verificationsByEmail_.allow(email)) {
        throw ApiError(429, "Too many verification attempts. Please wait a minute and try again.");
    }

    enum class Outcome { Invalid, Expired, Verified };
    const bool admit = !context_.config().manualBeta;
    bool admitted = false;
    const Outcome outcome = context_.store().write([&](SqlConnection& db) {
        const auto row = db.queryOne(
            "SELECT a.id, a.verified_at, a.beta_access, c.code_hash, c.expires_at, c.attempts "
            "FROM accounts a JOIN email_codes c ON c.account_id = a.id WHERE a.email_norm = ?",
            {email});
        if (!row || !row->isNull(1)) return Outcome::Invalid;
        const std::int64_t accountId = row->integer(0);
        if (row->integer(4) < nowMs() || row->integer(5) >= kMaxCodeAttempts) {
            db.exec("DELETE FROM email_codes WHERE account_id = ?", {accountId});
            return Outcome::Expired;
        }
        if (!constantTimeEquals(codeHash(accountId, code), row->text(3))) {
            db.exec("UPDATE email_codes SET attempts = attempts + 1 WHERE account_id = ?", {accountId});
            return Outcome::Invalid;
        }
        db.exec("DELETE FROM email_codes WHERE account_id = ?", {accountId});
        db.exec("UPDATE accounts SET verified_at = ?, beta_access = MAX(beta_access, ?) WHERE id = ?",
                {nowMs(), std::int64_t{admit ? 1 : 0}, accountId});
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
    const auto body = readJsonObject(req);
    const std::string email = identity_kdf::normaliseEmail(textField(body, "email"));
    if (email.empty()) throw ApiError(400, "Enter a valid email address.");
    // Throttled before the look-up, and answered alike for every e-mail, so the reply never
    // tells whether an account exists.
    if (!codeSendsByEmail_.allow(email)) {
        throw ApiError(429, "Please wait a few minutes before asking for another code.");
    }
    const auto pending = context_.store().read([&](SqlConnection& db) {
        return db.queryOne("SELECT id FROM accounts WHERE email_norm = ? AND verified_at IS NULL", {email});
    });
    if (pending) issueCode(pending->integer(0), email);
    sendJson(res, 200, boost::json::object{{"message", "A new code has been sent."}});
}

void AuthModule::login(const httplib::Request& req, httplib::Response& res) {
    const auto body = readJsonObject(req);
    const std::string email = identity_kdf::normaliseEmail(textField(body, "email"));
    const std::string password = textField(body, "password");
    if (!loginsByEmail_.allow(email) || !loginsByAddress_.allow(req.remote_addr)) {
        throw ApiError(429, "Too many sign-in attempts. Please wait a minute and try again.");
    }
    if (email.empty() || password.empty() || password.size() > kMaxPasswordBytes)
        throw ApiError(401, kWrongCredentials);

    const auto account = context_.store().read([&](SqlConnection& db) {
        return db.queryOne(
            "SELECT id, name, password_hash, verified_at, beta_access FROM accounts WHERE email_norm = ?",
            {email});
    });
    bool passwordMatches = false;
    {
        HashSlot slot(hashSlots_);
        passwordMatches = account ? verifyPassword(account->text(2), password)
                                  : (verifyPassword(decoyHash(), password), false);
    }
    if (!passwordMatches) throw ApiError(401, kWrongCredentials);
    if (account->isNull(3)) throw ApiError(403, "Verify your email before logging in.");
    if (account->integer(4) == 0) throw ApiError(403, "This account has not been given beta access yet.");

    const std::int64_t accountId = account->integer(0);
    std::string collaborationToken;
    {
        HashSlot slot(hashSlots_);
        collaborationToken = identity_kdf::derivePersonalToken(email, password);
    }
    const std::string sessionToken = randomHex(32);
    const std::int64_t now = nowMs();
    context_.store().write([&](SqlConnection& db) {
        IdentityModule::bindCollaborationToken(db, accountId, collaborationToken);
        // Ended sessions are of no further use; each log-in clears its account's.
        db.exec("DELETE FROM sessions WHERE account_id = ? AND (expires_at <= ? OR revoked_at IS NOT NULL)",
                {accountId, now});
        db.exec("INSERT INTO sessions(token_hash, account_id, created_at, expires_at) VALUES(?, ?, ?, ?)",
                {sha256Hex(sessionToken), accountId, now, now + kSessionLifetimeMs});
    });
    sendJson(res, 200,
             boost::json::object{
                 {"token", sessionToken},
                 {"account", {{"name", account->text(1)}, {"email", email}, {"betaAccess", true}}}});
}

void AuthModule::logout(const httplib::Request& req, httplib::Response& res) {
    const std::string token = bearerToken(req);
    if (!token.empty()) {
        context_.store().write([&](SqlConnection& db) {
            db.exec("UPDATE sessions SET revoked_at = ? WHERE token_hash = ? AND revoked_at IS NULL",
                    {nowMs(), sha256Hex(token)});
        });
    }
    sendJson(res, 200, boost::json::object{});
}

void AuthModule::me(const httplib::Request& req, httplib::Response& res) {
    const std::string token = bearerToken(req);
    if (token.empty()) throw ApiError(401, "Sign in to continue.");
    const auto account = context_.store().read([&](SqlConnection& db) {
        return db.queryOne(
            "SELECT a.name, a.email_norm, a.verified_at, a.beta_access FROM sessions s "
            "JOIN accounts a ON a.id = s.account_id "
            "WHERE s.token_hash = ? AND s.revoked_at IS NULL AND s.expires_at > ?",
            {sha256Hex(token), nowMs()});
    });
    if (!account) throw ApiError(401, "Your session has ended. Please sign in again.");
    const bool admitted = !account->isNull(2) && account->integer(3) != 0;
    sendJson(res, 200,
             boost::json::object{
                 {"account",
                  {{"name", account->text(0)}, {"email", account->text(1)}, {"betaAccess", admitted}}}});
}

bool grantBeta(Store& store, const std::string& email) {
    const std::string key = identity_kdf::normaliseEmail(email);
    return store.write([&](SqlConnection& db) {
        return db.exec("UPDATE accounts SET beta_access = 1 WHERE email_norm = ?", {key}) > 0;
    });
}

}  // namespace service
