#pragma once

// The service's SQLite store: one connection in WAL mode, used under a lock, with every
// statement prepared and its values bound (never spliced into the SQL text).

#include <cstdint>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace service {

using SqlValue = std::variant<std::nullptr_t, std::int64_t, std::string>;

struct SqlRow {
    std::vector<SqlValue> values;

    bool isNull(std::size_t column) const;
    std::int64_t integer(std::size_t column) const;  // 0 for NULL
    std::string text(std::size_t column) const;      // empty for NULL
};

// The connection, reachable only while the store's lock is held.
class SqlConnection {
public:
    // Runs a statement that returns no rows; gives the number of rows it changed.
    int exec(std::string_view sql, std::initializer_list<SqlValue> params = {});
    std::vector<SqlRow> query(std::string_view sql, std::initializer_list<SqlValue> params = {});
    std::optional<SqlRow> queryOne(std::string_view sql, std::initializer_list<SqlValue> params = {});
    std::int64_t lastInsertId() const;

private:
    friend class Store;
    explicit SqlConnection(sqlite3* db) : db_(db) {}
    sqlite3_stmt* prepared(std::string_view sql);
    void bindAll(sqlite3_stmt* statement, std::initializer_list<SqlValue> params);
    [[noreturn]] void fail(const char* what) const;

    sqlite3* db_;
    std::unordered_map<std::string, sqlite3_stmt*> cache_;
};

class Store {
public:
    // Opens (creating when missing) the database file and brings its tables up to date.
    // Throws std::runtime_error with a sentence when the file cannot be used.
    explicit Store(const std::filesystem::path& file);
    ~Store();
    Store(const Store&) = delete;
    Store& operator=(const Store&) = delete;

    // Runs `work` with the connection under the store's lock.
    template <typename Work>
    auto read(Work&& work) {
        std::lock_guard lock(mutex_);
        return work(*connection_);
    }

    // Runs `work` inside one transaction: committed when it returns, rolled back when it throws.
    template <typename Work>
    auto write(Work&& work) {
        std::lock_guard lock(mutex_);
        connection_->exec("BEGIN IMMEDIATE");
        try {
            if constexpr (std::is_void_v<decltype(work(*connection_))>) {
                work(*connection_);
                connection_->exec("COMMIT");
            } else {
                auto result = work(*connection_);
                connection_->exec("COMMIT");
                return result;
            }
        } catch (...) {
            connection_->exec("ROLLBACK");
            throw;
        }
    }

private:
    void migrate();

    std::mutex mutex_;
    sqlite3* db_ = nullptr;
    std::unique_ptr<SqlConnection> connection_;
};

}  // namespace service
