#include "core/http_server.h"

#include <boost/asio.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>
#include <fcntl.h>
#include <malloc.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/uio.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <latch>
#include <mutex>
#include <deque>
#include <optional>
#include <stdexcept>
#include <thread>
#include <unordered_map>
#include <vector>

#include "core/http_core.h"
#include "core/http_exchange.h"

namespace service {

namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// A connection waits this long for the first byte of each request (keep-alive included).
constexpr auto kIdleDeadline = 5s;
// From the first byte of a request to the end of its header, and to the end of its body.
constexpr auto kHeaderDeadline = 10s;
constexpr auto kRequestDeadline = 30s;
// A streamed upload of up to 50 MB gets longer for its body.
// For each piece of a reply the client must take in.
constexpr auto kWriteDeadline = 30s;
constexpr auto kHandshakeDeadline = 10s;
// After a refusal the unread rest of a request is drained for a moment, so closing does not
// reset the connection before the client has read the reply.
constexpr auto kDrainDeadline = 1s;
constexpr std::size_t kDrainLimit = 256 * 1024;
// How long a stopping service lets running requests finish.
constexpr auto kStopGrace = 3s;

constexpr std::size_t kMaxConnections = 4096;
// Bodies over a small size being read or handled share this much memory, and one client address
// gets a part of it; a request that does not fit is answered 503 before its body is read.
// Chunked bodies reserve the whole cap. Small bodies (every usual call) are never refused for it.
constexpr std::int64_t kSmallBody = 64 * 1024;
constexpr std::int64_t kBodyBudget = 96 * 1024 * 1024;
constexpr std::int64_t kBodyBudgetPerAddress = 16 * 1024 * 1024;
// Large bodies turn into large JSON trees; only a couple are handled at a time.
constexpr std::size_t kLargeBody = 1024 * 1024;
constexpr std::size_t kLargeSlots = 2;
// Handlers waiting for the hashing pool hold a worker each (at most its threads and queue), so
// there are plenty more for everything else.
constexpr std::size_t kWorkers = 64;
constexpr std::size_t kIoThreads = 2;
// Upload writes, flushes and moves into place.
constexpr std::size_t kDiskWorkers = 4;
// Nice 10: about a tenth of a processor's share beside a thread at the usual priority. A thread
// may always lower its own priority.
constexpr int kBackgroundNice = 10;
// The read buffer holds a header, a piece of body and whatever was pipelined after them.
constexpr std::size_t kBufferLimit = http_exchange::kHeaderLimit + 128 * 1024;
constexpr std::size_t kBufferKeep = 16 * 1024;
constexpr std::size_t kChunkSize = 64 * 1024;
// A streamed body is taken in larger pieces: fewer hand-offs per megabyte, one piece per upload.
constexpr std::size_t kStreamPiece = 512 * 1024;

std::size_t connectionCap() {
    rlimit files{};
    if (::getrlimit(RLIMIT_NOFILE, &files) != 0 || files.rlim_cur == RLIM_INFINITY) return kMaxConnections;
    // Some descriptors stay for the database, the mail folder and the listener.
    const auto usable = files.rlim_cur > 128 ? files.rlim_cur - 64 : files.rlim_cur / 2;
    return std::max<std::size_t>(16, std::min<std::size_t>(kMaxConnections, usable));
}

thread_local bool backgroundThread = false;

// An eighth of the processors: large reads together never take more than that, however many
// arrive, and the rest queue. Every thread kept busy beside them makes a short request's wake-ups
// slower, on a virtual machine most of all, whatever its priority.
std::size_t backgroundThreads() {
    return std::clamp<std::size_t>(std::thread::hardware_concurrency() / 8, 2, 16);
}

// The reply of a request answered later: sent once, by whoever finishes first; a 500 if the
// work that was to send it lets it go without a word.
class LaterReply {
public:
    explicit LaterReply(std::function<void(httplib::Response)> deliver) : deliver_(std::move(deliver)) {}
    ~LaterReply() {
        if (sent_.exchange(true)) return;
        httplib::Response res;
        http_exchange::serverRefusal(res, 500);
        deliver_(std::move(res));
    }
    LaterReply(const LaterReply&) = delete;
    LaterReply& operator=(const LaterReply&) = delete;

    void send(httplib::Response res) {
        if (!sent_.exchange(true)) deliver_(std::move(res));
    }

private:
    std::function<void(httplib::Response)> deliver_;
    std::atomic<bool> sent_{false};
};

class SessionBase {
public:
    virtual ~SessionBase() = default;
    // Closes the connection at once when it waits or reads; lets a running request finish
    // and then closes.
    virtual void shutdownSoon() = 0;
    // Closes the connection now.
    virtual void forceClose() = 0;
};

}  // namespace

