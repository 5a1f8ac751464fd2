/*
 * Serves a team's documents: rows in the team_files table hold names, folders, sizes and locks,
 * while the bytes lie in blob files under the data directory. Each JSON or download handler checks
 * its text input first, then does its database work inside one store callback, which opens the
 * team, tests the caller's rights and reads or writes rows. Uploads take another path: openUpload
 * returns a sink whose hooks judge the request before the bytes arrive and end in completeUpload,
 * which adds the row for a blob already on disk. Deletion runs the other way round, rows first and
 * blobs after.
 */
#include "core/team_files_module.h"

#include <algorithm>
#include <cstdio>
#include <fstream>

#include "core/multipart_reader.h"
#include "core/storage_limits.h"
#include "core/streamed_upload.h"
#include "core/secrets.h"
#include "core/team_access.h"
#include "core/team_blobs.h"
#include "core/team_files.h"
#include "core/team_text.h"

namespace service {

namespace {

using Access = ApiRouter::Access;
using team::TeamAccess;
using team_files::FileRecord;

const char* const kTooLarge = "Team files are limited to 50 MB each.";
const char* const kGone = "This document is no longer available.";
const char* const kProtectedFolder = "Only the owner can change a protected folder.";

void sendEmpty(httplib::Response& res) { sendJson(res, 200, boost::json::object{}); }

// The destination of an upload, a new folder or a move: the root, or a folder of the team that
// only the owner may fill when it is protected.
void requireFolder(const std::vector<FileRecord>& files, const std::optional<std::string>& id,
                   const TeamAccess& access) {
    // The root has no record and no lock, so any caller who passed the rights check may use it.
    if (!id) return;
    const auto found =
        std::find_if(files.begin(), files.end(), [&](const FileRecord& f) { return f.id == *id; });
    // The kind is tested as well as the id, so that a file can never become the parent of another
    // record.
    if (found == files.end() || found->kind != "folder")
        throw ApiError(404, "The destination folder is no longer available.");
    if (!access.owner && team_files::isProtected(files, *id)) throw ApiError(403, kProtectedFolder);
}

// The file a path names, checked whole before it is looked up.
std::string fileIdOf(const RouteContext& ctx) {
    // The first capture group is the id alone: for /api/team-files/file-ab/content it is file-ab.
    std::string id = ctx.match[1].str();
    team_text::requireReadableId(id, "file");
    return id;
}

// A missing key, null and an empty string all mean the root. A caller that must tell "move to the
// root" from "no move asked for" has to test for the key itself, as changeFile does.
std::optional<std::string> parentOf(const boost::json::object& body) {
    const auto* value = body.if_contains("parentId");
    if (!value || value->is_null()) return std::nullopt;
    if (!value->is_string()) throw ApiError(400, "The destination folder is no longer available.");
    const std::string id(value->as_string());
    if (id.empty()) return std::nullopt;
    team_text::requireReadableId(id, "folder");
    return id;
}

// Gives the lowered type when it has the plain form type/subtype, and an empty string otherwise.
// Image/PNG becomes image/png, while text/plain; charset=utf-8 is dropped because of its
// semicolon, space and equals sign, and a/b/c because of its second slash. An odd type does not
// refuse the upload; the row just stores none.
std::string safeContentType(const std::string& type) {
    const std::string lowered = team_text::lowered(type);
    const auto slash = lowered.find('/');
    const bool plain =
        !lowered.empty() && lowered.size() <= 100 && slash != std::string::npos && slash > 0 &&
        slash + 1 < lowered.size() &&
        lowered.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789.+-/") == std::string::npos &&
        lowered.find('/', slash + 1) == std::string::npos;
    return plain ? lowered : std::string();
}

// Returns a copy, so the record stays valid whatever happens to the list it came from.
FileRecord requireRecord(const std::vector<FileRecord>& files, const std::string& id) {
    const auto found =
        std::find_if(files.begin(), files.end(), [&](const FileRecord& f) { return f.id == id; });
    if (found == files.end()) throw ApiError(404, kGone);
    return *found;
}

}  // namespace

// Must run before the first upload starts, because it removes each .part file in the blob folder
// without asking whether something is still writing it.
TeamFilesModule::TeamFilesModule(ServiceContext& context, ApiRouter::Authenticator authenticate)
    : context_(context), authenticate_(std::move(authenticate)) {
    // Pieces of uploads that an earlier stop cut short.
    std::error_code ec;
    // With the error code, a folder that cannot be opened gives an empty loop instead of an
    // exception, so a first start without one goes through.
    for (const auto& entry :
         std::filesystem::directory_iterator(team_blobs::folder(context_.config().dataDir), ec)) {
        if (entry.path().extension() == ".part") std::filesystem::remove(entry.path(), ec);
    }
}

// The handlers capture this, so the module has to outlive the router. POST here only makes
// folders; a multipart POST to the same path is meant for the sink from openUpload. The id is
// checked by fileIdOf before a handler sees it.
void TeamFilesModule::registerRoutes(ApiRouter& router) {
    router.add("POST", "/api/team-files", Access::Collaboration,
               [this](const httplib::Request& req, httplib::Response& res, const RouteContext& ctx) {
                   createFolder(req, res, ctx.requireCaller());
               });
    router.add("PATCH", "/api/team-files/([^/]+)", Access::Collaboration,
               [this](const httplib::Request& req, httplib::Response& res, const RouteContext& ctx) {
                   changeFile(req, res, ctx.requireCaller(), fileIdOf(ctx));
               });
    router.add("DELETE", "/api/team-files/([^/]+)", Access::Collaboration,
               [this](const httplib::Request& req, httplib::Response& res, const RouteContext& ctx) {
                   deleteFile(req, res, ctx.requireCaller(), fileIdOf(ctx));
               });
    router.add("GET", "/api/team-files/([^/]+)/content", Access::Collaboration,
               [this](const httplib::Request& req, httplib::Response& res, const RouteContext& ctx) {
                   download(req, res, ctx.requireCaller(), fileIdOf(ctx));
               });
}

// Matches the method, the exact path and a multipart boundary. A POST without a boundary gets null
// and so goes on to the ordinary route, where createFolder reads it as JSON.
std::unique_ptr<HttpServer::BodySink> TeamFilesModule::openUpload(const httplib::Request& req) {
    if (req.method != "POST" || req.path != "/api/team-files") return nullptr;
    const auto boundary = MultipartReader::boundaryOf(req.get_header_value("Content-Type"));
    if (!boundary) return nullptr;
    // Each hook receives only the request, so each one authenticates again instead of sharing a
    // caller. They also capture this, which ties the module's lifetime to any upload in progress.
    UploadHooks hooks;
    hooks.admit = [this](const httplib::Request& r) {
        storage_limits::admitUpload(context_, r, authenticate_(r).email);
    };
    // The team and the right to upload into it, from the fields before the file: a refused
    // upload stores no byte.
    hooks.judge = [this](const httplib::Request& r, const std::map<std::string, std::string>& fields) {
        const Caller caller = authenticate_(r);
        // A field that was not sent reads as empty text, so openTeamOnly decides what a missing
        // workspace or token means.
        const auto field = [&](const char* key) {
            const auto found = fields.find(key);
            return found == fields.end() ? std::string() : found->second;
        };
        return context_.store().read([&](SqlConnection& db) {
            const TeamAccess access = team::openTeamOnly(db, caller, field("workspaceId"), field("token"));
            if (!access.allows(team::Right::uploadDocuments))
                throw ApiError(403, "You do not have permission to upload documents.");
            // The allowance depends on both the caller and the team, which is why it can only be
            // worked out once the form fields have named the team.
            return storage_limits::allowance(db, context_.config(), caller.email, access.workspace.id);
        });
    };
    hooks.complete = [this](const httplib::Request& r, const StreamedUpload& upload, httplib::Response& res) {
        completeUpload(r, upload, res);
    };
    return openStreamedUpload(context_.config().dataDir, *boundary, team_files::kMaxFileBytes, kTooLarge,
                              std::move(hooks));
}

// Checks the form fields first and opens the write only when they hold, so a malformed form costs
// no transaction. The blob is complete by now; this only decides whether a row will point to it.
void TeamFilesModule::completeUpload(const httplib::Request& req, const Upload& upload,
                                     httplib::Response& res) {
    const Caller caller = authenticate_(req);
    const auto field = [&](const char* key) {
        const auto found = upload.fields.find(key);
        return found == upload.fields.end() ? std::string() : found->second;
    };
    // Multipart values are raw bytes, so each is tested before any of them is compared, stored or
    // sent back as JSON.
    for (const auto& [key, value] : upload.fields)
        if (!team_text::validUtf8(value)) throw ApiError(400, "The upload could not be read.");
    const std::string actorToken = field("actorToken");
    // The address in the form must agree with the signed-in caller. It serves as a check only: the
    // row below takes its address from caller.
    team::requireActor(caller, field("actorEmail"), &actorToken);
    team::requireActor(caller, field("uploadedByEmail"), nullptr);
    const std::string name = team_files::sanitiseName(upload.fileName);
    // Trimmed before it is measured, so blanks at the ends do not count. The length is in UTF-16
    // units: an emoji outside the basic plane takes two, so a name made of those reaches the limit
    // at half as many characters.
    std::string uploadedBy = trimmed(field("uploadedByName"));
    if (team_text::utf16Length(uploadedBy) > team_text::kMaxNameUnits)
        throw ApiError(400, "Use a display name of at most 200 characters.");
    team_text::requireReadableName(uploadedBy, "display name");
    // The fallback comes after the checks, so the account's own name is not held to the limits set
    // for typed names.
    if (uploadedBy.empty()) uploadedBy = caller.name;
    const std::string parentText = field("parentId");
    team_text::requireReadableId(parentText, "folder");
    const std::optional<std::string> parent = parentText.empty() ? std::nullopt : std::optional(parentText);

    // Rights, allowance, folder and insert share one write callback, so the row is added on the
    // same state that was judged.
    const auto record = context_.store().write([&](SqlConnection& db) {
        // The right was tested before the file was streamed, and it may have been withdrawn while
        // the bytes came in.
        const TeamAccess access = team::openTeamOnly(db, caller, field("workspaceId"), field("token"));
        if (!access.allows(team::Right::uploadDocuments))
            throw ApiError(403, "You do not have permission to upload documents.");
        // Uploads that ran side by side are judged again here, each against what the others left.
        const auto left = storage_limits::allowance(db, context_.config(), caller.email, access.workspace.id);
        // With 10 MB left, two uploads of 8 MB can both pass the first check. The one filed first
        // leaves 2 MB, and the other is refused here. A file that fits exactly is accepted.
        if (upload.size > left.bytes) throw ApiError(left.status, left.sentence);
        requireFolder(team_files::list(db, access.workspace.id), parent, access);
        const auto now = nowMs();
        const std::string id = "file-" + randomHex(12);
        // The values are bound by position, so a new column needs its place in the column list,
        // the VALUES list and the parameters alike. Records start unlocked, with equal creation
        // and update times.
        db.exec(
            "INSERT INTO team_files(workspace_id, id, name, kind, parent_id, size, content_type, "
            "uploaded_by_name, "
            "uploaded_by_email, owner_locked, blob_id, created_at, updated_at) "
            "VALUES(?, ?, ?, 'file', ?, ?, ?, ?, ?, 0, ?, ?, ?)",
            {access.workspace.id, id, name, parent ? SqlValue(*parent) : SqlValue(nullptr), upload.size,
             safeContentType(upload.contentType), uploadedBy, caller.email, upload.blobId, now, now});
        // Read back so that the reply shows the row as stored. The result can be dereferenced
        // because the insert above succeeded in the same callback.
        return *team_files::load(db, access.workspace.id, id);
    });
    sendJson(res, 200, boost::json::object{{"file", team_files::toJson(record)}});
}

// Follows the same order as completeUpload, with the fields taken from a JSON body and the folder
// right in place of the upload right.
void TeamFilesModule::createFolder(const httplib::Request& req, httplib::Response& res,
                                   const Caller& caller) {
    // A multipart upload is streamed before it gets here; one that arrives whole was not one.
    if (MultipartReader::boundaryOf(req.get_header_value("Content-Type")))
        throw ApiError(400, "The upload could not be read.");
    const auto body = readJsonObject(req);
    // A file needs a blob, which this route cannot supply, so any other kind is refused.
    if (textField(body, "kind") != "folder") throw ApiError(400, "Only folders are created this way.");
    const std::string actorToken = textField(body, "actorToken");
    team::requireActor(caller, textField(body, "actorEmail"), &actorToken);
    team::requireActor(caller, textField(body, "uploadedByEmail"), nullptr);
    const std::string name = team_files::sanitiseName(textField(body, "name"));
    std::string uploadedBy = trimmed(textField(body, "uploadedByName"));
    if (team_text::utf16Length(uploadedBy) > team_text::kMaxNameUnits)
        throw ApiError(400, "Use a display name of at most 200 characters.");
    team_text::requireReadableName(uploadedBy, "display name");
    if (uploadedBy.empty()) uploadedBy = caller.name;
    const auto parent = parentOf(body);

    const auto record = context_.store().write([&](SqlConnection& db) {
        const TeamAccess access =
            team::openTeamOnly(db, caller, textField(body, "workspaceId"), textField(body, "token"));
        if (!access.allows(team::Right::manageFolders))
            throw ApiError(403, "You do not have permission to manage folders.");
        requireFolder(team_files::list(db, access.workspace.id), parent, access);
        const auto now = nowMs();
        const std::string id = "folder-" + randomHex(12);
        // A folder has size 0, no content type and a NULL blob. deleteFile depends on that missing
        // blob to know that there is nothing on disk to remove.
        db.exec(
            "INSERT INTO team_files(workspace_id, id, name, kind, parent_id, size, content_type, "
            "uploaded_by_name, "
            "uploaded_by_email, owner_locked, blob_id, created_at, updated_at) "
            "VALUES(?, ?, ?, 'folder', ?, 0, '', ?, ?, 0, NULL, ?, ?)",
            {access.workspace.id, id, name, parent ? SqlValue(*parent) : SqlValue(nullptr), uploadedBy,
             caller.email, now, now});
        return *team_files::load(db, access.workspace.id, id);
    });
    sendJson(res, 200, boost::json::object{{"file", team_files::toJson(record)}});
}

// Makes one kind of change per request, as each has its own permission rule: locking is for the
// owner, renaming follows the record's kind, and moving also needs a fit destination.
void TeamFilesModule::changeFile(const httplib::Request& req, httplib::Response& res, const Caller& caller,
                                 const std::string& id) {
    const auto body = readJsonObject(req);
    const std::string actorToken = textField(body, "actorToken");
    team::requireActor(caller, textField(body, "actorEmail"), &actorToken);
    // The presence of the key counts, not its value: parentId set to null is a real move to the
    // root.
    const bool lock = body.contains("ownerLocked");
    const bool move = body.contains("parentId");
    const bool rename = body.contains("name");
    // The flags add up as 0 or 1. A body with both name and parentId gives 2, and one with none of
    // the three gives 0; both are refused.
    if (lock + move + rename != 1)
        throw ApiError(400, "Change the name, the folder or the protection, one at a time.");
    if (lock && !body.at("ownerLocked").is_bool()) throw ApiError(400, "The protection must be on or off.");
    const std::string name = rename ? team_files::sanitiseName(textField(body, "name")) : std::string();
    const auto destination = move ? parentOf(body) : std::nullopt;

    context_.store().write([&](SqlConnection& db) {
        const TeamAccess access =
            team::openTeamOnly(db, caller, textField(body, "workspaceId"), textField(body, "token"));
        // One list serves the lookup, the protection test and the walk up the folders, so all
        // three judge the same tree.
        const auto files = team_files::list(db, access.workspace.id);
        const FileRecord record = requireRecord(files, id);
        const auto now = nowMs();
        if (lock) {
            // Handled ahead of the edit rules, so a lock change depends on ownership alone and the
            // owner can also unlock a protected record.
            team::requireOwner(access, "Only the owner can change protected-file locks.");
            db.exec(
                "UPDATE team_files SET owner_locked = ?, updated_at = ? WHERE workspace_id = ? AND id = ?",
                {std::int64_t(body.at("ownerLocked").as_bool()), now, access.workspace.id, id});
            return;
        }
        // Folders and files answer to different rights: someone who may edit documents cannot
        // rename a folder unless they also hold the folder right.
        const bool folder = record.kind == "folder";
        const bool allowed =
            access.allows(folder ? team::Right::manageFolders : team::Right::editDocuments) &&
            (access.owner || !team_files::isProtected(files, id));
        if (!allowed) {
            throw ApiError(403, move ? "You do not have permission to move this document."
                                     : "You do not have permission to edit this document.");
        }
        if (rename) {
            db.exec("UPDATE team_files SET name = ?, updated_at = ? WHERE workspace_id = ? AND id = ?",
                    {name, now, access.workspace.id, id});
            return;
        }
        // The test above covered the record being moved; this one covers where it goes, so nobody
        // but the owner can add to a protected folder.
        requireFolder(files, destination, access);
        // Walking up from the destination must never meet the moved record, nor go round.
        std::set<std::string> visited;
        // Say folder A holds folder B and A is to move into B. The walk starts at B, steps to its
        // parent A, meets the moved id and refuses. Moving A into A stops at the first step. The
        // visited set ends the walk if stored parents already form a loop.
        for (auto current = destination; current;) {
            if (*current == id || !visited.insert(*current).second)
                throw ApiError(400, "A folder cannot be moved into itself.");
            const auto found = std::find_if(files.begin(), files.end(),
                                            [&](const FileRecord& f) { return f.id == *current; });
            // A parent that is not in the list ends the walk just as the root does.
            current = found == files.end() ? std::nullopt : found->parentId;
        }
        // Only this row changes. The contents of a moved folder refer to it by id, so they follow
        // without being touched.
        db.exec("UPDATE team_files SET parent_id = ?, updated_at = ? WHERE workspace_id = ? AND id = ?",
                {destination ? SqlValue(*destination) : SqlValue(nullptr), now, access.workspace.id, id});
    });
    sendEmpty(res);
}

void TeamFilesModule::deleteFile(const httplib::Request& req, httplib::Response& res, const Caller& caller,
                                 const std::string& id) {
    const std::string actorToken = team::param(req, "actorToken");
    team::requireActor(caller, team::param(req, "actorEmail"), &actorToken);
    // The callback hands back the blob ids so that the disk work can wait until the write is over.
    // The return type is spelled out because the early return is a bare pair of braces.
    const auto blobs = context_.store().write([&](SqlConnection& db) -> std::vector<std::string> {
        const TeamAccess access =
            team::openTeamOnly(db, caller, team::param(req, "workspaceId"), team::param(req, "token"));
        const auto files = team_files::list(db, access.workspace.id);
        const auto found =
            std::find_if(files.begin(), files.end(), [&](const FileRecord& f) { return f.id == id; });
        // Answers as a success, so a repeated delete, or two at once, gives no error.
        if (found == files.end()) return {};  // already gone
        // A folder needs both rights, a file only the right to delete documents.
        const bool allowed = access.allows(team::Right::deleteDocuments) &&
                             (found->kind != "folder" || access.allows(team::Right::manageFolders));
        if (!allowed) throw ApiError(403, "You do not have permission to delete this document.");
        const auto records = team_files::branch(files, id);
        // The whole branch is tested before the first row goes: one protected record in it stops
        // the delete for anyone but the owner, and nothing is half removed.
        if (!access.owner && std::any_of(records.begin(), records.end(), [&](const FileRecord& f) {
                return team_files::isProtected(files, f.id);
            }))
            throw ApiError(403, "This folder contains protected files. Only the owner can delete it.");
        std::vector<std::string> removed;
        for (const auto& record : records) {
            db.exec("DELETE FROM team_files WHERE workspace_id = ? AND id = ?",
                    {access.workspace.id, record.id});
            // Folders carry no blob, so they add nothing to the list.
            if (!record.blobId.empty()) removed.push_back(record.blobId);
        }
        return removed;
    });
    // Comes after the write has returned. If the write throws, this line is not reached and the
    // bytes stay with the rows that still name them.
    team_blobs::remove(context_.config().dataDir, blobs);
    sendEmpty(res);
}

void TeamFilesModule::download(const httplib::Request& req, httplib::Response& res, const Caller& caller,
                               const std::string& id) {
    const auto record = context_.store().read([&](SqlConnection& db) {
        const TeamAccess access =
            team::openTeam(db, caller, team::param(req, "workspaceId"), team::param(req, "token"));
        const auto found = team_files::load(db, access.workspace.id, id);
        // A folder has no content, so it gets the same answer as a missing file.
        if (!found || found->kind != "file") throw ApiError(404, kGone);
        return *found;
    });
    // Opened now, so a delete while the reply streams cannot cut it short.
    auto file = std::make_shared<std::ifstream>(team_blobs::file(context_.config().dataDir, record.blobId),
                                                std::ios::binary);
    // The id is tested on its own too, since a stream that opened does not prove that a blob was
    // named.
    if (record.blobId.empty() || !*file) throw ApiError(404, kGone);
    res.status = 200;
    // The content comes from users. These headers and the generic type below make a browser save
    // it instead of showing it as a page, and keep it out of caches.
    res.set_header("Cache-Control", "no-store");
    res.set_header("X-Content-Type-Options", "nosniff");
    res.set_header("Content-Disposition", "attachment");
    // The recorded size becomes the announced length, so it has to match the blob.
    res.set_content_provider(static_cast<std::size_t>(record.size), "application/octet-stream",
                             [file](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
                                 // Each call sends at most 256 KiB, which bounds the memory per
                                 // download. A file of 614400 bytes goes out as 262144, 262144 and
                                 // 90112.
                                 std::string piece(std::min<std::size_t>(length, 256 * 1024), '\0');
                                 file->seekg(static_cast<std::streamoff>(offset));
                                 file->read(piece.data(), static_cast<std::streamsize>(piece.size()));
                                 const auto got = static_cast<std::size_t>(file->gcount());
                                 // Reached when the blob is shorter than its recorded size.
                                 // Returning false ends the transfer, where a true without data
                                 // would have it ask again for the same offset.
                                 if (got == 0) return false;
                                 return sink.write(piece.data(), got);
                             });
}

}  // namespace service
