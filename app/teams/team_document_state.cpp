/*
 * Carries out uploads, folder creation, renames, moves, locks, deletions and reads of team
 * documents. A public change hands its "Now" method to the storage gate; that method fetches the
 * team afresh, checks rights and folders, and then takes one of two ways. For a local team it
 * commits new records and keeps the files in the vault. For a connected team it sends the request
 * first and then normally replaces the team's list with the one read back. The workspace
 * generation and account key noted at the start are checked again after waits, before results are
 * applied. Reading a document does not go through the gate.
 */
#include "teams/team_document_state.h"
#include "service/service_list_reads.h"

#include "records/json_read.h"
#include "records/record_ids.h"
#include "records/record_time.h"
#include "service/service_client.h"
#include "state/app_state.h"
#include "state/storage_files.h"
#include "teams/team_access_policy.h"
#include "teams/team_access_state.h"
#include "teams/team_document_rules.h"
#include "teams/team_protocol.h"
#include "teams/teams_state.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QUrl>

#include <boost/json.hpp>

#include <memory>

using namespace storage_files;
using namespace team_documents;

namespace {

const QString kRecordGone = QStringLiteral("This document is no longer available.");
const QString kTooLarge = QStringLiteral("Team files are limited to 50 MB each.");
const QString kUploadChanged = QStringLiteral("Your upload permission changed.");
// Used twice: as the team's sync error, and behind the label of the action that went through.
const QString kRefreshFailed = QStringLiteral(
    "The server accepted the change, but the document list could not be refreshed. Refresh Documents before "
    "repeating the action.");
const QString kUploadUnconfirmed = QStringLiteral(
    "Upload accepted, but its exact file ID could not be confirmed. Select the file in Documents; do not "
    "upload it "
    "again.");
// 1 MiB. A file at the 50 MB limit is copied in 50 full chunks, and one more empty read marks its
// end.
constexpr qint64 kChunkBytes = 1 << 20;

boost::json::value jsonText(const QString& text) { return json_write::text(text); }

// The id is encoded so that it stays one path segment: "a/b" becomes "a%2Fb".
QString filePath(const QString& fileId) {
    return QStringLiteral("/api/team-files/") + QString::fromLatin1(QUrl::toPercentEncoding(fileId));
}

// Holds one team write open: the mirror neither starts nor commits while it runs, and a
// refresh that began before it drops its result.
class TeamWrite {
public:
    TeamWrite(TeamsState& teams, QObject* context) : teams_(teams), self_(context) {
        teams_.beginTeamWrite();
    }
    ~TeamWrite() {
        // The guard lives in a coroutine that may end after the context object is gone. In that
        // case self_ is null and teams_, a plain reference, must not be touched.
        if (self_) teams_.endTeamWrite();
    }
    // A copy would end the same write twice for a single begin.
    TeamWrite(const TeamWrite&) = delete;
    TeamWrite& operator=(const TeamWrite&) = delete;

private:
    TeamsState& teams_;
    QPointer<QObject> self_;
};

// The files of an import's copy, handed between the UI thread and the worker pool one
// chunk at a time.
struct VaultCopy {
    // The coroutine waits for each worker step before it touches the files again, so they are used
    // from one thread at a time and need no lock.
    QFile source;
    QFile target;
};

}  // namespace

// ---- Questions ------------------------------------------------------------------------------

TeamsState& TeamDocumentState::teams() const { return const_cast<StateCore&>(core_).state().teamsState(); }
TeamAccessState& TeamDocumentState::access() const { return teams().access(); }
// The account in the form that is noted before a wait and compared after it.
QString TeamDocumentState::userKey() const { return TeamAccessPolicy::email(core_.state().profile().email); }

bool TeamDocumentState::canUploadTeamDocuments(const TeamSpace& team) const {
    return access().canUseTeamPermission(team, TeamPermission::uploadDocuments);
}

bool TeamDocumentState::canManageTeamFolders(const TeamSpace& team) const {
    return access().canUseTeamPermission(team, TeamPermission::manageFolders);
}

// A protected record needs the right to edit the team's details on top of the ordinary one.
// Protection also comes from above: an unlocked file in a locked folder counts as protected.
bool TeamDocumentState::canEditTeamDocument(const TeamSpace& team, const TeamFile& file) const {
    const TeamPermission right =
        file.isFolder() ? TeamPermission::manageFolders : TeamPermission::editDocuments;
    if (!access().canUseTeamPermission(team, right)) return false;
    if (teamFileIsProtected(team.files, file)) return access().canEditTeamDetails(team);
    return true;
}

