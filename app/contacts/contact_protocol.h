#pragma once

// Readers and writers of what contacts exchange with other people and the online service: the
// contact invitation code someone pasted, the shared jobs of a sync reply and the job sent in
// their place, and the network requests of the request refresh. Pure functions of their
// arguments, so the fuzz target and the tests run them without a state.

#include "records/job_records.h"

#include <QList>
#include <QString>

#include <boost/json/object.hpp>

#include <optional>

// The invitation object a pasted code carries: a bare "QDC1-" code (the prefix in any letter
// case, Base64 padding optional) or a link with "contact=" after "#" or "?", percent-encoded
// or not. None when the text holds no JSON object.
std::optional<boost::json::object> decodeContactInvitation(const QString& text);

// The shared jobs of a sync reply as this side's jobs; a record that is not an object or a
// job that cannot be read fails the whole list, and a record whose id is blank (its own, or
// its job's when it has none) is skipped.
QList<JobItem> sharedJobsFromReply(const boost::json::object& reply, const QString& personalToken);

// The job as the service receives it: the personal token is this device's credential and
// never travels inside a job, where the other person would read it.
boost::json::object sharedJobForService(const JobItem& job);

// The elements of a reply's "requests" whose status is "pending" (no list: none); an element
// that is not an object fails.
QList<boost::json::object> pendingNetworkRequests(const boost::json::object& reply);

// An outbox entry updated by a poll that found it still pending: every key of the polled
// request over the entry's; for a contact or team request the entry's own message stays when
// the polled copy has none.
boost::json::object mergePendingNetworkRequest(const boost::json::object& entry,
                                               const boost::json::object& request);
