#pragma once

// One reply of the online service that a contact pass reads, run and checked. The bytes are
// read as a members, a messages and a jobs reply of one contact: each reader either reads the
// reply or refuses it with a FormatError; a thread read twice keeps its ids; every listed job
// becomes a job of the contact; and the pass's merge takes whatever was read. The fuzz target
// and the test that replays its corpus share this.

#include "contacts/contact_sync.h"
#include "records/errors.h"

#include <boost/json/parse.hpp>

#include <cstddef>
#include <cstdint>
#include <exception>
#include <string>

namespace brelt::fuzz {

// What was wrong, or nothing.
using ContactReplyProblem = std::string;

inline ContactReplyProblem contactReplyInput(const std::uint8_t* data, std::size_t size) {
    boost::system::error_code error;
    const boost::json::value parsed =
        boost::json::parse(std::string_view(reinterpret_cast<const char*>(data), size), error);
    if (error || !parsed.is_object()) return {};
    const boost::json::object& reply = parsed.get_object();
    ContactChannel contact;
    contact.id = QStringLiteral("contact-1");
    contact.token = QStringLiteral("token");
    contact.peerName = QStringLiteral("Marek");
    AccountProfile profile;
    profile.name = QStringLiteral("Olivia");
    profile.email = QStringLiteral("olivia@example.com");

    ContactSync::PassResult pass;
    try {
        ContactChannel updated = ContactSync::contactFromMembers(contact, reply, profile.email);
        if (updated.id != contact.id || updated.token != contact.token)
            return "the members changed the contact's id";
        pass.updated.insert(contact.id, updated);
    } catch (const FormatError&) {}
    try {
        const QList<TeamMessage> thread = ContactSync::readContactMessages(contact.id, reply, {});
        const QList<TeamMessage> again = ContactSync::readContactMessages(contact.id, reply, thread);
        if (again.size() != thread.size()) return "a thread read twice has another length";
        for (qsizetype i = 0; i < thread.size(); ++i)
            if (again[i].id != thread[i].id || thread[i].id.trimmed().isEmpty())
                return "a message has no id, or another id on a second read";
        pass.threads.insert(contact.id, thread);
    } catch (const FormatError&) {}
    try {
        const QList<JobItem> jobs = ContactSync::readContactJobs(contact, reply);
        for (const JobItem& job : jobs)
            if (job.teamId != contact.id || job.origin != u"team") return "a job is not the contact's";
        pass.jobs.insert(contact.id, jobs);
    } catch (const FormatError&) {}
    pass.synced.append(contact.id);
    const ContactSync::Committed committed =
        ContactSync::mergePass(pass, true, {contact}, {}, {}, {}, {contact.id}, profile);
    if (committed.contacts.size() != 1) return "the merge lost or added a contact";
    return {};
}

}  // namespace brelt::fuzz