bool TeamDocumentState::canDeleteTeamDocument(const TeamSpace& team, const TeamFile& file) const {
    if (!access().canUseTeamPermission(team, TeamPermission::deleteDocuments)) return false;
    // Deleting a folder takes two rights, the one for deleting documents and the one for managing
    // folders.
    if (file.isFolder() && !access().canUseTeamPermission(team, TeamPermission::manageFolders)) return false;
    if (teamFileIsProtected(team.files, file)) return access().canEditTeamDetails(team);
    return true;
}

QString TeamDocumentState::teamDocumentsOwnerRoot() const {
    return team_documents::teamDocumentsOwnerRoot(core_.state().libraryRoot(), core_.state().profile().email);
}

QString TeamDocumentState::teamDocumentsRoot(const QString& teamId) const {
    return team_documents::teamDocumentsRoot(teamDocumentsOwnerRoot(), teamId);
}

bool TeamDocumentState::isManagedTeamDocumentPath(const std::optional<QString>& path) const {
    return isManagedTeamDocumentPathUnder(path, teamDocumentsOwnerRoot());
}

bool TeamDocumentState::canOpenLocalTeamDocumentForEditing(const TeamSpace& team,
                                                           const TeamFile& file) const {
    // The arguments supply just their ids. Both records are looked up again, so a stale copy held
    // by the screen cannot decide the answer.
    const TeamSpace* current = teams().findTeam(team.id);
    if (!current || !TeamAccessState::isLocalTeam(*current) || access().teamActionUnavailableReason(*current))
        return false;
    const TeamFile* record = findTeamFile(current->files, file.id);
    // The file must also lie in this account's vault; a record whose path leads elsewhere is not
    // opened for editing in place.
    return record && canEditTeamDocument(*current, *record) && isManagedTeamDocumentPath(record->path);
}

void TeamDocumentState::requireTeamFolder(const TeamSpace& team,
                                          const std::optional<QString>& folderId) const {
    // None means the root, which exists without a record and has no lock to check.
    if (!folderId) return;
    const TeamFile* folder = findTeamFile(team.files, *folderId);
    if (!folder || !folder->isFolder())
        throw StateError(QStringLiteral("The destination folder is no longer available."));
    if (teamFileIsProtected(team.files, *folder) && !access().canEditTeamDetails(team))
        throw StateError(QStringLiteral("Only the owner can change a protected folder."));
}

// ---- Import ---------------------------------------------------------------------------------

QCoro::Task<TeamFile> TeamDocumentState::importTeamDocument(QString teamId, QString name, QString sourcePath,
                                                            std::optional<QString> parentId) {
    // The lambda holds copies of the arguments, so they stay valid whenever the gate calls it.
    auto change = core_.storageGate().mutate(
        [this, teamId, name, sourcePath, parentId] { return importNow(teamId, name, sourcePath, parentId); });
    TeamFile record = co_await change;
    co_return record;
}

QCoro::Task<void> TeamDocumentState::uploadTeamFile(QString teamId, QString name, QString sourcePath) {
    auto importing = importTeamDocument(std::move(teamId), std::move(name), std::move(sourcePath));
    co_await importing;
}

QCoro::Task<TeamFile> TeamDocumentState::importNow(QString teamId, QString name, QString sourcePath,
                                                   std::optional<QString> parentId) {
    TeamSpace team = access().currentTeamForAction(teamId);
    if (!canUploadTeamDocuments(team))
        throw StateError(QStringLiteral("You do not have permission to upload documents."));
    requireTeamFolder(team, parentId);
    // Noted before any wait, so that later checks can tell whether the workspace or the account
    // has changed.
    const qint64 generation = core_.workspaceGeneration();
    const QString email = userKey();
    const QString cleanName = teamFileName(name);

    const QFileInfo source(sourcePath);
    // A folder or a path that does not exist fails here, before anything is created or sent.
    if (!source.isFile())
        throw FileSystemError(
            QStringLiteral(
                "The selected file is unavailable. Download cloud-only files to this device first."),
            sourcePath);
    // A first test on the size the file has now; exactly 52,428,800 bytes still pass. importLocal
    // counts again while copying, because the file may grow in the meantime.
    if (source.size() > kMaxTeamFileBytes) throw StateError(kTooLarge);

    access().assertTeamOperationContext(generation, email);
    // The second copy of the team, checked like the first, is the one that goes on to the import.
    team = access().currentTeamForAction(teamId);
    if (!canUploadTeamDocuments(team)) throw StateError(kUploadChanged);
    requireTeamFolder(team, parentId);

    if (TeamAccessState::isLocalTeam(team)) {
        auto importing = importLocal(team, cleanName, sourcePath, parentId, generation, email);
        TeamFile record = co_await importing;
        co_return record;
    }
    auto importing = importConnected(team, cleanName, sourcePath, parentId, generation, email);
    TeamFile record = co_await importing;
    co_return record;
}

