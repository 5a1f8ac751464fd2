/*
 * Keeps the service's data in one SQLite file, with one connection for writing and a pool of
 * query-only ones for reading. Opening the store sets up the writer and brings the schema up to
 * date before the constructor returns. Statements go through run, which reuses a cached statement,
 * binds the values and copies the rows out, so results outlive the statement. Writers queue by
 * ticket in takeWriter and pass the turn on in releaseWriter; readers are borrowed with takeReader
 * and handed back to returnReader. Connections are opened without SQLite's own mutex, so one must
 * not be used by two threads at once.
 */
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
    // Lists read by pages and by changes: every row of a paged list takes the store-wide change
    // number of its last insert or update, removals are logged by list (the newest 100,000 of
    // them; older tokens are answered whole), and a member's photo keeps the number of its last
    // change. The contents of a deleted workspace go without a log: its lists are gone.
    R"sql(
    CREATE TABLE change_clock(
        id INTEGER PRIMARY KEY CHECK(id = 1),
        value INTEGER NOT NULL,
        removal_floor INTEGER NOT NULL);
    INSERT INTO change_clock(id, value, removal_floor) VALUES(1, 0, 0);
    CREATE TABLE list_removals(
        rowid INTEGER PRIMARY KEY,
        seq INTEGER NOT NULL,
        scope TEXT NOT NULL,
        item_id TEXT NOT NULL);
    CREATE INDEX list_removals_scope ON list_removals(scope, seq);
    CREATE TRIGGER list_removals_pruned AFTER INSERT ON list_removals WHEN NEW.rowid % 1000 = 0 BEGIN
        UPDATE change_clock SET removal_floor = MAX(removal_floor, COALESCE(
            (SELECT seq FROM list_removals WHERE rowid <= NEW.rowid - 100000 ORDER BY rowid DESC LIMIT 1),
            removal_floor));
        DELETE FROM list_removals WHERE rowid <= NEW.rowid - 100000;
    END;
    ALTER TABLE members ADD COLUMN avatar_seq INTEGER NOT NULL DEFAULT 0;
    CREATE TRIGGER members_photo_changed AFTER UPDATE OF avatar_data ON members
    WHEN NEW.avatar_data IS NOT OLD.avatar_data BEGIN
        UPDATE change_clock SET value = value + 1;
        UPDATE members SET avatar_seq = (SELECT value FROM change_clock) WHERE rowid = NEW.rowid;
    END;
    CREATE INDEX team_jobs_page ON team_jobs(workspace_id);
    CREATE INDEX team_sessions_page ON team_sessions(workspace_id);
    CREATE INDEX team_files_page ON team_files(workspace_id);
    CREATE INDEX members_page ON members(workspace_id);
    ALTER TABLE team_messages ADD COLUMN change_seq INTEGER NOT NULL DEFAULT 0;
    CREATE INDEX team_messages_changes ON team_messages(workspace_id, change_seq);
    CREATE TRIGGER team_messages_added AFTER INSERT ON team_messages BEGIN
        UPDATE change_clock SET value = value + 1;
        UPDATE team_messages SET change_seq = (SELECT value FROM change_clock) WHERE rowid = NEW.rowid;
    END;
    CREATE TRIGGER team_messages_changed AFTER UPDATE ON team_messages
    WHEN NEW.change_seq IS OLD.change_seq BEGIN
        UPDATE change_clock SET value = value + 1;
        UPDATE team_messages SET change_seq = (SELECT value FROM change_clock) WHERE rowid = NEW.rowid;
    END;
    CREATE TRIGGER team_messages_removed AFTER DELETE ON team_messages
    WHEN NOT EXISTS(SELECT 1 FROM workspaces WHERE id = OLD.workspace_id AND deleted_at IS NOT NULL) BEGIN
        UPDATE change_clock SET value = value + 1;
        INSERT INTO list_removals(seq, scope, item_id)
            VALUES((SELECT value FROM change_clock), 'messages:' || OLD.workspace_id, OLD.id);
    END;
    ALTER TABLE team_jobs ADD COLUMN change_seq INTEGER NOT NULL DEFAULT 0;
    CREATE INDEX team_jobs_changes ON team_jobs(workspace_id, change_seq);
    CREATE TRIGGER team_jobs_added AFTER INSERT ON team_jobs BEGIN
        UPDATE change_clock SET value = value + 1;
        UPDATE team_jobs SET change_seq = (SELECT value FROM change_clock) WHERE rowid = NEW.rowid;
    END;
    CREATE TRIGGER team_jobs_changed AFTER UPDATE ON team_jobs
    WHEN NEW.change_seq IS OLD.change_seq BEGIN
        UPDATE change_clock SET value = value + 1;
        UPDATE team_jobs SET change_seq = (SELECT value FROM change_clock) WHERE rowid = NEW.rowid;
    END;
    CREATE TRIGGER team_jobs_removed AFTER DELETE ON team_jobs
    WHEN NOT EXISTS(SELECT 1 FROM workspaces WHERE id = OLD.workspace_id AND deleted_at IS NOT NULL) BEGIN
        UPDATE change_clock SET value = value + 1;
        INSERT INTO list_removals(seq, scope, item_id)
            VALUES((SELECT value FROM change_clock), 'jobs:' || OLD.workspace_id, OLD.job_id);
    END;
    ALTER TABLE team_files ADD COLUMN change_seq INTEGER NOT NULL DEFAULT 0;
    CREATE INDEX team_files_changes ON team_files(workspace_id, change_seq);
    CREATE TRIGGER team_files_added AFTER INSERT ON team_files BEGIN
        UPDATE change_clock SET value = value + 1;
        UPDATE team_files SET change_seq = (SELECT value FROM change_clock) WHERE rowid = NEW.rowid;
    END;
    CREATE TRIGGER team_files_changed AFTER UPDATE ON team_files
    WHEN NEW.change_seq IS OLD.change_seq BEGIN
        UPDATE change_clock SET value = value + 1;
        UPDATE team_files SET change_seq = (SELECT value FROM change_clock) WHERE rowid = NEW.rowid;
    END;
    CREATE TRIGGER team_files_removed AFTER DELETE ON team_files
    WHEN NOT EXISTS(SELECT 1 FROM workspaces WHERE id = OLD.workspace_id AND deleted_at IS NOT NULL) BEGIN
        UPDATE change_clock SET value = value + 1;
        INSERT INTO list_removals(seq, scope, item_id)
            VALUES((SELECT value FROM change_clock), 'files:' || OLD.workspace_id, OLD.id);
    END;
    ALTER TABLE team_channels ADD COLUMN change_seq INTEGER NOT NULL DEFAULT 0;
    CREATE INDEX team_channels_changes ON team_channels(workspace_id, change_seq);
    CREATE TRIGGER team_channels_added AFTER INSERT ON team_channels BEGIN
        UPDATE change_clock SET value = value + 1;
        UPDATE team_channels SET change_seq = (SELECT value FROM change_clock) WHERE rowid = NEW.rowid;
    END;
    CREATE TRIGGER team_channels_changed AFTER UPDATE ON team_channels
    WHEN NEW.change_seq IS OLD.change_seq BEGIN
        UPDATE change_clock SET value = value + 1;
        UPDATE team_channels SET change_seq = (SELECT value FROM change_clock) WHERE rowid = NEW.rowid;
    END;
    CREATE TRIGGER team_channels_removed AFTER DELETE ON team_channels
    WHEN NOT EXISTS(SELECT 1 FROM workspaces WHERE id = OLD.workspace_id AND deleted_at IS NOT NULL) BEGIN
        UPDATE change_clock SET value = value + 1;
        INSERT INTO list_removals(seq, scope, item_id)
            VALUES((SELECT value FROM change_clock), 'channels:' || OLD.workspace_id, OLD.id);
    END;
    ALTER TABLE team_sessions ADD COLUMN change_seq INTEGER NOT NULL DEFAULT 0;
    CREATE INDEX team_sessions_changes ON team_sessions(workspace_id, change_seq);
    CREATE TRIGGER team_sessions_added AFTER INSERT ON team_sessions BEGIN
        UPDATE change_clock SET value = value + 1;
        UPDATE team_sessions SET change_seq = (SELECT value FROM change_clock) WHERE rowid = NEW.rowid;
    END;
    CREATE TRIGGER team_sessions_changed AFTER UPDATE ON team_sessions
    WHEN NEW.change_seq IS OLD.change_seq BEGIN
        UPDATE change_clock SET value = value + 1;
        UPDATE team_sessions SET change_seq = (SELECT value FROM change_clock) WHERE rowid = NEW.rowid;
    END;
    CREATE TRIGGER team_sessions_removed AFTER DELETE ON team_sessions
    WHEN NOT EXISTS(SELECT 1 FROM workspaces WHERE id = OLD.workspace_id AND deleted_at IS NOT NULL) BEGIN
        UPDATE change_clock SET value = value + 1;
        INSERT INTO list_removals(seq, scope, item_id)
            VALUES((SELECT value FROM change_clock), 'schedule:' || OLD.workspace_id, OLD.session_id);
    END;
    ALTER TABLE members ADD COLUMN change_seq INTEGER NOT NULL DEFAULT 0;
    CREATE INDEX members_changes ON members(workspace_id, change_seq);
    CREATE TRIGGER members_added AFTER INSERT ON members BEGIN
        UPDATE change_clock SET value = value + 1;
        UPDATE members SET change_seq = (SELECT value FROM change_clock) WHERE rowid = NEW.rowid;
    END;
    CREATE TRIGGER members_changed AFTER UPDATE ON members
    WHEN NEW.change_seq IS OLD.change_seq BEGIN
        UPDATE change_clock SET value = value + 1;
        UPDATE members SET change_seq = (SELECT value FROM change_clock) WHERE rowid = NEW.rowid;
    END;
    CREATE TRIGGER members_removed AFTER DELETE ON members
    WHEN NOT EXISTS(SELECT 1 FROM workspaces WHERE id = OLD.workspace_id AND deleted_at IS NOT NULL) BEGIN
        UPDATE change_clock SET value = value + 1;
        INSERT INTO list_removals(seq, scope, item_id)
            VALUES((SELECT value FROM change_clock), 'members:' || OLD.workspace_id, OLD.member_id);
    END;
    ALTER TABLE inbox_items ADD COLUMN change_seq INTEGER NOT NULL DEFAULT 0;
    CREATE INDEX inbox_items_changes ON inbox_items(recipient_email, change_seq);
    CREATE TRIGGER inbox_items_added AFTER INSERT ON inbox_items BEGIN
        UPDATE change_clock SET value = value + 1;
        UPDATE inbox_items SET change_seq = (SELECT value FROM change_clock) WHERE rowid = NEW.rowid;
    END;
    CREATE TRIGGER inbox_items_changed AFTER UPDATE ON inbox_items
    WHEN NEW.change_seq IS OLD.change_seq BEGIN
        UPDATE change_clock SET value = value + 1;
        UPDATE inbox_items SET change_seq = (SELECT value FROM change_clock) WHERE rowid = NEW.rowid;
    END;
    CREATE TRIGGER inbox_items_removed AFTER DELETE ON inbox_items BEGIN
        UPDATE change_clock SET value = value + 1;
        INSERT INTO list_removals(seq, scope, item_id)
            VALUES((SELECT value FROM change_clock), 'inbox:' || OLD.recipient_email, OLD.id);
    END;
    ALTER TABLE shared_jobs ADD COLUMN change_seq INTEGER NOT NULL DEFAULT 0;
    CREATE INDEX shared_jobs_changes ON shared_jobs(sender_email, change_seq);
    CREATE INDEX shared_jobs_recipient_changes ON shared_jobs(recipient_email, change_seq);
    CREATE TRIGGER shared_jobs_added AFTER INSERT ON shared_jobs BEGIN
        UPDATE change_clock SET value = value + 1;
        UPDATE shared_jobs SET change_seq = (SELECT value FROM change_clock) WHERE rowid = NEW.rowid;
    END;
    CREATE TRIGGER shared_jobs_changed AFTER UPDATE ON shared_jobs
    WHEN NEW.change_seq IS OLD.change_seq BEGIN
        UPDATE change_clock SET value = value + 1;
        UPDATE shared_jobs SET change_seq = (SELECT value FROM change_clock) WHERE rowid = NEW.rowid;
    END;
    CREATE TRIGGER shared_jobs_removed AFTER DELETE ON shared_jobs BEGIN
        UPDATE change_clock SET value = value + 1;
        INSERT INTO list_removals(seq, scope, item_id)
            VALUES((SELECT value FROM change_clock), 'shared:' || OLD.sender_email, OLD.id);
        INSERT INTO list_removals(seq, scope, item_id)
            VALUES((SELECT value FROM change_clock), 'shared:' || OLD.recipient_email, OLD.id);
    END;
    )sql",
    // What each account and team stores, summed for their quotas.
    R"sql(
    CREATE INDEX team_files_uploader ON team_files(uploaded_by_email);
    CREATE INDEX shared_job_files_uploader ON shared_job_files(uploader_email);
    )sql",
    // A removed message of a private conversation keeps that conversation's people with its
    // removal, so only those who could read it are told of it (after the conversation is gone).
    R"sql(
    ALTER TABLE list_removals ADD COLUMN item_readers TEXT;
    DROP TRIGGER team_messages_removed;
    CREATE TRIGGER team_messages_removed AFTER DELETE ON team_messages
    WHEN NOT EXISTS(SELECT 1 FROM workspaces WHERE id = OLD.workspace_id AND deleted_at IS NOT NULL) BEGIN
        UPDATE change_clock SET value = value + 1;
        INSERT INTO list_removals(seq, scope, item_id, item_readers)
            VALUES((SELECT value FROM change_clock), 'messages:' || OLD.workspace_id, OLD.id,
                   (SELECT member_emails_json FROM team_channels
                    WHERE workspace_id = OLD.workspace_id AND id = OLD.channel_id AND is_private = 1));
    END;
    )sql",
};

}  // namespace

