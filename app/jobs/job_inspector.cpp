/*
 * Turns a job and a few facts about it into what an inspector shows: tabs, labels, workflow steps,
 * resource rows and the main button. jobInspectorTerms comes first and reduces the job to flags
 * and counts, which the step, action and resource functions then read, so that they agree on what
 * is complete. The functions keep no state and change nothing. Several are ordered chains of
 * conditions in which the first match wins, so reordering the tests changes the result.
 */
#include "jobs/job_inspector.h"

#include "jobs/job_record_state.h"
#include "shell/kit/label_helpers.h"
#include "state/app_state.h"

namespace {

QString dateAndTime(const RecordTime& t) {
    const QDateTime q = t.toQDateTime();
    return dateLabel(q) + QStringLiteral(" · ") + timeLabel(q);
}

}  // namespace

JobInspectorTerms jobInspectorTerms(const JobItem& job, const JobInspectorFacts& facts) {
    JobInspectorTerms t;
    t.formCount = static_cast<int>(facts.formNames.size());
    t.hasForms = t.formCount > 0;
    t.progress = facts.progress;
    t.openIssues = facts.openIssues;
    // Completeness means no open issues, not 100% progress: a form at 80% with none open is
    // complete. A job without forms is never form-complete, so readers test hasForms as well.
    t.formComplete = t.hasForms && facts.openIssues == 0;
    t.hasDocument = job.hasDocument();
    // A document holding only whitespace counts as not written.
    t.documentWritten = t.hasDocument && !job.documentBody.trimmed().isEmpty();
    t.wordCount = jobDocumentWordCount(job.documentBody);
    t.plainJob = !t.hasForms && !t.hasDocument;
    t.started = job.status != QLatin1String("ready");
    // There are two ways to be signed off: explicit approval, or an archived job that needed none.
    // An archived job still pending approval is in review instead.
    t.signedOff =
        job.approvalStatus == QLatin1String("approved") ||
        (job.status == QLatin1String("archived") && job.approvalStatus == QLatin1String("not_required"));
    t.inReview = job.approvalStatus == QLatin1String("pending") ||
                 job.approvalStatus == QLatin1String("changes_requested");
    // Unfinished forms block readiness whatever the document holds; after that an existing
    // document must be written. A plain job has neither and is ready from the start, which is why
    // later code also looks at plainJob and started.
    if (t.hasForms && !t.formComplete)
        t.workReady = false;
    else
        t.workReady = t.hasDocument ? t.documentWritten : true;
    t.canControl = facts.canControl;
    t.canReview = facts.canReview;
    t.canComplete = facts.canControl && job.status != QLatin1String("archived");
    return t;
}

// A tab whose content the job does not have falls back to the overview, as does an unknown key, so
// a remembered tab cannot lead to an empty page when the job changes.
QString jobShownInspectorTab(const QString& key, const JobInspectorTerms& terms) {
    if (key == QLatin1String("form") && terms.hasForms) return key;
    if (key == QLatin1String("documents") && terms.hasDocument) return key;
    if (key == QLatin1String("activity")) return key;
    return QStringLiteral("overview");
}

// Review applies to work that is already archived and whose approval is pending. For a sent job
// that is enough; other jobs need an existing team and a user who manages it or created the job,
// with email case ignored.
bool inspectorCanReview(const JobItem& job, bool teamExists, bool managesTeam, const QString& profileEmail) {
    if (job.status != QLatin1String("archived") || job.approvalStatus != QLatin1String("pending"))
        return false;
    if (job.origin == QLatin1String("sent")) return true;
    if (!teamExists) return false;
    return managesTeam || (job.createdByEmail && job.createdByEmail->toLower() == profileEmail.toLower());
}

// Named assignees come before whoever claimed the job. The counterparty stands in only for sent
// jobs, where that is the receiving side; elsewhere it would name the wrong person.
QString jobAssigneeLabel(const JobItem& job) {
    if (!job.assigneeNames.isEmpty()) return job.assigneeNames.join(QStringLiteral(", "));
    if (job.claimedBy) return *job.claimedBy;
    if (job.origin == QLatin1String("sent")) {
        if (job.counterpartyName) return *job.counterpartyName;
        if (job.counterpartyEmail) return *job.counterpartyEmail;
    }
    return QStringLiteral("Unassigned");
}

// Blank names and emails are skipped after trimming, and the last fallback is worded to fit inside
// a sentence.
QString jobSenderName(const JobItem& job) {
    if (job.counterpartyName && !job.counterpartyName->trimmed().isEmpty())
        return job.counterpartyName->trimmed();
    if (job.counterpartyEmail && !job.counterpartyEmail->trimmed().isEmpty())
        return job.counterpartyEmail->trimmed();
    return QStringLiteral("a contact");
}