// Copies the file into the vault first and commits its record last, so no record is committed for
// a file that is still incomplete. Any failure on the way removes the new folder and is then
// passed on.
QCoro::Task<TeamFile> TeamDocumentState::importLocal(TeamSpace team, QString name, QString sourcePath,
                                                     std::optional<QString> parentId, qint64 generation,
                                                     QString email) {
    // The id names both the record and its folder in the vault, so two documents with the same
    // name are kept apart.
    const QString id = makeId(u"team-file");
    const QString folder = join(teamDocumentsRoot(team.id), id);
    const QString target = join(folder, name);
    // Each worker step holds its own reference, so the open files stay alive even if the coroutine
    // is destroyed while a step runs.
    auto copy = std::make_shared<VaultCopy>();
    bool failed = false;
    std::exception_ptr failure;
    TeamFile record;
    try {
        auto opening = offThread([copy, folder, target, sourcePath] {
            makeFolders(folder);
            copy->source.setFileName(sourcePath);
            if (!copy->source.open(QIODevice::ReadOnly))
                throw FileSystemError(
                    QStringLiteral(
                        "The selected file is unavailable. Download cloud-only files to this device first."),
                    sourcePath);
            copy->target.setFileName(target);
            // NewOnly makes the open fail when the target exists, so a file already there is not
            // overwritten.
            if (!copy->target.open(QIODevice::WriteOnly | QIODevice::NewOnly))
                throw FileSystemError(
                    QStringLiteral("The file could not be copied into the team's documents."), target);
        });
        co_await opening;
        // Counts the bytes that were really read. This becomes the record's size, not the size
        // seen before the copy.
        qint64 copied = 0;
        for (;;) {
            auto reading = offThread([copy] {
                QByteArray chunk = copy->source.read(kChunkBytes);
                // An empty chunk can mean the end of the file or a failed read. Without this test
                // a read error would pass for the end, and a cut-off copy would be committed.
                if (chunk.isEmpty() && copy->source.error() != QFileDevice::NoError)
                    throw FileSystemError(QStringLiteral("The selected file could not be read."),
                                          copy->source.fileName());
                return chunk;
            });
            QByteArray chunk = co_await reading;
            if (chunk.isEmpty()) break;
            copied += chunk.size();
            // Tested before the chunk is written, so the vault copy stays within the limit.
            if (copied > kMaxTeamFileBytes)
                throw StateError(QStringLiteral("The file grew beyond the 50 MB limit."));
            // Repeated for every chunk, so a change of workspace or account is noticed during a
            // long copy and not just at its end.
            access().assertTeamOperationContext(generation, email);
            auto writing = offThread([copy, chunk = std::move(chunk)] {
                // QFile buffers its writes, and the close below is not checked. The flush brings a
                // late write error, such as a full disk, to light within this step.
                if (copy->target.write(chunk) != chunk.size() || !copy->target.flush())
                    throw FileSystemError(
                        QStringLiteral("The file could not be copied into the team's documents."),
                        copy->target.fileName());
            });
            co_await writing;
        }
        copy->source.close();
        copy->target.close();

        // The copy may have taken a while, so context, permission and destination are checked once
        // more right before the record is committed.
        access().assertTeamOperationContext(generation, email);
        const TeamSpace current = access().currentTeamForAction(team.id);
        if (!canUploadTeamDocuments(current)) throw StateError(kUploadChanged);
        requireTeamFolder(current, parentId);

        record.id = id;
        record.name = name;
        record.size = copied;
        record.addedBy = core_.state().profile().displayLabel();
        record.locked = false;
        // The path leads readTeamDocument to the vault copy, and deleteNow uses it to find the
        // file to remove.
        record.path = target;
        record.kind = QStringLiteral("file");
        record.parentId = parentId;
        record.contentType = QString();
        record.updatedAt = RecordTime::now();
        // The change is applied to the team passed in, not to the copy taken before the import, so
        // documents added in the meantime are kept.
        auto committing = access().commitTeamChange(team.id, [record](const TeamSpace& t) {
            TeamSpace next = t;
            next.files << record;
            return next;
        });
        co_await committing;
    } catch (...) {
        failed = true;
        failure = std::current_exception();
    }
    if (failed) {
        // Both files are closed before the folder is removed, because Windows does not delete a
        // file that is held open.
        copy->source.close();
        copy->target.close();
        try {
            // The failure may have come before the folder was made, so its existence is tested
            // first.
            if (existsAtAll(folder)) removeTree(folder);
        } catch (...) {
            // The first failure is the one the user needs to see.
        }
        std::rethrow_exception(failure);
    }
    co_return record;
}