// Thrown by takeWriter before the write has begun, either because the queue is full or because the
// wait for a turn ran out, so the same change can simply be tried again.
StoreBusy::StoreBusy()
    : std::runtime_error("The Brelt service is busy saving other changes. Please try again in a moment.") {}

// Tells a stored NULL from a real 0 or empty string, which integer and text cannot do. Like them
// it uses at, so a column past the end of the row throws std::out_of_range.
bool SqlRow::isNull(std::size_t column) const {
    return std::holds_alternative<std::nullptr_t>(values.at(column));
}

// Does no conversion: NULL gives 0, and so does text, even text made of digits such as "12". Use
// isNull first where 0 and absent mean different things.
std::int64_t SqlRow::integer(std::size_t column) const {
    const auto& value = values.at(column);
    if (const auto* number = std::get_if<std::int64_t>(&value)) return *number;
    return 0;
}

// Numbers are written out in decimal, so 42 gives "42"; NULL gives an empty string, the same as a
// stored empty text.
std::string SqlRow::text(std::size_t column) const {
    const auto& value = values.at(column);
    if (const auto* text = std::get_if<std::string>(&value)) return *text;
    if (const auto* number = std::get_if<std::int64_t>(&value)) return std::to_string(*number);
    return {};
}

// Must be called before anything else runs on this connection, because sqlite3_errmsg describes
// its latest call. The text completes a sentence: "bind a value" becomes "The service store failed
// to bind a value: ...".
void SqlConnection::fail(const char* what) const {
    throw std::runtime_error(std::string("The service store failed to ") + what + ": " + sqlite3_errmsg(db_) +
                             ".");
}

