#pragma once

// Creating, changing and deleting a team's own conversations. Reading them, and the messages
// in them, stays with the team's other shared work.

#include "core/http_core.h"
#include "core/service_context.h"

namespace service {

class TeamConversationModule {
public:
    explicit TeamConversationModule(ServiceContext& context) : context_(context) {}
    void registerRoutes(ApiRouter& router);

private:
    void createChannel(const httplib::Request& req, httplib::Response& res, const Caller& caller);
    void updateChannel(const httplib::Request& req, httplib::Response& res, const Caller& caller);
    void deleteChannel(const httplib::Request& req, httplib::Response& res, const Caller& caller);

    ServiceContext& context_;
};

}  // namespace service
