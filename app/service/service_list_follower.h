#pragma once

// Keeps one of the service's paged lists (a team's messages, jobs, files, channels, schedule
// or members, the shared jobs, the activity feed) whole on this side while reading only what
// changed since the last read. The service answers a list in pages of at most 500, newest
// first, with a change token; a later read with that token returns only the items created or
// changed since, the ids removed since, or, when it cannot tell the difference, the whole
// first page again. Without this a list longer than one page would lose its older items and
// every refresh would move the whole list.

#include <boost/json.hpp>

#include <QByteArray>
#include <QString>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>

struct ServiceReply;

// One page as the service sent it: the decoded body and the paging headers.
struct ServiceListPage {
    boost::json::object body;
    QByteArray nextCursor;   // X-Brelt-Next-Cursor: older items follow
    QByteArray changeToken;  // X-Brelt-Change-Token
    QByteArray removed;      // X-Brelt-Removed: comma-separated ids
    bool full = false;       // X-Brelt-Full: a `since` read answered as a first page
};

// The page's headers beside a body decoded by the caller.
ServiceListPage serviceListPage(const ServiceReply& reply, boost::json::object body);

class ServiceListFollower {
public:
    // How the list orders its items, so new and changed ones land where a whole read puts them.
    enum class Order {
        OldestFirst,  // messages, files, channels, schedule, members: new items at the end
        NewestFirst,  // the activity feed: new items at the front
        SavedFirst,   // jobs, shared jobs: the most recently saved first, so a changed item moves up
    };

    // `listKey` names the array in the body ("messages"); items carry their id in `id`.
    ServiceListFollower(QString listKey, Order order);

    // Reads one page for the given query text ("limit=500&cursor=..." or "limit=500&since=...";
    // the caller adds it to the list's own path and query). Fails with the caller's sentences.
    using FetchPage = std::function<QCoro::Task<ServiceListPage>(QString query)>;

    // Brings the list up to date: the first time (or after `forget`) by walking every page,
    // later by reading the changes. Returns whether anything changed. Fails, keeping what it
    // held, when a page cannot be read.
    QCoro::Task<bool> refresh(FetchPage fetch);

    // The whole list, in the order a single read of all of it gives, with the last reply's
    // other fields (a team's `permissionsVersion`) beside it under their own keys.
    boost::json::object whole() const;
    const boost::json::array& items() const { return held_->items; }
    bool hasRead() const { return !held_->token.isEmpty(); }
    // Changes whenever the list changes, and differs between any two followers' lists, so two
    // equal revisions mean the same list.
    quint64 revision() const { return held_->revision; }
    void forget();

    ServiceListFollower(const ServiceListFollower&) = delete;
    ServiceListFollower& operator=(const ServiceListFollower&) = delete;

    // Items per page asked for: the service's largest.
    static constexpr int kPageSize = 500;

private:
    // Held apart so a refresh still running when its owner is destroyed (a sign-out closes its
    // connection) ends on what it holds instead of on freed memory.
    struct Held {
        QString listKey;
        Order order;
        QByteArray token;
        boost::json::array items;
        boost::json::object rest;
        quint64 revision = 0;
    };
    static QCoro::Task<void> walk(std::shared_ptr<Held> held, FetchPage fetch, ServiceListPage first);
    // True when the page changed anything.
    static bool merge(Held& held, const ServiceListPage& page);

    std::shared_ptr<Held> held_;
};