// Gives a statement ready for binding, compiled once for each SQL text on this connection. The
// cache owns it and Store::close finalizes it, so callers must not. Entries are never evicted, so
// values belong in parameters: SQL with values pasted in would add an entry for each value. Just
// the first statement of a text is compiled, which is why migration scripts do not come this way.
sqlite3_stmt* SqlConnection::prepared(std::string_view sql) {
    const std::string key(sql);
    if (auto found = cache_.find(key); found != cache_.end()) {
        // A statement must be reset before new values can be bound. The reset keeps the old
        // bindings, so they are cleared separately; a parameter left out this time then reads as
        // NULL and not as the value from the last call.
        sqlite3_reset(found->second);
        sqlite3_clear_bindings(found->second);
        return found->second;
    }
    sqlite3_stmt* statement = nullptr;
    // The persistent flag tells SQLite the statement will be kept for long and reused, so it takes
    // its memory from the general heap and not from the small lookaside pool.
    if (sqlite3_prepare_v3(db_, key.c_str(), static_cast<int>(key.size()), SQLITE_PREPARE_PERSISTENT,
                           &statement, nullptr) != SQLITE_OK) {
        fail("prepare a statement");
    }
    // Reached only after a successful compile, since fail throws; a text that does not compile is
    // never cached and is tried afresh next time.
    cache_.emplace(key, statement);
    return statement;
}

