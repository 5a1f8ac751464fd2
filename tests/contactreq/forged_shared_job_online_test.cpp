// A contact's app that names someone else as the creator of a job it hands over: the recipient
// still sees the account that sent it, through a real `brelt-service`.

#include <gtest/gtest.h>

#include "contacts/contact_invitations.h"
#include "records/json_read.h"
#include "service/personal_identity.h"
#include "service/service_client.h"
#include "state/app_state.h"
#include "support/coro.h"
#include "support/two_accounts.h"

using brelt::test::await;
using brelt::test::TwoAccounts;

inline void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }

TEST(ForgedSharedJobOnline, TheRecipientSeesTheAccountThatSentTheJob) {
    TwoAccounts people;
    ASSERT_TRUE(people.start()) << people.error().toStdString();
    PellivaneState& olivia = people.first();
    PellivaneState& marek = people.second();
    ContactInvitations& invitations = olivia.contactsState().invitations();
    const ContactChannel invitation =
        await(invitations.createContactInvitation(TwoAccounts::kSecond.email, QStringLiteral("Marek")));
    await(marek.contactsState().invitations().joinContact(invitations.contactInvitationLink(invitation)));
    ASSERT_EQ(marek.contactsState().contacts().size(), 1);

    // Olivia's client writes the job as if a third person had made it and Marek were its sender.
    olivia.identity().ensurePersonalCode();
    const QString token = olivia.identity().personalCodeToken();
    const QString sharedId = QStringLiteral("shared-job-1700000000000009");
    boost::json::object job{{"id", json_write::text(sharedId)},
                            {"title", "Replace the fire doors"},
                            {"status", "ready"},
                            {"origin", "sent"},
                            {"counterpartyName", "Olivia Hart"},
                            {"counterpartyEmail", "olivia@example.com"},
                            {"createdByName", "Health and Safety Executive"},
                            {"createdByEmail", "inspector@example.com"},
                            {"offerStatus", "pending"}};
    boost::json::object body{{"id", json_write::text(sharedId)},
                             {"senderEmail", json_write::text(TwoAccounts::kFirst.email)},
                             {"recipientEmail", json_write::text(TwoAccounts::kSecond.email)},
                             {"senderToken", json_write::text(token)},
                             {"job", std::move(job)}};
    auto sending = olivia.serviceClient().collaborationRequest(
        QStringLiteral("/api/shared-jobs"), QStringLiteral("POST"), boost::json::value(std::move(body)));
    await(std::move(sending));

    await(marek.syncSharedJobs());
    const JobItem* received = nullptr;
    for (const JobItem& each : marek.jobs())
        if (each.sharedId == sharedId) received = &each;
    ASSERT_NE(received, nullptr);
    EXPECT_EQ(received->origin, "received");
    EXPECT_EQ(received->counterpartyName, TwoAccounts::kFirst.name);
    EXPECT_EQ(received->counterpartyEmail, TwoAccounts::kFirst.email);
    EXPECT_EQ(received->createdByName, TwoAccounts::kFirst.name);
    EXPECT_EQ(received->createdByEmail, TwoAccounts::kFirst.email);
}
