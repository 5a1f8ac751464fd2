#pragma once

// The parts of answering an HTTP request that touch no socket: the limits, turning a parsed
// header into the request the routes see, judging a request from its headers alone, and the
// head of a reply. The network server and the fuzz target share them.

#include <boost/beast/http.hpp>
#include <httplib.h>

#include <cstdint>
#include <string>

namespace service::http_exchange {

// The request line and every header together.
inline constexpr std::uint32_t kHeaderLimit = 32 * 1024;
inline constexpr std::size_t kMaxHeaderFields = 100;
// Every body, whatever its framing: a declared length, chunks, or neither (then it is empty).
inline constexpr std::uint64_t kMaxBody = 8 * 1024 * 1024;
// A body streamed to disk (a file upload): the largest file and room for its form fields.
inline constexpr std::uint64_t kMaxStreamedBody = 52428800 + 1024 * 1024;

using Parser = boost::beast::http::request_parser<boost::beast::http::string_body>;

// A parser with the limits above.
void limit(Parser& parser);

// Fills method, target, path (percent-decoded), query parameters and headers; false when the
// target is not a path.
bool fromHeader(const Parser& parser, httplib::Request& req);

// The status a request must be refused with from its headers alone, or 0: an HTTP version
// other than 1.0/1.1, too many header fields, a compressed body, a transfer coding other than
// chunked, a declared body over `maxBody`, an expectation other than 100-continue.
int refusalFromHeader(const Parser& parser, std::uint64_t maxBody = kMaxBody);

// Whether the client waits for "100 Continue" before it sends its body.
bool expectsContinue(const Parser& parser);

std::string sentenceForStatus(int status);
// A refusal the server gives on its own, as a JSON sentence.
void serverRefusal(httplib::Response& res, int status);

// The status line and headers of a reply, framed by `contentLength` or by chunks.
std::string replyHead(const httplib::Response& res, std::uint64_t contentLength, bool chunked,
                      bool keepAlive);

}  // namespace service::http_exchange
