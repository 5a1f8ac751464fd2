#pragma once

// Two people of TwoAccounts made contacts through the real service, and a job handed from the
// first to the second as the first one's app would post it, whatever the job says of itself.

#include "contacts/contact_invitations.h"
#include "records/json_read.h"
#include "service/personal_identity.h"
#include "service/service_client.h"
#include "state/app_state.h"
#include "support/coro.h"
#include "support/two_accounts.h"

#include <boost/json.hpp>

namespace contact_pair {

// The second person joins the first one's invitation; answers how many contacts they hold.
inline qsizetype connect(PellivaneState& first, PellivaneState& second) {
    using brelt::test::await;
    ContactInvitations& invitations = first.contactsState().invitations();
    const ContactChannel invitation = await(invitations.createContactInvitation(
        brelt::test::TwoAccounts::kSecond.email, QStringLiteral("Marek")));
    await(second.contactsState().invitations().joinContact(invitations.contactInvitationLink(invitation)));
    return second.contactsState().contacts().size();
}

// Posts `job` (with `sharedId` as its id) from the first person to the second.
inline void handOver(PellivaneState& first, const QString& sharedId, boost::json::object job) {
    using brelt::test::TwoAccounts;
    first.identity().ensurePersonalCode();
    job["id"] = json_write::text(sharedId);
    boost::json::object body{{"id", json_write::text(sharedId)},
                             {"senderEmail", json_write::text(TwoAccounts::kFirst.email)},
                             {"recipientEmail", json_write::text(TwoAccounts::kSecond.email)},
                             {"senderToken", json_write::text(first.identity().personalCodeToken())},
                             {"job", std::move(job)}};
    auto sending = first.serviceClient().collaborationRequest(
        QStringLiteral("/api/shared-jobs"), QStringLiteral("POST"), boost::json::value(std::move(body)));
    brelt::test::await(std::move(sending));
}

// The second person's copy of the handed-over job, or null.
inline const JobItem* received(const PellivaneState& second, const QString& sharedId) {
    for (const JobItem& each : second.jobs())
        if (each.sharedId == sharedId) return &each;
    return nullptr;
}

}  // namespace contact_pair
