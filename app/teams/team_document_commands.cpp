/*
 * Runs the document commands of the open team: rename, move, lock, delete, open, preview, download
 * and folder creation. A command enters through `command`, which admits one at a time per file and
 * passes it to runCommand; open, preview and download first go through loadFile, which leaves a
 * local path or an error text in maps keyed by team and file. Since dialogs, store calls and
 * worker jobs suspend these coroutines, each checks the shared `alive_` flag, and mostly the open
 * team and account too, before going on. `changed` tells listeners to read the state again.
 */
#include "teams/team_document_commands.h"

#include "documents/save_file_dialog.h"
#include "library/library_file_rules.h"
#include "platform/launcher.h"
#include "records/errors.h"
#include "records/library_records.h"
#include "state/app_state.h"
#include "core/background.h"
#include "core/serial_queue.h"
#include "teams/team_access_state.h"
#include "teams/team_document_rows.h"
#include "teams/team_document_rules.h"
#include "teams/team_document_state.h"
#include "teams/teams_state.h"
#include "teams/teams_workbench_state.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <memory>
#include <utility>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

// One running read of a file. Later callers for the same file wait on `done` instead of starting a
// second read.
struct TeamDocumentCommands::Load {
    PendingResult<void> done;
};

namespace {

// Writes the bytes into a new owner-only "brelt-preview-…" folder and gives the file's path.
// Runs on a worker thread.
QString writeTemporaryCopy(const QByteArray& bytes, const QString& name) {
    QTemporaryDir folder(QDir::tempPath() + QStringLiteral("/brelt-preview-XXXXXX"));
    if (!folder.isValid())
        throw FileSystemError(QStringLiteral("The document could not be copied to a temporary folder."));
    // The folder must outlive this function, as the returned path points into it. From here on,
    // whoever holds the path removes the folder, and `fail` has to delete it by hand.
    folder.setAutoRemove(false);
    // mkdtemp makes the folder owner-only; say so for the platforms where it does not.
    QFile::setPermissions(folder.path(),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    const QString path = folder.filePath(team_document_rows::temporaryCopyName(name));
    QFile file(path);
    // Closes first because some platforms refuse to delete an open file. It always throws, so the
    // lines after a failed check do not run.
    const auto fail = [&]() {
        file.close();
        QDir(folder.path()).removeRecursively();
        throw FileSystemError(QStringLiteral("The document could not be copied to a temporary folder."),
                              path);
    };
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) fail();
    // Narrowed while the file is still empty, so the document's bytes are not written under wider
    // permissions.
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    // A short write counts as a failure, and flush brings out errors that buffering would hide
    // until close.
    if (file.write(bytes) != bytes.size() || !file.flush()) fail();
#ifdef Q_OS_UNIX
    if (::fsync(file.handle()) != 0) fail();
#endif
    file.close();
    return path;
}

// Reads the whole file into memory before the target is written. It blocks, so it is called
// through runInBackground.
void copyFile(const QString& from, const QString& to) {
    QFile source(from);
    if (!source.open(QIODevice::ReadOnly))
        throw FileSystemError(QStringLiteral("The document could not be read from its local copy."), from);
    writeWholeFile(to, source.readAll());
}

// Deletes the whole parent folder with everything in it. Pass only a path from writeTemporaryCopy,
// not a team file's own path, whose folder holds other files.
void removeFolderOf(const QString& path) { QDir(QFileInfo(path).absolutePath()).removeRecursively(); }

}  // namespace

// Coroutines copy the `alive_` pointer, so the flag stays readable after this object is gone.
TeamDocumentCommands::TeamDocumentCommands(PellivaneState* state, TeamDocumentDialogs* dialogs,
                                           std::function<QString()> openTeamId, QObject* parent)
    : QObject(parent),
      state_(state),
      dialogs_(dialogs),
      openTeamId_(std::move(openTeamId)),
      alive_(QSharedPointer<bool>::create(true)) {}

TeamDocumentCommands::~TeamDocumentCommands() { *alive_ = false; }

