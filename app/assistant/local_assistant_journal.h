#pragma once

// The assistant's one-level undo: what one assistant change did to personal Jobs and schedule
// entries, record by record. Undo and redo put back only the records that change touched, so
// whatever else changed since (an edit on a screen, a team refresh) stays.

#include "records/job_records.h"
#include "records/schedule_records.h"

#include <QHash>
#include <QList>
#include <QString>

#include <optional>

template <class Record>
struct AssistantRecordChange {
    QString id;
    std::optional<Record> before;  // none: the change added the record
    std::optional<Record> after;   // none: the change removed the record
    qsizetype beforeIndex = 0;
    qsizetype afterIndex = 0;
};

struct AssistantChange {
    QList<AssistantRecordChange<JobItem>> jobs;
    QList<AssistantRecordChange<ScheduleBlock>> sessions;
    // Recovery copies that deleting Jobs made, by Job id; undoing the deletion drops them so a
    // later restore cannot bring the Job back twice.
    QHash<QString, QString> recoveryEntryIds;
};

// The touched records between two versions of a list, matched by id.
template <class Record>
QList<AssistantRecordChange<Record>> assistantRecordChanges(const QList<Record>& before,
                                                            const QList<Record>& after) {
    QList<AssistantRecordChange<Record>> changes;
    if (before.constData() == after.constData() && before.size() == after.size()) return changes;
    QHash<QString, qsizetype> afterIndex;
    afterIndex.reserve(after.size());
    for (qsizetype i = 0; i < after.size(); ++i) afterIndex.insert(after.at(i).id, i);
    QHash<QString, qsizetype> beforeIndex;
    beforeIndex.reserve(before.size());
    for (qsizetype i = 0; i < before.size(); ++i) {
        const Record& record = before.at(i);
        beforeIndex.insert(record.id, i);
        const auto found = afterIndex.constFind(record.id);
        if (found == afterIndex.cend())
            changes.append({record.id, record, std::nullopt, i, 0});
        else if (!(after.at(*found) == record))
            changes.append({record.id, record, after.at(*found), i, *found});
    }
    for (qsizetype i = 0; i < after.size(); ++i) {
        if (!beforeIndex.contains(after.at(i).id))
            changes.append({after.at(i).id, std::nullopt, after.at(i), 0, i});
    }
    return changes;
}