class HttpServer::Core {
public:
    Core(Options options, Handler handler, Precheck precheck, Logger log)
        : options_(std::move(options)),
          handler_(std::move(handler)),
          precheck_(std::move(precheck)),
          log_(std::move(log)),
          maxConnections_(connectionCap()) {
        if (!options_.tlsCert.empty()) {
            ssl_ = std::make_unique<asio::ssl::context>(asio::ssl::context::tls_server);
            try {
                ssl_->set_options(asio::ssl::context::default_workarounds | asio::ssl::context::no_sslv2 |
                                  asio::ssl::context::no_sslv3 | asio::ssl::context::no_tlsv1 |
                                  asio::ssl::context::no_tlsv1_1);
                ssl_->use_certificate_chain_file(options_.tlsCert);
                ssl_->use_private_key_file(options_.tlsKey, asio::ssl::context::pem);
            } catch (const std::exception&) {
                throw std::runtime_error("The TLS certificate or key could not be loaded.");
            }
        }
        guard_.emplace(ioc_.get_executor());
        // Each background thread takes one of these and holds it until all have started, so
        // every one of them lowers its own priority.
        const auto count = static_cast<std::ptrdiff_t>(backgroundThreads());
        // Shared, as the last of them may still be leaving its wait when this returns.
        auto started = std::make_shared<std::latch>(count);
        for (std::ptrdiff_t i = 0; i < count; ++i) {
            asio::post(background_, [started] {
                ::setpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()), kBackgroundNice);
                backgroundThread = true;
                started->arrive_and_wait();
            });
        }
        started->wait();
    }

    ~Core() {
        stop();
        workers_.join();
        background_.join();
        disk_.join();
        destroying_ = true;
    }

    int bind();
    void run();
    void stop();

    // Session bookkeeping, from the sessions themselves.
    void enrol(const std::shared_ptr<SessionBase>& session);
    void release(const std::string& address, SessionBase* session);
    bool charge(const std::string& address, std::int64_t bytes);
    void refund(const std::string& address, std::int64_t bytes);

    const Handler& handler() const { return handler_; }
    const StreamOpener& openStream() const { return options_.openStream; }
    // The cap of a body read whole for this request.
    std::uint64_t bodyLimit(const httplib::Request& req) const {
        const std::uint64_t limit = options_.bodyLimit ? options_.bodyLimit(req) : 0;
        return limit ? limit : http_exchange::kMaxBody;
    }
    const Precheck& precheck() const { return precheck_; }
    void log(const std::string& line) const {
        if (log_) log_(line);
    }
    bool stopping() const { return stopping_; }
    asio::thread_pool& workers() { return workers_; }
    asio::thread_pool& background() { return background_; }
    // Where the handler of the request runs.
    asio::thread_pool& handlerPool(const httplib::Request& req) {
        return options_.background && options_.background(req) ? background_ : workers_;
    }
    asio::thread_pool& disk() { return disk_; }
    const Options& options() const { return options_; }
    void diskGate() const {
        if (options_.diskGate) options_.diskGate();
    }

    // Large bodies take turns, kLargeSlots at a time. Asks for a turn for a body from `address`:
    // `go` is called (at once, or when a turn passes on) once it is this body's; none when the
    // address already has its share waiting or handled. A turn once given is given back with
    // finishLarge, which tells whether no large body is left, handled or waiting.
    std::optional<std::uint64_t> queueLarge(const std::string& address, std::function<void()> go);
    // Takes a body out of the line before its turn came; false when its turn has been given.
    bool withdrawLarge(std::uint64_t turn);
    bool finishLarge(const std::string& address);
    asio::ssl::context* ssl() { return ssl_.get(); }

private:
    void accept();
    void admit(tcp::socket socket);
    std::vector<std::shared_ptr<SessionBase>> liveSessions();

    Options options_;
    Handler handler_;
    Precheck precheck_;
    Logger log_;
    const std::size_t maxConnections_;

    std::mutex mutex_;
    std::unordered_map<std::string, std::size_t> perAddress_;
    std::unordered_map<std::string, std::int64_t> bodyBytesPerAddress_;
    std::unordered_map<SessionBase*, std::weak_ptr<SessionBase>> sessions_;
    std::int64_t bodyBytes_ = 0;
    struct LargeWaiter {
        std::uint64_t turn;
        std::string address;
        std::function<void()> go;
    };
    std::size_t largeRunning_ = 0;
    std::deque<LargeWaiter> largeLine_;
    std::unordered_map<std::string, std::size_t> largePerAddress_;
    std::uint64_t nextLargeTurn_ = 0;
    std::atomic<bool> stopping_{false};
    std::atomic<bool> destroying_{false};

    std::unique_ptr<asio::ssl::context> ssl_;
    // Destroyed after the worker pool below, so no worker is left holding a connection of it.
    asio::io_context ioc_;
    tcp::acceptor acceptor_{ioc_};
    asio::steady_timer acceptRetry_{ioc_};
    asio::steady_timer grace_{ioc_};
    std::optional<asio::executor_work_guard<asio::io_context::executor_type>> guard_;
    asio::thread_pool workers_{kWorkers};
    asio::thread_pool background_{backgroundThreads()};
    asio::thread_pool disk_{kDiskWorkers};
};

namespace {

template <class Stream>
class Session final : public SessionBase, public std::enable_shared_from_this<Session<Stream>> {
public:
    static constexpr bool kTls = !std::is_same_v<Stream, beast::tcp_stream>;

    Session(HttpServer::Core& core, tcp::socket socket, std::string address, int port)
        : core_(core),
          stream_(makeStream(core, std::move(socket))),
          buffer_(kBufferLimit),
          address_(std::move(address)),
          port_(port),
          hold_(stream_.get_executor()),
          turnWait_(stream_.get_executor()) {}

    ~Session() override {
        if (charged_ > 0) core_.refund(address_, charged_);
        core_.release(address_, this);
    }

    void start() {
        asio::dispatch(stream_.get_executor(), [self = this->shared_from_this()] {
            if constexpr (kTls) {
                self->tcp().expires_after(kHandshakeDeadline);
                self->stream_.async_handshake(asio::ssl::stream_base::server, [self](beast::error_code ec) {
                    if (ec) return self->close();
                    self->waitForRequest();
                });
            } else {
                self->waitForRequest();
            }
        });
    }