// Turns any exception into text for the user; one that is neither BreltError nor std::exception
// gets the general sentence.
QString TeamDocumentCommands::cleanError(std::exception_ptr error) {
    QString message;
    try {
        std::rethrow_exception(error);
    } catch (const BreltError& e) {
        message = e.message();
    } catch (const std::exception& e) {
        message = QString::fromUtf8(e.what());
    } catch (...) {
        message = QStringLiteral("Something went wrong.");
    }
    // Each prefix is removed once, wherever it stands: "Bad state: HttpException: No access" loses
    // "HttpException: ", then "Bad state: ", and leaves "No access".
    for (const char* prefix : {"HttpException: ", "Bad state: ", "FormatException: "}) {
        const qsizetype at = message.indexOf(QLatin1String(prefix));
        if (at >= 0) message.remove(at, qsizetype(qstrlen(prefix)));
    }
    return message;
}

// Reading clears the notice, so it is shown once.
QString TeamDocumentCommands::takeNotice() { return std::exchange(notice_, QString()); }

QString TeamDocumentCommands::signedInKey() const {
    return state_ ? accountKey(state_->profileEmail()) : QString();
}

// Gives a pointer to the listed team, not a copy. The list may change while a coroutine is
// suspended, so look the team up by id again after a co_await.
const TeamSpace* TeamDocumentCommands::team(const QString& teamId) const {
    if (!state_) return nullptr;
    for (const TeamSpace& t : state_->teams())
        if (t.id == teamId) return &t;
    return nullptr;
}

// Reads members, so test `*alive` first whenever a co_await came before.
bool TeamDocumentCommands::stillHere(const QString& teamId, const QString& email) const {
    return state_ && openTeamId_() == teamId && signedInKey() == email;
}

// The parameters are taken by value because the coroutine outlives the caller's statement and
// references could dangle across a suspension.
QCoro::Task<void> TeamDocumentCommands::command(TeamFile entry, QString word) {
    const QString teamId = openTeamId_();
    const TeamSpace* open = team(teamId);
    if (teamId.isEmpty() || !open || !state_->teamsState().workbench().isTeamMember(*open)) co_return;
    const QString key = fileKey(teamId, entry.id);
    // A second command on the same file is dropped while the first runs, even if the words differ.
    if (commands_.contains(key)) co_return;
    commands_.insert(key);
    emit changed();
    const QString email = signedInKey();
    const auto alive = alive_;
    // The failure is kept aside so that the key is released on both paths before the caller sees
    // the exception. A key left behind would block the file's later commands.
    std::exception_ptr failure;
    try {
        if (!team_documents::findTeamFile(open->files, entry.id))
            throw StateError(QStringLiteral("This document is no longer available."));
        auto task = runCommand(entry, word, teamId, email);
        co_await task;
    } catch (...) {
        failure = std::current_exception();
    }
    if (*alive) {
        commands_.remove(key);
        emit changed();
    }
    if (failure) std::rethrow_exception(failure);
}