// Sends the file to the service and finds out which record it became: from the reply when that
// carries one, otherwise by comparing the list before and after. No vault copy is made.
QCoro::Task<TeamFile> TeamDocumentState::importConnected(TeamSpace team, QString name, QString sourcePath,
                                                         std::optional<QString> parentId, qint64 generation,
                                                         QString email) {
    // Stays in place until this method ends, so it covers the upload, the commit and any reading
    // back.
    TeamWrite write(teams(), core_.context());
    // The ids known before the upload. They are needed when the reply does not name the new file.
    QSet<QString> before;
    for (const TeamFile& file : team.files) before.insert(file.id);

    const AccountProfile& profile = core_.state().profile();
    OrderedTextMap fields = {
        {QStringLiteral("workspaceId"), team.id},
        {QStringLiteral("token"), team.token.value_or(QString())},
        {QStringLiteral("uploadedByName"), profile.displayLabel()},
        {QStringLiteral("uploadedByEmail"), profile.email},
        {QStringLiteral("actorEmail"), profile.email},
        {QStringLiteral("actorToken"), core_.state().personalCodeToken()},
    };
    // An upload to the root leaves the field out.
    if (parentId) fields.append({QStringLiteral("parentId"), *parentId});
    auto uploading = core_.state().serviceClient().uploadCollaborationFile(fields, sourcePath, name,
                                                                           QStringLiteral("/api/team-files"));
    const boost::json::object reply = co_await uploading;
    // The upload has already gone through by now; this check stands between the reply and the
    // local records.
    access().assertTeamOperationContext(generation, email);

    if (const auto* file = reply.if_contains("file"); file && file->is_object()) {
        const TeamFile record = remoteTeamFile(*file);
        auto committing = access().commitTeamChange(team.id, [record](const TeamSpace& t) {
            TeamSpace next = t;
            // A record with the same id is taken out first, so the list holds the file once even
            // if it was already there. The new record goes to the end.
            next.files.removeIf([&](const TeamFile& f) { return f.id == record.id; });
            next.files << record;
            return next;
        });
        co_await committing;
        co_return record;
    }

    // The reply did not describe the file, so the whole list is read again. If that fails, the
    // call throws the pending error itself and the search below does not run.
    auto refreshing = refreshDocumentsAfterWrite(team, QStringLiteral("Upload accepted"));
    co_await refreshing;
    QList<TeamFile> candidates;
    if (const TeamSpace* current = teams().findTeam(team.id)) {
        for (const TeamFile& file : current->files)
            if (!before.contains(file.id) && file.name == name && file.parentId == parentId)
                candidates << file;
    }
    // Exactly one new record must match in name and folder. None, or two because another member
    // added a file of the same name meanwhile, leaves open which one is ours, so no record is
    // guessed.
    if (candidates.size() != 1) throw TeamDocumentRefreshPending(kUploadUnconfirmed);
    co_return candidates.first();
}

// ---- Read-back and shared writes ------------------------------------------------------------

QList<TeamFile> TeamDocumentState::readListReply(const boost::json::object& reply) const {
    const auto* files = reply.if_contains("files");
    if (!files || !files->is_array())
        throw FormatError(QStringLiteral("The server did not return a document list."));
    QList<TeamFile> list;
    for (const auto& file : files->as_array()) {
        // One unreadable entry fails the whole reply. The list replaces the team's files, so
        // leaving an entry out would make that document vanish locally.
        if (!file.is_object())
            throw FormatError(QStringLiteral("The server did not return a document list."));
        list << remoteTeamFile(file);
    }
    return list;
}

