/*
 * Fills the four row models first and then emits `changed` once, and only when the job's single
 * values differ from those held.
 */
#include "jobs/job_inspector_pane.h"

#include <utility>

// The names follow the order of the enums in `rows`, which count from RowModel::FirstRole:
// "detail" is third here as ResourceDetail is third there.
JobInspectorPane::JobInspectorPane(QObject* parent)
    : QObject(parent),
      tabs_({"label"}),
      resources_({"icon", "title", "detail", "actionLabel"}),
      formRows_({"title", "detail", "actionLabel"}),
      steps_({"number", "title", "detail", "done", "current", "attention", "last"}) {}

void JobInspectorPane::show(JobInspectorFields fields, QList<RowModel::Row> tabs,
                            QList<RowModel::Row> resources, QList<RowModel::Row> formRows,
                            QList<RowModel::Row> steps) {
    // The rows first: a view that follows `changed` finds them as the new values describe.
    tabs_.setRows(std::move(tabs));
    resources_.setRows(std::move(resources));
    formRows_.setRows(std::move(formRows));
    steps_.setRows(std::move(steps));
    if (fields == fields_) return;
    fields_ = std::move(fields);
    emit changed();
}

void JobInspectorPane::clear() { show({}, {}, {}, {}, {}); }
