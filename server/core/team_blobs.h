#pragma once

// Where the bytes of team files live: one file per stored file, named by a random id in an
// owner-only folder of the data directory, never by anything a client sent.

#include <filesystem>
#include <string>
#include <vector>

namespace service::team_blobs {

// The folder, created owner-only when missing.
std::filesystem::path folder(const std::filesystem::path& dataDir);
// A fresh random id (32 lower-case hex digits).
std::string newId();
// The file of an id, or empty for anything that is not an id this store made.
std::filesystem::path file(const std::filesystem::path& dataDir, const std::string& id);
// Removes the files of these ids; missing ones are ignored.
void remove(const std::filesystem::path& dataDir, const std::vector<std::string>& ids);

}  // namespace service::team_blobs
