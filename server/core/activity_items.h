#pragma once

// Activity items: what the service has to tell one person (an invitation, a join request),
// kept until that person's inbox reads them.

#include <boost/json.hpp>

#include <cstdint>
#include <string>

#include "core/store.h"

namespace service {

struct ActivityItem {
    std::string recipientEmail;  // normalised; the account may not exist yet
    std::string kind;
    std::string title;
    std::string body;
    std::string entityId;
    std::string senderName;
    std::string senderEmail;
    boost::json::object payload;
};

// Stores a new unread item; gives its id.
std::string addActivityItem(SqlConnection& db, const ActivityItem& item);

// Removes the unread items of `kind` about `entityId` for `recipientEmail` (an invitation sent
// again, or one that no longer stands).
void removeUnreadActivity(SqlConnection& db, const std::string& recipientEmail, const std::string& kind,
                          const std::string& entityId);

// The items of one person, oldest first, in the form the inbox reads.
boost::json::array activityItemsFor(SqlConnection& db, const std::string& recipientEmail);

}  // namespace service
