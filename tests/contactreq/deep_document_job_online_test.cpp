// A contact hands over a job whose document nests 20,000 levels deep, through a real
// `brelt-service`: the recipient's app receives it, opens its document as its text and writes
// it to Word, and lives.

#include <gtest/gtest.h>

#include "contacts/contact_invitations.h"
#include "documents/rich_document.h"
#include "documents/word_docx.h"
#include "records/json_read.h"
#include "service/personal_identity.h"
#include "service/service_client.h"
#include "state/app_state.h"
#include "support/coro.h"
#include "support/two_accounts.h"

using brelt::test::await;
using brelt::test::TwoAccounts;

TEST(DeepDocumentJobOnline, TheRecipientOpensAndExportsTheDocumentAsItsText) {
    TwoAccounts people;
    ASSERT_TRUE(people.start()) << people.error().toStdString();
    PellivaneState& olivia = people.first();
    PellivaneState& marek = people.second();
    ContactInvitations& invitations = olivia.contactsState().invitations();
    const ContactChannel invitation =
        await(invitations.createContactInvitation(TwoAccounts::kSecond.email, QStringLiteral("Marek")));
    await(marek.contactsState().invitations().joinContact(invitations.contactInvitationLink(invitation)));
    ASSERT_EQ(marek.contactsState().contacts().size(), 1);

    const int depth = 20000;
    const QString deep = QStringLiteral("<p>Scope</p>") + QString("<div>").repeated(depth) +
                         QStringLiteral("Check every door") + QString("</div>").repeated(depth);
    olivia.identity().ensurePersonalCode();
    const QString sharedId = QStringLiteral("shared-job-1700000000000011");
    boost::json::object job{{"id", json_write::text(sharedId)},
                            {"title", "Fire door survey"},
                            {"status", "ready"},
                            {"origin", "sent"},
                            {"documentStarted", true},
                            {"documentBody", "Scope\nCheck every door"},
                            {"documentEditorData", boost::json::object{{"html", json_write::text(deep)}}},
                            {"offerStatus", "pending"}};
    boost::json::object body{{"id", json_write::text(sharedId)},
                             {"senderEmail", json_write::text(TwoAccounts::kFirst.email)},
                             {"recipientEmail", json_write::text(TwoAccounts::kSecond.email)},
                             {"senderToken", json_write::text(olivia.identity().personalCodeToken())},
                             {"job", std::move(job)}};
    auto sending = olivia.serviceClient().collaborationRequest(
        QStringLiteral("/api/shared-jobs"), QStringLiteral("POST"), boost::json::value(std::move(body)));
    await(std::move(sending));

    await(marek.syncSharedJobs());
    const JobItem* received = nullptr;
    for (const JobItem& each : marek.jobs())
        if (each.sharedId == sharedId) received = &each;
    ASSERT_NE(received, nullptr);
    ASSERT_TRUE(received->documentEditorData.contains("html"));

    // What the editor opens with, and what the Word export writes, from the received job.
    const boost::json::object opened =
        await(initialRichDocument(received->documentEditorData, received->documentBody, {}));
    EXPECT_EQ(richDocumentPlain(QString::fromStdString(std::string(opened.at("html").as_string()))),
              QStringLiteral("Scope\nCheck every door"));
    const QByteArray docx = await(buildWordDocument(received->documentEditorData, {}));
    EXPECT_GT(docx.size(), 0);
}
