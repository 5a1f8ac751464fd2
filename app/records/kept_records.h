#pragma once

// Records of lists whose stored objects this version keeps whole: the download list of
// storage safety, and the inbox's items, answered requests, incoming contact and team
// requests, outbox, and the automation lists of the export. Each reads the members this
// version uses with the usual reading rules and keeps the object as it was stored, so a
// record written back holds every member a newer version (or the service) put there, in
// its place. A record made here, or one whose read members were changed, is written from its
// members over what was stored.

#include <QList>
#include <QString>

#include <boost/json/object.hpp>
#include <boost/json/value.hpp>

#include <optional>

// A file the program saved outside managed storage: {id, name, path, size, savedAt}.
struct StorageDownload {
    QString id{};                   // the text form of `id`; "" when absent or null
    std::optional<QString> name{};  // the text form of `name`; none when absent or null
    std::optional<QString> path{};  // the text form of `path`; none when absent or null
    std::optional<qint64> size{};   // none when absent or null
    bool sizeUnreadable = false;    // `size` holds no number, or one beyond the range of a size
    QString savedAt{};
    boost::json::object stored{};

    // Any object reads; a value that is not an object fails.
    static StorageDownload fromJson(const boost::json::value& json);
    boost::json::object toJson() const;
    // Whether a stored object may stay in the list: its `id` and its `path` are texts.
    static bool listable(const boost::json::object& stored);

    bool operator==(const StorageDownload&) const = default;
};

// A stored object known by its id only; `Kind` keeps the lists apart.
template <class Kind>
struct KeptRecord {
    QString id{};  // the text form of `id`; "" when absent or null
    boost::json::object stored{};

    // Any object reads; a value that is not an object fails.
    static KeptRecord fromJson(const boost::json::value& json);
    boost::json::object toJson() const;

    bool operator==(const KeptRecord&) const = default;
};

namespace kept_kind {
struct InboxItem;
struct InboxRequest;
struct IncomingContactRequest;
struct IncomingTeamRequest;
struct NetworkRequest;
struct Automation;
struct AutomationRun;
}  // namespace kept_kind

using InboxItem = KeptRecord<kept_kind::InboxItem>;
using InboxRequestHistoryEntry = KeptRecord<kept_kind::InboxRequest>;
using IncomingContactRequest = KeptRecord<kept_kind::IncomingContactRequest>;
using IncomingTeamRequest = KeptRecord<kept_kind::IncomingTeamRequest>;
using NetworkRequest = KeptRecord<kept_kind::NetworkRequest>;
using AutomationRecord = KeptRecord<kept_kind::Automation>;
using AutomationRun = KeptRecord<kept_kind::AutomationRun>;

// The stored objects of a list, in order.
template <class T>
QList<boost::json::object> storedObjects(const QList<T>& records) {
    QList<boost::json::object> out;
    out.reserve(records.size());
    for (const T& record : records) out.append(record.toJson());
    return out;
}

extern template struct KeptRecord<kept_kind::InboxItem>;
extern template struct KeptRecord<kept_kind::InboxRequest>;
extern template struct KeptRecord<kept_kind::IncomingContactRequest>;
extern template struct KeptRecord<kept_kind::IncomingTeamRequest>;
extern template struct KeptRecord<kept_kind::NetworkRequest>;
extern template struct KeptRecord<kept_kind::Automation>;
extern template struct KeptRecord<kept_kind::AutomationRun>;