    void shutdownSoon() override {
        asio::post(stream_.get_executor(), [self = this->shared_from_this()] {
            if (self->closed_) return;
            if (!self->busy_) return self->close();
            // A held reply goes now; the connection closes after it.
            self->closeAfter_ = true;
            self->hold_.cancel();
        });
    }

    void forceClose() override {
        asio::post(stream_.get_executor(), [self = this->shared_from_this()] { self->close(); });
    }

private:
    static Stream makeStream(HttpServer::Core& core, tcp::socket socket) {
        if constexpr (kTls) {
            return Stream(beast::tcp_stream(std::move(socket)), *core.ssl());
        } else {
            return Stream(std::move(socket));
        }
    }

    beast::tcp_stream& tcp() { return beast::get_lowest_layer(stream_); }
    std::shared_ptr<Session> self() { return this->shared_from_this(); }

    void waitForRequest() {
        if (closed_) return;
        if (core_.stopping()) return close();
        // Blank lines before a request line are allowed; they are skipped.
        while (buffer_.size() > 0) {
            const char first = *static_cast<const char*>(buffer_.data().data());
            if (first != '\r' && first != '\n') break;
            buffer_.consume(1);
        }
        if (buffer_.size() > 0) return beginRequest();
        tcp().expires_after(kIdleDeadline);
        stream_.async_read_some(buffer_.prepare(4096), [self = self()](beast::error_code ec, std::size_t n) {
            if (ec) return self->close();
            self->buffer_.commit(n);
            self->waitForRequest();
        });
    }

    void beginRequest() {
        // Every method is upper-case letters; anything else (a TLS hello on the plain port) is
        // not HTTP, and is told so at once instead of waiting for a line end that never comes.
        const char first = *static_cast<const char*>(buffer_.data().data());
        if (first < 'A' || first > 'Z') return refuse(400);
        requestStart_ = Clock::now();
        parser_.emplace();
        http_exchange::limit(*parser_);
        // A declared length is judged once the route is known: a file upload may be larger.
        parser_->body_limit(http_exchange::kMaxStreamedBody);
        tcp().expires_at(requestStart_ + kHeaderDeadline);
        http::async_read_header(stream_, buffer_, *parser_,
                                [self = self()](beast::error_code ec, std::size_t) { self->onHeader(ec); });
    }

    bool isHttpError(const beast::error_code& ec) const {
        return ec.category() == http::make_error_code(http::error::bad_method).category() &&
               ec != http::error::end_of_stream && ec != http::error::partial_message;
    }

    void onHeader(beast::error_code ec) {
        if (ec) {
            if (ec == http::error::header_limit) return refuse(431);
            // A declared length over the cap is caught with the header.
            if (ec == http::error::body_limit) return refuse(413);
            if (isHttpError(ec)) return refuse(400);
            return close();
        }
        request_ = httplib::Request{};
        if (!http_exchange::fromHeader(*parser_, request_)) return refuse(400);
        request_.remote_addr = address_;
        request_.remote_port = port_;
        head_ = request_.method == "HEAD";
        if (core_.openStream()) sink_ = core_.openStream()(request_);
        const auto cap = sink_ ? http_exchange::kMaxStreamedBody : core_.bodyLimit(request_);
        if (const int status = http_exchange::refusalFromHeader(*parser_, cap)) return refuse(status);
        parser_->body_limit(cap);
        // A streamed body goes to disk only for a caller the checks without a body accept.
        if (sink_) return precheckThenRead(http_exchange::expectsContinue(*parser_));

        const std::int64_t need = parser_->chunked()
                                      ? static_cast<std::int64_t>(cap)
                                      : static_cast<std::int64_t>(parser_->content_length().value_or(0));
        // A body of some size takes a share of the body memory and, past a megabyte, a turn of
        // its own: only for a caller the checks without a body accept.
        if (need > kSmallBody) return precheckThenRead(http_exchange::expectsContinue(*parser_), need);
        if (parser_->is_done()) return runHandler();
        if (http_exchange::expectsContinue(*parser_)) return askToContinue();
        readBody();
    }

    // The client waits for a go-ahead before it sends the body: the checks that need no body
    // (address, method, identity) come first, so a refused body is never sent at all.
    void askToContinue() { precheckThenRead(true); }

    // `need`: the body memory a body read whole is to be charged once the request is accepted.
    void precheckThenRead(bool sendContinue, std::int64_t need = 0) {
        busy_ = true;
        tcp().expires_never();
        asio::post(core_.workers(), [self = self(), sendContinue, need] {
            auto res = std::make_shared<httplib::Response>();
            bool accepted = false;
            try {
                accepted = self->core_.precheck()(self->request_, *res);
                // A streamed body is judged whole (who, where, how much) before a byte of it
                // is read, let alone stored.
                if (accepted && self->sink_) accepted = self->sink_->admit(self->request_, *res);
            } catch (const std::exception& error) {
                self->core_.log(self->request_.method + " " + self->request_.path +
                                " failed: " + error.what());
                http_exchange::serverRefusal(*res, 500);
            }
            asio::post(self->stream_.get_executor(), [self, res, accepted, sendContinue, need] {
                self->busy_ = false;
                if (self->closed_) return;
                if (!accepted) {
                    // A refused body that is on its way is taken in and dropped after the reply, so
                    // a client that sends it whole before reading reaches the refusal, not a reset.
                    if (!self->sink_ && !sendContinue) self->drainRest_ = static_cast<std::size_t>(need);
                    self->response_ = std::move(*res);
                    self->closeAfter_ = true;
                    self->busy_ = true;
                    self->parser_.reset();
                    self->sink_.reset();
                    return self->reply();
                }
                if (self->closeAfter_ || self->core_.stopping()) return self->close();
                if (need > 0) {
                    if (!self->core_.charge(self->address_, need)) return self->refuse(503);
                    self->charged_ = need;
                }
                if (!sendContinue) return self->readBody();
                self->out_ = "HTTP/1.1 100 Continue\r\n\r\n";
                self->tcp().expires_after(kWriteDeadline);
                asio::async_write(self->stream_, asio::buffer(self->out_),
                                  [self](beast::error_code ec, std::size_t) {
                                      if (ec) return self->close();
                                      self->readBody();
                                  });
            });
        });
    }

