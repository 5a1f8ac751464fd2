#pragma once

// Activity items: what the service has to tell one person (an invitation, a join request),
// kept until that person's inbox reads them.

#include <boost/json.hpp>

#include <cstdint>
#include <string>

#include "core/list_pages.h"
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

// What one person keeps: beyond this many items the one who sent the most gives way first (read
// items, then the oldest). A feed reply carries at most a page of the newest.
inline constexpr std::int64_t kActivityItemsKept = 1000;
// Items one sender, and items about one team, keep in one person's feed; past either bound the
// oldest read ones of that sender or team go first. Invitations and requests still waiting for
// an answer stay whoever else sends: only their own sender's items can push them out.
inline constexpr std::int64_t kActivityPerSender = 100;
inline constexpr std::int64_t kActivityPerTeam = 20;
inline constexpr std::int64_t kActivityFeedPage = 500;
// Longer titles and bodies are cut (in UTF-8 characters) when stored.
inline constexpr std::size_t kActivityTitleChars = 200;
inline constexpr std::size_t kActivityBodyChars = 2000;

// The first `chars` characters of UTF-8 text, never splitting one.
std::string firstUtf8Chars(const std::string& text, std::size_t chars);

// Stores a new unread item (title and body cut to their caps) and keeps the recipient's items
// within their bound; gives its id.
std::string addActivityItem(SqlConnection& db, const ActivityItem& item);

// Removes the unread items of `kind` about `entityId` for `recipientEmail` (an invitation sent
// again, or one that no longer stands).
void removeUnreadActivity(SqlConnection& db, const std::string& recipientEmail, const std::string& kind,
                          const std::string& entityId);

// Removes every item about `entityId` (a deleted team or contact) for anyone.
void removeActivityAbout(SqlConnection& db, const std::string& entityId);

// The items of one person, oldest first, in the form the inbox reads.
boost::json::array activityItemsFor(SqlConnection& db, const std::string& recipientEmail);
// The newest `limit` items of one person, newest first.
// The account's feed as a paged list (newest first, the row key last), and a page of its rows.
list_pages::ListQuery activityFeedPages(const std::string& recipientEmail);
boost::json::array activityFeedJson(const std::vector<SqlRow>& rows);
boost::json::array activityFeedFor(SqlConnection& db, const std::string& recipientEmail, std::int64_t limit);

// Marks one of the person's items read; an unknown id, or another person's, changes nothing.
void markActivityRead(SqlConnection& db, const std::string& recipientEmail, const std::string& id);

}  // namespace service
