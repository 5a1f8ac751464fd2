/*
 * Stores people's activity items in inbox_items, keeps their number bounded and turns the rows
 * into JSON. Adding an item inserts it first and then trims by sender, by team and over the
 * recipient's whole inbox, so every count includes the new row. Trimming takes read items before
 * unread ones and spares those from other senders that still await an answer. Age and feed order
 * come from seq, not from the creation time.
 */
#include "core/activity_items.h"

#include "core/http_core.h"
#include "core/secrets.h"

namespace service {

// Counts the bytes that start a character and skips continuation bytes (binary 10xxxxxx), so a cut
// never splits a character. For "añb" and 2 characters, the bytes at 0 and 1 are counted, the one
// at 2 is skipped, and the third character starts at 3: the result is the first 3 bytes, "añ".
std::string firstUtf8Chars(const std::string& text, std::size_t chars) {
    std::size_t count = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if ((static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) continue;
        if (count++ == chars) return text.substr(0, i);
    }
    return text;
}

namespace {

// Reads columns by position, so every query that feeds it must select the same ten columns in this
// order. A payload that does not parse, or is not an object, becomes an empty object instead of
// failing the whole feed.
boost::json::array feedRows(const std::vector<SqlRow>& rows) {
    boost::json::array items;
    items.reserve(rows.size());
    for (const auto& row : rows) {
        boost::system::error_code ec;
        auto payload = boost::json::parse(row.text(9), ec);
        if (ec || !payload.is_object()) payload = boost::json::object{};
        items.push_back(boost::json::object{{"id", row.text(0)},
                                            {"kind", row.text(1)},
                                            {"title", row.text(2)},
                                            {"body", row.text(3)},
                                            {"status", row.text(4)},
                                            {"createdAt", row.integer(5)},
                                            {"entityId", row.text(6)},
                                            {"senderName", row.text(7)},
                                            {"senderEmail", row.text(8)},
                                            {"payload", std::move(payload)}});
    }
    return items;
}

constexpr std::string_view kFeedColumns =
    "SELECT id, kind, title, body, status, created_at, entity_id, sender_name, sender_email, payload_json "
    "FROM inbox_items WHERE recipient_email = ? ";

}  // namespace

// The columns are those of kFeedColumns with seq added last, which leaves positions 0 to 9 as
// feedRows reads them.
list_pages::ListQuery activityFeedPages(const std::string& recipientEmail) {
    return {
        "SELECT id, kind, title, body, status, created_at, entity_id, sender_name, sender_email, "
        "payload_json, seq FROM inbox_items WHERE recipient_email = ?",
        {recipientEmail},
        "seq",
        10,
        0,
        {"inbox:" + recipientEmail}};
}

boost::json::array activityFeedJson(const std::vector<SqlRow>& rows) { return feedRows(rows); }

namespace {

// An invitation or request of someone else that still waits for the person's answer.
constexpr std::string_view kAwaitsAnswer =
    "((i.kind = 'team_invite' AND EXISTS(SELECT 1 FROM members m WHERE m.workspace_id = i.entity_id AND "
    "m.email_norm = i.recipient_email AND lower(m.status) = 'invited')) OR "
    "(i.kind IN ('team_join_request', 'contact_request') AND EXISTS(SELECT 1 FROM network_requests r "
    "WHERE r.id = i.entity_id AND r.status = 'pending')) OR "
    "(i.kind = 'job_offer' AND EXISTS(SELECT 1 FROM shared_jobs s WHERE s.id = i.entity_id AND "
    "s.offer_status = 'pending')))";

// The condition must name its columns through the alias i. COUNT(*) without grouping gives one row
// even when nothing matches, so front() has a row to read.
std::int64_t countWhere(SqlConnection& db, const std::string& where, const std::vector<SqlValue>& params) {
    return db.query("SELECT COUNT(*) FROM inbox_items i WHERE " + where, params).front().integer(0);
}

// Removes up to `excess` of the items `where` selects, read ones first, then the oldest; the
// items of other senders than `sender` that still await an answer are never among them.
void trimGroup(SqlConnection& db, const std::string& where, const std::vector<SqlValue>& group,
               const std::string& sender, std::int64_t excess) {
    // Callers pass the count minus the limit, which is zero or negative while the group still
    // fits.
    if (excess <= 0) return;
    // The values follow the order of the question marks: those of the condition, then the sender,
    // then the limit.
    std::vector<SqlValue> params(group.size() + 2);
    std::copy(group.begin(), group.end(), params.begin());
    params[group.size()].emplace<std::string>(sender);
    params[group.size() + 1].emplace<std::int64_t>(excess);
    // The comparison with 'unread' sorts as 0 for read items and 1 for unread ones. With an excess
    // of 2 and items 5 (unread), 7 and 9 (both read), items 7 and 9 go and the older 5 stays.
    // Fewer than the excess are removed when too many items are protected.
    db.query("DELETE FROM inbox_items WHERE seq IN (SELECT i.seq FROM inbox_items i WHERE " + where +
                 " AND (i.sender_email = ? OR NOT " + std::string(kAwaitsAnswer) +
                 ") ORDER BY i.status = 'unread', i.seq LIMIT ?)",
             params);
}

// The items about the team an invitation or a join request concerns, as a condition on `i`;
// empty for an item about no team.
std::string teamOf(SqlConnection& db, const ActivityItem& item, std::string& teamId) {
    // An invitation carries the team's id itself, while a join request carries a request id that
    // has to be looked up. Other kinds leave teamId untouched, so the caller must pass it in
    // empty. The returned condition has two placeholders, both for the team id.
    if (item.kind == "team_invite") {
        teamId = item.entityId;
    } else if (item.kind == "team_join_request") {
        const auto row = db.queryOne("SELECT team_id FROM network_requests WHERE id = ?", {item.entityId});
        // A request that no longer exists counts as being about no team, and the team limit is
        // then not applied.
        teamId = row ? row->text(0) : std::string();
    }
    if (teamId.empty()) return {};
    return "((i.kind = 'team_invite' AND i.entity_id = ?) OR (i.kind = 'team_join_request' AND i.entity_id "
           "IN (SELECT id FROM network_requests WHERE team_id = ?)))";
}

}  // namespace

std::string addActivityItem(SqlConnection& db, const ActivityItem& item) {
    const std::string id = "activity-" + randomHex(12);
    db.exec(
        "INSERT INTO inbox_items(id, recipient_email, kind, title, body, status, entity_id, sender_name, "
        "sender_email, payload_json, created_at) VALUES(?, ?, ?, ?, ?, 'unread', ?, ?, ?, ?, ?)",
        {id, item.recipientEmail, item.kind, firstUtf8Chars(item.title, kActivityTitleChars),
         firstUtf8Chars(item.body, kActivityBodyChars), item.entityId, item.senderName, item.senderEmail,
         boost::json::serialize(item.payload), nowMs()});
    const std::string& recipient = item.recipientEmail;
    const std::string& sender = item.senderEmail;

    // One sender's items give way only to that sender's own (the service's notices have none).
    if (!sender.empty()) {
        // Every item in this group is the sender's own, so the protection of waiting items does
        // not apply and even a pending invitation can be removed.
        const std::string own = "i.recipient_email = ? AND i.sender_email = ?";
        trimGroup(db, own, {recipient, sender}, sender,
                  countWhere(db, own, {recipient, sender}) - kActivityPerSender);
    }
    std::string teamId;
    if (const std::string about = teamOf(db, item, teamId); !about.empty()) {
        const std::string team = "i.recipient_email = ? AND " + about;
        trimGroup(db, team, {recipient, teamId, teamId}, sender,
                  countWhere(db, team, {recipient, teamId, teamId}) - kActivityPerTeam);
    }

    // Over the whole bound, the sender who holds the most gives way: a crowd of one sender's
    // items never pushes out another's.
    std::int64_t excess = countWhere(db, "i.recipient_email = ?", {recipient}) - kActivityItemsKept;
    // One item goes per round, so the senders' counts are taken afresh each time. If A holds 5
    // items and B 4 with an excess of 2, A loses one; then they tie at 4, and a read item of
    // either goes before an unread one.
    while (excess > 0) {
        const auto row = db.queryOne(
            "SELECT i.seq FROM inbox_items i JOIN (SELECT sender_email, COUNT(*) AS n FROM inbox_items WHERE "
            "recipient_email = ? GROUP BY sender_email) c ON c.sender_email = i.sender_email WHERE "
            "i.recipient_email = ? AND (i.sender_email = ? OR NOT " +
                std::string(kAwaitsAnswer) + ") ORDER BY c.n DESC, i.status = 'unread', i.seq LIMIT 1",
            {recipient, recipient, sender});
        // Everything left is protected, so the inbox stays above its bound.
        if (!row) break;
        db.exec("DELETE FROM inbox_items WHERE seq = ?", {row->integer(0)});
        --excess;
    }
    // The new item is its sender's own and so is never protected: when all the others are, it may
    // already have been trimmed and the id then matches no row.
    return id;
}

// Removes the items for every recipient and of every kind, read or not.
void removeActivityAbout(SqlConnection& db, const std::string& entityId) {
    db.exec("DELETE FROM inbox_items WHERE entity_id = ?", {entityId});
}

boost::json::array activityFeedFor(SqlConnection& db, const std::string& recipientEmail, std::int64_t limit) {
    return feedRows(
        db.query(std::string(kFeedColumns) + "ORDER BY seq DESC LIMIT ?", {recipientEmail, limit}));
}

// The recipient is part of the condition, so an id from another person's inbox changes nothing. A
// read item is among the first to go when the inbox is trimmed, unless it is protected.
void markActivityRead(SqlConnection& db, const std::string& recipientEmail, const std::string& id) {
    db.exec("UPDATE inbox_items SET status = 'read' WHERE id = ? AND recipient_email = ?",
            {id, recipientEmail});
}

// An item the recipient has already read stays.
void removeUnreadActivity(SqlConnection& db, const std::string& recipientEmail, const std::string& kind,
                          const std::string& entityId) {
    db.exec(
        "DELETE FROM inbox_items WHERE recipient_email = ? AND kind = ? AND entity_id = ? AND status = "
        "'unread'",
        {recipientEmail, kind, entityId});
}

// Returns the whole inbox, oldest first and without a limit, whereas activityFeedFor gives the
// newest first. Here a payload that is valid JSON but not an object is passed on as it is; just
// one that fails to parse becomes an empty object.
boost::json::array activityItemsFor(SqlConnection& db, const std::string& recipientEmail) {
    boost::json::array items;
    for (const auto& row :
         db.query("SELECT id, kind, title, body, status, created_at, entity_id, sender_name, sender_email, "
                  "payload_json FROM inbox_items WHERE recipient_email = ? ORDER BY seq",
                  {recipientEmail})) {
        boost::system::error_code ec;
        auto payload = boost::json::parse(row.text(9), ec);
        items.push_back(boost::json::object{
            {"id", row.text(0)},
            {"kind", row.text(1)},
            {"title", row.text(2)},
            {"body", row.text(3)},
            {"status", row.text(4)},
            {"createdAt", row.integer(5)},
            {"entityId", row.text(6)},
            {"senderName", row.text(7)},
            {"senderEmail", row.text(8)},
            {"payload", ec ? boost::json::value(boost::json::object{}) : std::move(payload)}});
    }
    return items;
}

}  // namespace service
