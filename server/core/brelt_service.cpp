/*
 * Builds the whole service in one constructor and runs it: the context first, then the endpoint
 * modules that borrow it, the router they register on, and last the listener. For each request the
 * listener can call back into precheck, openStream and handle; the first and last go to the
 * router, while openStream asks the two modules that take uploads. Callers either bind and then
 * serve on their own thread, or call start, which does both with a background thread. Stopping
 * marks the context before the server, and the destructor waits for the thread before any member
 * is destroyed.
 */
#include "core/brelt_service.h"

#include <httplib.h>

#include <cstdlib>
#include <stdexcept>

#include "core/assistant_module.h"
#include "core/assistant_upstream.h"
#include "core/auth_module.h"
#include "core/http_core.h"
#include "core/http_server.h"
#include "core/identity_module.h"
#include "core/inbox_module.h"
#include "core/network_request_module.h"
#include "core/secrets.h"
#include "core/shared_job_module.h"
#include "core/team_conversation_module.h"
#include "core/team_files_module.h"
#include "core/team_work_module.h"
#include "core/team_workspace_module.h"
#include "core/test_routes.h"

namespace service {

BreltService::BreltService(ServiceConfig config) {
    initialiseCrypto();
    // Either option alone turns this on, so a certificate without a key is refused below instead
    // of quietly serving plain http.
    const bool tls = !config.tlsCert.empty() || !config.tlsKey.empty();
    if (tls && (config.tlsCert.empty() || config.tlsKey.empty())) {
        throw std::runtime_error("Serving https needs both --tls-cert and --tls-key.");
    }
    if (!config.assistantUrl.empty() && !config.assistantKeyEnv.empty()) {
        const char* key = std::getenv(config.assistantKeyEnv.c_str());
        // The address is only judged when the named variable holds a non-empty key; with no key
        // set, the service starts whatever the address is.
        if (key && *key) {
            if (const std::string problem = upstreamKeyProblem(config.assistantUrl); !problem.empty())
                throw std::runtime_error(problem);
        }
    }
    // The config is moved from here on, so every check on it stands above and later code reads
    // context_->config().
    context_ = std::make_unique<ServiceContext>(std::move(config));
    identity_ = std::make_unique<IdentityModule>(*context_);
    auth_ = std::make_unique<AuthModule>(*context_);
    teamWorkspaces_ = std::make_unique<TeamWorkspaceModule>(*context_);
    teamWork_ = std::make_unique<TeamWorkModule>(*context_);
    teamConversations_ = std::make_unique<TeamConversationModule>(*context_);
    networkRequests_ = std::make_unique<NetworkRequestModule>(*context_);
    // The callback looks up identity_ when it is called, and identity_ is declared before the
    // modules that use it, so it is destroyed after them.
    teamFiles_ = std::make_unique<TeamFilesModule>(
        *context_, [this](const httplib::Request& req) { return identity_->authenticate(req); });
    sharedJobs_ = std::make_unique<SharedJobModule>(
        *context_, [this](const httplib::Request& req) { return identity_->authenticate(req); });
    inbox_ = std::make_unique<InboxModule>(*context_);
    assistant_ = std::make_unique<AssistantModule>(
        *context_, [this](const httplib::Request& req) { return identity_->authenticate(req); });
    router_ = std::make_unique<ApiRouter>(
        [this](const httplib::Request& req) { return identity_->authenticate(req); },
        [this](const std::string& line) { context_->log(line); });
    auth_->registerRoutes(*router_);
    identity_->registerRoutes(*router_);
    teamWorkspaces_->registerRoutes(*router_);
    teamWork_->registerRoutes(*router_);
    teamConversations_->registerRoutes(*router_);
    networkRequests_->registerRoutes(*router_);
    teamFiles_->registerRoutes(*router_);
    sharedJobs_->registerRoutes(*router_);
    inbox_->registerRoutes(*router_);
    assistant_->registerRoutes(*router_);
    if (context_->config().testRoutes) registerTestRoutes(*router_, *context_);

    const auto& settings = context_->config();
    HttpServer::Options options;
    options.host = settings.host;
    options.port = settings.port;
    options.tlsCert = settings.tlsCert;
    options.tlsKey = settings.tlsKey;
    options.openStream = [this](const httplib::Request& req) { return openStream(req); };
    // Only the exact path /api/assistant gets a limit of its own here; every other path gives 0.
    options.bodyLimit = [](const httplib::Request& req) -> std::uint64_t {
        return req.path == "/api/assistant" ? kMaxAssistantBody : 0;
    };
    options.connectionsPerAddress = settings.connectionsPerAddress;
    options.largeBodiesPerAddress = settings.largeBodiesPerAddress;
    options.largeBodyWait = settings.largeBodyWait;
    options.diskGate = settings.diskGate;
    options.minUploadRate = settings.uploadMinRate;
    options.uploadRateWindow = settings.uploadRateWindow;
    options.background = [this](const httplib::Request& req) { return router_->isLarge(req); };
    // These callbacks hold this and use router_, which is declared before server_ and so outlives
    // it. The class cannot be copied, which keeps the pointer valid.
    server_ = std::make_unique<HttpServer>(
        std::move(options), [this](httplib::Request& req, httplib::Response& res) { handle(req, res); },
        [this](const httplib::Request& req, httplib::Response& res) { return precheck(req, res); },
        [this](const std::string& line) { context_->log(line); });
}

void BreltService::handle(httplib::Request& req, httplib::Response& res) { router_->dispatch(req, res); }

std::unique_ptr<HttpServer::BodySink> BreltService::openStream(const httplib::Request& req) {
    // The first module to return a sink gets the body; null from both means the request is not
    // streamed.
    if (auto sink = teamFiles_->openUpload(req)) return sink;
    return sharedJobs_->openUpload(req);
}

bool BreltService::precheck(const httplib::Request& req, httplib::Response& res) {
    return router_->precheck(req, res);
}

BreltService::~BreltService() {
    stop();
    // Not joinable when start() was never called. Destroying a thread that is still joinable would
    // end the program.
    if (thread_.joinable()) thread_.join();
    // Questions still with the model hand their replies to the listener: they end before it goes.
    assistant_->finishForwards();
}

int BreltService::bind() {
    port_ = server_->bind();
    return port_;
}

void BreltService::serve() {
    serving_ = true;
    // A stop() that came before this point has already marked the context, so the server is not
    // run at all.
    if (!context_->stopping()) server_->run();
    serving_ = false;
}

void BreltService::start() {
    // Binding on the caller's thread means port() and baseUrl() are ready when start() returns.
    bind();
    serving_ = true;
    thread_ = std::thread([this] { serve(); });
}

void BreltService::stop() {
    context_->beginStopping();
    server_->stop();
}

std::string BreltService::baseUrl() const {
    const auto& settings = context_->config();
    const bool tls = !settings.tlsCert.empty();
    const bool ipv6 = settings.host.find(':') != std::string::npos;
    return std::string(tls ? "https://" : "http://") + (ipv6 ? "[" + settings.host + "]" : settings.host) +
           ":" + std::to_string(port_);
}

}  // namespace service