    void readBody() {
        if (sink_) return readStream();
        tcp().expires_at(requestStart_ + kRequestDeadline);
        http::async_read(stream_, buffer_, *parser_,
                         [self = self()](beast::error_code ec, std::size_t) { self->onBody(ec); });
    }

    void onBody(beast::error_code ec) {
        if (ec) {
            if (ec == http::error::body_limit) return refuse(413);
            if (isHttpError(ec)) return refuse(400);
            return close();
        }
        request_.body = std::move(parser_->get().body());
        runHandler();
    }

    // A streamed body: each piece read into a fixed buffer goes to the sink before the next
    // is read, so the connection never holds more than one piece.
    void readStream() {
        if (!streamParser_) {
            streamParser_.emplace(std::move(*parser_));
            parser_.reset();
            streamParser_->body_limit(http_exchange::kMaxStreamedBody);
            piece_.resize(kStreamPiece);
            paceStart_ = Clock::now();
            paceBytes_ = 0;
        }
        if (streamParser_->is_done()) return finishStream();
        // No total deadline: a slow uplink may take as long as it needs, as long as each window
        // brings its share. A stalled one ends with the window.
        const auto& options = core_.options();
        const auto window = std::chrono::duration_cast<Clock::duration>(options.uploadRateWindow);
        if (Clock::now() >= paceStart_ + window) {
            const auto seconds = static_cast<std::uint64_t>(options.uploadRateWindow.count());
            if (paceBytes_ < options.minUploadRate * seconds) {
                core_.log(request_.method + " " + request_.path + " was stopped: the upload was too slow.");
                streamParser_.reset();
                sink_.reset();
                return close();
            }
            paceStart_ = Clock::now();
            paceBytes_ = 0;
        }
        // A connection that brings nothing for a whole window is closed by its read's deadline.
        tcp().expires_after(window);
        auto& body = streamParser_->get().body();
        body.data = piece_.data();
        body.size = piece_.size();
        // Whatever has arrived is handed on, so a refusal never waits for a piece to fill.
        http::async_read_some(
            stream_, buffer_, *streamParser_,
            [self = self()](beast::error_code ec, std::size_t) { self->onStreamPiece(ec); });
    }

    void onStreamPiece(beast::error_code ec) {
        if (ec == http::error::need_buffer) ec = {};
        if (ec) {
            streamParser_.reset();
            sink_.reset();
            if (ec == http::error::body_limit) return refuse(413);
            if (isHttpError(ec)) return refuse(400);
            return close();
        }
        const std::size_t got = piece_.size() - streamParser_->get().body().size;
        if (got == 0) return readStream();
        paceBytes_ += got;
        // The piece goes to a disk worker; the connection reads nothing more until it is
        // written, and its network thread serves everyone else meanwhile.
        tcp().expires_never();
        const auto diskStart = Clock::now();
        asio::post(core_.disk(), [self = self(), got, diskStart] {
            auto refusal = std::make_shared<httplib::Response>();
            bool accepted = false;
            try {
                self->core_.diskGate();
                accepted = self->sink_->write(self->piece_.data(), got, *refusal);
            } catch (const std::exception& error) {
                self->core_.log(self->request_.method + " " + self->request_.path +
                                " failed: " + error.what());
                http_exchange::serverRefusal(*refusal, 500);
            }
            if (!accepted) {
                self->core_.log(self->request_.method + " " + self->request_.path + " was refused with " +
                                std::to_string(refusal->status) + ": " + refusal->body);
            }
            asio::post(self->stream_.get_executor(), [self, refusal, accepted, diskStart] {
                if (self->closed_) return;
                if (!accepted) {
                    // The rest of the body is not read: the refusal goes at once and the
                    // connection closes after it.
                    self->streamParser_.reset();
                    self->sink_.reset();
                    self->response_ = std::move(*refusal);
                    self->closeAfter_ = true;
                    self->head_ = false;
                    self->busy_ = true;
                    return self->reply();
                }
                // Time spent waiting for the disk is not the uplink's.
                self->paceStart_ += Clock::now() - diskStart;
                self->readStream();
            });
        });
    }

    void finishStream() {
        tcp().expires_never();
        closeAfter_ = closeAfter_ || !streamParser_->keep_alive() || core_.stopping();
        streamParser_.reset();
        busy_ = true;
        asio::post(core_.disk(), [self = self()] {
            auto res = std::make_shared<httplib::Response>();
            try {
                self->core_.diskGate();
                self->sink_->finish(self->request_, *res);
            } catch (const std::exception& error) {
                self->core_.log(self->request_.method + " " + self->request_.path +
                                " failed: " + error.what());
                http_exchange::serverRefusal(*res, 500);
            }
            self->sink_.reset();
            self->request_ = httplib::Request{};
            asio::post(self->stream_.get_executor(), [self, res] {
                self->response_ = std::move(*res);
                self->reply();
            });
        });
    }

