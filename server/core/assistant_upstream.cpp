/*
 * Sends one chat request over HTTP and hands back whatever status and body came in. Each call
 * builds its own io_context and walks through resolve, connect, TLS handshake if needed, then
 * write and read, starting an asynchronous step and pumping the context until its flag is set. All
 * steps share the one deadline fixed at the start, so a slow look-up leaves less time for the
 * answer. Because the context stops when it runs out of work, it must be restarted between steps.
 * Failures leave as UpstreamError, with running out of time kept apart from the rest.
 */
#include "core/assistant_upstream.h"

#include <boost/asio.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>

#include <openssl/ssl.h>

#include <algorithm>
#include <cctype>
#include <optional>
#include <regex>

namespace service {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;

namespace {

using Clock = std::chrono::steady_clock;

// This is 16,777,216 bytes. A longer body makes the parser end the read with an error, which
// exchange reports as Failed instead of returning a cut-off reply.
constexpr std::uint64_t kMaxReplyBytes = 16 * 1024 * 1024;
// How often a waiting exchange looks whether its caller gave up.
constexpr std::chrono::milliseconds kAbandonCheck{100};

struct Address {
    bool tls = false;
    std::string host;
    std::string port;
    std::string path;  // without a trailing slash
};

std::optional<Address> parseAddress(const std::string& baseUrl) {
    static const std::regex form(
        R"(^(https?)://(\[[0-9A-Fa-f:.]+\]|[A-Za-z0-9.\-]+)(?::([0-9]{1,5}))?(/[^?#\s]*)?$)");
    std::smatch match;
    if (!std::regex_match(baseUrl, match, form)) return std::nullopt;
    Address address;
    address.tls = match[1] == "https";
    address.host = match[2];
    // Brackets belong to the URL form of an IPv6 address. The resolver and make_address want the
    // bare address, so "[::1]" becomes "::1".
    if (address.host.front() == '[') address.host = address.host.substr(1, address.host.size() - 2);
    // Without a written port the scheme decides: 443 for https, 80 for http.
    address.port = match[3].matched ? match[3].str() : (address.tls ? "443" : "80");
    address.path = match[4].matched ? match[4].str() : "";
    while (!address.path.empty() && address.path.back() == '/') address.path.pop_back();
    return address;
}

// Judges the text alone, without a name look-up: another name that happens to resolve to this
// computer counts as remote.
bool loopbackHost(const std::string& host) {
    std::string lowered = host;
    std::transform(lowered.begin(), lowered.end(), lowered.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (lowered == "localhost") return true;
    beast::error_code ec;
    auto ip = asio::ip::make_address(host, ec);
    if (ec) return false;
    if (ip.is_v6() && ip.to_v6().is_v4_mapped())
        ip = asio::ip::make_address_v4(asio::ip::v4_mapped, ip.to_v6());
    return ip.is_loopback();
}

// Runs the exchange's work until it is done or the deadline passes; throws once the caller
// gives up.
void runUntil(asio::io_context& io, Clock::time_point deadline, const std::function<bool()>& abandoned) {
    // Returning does not mean success: the loop also ends at the deadline, so callers must look at
    // their own completion flag. A stopped context ends it at once, which is why a missed restart
    // would make the next step look like a timeout.
    while (!io.stopped() && Clock::now() < deadline) {
        if (abandoned && abandoned())
            throw UpstreamError(UpstreamError::Kind::Failed,
                                "the service stopped before the model server answered");
        // Waits in slices of at most 100 ms, so a caller that gives up is noticed soon even with
        // minutes left. The last slice is cut to the deadline.
        io.run_until(std::min(deadline, Clock::now() + kAbandonCheck));
    }
}

// A template, so that the plain stream and the TLS stream share the same code. The handlers refer
// to locals of this function; after a throw the context is not run again, so they are not called
// with those locals gone.
template <class Stream>
UpstreamReply exchange(Stream& stream, const Address& address, const UpstreamEndpoint& endpoint,
                       const std::string& body, asio::io_context& io, Clock::time_point deadline,
                       const std::function<bool()>& abandoned) {
    http::request<http::string_body> request{http::verb::post, address.path + "/chat/completions", 11};
    request.set(http::field::host, address.host);
    request.set(http::field::content_type, "application/json");
    request.set(http::field::accept, "application/json");
    request.set(http::field::user_agent, "brelt-service");
    if (!endpoint.apiKey.empty()) request.set(http::field::authorization, "Bearer " + endpoint.apiKey);
    request.body() = body;
    // Sets Content-Length from the body, so it must follow the body assignment.
    request.prepare_payload();

    beast::error_code failure;
    bool done = false;
    UpstreamReply reply;
    beast::flat_buffer buffer;
    http::response_parser<http::string_body> parser;
    parser.body_limit(kMaxReplyBytes);
    http::async_write(stream, request, [&](beast::error_code ec, std::size_t) {
        if (ec) {
            failure = ec;
            done = true;
            return;
        }
        // The read starts inside the write's handler, which keeps the context supplied with work;
        // one runUntil call therefore covers both halves.
        http::async_read(stream, buffer, parser, [&](beast::error_code readError, std::size_t) {
            failure = readError;
            done = true;
        });
    });
    runUntil(io, deadline, abandoned);
    if (!done) throw UpstreamError(UpstreamError::Kind::Timeout, "the model server did not answer in time");
    // The stream's own timer carries the same deadline and may fire before runUntil sees the time
    // is up. Both routes must end as Timeout.
    if (failure == beast::error::timeout)
        throw UpstreamError(UpstreamError::Kind::Timeout, "the model server did not answer in time");
    if (failure)
        throw UpstreamError(UpstreamError::Kind::Failed,
                            "the model server exchange failed: " + failure.message());
    // An HTTP error status such as 429 or 500 is still a reply and is returned, leaving its
    // meaning to the caller.
    reply.status = static_cast<int>(parser.get().result_int());
    reply.body = std::move(parser.get().body());
    return reply;
}

}  // namespace

std::string upstreamAddressProblem(const std::string& baseUrl) {
    if (!parseAddress(baseUrl))
        return "Give --assistant-url as http(s)://host[:port][/path], for example http://127.0.0.1:8080/v1.";
    return {};
}

// An address that does not parse also gives an empty result here; its form is the business of
// upstreamAddressProblem.
std::string upstreamKeyProblem(const std::string& baseUrl) {
    const auto address = parseAddress(baseUrl);
    if (!address || address->tls || loopbackHost(address->host)) return {};
    return "The model server's API key is sent only over https or to this computer: give --assistant-url as "
           "an https address, or as http to localhost, 127.0.0.1 or ::1.";
}

UpstreamReply postChatCompletion(const UpstreamEndpoint& endpoint, const std::string& body,
                                 std::chrono::milliseconds limit, const std::function<bool()>& abandoned) {
    const auto address = parseAddress(endpoint.baseUrl);
    if (!address) throw UpstreamError(UpstreamError::Kind::Failed, "the model server address is not usable");
    // Never a key in the clear to another computer, whatever the caller checked before.
    if (!endpoint.apiKey.empty() && !upstreamKeyProblem(endpoint.baseUrl).empty())
        throw UpstreamError(UpstreamError::Kind::Failed,
                            "the API key may not be sent over plain http to another computer");
    // Taken once, before the look-up. With a limit of 60 s and 5 s spent resolving, 55 s remain
    // for everything after it.
    const auto deadline = Clock::now() + limit;

    asio::io_context io;
    asio::ip::tcp::resolver resolver(io);
    beast::error_code ec;
    asio::ip::tcp::resolver::results_type endpoints;
    bool resolved = false;
    resolver.async_resolve(address->host, address->port,
                           [&](beast::error_code error, asio::ip::tcp::resolver::results_type results) {
                               ec = error;
                               endpoints = std::move(results);
                               resolved = true;
                           });
    runUntil(io, deadline, abandoned);
    if (!resolved)
        throw UpstreamError(UpstreamError::Kind::Timeout, "the model server's name did not resolve in time");
    if (ec) throw UpstreamError(UpstreamError::Kind::Failed, "the model server's name did not resolve");
    io.restart();

    // Works on the bare TCP layer, so both kinds of stream can use it. The expiry set here is not
    // changed later, and so also bounds the handshake and the exchange.
    const auto connect = [&](beast::tcp_stream& tcp) {
        tcp.expires_at(deadline);
        bool connected = false;
        tcp.async_connect(endpoints, [&](beast::error_code error, const asio::ip::tcp::endpoint&) {
            ec = error;
            connected = true;
        });
        runUntil(io, deadline, abandoned);
        io.restart();
        if (!connected || ec == beast::error::timeout)
            throw UpstreamError(UpstreamError::Kind::Timeout,
                                "the model server did not accept a connection in time");
        if (ec) throw UpstreamError(UpstreamError::Kind::Failed, "no connection to the model server");
    };

    if (!address->tls) {
        beast::tcp_stream tcp(io);
        connect(tcp);
        return exchange(tcp, *address, endpoint, body, io, deadline, abandoned);
    }
    asio::ssl::context tls(asio::ssl::context::tls_client);
    tls.set_default_verify_paths();
    // Checks the certificate chain against the system's authorities; the callback set below adds
    // the match with the host name. Both are needed, since a valid certificate may belong to
    // another host.
    tls.set_verify_mode(asio::ssl::verify_peer);
    beast::ssl_stream<beast::tcp_stream> stream(io, tls);
    stream.set_verify_callback(asio::ssl::host_name_verification(address->host));
    // Tells the server which host is wanted before it picks a certificate, which matters where
    // several names share one address. It must be set before the handshake.
    if (!SSL_set_tlsext_host_name(stream.native_handle(), address->host.c_str()))
        throw UpstreamError(UpstreamError::Kind::Failed, "the model server's name cannot be used for TLS");
    connect(beast::get_lowest_layer(stream));
    bool shaken = false;
    stream.async_handshake(asio::ssl::stream_base::client, [&](beast::error_code error) {
        ec = error;
        shaken = true;
    });
    runUntil(io, deadline, abandoned);
    io.restart();
    if (!shaken || ec == beast::error::timeout)
        throw UpstreamError(UpstreamError::Kind::Timeout,
                            "the model server's TLS handshake did not finish in time");
    if (ec) throw UpstreamError(UpstreamError::Kind::Failed, "the model server's TLS handshake failed");
    return exchange(stream, *address, endpoint, body, io, deadline, abandoned);
}

}  // namespace service
