/*
 * Keeps a local copy of one of the service's lists and brings it up to date with as few reads as
 * it can. Without a change token, refresh() lets walk() follow the cursors and replace the whole
 * copy; with one it asks only for what changed since, and merge() works that into the items held.
 * The state lives in a shared block that each refresh keeps for itself, so forget() can swap in an
 * empty block while a refresh is still waiting. A new revision number marks each refresh that
 * changed something or read the list from the start.
 */
#include "service/service_list_follower.h"

#include "service/service_http.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QUrl>

#include <algorithm>
#include <atomic>
#include <utility>

namespace json = boost::json;

namespace {

// One counter serves all followers, so two lists cannot carry the same revision, nor can a list
// read afresh after forget() repeat an earlier one. The first number given is 1.
quint64 nextRevision() {
    static std::atomic<quint64> last{0};
    return ++last;
}

// Empty when the item is no object or has no text id. Callers treat such an item as unmatched: it
// is kept, and is not replaced, moved or removed.
QString idOf(const json::value& item) {
    const json::object* object = item.if_object();
    if (!object) return {};
    const auto it = object->find("id");
    if (it == object->end() || !it->value().is_string()) return {};
    const json::string& id = it->value().get_string();
    return QString::fromUtf8(id.data(), qsizetype(id.size()));
}

// The value is percent-encoded because tokens and cursors may hold characters with a meaning in a
// query: "a+b=" under "since" travels as "&since=a%2Bb%3D".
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
    // The held photo is copied only when both versions are present and equal. With a different
    // version the item stays without one, so an outdated photo is not shown as the new one.
    if (version->value() == freshVersion->value()) (*fresh)["avatarData"] = data->value();
}

}  // namespace

// A missing header gives an empty value: no cursor ends a walk, no token leaves nothing to ask
// "since" with, and only "1" marks a full reply.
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
    : held_(std::make_shared<Held>(Held{std::move(listKey), order, {}, {}, {}, 0})) {}

void ServiceListFollower::forget() {
    // A refresh still running finishes on the list it started with; this one starts afresh.
    held_ = std::make_shared<Held>(Held{held_->listKey, held_->order, {}, {}, {}, 0});
}

json::object ServiceListFollower::whole() const {
    // The items are stored apart from the other fields of the body; this copies both and puts them
    // together under the list key again.
    json::object body = held_->rest;
    body[held_->listKey.toStdString()] = held_->items;
    return body;
}

QCoro::Task<bool> ServiceListFollower::refresh(FetchPage fetch) {
    // Holds on to the block across the waits below, since forget() may replace `held_` in the
    // meantime.
    const std::shared_ptr<Held> held = held_;
    if (held->token.isEmpty()) {
        auto reading = fetch(QStringLiteral("limit=%1").arg(kPageSize));
        ServiceListPage first = co_await reading;
        auto walking = walk(held, fetch, std::move(first));
        co_await walking;
        held->revision = nextRevision();
        co_return true;
    }
    ServiceListPage page;
    try {
        auto reading = fetch(pageQuery("since", held->token));
        page = co_await reading;
    } catch (...) {
        // A token the service no longer knows (it was reset or restored) would fail every
        // refresh from now on; the next one reads the list whole instead.
        held->token.clear();
        throw;
    }
    bool changed = false;
    if (page.full) {
        // A full reply replaces everything even when the content is the same, so the old state is
        // copied and compared to report only real changes.
        const json::array before = held->items;
        const json::object restBefore = held->rest;
        auto walking = walk(held, fetch, std::move(page));
        co_await walking;
        changed = before != held->items || restBefore != held->rest;
    } else {
        // Most refreshes find nothing: that costs no look at the items held.
        changed = merge(*held, page);
    }
    if (changed) held->revision = nextRevision();
    co_return changed;
}

