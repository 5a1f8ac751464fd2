#include "core/brelt_service.h"

#include <httplib.h>

#include <stdexcept>

#include "core/auth_module.h"
#include "core/http_core.h"
#include "core/identity_module.h"
#include "core/secrets.h"
#include "core/test_routes.h"

namespace service {

namespace {

// JSON bodies are capped here; a larger declared body is refused before it is read.
constexpr std::size_t kMaxJsonBody = 8 * 1024 * 1024;
// Keep-alive connections each hold a worker, so the pool is sized for many open clients.
constexpr std::size_t kWorkers = 64;

std::string sentenceForStatus(int status) {
    switch (status) {
        case 400:
            return "The request could not be read.";
        case 404:
            return "This Brelt service address does not exist.";
        case 405:
            return "This Brelt service address does not accept that method.";
        case 413:
            return "The request is too large for the Brelt service.";
        case 414:
            return "The request address is too long.";
        default:
            return status >= 500 ? "The Brelt service could not complete the request. Please try again."
                                 : "The Brelt service refused the request.";
    }
}

// Answers `status` and ends the connection: the unread body must never be taken for the next
// request on it. The library keeps a connection open after every complete reply, so the reply
// goes out through a provider that reports failure once the whole body is written, which
// makes the library close the socket.
void refuseAndClose(httplib::Response& res, int status) {
    const std::string body =
        boost::json::serialize(boost::json::object{{"error", sentenceForStatus(status)}});
    res.status = status;
    res.set_header("Connection", "close");
    res.set_header("Cache-Control", "no-store");
    res.set_content_provider(body.size(), "application/json",
                             [body](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                                 sink.write(body.data() + offset, body.size() - offset);
                                 return false;
                             });
}

}  // namespace

BreltService::BreltService(ServiceConfig config) {
    initialiseCrypto();
    const bool tls = !config.tlsCert.empty() || !config.tlsKey.empty();
    if (tls && (config.tlsCert.empty() || config.tlsKey.empty())) {
        throw std::runtime_error("Serving https needs both --tls-cert and --tls-key.");
    }
    context_ = std::make_unique<ServiceContext>(std::move(config));
    identity_ = std::make_unique<IdentityModule>(*context_);
    auth_ = std::make_unique<AuthModule>(*context_);
    router_ = std::make_unique<ApiRouter>(
        [this](const httplib::Request& req) { return identity_->authenticate(req); });
    auth_->registerRoutes(*router_);
    identity_->registerRoutes(*router_);
    if (context_->config().testRoutes) registerTestRoutes(*router_, *context_);

    const auto& settings = context_->config();
    if (tls) {
        server_ = std::make_unique<httplib::SSLServer>(settings.tlsCert.c_str(), settings.tlsKey.c_str());
    } else {
        server_ = std::make_unique<httplib::Server>();
    }
    if (!server_->is_valid()) throw std::runtime_error("The TLS certificate or key could not be loaded.");
    server_->new_task_queue = [] { return new httplib::ThreadPool(kWorkers); };
    server_->set_payload_max_length(kMaxJsonBody);
    // The library would read a declared body past the cap just to skip it; refusing from the
    // headers alone, and closing the connection, never takes the body in at all.
    server_->set_pre_routing_handler([this](const httplib::Request& req, httplib::Response& res) {
        const std::string declared = req.get_header_value("Content-Length");
        if (declared.empty()) {
            // A request with neither a length nor chunks has an empty body; the library would
            // refuse a POST of that kind as unreadable, so it is answered here.
            if (!req.has_header("Transfer-Encoding") &&
                (req.method == "POST" || req.method == "PUT" || req.method == "PATCH")) {
                router_->dispatch(req, res);
                return httplib::Server::HandlerResponse::Handled;
            }
            return httplib::Server::HandlerResponse::Unhandled;
        }
        const bool digits = declared.find_first_not_of("0123456789") == std::string::npos;
        if (digits && declared.size() <= 10 && std::stoull(declared) <= kMaxJsonBody) {
            return httplib::Server::HandlerResponse::Unhandled;
        }
        refuseAndClose(res, digits ? 413 : 400);
        return httplib::Server::HandlerResponse::Handled;
    });
    server_->set_keep_alive_timeout(2);
    // A client refreshing every few seconds sends dozens of requests; reconnecting every
    // fifth one (the library's default) costs more than the requests themselves.
    server_->set_keep_alive_max_count(1000);
    // Replies go out as headers and body in two writes; without this, delayed acknowledgement
    // holds every second write back by tens of milliseconds.
    server_->set_tcp_nodelay(true);
    // Replies the library makes itself (a refused body, an unknown method) get the JSON form too.
    server_->set_error_handler([](const httplib::Request&, httplib::Response& res) {
        if (res.body.empty() && res.get_header_value("Content-Type").empty()) {
            sendError(res, res.status, sentenceForStatus(res.status));
        }
    });
    server_->set_exception_handler([](const httplib::Request&, httplib::Response& res, std::exception_ptr) {
        sendError(res, 500, sentenceForStatus(500));
    });
    router_->install(*server_);
}

BreltService::~BreltService() {
    stop();
    if (thread_.joinable()) thread_.join();
}

int BreltService::bind() {
    const auto& settings = context_->config();
    if (settings.port == 0) {
        port_ = server_->bind_to_any_port(settings.host);
        if (port_ <= 0) port_ = 0;
    } else if (server_->bind_to_port(settings.host, settings.port)) {
        port_ = settings.port;
    }
    if (port_ == 0) {
        throw std::runtime_error("The service could not listen on " + settings.host + ":" +
                                 std::to_string(settings.port) + ".");
    }
    return port_;
}

void BreltService::serve() {
    serving_ = true;
    if (!context_->stopping()) server_->listen_after_bind();
    serving_ = false;
}

void BreltService::start() {
    bind();
    serving_ = true;
    thread_ = std::thread([this] { serve(); });
}

void BreltService::stop() {
    context_->beginStopping();
    // The listener only stops once its loop runs; a stop that lands just before has to wait.
    while (serving_ && !server_->is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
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