QCoro::Task<QList<TeamFile>> TeamDocumentState::readTeamDocumentList(TeamSpace team) {
    auto reading = readWholeServiceList(core_.state().serviceClient(),
                                        teamQueryPath(QStringLiteral("/api/team-files"), team),
                                        QStringLiteral("files"), ServiceListFollower::Order::OldestFirst);
    const boost::json::object reply = co_await reading;
    co_return readListReply(reply);
}

// Runs when the server has already accepted a change. Every failure in here therefore leaves as
// TeamDocumentRefreshPending, which callers can tell from a change that was refused, and whose
// text tells the user not to repeat the action yet.
QCoro::Task<void> TeamDocumentState::refreshDocumentsAfterWrite(TeamSpace team, QString label) {
    const qint64 generation = core_.workspaceGeneration();
    const QString email = userKey();
    QPointer<QObject> self(core_.context());
    bool failed = false;
    try {
        auto reading = readTeamDocumentList(team);
        QList<TeamFile> list = co_await reading;
        // The context may have been destroyed during the wait. This test comes before access() is
        // used again.
        if (!self)
            throw StateError(
                QStringLiteral("The active workspace changed. No further local updates were applied."));
        access().assertTeamOperationContext(generation, email);
        // Called for its check on the team; the copy it returns is not needed.
        access().currentTeamForAction(team.id);
        auto committing = access().commitTeamChange(team.id, [list](const TeamSpace& t) {
            TeamSpace next = t;
            // The server's list takes the place of the old one, so records it no longer contains
            // disappear here.
            next.files = list;
            return next;
        });
        co_await committing;
        // A successful read clears an earlier sync error, and the extra notification is sent just
        // when there was one to clear.
        if (teams().teamSyncErrors().contains(team.id)) {
            teams().clearTeamSyncError(team.id);
            access().notifyTeamChange();
        }
    } catch (...) {
        failed = true;
    }
    if (failed) {
        // The order matters: `self` is tested first because core_ may be gone with it. The error
        // is stored only if the same workspace and account are still active, so it does not show
        // up in another one.
        if (self && !core_.disposed() && core_.workspaceGeneration() == generation && userKey() == email) {
            teams().setTeamSyncError(team.id, kRefreshFailed);
            access().notifyTeamChange();
        }
        // With the label "Document moved" the text starts "Document moved. The server accepted the
        // change, but". It is built from values this coroutine holds, so it works even when the
        // context is gone.
        throw TeamDocumentRefreshPending(label + QStringLiteral(". ") + kRefreshFailed);
    }
}

// The common way for folder, rename, move, lock and delete on a connected team. An error from the
// request itself passes out unchanged; once the request is accepted, a failed refresh is reported
// as pending instead.
QCoro::Task<void> TeamDocumentState::writeSharedDocument(TeamSpace team, QString label, QString method,
                                                         QString path,
                                                         std::optional<boost::json::value> body) {
    const qint64 generation = core_.workspaceGeneration();
    const QString email = userKey();
    // Opened before the request is sent and held until the list has been read back, so no mirror
    // run falls between the two.
    TeamWrite write(teams(), core_.context());
    auto sending = core_.state().serviceClient().collaborationRequest(path, method, std::move(body));
    co_await sending;
    access().assertTeamOperationContext(generation, email);
    auto refreshing = refreshDocumentsAfterWrite(team, label);
    co_await refreshing;
}

// ---- Read -----------------------------------------------------------------------------------

