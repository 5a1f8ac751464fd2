#include "schedule/schedule_state.h"

#include "shell/kit/label_helpers.h"
#include "state/app_state.h"
#include "state/snapshot_keys.h"
#include "state/snapshot_read.h"
#include "state/undo_controller.h"

#include <QHash>

#include <algorithm>

namespace {

// The caller does not wait for the write; a failed write is reported by the write itself.
QCoro::Task<void> writeQuietly(QCoro::Task<void> write) {
    try {
        co_await std::move(write);
    } catch (const std::exception&) {}
}

}  // namespace

void ScheduleState::registerKeys(SnapshotKeys& keys) {
    keys.add(
        "sessions", [this] { return SnapshotValue::records(sessions_, 512); },
        [this](const boost::json::object& s) {
            sessions_ = snapshot_read::recordListInParallel<ScheduleBlock>(s, "sessions", 512);
        });
}

void ScheduleState::writeAndAnnounce() {
    QCoro::connect(writeQuietly(core_.persist()), core_.context(), [] {});
    core_.notifyChanged(Change::Sessions);
}

void ScheduleState::saveSessions(const QList<ScheduleBlock>& entries) {
    QList<ScheduleBlock> next = sessions_;
    // Positions by id, so a long series does not scan the list once per entry; entries
    // added by this call count for the later ones.
    QHash<QString, qsizetype> position;
    position.reserve(next.size() + entries.size());
    for (qsizetype i = next.size() - 1; i >= 0; --i) position.insert(next[i].id, i);
    for (const ScheduleBlock& entry : entries) {
        const auto found = position.constFind(entry.id);
        if (found != position.cend()) {
            next[*found] = entry;
        } else {
            position.insert(entry.id, next.size());
            next << entry;
        }
    }
    std::stable_sort(next.begin(), next.end(), [](const ScheduleBlock& a, const ScheduleBlock& b) {
        if (!a.date.isAtSameMomentAs(b.date)) return a.date.isBefore(b.date);
        return a.startMinutes < b.startMinutes;
    });
    sessions_ = std::move(next);
    writeAndAnnounce();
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
