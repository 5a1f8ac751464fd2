#pragma once

// Requests to join a team made with its reusable code, and contact requests: the sender asks,
// the owner (or the person asked) lists and answers them, and the sender polls for the answer
// with the token it chose for the request.

#include "core/contact_requests.h"
#include "core/http_core.h"
#include "core/service_context.h"

namespace service {

class NetworkRequestModule {
public:
    explicit NetworkRequestModule(ServiceContext& context) : context_(context), contacts_(context) {}
    void registerRoutes(ApiRouter& router);

private:
    void create(const httplib::Request& req, httplib::Response& res, const Caller& caller);
    void answer(const httplib::Request& req, httplib::Response& res, const Caller& caller);
    void list(const httplib::Request& req, httplib::Response& res, const Caller& caller);

    ServiceContext& context_;
    ContactRequests contacts_;
};

}  // namespace service
