#include "core/activity_items.h"

#include "core/http_core.h"
#include "core/secrets.h"

namespace service {

std::string addActivityItem(SqlConnection& db, const ActivityItem& item) {
    const std::string id = "activity-" + randomHex(12);
    db.exec(
        "INSERT INTO inbox_items(id, recipient_email, kind, title, body, status, entity_id, sender_name, "
        "sender_email, payload_json, created_at) VALUES(?, ?, ?, ?, ?, 'unread', ?, ?, ?, ?, ?)",
        {id, item.recipientEmail, item.kind, item.title, item.body, item.entityId, item.senderName,
         item.senderEmail, boost::json::serialize(item.payload), nowMs()});
    return id;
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