QCoro::Task<void> ServiceListFollower::walk(std::shared_ptr<Held> held, FetchPage fetch,
                                            ServiceListPage first) {
    // Taken before `first` is moved away, and from the first page on purpose: the next `since`
    // read then covers changes made while the later pages were being fetched.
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
    if (held->order == Order::OldestFirst) std::reverse(pages.begin(), pages.end());
    // Only the pages are reversed, not the items inside them: pages fetched as [5, 6], [3, 4], [1,
    // 2] are joined as 1 to 6.
    json::array items;
    // Items can shift between pages while the walk runs and turn up twice; the first copy in the
    // joined order stays.
    QSet<QString> seen;
    for (ServiceListPage& page : pages) {
        json::value* list = page.body.if_contains(held->listKey.toStdString());
        if (!list || !list->is_array()) continue;
        for (json::value& item : list->get_array()) {
            const QString id = idOf(item);
            if (!id.isEmpty() && seen.contains(id)) continue;
            if (!id.isEmpty()) seen.insert(id);
            items.push_back(std::move(item));
        }
    }
    json::object rest = std::move(pages.first().body);
    rest.erase(held->listKey.toStdString());
    // The copy is replaced only here, after every page has arrived, so a fetch that fails halfway
    // leaves the earlier items, fields and token as they were.
    held->items = std::move(items);
    held->rest = std::move(rest);
    held->token = token;
}

// Works a `since` reply into the list. From A, B, C a changed C gives C, A, B under SavedFirst;
// under the other orders it stays in its place, and a new D goes to the front under NewestFirst
// and to the end otherwise.
bool ServiceListFollower::merge(Held& held, const ServiceListPage& page) {
    QSet<QString> removed;
    for (const QByteArray& id : page.removed.split(','))
        if (!id.trimmed().isEmpty()) removed.insert(QString::fromUtf8(id.trimmed()));

    json::array changed;
    if (const json::value* list = page.body.if_contains(held.listKey.toStdString()); list && list->is_array())
        changed = list->get_array();

    json::object rest = page.body;
    rest.erase(held.listKey.toStdString());
    // A reply without a token keeps the earlier one; an empty token would make the next refresh
    // read the whole list.
    if (!page.changeToken.isEmpty()) held.token = page.changeToken;
    const bool restChanged = rest != held.rest;
    held.rest = std::move(rest);
    if (removed.isEmpty() && changed.empty()) return restChanged;

    // Positions instead of pointers: appending below can move the array's storage, but the indices
    // stay right because nothing is taken out until the new array is built.
    QHash<QString, qsizetype> at;
    for (qsizetype i = 0; i < qsizetype(held.items.size()); ++i)
        if (const QString id = idOf(held.items[i]); !id.isEmpty()) at.insert(id, i);

    QSet<QString> moved;
    json::array front;
    for (json::value& item : changed) {
        const QString id = idOf(item);
        const auto existing = id.isEmpty() ? at.constEnd() : at.constFind(id);
        // Has to run before `item` is moved, and while the held copy with the photo is still in
        // its place.
        if (existing != at.constEnd()) keepUnchangedPhoto(item, held.items[*existing]);
        if (held.order == Order::SavedFirst) {
            if (!id.isEmpty()) moved.insert(id);
            front.push_back(std::move(item));
        } else if (existing != at.constEnd()) {
            held.items[*existing] = std::move(item);
        } else if (held.order == Order::NewestFirst) {
            front.push_back(std::move(item));
        } else {
            held.items.push_back(std::move(item));
        }
    }

    json::array next;
    next.reserve(front.size() + held.items.size());
    for (json::value& item : front) next.push_back(std::move(item));
    for (json::value& item : held.items) {
        // Leaves out the old copy of an item that now stands in `front`; without this a saved item
        // would appear twice.
        const QString id = idOf(item);
        if (!id.isEmpty() && (removed.contains(id) || moved.contains(id))) continue;
        next.push_back(std::move(item));
    }
    // An item changed and then removed comes only among the removed ids; one listed in both
    // has gone.
    if (!removed.isEmpty()) {
        // The loop above filtered only the items held before, so those in `front` are checked
        // against the removed ids here.
        json::array kept;
        kept.reserve(next.size());
        for (json::value& item : next)
            if (const QString id = idOf(item); id.isEmpty() || !removed.contains(id))
                kept.push_back(std::move(item));
        next = std::move(kept);
    }
    held.items = std::move(next);
    return true;
}
