#pragma once

// The activity feed: each person reads their own items, newest first, and marks one read.

#include "core/http_core.h"
#include "core/service_context.h"

namespace service {

class InboxModule {
public:
    explicit InboxModule(ServiceContext& context) : context_(context) {}
    void registerRoutes(ApiRouter& router);

private:
    void list(const httplib::Request& req, httplib::Response& res, const Caller& caller);
    void markRead(const httplib::Request& req, httplib::Response& res, const Caller& caller);

    ServiceContext& context_;
};

}  // namespace service