// A team name wins over the origin, so a received or sent job that has one is shown under its
// team.
QString jobWorkspaceLabel(const JobItem& job) {
    if (job.teamName) return *job.teamName;
    if (job.origin == QLatin1String("received"))
        return job.counterpartyName.value_or(QStringLiteral("Received"));
    if (job.origin == QLatin1String("sent")) return job.counterpartyName.value_or(QStringLiteral("Outgoing"));
    return QStringLiteral("Personal");
}

// Builds the steps in the order they are shown: creation, forms, document or plain work, sign-off.
// In each step the fourth value says whether it is done and the fifth whether it is the one to act
// on now; the sixth is true only for a sign-off with requested changes.
QList<JobWorkflowStep> jobWorkflowSteps(const JobItem& job, const JobInspectorTerms& t) {
    QList<JobWorkflowStep> steps;
    steps << JobWorkflowStep{
        QStringLiteral("creation"),
        QStringLiteral("Job created"),
        job.createdAt ? dateAndTime(*job.createdAt) : QStringLiteral("Job details saved"),
        true,
        false,
        false};
    if (t.hasForms) {
        steps << JobWorkflowStep{
            QStringLiteral("template"),
            QStringLiteral("Template selected"),
            countLabel(t.formCount, QStringLiteral("template")) + QStringLiteral(" attached"),
            true,
            false,
            false};
        QString detail;
        // A complete form can still have unanswered optional questions: at progress 80 the detail
        // reads "Required responses complete · 80% overall".
        if (t.formComplete)
            detail = t.progress == 100
                         ? QStringLiteral("All responses completed")
                         : QStringLiteral("Required responses complete · %1% overall").arg(t.progress);
        else
            detail =
                countLabel(t.openIssues, QStringLiteral("required item")) + QStringLiteral(" need attention");
        steps << JobWorkflowStep{
            QStringLiteral("form"),
            t.formComplete ? QStringLiteral("Form completed") : QStringLiteral("Complete the form"),
            detail,
            t.formComplete,
            !t.formComplete && t.canComplete,
            false};
    }
    // The document waits its turn: while forms are incomplete this step is listed but not
    // highlighted, so the two do not compete. With two open form items and an empty document, only
    // the form step is highlighted.
    if (t.hasDocument)
        steps << JobWorkflowStep{QStringLiteral("document"),
                                 t.documentWritten ? QStringLiteral("Document completed")
                                                   : QStringLiteral("Complete the document"),
                                 t.documentWritten
                                     ? QString::number(t.wordCount) + QStringLiteral(" words saved")
                                     : QStringLiteral("Add the details to your document"),
                                 t.documentWritten,
                                 t.canComplete && !t.documentWritten && !(t.hasForms && !t.formComplete),
                                 false};
    // Plain work is done only once the job is archived. Until then it stays highlighted, started
    // or not, for a user who can complete the job.
    if (t.plainJob) {
        const bool archived = job.status == QLatin1String("archived");
        steps << JobWorkflowStep{QStringLiteral("work"),
                                 archived    ? QStringLiteral("Work completed")
                                 : t.started ? QStringLiteral("Work in progress")
                                             : QStringLiteral("Start work"),
                                 archived ? QStringLiteral("Job marked complete")
                                          : QStringLiteral("Carry out the work described in this Job"),
                                 archived,
                                 t.canComplete,
                                 false};
    }
    // The approval status decides first. The final fallback covers jobs without one of these
    // statuses, where signedOff is true for an archived job that needed no approval.
    QString title;
    if (job.approvalStatus == QLatin1String("approved"))
        title = QStringLiteral("Signed off");
    else if (job.approvalStatus == QLatin1String("pending"))
        title = QStringLiteral("Waiting for approval");
    else if (job.approvalStatus == QLatin1String("changes_requested"))
        title = QStringLiteral("Changes requested");
    else
        title = t.signedOff ? QStringLiteral("Signed off") : QStringLiteral("Sign-off");
    QString detail;
    // A review note replaces every other detail, even the completion date of a signed-off job, so
    // the reviewer's words stay visible.
    if (!job.reviewNote.isEmpty())
        detail = job.reviewNote;
    else if (t.signedOff && job.completedAt)
        detail = dateAndTime(*job.completedAt) + QLatin1Char('\n') +
                 job.completedByName.value_or(QStringLiteral("Brelt user"));
    else if (t.inReview)
        detail = QStringLiteral("Submitted for review");
    else if (!t.workReady || (t.plainJob && !t.started))
        detail = QStringLiteral("Complete the steps above");
    else
        detail = QStringLiteral("Ready to submit");
    // Sign-off is highlighted while in review or when the work is ready. A plain job is excluded
    // from the second case because workReady is true for it from the start, and its work step
    // already carries the highlight.
    steps << JobWorkflowStep{QStringLiteral("signoff"),
                             title,
                             detail,
                             t.signedOff,
                             !t.signedOff && (t.inReview || (t.workReady && !t.plainJob)),
                             job.approvalStatus == QLatin1String("changes_requested")};
    return steps;
}

