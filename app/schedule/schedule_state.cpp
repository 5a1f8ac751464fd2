#include "schedule/schedule_state.h"

#include "shell/kit/label_helpers.h"
#include "state/app_state.h"
#include "state/snapshot_keys.h"
#include "state/snapshot_read.h"
#include "state/undo_controller.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <iterator>

namespace {

// The caller does not wait for the write; a failed write is reported by the write itself.
QCoro::Task<void> writeQuietly(QCoro::Task<void> write) {
    try {
        co_await std::move(write);
    } catch (const std::exception&) {}
}

bool sessionBefore(const ScheduleBlock& a, const ScheduleBlock& b) {
    if (!a.date.isAtSameMomentAs(b.date)) return a.date.isBefore(b.date);
    return a.startMinutes < b.startMinutes;
}

}  // namespace

void ScheduleState::registerKeys(SnapshotKeys& keys) { keys.addRecordList("sessions", sessions_, 512); }

void ScheduleState::writeAndAnnounce() {
    QCoro::connect(writeQuietly(core_.persist()), core_.context(), [] {});
    core_.notifyChanged(Change::Sessions);
}

void ScheduleState::saveSessions(const QList<ScheduleBlock>& entries) {
    putSessions(entries);
    writeAndAnnounce();
}

qsizetype ScheduleState::removeSessionsIf(const std::function<bool(const ScheduleBlock&)>& drop) {
    return sessions_.removeIf(drop);
}

void ScheduleState::replaceSessions(QList<ScheduleBlock> sessions) {
    if (!std::is_sorted(sessions.cbegin(), sessions.cend(), sessionBefore))
        std::stable_sort(sessions.begin(), sessions.end(), sessionBefore);
    sessions_ = std::move(sessions);
}

void ScheduleState::putSessions(const QList<ScheduleBlock>& entries) {
    // The given entries by id, the later of two with one id winning.
    QHash<QString, qsizetype> given;
    given.reserve(entries.size());
    QList<qsizetype> order;
    for (qsizetype i = 0; i < entries.size(); ++i) {
        const auto found = given.constFind(entries[i].id);
        if (found == given.cend()) {
            given.insert(entries[i].id, i);
            order << i;
        } else {
            order[order.indexOf(*found)] = i;
            given[entries[i].id] = i;
        }
    }
    // The first stored entry of each given id is replaced; the replacements and the new
    // entries then take their places in date and start order. Entries equal in both may come
    // in either order.
    QList<ScheduleBlock> rest;
    rest.reserve(sessions_.size());
    QList<ScheduleBlock> added;
    added.reserve(order.size());
    QSet<QString> replaced;
    for (const ScheduleBlock& s : sessions_) {
        if (!given.isEmpty() && given.contains(s.id) && !replaced.contains(s.id)) {
            replaced.insert(s.id);
            continue;
        }
        rest << s;
    }
    for (qsizetype i : order) added << entries[i];
    std::stable_sort(added.begin(), added.end(), sessionBefore);
    // The list is kept in order by every save; a list loaded or restored out of order is
    // sorted whole.
    if (!std::is_sorted(rest.cbegin(), rest.cend(), sessionBefore))
        std::stable_sort(rest.begin(), rest.end(), sessionBefore);
    QList<ScheduleBlock> next;
    next.reserve(rest.size() + added.size());
    std::merge(std::make_move_iterator(rest.begin()), std::make_move_iterator(rest.end()),
               std::make_move_iterator(added.begin()), std::make_move_iterator(added.end()),
               std::back_inserter(next), sessionBefore);
    sessions_ = std::move(next);
}

void ScheduleState::deleteSession(const QString& id) {
    const auto found = std::find_if(sessions_.cbegin(), sessions_.cend(),
                                    [&](const ScheduleBlock& s) { return s.id == id; });
    if (found != sessions_.cend() && !found->teamId) {
        const ScheduleBlock removed = *found;
        // The undo reads the list as it is when it runs, so changes made meanwhile survive.
        core_.undo().offer(QStringLiteral("Session deleted"), [this, removed]() -> QCoro::Task<void> {
            QList<ScheduleBlock> restored;
            for (const ScheduleBlock& s : sessions_)
                if (s.id != removed.id) restored << s;
            restored << removed;
            sessions_ = std::move(restored);
            auto written = core_.persist();
            co_await written;
            core_.notifyChanged(Change::Sessions);
        });
    }
    QList<ScheduleBlock> next;
    next.reserve(sessions_.size());
    for (const ScheduleBlock& s : sessions_)
        if (s.id != id) next << s;
    sessions_ = std::move(next);
    writeAndAnnounce();
}

bool ScheduleState::sameDay(const RecordTime& a, const RecordTime& b) { return ::sameDay(a, b); }

QList<ScheduleBlock> ScheduleState::todaySessions() const {
    QList<ScheduleBlock> today;
    for (const ScheduleBlock& s : sessions_)
        if (sameDay(s.date, RecordTime::now())) today << s;
    return today;
}

QList<ScheduleBlock> ScheduleState::personalSessions() const {
    const QString email = core_.state().profile().email;
    QList<ScheduleBlock> mine;
    for (const ScheduleBlock& s : sessions_)
        if (s.appearsFor(email)) mine << s;
    return mine;
}