    void runHandler() {
        tcp().expires_never();
        closeAfter_ = closeAfter_ || !parser_->keep_alive() || core_.stopping();
        parser_.reset();
        busy_ = true;
        if (request_.body.size() > kLargeBody) return awaitLargeTurn();
        handle(false);
    }

    // A large body waits in line for its turn on the network thread, holding no worker; past
    // its address's share or its time it is refused.
    void awaitLargeTurn() {
        largeTurn_ = core_.queueLarge(address_, [self = self()] {
            asio::post(self->stream_.get_executor(), [self] { self->onLargeTurn(); });
        });
        if (!largeTurn_) return refuseBusy();
        turnWait_.expires_after(core_.options().largeBodyWait);
        turnWait_.async_wait([self = self()](beast::error_code ec) {
            if (ec || !self->largeTurn_) return;
            if (!self->core_.withdrawLarge(*self->largeTurn_)) return;
            self->largeTurn_.reset();
            self->refuseBusy();
        });
    }

    void onLargeTurn() {
        turnWait_.cancel();
        largeTurn_.reset();
        if (closed_) {
            request_ = httplib::Request{};
            core_.finishLarge(address_);
            return;
        }
        handle(true);
    }

    void refuseBusy() {
        request_ = httplib::Request{};
        refuse(503);
    }

    void handle(bool large) {
        auto& pool = core_.handlerPool(request_);
        // A reply is sent by the thread that built it. It reaches the client without waiting for
        // a network thread to wake and take it, a large one costs the network threads no copying,
        // and short requests do not queue behind it. That thread writes through a descriptor of
        // its own, which stays valid whatever happens to the connection meanwhile; nothing else
        // reads or writes the connection while its request is handled.
        int direct = -1;
        if constexpr (!kTls) direct = ::fcntl(tcp().socket().native_handle(), F_DUPFD_CLOEXEC, 0);
        const bool keepAlive = !closeAfter_;
        asio::post(pool, [self = self(), direct, keepAlive, large] {
            auto res = std::make_shared<httplib::Response>();
            try {
                self->core_.handler()(self->request_, *res);
            } catch (const std::exception& error) {
                self->core_.log(self->request_.method + " " + self->request_.path +
                                " failed: " + error.what());
                http_exchange::serverRefusal(*res, 500);
            }
            const bool lastLarge = large && self->core_.finishLarge(self->address_);
            const auto hold = takeReplyHold();
            auto later = takeLaterReply();
            // Nothing the request sent is kept past its handler.
            self->request_ = httplib::Request{};
            // The heap is given back once large bodies stop coming; trimming after each of a
            // stream of them would hold every thread's allocations up for nothing.
            if (lastLarge) ::malloc_trim(0);
            if (later) {
                if (direct >= 0) ::close(direct);
                return self->answerLater(later);
            }
            if (direct >= 0) {
                if (!hold && !res->content_provider_) return self->sendDirectly(direct, res, keepAlive);
                ::close(direct);
            }
            asio::post(self->stream_.get_executor(), [self, res, hold] {
                self->response_ = std::move(*res);
                self->holdUntil_ = hold;
                self->reply();
            });
        });
    }

    // The handler left its reply to something that waits elsewhere: the body's memory is given
    // back meanwhile, and the reply goes out whenever it comes (a 500 if it never does).
    void answerLater(const std::function<void(ReplySender)>& start) {
        asio::post(stream_.get_executor(), [self = self()] {
            if (self->charged_ > 0) self->core_.refund(self->address_, self->charged_);
            self->charged_ = 0;
        });
        const auto pending = std::make_shared<LaterReply>([self = self()](httplib::Response res) {
            asio::post(self->stream_.get_executor(), [self, res = std::move(res)]() mutable {
                self->response_ = std::move(res);
                self->reply();
            });
        });
        try {
            start([pending](httplib::Response res) { pending->send(std::move(res)); });
        } catch (const std::exception& error) {
            core_.log(std::string("A reply to be sent later could not be started: ") + error.what());
        }
    }

