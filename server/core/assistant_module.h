#pragma once

// POST /api/assistant: the online assistant. The caller names itself inside the body (e-mail,
// personal token, registered personal code); the question, the recent conversation and the
// workspace snapshot go to an OpenAI-compatible model server set by the operator, and its
// answer comes back as a reply text and, at times, one validated change. Bodies are never
// logged or stored.

#include "core/assistant_upstream.h"
#include "core/http_core.h"
#include "core/service_context.h"

#include <atomic>
#include <cstdint>
#include <string>

namespace service {

// The largest assistant request body (the app refuses larger ones before sending).
inline constexpr std::uint64_t kMaxAssistantBody = 14'000'000;

class AssistantModule {
public:
    AssistantModule(ServiceContext& context, ApiRouter::Authenticator authenticate);
    void registerRoutes(ApiRouter& router);

private:
    void answer(const httplib::Request& req, httplib::Response& res);
    Caller identify(const boost::json::object& body);

    ServiceContext& context_;
    ApiRouter::Authenticator authenticate_;
    RateLimiter perAccount_;
    std::atomic<int> forwarding_{0};
};

}  // namespace service
