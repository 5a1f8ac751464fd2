#pragma once

// POST /api/assistant: the online assistant. The caller names itself inside the body (e-mail,
// personal token, registered personal code); the question, the recent conversation and the
// workspace snapshot go to an OpenAI-compatible model server set by the operator, and its
// answer comes back as a reply text and, at times, one validated change. Bodies are never
// logged or stored. The wait for the model holds no request worker: each question in flight
// waits on a thread of its own.

#include "core/assistant_upstream.h"
#include "core/http_core.h"
#include "core/service_context.h"

#include <boost/asio/thread_pool.hpp>

#include <atomic>
#include <cstdint>
#include <string>

namespace service {

// The largest assistant request body (the app refuses larger ones before sending).
inline constexpr std::uint64_t kMaxAssistantBody = 14'000'000;

class AssistantModule {
public:
    AssistantModule(ServiceContext& context, ApiRouter::Authenticator authenticate);
    ~AssistantModule();
    AssistantModule(const AssistantModule&) = delete;
    AssistantModule& operator=(const AssistantModule&) = delete;
    void registerRoutes(ApiRouter& router);
    // Waits for the questions still with the model; once the service is stopping they end
    // within a moment. Their replies are handed to the listener, so call it while it exists.
    void finishForwards();

private:
    void answer(const httplib::Request& req, httplib::Response& res);
    // Sends the prepared request to the model and makes the reply; throws ApiError.
    void respond(const UpstreamEndpoint& endpoint, const std::string& payload, const std::string& model,
                 std::int64_t passed, httplib::Response& res);
    Caller identify(const boost::json::object& body);

    ServiceContext& context_;
    ApiRouter::Authenticator authenticate_;
    RateLimiter perAccount_;
    std::atomic<int> forwarding_{0};
    boost::asio::thread_pool forwards_;
};

}  // namespace service
