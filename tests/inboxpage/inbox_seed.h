/*
 * Loads one fixed set of Inbox content into a PellivaneState through a single StateSeed::load
 * call. The job offer and the contact are built as records and go through seedRecords, while the
 * messages, the contact request and the update are written directly as JSON. Times are counted
 * back from the moment of seeding: the update is 10 minutes old, the request 20, the offer 30 and
 * the newer message 40, so the entries have a known order by age.
 */
#pragma once

// A workspace with one Inbox entry of each kind, shared by the page's tests.

#include "state/app_state.h"
#include "support/state_seed.h"

#include <boost/json.hpp>

#include <chrono>
#include <string>

namespace {

namespace json = boost::json;

inline std::string iso(const RecordTime& t) { return t.toIso().toStdString(); }
// Reads the clock on each call, so two results are not exactly their difference apart; the
// ten-minute steps used below keep the order certain.
inline RecordTime minutesAgo(int m) { return RecordTime::now() - std::chrono::minutes(m); }

inline JobItem offeredJob() {
    JobItem j;
    j.id = "job-offer";
    j.sharedId = "shared-1";
    j.title = "Scaffold inspection";
    j.description = "Check the east scaffold before Friday.";
    // Received and still pending: the two values together make this an offer waiting for an
    // answer.
    j.origin = "received";
    j.offerStatus = "pending";
    j.createdByName = "Sam Carter";
    j.price = 120;
    j.priority = "high";
    j.createdAt = minutesAgo(30);
    JobTemplate a;
    a.id = "t1";
    a.name = "Harness check";
    JobTemplate b;
    b.id = "t2";
    b.name = "Permit";
    // The job carries its own template copies, so the seed needs no stored templates.
    j.templateSnapshots = {a, b};
    return j;
}

// One of each kind: a contact request, a job offer, a conversation with two unread
// messages and a read update.
inline void seedInboxOfEveryKind(PellivaneState& state) {
    ContactChannel lee;
    lee.id = "c1";
    lee.peerName = "Lee Park";
    lee.peerEmail = "lee@example.com";
    lee.status = "active";
    json::object dm;
    // The key must equal the contact's id, which ties the conversation to Lee Park.
    dm["c1"] = json::array{json::object{{"id", "m1"},
                                        {"sender", "Lee Park"},
                                        {"senderEmail", "lee@example.com"},
                                        {"body", "Are you on site?"},
                                        {"sentAt", iso(minutesAgo(50))}},
                           json::object{{"id", "m2"},
                                        {"sender", "Lee Park"},
                                        {"senderEmail", "lee@example.com"},
                                        {"body", "Gate code is 4411."},
                                        {"sentAt", iso(minutesAgo(40))}}};
    // The request's sender name is in lower case and spells its ó as two UTF-8 bytes, so a page
    // that changes the case of names meets a letter beyond ASCII.
    StateSeed::load(
        state, {{"contacts", seedRecords(QList<ContactChannel>{lee})},
                {"directMessages", dm},
                {"jobs", seedRecords(QList<JobItem>{offeredJob()})},
                {"incomingContactRequests", json::array{json::object{{"id", "cr1"},
                                                                     {"senderName", "ana l\xc3\xb3pez"},
                                                                     {"senderEmail", "ana@example.com"},
                                                                     {"message", "We met at the safety day."},
                                                                     {"createdAt", iso(minutesAgo(20))}}}},
                {"inboxItems", json::array{json::object{{"id", "ev1"},
                                                        {"kind", "service_notice"},
                                                        {"title", "Maintenance tonight"},
                                                        {"body", "The service restarts at 22:00."},
                                                        {"status", "read"},
                                                        {"createdAt", iso(minutesAgo(10))}}}}});
}

}  // namespace
