#include "service/service_list_follower.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QUrl>

#include <algorithm>
#include <utility>

namespace json = boost::json;

namespace {

QString idOf(const json::value& item) {
    const json::object* object = item.if_object();
    if (!object) return {};
    const auto it = object->find("id");
    if (it == object->end() || !it->value().is_string()) return {};
    const json::string& id = it->value().get_string();
    return QString::fromUtf8(id.data(), qsizetype(id.size()));
}

QString pageQuery(const char* name, const QByteArray& value) {
    return QStringLiteral("limit=%1&%2=%3")
        .arg(ServiceListFollower::kPageSize)
        .arg(QLatin1String(name), QString::fromLatin1(QUrl::toPercentEncoding(QString::fromLatin1(value))));
}

// A `since` read leaves out the photo of a member whose photo did not change; the one held
// stays with them.
void keepUnchangedPhoto(json::value& item, const json::value& held) {
    json::object* fresh = item.if_object();
    const json::object* old = held.if_object();
    if (!fresh || !old || fresh->contains("avatarData")) return;
    const auto version = old->find("avatarVersion");
    const auto data = old->find("avatarData");
    const auto freshVersion = fresh->find("avatarVersion");
    if (data == old->end() || version == old->end() || freshVersion == fresh->end()) return;
    if (version->value() == freshVersion->value()) (*fresh)["avatarData"] = data->value();
}

}  // namespace

ServiceListPage serviceListPage(const ServiceReply& reply, json::object body) {
    ServiceListPage page;
    page.body = std::move(body);
    page.nextCursor = reply.header("X-Brelt-Next-Cursor");
    page.changeToken = reply.header("X-Brelt-Change-Token");
    page.removed = reply.header("X-Brelt-Removed");
    page.full = reply.header("X-Brelt-Full").trimmed() == "1";
    return page;
}

ServiceListFollower::ServiceListFollower(QString listKey, Order order)
    : listKey_(std::move(listKey)), order_(order) {}

void ServiceListFollower::forget() {
    token_.clear();
    items_.clear();
    rest_.clear();
}

json::object ServiceListFollower::whole() const {
    json::object body = rest_;
    body[listKey_.toStdString()] = items_;
    return body;
}

QCoro::Task<bool> ServiceListFollower::refresh(FetchPage fetch) {
    if (!hasRead()) {
        auto reading = fetch(QStringLiteral("limit=%1").arg(kPageSize));
        ServiceListPage first = co_await reading;
        auto walking = walk(fetch, std::move(first));
        co_await walking;
        co_return true;
    }
    ServiceListPage page;
    try {
        auto reading = fetch(pageQuery("since", token_));
        page = co_await reading;
    } catch (...) {
        // A token the service no longer knows (it was reset or restored) would fail every
        // refresh from now on; the next one reads the list whole instead.
        token_.clear();
        throw;
    }
    if (page.full) {
        const json::array before = items_;
        const json::object restBefore = rest_;
        auto walking = walk(fetch, std::move(page));
        co_await walking;
        co_return before != items_ || restBefore != rest_;
    }
    const json::array before = items_;
    const json::object restBefore = rest_;
    merge(page);
    co_return before != items_ || restBefore != rest_;
}

QCoro::Task<void> ServiceListFollower::walk(FetchPage fetch, ServiceListPage first) {
    const QByteArray token = first.changeToken;
    QList<ServiceListPage> pages;
    pages.append(std::move(first));
    // A bound on the walk: a service that kept sending cursors would otherwise never end it.
    for (int guard = 0; !pages.last().nextCursor.isEmpty() && guard < 100'000; ++guard) {
        auto reading = fetch(pageQuery("cursor", pages.last().nextCursor));
        ServiceListPage next = co_await reading;
        pages.append(std::move(next));
    }
    // Pages run from the newest stored items to the oldest; an oldest-first list reads them
    // back to front.
    if (order_ == Order::OldestFirst) std::reverse(pages.begin(), pages.end());
    json::array items;
    QSet<QString> seen;
    for (ServiceListPage& page : pages) {
        json::value* list = page.body.if_contains(listKey_.toStdString());
        if (!list || !list->is_array()) continue;
        for (json::value& item : list->get_array()) {
            const QString id = idOf(item);
            if (!id.isEmpty() && seen.contains(id)) continue;
            if (!id.isEmpty()) seen.insert(id);
            items.push_back(std::move(item));
        }
    }
    json::object rest = std::move(pages.first().body);
    rest.erase(listKey_.toStdString());
    items_ = std::move(items);
    rest_ = std::move(rest);
    token_ = token;
}

void ServiceListFollower::merge(const ServiceListPage& page) {
    QSet<QString> removed;
    for (const QByteArray& id : page.removed.split(','))
        if (!id.trimmed().isEmpty()) removed.insert(QString::fromUtf8(id.trimmed()));

    json::array changed;
    if (const json::value* list = page.body.if_contains(listKey_.toStdString()); list && list->is_array())
        changed = list->get_array();

    QHash<QString, qsizetype> at;
    for (qsizetype i = 0; i < qsizetype(items_.size()); ++i)
        if (const QString id = idOf(items_[i]); !id.isEmpty()) at.insert(id, i);

    QSet<QString> moved;
    json::array front;
    for (json::value& item : changed) {
        const QString id = idOf(item);
        const auto held = id.isEmpty() ? at.constEnd() : at.constFind(id);
        if (held != at.constEnd()) keepUnchangedPhoto(item, items_[*held]);
        if (order_ == Order::SavedFirst) {
            if (!id.isEmpty()) moved.insert(id);
            front.push_back(std::move(item));
        } else if (held != at.constEnd()) {
            items_[*held] = std::move(item);
        } else if (order_ == Order::NewestFirst) {
            front.push_back(std::move(item));
        } else {
            items_.push_back(std::move(item));
        }
    }

    json::array next;
    next.reserve(front.size() + items_.size());
    for (json::value& item : front) next.push_back(std::move(item));
    for (json::value& item : items_) {
        const QString id = idOf(item);
        if (!id.isEmpty() && (removed.contains(id) || moved.contains(id))) continue;
        next.push_back(std::move(item));
    }
    // An item changed and then removed comes only among the removed ids; one listed in both
    // has gone.
    if (!removed.isEmpty()) {
        json::array kept;
        kept.reserve(next.size());
        for (json::value& item : next)
            if (const QString id = idOf(item); id.isEmpty() || !removed.contains(id))
                kept.push_back(std::move(item));
        next = std::move(kept);
    }
    items_ = std::move(next);

    json::object rest = page.body;
    rest.erase(listKey_.toStdString());
    rest_ = std::move(rest);
    if (!page.changeToken.isEmpty()) token_ = page.changeToken;
}
