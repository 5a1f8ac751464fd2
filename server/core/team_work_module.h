#pragma once

// What a team shares besides its members: the general conversation, the team's jobs under
// their claim and review rules, the team schedule, and the list of team files.

#include "core/http_core.h"
#include "core/service_context.h"

namespace service {

class TeamWorkModule {
public:
    explicit TeamWorkModule(ServiceContext& context) : context_(context) {}
    void registerRoutes(ApiRouter& router);

private:
    void requireJobWriteRate(const Caller& caller, const std::string& workspaceId);
    void listMessages(const httplib::Request& req, httplib::Response& res, const Caller& caller);
    void postMessage(const httplib::Request& req, httplib::Response& res, const Caller& caller);
    void listChannels(const httplib::Request& req, httplib::Response& res, const Caller& caller);
    void listJobs(const httplib::Request& req, httplib::Response& res, const Caller& caller);
    void saveJob(const httplib::Request& req, httplib::Response& res, const Caller& caller);
    void deleteJob(const httplib::Request& req, httplib::Response& res, const Caller& caller,
                   const std::string& jobId);
    void listSessions(const httplib::Request& req, httplib::Response& res, const Caller& caller);
    void saveSession(const httplib::Request& req, httplib::Response& res, const Caller& caller);
    void deleteSession(const httplib::Request& req, httplib::Response& res, const Caller& caller);
    void listFiles(const httplib::Request& req, httplib::Response& res, const Caller& caller);

    ServiceContext& context_;
};

}  // namespace service