// Binds the values by position, for either kind of list that query accepts. Too few values leave
// the remaining parameters NULL without an error; too many make SQLite report a range error, which
// ends in fail.
template <typename Values>
void SqlConnection::bindAll(sqlite3_stmt* statement, const Values& params) {
    // SQLite numbers parameters from 1: for {"a", 5} the first question mark gets the text and the
    // second the integer.
    int index = 1;
    for (const auto& param : params) {
        int rc = SQLITE_OK;
        if (const auto* number = std::get_if<std::int64_t>(&param)) {
            rc = sqlite3_bind_int64(statement, index, *number);
        } else if (const auto* text = std::get_if<std::string>(&param)) {
            // SQLITE_TRANSIENT makes SQLite copy the text during the call, so the caller's string
            // need not live until the statement runs. The length is passed explicitly, so the text
            // is not cut at a zero byte.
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
    return run(sql, params);
}

std::vector<SqlRow> SqlConnection::query(std::string_view sql, const std::vector<SqlValue>& params) {
    return run(sql, params);
}

// Runs one statement to its end and returns the rows as values of their own. Because the cursor is
// finished before this returns, a caller may loop over the result and run the same SQL again
// inside the loop without disturbing the shared cached statement. The whole result is held in
// memory, so large lists need a LIMIT in their SQL.
template <typename Values>
std::vector<SqlRow> SqlConnection::run(std::string_view sql, const Values& params) {
    sqlite3_stmt* statement = prepared(sql);
    bindAll(statement, params);
    std::vector<SqlRow> rows;
    // The count comes from the compiled statement, so it is known before the first step; it is 0
    // for statements that return no rows, such as a plain UPDATE.
    const int columns = sqlite3_column_count(statement);
    for (;;) {
        const int rc = sqlite3_step(statement);
        if (rc == SQLITE_DONE) break;
        if (rc != SQLITE_ROW) {
            // The statement stays in the cache after a failure, so it is put back to its start
            // first. The reset reports the same error as the failed step, so fail still finds the
            // right message.
            sqlite3_reset(statement);
            fail("run a statement");
        }
        SqlRow row;
        row.values.reserve(columns);
        for (int column = 0; column < columns; ++column) {
            // The type is asked for before the value is read, because reading a column as text may
            // convert it and leave its reported type undefined.
            switch (sqlite3_column_type(statement, column)) {
                case SQLITE_NULL:
                    row.values.emplace_back(nullptr);
                    break;
                case SQLITE_INTEGER:
                    row.values.emplace_back(sqlite3_column_int64(statement, column));
                    break;
                // Text arrives here, and so do reals and blobs: a real 3.5 becomes the string
                // "3.5". SqlRow::integer then gives 0 for it, so a fractional result must be read
                // with text.
                default: {
                    // The text is fetched before its byte count, since this call may convert the
                    // value and the count must describe the converted form. SQLite returns a null
                    // pointer for an empty blob, which becomes an empty string below.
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

// Runs the whole query and keeps the first row, so SQL that may match many rows should carry its
// own LIMIT and ORDER BY. No match gives nullopt; an aggregate such as COUNT or SUM without GROUP
// BY still gives a row.
std::optional<SqlRow> SqlConnection::queryOne(std::string_view sql, std::initializer_list<SqlValue> params) {
    auto rows = query(sql, params);
    if (rows.empty()) return std::nullopt;
    return std::move(rows.front());
}

int SqlConnection::exec(std::string_view sql, std::initializer_list<SqlValue> params) {
    query(sql, params);
    return sqlite3_changes(db_);
}

// Read this right after the INSERT, on the same connection, before another insert replaces it.
// Rows that triggers insert, such as those in list_removals, do not show here once the trigger has
// ended. For tables with an INTEGER PRIMARY KEY, such as seq in team_messages, it is that key.
std::int64_t SqlConnection::lastInsertId() const { return sqlite3_last_insert_rowid(db_); }

Store::Store(const std::filesystem::path& file) : file_(file) {
    // SQLite's memory statistics take one lock of the whole process for every allocation, so
    // readers on every worker would queue on it; nothing here reads them. Only the first call,
    // before SQLite starts, can change it; later ones are refused and change nothing.
    [[maybe_unused]] static const bool statisticsOff = [] {
        sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);
        return true;
    }();
    const std::string name = file.string();
    if (sqlite3_open_v2(name.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                        nullptr) != SQLITE_OK) {
        // A failed open usually still yields a handle, which holds the reason and has to be
        // closed; it is null only when SQLite could not allocate one. The reason is copied because
        // the close frees SQLite's own text. Closing a null handle does nothing.
        const std::string reason = db_ ? sqlite3_errmsg(db_) : "out of memory";
        sqlite3_close(db_);
        throw std::runtime_error("The service database " + name + " could not be opened: " + reason + ".");
    }
    // Account data: readable by the service's own user only.
    ::chmod(name.c_str(), 0600);
    sqlite3_busy_timeout(db_, 5000);
    // WAL lets readers go on while a write is under way, and the file remembers it, so readers
    // need not ask for it. The other two belong to this connection: without foreign_keys the ON
    // DELETE CASCADE clauses would do nothing, and it has no effect once a transaction is open.
    // With WAL, synchronous NORMAL keeps the file consistent through a power loss, though the
    // latest commits may be lost.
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

// Ends a connection and empties the caller's pointer; a pointer that is already empty is left
// alone, so calling twice does nothing more.
void Store::close(std::unique_ptr<SqlConnection>& connection) {
    if (!connection) return;
    // Statements go first: sqlite3_close refuses a connection that still has unfinalized ones and
    // would leave it open.
    for (auto& [sql, statement] : connection->cache_) sqlite3_finalize(statement);
    // The handle is copied out because the reset destroys the object that holds it.
    sqlite3* db = connection->db_;
    connection.reset();
    sqlite3_close(db);
}

// Closes the readers lying idle and then the writer. A reader still on loan is not in the list, so
// reads and writes must have ended, and readers been returned, before the store is destroyed.
Store::~Store() {
    for (auto& reader : idleReaders_) close(reader);
    close(connection_);
}

// Lends a query-only connection that belongs to the caller alone until returnReader. There is no
// upper limit and no waiting: when none is idle a new one is opened, so the number in use follows
// the number of reads running at once.
std::unique_ptr<SqlConnection> Store::takeReader() {
    {
        std::lock_guard lock(readersMutex_);
        if (!idleReaders_.empty()) {
            // The most recently returned reader goes out first, as its page cache and prepared
            // statements are the likeliest to be of use still.
            auto reader = std::move(idleReaders_.back());
            idleReaders_.pop_back();
            return reader;
        }
    }
    // The lock is already released here, so opening a file does not hold up other threads that
    // could take or return an idle reader.
    const std::string name = file_.string();
    sqlite3* db = nullptr;
    // There is no CREATE flag, unlike for the writer: if the file has gone missing, this fails
    // instead of making an empty database without tables.
    if (sqlite3_open_v2(name.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) !=
        SQLITE_OK) {
        const std::string reason = db ? sqlite3_errmsg(db) : "out of memory";
        sqlite3_close(db);
        throw std::runtime_error("The service database " + name +
                                 " could not be opened for reading: " + reason + ".");
    }
    sqlite3_busy_timeout(db, 5000);
    // A reader holds a small page cache: there may be one per worker.
    for (const char* pragma : {"PRAGMA query_only=1", "PRAGMA cache_size=-1024"}) {
        // query_only makes SQLite refuse changes on this connection, so a write slipped into a
        // read fails instead of bypassing the writer queue. A negative cache_size counts KiB:
        // -1024 is 1 MiB for each reader, so 16 idle ones hold about 16 MiB of pages at most.
        if (sqlite3_exec(db, pragma, nullptr, nullptr, nullptr) != SQLITE_OK) {
            const std::string reason = sqlite3_errmsg(db);
            sqlite3_close(db);
            throw std::runtime_error("The service database " + name +
                                     " could not be prepared for reading: " + reason + ".");
        }
    }
    return std::unique_ptr<SqlConnection>(new SqlConnection(db));
}

// Takes ownership back. The connection must come with no transaction open, or its next borrower
// would go on reading the old snapshot and miss newer writes.
void Store::returnReader(std::unique_ptr<SqlConnection> connection) {
    // Enough idle readers for a busy moment; the rest close rather than pile up.
    constexpr std::size_t kIdleReadersKept = 16;
    std::lock_guard lock(readersMutex_);
    // With 15 idle the returned one is kept as the sixteenth; with 16 idle it falls through and is
    // closed, its cached statements with it.
    if (idleReaders_.size() < kIdleReadersKept) {
        idleReaders_.push_back(std::move(connection));
        return;
    }
    close(connection);
}

// May be called while writes are running, since takeWriter reads the limits under the same mutex.
// A new queue length holds for the next arrival; a write already waiting keeps the time it started
// with, and nobody in the queue is turned away.
void Store::setWriteLimits(WriteLimits limits) {
    std::lock_guard lock(writerMutex_);
    limits_ = limits;
}

// Sets a function that takeWriter calls once it holds the writer and before the write starts; an
// empty one turns this off. A write that has already copied the earlier gate still runs that one.
void Store::setWriteGate(std::function<void()> gate) {
    std::lock_guard lock(writerMutex_);
    writeGate_ = std::move(gate);
}

// Counts the writes in the queue, not the one holding the writer. The number may be out of date as
// soon as the lock is released, so it suits measuring and not deciding whether a write will get
// through.
std::size_t Store::waitingWrites() {
    std::lock_guard lock(writerMutex_);
    return waitingWriters_.size();
}

// Returns with the writer held, or throws with it not held by this call. Each normal return must
// be matched by one releaseWriter, or every later write will wait out its time and fail.
void Store::takeWriter() {
    std::function<void()> gate;
    {
        std::unique_lock lock(writerMutex_);
        // A newcomer joins the queue even when the writer is free if others are waiting. Between a
        // release and the first waiter waking up, it could otherwise slip in ahead of them.
        if (writerHeld_ || !waitingWriters_.empty()) {
            // The holder does not count as waiting. With a limit of 2, one write runs, two queue,
            // and the fourth is refused at once without waiting.
            if (waitingWriters_.size() >= limits_.waiting) throw StoreBusy();
            // Writes take the writer in the order they came, each from the one before it.
            const std::uint64_t ticket = nextWriter_++;
            // The set is ordered and tickets only grow, so its first element is the write that has
            // waited longest.
            waitingWriters_.insert(ticket);
            const auto first = [&] { return !writerHeld_ && *waitingWriters_.begin() == ticket; };
            // The mutex is released while waiting and held again on return. The result is that of
            // the condition itself, so a turn that comes up just as the time runs out is still
            // taken.
            const bool turn = writerFree_.wait_for(lock, limits_.wait, first);
            // The ticket leaves the set on success and on timeout alike. One left behind would
            // stay the smallest for good, and no later write would ever find itself first.
            waitingWriters_.erase(ticket);
            if (!turn) {
                // The next in line may be free to go now that this one no longer stands before it.
                writerFree_.notify_all();
                throw StoreBusy();
            }
        }
        // Set under the same lock that found the writer free, so two threads cannot both take it.
        writerHeld_ = true;
        // Copied so it can be called after the lock is gone. A slow gate then delays this write
        // and those behind it, but does not stop others from joining the queue, being refused or
        // giving up on time.
        gate = writeGate_;
    }
    if (!gate) return;
    try {
        gate();
    } catch (...) {
        // The caller sees an exception and so will not release the writer itself; without this,
        // one failing gate would block all later writes.
        releaseWriter();
        throw;
    }
}

// Called by the holder once its write has ended, and without writerMutex_ held, as that mutex
// cannot be locked twice by one thread.
void Store::releaseWriter() {
    {
        std::lock_guard lock(writerMutex_);
        writerHeld_ = false;
    }
    // All waiters are woken because just one of them can go on and notify_one might pick another.
    // With tickets 7, 8 and 9 waiting, 7 takes the writer while 8 and 9 find they are not first
    // and sleep again. Notifying after the block lets them lock the mutex without running into
    // this thread.
    writerFree_.notify_all();
}

// The file's user_version says how many entries of kMigrations it has had, and the rest are run in
// order. A new entry must therefore go at the end: inserting or removing one would shift the
// others, and existing files would skip or repeat a script.
void Store::migrate() {
    write([](SqlConnection& db) {
        // SQLite gives 0 for a new file, so that one starts with the first entry. A number above
        // the target runs nothing and is left as it is.
        const auto version = db.queryOne("PRAGMA user_version")->integer(0);
        const auto target = static_cast<std::int64_t>(std::size(kMigrations));
        // The version is also the index of the next entry. With 8 entries, a file at 6 runs those
        // at index 6 and 7 and is then marked 8; a file at 8 skips the loop.
        for (auto next = version; next < target; ++next) {
            char* error = nullptr;
            // sqlite3_exec runs every statement of a script, where the usual query path would
            // compile just the first and ignore the rest.
            if (sqlite3_exec(db.db_, kMigrations[next], nullptr, nullptr, &error) != SQLITE_OK) {
                // The message was allocated by SQLite and must go back through sqlite3_free, so it
                // is copied before that and before the throw.
                const std::string reason = error ? error : "unknown error";
                sqlite3_free(error);
                throw std::runtime_error("The service database could not be upgraded: " + reason + ".");
            }
        }
        // The number is written after the last script has succeeded, since a failing one throws
        // past this point. A file that is already current is not written to at all.
        if (version < target) {
            // PRAGMA takes no bound values; the number is our own constant.
            db.exec("PRAGMA user_version = " + std::to_string(target));
        }
    });
}

}  // namespace service
