// Evidence files of a job's "file" questions: a Library copy first, then the hand-on.

#include "jobs/job_evidence.h"
#include "jobs/job_operations.h"

#include "records/errors.h"
#include "state/app_state.h"

#include <QFileInfo>

namespace {

const QString kMissing = QStringLiteral("That evidence file is no longer available.");
const QString kTooLarge = QStringLiteral("Evidence files are limited to 50 MB.");

// Adds a full stop only when the reason does not already end in '.', '!' or '?', so a service
// message that is a sentence keeps its own ending.
QString notDelivered(const QString& to, const QString& reason) {
    QString sentence =
        QStringLiteral("The file is saved in your Library but was not delivered to %1: %2").arg(to, reason);
    if (!sentence.endsWith(u'.') && !sentence.endsWith(u'!') && !sentence.endsWith(u'?')) sentence += u'.';
    return sentence;
}

}  // namespace

// The parameters are taken by value because the coroutine still reads them after it has been
// suspended, when a caller's references could be gone.
QCoro::Task<JobEvidenceResult> JobOperations::attachJobEvidence(JobItem job, QString fieldKey,
                                                                QString fileName, QString path) {
    const QFileInfo info(path);
    if (!info.exists() || !info.isFile()) throw FileSystemError(kMissing, path);
    if (info.size() > kJobEvidenceLimitBytes) throw FileSystemError(kTooLarge, path);

    JobEvidenceResult result;
    auto importing = state().importLibraryFile(path, fileName);
    // A failed import is not caught here. It reaches the caller as an exception, and no upload is
    // tried.
    result.libraryItem = co_await importing;

    // A team job with a team id goes to the team even if it also carries a shared id and token. A
    // job that fits neither case ends with the Library copy alone.
    const bool toTeam = job.origin == u"team" && job.teamId;
    const bool toSender =
        !toTeam && job.sharedId && !job.sharedId->isEmpty() && job.syncToken && !job.syncToken->isEmpty();
    if (!toTeam && !toSender) co_return result;
    const QString recipient = toTeam ? QStringLiteral("the team") : QStringLiteral("the sender");
    // From here on the Library copy exists, so a failed upload becomes text in the result instead
    // of an exception, and the caller can still record the answer.
    try {
        if (toTeam) {
            auto uploading = state().uploadTeamFile(*job.teamId, fileName, path);
            co_await uploading;
        } else {
            const OrderedTextMap fields = {{QStringLiteral("jobId"), *job.sharedId},
                                           {QStringLiteral("token"), *job.syncToken},
                                           {QStringLiteral("fieldKey"), fieldKey}};
            auto uploading = state().serviceClient().uploadCollaborationFile(
                fields, path, fileName, QStringLiteral("/api/shared-job-files"));
            co_await uploading;
        }
    } catch (const BreltError& error) {
        result.deliveryProblem = notDelivered(recipient, error.message());
    } catch (const std::exception&) {
        result.deliveryProblem = notDelivered(recipient, QStringLiteral("Brelt could not send it."));
    }
    co_return result;
}
