/*
 * Maps a random id to a path inside the team-files folder; removal goes through the same id check,
 * so text of another shape deletes nothing.
 */
#include "core/team_blobs.h"

#include <system_error>

#include "core/secrets.h"

namespace service::team_blobs {

std::filesystem::path folder(const std::filesystem::path& dataDir) {
    const auto dir = dataDir / "team-files";
    std::error_code ec;
    // True only for a newly made folder, so an existing one keeps its permissions.
    if (std::filesystem::create_directories(dir, ec)) {
        std::filesystem::permissions(dir, std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::replace, ec);
    }
    return dir;
}

std::string newId() { return randomHex(16); }

std::filesystem::path file(const std::filesystem::path& dataDir, const std::string& id) {
    // With hex digits only, an id holds no separator or dot and stays directly inside the folder.
    if (id.size() != 32 || id.find_first_not_of("0123456789abcdef") != std::string::npos) return {};
    return folder(dataDir) / id;
}

void remove(const std::filesystem::path& dataDir, const std::vector<std::string>& ids) {
    for (const auto& id : ids) {
        const auto path = file(dataDir, id);
        std::error_code ec;
        if (!path.empty()) std::filesystem::remove(path, ec);
    }
}

}  // namespace service::team_blobs
