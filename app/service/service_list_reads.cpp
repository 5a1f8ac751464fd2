/*
 * Turns a list path into a page reader bound to the account's client, and runs a follower over it
 * once for reads that keep nothing afterwards.
 */
#include "service/service_list_reads.h"

#include "service/service_client.h"
#include "service/service_connection.h"

namespace {

// `url` is taken by value, so the suspended coroutine owns it; `client` must outlive the read.
QCoro::Task<ServiceListPage> readPage(ServiceClient& client, QString url) {
    auto reading = client.collaborationRead(std::move(url));
    const ServiceReply reply = co_await reading;
    co_return serviceListPage(reply, collaborationReplyObject(reply));
}

}  // namespace

ServiceListFollower::FetchPage collaborationPages(ServiceClient& client, QString path) {
    const QChar joiner = path.contains(QLatin1Char('?')) ? QLatin1Char('&') : QLatin1Char('?');
    return [&client, path = std::move(path), joiner](QString query) {
        return readPage(client, path + joiner + query);
    };
}

// A new follower holds no change token, so its refresh walks the full list.
QCoro::Task<boost::json::object> readWholeServiceList(ServiceClient& client, QString path, QString listKey,
                                                      ServiceListFollower::Order order) {
    ServiceListFollower list(std::move(listKey), order);
    auto reading = list.refresh(collaborationPages(client, std::move(path)));
    co_await reading;
    co_return list.whole();
}
