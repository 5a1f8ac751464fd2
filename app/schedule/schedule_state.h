#pragma once

// The schedule's part of the central state: the schedule entries and the operations that
// write them. Every operation builds a new list and assigns it, so a list a screen took
// earlier keeps its content; after every save the list is in date order, then start order.

#include "records/schedule_records.h"
#include "state/state_core.h"

#include <QList>
#include <QString>

#include <functional>

class ScheduleState : public StateGroup {
public:
    using StateGroup::StateGroup;

    const QList<ScheduleBlock>& sessions() const { return sessions_; }
    // Plain assignment: nothing is written and nobody is told.
    void setSessions(QList<ScheduleBlock> sessions) { sessions_ = std::move(sessions); }

    // Upserts each entry by id (a later entry of the same id takes the earlier one's place),
    // reorders, starts a write without waiting and announces the change. An empty list still
    // writes and announces.
    void saveSessions(const QList<ScheduleBlock>& entries);
    void saveSession(const ScheduleBlock& entry) { saveSessions({entry}); }

    // What other groups change the schedule with. Each keeps the list in date order, then
    // start order, and leaves the write and the announcement to the caller, which may make
    // one of each for a change that touches other lists too.
    // Upserts each entry by id as saveSessions does.
    void putSessions(const QList<ScheduleBlock>& entries);
    void addSession(const ScheduleBlock& entry) { putSessions({entry}); }
    // Removes the entries `drop` picks; returns how many went.
    qsizetype removeSessionsIf(const std::function<bool(const ScheduleBlock&)>& drop);
    // The whole list as another group worked it out (a team refresh, the list it held before
    // a change that failed), put in order.
    void replaceSessions(QList<ScheduleBlock> sessions);
    // Removes every entry with the id. A personal entry gets the undo offer "Session deleted",
    // which puts it back at the end of the list as the list is when the undo runs. An unknown
    // id removes nothing but still writes and announces.
    void deleteSession(const QString& id);

    // Every entry (team entries that do not appear for the user included) on today's date.
    QList<ScheduleBlock> todaySessions() const;
    // Same calendar year, month and day, each time read in its own zone.
    static bool sameDay(const RecordTime& a, const RecordTime& b);
    // The entries that appear on the signed-in user's own schedule, in list order.
    QList<ScheduleBlock> personalSessions() const;

    void registerKeys(SnapshotKeys& keys) override;
    void prepareFreshWorkspace() override { sessions_.clear(); }
    void clearLocalData() override { sessions_.clear(); }

private:
    void writeAndAnnounce();

    QList<ScheduleBlock> sessions_;
};
