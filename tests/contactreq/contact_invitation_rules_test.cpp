// The checks that invitations and requests make before anything is sent, and the invitation
// code's own form. On a state that is not signed in, a text that passes every check reaches
// the online client, which refuses with its signed-out sentence: that sentence shows the
// check let the text through.

#include <gtest/gtest.h>

#include "contacts/contact_invitations.h"
#include "contacts/contact_protocol.h"
#include "records/errors.h"
#include "state/app_state.h"
#include "support/coro.h"
#include "support/state_seed.h"
#include "support/test_helpers.h"

#include <QUrl>

#include <boost/json/serialize.hpp>

using brelt::test::await;

// GoogleTest finds PrintTo through the namespace of the argument's type. QString lives in the
// global one, so this function must stay outside the anonymous namespace to be used in failure
// messages.
inline void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }

namespace {

const QString kSignedOut = QStringLiteral("Sign in and finish any workspace reset before connecting.");

using brelt::test::errorOf;

// Encodes whatever bytes it is given without checking them, so broken contents can be put into a
// well-formed code. "[1,2]" becomes "QDC1-WzEsMl0", and "QDC1-WzEsMl0=" with padding.
QString codeOf(const char* json, bool withPadding = false) {
    QByteArray::Base64Options options = QByteArray::Base64UrlEncoding;
    if (!withPadding) options |= QByteArray::OmitTrailingEquals;
    return "QDC1-" + QString::fromLatin1(QByteArray(json).toBase64(options));
}

class ContactInvitationRules : public ::testing::Test {
protected:
    // Sets up the account and two contacts that the tables below rely on: Marek, whose invitation
    // is Olivia's, and Chen, where she is on the member side. Only Marek's entry has a member
    // token.
    void SetUp() override {
        StateSeed::setProfile(state, "Olivia Hart", "olivia@example.com");
        StateSeed::setIdentity(state, "QDU-OLIVI-AB12", QString(48, u'a'));
        ContactChannel owner;
        owner.id = "contact-1";
        owner.token = "owner-token";
        owner.memberToken = "member-token";
        owner.role = "owner";
        owner.peerName = "Marek";
        owner.peerEmail = "marek@example.com";
        ContactChannel member;
        member.id = "contact-2";
        member.token = "t";
        // Stored in mixed case on purpose, so that finding Chen under another spelling proves a
        // comparison that ignores case.
        member.peerEmail = "Chen@Example.com";
        StateSeed::load(state, {{"contacts", seedRecords(QList<ContactChannel>{owner, member})}});
    }
    ContactInvitations& invitations() { return state.contactsState().invitations(); }

