#pragma once

// The notification centre's part of the central state: the ids of the notifications the
// user has read, in the order they were read.

#include "state/state_core.h"

#include <QStringList>

class NotificationReadMarks : public StateGroup {
public:
    using StateGroup::StateGroup;

    const QStringList& readNotificationIds() const { return readNotificationIds_; }

    // Adds the ids not marked yet: one copy, one write, one announcement, also when none of
    // them is new. A mark that cannot be written stays in memory until a later write.
    void markNotificationsRead(const QStringList& ids);
    // Replaces the marks; nothing is written and nobody is told (seeding, tests).
    void setReadNotificationIds(QStringList ids) { readNotificationIds_ = std::move(ids); }
    // What other groups change the marks with; the caller writes and announces the change.
    // Adds the ids not marked yet, in order; returns how many were new.
    qsizetype addReadMarks(const QStringList& ids);
    // The marks as another group worked them out (a merge, or the marks held before a change
    // that failed).
    void replaceReadMarks(QStringList ids) { readNotificationIds_ = std::move(ids); }

    void registerKeys(SnapshotKeys& keys) override;
    void clearLocalData() override { readNotificationIds_.clear(); }

private:
    QStringList readNotificationIds_;
};
