/*
 * Creates, lists and answers contact requests, kept as rows of network_requests, with failed
 * lookups counted in memory. Creating one resolves a personal code or a name and e-mail pair to a
 * verified account, then renews the sender's waiting request to that account or inserts a new one,
 * and puts an activity item before the receiver. The receiver's calls prove themselves with the
 * personal token, and an answer moves a row out of pending for good. Age is judged on reading: a
 * row past its lifetime keeps its pending status but is passed over or refused.
 */
#include "core/contact_requests.h"

#include <algorithm>
#include <optional>

#include "core/activity_items.h"
#include "core/secrets.h"
#include "core/team_access.h"
#include "core/team_codes.h"
#include "core/team_text.h"

namespace service {

namespace {

constexpr std::size_t kMaxRequestMessageUnits = 4000;
// 30 days is 2,592,000,000 ms, more than a 32-bit int holds, so the product must start as long
// long. A request expires exactly at this age: the queries ask for created_at above the limit, and
// answer() refuses at or below it.
constexpr std::int64_t kRequestLifetimeMs = 30LL * 24 * 60 * 60 * 1000;
constexpr std::string_view kContactCodePrefix = "QDC1-";

// "Not found" and "found, but the name differs" read the same, so the answer tells nothing
// about whether an address has an account.
const char* const kNoIdentity = "No Brelt account matches that username and email address.";
const char* const kNoCode = "No Brelt account uses that personal code.";
const char* const kWrongToken = "The personal token does not match this account.";

// Works byte by byte; the unsigned char parameter matters because toupper is undefined for
// negative values other than EOF.
std::string upper(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::toupper(c); });
    return text;
}

// "QDU-" and 5 to 32 of A-Z, 0-9 and "-".
bool personalCodeForm(const std::string& code) {
    if (code.rfind("QDU-", 0) != 0) return false;
    // Cannot wrap below zero, as the prefix has already matched. "QDU-AB12C" leaves 5 and passes;
    // "QDU-AB12" leaves 4 and fails.
    const auto rest = code.size() - 4;
    return rest >= 5 && rest <= 32 &&
           code.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789-", 4) == std::string::npos;
}

struct Target {
    std::string email;
    std::string name;
};

}  // namespace

// Tells whether the sender has used up the failed lookups in the sliding window, dropping expired
// times first. It records nothing itself, so attempts refused because of it do not lengthen the
// wait. With a window of 600,000 ms, a failure at time 0 stops counting at 600,000. Dropping from
// the front relies on the oldest time standing first.
bool ContactRequests::lookupsExhausted(const std::string& sender) {
    std::lock_guard lock(failuresMutex_);
    const auto found = failures_.find(sender);
    if (found == failures_.end()) return false;
    const auto since = context_.now() - kLookupWindowMs;
    auto& times = found->second;
    while (!times.empty() && times.front() <= since) times.pop_front();
    if (times.empty()) {
        // Removing the emptied entry keeps the table from holding senders with no recent failures.
        // It also ends the life of times, so nothing may use that reference afterwards.
        failures_.erase(found);
        return false;
    }
    return times.size() >= kFailedLookups;
}

void ContactRequests::recordFailedLookup(const std::string& sender) {
    std::lock_guard lock(failuresMutex_);
    auto& times = failures_[sender];
    times.push_back(context_.now());
    // Only the newest few matter; the table holds one short list per account.
    while (times.size() > kFailedLookups) times.pop_front();
}

