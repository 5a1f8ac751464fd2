#pragma once

// The rules of a team's document tree that need nothing but the records: the name every
// file and folder gets, protection by a locked record above, the branch below a record,
// the check that keeps a folder out of itself, the file object the service sends, and the
// places of the local vault.

#include "records/team_records.h"

#include <QSet>
#include <QString>

#include <boost/json/value.hpp>

#include <optional>

namespace team_documents {

// Each team file is at most this many bytes ("50 MB" in the messages).
inline constexpr qint64 kMaxTeamFileBytes = 52'428'800;
// Names are at most this many UTF-16 code units.
inline constexpr qsizetype kMaxNameLength = 180;

// The name a file or folder is stored under: trimmed, reserved characters and control
// characters replaced by "_", trailing dots and spaces removed, a device name (CON,
// LPT1...) prefixed with "_". Fails with a FormatError carrying the user's sentence when
// nothing is left or the name is longer than 180 code units.
QString teamFileName(const QString& name);

// A record is protected when it or any record above it is locked. A cycle of parents ends
// the walk with "not protected".
bool teamFileIsProtected(const QList<TeamFile>& files, const TeamFile& file);

// The ids of the record and of every record below it.
QSet<QString> teamDocumentBranch(const QList<TeamFile>& files, const QString& id);

// Whether moving the record into the destination folder (none: the root) would put it
// inside itself; a cycle of parents above the destination counts as such.
bool movesIntoItself(const QList<TeamFile>& files, const QString& fileId,
                     const std::optional<QString>& destination);

const TeamFile* findTeamFile(const QList<TeamFile>& files, const QString& id);

// A team file object of the service read into a record (no path). Fails with a
// FormatError: "The server returned a file without an ID." or for a size that is no number.
TeamFile remoteTeamFile(const boost::json::value& json);

// The vault: "TeamDocuments" beside the Library folder, one folder per account (the account
// key of the e-mail), one per team (the key of its id), one per stored file (its id).
QString teamDocumentsOwnerRoot(const QString& libraryRoot, const QString& email);
QString teamDocumentsRoot(const QString& ownerRoot, const QString& teamId);
// The first 24 hex digits of the SHA-256 of the team id as stored.
QString teamKey(const QString& teamId);

// Whether the path is a regular file (not a link) that really lies inside the account's
// vault folder; false for none, for a missing file and when the folder does not exist.
bool isManagedTeamDocumentPathUnder(const std::optional<QString>& path, const QString& ownerRoot);

}  // namespace team_documents
