#pragma once

// What the job inspector shows for one job, as pure rules over the job and a few facts the
// caller works out from the workspace (its forms, their progress, who may do what): the
// shown tab, the details strip, the resource rows, the workflow steps and the one primary
// action that moves the job on.

#include "records/models.h"

#include <QList>
#include <QString>

#include <optional>

// Facts about a job that need the workspace.
struct JobInspectorFacts {
    QList<QString> formNames;  // the job's templates, in order
    QList<qsizetype> formFieldCounts;
    int progress = 0;          // whole percentage of the forms
    int openIssues = 0;        // required answers still missing
    bool canControl = false;   // may edit, fill and complete the job
    bool canReview = false;    // may sign off completed work
    bool managesTeam = false;  // manages the job's team, which exists
};

// The terms the inspector's rules are written in.
struct JobInspectorTerms {
    bool hasForms = false;
    bool formComplete = false;
    bool hasDocument = false;
    bool documentWritten = false;
    int wordCount = 0;
    bool plainJob = false;
    bool started = false;
    bool signedOff = false;
    bool inReview = false;
    bool workReady = false;
    bool canControl = false;
    bool canReview = false;
    bool canComplete = false;
    int progress = 0;
    int openIssues = 0;
    int formCount = 0;
};
JobInspectorTerms jobInspectorTerms(const JobItem& job, const JobInspectorFacts& facts);

// "form" without forms and "documents" without a document show "overview"; so does an
// unknown key.
QString jobShownInspectorTab(const QString& key, const JobInspectorTerms& terms);
// Whether the user may review the job here: completed, awaiting approval, and either sent by
// the user or of a team that exists and that the user manages or where the user created it.
bool inspectorCanReview(const JobItem& job, bool teamExists, bool managesTeam, const QString& profileEmail);

// The details strip.
QString jobAssigneeLabel(const JobItem& job);
QString jobWorkspaceLabel(const JobItem& job);
// Who sent a received job: their name, else their address.
QString jobSenderName(const JobItem& job);

// One step of the workflow side panel.
struct JobWorkflowStep {
    QString key;  // "creation", "template", "form", "document", "work", "signoff"
    QString title;
    QString detail;
    bool done = false;
    bool current = false;
    bool attention = false;
};
QList<JobWorkflowStep> jobWorkflowSteps(const JobItem& job, const JobInspectorTerms& terms);
// The line under the panel's heading.
QString jobWorkflowLead(const JobInspectorTerms& terms);

// The primary action: its label and what it runs ("review", "start", "form", "document",
// "signoff"); none when the job offers none.
struct JobPrimaryAction {
    QString label;
    QString kind;
};
std::optional<JobPrimaryAction> jobPrimaryAction(const JobItem& job, const JobInspectorTerms& terms);

// A resource row of the Overview tab.
struct JobResourceRow {
    QString key;  // "form" or "document"
    QString icon;
    QString title;
    QString detail;
    QString action;
};
// The Overview's resource heading ("" without resources) and rows.
QString jobResourceHeading(const JobInspectorTerms& terms);
QList<JobResourceRow> jobOverviewResources(const JobItem& job, const JobInspectorTerms& terms,
                                           const QList<QString>& formNames);
// Whether the Overview offers "Create document from form (optional)".
bool jobOffersDocumentFromForm(const JobItem& job, const JobInspectorTerms& terms);
// "Signed off" or "Signed off · <date> · <time>" for the Overview's sign-off line.
QString jobSignedOffLine(const JobItem& job);
// What "Open final record" opens: "document", "form" or "record".
QString jobFinalRecordTarget(const JobInspectorTerms& terms);