// Checks all the input before touching the store, so a malformed request is refused without
// counting as a failed lookup. The lookup and the writes then share one store call, and its empty
// result means that no account matched.
boost::json::object ContactRequests::create(const boost::json::object& body, const Caller& caller) {
    // The sender is whoever makes the request.
    team::requireActor(caller, textField(body, "senderEmail"), nullptr);
    const std::string senderToken = textField(body, "senderToken");
    if (senderToken.size() < 32 || senderToken.size() > 128)
        throw ApiError(400, "The request token is not in the expected form.");
    std::string senderName = trimmed(textField(body, "senderName"));
    if (team_text::utf16Length(senderName) > team_text::kMaxNameUnits)
        throw ApiError(400, "Use a display name of at most 200 characters.");
    team_text::requireReadableName(senderName, "display name");
    // Falls back to the account's name only after the checks, so those apply to a name the sender
    // typed.
    if (senderName.empty()) senderName = caller.name;
    const std::string message = trimmed(textField(body, "message"));
    if (team_text::utf16Length(message) > kMaxRequestMessageUnits)
        throw ApiError(400, "Keep the request message to 1,000 characters or fewer.");

    // The field's presence decides, not its content: an empty targetCode is refused as an
    // incomplete code and does not fall back to the name and e-mail.
    const bool byCode = body.contains("targetCode");
    const std::string code = upper(trimmed(textField(body, "targetCode")));
    const std::string username = trimmed(textField(body, "targetUsername"));
    const std::string targetEmail = team::email(textField(body, "targetEmail"));
    if (byCode && !personalCodeForm(code)) throw ApiError(400, "Enter a complete personal QDU code.");
    if (!byCode && (team_text::utf16Length(username) < 2 || !plausibleEmail(targetEmail)))
        throw ApiError(400, "Enter their Brelt username and email address.");
    if (lookupsExhausted(caller.email))
        throw ApiError(429, "Too many contact lookups found no one. Please wait 10 minutes and try again.");

    // Read once, so the expiry limit, the hourly window and the stored creation time all count
    // from the same moment.
    const auto now = context_.now();
    const auto reply = context_.store().write([&](SqlConnection& db) -> std::optional<boost::json::object> {
        std::optional<Target> target;
        if (byCode) {
            if (const auto row = db.queryOne(
                    "SELECT a.email_norm, p.display_name, a.name FROM network_profiles p JOIN accounts a ON "
                    "a.id = p.account_id WHERE p.code = ? AND a.verified_at IS NOT NULL",
                    {code}))
                target = Target{row->text(0), row->text(1).empty() ? row->text(2) : row->text(1)};
        } else if (const auto row = db.queryOne(
                       "SELECT a.email_norm, COALESCE(p.display_name, ''), a.name FROM accounts a LEFT JOIN "
                       "network_profiles p ON p.account_id = a.id WHERE a.email_norm = ? AND a.verified_at "
                       "IS "
                       "NOT NULL",
                       {targetEmail})) {
            // Either the account name or the display name may match, ignoring case. An account
            // without a profile has an empty display name here, which a username of at least 2
            // units cannot match by accident.
            const std::string wanted = team_text::lowered(username);
            if (wanted == team_text::lowered(row->text(2)) || wanted == team_text::lowered(row->text(1)))
                target = Target{row->text(0), row->text(1).empty() ? row->text(2) : row->text(1)};
        }
        // Returned, not thrown, so the failure is recorded once the store call is over. An unknown
        // address and a wrong name both leave here.
        if (!target) return std::nullopt;
        if (target->email == caller.email)
            throw ApiError(400, "You cannot send a contact request to yourself.");

        // Asking again while the first request waits renews that request: the sender's newest
        // token and message replace the old ones.
        std::string id;
        // A renewed request keeps its first creation time, so renewing does not extend its life:
        // made on day 0 and renewed on day 29, it still expires on day 30.
        std::int64_t createdAt = now;
        if (const auto open = db.queryOne(
                "SELECT id, created_at FROM network_requests WHERE kind = 'contact' AND sender_email = ? AND "
                "target_email = ? AND status = 'pending' AND created_at > ?",
                {caller.email, target->email, now - kRequestLifetimeMs})) {
            id = open->text(0);
            createdAt = open->integer(1);
            // Only the token's hash is stored. After this the sender's earlier token no longer
            // matches the row.
            db.exec(
                "UPDATE network_requests SET sender_name = ?, sender_token_hash = ?, message = ? WHERE id = "
                "?",
                {senderName, sha256Hex(senderToken), message, id});
        } else {
            // Counts requests of every status, so answered ones still use up the allowance: with
            // 20 in the past hour, the next new one is refused. Renewals take the other branch and
            // are not limited here.
            const auto recent = db.queryOne(
                "SELECT COUNT(*) FROM network_requests WHERE kind = 'contact' AND sender_email = ? AND "
                "created_at > ?",
                {caller.email, now - kRequestWindowMs});
            if (recent && recent->integer(0) >= static_cast<std::int64_t>(kRequestsPerHour))
                throw ApiError(429,
                               "You have sent too many contact requests. Please wait an hour and try again.");
            id = "request-" + randomHex(12);
            db.exec(
                "INSERT INTO network_requests(id, kind, team_id, sender_email, sender_name, "
                "sender_token_hash, "
                "message, status, created_at, target_email, target_name) "
                "VALUES(?, 'contact', '', ?, ?, ?, ?, 'pending', ?, ?, ?)",
                {id, caller.email, senderName, sha256Hex(senderToken), message, now, target->email,
                 target->name});
        }
        // Without this, each renewal would add another unread item for the same request. For a new
        // request the id is fresh and there is nothing to remove.
        removeUnreadActivity(db, target->email, "contact_request", id);
        addActivityItem(
            db, ActivityItem{target->email,
                             "contact_request",
                             senderName + " sent you a contact request",
                             message,
                             id,
                             senderName,
                             caller.email,
                             {{"requestId", id}, {"senderName", senderName}, {"senderEmail", caller.email}}});
        return boost::json::object{{"id", id},
                                   {"kind", "contact"},
                                   {"status", "pending"},
                                   {"targetName", target->name},
                                   {"createdAt", createdAt}};
    });
    if (!reply) {
        // Both ways of looking someone up draw on the same allowance. Errors thrown inside the
        // store call, such as asking oneself, never reach this line and are not counted.
        recordFailedLookup(caller.email);
        throw ApiError(404, byCode ? kNoCode : kNoIdentity);
    }
    return *reply;
}