QString jobWorkflowLead(const JobInspectorTerms& t) {
    if (t.signedOff) return QStringLiteral("All steps complete");
    return t.inReview ? QStringLiteral("Review the submission status below.")
                      : QStringLiteral("Follow the next highlighted step.");
}

// Picks the single main button, following the order of the workflow steps; no value means no
// button.
std::optional<JobPrimaryAction> jobPrimaryAction(const JobItem& job, const JobInspectorTerms& t) {
    // Must precede the canComplete test: inspectorCanReview allows only archived jobs, and for
    // those canComplete is false.
    if (t.canReview) return JobPrimaryAction{QStringLiteral("Review sign-off"), QStringLiteral("review")};
    if (!t.canComplete) return std::nullopt;
    if (t.plainJob && !t.started)
        return JobPrimaryAction{QStringLiteral("Start Job"), QStringLiteral("start")};
    if (t.hasForms && !t.formComplete)
        return JobPrimaryAction{QStringLiteral("Complete form"), QStringLiteral("form")};
    if (t.hasDocument && !t.documentWritten)
        return JobPrimaryAction{QStringLiteral("Complete document"), QStringLiteral("document")};
    // A plain job of the user's own has nobody to submit to, so the same "signoff" action gets a
    // different label.
    if (t.plainJob && job.origin == QLatin1String("self"))
        return JobPrimaryAction{QStringLiteral("Complete Job"), QStringLiteral("signoff")};
    return JobPrimaryAction{job.approvalStatus == QLatin1String("changes_requested")
                                ? QStringLiteral("Resubmit for sign-off")
                                : QStringLiteral("Submit for sign-off"),
                            QStringLiteral("signoff")};
}

QString jobResourceHeading(const JobInspectorTerms& t) {
    if (t.hasForms && t.hasDocument) return QStringLiteral("Forms & documents");
    if (t.hasForms) return QStringLiteral("Attached form");
    if (t.hasDocument) return QStringLiteral("Working document");
    return {};
}

QList<JobResourceRow> jobOverviewResources(const JobItem& job, const JobInspectorTerms& t,
                                           const QList<QString>& formNames) {
    QList<JobResourceRow> rows;
    // One form is shown by its own name, several as a count. An archived job offers viewing
    // instead of filling out.
    if (t.hasForms)
        rows << JobResourceRow{QStringLiteral("form"), QStringLiteral("checklist"),
                               formNames.size() == 1
                                   ? formNames.first()
                                   : countLabel(formNames.size(), QStringLiteral("attached form")),
                               t.formComplete ? QStringLiteral("Form · Completed")
                                              : QStringLiteral("Form · %1% completed").arg(t.progress),
                               job.status == QLatin1String("archived") ? QStringLiteral("View form")
                                                                       : QStringLiteral("Fill out form")};
    if (t.hasDocument)
        rows << JobResourceRow{QStringLiteral("document"), QStringLiteral("document"), job.title,
                               t.documentWritten ? QStringLiteral("Document · %1 words").arg(t.wordCount)
                                                 : QStringLiteral("Document · Ready to start"),
                               QStringLiteral("Open document")};
    return rows;
}

// Offered only when the forms are complete and no document exists yet; a job without forms never
// qualifies because formComplete is then false.
bool jobOffersDocumentFromForm(const JobItem& job, const JobInspectorTerms& t) {
    return t.formComplete && !t.hasDocument && t.canControl && job.status != QLatin1String("archived");
}

QString jobSignedOffLine(const JobItem& job) {
    if (!job.completedAt) return QStringLiteral("Signed off");
    return QStringLiteral("Signed off · ") + dateAndTime(*job.completedAt);
}

// The document takes precedence over the form when a job has both; a plain job falls back to its
// record.
QString jobFinalRecordTarget(const JobInspectorTerms& t) {
    if (t.hasDocument) return QStringLiteral("document");
    if (t.hasForms) return QStringLiteral("form");
    return QStringLiteral("record");
}
