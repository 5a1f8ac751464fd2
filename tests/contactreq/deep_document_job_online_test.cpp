// A contact hands over a job whose document nests 20,000 levels deep, through a real
// `brelt-service`: the recipient's app receives it, opens its document as its text and writes
// it to Word, and lives.

#include <gtest/gtest.h>

#include "contactreq/contact_pair.h"
#include "documents/rich_document.h"
#include "documents/word_docx.h"
#include "support/two_accounts.h"

using brelt::test::await;
using brelt::test::TwoAccounts;

TEST(DeepDocumentJobOnline, TheRecipientOpensAndExportsTheDocumentAsItsText) {
    TwoAccounts people;
    ASSERT_TRUE(people.start()) << people.error().toStdString();
    PellivaneState& olivia = people.first();
    PellivaneState& marek = people.second();
    ASSERT_EQ(contact_pair::connect(olivia, marek), 1);

    const int depth = 20000;
    const QString deep = QStringLiteral("<p>Scope</p>") + QString("<div>").repeated(depth) +
                         QStringLiteral("Check every door") + QString("</div>").repeated(depth);
    const QString sharedId = QStringLiteral("shared-job-1700000000000011");
    boost::json::object job{{"title", "Fire door survey"},
                            {"status", "ready"},
                            {"origin", "sent"},
                            {"documentStarted", true},
                            {"documentBody", "Scope\nCheck every door"},
                            {"documentEditorData", boost::json::object{{"html", json_write::text(deep)}}},
                            {"offerStatus", "pending"}};
    contact_pair::handOver(olivia, sharedId, std::move(job));

    await(marek.syncSharedJobs());
    const JobItem* received = contact_pair::received(marek, sharedId);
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
