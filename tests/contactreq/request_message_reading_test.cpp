// Reading a received request message back into its message and links, the raw message of a
// stored request, and the merge of a polled request into its outbox entry.

#include <gtest/gtest.h>

#include "contacts/contact_protocol.h"
#include "contacts/contact_request_message.h"
#include "contacts/shared_jobs.h"

#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>

// It sits in the global namespace because QString does: GoogleTest finds PrintTo through the
// argument's own namespace, so inside the unnamed namespace below it would no longer be picked up.
// The quotes make empty texts and outer blanks visible in a failure message.
inline void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }

namespace {

// Parsing throws on malformed text, so a typing slip in a case fails its test instead of passing
// as an empty object.
boost::json::object object(const char* json) { return boost::json::parse(json).as_object(); }

RequestLink link(const QString& address, const QString& title = {},
                 RequestLinkKind kind = RequestLinkKind::website) {
    return RequestLink(address, title, kind);
}

TEST(RequestMessageReading, ComposedTextsParseBackToTheirMessageAndLinks) {
    // Each link strains the round trip differently: a plain one with a title, one with upper-case
    // scheme and host and no title, and one without a scheme whose title equals its host.
    const QList<RequestLink> links{
        link("https://docs.example.com/plan", "Site plan", RequestLinkKind::document),
        link("HTTPS://Photos.Example.com/A?b=1#c", {}, RequestLinkKind::image),
        link("video.example.org", "video.example.org", RequestLinkKind::video)};
    struct Case {
        const char* name;
        QString message;
        QList<RequestLink> links;
    };
    const Case cases[] = {
        {"message and links", "Hello Marek,\n\nplease look.", links},
        {"links alone", "", links.mid(0, 1)},
        {"message alone", "Just a note", {}},
        // The marker inside the message itself: only the last one starts the links block.
        {"marker in the message", "See below\n\nShared links:\nnot really", links.mid(1, 1)},
    };
    for (const Case& c : cases) {
        // The expected values come from the links that went in, so composing and parsing are
        // checked as a pair and the exact wire text stays free.
        const QString wire = composeRequestMessage(c.message, c.links);
        const RequestMessageParts parts = parseRequestMessage(wire);
        EXPECT_EQ(parts.message, c.message.trimmed()) << c.name;
        // The sizes have to match before the loop indexes both lists; a mismatch ends the test
        // here.
        ASSERT_EQ(parts.links.size(), c.links.size()) << c.name;
        for (qsizetype i = 0; i < c.links.size(); ++i) {
            // Address, kind and label are compared, but not the title, because a title may
            // legitimately come back empty while the label stays the same.
            EXPECT_EQ(parts.links[i].uri(), c.links[i].uri()) << c.name;
            EXPECT_EQ(parts.links[i].kind(), c.links[i].kind()) << c.name;
            EXPECT_EQ(parts.links[i].label(), c.links[i].label()) << c.name;
        }
    }
    // A title equal to the host comes back empty; its label is the same.
    const RequestMessageParts hostTitle = parseRequestMessage(composeRequestMessage("", links.mid(2, 1)));
    EXPECT_EQ(hostTitle.links.value(0).title(), QString());
    // Lone and paired carriage returns read as line feeds.
    const RequestMessageParts crlf = parseRequestMessage(
        QStringLiteral("Hi\r\n\r\nShared links:\rWebsite: Plan\r\nhttps://a.example.com/p"));
    // The text mixes paired and lone carriage returns. Each pair has to become one line feed:
    // "Hi\r\n\r\n" gives the two that the marker needs, and the lone one after "Shared links:"
    // gives the line break before the block.
    EXPECT_EQ(crlf.message, "Hi");
    ASSERT_EQ(crlf.links.size(), 1);
    EXPECT_EQ(crlf.links[0].title(), "Plan");
}

TEST(RequestMessageReading, TextsOffTheFormatAreShownWholeWithoutLinks) {
    // Well formed by itself, so the cases built from it fail through number, repetition, spacing
    // or length and not through the block.
    const QString block = QStringLiteral("Website: A\nhttps://a.example.com/");
    struct Case {
        const char* name;
        QString text;
    };
    // One bad block is enough to refuse all links. Three blocks pass in the test above, four do
    // not. The repeated link differs in label and final slash yet counts as the same address. The
    // long text has 3,990 + 16 for the marker + 33 for the block = 4,039 code units.
    const Case cases[] = {
        {"four blocks", "Hi\n\nShared links:\n" + QStringList(4, block).join("\n\n")},
        {"three lines", "Hi\n\nShared links:\nWebsite: A\nhttps://a.example.com/\nextra"},
        {"unknown label", "Hi\n\nShared links:\nPodcast: A\nhttps://a.example.com/"},
        {"label without blank", "Hi\n\nShared links:\nWebsite:A\nhttps://a.example.com/"},
        {"not http", "Hi\n\nShared links:\nWebsite: A\nftp://a.example.com/"},
        {"no scheme", "Hi\n\nShared links:\nWebsite: A\na.example.com/"},
        {"local host", "Hi\n\nShared links:\nWebsite: A\nhttps://printer.local/"},
        {"user information", "Hi\n\nShared links:\nWebsite: A\nhttps://me:pw@a.example.com/"},
        {"title with a zero-width space",
         QString("Hi\n\nShared links:\nWebsite: A") + QChar(0x200B) + "B\nhttps://a.example.com/"},
        {"same link twice", "Hi\n\nShared links:\n" + block + "\n\nImage: B\nhttps://a.example.com"},
        {"empty block", "Hi\n\nShared links:\n" + block + "\n\n\n\n" + block},
        {"over 4,000 code units", QString(3990, u'x') + "\n\nShared links:\n" + block},
        {"no marker", "Shared links: none\nhttps://a.example.com/"},
    };
    for (const Case& c : cases) {
        // The added blanks and line feed show that the fallback trims the outer edges while
        // leaving the marker and the refused links in the message.
        const RequestMessageParts parts = parseRequestMessage("  " + c.text + "\n");
        EXPECT_TRUE(parts.links.isEmpty()) << c.name;
        EXPECT_EQ(parts.message, c.text.trimmed()) << c.name;
    }
}

TEST(RequestMessageReading, StoredRequestGivesTheFirstNonBlankTextOfMessageThenBody) {
    struct Case {
        const char* json;
        QString expected;
    };
    // Values that are not strings are passed over, not converted, so 42 gives way to the body and
    // a list gives nothing. The chosen text is trimmed and its line endings become line feeds.
    const Case cases[] = {
        {R"({"message":"  Hello\r\nthere ","body":"x"})", "Hello\nthere"},
        {R"({"message":"   ","body":"From body"})", "From body"},
        {R"({"message":42,"body":"Body wins"})", "Body wins"},
        {R"({"message":null,"body":["list"]})", ""},
        {R"({})", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(contactRequestMessageFrom(object(c.json)), c.expected) << c.json;
}

TEST(RequestMessageReading, PendingMergeKeepsLocalKeysAndTheOwnMessageWhenThePolledCopyHasNone) {
    struct Case {
        const char* entry;
        const char* polled;
        const char* expected;
    };
    // Polled values replace the entry's, and keys the polled copy lacks, such as senderToken,
    // survive. For contact and team requests the message is the first non-blank text of the polled
    // message and body: " " with "Theirs" gives "Theirs", and the entry's "Mine" stays only when
    // both are blank or absent.
    const Case cases[] = {
        {R"({"id":"r1","kind":"contact","senderToken":"t","message":"Mine"})", R"({"status":"pending"})",
         R"({"id":"r1","kind":"contact","senderToken":"t","message":"Mine","status":"pending"})"},
        {R"({"id":"r1","kind":"team","message":"Mine"})", R"({"message":" ","body":"Theirs"})",
         R"({"id":"r1","kind":"team","message":"Theirs","body":"Theirs"})"},
        {R"({"id":"r1","kind":"contact","message":"Mine"})", R"({"message":"New"})",
         R"({"id":"r1","kind":"contact","message":"New"})"},
        // Another kind takes the polled copy as it is.
        {R"({"id":"r1","kind":"other","message":"Mine"})", R"({"message":""})",
         R"({"id":"r1","kind":"other","message":""})"},
        // No kind in the entry: the polled copy's kind decides.
        {R"({"id":"r1","message":"Mine"})", R"({"kind":"contact","message":null})",
         R"({"id":"r1","message":"Mine","kind":"contact"})"},
    };
    // Comparing serialised text makes key order count: the entry's keys come first in their order,
    // then the new polled ones, as in the last case where kind follows message.
    for (const Case& c : cases)
        EXPECT_EQ(boost::json::serialize(mergePendingNetworkRequest(object(c.entry), object(c.polled))),
                  boost::json::serialize(object(c.expected)))
            << c.entry << " + " << c.polled;
}

TEST(SharedJobReading, RecordsBecomeThisSidesJobsAndBadRecordsFailTheWholeList) {
    const auto reply = object(R"({"jobs":[
        {"id":"shared-job-1","role":"sender","status":"active","offerStatus":"accepted",
         "job":{"id":"x","title":"Sent","counterpartyName":"Marek","counterpartyEmail":"marek@example.com",
                "createdByName":"Olivia","createdByEmail":"olivia@example.com","syncToken":"leaked"}},
        {"id":"shared-job-2","role":"recipient",
         "job":{"title":"Received","counterpartyName":"Olivia","counterpartyEmail":"olivia@example.com",
                "createdByName":"Someone else","createdByEmail":"someone@example.com"}},
        {"job":{"id":"own-id","title":"No record id"}}
    ]})");
    // The token passed in ends up on the jobs; the "leaked" one inside the first job must not.
    const QList<JobItem> jobs = sharedJobsFromReply(reply, "my-token");
    ASSERT_EQ(jobs.size(), 3);
    // The record's id beats the "x" inside the job.
    EXPECT_EQ(jobs[0].id, "shared-job-1");
    EXPECT_EQ(jobs[0].origin, "sent");
    EXPECT_EQ(jobs[0].status, "active");
    EXPECT_EQ(jobs[0].offerStatus, "accepted");
    EXPECT_EQ(jobs[0].syncToken, "my-token");
    EXPECT_EQ(jobs[0].counterpartyEmail, "marek@example.com");
    EXPECT_EQ(jobs[1].origin, "received");
    // Neither the record nor its job gives a status or an offer status here, so these two are the
    // defaults.
    EXPECT_EQ(jobs[1].status, "ready");
    EXPECT_EQ(jobs[1].offerStatus, "pending");
    // A received job's counterparty is the service's, whatever the job says created it.
    EXPECT_EQ(jobs[1].counterpartyName, "Olivia");
    EXPECT_EQ(jobs[1].counterpartyEmail, "olivia@example.com");
    EXPECT_EQ(jobs[2].id, "own-id");
    // The job's own id serves as its id, but only a record id makes it a shared one.
    EXPECT_FALSE(jobs[2].sharedId.has_value());

    // A wrong type throws at any level: the record, its job, a field of the job, or the list
    // itself.
    for (const char* bad : {R"({"jobs":[1]})", R"({"jobs":[{"id":"a","job":"text"}]})",
                            R"({"jobs":[{"id":"a","job":{"title":7}}]})", R"({"jobs":{}})"})
        EXPECT_ANY_THROW(sharedJobsFromReply(object(bad), "t")) << bad;
    // A missing list, unlike one of the wrong type, means no jobs.
    EXPECT_TRUE(sharedJobsFromReply(object("{}"), "t").isEmpty());
}

TEST(SharedJobReading, ARecordWithABlankIdIsPassedOver) {
    const struct {
        const char* record;
        // Only an absent record id falls back to the job's own id; a blank one skips the record
        // even if the job has a usable id.
        const char* id;  // nullptr: the record is skipped
    } cases[] = {
        {R"({"job":{"id":"","title":"Blank own id"}})", nullptr},
        {R"({"id":"","job":{"id":"own-id","title":"Blank record id"}})", nullptr},
        {R"({"id":"  ","job":{"title":"White space record id"}})", nullptr},
        {R"({"job":{"id":" \t","title":"White space own id"}})", nullptr},
        {R"({"id":"shared-1","job":{"id":"","title":"Record id wins"}})", "shared-1"},
        {R"({"id":7,"job":{"title":"Number record id"}})", "7"},
    };
    for (const auto& c : cases) {
        // The sound record after each case shows that a skipped record does not end the reading.
        const std::string reply =
            std::string(R"({"jobs":[)") + c.record + R"(,{"id":"shared-next","job":{"title":"Next"}}]})";
        const QList<JobItem> jobs = sharedJobsFromReply(object(reply.c_str()), "t");
        ASSERT_EQ(jobs.size(), c.id ? 2 : 1) << c.record;
        EXPECT_EQ(jobs.last().id, "shared-next") << c.record;
        if (c.id) {
            EXPECT_EQ(jobs.first().id, c.id) << c.record;
            // The shared id is optional, so this comparison also fails when it is unset.
            EXPECT_EQ(jobs.first().sharedId, c.id) << c.record;
        }
    }
}

TEST(SharedJobReading, AJobForTheServiceNeverCarriesTheToken) {
    JobItem job;
    job.id = "shared-job-1";
    job.syncToken = "personal-token";
    const boost::json::object wire = sharedJobForService(job);
    // The key has to stay, with null as its value; checking for it first keeps the lookup below
    // from throwing.
    ASSERT_TRUE(wire.contains("syncToken"));
    EXPECT_TRUE(wire.at("syncToken").is_null());
    // The equal key count shows that blanking the token leaves the record's size unchanged.
    EXPECT_EQ(wire.size(), job.toJson().size());
}

}  // namespace
