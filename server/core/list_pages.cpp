/*
 * Reads lists a page at a time, newest key first, or as the difference since a change token, and
 * carries the paging state in response headers. readRequest turns the query parameters into a
 * PageRequest, read runs it against a ListQuery, and writeHeaders encodes the outcome for the
 * client to send back. A change read that cannot be answered as a difference falls back to a full
 * first page marked as such. Separately, onListThread moves work to lower-priority threads while
 * its caller waits.
 */
#include "core/list_pages.h"

#include <algorithm>
#include <charconv>
#include <condition_variable>
#include <deque>
#include <future>
#include <mutex>
#include <thread>

#include <sys/resource.h>
#include <unistd.h>
#include <unordered_set>

#include "core/http_core.h"
#include "core/http_server.h"

namespace service::list_pages {

namespace {

// The opaque forms: a letter that tells a cursor from a token, then a number. Nothing else in
// them means anything to a client.
std::string encode(char kind, std::int64_t number) { return kind + std::to_string(number); }

std::optional<std::int64_t> decode(char kind, const std::string& text) {
    // Twenty characters are the letter and at most 19 digits, the length of the largest 64-bit
    // value. "t42" gives 42 for kind 't' but nothing for kind 'c', so a token cannot pass as a
    // cursor.
    if (text.size() < 2 || text.size() > 20 || text[0] != kind) return std::nullopt;
    std::int64_t number = 0;
    const auto* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data() + 1, end, number);
    // The number must use up the whole text: "c12x" stops at the x and is refused, as are a
    // negative number and one too large for 64 bits.
    if (ec != std::errc() || ptr != end || number < 0) return std::nullopt;
    return number;
}

std::string param(const httplib::Request& req, const char* key) {
    return req.has_param(key) ? req.get_param_value(key) : std::string();
}

}  // namespace

namespace {

// A fixed pool behind one queue. The mutex guards the queue and the stopping flag; tasks run
// outside it, so a slow read does not block queueing.
class ListThreads {
public:
    ListThreads() {
        // A quarter of the processors within 2 to 16: 32 give 8 threads, while 4, or an unknown
        // count reported as 0, give 2.
        const auto count = std::clamp<unsigned>(std::thread::hardware_concurrency() / 4, 2, 16);
        for (unsigned i = 0; i < count; ++i) {
            threads_.emplace_back([this] {
                // Nice 10: about a tenth of a processor's share beside a request at the usual
                // priority. A thread may always lower its own priority.
                ::setpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()), 10);
                serve();
            });
        }
    }

    ~ListThreads() {
        {
            // The flag is set under the mutex so that a thread between testing its condition and
            // going to sleep cannot miss the wake-up.
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        wake_.notify_all();
        for (auto& thread : threads_) thread.join();
    }

    void run(const std::function<void()>& work) {
        // Holding the work by reference is sound only because this call blocks until the task has
        // run. Returning earlier would leave the queued task with a dangling reference.
        std::packaged_task<void()> task([&work] { work(); });
        auto done = task.get_future();
        {
            std::lock_guard lock(mutex_);
            queue_.push_back(std::move(task));
        }
        wake_.notify_one();
        // Rethrows here whatever the work threw, so an ApiError raised on a list thread reaches
        // the caller as if it had run the work itself.
        done.get();
    }

private:
    void serve() {
        for (;;) {
            std::packaged_task<void()> task;
            {
                std::unique_lock lock(mutex_);
                wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
                // Waking with an empty queue means stopping. Tasks still queued at that point are
                // run first, so no caller is left waiting on its future.
                if (queue_.empty()) return;
                task = std::move(queue_.front());
                queue_.pop_front();
            }
            task();
        }
    }

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::packaged_task<void()>> queue_;
    bool stopping_ = false;
    std::vector<std::thread> threads_;
};

}  // namespace

void onListThread(const std::function<void()>& work) {
    // The listener already runs large reads on its own lower-priority threads.
    if (HttpServer::onBackgroundThread()) return work();
    // Created on first use and shared by later calls; a process that never gets here starts none
    // of these threads.
    static ListThreads threads;
    threads.run(work);
}

// True only when the page really is a difference; after a fallback the token is still set, but the
// rows are a full page.
bool Page::changeRead() const { return since.has_value() && !full; }

PageRequest readRequest(const httplib::Request& req, std::int64_t defaultLimit) {
    PageRequest request;
    request.limit = defaultLimit;
    if (req.has_param("limit")) {
        const std::string text = param(req, "limit");
        std::int64_t limit = 0;
        const auto* end = text.data() + text.size();
        const auto [ptr, ec] = std::from_chars(text.data(), end, limit);
        // The whole text must be a number of at least 1: "20x" leaves ptr before the end, and "0"
        // and "-5" fail the lower bound.
        if (text.empty() || (ec != std::errc() && ec != std::errc::result_out_of_range) || ptr != end ||
            limit < 1)
            throw ApiError(400, "Ask for a page of 1 to 500 items.");
        request.limit = ec == std::errc::result_out_of_range ? kMaxLimit : std::min(limit, kMaxLimit);
    }
    if (req.has_param("cursor")) {
        request.cursor = decode('c', param(req, "cursor"));
        if (!request.cursor) throw ApiError(400, "The page cursor is not one this service gave.");
    }
    if (req.has_param("since")) {
        request.since = decode('t', param(req, "since"));
        if (!request.since) throw ApiError(400, "The change token is not one this service gave.");
    }
    if (request.cursor && request.since)
        throw ApiError(400, "Ask for the next page or for the changes since a token, not both.");
    return request;
}