QCoro::Task<QByteArray> TeamDocumentState::readTeamDocument(QString teamId, QString fileId) {
    const qint64 generation = core_.workspaceGeneration();
    const QString email = userKey();
    const TeamSpace* found = teams().findTeam(teamId);
    // Reading asks for membership alone; none of the document permissions is consulted.
    if (!found || !TeamAccessPolicy::isMember(*found, core_.state().profile().email))
        throw StateError(QStringLiteral("You no longer have access to this team."));
    // Team and record are copied because the pointers lead into state that may change while this
    // method waits.
    const TeamSpace team = *found;
    const TeamFile* found_record = nullptr;
    for (const TeamFile& file : team.files)
        if (file.id == fileId && !file.isFolder()) {
            found_record = &file;
            break;
        }
    if (!found_record) throw StateError(kRecordGone);
    const TeamFile record = *found_record;

    // A file on disk is preferred, for a connected team too. When the path is missing or leads to
    // no file, a connected team falls through to the download.
    if (record.path && QFileInfo(*record.path).isFile()) {
        const QString path = *record.path;
        auto reading = offThread([path] {
            // Tested before reading, so an oversized file is not loaded into memory. The test
            // after the wait covers a file that grew between the two.
            if (QFileInfo(path).size() > kMaxTeamFileBytes)
                throw StateError(QStringLiteral("The file exceeds the 50 MB limit."));
            return readAll(path);
        });
        QByteArray bytes = co_await reading;
        access().assertTeamOperationContext(generation, email);
        if (bytes.size() > kMaxTeamFileBytes)
            throw StateError(QStringLiteral("The file exceeds the 50 MB limit."));
        co_return bytes;
    }
    // A local team has no server copy to fall back on, so the read ends here.
    if (TeamAccessState::isLocalTeam(team))
        throw StateError(QStringLiteral("The local copy is missing. Add the original file again."));
    // Asked just before the download; a file found on disk was returned without this question.
    if (const auto reason = access().teamActionUnavailableReason(team)) throw StateError(*reason);
    auto downloading = core_.state().serviceClient().downloadCollaborationFile(
        teamQueryPath(filePath(record.id) + QStringLiteral("/content"), team));
    QByteArray bytes = co_await downloading;
    access().assertTeamOperationContext(generation, email);
    co_return bytes;
}

// ---- Folder, rename, move, lock, delete -----------------------------------------------------

// The team and the acting account that every change to a stored team file names.
boost::json::object TeamDocumentState::fileChangeBody(const TeamSpace& team) const {
    boost::json::object body;
    body["workspaceId"] = jsonText(team.id);
    // A team without a token sends an empty text, so the field is always present.
    body["token"] = jsonText(team.token.value_or(QString()));
    body["actorEmail"] = jsonText(core_.state().profile().email);
    body["actorToken"] = jsonText(core_.state().personalCodeToken());
    return body;
}

QCoro::Task<void> TeamDocumentState::commitFile(QString teamId, TeamFile file) {
    auto committing = access().commitTeamChange(teamId, [file](const TeamSpace& t) {
        TeamSpace next = t;
        // The whole record is exchanged by id. If the id has disappeared meanwhile, the list stays
        // as it is and nothing is added.
        for (TeamFile& f : next.files)
            if (f.id == file.id) f = file;
        return next;
    });
    co_await committing;
}

QCoro::Task<void> TeamDocumentState::createTeamDocumentFolder(QString teamId, QString name,
                                                              std::optional<QString> parentId) {
    auto change = core_.storageGate().mutate(
        [this, teamId, name, parentId] { return createFolderNow(teamId, name, parentId); });
    co_await change;
}

QCoro::Task<void> TeamDocumentState::createFolderNow(QString teamId, QString name,
                                                     std::optional<QString> parentId) {
    const TeamSpace team = access().currentTeamForAction(teamId);
    if (!canManageTeamFolders(team))
        throw StateError(QStringLiteral("You do not have permission to manage folders."));
    // Checked before the local and connected ways part, so both refuse a missing or protected
    // parent folder.
    requireTeamFolder(team, parentId);
    const QString cleanName = teamFileName(name);
    const AccountProfile& profile = core_.state().profile();
    if (TeamAccessState::isLocalTeam(team)) {
        // A local folder exists as a record only. No directory is made in the vault, where files
        // are stored by their id and not by their place in the tree.
        TeamFile folder;
        folder.id = makeId(u"team-folder");
        folder.name = cleanName;
        folder.size = 0;
        folder.addedBy = profile.displayLabel();
        folder.kind = QStringLiteral("folder");
        folder.parentId = parentId;
        folder.updatedAt = RecordTime::now();
        auto committing = access().commitTeamChange(teamId, [folder](const TeamSpace& t) {
            TeamSpace next = t;
            next.files << folder;
            return next;
        });
        co_await committing;
        co_return;
    }
    boost::json::object body;
    body["workspaceId"] = jsonText(team.id);
    body["token"] = jsonText(team.token.value_or(QString()));
    body["kind"] = "folder";
    body["name"] = jsonText(cleanName);
    body["uploadedByName"] = jsonText(profile.displayLabel());
    body["uploadedByEmail"] = jsonText(profile.email);
    body["actorEmail"] = jsonText(profile.email);
    body["actorToken"] = jsonText(core_.state().personalCodeToken());
    // For a new folder the root is expressed by leaving the field out, whereas a move sends an
    // explicit null.
    if (parentId) body["parentId"] = jsonText(*parentId);
    auto writing =
        writeSharedDocument(team, QStringLiteral("Folder created"), QStringLiteral("POST"),
                            QStringLiteral("/api/team-files"), boost::json::value(std::move(body)));
    co_await writing;
}

