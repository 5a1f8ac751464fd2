#pragma once

// Lists read in pages and by changes. A page is the newest items older than a cursor; a change
// read is what was stored or changed after a token, with the ids removed since. The reply body
// keeps the list's own shape: what follows travels in the headers.

#include <httplib.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/http_core.h"
#include "core/store.h"

namespace service::list_pages {

inline constexpr std::int64_t kDefaultLimit = 200;
inline constexpr std::int64_t kMaxLimit = 500;
// More removals than this since a token answer the whole first page instead.
inline constexpr std::size_t kMaxRemoved = 500;

inline constexpr const char* kNextCursorHeader = "X-Brelt-Next-Cursor";
inline constexpr const char* kChangeTokenHeader = "X-Brelt-Change-Token";
inline constexpr const char* kRemovedHeader = "X-Brelt-Removed";
inline constexpr const char* kFullHeader = "X-Brelt-Full";

// Runs `work` on one of the few threads that read and build list replies, at a lower
// scheduling priority, and waits for it; what it throws comes back here. A crowd of large reads
// then takes the processors only when nothing else wants them, and a short request never waits
// behind them for one. On one of the listener's lower-priority threads (where large reads run
// from the start) it runs at once.
void onListThread(const std::function<void()>& work);

// A route handler that runs on the list threads.
template <typename Handler>
auto onListThreads(Handler handler) {
    return [handler = std::move(handler)](const httplib::Request& req, httplib::Response& res,
                                          const RouteContext& ctx) {
        onListThread([&] { handler(req, res, ctx); });
    };
}

struct PageRequest {
    std::int64_t limit = kDefaultLimit;
    std::optional<std::int64_t> cursor;  // the row key the page starts below
    std::optional<std::int64_t> since;   // the change number of the token
};

// The page the query asks for: `limit`, `cursor` and `since`. Throws ApiError 400 with a sentence
// for a value this service never gave.
PageRequest readRequest(const httplib::Request& req, std::int64_t defaultLimit = kDefaultLimit);

// One list of one owner (a team, an account): the SELECT of its columns up to a WHERE that the
// owner's values complete, where the row key and the id are columns of the result.
struct ListQuery {
    std::string select;  // "SELECT ... FROM t WHERE workspace_id = ?"
    std::vector<SqlValue> params;
    std::string rowKey;               // the column the pages run along, newest highest ("rowid", "seq")
    std::size_t keyColumn = 0;        // where the row key is in the result
    std::size_t idColumn = 0;         // where the item's id is in the result
    std::vector<std::string> scopes;  // where its removals are logged
};

// Whether a removal logged with its readers (the people of a private conversation, as their
// stored JSON list) is named to the caller; without one, every removal is.
using RemovalFilter = std::function<bool(const std::string& readers)>;

struct Page {
    std::vector<SqlRow> rows;  // newest row key first
    std::optional<std::int64_t> nextCursor;
    std::int64_t changeToken = 0;
    bool full = false;                 // a change read answered as the first page
    std::vector<std::string> removed;  // on a change read
    bool changeRead() const;
    std::optional<std::int64_t> since;
};

// Reads the page inside the caller's read transaction.
Page read(SqlConnection& db, const ListQuery& query, const PageRequest& request,
          const RemovalFilter& mayName = {});

// The headers of the page.
void writeHeaders(httplib::Response& res, const Page& page);

}  // namespace service::list_pages
