#pragma once

// The account's reads of the service's paged lists: one page at a time with the account's
// identity, for a list follower.

#include "service/service_list_follower.h"

#include <QString>

class ServiceClient;

// Pages of the list at `path` (its own query included, e.g. "/api/inbox?email=...&token=...").
ServiceListFollower::FetchPage collaborationPages(ServiceClient& client, QString path);

// The whole list at `path` across every page, for a one-off read (after a write, to confirm it).
QCoro::Task<boost::json::object> readWholeServiceList(ServiceClient& client, QString path, QString listKey,
                                                      ServiceListFollower::Order order);