namespace {

std::vector<SqlRow> queryRows(SqlConnection& db, const std::string& sql, std::vector<SqlValue> params,
                              std::initializer_list<SqlValue> more) {
    // The extra values go after the query's own, matching the placeholders appended to the end of
    // its SQL. That select must already have a WHERE clause, since callers continue it with AND.
    params.insert(params.end(), more.begin(), more.end());
    return db.query(sql, params);
}

// Whether the change read can be answered as a difference; fills the page when it can.
bool readChanges(SqlConnection& db, const ListQuery& query, const PageRequest& request, std::int64_t floor,
                 const RemovalFilter& mayName, Page& page) {
    // A token equal to the floor or to the current clock is accepted; with nothing changed since,
    // the latter gives an empty difference.
    const std::int64_t since = *request.since;
    // A token from before the kept removals, or from a store this one is not (ahead of it).
    if (since < floor || since > page.changeToken) return false;
    auto rows = queryRows(db, query.select + " AND change_seq > ? ORDER BY change_seq LIMIT ?", query.params,
                          {since, request.limit + 1});
    // One row beyond the limit is fetched just to detect overflow. A difference has no next
    // cursor, so one that does not fit is given up for a full read.
    if (static_cast<std::int64_t>(rows.size()) > request.limit) return false;
    std::unordered_set<std::string> present;
    for (const auto& row : rows) present.insert(row.text(query.idColumn));
    std::unordered_set<std::string> removed;
    for (const auto& scope : query.scopes) {
        // Judged by what is logged, not by what is named: past the bound, the removals not read
        // could hold any item.
        const auto logged = db.query(
            "SELECT item_id, item_readers FROM list_removals WHERE scope = ? AND seq > ? ORDER BY seq "
            "LIMIT ?",
            {scope, since, static_cast<std::int64_t>(kMaxRemoved + 1)});
        if (logged.size() > kMaxRemoved) return false;
        for (const auto& row : logged) {
            // An entry is withheld only when a filter was given, the entry records readers and the
            // filter rejects them.
            if (mayName && !row.isNull(1) && !mayName(row.text(1))) continue;
            std::string id = row.text(0);
            // An item logged as removed but also among the changed rows is still in the list, for
            // instance after leaving and returning, so it is not named. One logged in several
            // scopes is named once.
            if (present.contains(id) || removed.contains(id)) continue;
            removed.insert(id);
            page.removed.push_back(std::move(id));
        }
        if (page.removed.size() > kMaxRemoved) return false;
    }
    // The rows were fetched in change order to apply the limit; they are put back into the
    // descending key order of a full page.
    std::sort(rows.begin(), rows.end(), [&](const SqlRow& a, const SqlRow& b) {
        return a.integer(query.keyColumn) > b.integer(query.keyColumn);
    });
    page.rows = std::move(rows);
    return true;
}

}  // namespace

Page read(SqlConnection& db, const ListQuery& query, const PageRequest& request,
          const RemovalFilter& mayName) {
    Page page;
    page.since = request.since;
    const auto clock = db.queryOne("SELECT value, removal_floor FROM change_clock WHERE id = 1");
    page.changeToken = clock ? clock->integer(0) : 0;
    if (request.since) {
        if (readChanges(db, query, request, clock ? clock->integer(1) : 0, mayName, page)) return page;
        page.full = true;
        // readChanges may have collected removals before giving up; left in, they would go out
        // beside a full page.
        page.removed.clear();
    }
    const std::string order = " ORDER BY " + query.rowKey + " DESC LIMIT ?";
    // Pages continue from a key, not an offset, so rows added at the top do not shift the next
    // page. rowKey and keyColumn must therefore stand for the same value.
    auto rows = request.cursor && !page.full
                    ? queryRows(db, query.select + " AND " + query.rowKey + " < ?" + order, query.params,
                                {*request.cursor, request.limit + 1})
                    : queryRows(db, query.select + order, query.params, {request.limit + 1});
    // With a limit of 50, a 51st row only proves that more exist. It is dropped, and the 50th
    // row's key becomes the cursor, so the next page starts with the dropped row.
    if (static_cast<std::int64_t>(rows.size()) > request.limit) {
        rows.pop_back();
        page.nextCursor = rows.back().integer(query.keyColumn);
    }
    page.rows = std::move(rows);
    return page;
}

void writeHeaders(httplib::Response& res, const Page& page) {
    // The change token goes out with full pages too, giving the client a starting point for its
    // next change read; the other headers appear only when they apply.
    res.set_header(kChangeTokenHeader, encode('t', page.changeToken));
    if (page.nextCursor) res.set_header(kNextCursorHeader, encode('c', *page.nextCursor));
    if (page.full) res.set_header(kFullHeader, "1");
    if (!page.removed.empty()) {
        std::string joined;
        for (const auto& id : page.removed) {
            if (!joined.empty()) joined += ',';
            joined += id;
        }
        res.set_header(kRemovedHeader, joined);
    }
}

}  // namespace service::list_pages