    // On the thread that built the reply: sends what the connection takes at once, then leaves
    // the rest, if any, to the network thread.
    void sendDirectly(int fd, const std::shared_ptr<httplib::Response>& res, bool keepAlive) {
        const bool closing =
            !keepAlive || trimmed(res->get_header_value("Connection")) == "close" || core_.stopping();
        auto head =
            std::make_shared<std::string>(http_exchange::replyHead(*res, res->body.size(), false, !closing));
        const std::string_view body = head_ ? std::string_view() : std::string_view(res->body);
        const std::size_t total = head->size() + body.size();
        std::size_t sent = 0;
        bool failed = false;
        while (sent < total) {
            iovec pieces[2];
            int count = 0;
            if (sent < head->size()) {
                pieces[count++] = {head->data() + sent, head->size() - sent};
                pieces[count++] = {const_cast<char*>(body.data()), body.size()};
            } else {
                const std::size_t at = sent - head->size();
                pieces[count++] = {const_cast<char*>(body.data()) + at, body.size() - at};
            }
            msghdr message{};
            message.msg_iov = pieces;
            message.msg_iovlen = static_cast<std::size_t>(count);
            const auto n = ::sendmsg(fd, &message, MSG_DONTWAIT | MSG_NOSIGNAL);
            if (n > 0) {
                sent += static_cast<std::size_t>(n);
            } else if (n < 0 && errno == EINTR) {
                continue;
            } else {
                // A full send buffer leaves the rest to the network thread; anything else ends
                // the connection.
                failed = n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK);
                break;
            }
        }
        ::close(fd);
        asio::post(stream_.get_executor(), [self = self(), res, head, sent, closing, failed] {
            if (self->closed_) return;
            if (failed) return self->close();
            self->closeAfter_ = self->closeAfter_ || closing;
            self->response_ = std::move(*res);
            self->out_ = std::move(*head);
            self->providerDone_ = true;
            const std::string& body = self->response_.body;
            const std::size_t bodySize = self->head_ ? 0 : body.size();
            if (sent >= self->out_.size() + bodySize) return self->finishExchange();
            std::vector<asio::const_buffer> rest;
            if (sent < self->out_.size()) {
                rest.push_back(asio::buffer(self->out_.data() + sent, self->out_.size() - sent));
                if (bodySize > 0) rest.push_back(asio::buffer(body.data(), bodySize));
            } else {
                const std::size_t at = sent - self->out_.size();
                rest.push_back(asio::buffer(body.data() + at, bodySize - at));
            }
            self->tcp().expires_after(kWriteDeadline);
            asio::async_write(self->stream_, rest,
                              [self](beast::error_code ec, std::size_t) { self->onWritten(ec); });
        });
    }

    void reply() {
        if (closed_) return;
        if (holdUntil_ && *holdUntil_ > Clock::now() && !core_.stopping()) {
            hold_.expires_at(*holdUntil_);
            holdUntil_.reset();
            hold_.async_wait([self = self()](beast::error_code) { self->reply(); });
            return;
        }
        holdUntil_.reset();
        if (trimmed(response_.get_header_value("Connection")) == "close" || core_.stopping())
            closeAfter_ = true;
        const bool provider = static_cast<bool>(response_.content_provider_);
        chunked_ = provider && response_.is_chunked_content_provider_;
        length_ = provider ? response_.content_length_ : response_.body.size();
        offset_ = 0;
        providerDone_ = head_ || !provider || (!chunked_ && length_ == 0);
        out_ = http_exchange::replyHead(response_, length_, chunked_, !closeAfter_);
        std::vector<asio::const_buffer> pieces{asio::buffer(out_)};
        if (!head_ && !provider) pieces.push_back(asio::buffer(response_.body));
        tcp().expires_after(kWriteDeadline);
        asio::async_write(stream_, pieces,
                          [self = self()](beast::error_code ec, std::size_t) { self->onWritten(ec); });
    }

    void onWritten(beast::error_code ec) {
        if (ec) return close();
        if (!providerDone_) return pump();
        finishExchange();
    }

    // A streamed reply: the provider fills one piece on a worker, the piece is written, and
    // only then is the next one made, so a slow reader holds neither a worker nor memory.
    void pump() {
        asio::post(core_.workers(), [self = self()] {
            auto piece = std::make_shared<std::string>();
            bool ok = false;
            bool done = false;
            {
                httplib::DataSink sink;
                sink.write = [&piece](const char* data, std::size_t size) {
                    piece->append(data, size);
                    return true;
                };
                sink.is_writable = [] { return true; };
                sink.done = [&done] { done = true; };
                auto& res = self->response_;
                try {
                    ok = self->chunked_
                             ? res.content_provider_(self->offset_, kChunkSize, sink)
                             : res.content_provider_(self->offset_, self->length_ - self->offset_, sink);
                } catch (const std::exception&) {
                    ok = false;
                }
            }
            asio::post(self->stream_.get_executor(),
                       [self, piece, ok, done] { self->onPiece(*piece, ok, done); });
        });
    }

    void onPiece(std::string& piece, bool ok, bool done) {
        if (closed_) return;
        // A provider that fails or stops making progress ends the connection: the client sees
        // a short reply rather than a wrong one.
        if (!ok || (piece.empty() && !done && ++idlePieces_ > 1000)) return close();
        if (!piece.empty()) idlePieces_ = 0;
        if (chunked_) {
            char size[32];
            std::snprintf(size, sizeof size, "%zx\r\n", piece.size());
            offset_ += piece.size();
            out_ = piece.empty() ? std::string() : size + piece + "\r\n";
            if (done) out_ += "0\r\n\r\n";
            providerDone_ = done;
        } else {
            if (piece.size() > length_ - offset_) piece.resize(length_ - offset_);
            offset_ += piece.size();
            out_ = std::move(piece);
            providerDone_ = offset_ >= length_;
        }
        tcp().expires_after(kWriteDeadline);
        asio::async_write(stream_, asio::buffer(out_),
                          [self = self()](beast::error_code ec, std::size_t) { self->onWritten(ec); });
    }

    void finishExchange() {
        if (charged_ > 0) core_.refund(address_, charged_);
        charged_ = 0;
        response_ = httplib::Response{};
        out_ = std::string();
        busy_ = false;
        if (closeAfter_ || core_.stopping()) return linger();
        if (buffer_.capacity() > kBufferKeep && buffer_.size() <= kBufferKeep) buffer_.shrink_to_fit();
        waitForRequest();
    }