QCoro::Task<void> TeamDocumentState::renameTeamDocument(QString teamId, QString fileId, QString name) {
    auto change =
        core_.storageGate().mutate([this, teamId, fileId, name] { return renameNow(teamId, fileId, name); });
    co_await change;
}

QCoro::Task<void> TeamDocumentState::renameNow(QString teamId, QString fileId, QString name) {
    const TeamSpace team = access().currentTeamForAction(teamId);
    // The pointer leads into the local copy `team`, so it stays valid across the waits below.
    const TeamFile* record = findTeamFile(team.files, fileId);
    if (!record) throw StateError(kRecordGone);
    if (!canEditTeamDocument(team, *record))
        throw StateError(QStringLiteral("You do not have permission to edit this document."));
    const QString cleanName = teamFileName(name);
    // Compared after cleaning: renaming "Plan" to "Plan. " changes nothing and causes neither a
    // commit nor a request.
    if (cleanName == record->name) co_return;
    if (TeamAccessState::isLocalTeam(team)) {
        TeamFile::Changes changes;
        // Just the record's name is set. The vault file is not renamed and keeps the name it was
        // imported under.
        changes.name = cleanName;
        auto committing = commitFile(teamId, record->copyWith(changes));
        co_await committing;
        co_return;
    }
    boost::json::object body = fileChangeBody(team);
    body["name"] = jsonText(cleanName);
    auto writing = writeSharedDocument(team, QStringLiteral("Document renamed"), QStringLiteral("PATCH"),
                                       filePath(fileId), boost::json::value(std::move(body)));
    co_await writing;
}

QCoro::Task<void> TeamDocumentState::moveLocalTeamDocument(QString teamId, QString fileId,
                                                           std::optional<QString> destination) {
    auto change = core_.storageGate().mutate(
        [this, teamId, fileId, destination] { return moveNow(teamId, fileId, destination); });
    co_await change;
}

QCoro::Task<void> TeamDocumentState::moveNow(QString teamId, QString fileId,
                                             std::optional<QString> destination) {
    const TeamSpace team = access().currentTeamForAction(teamId);
    const TeamFile* record = findTeamFile(team.files, fileId);
    if (!record) throw StateError(kRecordGone);
    if (!canEditTeamDocument(team, *record))
        throw StateError(QStringLiteral("You do not have permission to move this document."));
    // The right to edit the record was checked above; the destination is a separate question,
    // since it may be gone or protected.
    requireTeamFolder(team, destination);
    // Needed for connected teams as well, because the test comes before the request is built. A
    // folder placed below itself would form a cycle that can no longer be reached from the root.
    if (movesIntoItself(team.files, fileId, destination))
        throw StateError(QStringLiteral("A folder cannot be moved into itself."));
    if (TeamAccessState::isLocalTeam(team)) {
        // The root needs its own flag: a parentId left unset, as in a rename, means that the
        // parent stays as it is.
        TeamFile::Changes changes;
        if (destination)
            changes.parentId = *destination;
        else
            changes.moveToRoot = true;
        auto committing = commitFile(teamId, record->copyWith(changes));
        co_await committing;
        co_return;
    }
    boost::json::object body = fileChangeBody(team);
    // The null is sent on purpose, to name the root as the new place.
    body["parentId"] = destination ? jsonText(*destination) : boost::json::value(nullptr);
    auto writing = writeSharedDocument(team, QStringLiteral("Document moved"), QStringLiteral("PATCH"),
                                       filePath(fileId), boost::json::value(std::move(body)));
    co_await writing;
}

QCoro::Task<void> TeamDocumentState::toggleTeamDocumentLock(QString teamId, QString fileId) {
    auto change =
        core_.storageGate().mutate([this, teamId, fileId] { return toggleLockNow(teamId, fileId); });
    co_await change;
}

