#pragma once

// One input from outside that contacts read, run and checked. The bytes are read as the text
// of a received request message, as a contact invitation someone pasted, and as a reply of
// the service (shared jobs, network requests, a polled request merged into its outbox entry).
// A request message never fails and gives at most three valid links after its message; a code
// is read or refused without failing; a reply is read or refused with one of our errors. The
// fuzz target and the test that replays its corpus share this.

#include "contacts/contact_protocol.h"
#include "contacts/contact_request_message.h"
#include "records/errors.h"

#include <boost/json/parse.hpp>

#include <cstddef>
#include <cstdint>
#include <exception>
#include <string>

namespace brelt::fuzz {

// What was wrong, or nothing.
using ContactInputProblem = std::string;

inline ContactInputProblem requestMessageInput(const QString& text) {
    try {
        const RequestMessageParts parts = parseRequestMessage(text);
        if (parts.links.size() > 3) return "more than three links were read";
        const QString whole = normaliseRequestLineEndings(text);
        if (parts.links.isEmpty() && parts.message != whole) return "a text without links was not kept whole";
        if (!parts.links.isEmpty() && !whole.startsWith(parts.message))
            return "the message of a text with links is not where the text begins";
        for (const RequestLink& link : parts.links)
            if (normaliseRequestLink(link.uri()).text != link.uri()) return "a read link is not normalised";
        (void)decodeContactInvitation(text);
    } catch (const std::exception& e) {
        return std::string("reading a received text failed: ") + e.what();
    }
    return {};
}

inline ContactInputProblem contactReplyInput(const std::string& bytes) {
    boost::system::error_code error;
    const boost::json::value parsed = boost::json::parse(bytes, error);
    if (error || !parsed.is_object()) return {};
    const boost::json::object& reply = parsed.get_object();
    try {
        (void)contactRequestMessageFrom(reply);
        const auto* request = reply.if_contains("request");
        (void)mergePendingNetworkRequest(
            reply, request && request->is_object() ? request->get_object() : boost::json::object());
    } catch (const std::exception& e) {
        return std::string("a request map could not be read: ") + e.what();
    }
    for (int reader = 0; reader < 2; ++reader) {
        try {
            if (reader == 0) {
                for (const JobItem& job : sharedJobsFromReply(reply, QStringLiteral("token")))
                    if (job.id.trimmed().isEmpty() || (job.sharedId && job.sharedId->trimmed().isEmpty()))
                        return "a shared job was read without an id";
            } else {
                (void)pendingNetworkRequests(reply);
            }
        } catch (const BreltError&) {
        } catch (const std::exception& e) {
            return std::string("a reply was refused with something other than our error: ") + e.what();
        }
    }
    return {};
}

inline ContactInputProblem contactInput(const std::uint8_t* data, std::size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    if (ContactInputProblem problem =
            requestMessageInput(QString::fromUtf8(bytes.data(), qsizetype(bytes.size())));
        !problem.empty())
        return problem;
    return contactReplyInput(bytes);
}

}  // namespace brelt::fuzz
