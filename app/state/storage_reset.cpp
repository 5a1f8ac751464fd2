/*
 * Supports a resumable deletion of local files: it gathers a workspace's file paths, turns them,
 * with the owning account, into a JSON record and back, and deletes the listed files. A caller
 * first collects the paths and stores the record, then passes the list to the deletion, which can
 * run again with the same list after a stop. The functions share no state; the roots and the test
 * for managed storage come in as arguments.
 */
#include "state/storage_reset.h"

#include "records/errors.h"
#include "records/library_records.h"
#include "records/stored_json.h"
#include "records/team_records.h"
#include "state/storage_files.h"
#include "state/storage_repository.h"
#include "teams/team_document_rules.h"

#include <boost/json.hpp>

using namespace storage_files;

QByteArray LocalResetManifest::toJsonText() const {
    boost::json::object object;
    object["version"] = kVersion;
    object["owner"] = owner.toStdString();
    boost::json::array paths;
    for (const QString& path : libraryPaths) paths.emplace_back(path.toStdString());
    object["libraryPaths"] = std::move(paths);
    return QByteArray::fromStdString(boost::json::serialize(object));
}

// A missing or non-text owner leaves the field empty instead of failing, so the caller has to
// compare the owner with the current account before it uses the paths.
LocalResetManifest LocalResetManifest::fromJsonText(const QByteArray& text) {
    boost::system::error_code error;
    const boost::json::value value =
        stored_json::parse(std::string_view(text.constData(), static_cast<std::size_t>(text.size())), error);
    if (error || !value.is_object())
        throw FormatError(QStringLiteral("The record of an interrupted reset could not be read."));
    const auto& object = value.as_object();
    LocalResetManifest manifest;
    if (const auto* owner = object.if_contains("owner"); owner && owner->is_string())
        manifest.owner =
            QString::fromUtf8(owner->as_string().data(), static_cast<qsizetype>(owner->as_string().size()));
    if (const auto* paths = object.if_contains("libraryPaths"); paths && paths->is_array()) {
        for (const auto& path : paths->as_array()) {
            if (path.is_string())
                manifest.libraryPaths << QString::fromUtf8(path.as_string().data(),
                                                           static_cast<qsizetype>(path.as_string().size()));
        }
    }
    return manifest;
}

QString storageOwnerKey(const QString& email) { return accountKey(email); }

QString storageTeamDocumentRoot(const QString& libraryRoot, const QString& email) {
    return team_documents::teamDocumentsOwnerRoot(libraryRoot, email);
}

void deleteManagedResetFiles(const QStringList& paths, const std::function<bool(const QString&)>& isManaged) {
    for (const QString& path : paths) {
        if (!existsAtAll(path)) continue;
        // Tested for each path right before its removal, because the list may come from an earlier
        // run and the folders can have changed since. A throw here leaves the files earlier in the
        // list deleted.
        if (!isManaged(path))
            throw FileSystemError(
                QStringLiteral("A reset file no longer resolves to Brelt\u2019s managed storage."), path);
        removeFile(path);
    }
}

QStringList collectResetPaths(const QList<LibraryItem>& libraryItems, const QList<TeamSpace>& teams,
                              const QString& libraryRoot, const QString& teamDocumentRoot) {
    QStringList paths;
    const auto add = [&](const std::optional<QString>& path, bool folder, const auto& managed) {
        // Items marked as folders are left out, so the list holds the paths of files. For the
        // paths A, empty, A it ends as just A, provided A passes the managed test.
        if (folder || !path || path->isEmpty() || paths.contains(*path)) return;
        if (managed(*path)) paths << *path;
    };
    const auto inLibrary = [&](const QString& path) { return isManagedPath(path, libraryRoot); };
    const auto inTeamVault = [&](const QString& path) {
        return team_documents::isManagedTeamDocumentPathUnder(path, teamDocumentRoot);
    };
    for (const LibraryItem& item : libraryItems) add(item.path, item.isFolder(), inLibrary);
    for (const TeamSpace& team : teams) {
        for (const TeamFile& file : team.files) add(file.path, file.isFolder(), inTeamVault);
    }
    return paths;
}
