/*
 * Hands the job rows to their model before comparing the single values, so a change of jobs alone
 * still arrives.
 */
#include "schedule/schedule_session_pane.h"

#include <utility>

ScheduleSessionPane::ScheduleSessionPane(QObject* parent) : QObject(parent), jobs_({"jobTitle"}) {}

void ScheduleSessionPane::show(ScheduleSessionFields fields, QList<RowModel::Row> jobs) {
    jobs_.setRows(std::move(jobs));
    if (fields == fields_) return;
    fields_ = std::move(fields);
    emit changed();
}
