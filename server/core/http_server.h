#pragma once

// The service's HTTP(S) listener: event-driven, so a connection costs a few kilobytes and no
// thread while it waits or trickles. Each request gets a deadline for its header, a body read
// whole one for its body and a streamed body a minimum pace; connections are bounded per client
// address and in total, bodies share one memory budget, pipelined requests are answered in
// order, handlers run on a worker pool that a slow or idle connection never holds, and a
// streamed body goes to disk on a pool of its own, so a slow disk holds up only the uploads.
// Requests with large replies run on a few threads of lower scheduling priority, so they take
// the processors only when short requests leave them free and never hold a worker. A body of
// some size is read only once the checks that need no body (address, method, identity) accept
// its request; a large one then waits for its turn without a worker, and a reply that waits on
// something remote holds nothing while it waits.

#include <httplib.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace service {

class HttpServer {
public:
    // Takes a request body piece by piece instead of the whole body in memory, for the few
    // routes that receive files. Its pieces arrive in order, one at a time.
    class BodySink {
    public:
        virtual ~BodySink() = default;
        // Judges the request before any of its body is read or stored (on a worker); false with
        // the refusal in `res`.
        virtual bool admit(const httplib::Request&, httplib::Response&) { return true; }
        // The next piece, on a disk worker; false to stop reading, with the refusal in `res`.
        virtual bool write(const char* data, std::size_t size, httplib::Response& res) = 0;
        // The whole body has arrived: answers the request (on a disk worker).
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
        // Open connections allowed from one client address (an office behind one NAT address).
        std::size_t connectionsPerAddress = 512;
        // Bodies over a megabyte turn into large JSON trees, so only two are handled at a time;
        // the others wait their turn without a worker, at most this many (waiting or handled)
        // from one client address and none longer than this, else 503.
        std::size_t largeBodiesPerAddress = 8;
        std::chrono::milliseconds largeBodyWait{std::chrono::seconds(10)};
        // A streamed body must bring at least this many bytes per second over each window.
        std::size_t minUploadRate = 16 * 1024;
        std::chrono::seconds uploadRateWindow{30};
        // Runs before each piece of disk work (tests hold it to stand for a frozen disk).
        std::function<void()> diskGate;
        // Requests whose handlers run on the few lower-priority threads instead of the workers
        // (large list reads), judged from the header.
        std::function<bool(const httplib::Request&)> background;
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

    // Whether the calling thread is one of a listener's lower-priority threads.
    static bool onBackgroundThread();

    class Core;  // the implementation, named here so its connections can reach it

private:
    std::unique_ptr<Core> core_;
};

}  // namespace service
