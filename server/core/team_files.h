#pragma once

// Team file records: files and folders in one tree per team, as the file list sends them.

#include <boost/json.hpp>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/list_pages.h"
#include "core/store.h"

namespace service::team_files {

struct FileRecord {
    std::string id;
    std::string name;
    std::string kind;  // "file" or "folder"
    std::optional<std::string> parentId;
    std::int64_t size = 0;
    std::string contentType;
    std::string uploadedByName;
    bool ownerLocked = false;
    std::string blobId;
    std::int64_t updatedAt = 0;
};

// The largest team file, in bytes ("50 MB" in every sentence).
inline constexpr std::int64_t kMaxFileBytes = 52428800;

// A file or folder name as the app makes it: trimmed; control characters and < > : " / \ | ? *
// turned into "_"; trailing dots and spaces dropped; a device name (CON, LPT1 …, alone or
// before a dot) given a leading "_"; at most 180 UTF-16 units. Throws ApiError 400 with the
// app's sentence for an empty or long name and for text that is not UTF-8.
std::string sanitiseName(std::string_view raw);

std::optional<FileRecord> load(SqlConnection& db, const std::string& workspaceId, const std::string& id);
boost::json::object toJson(const FileRecord& file);
// Every record of the team, oldest first.
std::vector<FileRecord> list(SqlConnection& db, const std::string& workspaceId);
boost::json::array listJson(SqlConnection& db, const std::string& workspaceId);
// The team's records as a paged list (the row key last), and one of its rows.
list_pages::ListQuery pages(const std::string& workspaceId);
FileRecord fromRow(const SqlRow& row);

// Whether the record or a record above it (following parent ids, whatever their kind) is
// locked. A cycle of parents ends the walk with "not protected".
bool isProtected(const std::vector<FileRecord>& files, const std::string& id);
// The record and everything below it.
std::vector<FileRecord> branch(const std::vector<FileRecord>& files, const std::string& id);

}  // namespace service::team_files