// Checks who is answering before the state of the request, so only the receiver learns whether it
// was answered or has expired. The columns are read by position, so the caller's SELECT must keep
// the order listed below.
void ContactRequests::answer(SqlConnection& db, const SqlRow& request, const boost::json::object& body,
                             const Caller& caller) {
    // request: id, kind, team_id, status, target_email, created_at
    if (!constantTimeEquals(textField(body, "token"), caller.token)) throw ApiError(403, kWrongToken);
    // Someone else's request reads as missing, which does not confirm that the id exists.
    if (request.text(4) != caller.email) throw ApiError(404, "That request could not be found.");
    if (request.text(3) != "pending") throw ApiError(409, "This request was already answered.");
    if (request.integer(5) <= context_.now() - kRequestLifetimeMs)
        throw ApiError(409, "This request has expired.");
    const std::string status = textField(body, "status");
    const std::string payload = trimmed(textField(body, "responsePayload"));
    // Accepting either hands the sender an invitation to a contact of the caller's own, or
    // carries nothing when the two are connected already.
    if (status == "accepted" && !payload.empty()) {
        const auto decoded = team_codes::decode(payload, kContactCodePrefix);
        // Gives an empty string when the payload did not decode, the key is absent or its value is
        // not a string, so all of these end in the one refusal below.
        const auto text = [&](const char* key) {
            const auto* value = decoded ? decoded->if_contains(key) : nullptr;
            return value && value->is_string() ? std::string(value->as_string()) : std::string();
        };
        const auto workspace = text("id").empty() ? std::nullopt : team::loadWorkspace(db, text("id"));
        // The workspace must be tested for existence before its fields are read. The invitation
        // has to name a live contact owned by the caller and carry its current member token,
        // compared by hash because the workspace keeps only that.
        if (text("kind") != "contact" || !workspace || workspace->deleted || !workspace->contact() ||
            workspace->ownerEmail != caller.email || text("token").empty() ||
            !constantTimeEquals(sha256Hex(text("token")), workspace->memberTokenHash))
            throw ApiError(400, "The answer must carry an invitation to one of your contacts.");
    }
    // The payload is kept for an acceptance only; with any other status an empty one is stored,
    // even if the receiver sent something.
    db.exec("UPDATE network_requests SET status = ?, response_payload = ?, answered_at = ? WHERE id = ?",
            {status, status == "accepted" ? payload : std::string(), context_.now(), request.text(0)});
}

boost::json::array ContactRequests::pending(const std::string& targetCode, const std::string& token,
                                            const Caller& caller) {
    // The token is checked before the store is read, so a wrong one costs no query.
    if (!constantTimeEquals(token, caller.token)) throw ApiError(403, kWrongToken);
    const auto now = context_.now();
    return context_.store().read([&](SqlConnection& db) {
        const auto own =
            db.queryOne("SELECT code FROM network_profiles WHERE account_id = ?", {caller.accountId});
        // An account without a profile has no code and is refused too. The given code is trimmed
        // and put in upper case first, so "qdu-ab12c" matches a stored "QDU-AB12C".
        if (!own || own->text(0) != upper(trimmed(targetCode)))
            throw ApiError(403, "That personal code does not belong to this account.");
        boost::json::array requests;
        // Oldest first, with rowid settling requests made in the same millisecond. Expired rows
        // are left out here but not deleted.
        for (const auto& row : db.query(
                 "SELECT id, sender_name, sender_email, message, created_at FROM network_requests WHERE "
                 "kind = 'contact' AND target_email = ? AND status = 'pending' AND created_at > ? ORDER BY "
                 "created_at, rowid",
                 {caller.email, now - kRequestLifetimeMs}))
            requests.push_back(boost::json::object{{"id", row.text(0)},
                                                   {"kind", "contact"},
                                                   {"status", "pending"},
                                                   {"senderName", row.text(1)},
                                                   {"senderEmail", row.text(2)},
                                                   {"message", row.text(3)},
                                                   {"createdAt", row.integer(4)}});
        return requests;
    });
}

}  // namespace service
