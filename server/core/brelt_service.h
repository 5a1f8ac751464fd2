#pragma once

// The whole service: its store, its endpoint groups and its HTTP(S) listener. The program
// `brelt-service` runs one; tests can run one in-process on a free loopback port.

#include <atomic>
#include <memory>
#include <string>
#include <thread>

#include "core/http_server.h"
#include "core/service_context.h"

namespace httplib {
struct Request;
struct Response;
}  // namespace httplib

namespace service {

class ApiRouter;
class AssistantModule;
class AuthModule;
class IdentityModule;
class TeamWorkspaceModule;
class TeamWorkModule;
class TeamConversationModule;
class NetworkRequestModule;
class TeamFilesModule;
class SharedJobModule;
class InboxModule;

class BreltService {
public:
    // Opens the store and prepares the routes. Throws std::runtime_error with a sentence.
    explicit BreltService(ServiceConfig config);
    ~BreltService();
    BreltService(const BreltService&) = delete;
    BreltService& operator=(const BreltService&) = delete;

    // Binds the listening address and gives the port (the chosen one when the config says 0).
    int bind();
    // Serves until stop() is called. bind() first.
    void serve();
    // bind() and serve() on a thread of its own.
    void start();
    // Ends serving; safe from any thread and more than once.
    void stop();

    int port() const { return port_; }
    // "http://host:port" (https with a certificate).
    std::string baseUrl() const;
    ServiceContext& context() { return *context_; }

    // Answers one whole request as the listener does after reading it (the fuzz target feeds
    // requests through here).
    void handle(httplib::Request& req, httplib::Response& res);
    // Judges a request from its headers alone, as before a "100 Continue".
    bool precheck(const httplib::Request& req, httplib::Response& res);
    // The sink a file upload's body streams into, as the listener opens it; null for a request
    // whose body is read whole.
    std::unique_ptr<HttpServer::BodySink> openStream(const httplib::Request& req);

private:
    std::unique_ptr<ServiceContext> context_;
    std::unique_ptr<IdentityModule> identity_;
    std::unique_ptr<AuthModule> auth_;
    std::unique_ptr<TeamWorkspaceModule> teamWorkspaces_;
    std::unique_ptr<TeamWorkModule> teamWork_;
    std::unique_ptr<TeamConversationModule> teamConversations_;
    std::unique_ptr<NetworkRequestModule> networkRequests_;
    std::unique_ptr<TeamFilesModule> teamFiles_;
    std::unique_ptr<SharedJobModule> sharedJobs_;
    std::unique_ptr<InboxModule> inbox_;
    std::unique_ptr<AssistantModule> assistant_;
    std::unique_ptr<ApiRouter> router_;
    std::unique_ptr<HttpServer> server_;
    std::thread thread_;
    std::atomic<bool> serving_{false};
    int port_ = 0;
};

}  // namespace service
