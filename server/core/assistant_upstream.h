#pragma once

// The service's client of an OpenAI-compatible model server: one POST of a JSON body to
// "{base}/chat/completions", over http or https (certificates checked against the system's
// authorities and the host name), within one deadline for the whole exchange.

#include <boost/json.hpp>

#include <chrono>
#include <functional>
#include <stdexcept>
#include <string>

namespace service {

// Where the model server is and how the service speaks to it.
struct UpstreamEndpoint {
    std::string baseUrl;  // "http(s)://host[:port][/path]", no trailing slash
    std::string apiKey;   // sent as a bearer token when not empty
};

class UpstreamError : public std::runtime_error {
public:
    enum class Kind { Timeout, Failed };
    UpstreamError(Kind kind, const std::string& cause) : std::runtime_error(cause), kind_(kind) {}
    Kind kind() const { return kind_; }

private:
    Kind kind_;
};

struct UpstreamReply {
    int status = 0;
    std::string body;
};

// Checks the address form; the sentence of the problem, or empty.
std::string upstreamAddressProblem(const std::string& baseUrl);
// Why an API key may not go to this address, or empty: a key travels only over https or to
// this computer (localhost, 127.0.0.0/8, ::1), as the app's own service address does.
std::string upstreamKeyProblem(const std::string& baseUrl);

// Sends `body` to "{base}/chat/completions" and returns the status and body of the reply
// (at most 16 MiB). Throws UpstreamError: Timeout when the deadline passes, Failed for
// anything else (no connection, TLS, a reply that is not HTTP, a key the address may not
// have, `abandoned` turning true while it waits).
UpstreamReply postChatCompletion(const UpstreamEndpoint& endpoint, const std::string& body,
                                 std::chrono::milliseconds limit,
                                 const std::function<bool()>& abandoned = {});

}  // namespace service
