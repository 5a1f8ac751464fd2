#include "core/team_files.h"

namespace service::team_files {

namespace {

constexpr const char* kColumns =
    "SELECT id, name, kind, parent_id, size, content_type, uploaded_by_name, owner_locked, blob_id, "
    "updated_at "
    "FROM team_files ";

FileRecord read(const SqlRow& row) {
    FileRecord file;
    file.id = row.text(0);
    file.name = row.text(1);
    file.kind = row.text(2);
    if (!row.isNull(3)) file.parentId = row.text(3);
    file.size = row.integer(4);
    file.contentType = row.text(5);
    file.uploadedByName = row.text(6);
    file.ownerLocked = row.integer(7) != 0;
    file.blobId = row.text(8);
    file.updatedAt = row.integer(9);
    return file;
}

}  // namespace

std::optional<FileRecord> load(SqlConnection& db, const std::string& workspaceId, const std::string& id) {
    static const std::string sql = std::string(kColumns) + "WHERE workspace_id = ? AND id = ?";
    const auto row = db.queryOne(sql, {workspaceId, id});
    if (!row) return std::nullopt;
    return read(*row);
}

boost::json::object toJson(const FileRecord& file) {
    return {{"id", file.id},
            {"name", file.name},
            {"size", file.size},
            {"uploadedByName", file.uploadedByName},
            {"ownerLocked", file.ownerLocked},
            {"kind", file.kind},
            {"parentId", file.parentId ? boost::json::value(*file.parentId) : boost::json::value(nullptr)},
            {"contentType", file.contentType},
            {"updatedAt", file.updatedAt}};
}

boost::json::array listJson(SqlConnection& db, const std::string& workspaceId) {
    static const std::string sql = std::string(kColumns) + "WHERE workspace_id = ? ORDER BY rowid";
    boost::json::array files;
    for (const auto& row : db.query(sql, {workspaceId})) files.push_back(toJson(read(row)));
    return files;
}

}  // namespace service::team_files
