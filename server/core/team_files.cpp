/*
 * Reads team file records, cleans names before they are kept and answers questions about the
 * folder tree. Records link to each other by parentId alone, and the tree is walked in memory:
 * isProtected goes up from a record and branch goes down. Both work on the list they are given, so
 * it should hold all of the team's records; a missing one cuts the walk short.
 */
#include "core/team_files.h"

#include <algorithm>
#include <array>
#include <set>

#include "core/http_core.h"
#include "core/team_text.h"

namespace service::team_files {

namespace {

// The order matches the indexes in read. The trailing space lets callers append their WHERE clause
// directly.
constexpr const char* kColumns =
    "SELECT id, name, kind, parent_id, size, content_type, uploaded_by_name, owner_locked, blob_id, "
    "updated_at "
    "FROM team_files ";

FileRecord read(const SqlRow& row) {
    FileRecord file;
    file.id = row.text(0);
    file.name = row.text(1);
    file.kind = row.text(2);
    // A null parent stays nullopt, which marks a top-level record and ends the walk in
    // isProtected.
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

namespace {

// The marks that reorder the text around them (embeddings, overrides, isolates, the directional
// marks): in a file name they make "exe.txt" read as "txt.exe".
std::string withoutBidiControls(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto at = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
        // Matches raw UTF-8 bytes: E2 80 AA to AE are U+202A to U+202E, and endings 8E and 8F are
        // U+200E and U+200F. The loop's own step takes the first byte, so adding 2 skips all
        // three.
        if (i + 2 < text.size() && at(i) == 0xE2 && at(i + 1) == 0x80 &&
            ((at(i + 2) >= 0xAA && at(i + 2) <= 0xAE) || at(i + 2) == 0x8E || at(i + 2) == 0x8F)) {
            i += 2;
            continue;
        }
        // E2 81 A6 to A9 are the isolates, U+2066 to U+2069.
        if (i + 2 < text.size() && at(i) == 0xE2 && at(i + 1) == 0x81 && at(i + 2) >= 0xA6 &&
            at(i + 2) <= 0xA9) {
            i += 2;
            continue;
        }
        // D8 9C is U+061C, a mark of only two bytes.
        if (i + 1 < text.size() && at(i) == 0xD8 && at(i + 1) == 0x9C) {
            i += 1;
            continue;
        }
        out.push_back(text[i]);
    }
    return out;
}

}  // namespace

std::string sanitiseName(std::string_view raw) {
    if (!team_text::validUtf8(raw)) throw ApiError(400, "Enter a file or folder name.");
    // The marks go before trimming, so spaces that stood behind one are trimmed too. The byte
    // matching relies on the UTF-8 check above.
    std::string name = trimmed(withoutBidiControls(raw));
    for (char& c : name) {
        const auto byte = static_cast<unsigned char>(c);
        // Bytes from 0x80 up are left alone, so characters of several bytes survive intact.
        if (byte < 0x20 || std::string_view("<>:\"/\\|?*").find(c) != std::string_view::npos) c = '_';
    }
    while (!name.empty() && (name.back() == '.' || name.back() == ' ')) name.pop_back();
    // Tested after the cuts, because a name such as "..." has nothing left by now.
    if (name.empty()) throw ApiError(400, "Enter a file or folder name.");
    static constexpr std::array<std::string_view, 22> kDevices{
        "con",  "prn",  "aux",  "nul",  "com1", "com2", "com3", "com4", "com5", "com6", "com7",
        "com8", "com9", "lpt1", "lpt2", "lpt3", "lpt4", "lpt5", "lpt6", "lpt7", "lpt8", "lpt9"};
    // The stem ends at the first dot, or is the whole name without one. "CON.txt" gives "con" and
    // becomes "_CON.txt", keeping its own case.
    std::string stem = name.substr(0, name.find('.'));
    std::transform(stem.begin(), stem.end(), stem.begin(), [](unsigned char c) { return std::tolower(c); });
    if (std::find(kDevices.begin(), kDevices.end(), stem) != kDevices.end()) name = "_" + name;
    // Measured last because the added "_" counts: a 180-unit name starting with "nul." is now 181
    // and is refused.
    if (team_text::utf16Length(name) > 180) throw ApiError(400, "Use a name of 180 characters or fewer.");
    return name;
}

std::optional<FileRecord> load(SqlConnection& db, const std::string& workspaceId, const std::string& id) {
    static const std::string sql = std::string(kColumns) + "WHERE workspace_id = ? AND id = ?";
    const auto row = db.queryOne(sql, {workspaceId, id});
    if (!row) return std::nullopt;
    return read(*row);
}

// blobId is left out, so the id under which the bytes are stored is not sent with the record.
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

list_pages::ListQuery pages(const std::string& workspaceId) {
    // Replacing zero characters inserts ", rowid" just before FROM. It lands at index 10, after
    // the ten columns, so read still finds its own at the same places.
    return {std::string(kColumns).replace(std::string_view(kColumns).find(" FROM"), 0, ", rowid") +
                "WHERE workspace_id = ?",
            {workspaceId},
            "rowid",
            10,
            0,
            {"files:" + workspaceId}};
}

FileRecord fromRow(const SqlRow& row) { return read(row); }

std::vector<FileRecord> list(SqlConnection& db, const std::string& workspaceId) {
    static const std::string sql = std::string(kColumns) + "WHERE workspace_id = ? ORDER BY rowid";
    std::vector<FileRecord> files;
    for (const auto& row : db.query(sql, {workspaceId})) files.push_back(read(row));
    return files;
}

boost::json::array listJson(SqlConnection& db, const std::string& workspaceId) {
    boost::json::array files;
    for (const auto& file : list(db, workspaceId)) files.push_back(toJson(file));
    return files;
}

bool isProtected(const std::vector<FileRecord>& files, const std::string& id) {
    std::set<std::string> visited;
    std::optional<std::string> current = id;
    // insert reports false for an id already visited, which stops a loop such as a, b, a.
    while (current && visited.insert(*current).second) {
        const auto found = std::find_if(files.begin(), files.end(),
                                        [&](const FileRecord& file) { return file.id == *current; });
        // An id without a record, whether the first one or a parent that is gone, counts as not
        // protected.
        if (found == files.end()) return false;
        if (found->ownerLocked) return true;
        current = found->parentId;
    }
    return false;
}

std::vector<FileRecord> branch(const std::vector<FileRecord>& files, const std::string& id) {
    std::set<std::string> ids{id};
    // Passes repeat until one adds nothing, because a child may be listed before its parent. For
    // id a and the list c (parent b), b (parent a), the first pass adds b, the second c, and the
    // third ends the loop. Ids already in the set don't count as growth, so a cycle ends too.
    for (bool grew = true; grew;) {
        grew = false;
        for (const auto& file : files) {
            if (file.parentId && ids.count(*file.parentId) && ids.insert(file.id).second) grew = true;
        }
    }
    // Records come out in the order of the input list, so a folder is not sure to precede its
    // contents.
    std::vector<FileRecord> records;
    for (const auto& file : files)
        if (ids.count(file.id)) records.push_back(file);
    return records;
}

}  // namespace service::team_files
