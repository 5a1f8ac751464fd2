#include "shell/notifications/notification_read_marks.h"

#include "state/snapshot_keys.h"
#include "state/snapshot_read.h"

#include <QSet>

#include <boost/json.hpp>

#include <algorithm>

namespace json = boost::json;

namespace {

// Contact-message marks are all kept (the inbox needs every one); of the others only the
// newest are written.
constexpr qsizetype kStoredReadIds = 250;
const QString kContactMessagePrefix = QStringLiteral("contact-message:");

QCoro::Task<void> writeQuietly(QCoro::Task<void> write) {
    try {
        co_await std::move(write);
    } catch (const std::exception&) {}
}

}  // namespace

qsizetype NotificationReadMarks::addReadMarks(const QStringList& ids) {
    QStringList next = readNotificationIds_;
    QSet<QString> present(next.cbegin(), next.cend());
    qsizetype added = 0;
    for (const QString& id : ids)
        if (!present.contains(id)) {
            present.insert(id);
            next << id;
            ++added;
        }
    readNotificationIds_ = std::move(next);
    return added;
}

void NotificationReadMarks::markNotificationsRead(const QStringList& ids) {
    addReadMarks(ids);
    QCoro::connect(writeQuietly(core_.persist()), core_.context(), [] {});
    core_.notifyChanged(Change::Notifications);
}

void NotificationReadMarks::registerKeys(SnapshotKeys& keys) {
    keys.add(
        "readNotificationIds",
        [this] {
            // Stored: the contact-message marks in the order added, then the others newest
            // first, so the oldest are the ones that fall off.
            json::array readIds;
            for (const QString& id : readNotificationIds_)
                if (id.startsWith(kContactMessagePrefix)) readIds.emplace_back(json_write::text(id));
            qsizetype others = 0;
            for (auto it = readNotificationIds_.crbegin();
                 it != readNotificationIds_.crend() && others < kStoredReadIds; ++it) {
                if (it->startsWith(kContactMessagePrefix)) continue;
                readIds.emplace_back(json_write::text(*it));
                ++others;
            }
            return json::value(std::move(readIds));
        },
        [this](const json::object& s) {
            // In memory: in the order added, the most recent last.
            const QStringList stored =
                snapshot_read::textEntriesStrict(s, "readNotificationIds").value_or(QStringList());
            QStringList ids;
            QStringList others;
            for (const QString& id : stored) (id.startsWith(kContactMessagePrefix) ? ids : others).append(id);
            std::reverse(others.begin(), others.end());
            readNotificationIds_ = snapshot_read::withoutDuplicates(ids + others);
        });
}
