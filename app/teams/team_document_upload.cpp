/*
 * Runs one upload at a time as a pair of coroutines. uploadFiles checks the team and permissions,
 * marks the run as started and clears that mark however the run ends; runUpload, in between, opens
 * the chooser and imports the picked files in sequence. Progress and cancellation live in fields
 * that the screen reads again on each changed(). Since the object may be destroyed during any
 * co_await, both coroutines keep their own copy of alive_ and test it before touching a member
 * again.
 */
#include "teams/team_document_upload.h"

#include "records/library_records.h"
#include "state/app_state.h"
#include "teams/team_access_state.h"
#include "teams/team_document_commands.h"
#include "teams/team_document_rows.h"
#include "teams/team_document_state.h"
#include "teams/team_file_picker.h"
#include "teams/teams_state.h"

#include <QStringList>

#include <exception>

TeamDocumentUpload::TeamDocumentUpload(PellivaneState* state, Hooks hooks, QObject* parent)
    : QObject(parent), state_(state), hooks_(std::move(hooks)), alive_(QSharedPointer<bool>::create(true)) {}

// A suspended coroutine still holds the shared flag, so it reads false here after the members are
// gone.
TeamDocumentUpload::~TeamDocumentUpload() { *alive_ = false; }

QString TeamDocumentUpload::signedInKey() const {
    return state_ ? accountKey(state_->profileEmail()) : QString();
}

void TeamDocumentUpload::requestCancel() {
    if (!uploading_ || cancelRequested_) return;
    cancelRequested_ = true;
    emit changed();
}

QCoro::Task<void> TeamDocumentUpload::uploadFiles(std::optional<QString> folderId) {
    if (uploading_ || !state_ || !hooks_.openTeamId) co_return;
    const QString teamId = hooks_.openTeamId();
    const TeamSpace* team = nullptr;
    for (const TeamSpace& t : state_->teams())
        if (t.id == teamId) team = &t;
    if (teamId.isEmpty() || !team) co_return;
    if (!state_->teamDocuments().canUploadTeamDocuments(*team))
        throw StateError(QStringLiteral("You do not have permission to upload documents."));
    if (const auto reason = state_->teamsState().access().teamActionUnavailableReason(*team))
        throw StateError(*reason);

    // Taken before the chooser opens, so that a change of account while it is open ends the run.
    const QString email = signedInKey();
    notice_.clear();
    uploading_ = true;
    cancelRequested_ = false;
    uploadTeamId_ = teamId;
    progress_ = QStringLiteral("Choosing documents…");
    emit changed();
    const auto alive = alive_;
    // Held rather than thrown at once, so the reset below also runs after a failure and a later
    // upload is not refused as still running.
    std::exception_ptr failure;
    try {
        auto run = runUpload(teamId, folderId, email);
        co_await run;
    } catch (...) {
        failure = std::current_exception();
    }
    if (*alive) {
        uploading_ = false;
        progress_.reset();
        uploadTeamId_.clear();
        emit changed();
    }
    if (failure) std::rethrow_exception(failure);
}

QCoro::Task<void> TeamDocumentUpload::runUpload(QString teamId, std::optional<QString> folderId,
                                                QString email) {
    const auto alive = alive_;
    auto pick = TeamFilePicker::pick(true);
    const QList<TeamPickedFile> files = co_await pick;
    if (!*alive || files.isEmpty()) co_return;
    // The alive test must stay first: the other operands read members through this.
    const auto stillOn = [&]() {
        return *alive && state_ && hooks_.openTeamId() == teamId && signedInKey() == email;
    };
    if (!stillOn()) co_return;

    bool connected = false;
    for (const TeamSpace& t : state_->teams())
        if (t.id == teamId) connected = !TeamAccessState::isLocalTeam(t);
    int saved = 0;
    QStringList failures;
    const int n = static_cast<int>(files.size());
    for (int k = 0; k < n; ++k) {
        // Cancelling takes effect only here, between files. With three files and a cancel during
        // the second, the second finishes and the third never starts.
        if (!stillOn() || cancelRequested_) break;
        const TeamPickedFile& file = files[k];
        progress_ = QStringLiteral("%1 of %2: %3").arg(k + 1).arg(n).arg(file.name);
        emit changed();
        try {
            auto add = state_->teamDocuments().importTeamDocument(teamId, file.name, file.path, folderId);
            const TeamFile added = co_await add;
            ++saved;
            if (*alive && hooks_.saved) hooks_.saved(teamId, folderId, added);
        } catch (const TeamDocumentRefreshPending&) {
            // The service took the file but its id is unknown: the rest must wait for a refresh.
            failures.append(TeamDocumentCommands::cleanError(std::current_exception()));
            break;
        } catch (...) {
            // Any other error costs only this file: if the second of three fails, the third is
            // still tried and saved ends at 2.
            failures.append(file.name + QStringLiteral(": ") +
                            TeamDocumentCommands::cleanError(std::current_exception()));
        }
    }
    // After a switch of team or account the summary is dropped, so it cannot appear on a screen it
    // does not belong to.
    if (!stillOn()) co_return;
    const auto summary = team_document_rows::uploadSummary(saved, failures, cancelRequested_, connected);
    notice_ = summary.notice;
    if (!summary.message.isEmpty() && hooks_.message) hooks_.message(summary.message);
}
