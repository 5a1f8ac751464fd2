#pragma once

// The service's SQLite store in WAL mode: one writing connection taken in turns, and a pool of
// reading connections, so a reader never waits for a write or for another reader's long list.
// Every statement is prepared and its values bound (never spliced into the SQL text). A write
// waits for its turn only so long, and only so many wait at once, so a stalled disk holds a
// bounded share of the threads that run requests instead of all of them.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace service {

using SqlValue = std::variant<std::nullptr_t, std::int64_t, std::string>;

// A write that did not get the writer in time, or found too many writes already waiting for it;
// its work never ran. The message is the sentence for the caller.
class StoreBusy : public std::runtime_error {
public:
    StoreBusy();
};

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
    std::vector<SqlRow> query(std::string_view sql, const std::vector<SqlValue>& params);
    std::optional<SqlRow> queryOne(std::string_view sql, std::initializer_list<SqlValue> params = {});
    std::int64_t lastInsertId() const;

private:
    friend class Store;
    explicit SqlConnection(sqlite3* db) : db_(db) {}
    sqlite3_stmt* prepared(std::string_view sql);
    template <typename Values>
    void bindAll(sqlite3_stmt* statement, const Values& params);
    template <typename Values>
    std::vector<SqlRow> run(std::string_view sql, const Values& params);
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

    // Runs `work` on a reading connection of its own, in one read transaction: it sees one
    // moment of the store however long it takes, and holds no one else up. The connection
    // refuses writes.
    template <typename Work>
    auto read(Work&& work) {
        ReaderLease lease(*this);
        SqlConnection& db = *lease.connection;
        db.exec("BEGIN");
        try {
            if constexpr (std::is_void_v<decltype(work(db))>) {
                work(db);
                db.exec("COMMIT");
            } else {
                auto result = work(db);
                db.exec("COMMIT");
                return result;
            }
        } catch (...) {
            db.exec("ROLLBACK");
            throw;
        }
    }

    // How writes wait for the writer: at most `waiting` at once (a write that finds that many is
    // refused at once) and each at most `wait`.
    struct WriteLimits {
        std::size_t waiting = 32;
        std::chrono::milliseconds wait{std::chrono::seconds(10)};
    };
    void setWriteLimits(WriteLimits limits);
    // Runs with the writer held, before each write's transaction (tests hold it to stand for a
    // stalled disk).
    void setWriteGate(std::function<void()> gate);
    // How many writes wait for the writer now.
    std::size_t waitingWrites();

    // Runs `work` inside one transaction: committed when it returns, rolled back when it throws.
    // Throws StoreBusy, without running `work`, when the writer is not free in time.
    template <typename Work>
    auto write(Work&& work) {
        WriterTurn turn(*this);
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
    struct ReaderLease {
        explicit ReaderLease(Store& store) : store(store), connection(store.takeReader()) {}
        ~ReaderLease() { store.returnReader(std::move(connection)); }
        ReaderLease(const ReaderLease&) = delete;
        ReaderLease& operator=(const ReaderLease&) = delete;
        Store& store;
        std::unique_ptr<SqlConnection> connection;
    };

    struct WriterTurn {
        explicit WriterTurn(Store& store) : store(store) { store.takeWriter(); }
        ~WriterTurn() { store.releaseWriter(); }
        WriterTurn(const WriterTurn&) = delete;
        WriterTurn& operator=(const WriterTurn&) = delete;
        Store& store;
    };

    void takeWriter();
    void releaseWriter();
    void migrate();
    std::unique_ptr<SqlConnection> takeReader();
    void returnReader(std::unique_ptr<SqlConnection> connection);
    static void close(std::unique_ptr<SqlConnection>& connection);

    std::filesystem::path file_;
    std::mutex writerMutex_;
    std::condition_variable writerFree_;
    bool writerHeld_ = false;
    // The tickets of the writes waiting for the writer, oldest first.
    std::set<std::uint64_t> waitingWriters_;
    std::uint64_t nextWriter_ = 0;
    WriteLimits limits_;
    std::function<void()> writeGate_;
    sqlite3* db_ = nullptr;
    std::unique_ptr<SqlConnection> connection_;
    std::mutex readersMutex_;
    std::vector<std::unique_ptr<SqlConnection>> idleReaders_;
};

}  // namespace service
