#include "core/store.h"

#include <sqlite3.h>
#include <sys/stat.h>

#include <stdexcept>

namespace service {

namespace {

// Each entry moves the schema one version up; entries are never edited once shipped.
const char* const kMigrations[] = {
    R"sql(
    CREATE TABLE accounts(
        id INTEGER PRIMARY KEY,
        email_norm TEXT NOT NULL UNIQUE,
        name TEXT NOT NULL,
        password_hash TEXT NOT NULL,
        verified_at INTEGER,
        beta_access INTEGER NOT NULL DEFAULT 0,
        created_at INTEGER NOT NULL);
    CREATE TABLE email_codes(
        account_id INTEGER PRIMARY KEY REFERENCES accounts(id) ON DELETE CASCADE,
        code_hash TEXT NOT NULL,
        expires_at INTEGER NOT NULL,
        attempts INTEGER NOT NULL DEFAULT 0,
        sent_at INTEGER NOT NULL);
    CREATE TABLE sessions(
        token_hash TEXT PRIMARY KEY,
        account_id INTEGER NOT NULL REFERENCES accounts(id) ON DELETE CASCADE,
        created_at INTEGER NOT NULL,
        expires_at INTEGER NOT NULL,
        revoked_at INTEGER);
    CREATE INDEX sessions_account ON sessions(account_id);
    CREATE TABLE collab_credentials(
        account_id INTEGER PRIMARY KEY REFERENCES accounts(id) ON DELETE CASCADE,
        token_hash TEXT NOT NULL,
        previous_token_hash TEXT,
        bound_at INTEGER NOT NULL);
    CREATE TABLE network_profiles(
        account_id INTEGER PRIMARY KEY REFERENCES accounts(id) ON DELETE CASCADE,
        code TEXT NOT NULL UNIQUE,
        display_name TEXT NOT NULL,
        updated_at INTEGER NOT NULL);
    )sql",
    // A sign-up attempt is what a code verifies: the code names its attempt, and the attempt
    // ends with its code, so a later sign-up cannot put its password under an earlier code.
    R"sql(
    ALTER TABLE accounts ADD COLUMN signup_attempt TEXT;
    ALTER TABLE accounts ADD COLUMN signup_expires_at INTEGER;
    ALTER TABLE email_codes ADD COLUMN attempt TEXT;
    )sql",
    // Teams: the workspace and everything it holds, join requests and the activity items
    // that carry invitations and requests to people. A deleted workspace keeps only its row,
    // emptied, so its owner's repeated delete still succeeds and others learn it is gone.
    R"sql(
    CREATE TABLE workspaces(
        id TEXT PRIMARY KEY,
        kind TEXT NOT NULL,
        owner_email TEXT NOT NULL,
        owner_token_hash TEXT NOT NULL,
        member_token_hash TEXT NOT NULL,
        name TEXT NOT NULL,
        description TEXT NOT NULL,
        member_email TEXT,
        created_at INTEGER NOT NULL,
        updated_at INTEGER NOT NULL,
        deleted_at INTEGER);
    CREATE TABLE members(
        workspace_id TEXT NOT NULL,
        email_norm TEXT NOT NULL,
        member_id TEXT NOT NULL UNIQUE,
        name TEXT NOT NULL,
        role TEXT NOT NULL,
        status TEXT NOT NULL,
        permissions_json TEXT NOT NULL DEFAULT '{}',
        avatar_data TEXT NOT NULL DEFAULT '',
        created_at INTEGER NOT NULL,
        updated_at INTEGER NOT NULL,
        PRIMARY KEY(workspace_id, email_norm));
    CREATE TABLE team_messages(
        seq INTEGER PRIMARY KEY,
        workspace_id TEXT NOT NULL,
        id TEXT NOT NULL UNIQUE,
        author_name TEXT NOT NULL,
        author_email TEXT NOT NULL,
        channel_id TEXT NOT NULL,
        reply_to TEXT NOT NULL,
        body TEXT NOT NULL,
        created_at INTEGER NOT NULL);
    CREATE INDEX team_messages_workspace ON team_messages(workspace_id, seq);
    CREATE TABLE team_jobs(
        workspace_id TEXT NOT NULL,
        job_id TEXT NOT NULL,
        job_json TEXT NOT NULL,
        updated_at INTEGER NOT NULL,
        PRIMARY KEY(workspace_id, job_id));
    CREATE TABLE team_sessions(
        workspace_id TEXT NOT NULL,
        session_id TEXT NOT NULL,
        session_json TEXT NOT NULL,
        updated_at INTEGER NOT NULL,
        PRIMARY KEY(workspace_id, session_id));
    CREATE TABLE team_files(
        workspace_id TEXT NOT NULL,
        id TEXT NOT NULL,
        name TEXT NOT NULL,
        kind TEXT NOT NULL,
        parent_id TEXT,
        size INTEGER NOT NULL DEFAULT 0,
        content_type TEXT NOT NULL DEFAULT '',
        uploaded_by_name TEXT NOT NULL DEFAULT '',
        uploaded_by_email TEXT NOT NULL DEFAULT '',
        owner_locked INTEGER NOT NULL DEFAULT 0,
        blob_id TEXT,
        created_at INTEGER NOT NULL,
        updated_at INTEGER NOT NULL,
        PRIMARY KEY(workspace_id, id));
    CREATE TABLE network_requests(
        id TEXT PRIMARY KEY,
        kind TEXT NOT NULL,
        team_id TEXT NOT NULL,
        sender_email TEXT NOT NULL,
        sender_name TEXT NOT NULL,
        sender_token_hash TEXT NOT NULL,
        message TEXT NOT NULL,
        status TEXT NOT NULL,
        response_payload TEXT NOT NULL DEFAULT '',
        created_at INTEGER NOT NULL,
        answered_at INTEGER);
    CREATE INDEX network_requests_team ON network_requests(team_id, status);
    CREATE TABLE inbox_items(
        seq INTEGER PRIMARY KEY,
        id TEXT NOT NULL UNIQUE,
        recipient_email TEXT NOT NULL,
        kind TEXT NOT NULL,
        title TEXT NOT NULL,
        body TEXT NOT NULL,
        status TEXT NOT NULL,
        entity_id TEXT NOT NULL,
        sender_name TEXT NOT NULL,
        sender_email TEXT NOT NULL,
        payload_json TEXT NOT NULL,
        created_at INTEGER NOT NULL);
    CREATE INDEX inbox_items_recipient ON inbox_items(recipient_email, seq);
    )sql",
    // Contacts: the public profile each of a contact's two people keeps on their own member
    // record, contact requests addressed to an account, and jobs handed from one contact to
    // the other with their evidence files.
    R"sql(
    ALTER TABLE members ADD COLUMN profile_json TEXT NOT NULL DEFAULT '{}';
    ALTER TABLE network_requests ADD COLUMN target_email TEXT NOT NULL DEFAULT '';
    ALTER TABLE network_requests ADD COLUMN target_name TEXT NOT NULL DEFAULT '';
    CREATE INDEX network_requests_target ON network_requests(target_email, status);
    CREATE INDEX network_requests_sender ON network_requests(sender_email, kind, created_at);
    CREATE TABLE shared_jobs(
        id TEXT PRIMARY KEY,
        sender_email TEXT NOT NULL,
        recipient_email TEXT NOT NULL,
        status TEXT NOT NULL,
        offer_status TEXT NOT NULL,
        job_json TEXT NOT NULL,
        created_at INTEGER NOT NULL,
        updated_at INTEGER NOT NULL);
    CREATE INDEX shared_jobs_sender ON shared_jobs(sender_email);
    CREATE INDEX shared_jobs_recipient ON shared_jobs(recipient_email);
    CREATE TABLE shared_job_files(
        id TEXT PRIMARY KEY,
        shared_job_id TEXT NOT NULL,
        field_key TEXT NOT NULL,
        uploader_email TEXT NOT NULL,
        file_name TEXT NOT NULL,
        size INTEGER NOT NULL,
        blob_id TEXT NOT NULL,
        created_at INTEGER NOT NULL);
    CREATE INDEX shared_job_files_job ON shared_job_files(shared_job_id);
    )sql",
    // Team conversations besides the general one, and the author's own id of each message so a
    // retried post stores it once.
    R"sql(
    CREATE TABLE team_channels(
        seq INTEGER PRIMARY KEY,
        workspace_id TEXT NOT NULL,
        id TEXT NOT NULL,
        name TEXT NOT NULL,
        created_by_email TEXT NOT NULL,
        member_emails_json TEXT NOT NULL,
        is_private INTEGER NOT NULL,
        UNIQUE(workspace_id, id));
    ALTER TABLE team_messages ADD COLUMN client_message_id TEXT;
    CREATE UNIQUE INDEX team_messages_client_id
        ON team_messages(workspace_id, author_email, client_message_id)
        WHERE client_message_id IS NOT NULL;
    CREATE INDEX team_messages_channel ON team_messages(workspace_id, channel_id);
    )sql",
};

}  // namespace

