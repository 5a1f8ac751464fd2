/*
 * Translates between the Beast parser and the httplib request and response types, without any
 * input or output of its own. A parsed header is copied into a request by fromHeader, and
 * refusalFromHeader judges the same header and returns the first status that applies. On the way
 * out, replyHead writes the status line and headers and alone decides the framing. The functions
 * share no state, so they can run on several threads for different messages.
 */
#include "core/http_exchange.h"

#include <algorithm>

#include "core/http_core.h"

namespace service::http_exchange {

namespace http = boost::beast::http;

namespace {

std::string lowered(std::string_view text) {
    std::string out = trimmed(text);
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
    return out;
}

bool safeHeaderText(std::string_view text) {
    // A line break inside a name or value would end the header early and turn the rest into a
    // further header line.
    return std::none_of(text.begin(), text.end(), [](char c) { return c == '\r' || c == '\n' || c == '\0'; });
}

}  // namespace

void limit(Parser& parser) {
    parser.header_limit(kHeaderLimit);
    parser.body_limit(kMaxBody);
}

bool fromHeader(const Parser& parser, httplib::Request& req) {
    const auto& header = parser.get();
    req.method = std::string(header.method_string());
    req.target = std::string(header.target());
    req.version = header.version() == 10 ? "HTTP/1.0" : "HTTP/1.1";
    if (req.target.empty() || req.target.front() != '/') return false;
    const auto query = req.target.find('?');
    // The query is cut off before decoding, so an escaped question mark (%3F) stays part of the
    // path. Without a query, find gives npos and substr takes the whole target.
    req.path = httplib::detail::decode_url(req.target.substr(0, query), false);
    if (query != std::string::npos) {
        // Clients encode query values either as forms do (a space as "+") or as URI components
        // (a space as "%20"); both escape a real "+", so every bare one stands for a space.
        std::string text = req.target.substr(query + 1);
        // Each replacement grows the text by two characters, and the search resumes three further
        // on, just past the inserted "%20": "a+b" becomes "a%20b".
        for (auto at = text.find('+'); at != std::string::npos; at = text.find('+', at + 3))
            text.replace(at, 1, "%20");
        httplib::detail::parse_query_text(text, req.params);
    }
    for (const auto& field : header) {
        // A header sent several times is kept several times, as the container allows equal names.
        req.headers.emplace(std::string(field.name_string()), std::string(field.value()));
    }
    return true;
}

int refusalFromHeader(const Parser& parser, std::uint64_t maxBody) {
    const auto& header = parser.get();
    if (header.version() != 10 && header.version() != 11) return 505;
    if (static_cast<std::size_t>(std::distance(header.begin(), header.end())) > kMaxHeaderFields) return 431;
    // Bodies are taken as sent: a compressed one could inflate far past the cap, and no client
    // of this service compresses what it sends.
    const auto encodings = header.equal_range(http::field::content_encoding);
    // Every repeated Content-Encoding field is looked at, so a plain "identity" cannot hide a
    // compressed coding in a second one.
    for (auto field = encodings.first; field != encodings.second; ++field) {
        const std::string coding = lowered(field->value());
        if (!coding.empty() && coding != "identity") return 415;
    }
    if (header.count(http::field::transfer_encoding) > 0) {
        // The value must be exactly one coding: a list such as "gzip, chunked" or a second field
        // gives 501.
        if (header.count(http::field::transfer_encoding) != 1 ||
            lowered(header[http::field::transfer_encoding]) != "chunked")
            return 501;
    }
    // Only a declared length can be judged here. A chunked body has none, and is stopped by the
    // parser's body limit while it is read.
    if (const auto length = parser.content_length(); length && *length > maxBody) return 413;
    if (header.count(http::field::expect) > 0 && !expectsContinue(parser)) return 417;
    return 0;
}

bool expectsContinue(const Parser& parser) {
    const auto& header = parser.get();
    return header.count(http::field::expect) == 1 && lowered(header[http::field::expect]) == "100-continue";
}

std::string sentenceForStatus(int status) {
    switch (status) {
        case 400:
            return "The request could not be read.";
        case 404:
            return "This Brelt service address does not exist.";
        case 405:
            return "This Brelt service address does not accept that method.";
        case 408:
            return "The request took too long to arrive.";
        case 413:
            return "The request is too large for the Brelt service.";
        case 414:
            return "The request address is too long.";
        case 415:
            return "The Brelt service does not accept compressed requests.";
        case 417:
            return "The Brelt service cannot meet that expectation.";
        case 431:
            return "The request headers are too large.";
        case 501:
            return "The Brelt service does not accept that transfer coding.";
        case 503:
            return "The Brelt service is busy. Please try again in a moment.";
        case 505:
            return "The Brelt service speaks HTTP/1.1 only.";
        default:
            return status >= 500 ? "The Brelt service could not complete the request. Please try again."
                                 : "The Brelt service refused the request.";
    }
}

void serverRefusal(httplib::Response& res, int status) {
    // Starts from a fresh response, so headers or a body set before the failure do not leak into
    // the refusal.
    res = httplib::Response{};
    sendError(res, status, sentenceForStatus(status));
    // The request body may still be unread, and its bytes would otherwise be taken for the next
    // request on this connection.
    res.set_header("Connection", "close");
}

// For a HEAD request the caller still passes the length of the body it leaves out, so the headers
// match those of a GET.
std::string replyHead(const httplib::Response& res, std::uint64_t contentLength, bool chunked,
                      bool keepAlive) {
    // The status line needs three digits, so a value outside 100 to 999, such as -1, is sent as
    // 500.
    const int status = res.status >= 100 && res.status <= 999 ? res.status : 500;
    std::string head =
        "HTTP/1.1 " + std::to_string(status) + " " +
        std::string(http::obsolete_reason(http::int_to_status(static_cast<unsigned>(status)))) + "\r\n";
    for (const auto& [name, value] : res.headers) {
        const std::string key = lowered(name);
        // These three are written below from the arguments. A copy set by a handler could
        // contradict them and leave the client unsure where the reply ends.
        if (key == "content-length" || key == "transfer-encoding" || key == "connection") continue;
        // An unusable header is left out and the rest of the reply still goes.
        if (name.empty() || !safeHeaderText(name) || !safeHeaderText(value)) continue;
        head += name + ": " + value + "\r\n";
    }
    if (chunked) {
        head += "Transfer-Encoding: chunked\r\n";
    } else {
        head += "Content-Length: " + std::to_string(contentLength) + "\r\n";
    }
    head += keepAlive ? "Connection: keep-alive\r\n" : "Connection: close\r\n";
    // The blank line ends the head; the body or the first chunk must follow directly.
    head += "\r\n";
    return head;
}

}  // namespace service::http_exchange
