/*
 * Works out what an account, and a team when one is named, may still upload from the sizes
 * recorded in the file tables. The sums are read anew at each call, so removing a row gives its
 * space back with no counter to keep in step. admitUpload asks the rate first, so a refused burst
 * costs no database read.
 */
#include "core/storage_limits.h"

#include <algorithm>
#include <charconv>

namespace service::storage_limits {

namespace {

// A megabyte is 1,000,000 bytes here and the fraction is dropped: 2,999,999 bytes reads as "2 MB".
std::string megabytes(std::int64_t bytes) { return std::to_string(bytes / (1000 * 1000)) + " MB"; }

std::string teamFull(const ServiceConfig& config) {
    return "This team's storage is full (" + megabytes(config.teamQuotaBytes) +
           "). Delete files the team no longer needs, then upload again.";
}

std::string accountFull(const ServiceConfig& config) {
    return "Your files use all the storage your account has (" + megabytes(config.accountQuotaBytes) +
           "). Delete files you uploaded, then upload again.";
}

}  // namespace

// SUM without GROUP BY yields one row even when no file matches, so the optional holds a value;
// COALESCE turns that row's NULL into 0.
std::int64_t teamBytes(SqlConnection& db, const std::string& workspaceId) {
    return db.queryOne("SELECT COALESCE(SUM(size), 0) FROM team_files WHERE workspace_id = ?", {workspaceId})
        ->integer(0);
}

std::int64_t accountBytes(SqlConnection& db, const std::string& email) {
    return db.queryOne("SELECT COALESCE(SUM(size), 0) FROM team_files WHERE uploaded_by_email = ?", {email})
               ->integer(0) +
           db.queryOne("SELECT COALESCE(SUM(size), 0) FROM shared_job_files WHERE uploader_email = ?",
                       {email})
               ->integer(0);
}

UploadAllowance allowance(SqlConnection& db, const ServiceConfig& config, const std::string& email,
                          const std::string& workspaceId) {
    UploadAllowance result;
    result.bytes = config.accountQuotaBytes - accountBytes(db, email);
    result.sentence = accountFull(config);
    if (!workspaceId.empty()) {
        const std::int64_t teamLeft = config.teamQuotaBytes - teamBytes(db, workspaceId);
        // The tighter bound wins and brings its own sentence: with 300 bytes left to the account
        // and 100 to the team, the result is 100 and the team's sentence. A tie keeps the
        // account's.
        if (teamLeft < result.bytes) {
            result.bytes = teamLeft;
            result.sentence = teamFull(config);
        }
    }
    if (result.bytes <= 0) throw ApiError(507, result.sentence);
    return result;
}

void admitUpload(ServiceContext& context, const httplib::Request& req, const std::string& email) {
    if (!context.uploadRate().allow(email))
        throw ApiError(
            429,
            "You are uploading files faster than the service takes them. Wait a minute, then try again.");
    const auto left =
        context.store().read([&](SqlConnection& db) { return allowance(db, context.config(), email); });
    // The declared length is the whole form, a little more than the file: a file that only just
    // fits is judged again by its own bytes.
    const std::string declared = req.get_header_value("Content-Length");
    std::int64_t length = 0;
    const auto [ptr, ec] = std::from_chars(declared.data(), declared.data() + declared.size(), length);
    // A missing or non-numeric length sets ec and skips this check. With 1,000,000 bytes left,
    // 1,065,536 declared passes and 1,065,537 is refused.
    if (ec == std::errc() && length - 64 * 1024 > left.bytes) throw ApiError(left.status, left.sentence);
}

}  // namespace service::storage_limits