    void refuse(int status) {
        parser_.reset();
        streamParser_.reset();
        sink_.reset();
        http_exchange::serverRefusal(response_, status);
        closeAfter_ = true;
        head_ = false;
        busy_ = true;
        reply();
    }

    // Ends the sending side, then reads and drops what the client still sends for a moment,
    // so the reply reaches it before the connection goes.
    void linger() {
        if (closed_) return;
        beast::error_code ec;
        tcp().socket().shutdown(tcp::socket::shutdown_send, ec);
        buffer_.clear();
        drained_ = 0;
        // A refused body still on its way gets the time a body has to arrive.
        if (drainRest_ > 0) {
            tcp().expires_at(std::max(requestStart_ + kRequestDeadline, Clock::now() + kDrainDeadline));
        } else {
            tcp().expires_after(kDrainDeadline);
        }
        drain();
    }

    void drain() {
        // Read into the connection's own buffer, never kept: a refused body of megabytes goes in
        // large pieces.
        tcp().async_read_some(buffer_.prepare(kChunkSize),
                              [self = self()](beast::error_code ec, std::size_t n) {
                                  self->drained_ += n;
                                  if (ec || self->drained_ > kDrainLimit + self->drainRest_)
                                      return self->close();
                                  self->drain();
                              });
    }

    void close() {
        if (closed_) return;
        closed_ = true;
        hold_.cancel();
        turnWait_.cancel();
        if (largeTurn_ && core_.withdrawLarge(*largeTurn_)) request_ = httplib::Request{};
        largeTurn_.reset();
        beast::error_code ec;
        tcp().socket().shutdown(tcp::socket::shutdown_both, ec);
        tcp().close();
    }

    HttpServer::Core& core_;
    Stream stream_;
    beast::flat_buffer buffer_;
    std::optional<http_exchange::Parser> parser_;
    std::optional<http::request_parser<http::buffer_body>> streamParser_;
    std::unique_ptr<HttpServer::BodySink> sink_;
    std::vector<char> piece_;
    std::string address_;
    int port_;
    asio::steady_timer hold_;
    std::optional<Clock::time_point> holdUntil_;
    // The large body's place in line while it waits for its turn.
    asio::steady_timer turnWait_;
    std::optional<std::uint64_t> largeTurn_;
    // The rest of a refused body to take in and drop before closing.
    std::size_t drainRest_ = 0;
    Clock::time_point requestStart_;
    Clock::time_point paceStart_;
    std::size_t paceBytes_ = 0;
    std::int64_t charged_ = 0;
    bool busy_ = false;
    bool closeAfter_ = false;
    bool closed_ = false;
    bool head_ = false;
    httplib::Request request_;
    httplib::Response response_;
    std::string out_;
    bool chunked_ = false;
    bool providerDone_ = true;
    std::uint64_t length_ = 0;
    std::uint64_t offset_ = 0;
    int idlePieces_ = 0;
    std::size_t drained_ = 0;
};

}  // namespace

int HttpServer::Core::bind() {
    const auto fail = [&] {
        return std::runtime_error("The service could not listen on " + options_.host + ":" +
                                  std::to_string(options_.port) + ".");
    };
    beast::error_code ec;
    tcp::endpoint endpoint;
    const auto address = asio::ip::make_address(options_.host, ec);
    if (!ec) {
        endpoint = tcp::endpoint(address, static_cast<unsigned short>(options_.port));
    } else {
        tcp::resolver resolver(ioc_);
        const auto results = resolver.resolve(options_.host, std::to_string(options_.port), ec);
        if (ec || results.empty()) throw fail();
        endpoint = results.begin()->endpoint();
    }
    acceptor_.open(endpoint.protocol(), ec);
    if (!ec) acceptor_.set_option(asio::socket_base::reuse_address(true), ec);
    if (!ec) acceptor_.bind(endpoint, ec);
    // The system's largest backlog, so a burst of connections queues instead of waiting for
    // SYN retries.
    if (!ec) acceptor_.listen(asio::socket_base::max_listen_connections, ec);
    if (ec) throw fail();
    return acceptor_.local_endpoint().port();
}

void HttpServer::Core::run() {
    if (!acceptor_.is_open()) return;
    accept();
    std::vector<std::thread> threads;
    for (std::size_t i = 1; i < kIoThreads; ++i) threads.emplace_back([this] { ioc_.run(); });
    ioc_.run();
    for (auto& thread : threads) thread.join();
    // Requests still on a worker finish before serving ends.
    workers_.join();
    background_.join();
}

void HttpServer::Core::stop() {
    if (stopping_.exchange(true)) return;
    asio::post(ioc_, [this] {
        beast::error_code ec;
        acceptor_.close(ec);
        acceptRetry_.cancel();
        for (const auto& session : liveSessions()) session->shutdownSoon();
        guard_.reset();
        grace_.expires_after(kStopGrace);
        grace_.async_wait([this](beast::error_code ec) {
            if (ec) return;
            for (const auto& session : liveSessions()) session->forceClose();
        });
        std::lock_guard lock(mutex_);
        if (sessions_.empty()) grace_.cancel();
    });
}

void HttpServer::Core::accept() {
    acceptor_.async_accept(asio::make_strand(ioc_), [this](beast::error_code ec, tcp::socket socket) {
        if (!acceptor_.is_open() || stopping_) return;
        if (ec) {
            // Out of descriptors, most likely: wait for connections to close rather than spin.
            acceptRetry_.expires_after(50ms);
            acceptRetry_.async_wait([this](beast::error_code ec) {
                if (!ec) accept();
            });
            return;
        }
        admit(std::move(socket));
        accept();
    });
}

