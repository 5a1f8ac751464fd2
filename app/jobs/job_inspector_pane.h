#pragma once

// What the job inspector shows for the shown job, as one object the Jobs page keeps for its
// whole life: typed properties the view binds to, and one list model for each of its lists.
// A refresh hands it the job's values afresh; only a value that differs tells the view, and
// the lists tell it only the rows that changed, so the pane's delegates stay where they are.

#include "shell/kit/row_model.h"

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace rows {
enum JobInspectorTabRow { InspectorTabLabel = RowModel::FirstRole };
enum JobInspectorResourceRow {
    ResourceIcon = RowModel::FirstRole,
    ResourceTitle,
    ResourceDetail,
    ResourceAction
};
enum JobInspectorFormRow { FormTitle = RowModel::FirstRole, FormDetail, FormAction };
enum JobInspectorStepRow {
    StepNumber = RowModel::FirstRole,
    StepTitle,
    StepDetail,
    StepDone,
    StepCurrent,
    StepAttention,
    StepLast
};
}  // namespace rows

// The inspector's single values; all empty or false when no job is shown.
struct JobInspectorFields {
    QString jobId;
    QString title;
    QString status;
    QString shownTab = QStringLiteral("overview");
    QString assignee;
    QString deadline;
    QString workspace;
    QString description;
    QString resourceHeading;
    QString signedOffLine;
    QString completedBy;
    QString lead;
    QString primaryLabel;
    QString primaryKind;
    QString finalTarget;
    bool approved = false;
    bool canEdit = false;
    bool offerDocumentFromForm = false;
    bool signedOff = false;
    bool hasDocument = false;
    bool archived = false;
    bool readOnly = false;
    bool managesTeam = false;
    bool canDelete = false;
    bool operator==(const JobInspectorFields&) const = default;
};

class JobInspectorPane : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Kept by JobsScreenState as its inspector.")
    Q_PROPERTY(QString jobId READ jobId NOTIFY changed)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(QString status READ status NOTIFY changed)
    Q_PROPERTY(QString shownTab READ shownTab NOTIFY changed)
    Q_PROPERTY(QString assignee READ assignee NOTIFY changed)
    Q_PROPERTY(QString deadline READ deadline NOTIFY changed)
    Q_PROPERTY(QString workspace READ workspace NOTIFY changed)
    Q_PROPERTY(QString description READ description NOTIFY changed)
    Q_PROPERTY(QString resourceHeading READ resourceHeading NOTIFY changed)
    Q_PROPERTY(QString signedOffLine READ signedOffLine NOTIFY changed)
    Q_PROPERTY(QString completedBy READ completedBy NOTIFY changed)
    Q_PROPERTY(QString lead READ lead NOTIFY changed)
    Q_PROPERTY(QString primaryLabel READ primaryLabel NOTIFY changed)
    Q_PROPERTY(QString primaryKind READ primaryKind NOTIFY changed)
    Q_PROPERTY(QString finalTarget READ finalTarget NOTIFY changed)
    Q_PROPERTY(bool approved READ approved NOTIFY changed)
    Q_PROPERTY(bool canEdit READ canEdit NOTIFY changed)
    Q_PROPERTY(bool offerDocumentFromForm READ offerDocumentFromForm NOTIFY changed)
    Q_PROPERTY(bool signedOff READ signedOff NOTIFY changed)
    Q_PROPERTY(bool hasDocument READ hasDocument NOTIFY changed)
    Q_PROPERTY(bool archived READ archived NOTIFY changed)
    Q_PROPERTY(bool readOnly READ readOnly NOTIFY changed)
    Q_PROPERTY(bool managesTeam READ managesTeam NOTIFY changed)
    Q_PROPERTY(bool canDelete READ canDelete NOTIFY changed)
    // Rows keyed by tab key ("overview", "form", "documents", "activity"): role "label".
    Q_PROPERTY(RowModel* tabs READ tabs CONSTANT)
    // The Overview's resources keyed "form" or "document": "icon", "title", "detail",
    // "actionLabel".
    Q_PROPERTY(RowModel* resources READ resources CONSTANT)
    // One row per form of the job, keyed by its position: "title", "detail", "actionLabel".
    Q_PROPERTY(RowModel* formRows READ formRows CONSTANT)
    // The workflow steps keyed by step key: "number", "title", "detail", "done", "current",
    // "attention", "last".
    Q_PROPERTY(RowModel* steps READ steps CONSTANT)

public:
    explicit JobInspectorPane(QObject* parent = nullptr);

    const JobInspectorFields& fields() const { return fields_; }
    QString jobId() const { return fields_.jobId; }
    QString title() const { return fields_.title; }
    QString status() const { return fields_.status; }
    QString shownTab() const { return fields_.shownTab; }
    QString assignee() const { return fields_.assignee; }
    QString deadline() const { return fields_.deadline; }
    QString workspace() const { return fields_.workspace; }
    QString description() const { return fields_.description; }
    QString resourceHeading() const { return fields_.resourceHeading; }
    QString signedOffLine() const { return fields_.signedOffLine; }
    QString completedBy() const { return fields_.completedBy; }
    QString lead() const { return fields_.lead; }
    QString primaryLabel() const { return fields_.primaryLabel; }
    QString primaryKind() const { return fields_.primaryKind; }
    QString finalTarget() const { return fields_.finalTarget; }
    bool approved() const { return fields_.approved; }
    bool canEdit() const { return fields_.canEdit; }
    bool offerDocumentFromForm() const { return fields_.offerDocumentFromForm; }
    bool signedOff() const { return fields_.signedOff; }
    bool hasDocument() const { return fields_.hasDocument; }
    bool archived() const { return fields_.archived; }
    bool readOnly() const { return fields_.readOnly; }
    bool managesTeam() const { return fields_.managesTeam; }
    bool canDelete() const { return fields_.canDelete; }
    RowModel* tabs() { return &tabs_; }
    RowModel* resources() { return &resources_; }
    RowModel* formRows() { return &formRows_; }
    RowModel* steps() { return &steps_; }

    // Shows these values and rows; tells the view only what differs from what it shows.
    void show(JobInspectorFields fields, QList<RowModel::Row> tabs, QList<RowModel::Row> resources,
              QList<RowModel::Row> formRows, QList<RowModel::Row> steps);
    // No job is shown.
    void clear();

signals:
    void changed();

private:
    JobInspectorFields fields_;
    RowModel tabs_;
    RowModel resources_;
    RowModel formRows_;
    RowModel steps_;
};
