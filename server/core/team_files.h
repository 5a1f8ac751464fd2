#pragma once

// Team file records: files and folders in one tree per team, as the file list sends them.

#include <boost/json.hpp>

#include <optional>
#include <string>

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

std::optional<FileRecord> load(SqlConnection& db, const std::string& workspaceId, const std::string& id);
boost::json::object toJson(const FileRecord& file);
// Every record of the team, oldest first.
boost::json::array listJson(SqlConnection& db, const std::string& workspaceId);

}  // namespace service::team_files