bool SqlRow::isNull(std::size_t column) const {
    return std::holds_alternative<std::nullptr_t>(values.at(column));
}

std::int64_t SqlRow::integer(std::size_t column) const {
    const auto& value = values.at(column);
    if (const auto* number = std::get_if<std::int64_t>(&value)) return *number;
    return 0;
}

std::string SqlRow::text(std::size_t column) const {
    const auto& value = values.at(column);
    if (const auto* text = std::get_if<std::string>(&value)) return *text;
    if (const auto* number = std::get_if<std::int64_t>(&value)) return std::to_string(*number);
    return {};
}

void SqlConnection::fail(const char* what) const {
    throw std::runtime_error(std::string("The service store failed to ") + what + ": " + sqlite3_errmsg(db_) +
                             ".");
}

sqlite3_stmt* SqlConnection::prepared(std::string_view sql) {
    const std::string key(sql);
    if (auto found = cache_.find(key); found != cache_.end()) {
        sqlite3_reset(found->second);
        sqlite3_clear_bindings(found->second);
        return found->second;
    }
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v3(db_, key.c_str(), static_cast<int>(key.size()), SQLITE_PREPARE_PERSISTENT,
                           &statement, nullptr) != SQLITE_OK) {
        fail("prepare a statement");
    }
    cache_.emplace(key, statement);
    return statement;
}

