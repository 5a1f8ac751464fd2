#pragma once

// The store behind a team's documents: the permission questions the Teams screen asks, and
// the import, read, folder, rename, move, lock and delete of files and folders. A local
// team keeps a copy of each imported file in its vault on this device; a connected team
// keeps its files on the online service and reads its list back after every write.

#include "records/errors.h"
#include "records/team_records.h"
#include "state/state_core.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QString>

#include <optional>

class TeamAccessState;
class TeamsState;

// The service took a write but its result could not be read back or matched: the write
// must not be repeated.
class TeamDocumentRefreshPending : public StateError {
public:
    using StateError::StateError;
};

class TeamDocumentState : public StateGroup {
public:
    using StateGroup::StateGroup;

    bool canUploadTeamDocuments(const TeamSpace& team) const;
    bool canManageTeamFolders(const TeamSpace& team) const;
    bool canEditTeamDocument(const TeamSpace& team, const TeamFile& file) const;
    bool canDeleteTeamDocument(const TeamSpace& team, const TeamFile& file) const;
    // Whether the file's vault copy may be opened and changed in place.
    bool canOpenLocalTeamDocumentForEditing(const TeamSpace& team, const TeamFile& file) const;
    // Whether the path is a file inside this account's vault folder (links resolved; a link
    // itself never is).
    bool isManagedTeamDocumentPath(const std::optional<QString>& path) const;
    // This account's vault folder and a team's folder in it.
    QString teamDocumentsOwnerRoot() const;
    QString teamDocumentsRoot(const QString& teamId) const;

    // Each changing operation runs as one storage change and fails with the user's sentence.
    QCoro::Task<TeamFile> importTeamDocument(QString teamId, QString name, QString sourcePath,
                                             std::optional<QString> parentId = std::nullopt);
    // The import into the team's root, for callers that need no record.
    QCoro::Task<void> uploadTeamFile(QString teamId, QString name, QString sourcePath);
    // A file's content: the vault copy, or the download of a connected team's file.
    QCoro::Task<QByteArray> readTeamDocument(QString teamId, QString fileId);
    QCoro::Task<void> createTeamDocumentFolder(QString teamId, QString name, std::optional<QString> parentId);
    QCoro::Task<void> renameTeamDocument(QString teamId, QString fileId, QString name);
    // Moves a file or folder into a folder (none: the root), for local and connected teams.
    QCoro::Task<void> moveLocalTeamDocument(QString teamId, QString fileId,
                                            std::optional<QString> destination);
    QCoro::Task<void> toggleTeamDocumentLock(QString teamId, QString fileId);
    // Deletes a file, or a folder with everything below it.
    QCoro::Task<void> deleteTeamDocument(QString teamId, QString fileId);

private:
    boost::json::object fileChangeBody(const TeamSpace& team) const;
    TeamsState& teams() const;
    TeamAccessState& access() const;
    QString userKey() const;
    void requireTeamFolder(const TeamSpace& team, const std::optional<QString>& folderId) const;
    QList<TeamFile> readListReply(const boost::json::object& reply) const;
    QCoro::Task<QList<TeamFile>> readTeamDocumentList(TeamSpace team);
    QCoro::Task<void> refreshDocumentsAfterWrite(TeamSpace team, QString label);
    QCoro::Task<void> writeSharedDocument(TeamSpace team, QString label, QString method, QString path,
                                          std::optional<boost::json::value> body = std::nullopt);

    QCoro::Task<TeamFile> importNow(QString teamId, QString name, QString sourcePath,
                                    std::optional<QString> parentId);
    QCoro::Task<TeamFile> importLocal(TeamSpace team, QString name, QString sourcePath,
                                      std::optional<QString> parentId, qint64 generation, QString email);
    QCoro::Task<TeamFile> importConnected(TeamSpace team, QString name, QString sourcePath,
                                          std::optional<QString> parentId, qint64 generation, QString email);
    QCoro::Task<void> createFolderNow(QString teamId, QString name, std::optional<QString> parentId);
    QCoro::Task<void> renameNow(QString teamId, QString fileId, QString name);
    QCoro::Task<void> moveNow(QString teamId, QString fileId, std::optional<QString> destination);
    QCoro::Task<void> toggleLockNow(QString teamId, QString fileId);
    QCoro::Task<void> deleteNow(QString teamId, QString fileId);
    // Replaces one record of the team's files.
    QCoro::Task<void> commitFile(QString teamId, TeamFile file);
};