// Each branch asks its question, checks that the user is still in the same team and account, and
// only then acts. A cancelled question ends the command without an error.
QCoro::Task<void> TeamDocumentCommands::runCommand(TeamFile entry, QString word, QString teamId,
                                                   QString email) {
    const auto alive = alive_;
    TeamDocumentState& store = state_->teamDocuments();
    if (word == u"rename") {
        if (!store.canEditTeamDocument(*team(teamId), entry)) co_return;
        auto ask = dialogs_->input(QStringLiteral("Rename"), entry.name);
        const auto name = co_await ask;
        if (!*alive || !stillHere(teamId, email) || !name || name->isEmpty()) co_return;
        auto renaming = state_->teamDocuments().renameTeamDocument(teamId, entry.id, *name);
        co_await renaming;
    } else if (word == u"move") {
        auto task = moveEntry(entry, teamId);
        co_await task;
    } else if (word == u"lock") {
        auto locking = store.toggleTeamDocumentLock(teamId, entry.id);
        co_await locking;
    } else if (word == u"delete") {
        // `t` is used only before the first suspension; the deletion afterwards goes by id.
        const TeamSpace* t = team(teamId);
        if (!store.canDeleteTeamDocument(*t, entry)) co_return;
        QString text;
        if (entry.isFolder())
            text = QStringLiteral("This removes the folder and its contents from this team.");
        else if (TeamAccessState::isLocalTeam(*t))
            text = QStringLiteral(
                "This removes the team’s stored copy. The original file you uploaded is not deleted.");
        else
            text = QStringLiteral("This removes the file for the whole team.");
        auto ask = dialogs_->confirm(QStringLiteral("Delete ") + entry.name + u'?', text);
        const bool yes = co_await ask;
        if (!*alive || !yes || !stillHere(teamId, email)) co_return;
        auto deleting = state_->teamDocuments().deleteTeamDocument(teamId, entry.id);
        co_await deleting;
    } else if (word == u"open" || word == u"preview" || word == u"download") {
        // loadFile does not throw when the read fails, so the outcome has to be fetched from the
        // maps below.
        auto load = loadFile(entry);
        co_await load;
        if (!*alive || !stillHere(teamId, email)) co_return;
        const QString key = fileKey(teamId, entry.id);
        const QString path = filePaths_.value(key);
        if (path.isEmpty()) {
            const QString message = fileErrors_.value(key);
            throw StateError(message.isEmpty() ? QStringLiteral("The document could not be loaded.")
                                               : message);
        }
        if (word == u"open") {
            // Any member may have uploaded the file: one that would run as a program asks first.
            if (opensAsProgram(path)) {
                auto ask = dialogs_->confirmOpenProgram(programOpenQuestion(entry.name));
                const bool yes = co_await ask;
                if (!*alive || !yes || !stillHere(teamId, email)) co_return;
            }
            // A returned text is the reason the file did not open; an empty optional means there
            // was none.
            if (const auto problem = openLocalFile(path)) throw StateError(*problem);
        } else if (word == u"preview") {
            auto show = dialogs_->preview(entry, path);
            co_await show;
        } else {
            SaveFileDialog::Request request;
            request.title = QStringLiteral("Save team document");
            request.suggestedName = entry.name;
            request.context = context_;
            // The dialog only picks the path; the copying is done below on a worker thread.
            request.chooseOnly = true;
            auto choose = SaveFileDialog::platform().save(request);
            const auto chosen = co_await choose;
            if (!*alive || !stillHere(teamId, email) || !chosen || chosen->isEmpty()) co_return;
            // Choosing the local copy itself leaves nothing to copy, and no history entry is
            // written.
            if (QFileInfo(*chosen).absoluteFilePath() == QFileInfo(path).absoluteFilePath()) co_return;
            auto copy = runInBackground([from = path, to = *chosen]() { copyFile(from, to); });
            co_await copy;
            if (!*alive || !state_) co_return;
            try {
                // Listed under the name it was saved as, not the one proposed.
                auto recording = state_->recordStorageDownload(*chosen, QFileInfo(*chosen).fileName());
                co_await recording;
            } catch (...) {
                // The file is already saved here, so a failed history entry becomes a notice, not
                // a failed command. `changed` prompts the listener to collect it with takeNotice.
                if (*alive) {
                    notice_ = QStringLiteral(
                        "The file was saved, but its download-history entry could not be updated.");
                    emit changed();
                }
            }
        }
    }
}

QCoro::Task<void> TeamDocumentCommands::moveEntry(TeamFile entry, QString teamId) {
    const auto alive = alive_;
    const TeamSpace* t = team(teamId);
    if (!t) co_return;
    // This list is a copy, so the chosen index still fits it after the dialog, even if the team's
    // files changed meanwhile.
    const QList<TeamFile> folders = team_document_rows::moveChoices(t->files, entry.id);
    QStringList options{QStringLiteral("All documents")};
    for (const TeamFile& folder : folders) options.append(folder.name);
    auto ask = dialogs_->choose(QStringLiteral("Move document"), options);
    const auto chosen = co_await ask;
    if (!*alive || !state_ || openTeamId_() != teamId || !chosen || *chosen < 0 || *chosen >= options.size())
        co_return;
    std::optional<QString> destination;
    // Option 0 is "All documents" and leaves the destination empty; the folders are shifted by
    // one, so option 2 is folders[1].
    if (*chosen > 0) destination = folders[*chosen - 1].id;
    auto moving = state_->teamDocuments().moveLocalTeamDocument(teamId, entry.id, destination);
    co_await moving;
}