void SqlConnection::bindAll(sqlite3_stmt* statement, std::initializer_list<SqlValue> params) {
    int index = 1;
    for (const auto& param : params) {
        int rc = SQLITE_OK;
        if (const auto* number = std::get_if<std::int64_t>(&param)) {
            rc = sqlite3_bind_int64(statement, index, *number);
        } else if (const auto* text = std::get_if<std::string>(&param)) {
            rc = sqlite3_bind_text64(statement, index, text->data(), text->size(), SQLITE_TRANSIENT,
                                     SQLITE_UTF8);
        } else {
            rc = sqlite3_bind_null(statement, index);
        }
        if (rc != SQLITE_OK) fail("bind a value");
        ++index;
    }
}

std::vector<SqlRow> SqlConnection::query(std::string_view sql, std::initializer_list<SqlValue> params) {
    sqlite3_stmt* statement = prepared(sql);
    bindAll(statement, params);
    std::vector<SqlRow> rows;
    const int columns = sqlite3_column_count(statement);
    for (;;) {
        const int rc = sqlite3_step(statement);
        if (rc == SQLITE_DONE) break;
        if (rc != SQLITE_ROW) {
            sqlite3_reset(statement);
            fail("run a statement");
        }
        SqlRow row;
        row.values.reserve(columns);
        for (int column = 0; column < columns; ++column) {
            switch (sqlite3_column_type(statement, column)) {
                case SQLITE_NULL:
                    row.values.emplace_back(nullptr);
                    break;
                case SQLITE_INTEGER:
                    row.values.emplace_back(sqlite3_column_int64(statement, column));
                    break;
                default: {
                    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
                    row.values.emplace_back(std::string(
                        text ? text : "", static_cast<std::size_t>(sqlite3_column_bytes(statement, column))));
                }
            }
        }
        rows.push_back(std::move(row));
    }
    sqlite3_reset(statement);
    return rows;
}

std::optional<SqlRow> SqlConnection::queryOne(std::string_view sql, std::initializer_list<SqlValue> params) {
    auto rows = query(sql, params);
    if (rows.empty()) return std::nullopt;
    return std::move(rows.front());
}

int SqlConnection::exec(std::string_view sql, std::initializer_list<SqlValue> params) {
    query(sql, params);
    return sqlite3_changes(db_);
}

std::int64_t SqlConnection::lastInsertId() const { return sqlite3_last_insert_rowid(db_); }

Store::Store(const std::filesystem::path& file) {
    const std::string name = file.string();
    if (sqlite3_open_v2(name.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                        nullptr) != SQLITE_OK) {
        const std::string reason = db_ ? sqlite3_errmsg(db_) : "out of memory";
        sqlite3_close(db_);
        throw std::runtime_error("The service database " + name + " could not be opened: " + reason + ".");
    }
    // Account data: readable by the service's own user only.
    ::chmod(name.c_str(), 0600);
    sqlite3_busy_timeout(db_, 5000);
    for (const char* pragma :
         {"PRAGMA journal_mode=WAL", "PRAGMA foreign_keys=ON", "PRAGMA synchronous=NORMAL"}) {
        if (sqlite3_exec(db_, pragma, nullptr, nullptr, nullptr) != SQLITE_OK) {
            const std::string reason = sqlite3_errmsg(db_);
            sqlite3_close(db_);
            throw std::runtime_error("The service database " + name + " could not be prepared: " + reason +
                                     ".");
        }
    }
    connection_.reset(new SqlConnection(db_));
    migrate();
}

Store::~Store() {
    if (connection_) {
        for (auto& [sql, statement] : connection_->cache_) sqlite3_finalize(statement);
    }
    connection_.reset();
    sqlite3_close(db_);
}

void Store::migrate() {
    write([](SqlConnection& db) {
        const auto version = db.queryOne("PRAGMA user_version")->integer(0);
        const auto target = static_cast<std::int64_t>(std::size(kMigrations));
        for (auto next = version; next < target; ++next) {
            char* error = nullptr;
            if (sqlite3_exec(db.db_, kMigrations[next], nullptr, nullptr, &error) != SQLITE_OK) {
                const std::string reason = error ? error : "unknown error";
                sqlite3_free(error);
                throw std::runtime_error("The service database could not be upgraded: " + reason + ".");
            }
        }
        if (version < target) {
            // PRAGMA takes no bound values; the number is our own constant.
            db.exec("PRAGMA user_version = " + std::to_string(target));
        }
    });
}

}  // namespace service