QCoro::Task<void> TeamDocumentState::toggleLockNow(QString teamId, QString fileId) {
    const TeamSpace team = access().currentTeamForAction(teamId);
    const TeamFile* record = findTeamFile(team.files, fileId);
    if (!record) throw StateError(kRecordGone);
    // Locks need the right to edit the team's details; the right to edit documents is not enough.
    if (!access().canEditTeamDetails(team))
        throw StateError(QStringLiteral("Only the owner can change protected-file locks."));
    if (TeamAccessState::isLocalTeam(team)) {
        TeamFile::Changes changes;
        // Flips the record's own lock. A file in a locked folder stays protected after its own
        // lock is taken off.
        changes.locked = !record->locked;
        auto committing = commitFile(teamId, record->copyWith(changes));
        co_await committing;
        co_return;
    }
    boost::json::object body = fileChangeBody(team);
    // The new value is worked out from the local record. remoteTeamFile reads this same key when
    // the list comes back.
    body["ownerLocked"] = !record->locked;
    auto writing = writeSharedDocument(team, QStringLiteral("Protection updated"), QStringLiteral("PATCH"),
                                       filePath(fileId), boost::json::value(std::move(body)));
    co_await writing;
}

QCoro::Task<void> TeamDocumentState::deleteTeamDocument(QString teamId, QString fileId) {
    auto change = core_.storageGate().mutate([this, teamId, fileId] { return deleteNow(teamId, fileId); });
    co_await change;
}

QCoro::Task<void> TeamDocumentState::deleteNow(QString teamId, QString fileId) {
    const TeamSpace team = access().currentTeamForAction(teamId);
    const TeamFile* record = findTeamFile(team.files, fileId);
    if (!record) throw StateError(kRecordGone);
    // Looks at the record and what lies above it; what lies below is checked further down.
    if (!canDeleteTeamDocument(team, *record))
        throw StateError(QStringLiteral("You do not have permission to delete this document."));
    // Collected before anything is removed, because the branch is found through records that will
    // then be gone.
    const QSet<QString> branch = teamDocumentBranch(team.files, fileId);
    QList<TeamFile> removed;
    for (const TeamFile& file : team.files)
        if (branch.contains(file.id)) removed << file;
    // An unlocked folder may hold a locked file deeper down. One such file stops the whole
    // deletion, so the folder is never half removed.
    if (!access().canEditTeamDetails(team)) {
        for (const TeamFile& file : removed)
            if (teamFileIsProtected(team.files, file))
                throw StateError(
                    QStringLiteral("This folder contains protected files. Only the owner can delete it."));
    }
    if (!TeamAccessState::isLocalTeam(team)) {
        const AccountProfile& profile = core_.state().profile();
        // The request names the one record, and the list read back shows what the server removed
        // with it. The acting account travels in the query because this request has no body.
        auto writing = writeSharedDocument(
            team, QStringLiteral("Document deleted"), QStringLiteral("DELETE"),
            teamQueryPath(
                filePath(fileId), team,
                {{"actorEmail", profile.email}, {"actorToken", core_.state().personalCodeToken()}}));
        co_await writing;
        co_return;
    }
    // The records go first and the files after them. If the commit fails, the vault is still
    // untouched and each record still has its file.
    auto committing = access().commitTeamChange(teamId, [branch](const TeamSpace& t) {
        TeamSpace next = t;
        next.files.removeIf([&](const TeamFile& f) { return branch.contains(f.id); });
        return next;
    });
    co_await committing;
    bool leftBehind = false;
    for (const TeamFile& file : removed) {
        // Folders have no path and are skipped here. So is a path outside the account's vault,
        // which keeps the deletion away from the user's other files.
        if (!isManagedTeamDocumentPath(file.path)) continue;
        // Caught for each file, so one that cannot be removed, perhaps because it is open, does
        // not keep the others from being deleted.
        try {
            removeFile(*file.path);
            // The per-file folder goes too once it is empty; a folder that still holds
            // something is left alone.
            QDir().rmdir(parentOf(*file.path));
        } catch (const BreltError&) {
            leftBehind = true;
        }
    }
    // Shown once after the loop, however many files were left. The deletion still counts as done,
    // since the records are already gone.
    if (leftBehind) {
        core_.state().storage().showStorageNotice(QStringLiteral(
            "A deleted team document could not be removed from the local vault. Its record was removed; the "
            "original uploaded file was not touched."));
    }
}
