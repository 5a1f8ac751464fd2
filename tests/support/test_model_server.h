#pragma once

// A small OpenAI-compatible model server for tests: it answers POST /v1/chat/completions
// with whatever the test set (a text, a tool call, an error status, a body that is not JSON,
// an empty answer, after a delay) and keeps the request bodies it received. Header-only, so
// only the programs that use it need cpp-httplib (link brelt_service_core).

#include <httplib.h>

#include <boost/json.hpp>

#include <QString>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace brelt::test {

class TestModelServer {
public:
    struct Reply {
        int status = 200;
        std::string body;
        std::chrono::milliseconds delay{0};
    };

    // A chat completion whose message holds `text` (null when empty) and, when `tool` is
    // given, one call of that tool with `arguments` (sent as JSON text, as the protocol does).
    static std::string completion(const std::string& text, const std::string& model = "test-model",
                                  const std::optional<std::string>& tool = std::nullopt,
                                  const boost::json::value& arguments = boost::json::object()) {
        boost::json::object message{
            {"role", "assistant"},
            {"content", text.empty() ? boost::json::value(nullptr) : boost::json::value(text)}};
        if (tool) {
            const std::string argumentText = arguments.is_string() ? std::string(arguments.get_string())
                                                                   : boost::json::serialize(arguments);
            message["tool_calls"] = boost::json::array{boost::json::object{
                {"id", "call-1"},
                {"type", "function"},
                {"function", boost::json::object{{"name", *tool}, {"arguments", argumentText}}}}};
        }
        return boost::json::serialize(boost::json::object{
            {"id", "chatcmpl-1"},
            {"object", "chat.completion"},
            {"model", model},
            {"choices",
             boost::json::array{boost::json::object{
                 {"index", 0}, {"message", message}, {"finish_reason", tool ? "tool_calls" : "stop"}}}}});
    }

    TestModelServer() {
        server_.Post("/v1/chat/completions", [this](const httplib::Request& req, httplib::Response& res) {
            Reply reply;
            {
                std::unique_lock lock(mutex_);
                boost::system::error_code ec;
                boost::json::value body = boost::json::parse(req.body, ec);
                requests_.push_back(ec || !body.is_object() ? boost::json::object() : body.get_object());
                authorizations_.push_back(req.get_header_value("Authorization"));
                reply = reply_;
                if (reply.delay.count() > 0)
                    wake_.wait_for(lock, reply.delay, [this] { return stopping_ || released_; });
            }
            res.status = reply.status;
            res.set_content(reply.body, "application/json");
        });
    }
    ~TestModelServer() { stop(); }
    TestModelServer(const TestModelServer&) = delete;
    TestModelServer& operator=(const TestModelServer&) = delete;

    // Listens on a free loopback port; false when it cannot.
    bool start() {
        port_ = server_.bind_to_any_port("127.0.0.1");
        if (port_ <= 0) return false;
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        return true;
    }
    void stop() {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        wake_.notify_all();
        server_.stop();
        if (thread_.joinable()) thread_.join();
    }

    // The base address to give the service ("http://127.0.0.1:PORT/v1").
    QString baseUrl() const { return QStringLiteral("http://127.0.0.1:%1/v1").arg(port_); }

    // What every following request gets.
    void setReply(Reply reply) {
        std::lock_guard lock(mutex_);
        reply_ = std::move(reply);
    }
    void replyWith(const std::string& completionBody) { setReply({200, completionBody, {}}); }
    // Ends every delay, those being waited out now and those to come: the replies go at once.
    void releaseDelays() {
        {
            std::lock_guard lock(mutex_);
            released_ = true;
        }
        wake_.notify_all();
    }

    std::vector<boost::json::object> requests() const {
        std::lock_guard lock(mutex_);
        return requests_;
    }
    std::size_t requestCount() const {
        std::lock_guard lock(mutex_);
        return requests_.size();
    }
    std::vector<std::string> authorizations() const {
        std::lock_guard lock(mutex_);
        return authorizations_;
    }

private:
    httplib::Server server_;
    std::thread thread_;
    int port_ = 0;
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    bool stopping_ = false;
    bool released_ = false;
    Reply reply_{200, completion("Hello from the test model."), {}};
    std::vector<boost::json::object> requests_;
    std::vector<std::string> authorizations_;
};

}  // namespace brelt::test