    PellivaneState state;
};

TEST_F(ContactInvitationRules, TheCodeCarriesTheThirteenKeysInOrderAndOnlyAnOwnerSideContactHasOne) {
    const ContactChannel owner = state.contactsState().contacts().at(0);
    const QString code = invitations().contactInvitationCode(owner);
    ASSERT_TRUE(code.startsWith("QDC1-"));
    EXPECT_FALSE(code.contains(u'='));
    // The object keeps its keys in the order they were read, so comparing the serialised text
    // checks the order as well as the values. The token carried is the member token and not the
    // owner's own. Olivia appears both as owner and as peer, because she is the peer of whoever
    // opens the code, while Marek is the invited one.
    const auto decoded = decodeContactInvitation(code);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(
        boost::json::serialize(*decoded),
        R"({"v":1,"id":"contact-1","token":"member-token","name":"Direct · Marek",)"
        R"("description":"Private Brelt contact channel","role":"member","kind":"contact",)"
        R"("ownerName":"Olivia Hart","ownerEmail":"olivia@example.com","peerName":"Olivia Hart",)"
        R"("peerEmail":"olivia@example.com","invitedName":"Marek","invitedEmail":"marek@example.com"})");
    // Without a code the link is still formed, but it ends right after "contact=".
    EXPECT_EQ(invitations().contactInvitationCode(state.contactsState().contacts().at(1)), "");
    EXPECT_EQ(invitations().contactInvitationLink(state.contactsState().contacts().at(1)),
              state.serviceBaseUrl() + "/app#contact=");
}

TEST_F(ContactInvitationRules, PastedCodesAreReadInEveryFormAndRefusedWithTheirSentence) {
    const char* good =
        R"({"v":1,"id":"contact-9","token":"tok","kind":"contact","invitedEmail":"OLIVIA@example.com"})";
    const QString code = codeOf(good);
    struct Case {
        const char* what;
        QString text;
        QString error;
    };
    // mid(5) cuts off the five characters of "QDC1-" so that another prefix can be put before the
    // same contents. The row "joined already" expects no error at all: contact-2 is held since
    // SetUp, so joining ends quietly before the online client is reached.
    const Case cases[] = {
        {"plain code", code, kSignedOut},
        {"lower-case prefix", "  qdc1-" + code.mid(5) + "\n", kSignedOut},
        {"padding kept", codeOf(good, true), kSignedOut},
        {"link with ?", "https://brelt.example.com/app?contact=" + code + "&x=1", kSignedOut},
        {"percent-encoded link",
         "https://brelt.example.com/app#CONTACT=" + QString::fromLatin1(QUrl::toPercentEncoding(code)),
         kSignedOut},
        {"no invited e-mail", codeOf(R"({"id":"c","token":"t","kind":"contact"})"), kSignedOut},
        {"empty invited e-mail", codeOf(R"({"id":"c","token":"t","kind":"contact","invitedEmail":""})"),
         kSignedOut},
        {"not base64", "QDC1-***", "That contact invitation is not valid."},
        {"not an object", codeOf("[1,2]"), "That contact invitation is not valid."},
        {"not UTF-8", "QDC1-" + QString::fromLatin1(QByteArray("\xff\xfe{}").toBase64()),
         "That contact invitation is not valid."},
        {"team code prefix", "QD1-" + code.mid(5), "That contact invitation is not valid."},
        {"team kind", codeOf(R"({"id":"c","token":"t","kind":"team"})"),
         "That is a team code, not a contact code."},
        {"no kind", codeOf(R"({"id":"c","token":"t"})"), "That is a team code, not a contact code."},
        {"another account",
         codeOf(R"({"id":"c","token":"t","kind":"contact","invitedEmail":"Chen@Example.com"})"),
         "This invitation was sent to chen@example.com."},
        {"no token", codeOf(R"({"id":"c","kind":"contact"})"), "That invitation is incomplete."},
        {"empty id", codeOf(R"({"id":"","token":"t","kind":"contact"})"), "That invitation is incomplete."},
        {"joined already", codeOf(R"({"id":"contact-2","token":"t","kind":"contact"})"), ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(errorOf([&] { await(invitations().joinContact(c.text)); }), c.error) << c.what;
    // Neither a refused code nor the repeated join of contact-2 has added a contact.
    EXPECT_EQ(state.contactsState().contacts().size(), 2);
}

TEST_F(ContactInvitationRules, RequestsAndInvitationsCheckTheirInputBeforeSending) {
    struct Case {
        const char* what;
        // A function and not a ready task, because a QCoro task starts running as soon as it is
        // created. This way each call starts inside errorOf() and not while the table is being
        // built.
        std::function<QCoro::Task<void>()> run;
        QString error;
    };
    // The returned lambda is a coroutine, and its captures live in the lambda object, not in the
    // coroutine's frame. The object must therefore outlive the task. It does, as the table holds
    // it while the loop awaits the call. The texts are captured by value because the parameters
    // are gone by then.
    auto byCode = [this](QString code, QString message = {}) {
        return [this, code, message]() -> QCoro::Task<void> {
            co_await invitations().requestContactByCode(code, message);
        };
    };
    auto byIdentity = [this](QString name, QString email) {
        return [this, name, email]() -> QCoro::Task<void> {
            co_await invitations().requestContactByIdentity(name, email, {});
        };
    };
    // Takes the e-mail first and the name second, as createContactInvitation() does, which is the
    // reverse of byIdentity.
    auto invite = [this](QString email, QString name) {
        return [this, email, name]() -> QCoro::Task<void> {
            co_await invitations().createContactInvitation(email, name);
        };
    };
    const Case cases[] = {
        {"code in lower case with spaces", byCode("  qdu-marek-1x2y "), kSignedOut},
        {"four characters", byCode("QDU-ABCD"), "Enter a complete personal QDU code."},
        {"another prefix", byCode("QDT-ABCDE"), "Enter a complete personal QDU code."},
        {"own code", byCode("qdu-olivi-ab12"), "That is your own personal code."},
        {"long message", byCode("QDU-MAREK-1X2Y", QString(1001, u'x')),
         "Keep your message and links together to 1,000 characters or fewer."},
        {"identity", byIdentity(" Marek ", " MAREK@example.com "), kSignedOut},
        {"short name", byIdentity("M", "marek@example.com"), "Enter their full name and email address."},
        {"no @", byIdentity("Marek", "marek.example.com"), "Enter their full name and email address."},
        {"own account", byIdentity("olivia hart", "Olivia@Example.com"), "That is your own Brelt account."},
        {"invitation", invite("new@example.com", "New"), kSignedOut},
        {"blank name", invite("new@example.com", "  "), "Enter a name and valid email address."},
        {"bad e-mail", invite("new", "New"), "Enter a name and valid email address."},
        {"known in any case", invite(" chen@EXAMPLE.com", "Chen"), "That person is already in Contacts."},
    };
    for (const Case& c : cases) EXPECT_EQ(errorOf([&] { await(c.run()); }), c.error) << c.what;
    // Also holds for the rows that passed their checks and failed at sending: they leave behind
    // neither a contact nor an entry in the outbox.
    EXPECT_EQ(state.contactsState().contacts().size(), 2);
    EXPECT_TRUE(state.inboxState().networkRequestOutbox().isEmpty());
}

}  // namespace
