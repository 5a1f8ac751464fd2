#include "core/activity_items.h"

#include "core/http_core.h"
#include "core/secrets.h"

namespace service {

std::string firstUtf8Chars(const std::string& text, std::size_t chars) {
    std::size_t count = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if ((static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) continue;
        if (count++ == chars) return text.substr(0, i);
    }
    return text;
}

namespace {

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

std::string addActivityItem(SqlConnection& db, const ActivityItem& item) {
    const std::string id = "activity-" + randomHex(12);
    db.exec(
        "INSERT INTO inbox_items(id, recipient_email, kind, title, body, status, entity_id, sender_name, "
        "sender_email, payload_json, created_at) VALUES(?, ?, ?, ?, ?, 'unread', ?, ?, ?, ?, ?)",
        {id, item.recipientEmail, item.kind, firstUtf8Chars(item.title, kActivityTitleChars),
         firstUtf8Chars(item.body, kActivityBodyChars), item.entityId, item.senderName, item.senderEmail,
         boost::json::serialize(item.payload), nowMs()});
    // Over the bound, read items leave first (oldest first), then the oldest unread ones.
    db.exec(
        "DELETE FROM inbox_items WHERE seq IN (SELECT seq FROM inbox_items WHERE recipient_email = ? "
        "ORDER BY status = 'unread' DESC, seq DESC LIMIT -1 OFFSET ?)",
        {item.recipientEmail, kActivityItemsKept});
    return id;
}

void removeActivityAbout(SqlConnection& db, const std::string& entityId) {
    db.exec("DELETE FROM inbox_items WHERE entity_id = ?", {entityId});
}

boost::json::array activityFeedFor(SqlConnection& db, const std::string& recipientEmail, std::int64_t limit) {
    return feedRows(
        db.query(std::string(kFeedColumns) + "ORDER BY seq DESC LIMIT ?", {recipientEmail, limit}));
}

void markActivityRead(SqlConnection& db, const std::string& recipientEmail, const std::string& id) {
    db.exec("UPDATE inbox_items SET status = 'read' WHERE id = ? AND recipient_email = ?",
            {id, recipientEmail});
}

void removeUnreadActivity(SqlConnection& db, const std::string& recipientEmail, const std::string& kind,
                          const std::string& entityId) {
    db.exec(
        "DELETE FROM inbox_items WHERE recipient_email = ? AND kind = ? AND entity_id = ? AND status = "
        "'unread'",
        {recipientEmail, kind, entityId});
}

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
