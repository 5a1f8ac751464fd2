// A contact's app that names someone else as the creator of a job it hands over: the recipient
// still sees the account that sent it, through a real `brelt-service`.

#include <gtest/gtest.h>

#include "contactreq/contact_pair.h"
#include "support/two_accounts.h"

using brelt::test::await;
using brelt::test::TwoAccounts;

inline void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }

TEST(ForgedSharedJobOnline, TheRecipientSeesTheAccountThatSentTheJob) {
    TwoAccounts people;
    ASSERT_TRUE(people.start()) << people.error().toStdString();
    PellivaneState& olivia = people.first();
    PellivaneState& marek = people.second();
    ASSERT_EQ(contact_pair::connect(olivia, marek), 1);

    // Olivia's client writes the job as if a third person had made it and Marek were its sender.
    const QString sharedId = QStringLiteral("shared-job-1700000000000009");
    boost::json::object job{{"title", "Replace the fire doors"},
                            {"status", "ready"},
                            {"origin", "sent"},
                            {"counterpartyName", "Olivia Hart"},
                            {"counterpartyEmail", "olivia@example.com"},
                            {"createdByName", "Health and Safety Executive"},
                            {"createdByEmail", "inspector@example.com"},
                            {"offerStatus", "pending"}};
    contact_pair::handOver(olivia, sharedId, std::move(job));

    await(marek.syncSharedJobs());
    const JobItem* received = contact_pair::received(marek, sharedId);
    ASSERT_NE(received, nullptr);
    EXPECT_EQ(received->origin, "received");
    EXPECT_EQ(received->counterpartyName, TwoAccounts::kFirst.name);
    EXPECT_EQ(received->counterpartyEmail, TwoAccounts::kFirst.email);
    EXPECT_EQ(received->createdByName, TwoAccounts::kFirst.name);
    EXPECT_EQ(received->createdByEmail, TwoAccounts::kFirst.email);
}
