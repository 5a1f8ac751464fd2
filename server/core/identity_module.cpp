/*
 * Proves a collaboration caller by matching the hash of the presented token against the one stored
 * for the account, and registers that account's personal code. bindCollaborationToken stores the
 * hash and authenticate looks it up, so a caller gets through only after a binding. The resulting
 * Caller carries the normalised e-mail and the plain token, which registerNetworkProfile compares
 * with what the request body repeats. A rebinding keeps the replaced hash, and a later
 * registration uses it up to report the rotation.
 */
#include "core/identity_module.h"

#include "core/secrets.h"
#include "core/team_text.h"
#include "service/identity_kdf.h"

namespace service {

namespace {

const char* const kReconnect = "Sign in again to reconnect Brelt.";
constexpr std::size_t kMaxDisplayName = 200;

// "QDU-", a name part of 1 to 5 characters A-Z or 0-9, "-", then 8 code-alphabet characters.
bool splitPersonalCode(const std::string& code, std::string& suffix) {
    // Splits at the first dash after the prefix: in "QDU-ANN-" plus eight characters the prefix
    // takes 4, the dash is at 7 and the name part is 3 long. The suffix is filled in before it is
    // checked, so use it only when the result is true.
    const std::string_view prefix = identity_kdf::kCodePrefix;
    if (code.rfind(prefix, 0) != 0) return false;
    const auto dash = code.find('-', prefix.size());
    if (dash == std::string::npos) return false;
    const std::size_t nameLength = dash - prefix.size();
    if (nameLength < 1 || nameLength > 5) return false;
    for (std::size_t i = prefix.size(); i < dash; ++i) {
        const char c = code[i];
        if (!((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))) return false;
    }
    // Everything after that dash counts as the suffix, so extra characters or a further group make
    // the length differ from 8 and the code is refused.
    suffix = code.substr(dash + 1);
    if (suffix.size() != 8) return false;
    return suffix.find_first_not_of(identity_kdf::kCodeAlphabet) == std::string::npos;
}

}  // namespace

Caller IdentityModule::authenticate(const httplib::Request& req) {
    const std::string email = identity_kdf::normaliseEmail(req.get_header_value("X-Brelt-Email"));
    const std::string token = req.get_header_value("X-Brelt-Token");
    // An implausible address, an absent token, an unknown account and a wrong token all end in the
    // same 401 sentence, so the reply does not tell which check failed.
    if (!plausibleEmail(email) || token.empty()) throw ApiError(401, kReconnect);
    // The token comes from the password and never changes, so it counts only while the account
    // holds a live session: after its last log-out, the collaboration side is closed too.
    const auto row = context_.store().read([&](SqlConnection& db) {
        // EXISTS asks only whether some live session is left, so several sessions on one account
        // still give one row. The columns are read by position below: id, name, token hash.
        return db.queryOne(
            "SELECT a.id, a.name, c.token_hash FROM accounts a JOIN collab_credentials c ON c.account_id = "
            "a.id "
            "WHERE a.email_norm = ? AND a.verified_at IS NOT NULL AND a.beta_access = 1 AND EXISTS("
            "SELECT 1 FROM sessions s WHERE s.account_id = a.id AND s.revoked_at IS NULL AND s.expires_at > "
            "?)",
            {email, nowMs()});
    });
    // Only the token bound at the latest log-in counts; an earlier one is no credential.
    if (!row || !constantTimeEquals(sha256Hex(token), row->text(2))) throw ApiError(401, kReconnect);
    // The plain token travels on in the Caller because the store holds only its hash, and later
    // checks compare it with the token repeated in the request.
    return Caller{row->integer(0), email, row->text(1), token};
}

void IdentityModule::bindCollaborationToken(SqlConnection& db, std::int64_t accountId,
                                            const std::string& token) {
    const std::string hash = sha256Hex(token);
    // Three cases: no row inserts one, a different hash replaces it, and the same hash changes
    // nothing, so logging in again with an unchanged token keeps the remembered previous hash and
    // bound_at.
    const auto current =
        db.queryOne("SELECT token_hash FROM collab_credentials WHERE account_id = ?", {accountId});
    if (!current) {
        db.exec("INSERT INTO collab_credentials(account_id, token_hash, bound_at) VALUES(?, ?, ?)",
                {accountId, hash, nowMs()});
    } else if (current->text(0) != hash) {
        // Only one step back is kept: after tokens A, B and C in turn, the row holds C as current
        // and B as previous, and A is forgotten.
        db.exec(
            "UPDATE collab_credentials SET token_hash = ?, previous_token_hash = ?, bound_at = ? WHERE "
            "account_id = ?",
            {hash, current->text(0), nowMs(), accountId});
    }
}

void IdentityModule::registerRoutes(ApiRouter& router) {
    router.add("POST", "/api/network-profile", ApiRouter::Access::Collaboration,
               [this](const httplib::Request& req, httplib::Response& res, const RouteContext& route) {
                   registerNetworkProfile(req, res, route.requireCaller());
               });
}

void IdentityModule::registerNetworkProfile(const httplib::Request& req, httplib::Response& res,
                                            const Caller& caller) {
    const auto body = readJsonObject(req);
    const std::string code = trimmed(textField(body, "code"));
    const std::string token = textField(body, "token");
    const std::string previousToken = textField(body, "previousToken");
    std::string name = trimmed(textField(body, "name"));
    const std::string email = identity_kdf::normaliseEmail(textField(body, "email"));

    // Both sides are normalised, so a different spelling of the same address that normalises alike
    // is accepted.
    if (email != caller.email)
        throw ApiError(403, "The network profile can only be registered for your own account.");
    if (!constantTimeEquals(token, caller.token))
        throw ApiError(403, "The personal token does not match this account.");
    std::string suffix;
    if (!splitPersonalCode(code, suffix))
        throw ApiError(400, "That personal code is not in the expected form.");
    // The suffix is recomputed from the authenticated e-mail, not taken from the body. The name
    // part is checked for form only.
    if (suffix != identity_kdf::personalCodeSuffix(caller.email)) {
        throw ApiError(403, "That personal code does not belong to this account.");
    }
    if (utf8Length(name) > kMaxDisplayName)
        throw ApiError(400, "Use a display name of at most 200 characters.");
    team_text::requireReadableName(name, "display name");
    // Filled in after the checks, so an account name used as the fallback is not held to the rules
    // for a submitted display name.
    if (name.empty()) name = caller.name;

    enum class Outcome { Registered, Taken };
    bool rotated = false;
    // The holder lookup and the upsert share one write call. A taken code comes back as a value,
    // and the 409 is thrown only once that call has returned.
    const Outcome outcome = context_.store().write([&](SqlConnection& db) {
        const auto holder = db.queryOne("SELECT account_id FROM network_profiles WHERE code = ?", {code});
        if (holder && holder->integer(0) != caller.accountId) return Outcome::Taken;
        // The conflict is on account_id, so an account keeps a single profile and a new code
        // replaces its old one.
        db.exec(
            "INSERT INTO network_profiles(account_id, code, display_name, updated_at) VALUES(?, ?, ?, ?) "
            "ON CONFLICT(account_id) DO UPDATE SET code = excluded.code, "
            "display_name = excluded.display_name, updated_at = excluded.updated_at",
            {caller.accountId, code, name, nowMs()});
        // The client repeats its previous token on every registration; it matches the replaced
        // credential at most once, and is otherwise ignored.
        if (!previousToken.empty()) {
            // Clearing the hash is what makes the report single-use: the first matching request
            // changes one row and gives true; a repeat compares with NULL, matches no row and
            // gives false.
            rotated = db.exec(
                          "UPDATE collab_credentials SET previous_token_hash = NULL "
                          "WHERE account_id = ? AND previous_token_hash = ?",
                          {caller.accountId, sha256Hex(previousToken)}) > 0;
        }
        return Outcome::Registered;
    });
    if (outcome == Outcome::Taken)
        throw ApiError(409, "That personal code is already registered to another account.");
    sendJson(res, 200, boost::json::object{{"code", code}, {"name", name}, {"rotated", rotated}});
}

}  // namespace service