// The right to manage folders is tested before the name is asked for, and the team is compared
// again afterwards, so a folder is not created after a switch to another team.
QCoro::Task<void> TeamDocumentCommands::createFolder(std::optional<QString> folderId) {
    const QString teamId = openTeamId_();
    const TeamSpace* t = team(teamId);
    if (!t || !state_->teamDocuments().canManageTeamFolders(*t)) co_return;
    const auto alive = alive_;
    auto ask = dialogs_->input(QStringLiteral("Folder name"), QString());
    const auto name = co_await ask;
    if (!*alive || !state_ || openTeamId_() != teamId || !name || name->isEmpty()) co_return;
    auto creating = state_->teamDocuments().createTeamDocumentFolder(teamId, *name, folderId);
    co_await creating;
}

// Returns once the file's load has ended, whether it worked or not. Folders and a missing open
// team return at once without a map entry.
QCoro::Task<void> TeamDocumentCommands::loadFile(TeamFile entry) {
    const QString teamId = openTeamId_();
    if (entry.isFolder() || teamId.isEmpty()) co_return;
    const QString key = fileKey(teamId, entry.id);
    if (const auto running = fileLoads_.value(key)) {
        co_await running->done;
        co_return;
    }
    auto load = QSharedPointer<Load>::create();
    fileLoads_.insert(key, load);
    const auto alive = alive_;
    auto once = loadFileOnce(entry, teamId, key);
    co_await once;  // never throws
    // Removes only its own entry, and does so before waking the waiters, so that a new request
    // starts a fresh read instead of joining a finished one.
    if (*alive && fileLoads_.value(key) == load) fileLoads_.remove(key);
    // Set even when this object is gone; otherwise callers waiting on the same load would stay
    // suspended.
    load->done.setValue();
}

// Does one read and files the result under `key`. Errors end in fileErrors_ rather than leaving
// the coroutine, which loadFile relies on to reach its cleanup.
QCoro::Task<void> TeamDocumentCommands::loadFileOnce(TeamFile entry, QString teamId, QString key) {
    const auto alive = alive_;
    const QString email = signedInKey();
    loadingFiles_.insert(key);
    // An earlier failure must not be reported for this attempt.
    fileErrors_.remove(key);
    emit changed();
    try {
        auto read = state_->teamDocuments().readTeamDocument(teamId, entry.id);
        const QByteArray bytes = co_await read;
        const bool recordable = *alive && state_ && signedInKey() == email;
        const TeamSpace* t = recordable ? team(teamId) : nullptr;
        // Looked up again after the read, because the file may have been removed or its path
        // changed meanwhile.
        const TeamFile* current = t ? team_documents::findTeamFile(t->files, entry.id) : nullptr;
        if (!recordable) {
            // The screen or the account changed while reading: nothing is recorded.
        } else if (t && current && current->path &&
                   state_->teamDocuments().canOpenLocalTeamDocumentForEditing(*t, *current)) {
            // A local file that may be edited is opened in place, so changes reach the team's own
            // file and not a temporary copy.
            filePaths_.insert(key, *current->path);
        } else {
            // The lambda owns its bytes and name, as it runs on another thread and must not touch
            // this object.
            auto write =
                runInBackground([bytes, name = entry.name]() { return writeTemporaryCopy(bytes, name); });
            const QString path = co_await write;
            // Checked a second time because writing suspends as well. If the result is no longer
            // wanted, no map would hold the path, so the folder is removed here.
            if (*alive && state_ && signedInKey() == email)
                filePaths_.insert(key, path);
            else
                removeFolderOf(path);
        }
    } catch (...) {
        if (*alive) fileErrors_.insert(key, cleanError(std::current_exception()));
    }
    // Reached after success and failure alike, so the file does not stay marked as loading.
    if (*alive) {
        loadingFiles_.remove(key);
        emit changed();
    }
}
