#pragma once

// Contact requests: one account asks another to become contacts, by the other's personal code
// or by their user name and e-mail address. The receiver lists and answers them with their
// personal token; the sender polls for the answer with the token it chose for the request.
// Finding accounts this way is rate-limited so it cannot be used to list who has one.

#include <boost/json.hpp>

#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <unordered_map>

#include "core/http_core.h"
#include "core/service_context.h"

namespace service {

class ContactRequests {
public:
    // At most this many new contact requests per sender an hour, and this many failed lookups
    // per sender in ten minutes.
    static constexpr std::size_t kRequestsPerHour = 20;
    static constexpr std::size_t kFailedLookups = 10;
    static constexpr std::int64_t kLookupWindowMs = 10LL * 60 * 1000;
    static constexpr std::int64_t kRequestWindowMs = 60LL * 60 * 1000;

    explicit ContactRequests(ServiceContext& context) : context_(context) {}

    // A new request (or the sender's pending one to the same person); the reply the sender keeps.
    boost::json::object create(const boost::json::object& body, const Caller& caller);
    // The receiver's answer; inside the caller's transaction.
    void answer(SqlConnection& db, const SqlRow& request, const boost::json::object& body,
                const Caller& caller);
    // The receiver's pending requests.
    boost::json::array pending(const std::string& targetCode, const std::string& token, const Caller& caller);

private:
    bool lookupsExhausted(const std::string& sender);
    void recordFailedLookup(const std::string& sender);

    ServiceContext& context_;
    std::mutex failuresMutex_;
    // Times of each sender's recent failed lookups, oldest first.
    std::unordered_map<std::string, std::deque<std::int64_t>> failures_;
};

}  // namespace service
