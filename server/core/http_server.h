#pragma once

// The service's HTTP(S) listener: event-driven, so a connection costs a few kilobytes and no
// thread while it waits or trickles. Each request gets deadlines for its header and its whole
// body, connections are bounded per client address and in total, bodies share one memory
// budget, pipelined requests are answered in order, and handlers run on a worker pool that
// a slow or idle connection never holds.

#include <httplib.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace service {

class HttpServer {
public:
    // Takes a request body piece by piece instead of the whole body in memory, for the few
    // routes that receive files. Its pieces arrive on the connection's thread, in order.
    class BodySink {
    public:
        virtual ~BodySink() = default;
        // The next piece; false to stop reading, with the refusal in `res`.
        virtual bool write(const char* data, std::size_t size, httplib::Response& res) = 0;
        // The whole body has arrived: answers the request (on a worker).
        virtual void finish(const httplib::Request& req, httplib::Response& res) = 0;
    };
    // A sink for a request whose body is to be streamed, judged from its header; null for every
    // other request (whose body is read whole, within the usual cap).
    using StreamOpener = std::function<std::unique_ptr<BodySink>(const httplib::Request&)>;

    struct Options {
        std::string host = "127.0.0.1";
        int port = 0;  // 0 picks a free port
        std::string tlsCert;
        std::string tlsKey;
        StreamOpener openStream;
        // The body cap of a request read whole, judged from its header; 0 keeps the usual cap.
        std::function<std::uint64_t(const httplib::Request&)> bodyLimit;
    };
    // Answers a request whose body has been read whole; runs on a worker thread.
    using Handler = std::function<void(httplib::Request&, httplib::Response&)>;
    // Judges a request from its headers before its body is read (for Expect: 100-continue);
    // false with the refusal in the response.
    using Precheck = std::function<bool(const httplib::Request&, httplib::Response&)>;
    using Logger = std::function<void(const std::string&)>;

    // Throws std::runtime_error with a sentence when the TLS certificate or key cannot be used.
    HttpServer(Options options, Handler handler, Precheck precheck, Logger log);
    ~HttpServer();
    HttpServer(const HttpServer&) = delete;
    HttpServer& operator=(const HttpServer&) = delete;

    // Listens on the address; gives the port. Throws std::runtime_error with a sentence.
    int bind();
    // Serves until stop(): returns once every connection has closed, at most a few seconds
    // after stop() (requests still running are finished first; idle and slow connections are
    // closed at once).
    void run();
    // Safe from any thread and more than once.
    void stop();

    class Core;  // the implementation, named here so its connections can reach it

private:
    std::unique_ptr<Core> core_;
};

}  // namespace service