void HttpServer::Core::admit(tcp::socket socket) {
    beast::error_code ec;
    const auto endpoint = socket.remote_endpoint(ec);
    if (ec) return;
    auto address = endpoint.address();
    if (address.is_v6() && address.to_v6().is_v4_mapped())
        address = asio::ip::make_address_v4(asio::ip::v4_mapped, address.to_v6());
    const std::string key = address.to_string();
    {
        std::lock_guard lock(mutex_);
        auto& count = perAddress_[key];
        if (stopping_ || count >= options_.connectionsPerAddress || sessions_.size() >= maxConnections_) {
            if (count == 0) perAddress_.erase(key);
            socket.close(ec);
            return;
        }
        ++count;
    }
    socket.set_option(tcp::no_delay(true), ec);
    std::shared_ptr<SessionBase> session;
    if (ssl_) {
        auto tls = std::make_shared<Session<beast::ssl_stream<beast::tcp_stream>>>(*this, std::move(socket),
                                                                                   key, endpoint.port());
        session = tls;
        enrol(session);
        tls->start();
    } else {
        auto plain =
            std::make_shared<Session<beast::tcp_stream>>(*this, std::move(socket), key, endpoint.port());
        session = plain;
        enrol(session);
        plain->start();
    }
}

void HttpServer::Core::enrol(const std::shared_ptr<SessionBase>& session) {
    std::lock_guard lock(mutex_);
    sessions_[session.get()] = session;
}

void HttpServer::Core::release(const std::string& address, SessionBase* session) {
    std::lock_guard lock(mutex_);
    sessions_.erase(session);
    if (auto found = perAddress_.find(address); found != perAddress_.end() && --found->second == 0)
        perAddress_.erase(found);
    if (stopping_ && sessions_.empty() && !destroying_) {
        asio::post(ioc_, [this] { grace_.cancel(); });
    }
}

std::optional<std::uint64_t> HttpServer::Core::queueLarge(const std::string& address,
                                                          std::function<void()> go) {
    std::unique_lock lock(mutex_);
    auto& mine = largePerAddress_[address];
    if (mine >= options_.largeBodiesPerAddress) {
        if (mine == 0) largePerAddress_.erase(address);
        return std::nullopt;
    }
    ++mine;
    const std::uint64_t turn = ++nextLargeTurn_;
    if (largeRunning_ < kLargeSlots) {
        ++largeRunning_;
        lock.unlock();
        go();
        return turn;
    }
    largeLine_.push_back(LargeWaiter{turn, address, std::move(go)});
    return turn;
}

bool HttpServer::Core::withdrawLarge(std::uint64_t turn) {
    std::lock_guard lock(mutex_);
    const auto found = std::find_if(largeLine_.begin(), largeLine_.end(),
                                    [&](const LargeWaiter& waiter) { return waiter.turn == turn; });
    if (found == largeLine_.end()) return false;
    if (auto mine = largePerAddress_.find(found->address);
        mine != largePerAddress_.end() && --mine->second == 0)
        largePerAddress_.erase(mine);
    largeLine_.erase(found);
    return true;
}

bool HttpServer::Core::finishLarge(const std::string& address) {
    std::function<void()> next;
    bool last = false;
    {
        std::lock_guard lock(mutex_);
        if (auto mine = largePerAddress_.find(address); mine != largePerAddress_.end() && --mine->second == 0)
            largePerAddress_.erase(mine);
        // The turn passes straight to the next in line.
        if (largeLine_.empty()) {
            last = --largeRunning_ == 0;
        } else {
            next = std::move(largeLine_.front().go);
            largeLine_.pop_front();
        }
    }
    if (next) next();
    return last;
}

bool HttpServer::Core::charge(const std::string& address, std::int64_t bytes) {
    std::lock_guard lock(mutex_);
    auto& mine = bodyBytesPerAddress_[address];
    if (bodyBytes_ + bytes > kBodyBudget || mine + bytes > kBodyBudgetPerAddress) {
        if (mine == 0) bodyBytesPerAddress_.erase(address);
        return false;
    }
    bodyBytes_ += bytes;
    mine += bytes;
    return true;
}

void HttpServer::Core::refund(const std::string& address, std::int64_t bytes) {
    std::lock_guard lock(mutex_);
    bodyBytes_ -= bytes;
    if (auto found = bodyBytesPerAddress_.find(address); found != bodyBytesPerAddress_.end()) {
        found->second -= bytes;
        if (found->second <= 0) bodyBytesPerAddress_.erase(found);
    }
}

std::vector<std::shared_ptr<SessionBase>> HttpServer::Core::liveSessions() {
    std::vector<std::shared_ptr<SessionBase>> live;
    std::lock_guard lock(mutex_);
    for (const auto& [raw, weak] : sessions_) {
        if (auto session = weak.lock()) live.push_back(std::move(session));
    }
    return live;
}

HttpServer::HttpServer(Options options, Handler handler, Precheck precheck, Logger log)
    : core_(std::make_unique<Core>(std::move(options), std::move(handler), std::move(precheck),
                                   std::move(log))) {}

HttpServer::~HttpServer() = default;

int HttpServer::bind() { return core_->bind(); }

void HttpServer::run() { core_->run(); }

void HttpServer::stop() { core_->stop(); }

bool HttpServer::onBackgroundThread() { return backgroundThread; }

}  // namespace service
