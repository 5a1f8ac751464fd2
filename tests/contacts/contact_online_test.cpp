// Two contacts through a real `brelt-service`: a request or an invitation connects them, the
// synchronisation brings status, profiles and messages both ways, and a pass commits what it
// can while one contact fails.

#include <gtest/gtest.h>

#include <QTest>

#include <boost/json.hpp>

#include "contacts/contact_invitations.h"
#include "contacts/contact_messages.h"
#include "contacts/contact_sync.h"
#include "contacts/contacts_state.h"
#include "records/errors.h"
#include "records/json_read.h"
#include "records/record_ids.h"
#include "service/http_error.h"
#include "service/personal_identity.h"
#include "shell/pellivane_app_model.h"
#include "state/app_state.h"
#include "support/coro.h"
#include "support/state_seed.h"
#include "support/two_accounts.h"
#include "support/test_helpers.h"

using brelt::test::await;
using brelt::test::ServiceProcess;
using brelt::test::TwoAccounts;
namespace json = boost::json;

inline void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }

namespace {

using brelt::test::failureOf;

QStringList bodies(const QList<TeamMessage>& thread) {
    QStringList out;
    for (const TeamMessage& m : thread) out << m.body;
    return out;
}

class ContactOnline : public ::testing::Test {
protected:
    ContactOnline() : people(ServiceProcess::Options{}) {}
    explicit ContactOnline(ServiceProcess::Options options) : people(std::move(options)) {}
    void SetUp() override { ASSERT_TRUE(people.start()) << people.error().toStdString(); }

    PellivaneState& olivia() { return people.first(); }
    PellivaneState& marek() { return people.second(); }

    // Olivia's invitation for Marek: her pending owner-side contact, its workspace and her
    // member record on the service.
    ContactChannel invite() {
        return await(olivia().contactsState().invitations().createContactInvitation(
            TwoAccounts::kSecond.email, TwoAccounts::kSecond.name));
    }

    // Marek joins with the code Olivia passed on; his join runs a full pass.
    void join(const ContactChannel& invitation) {
        await(marek().contactsState().invitations().joinContact(
            olivia().contactsState().invitations().contactInvitationCode(invitation)));
    }

    // Olivia asks Marek by his personal code, he accepts (his side owns the workspace) and her
    // next request refresh joins it. The contact's id.
    QString connectByRequest() {
        await(marek().contactsState().refreshNetworkRequests());
        await(olivia().contactsState().invitations().requestContactByCode(marek().personalCode()));
        await(marek().contactsState().refreshNetworkRequests());
        EXPECT_EQ(marek().inboxState().incomingContactRequests().size(), 1);
        await(marek().contactsState().invitations().answerContactRequest(
            marek().inboxState().incomingContactRequests().value(0).stored, true));
        EXPECT_EQ(marek().contactsState().contacts().size(), 1);
        return marek().contactsState().contacts().value(0).id;
    }

    static void addContact(PellivaneState& state, const ContactChannel& c) {
        QList<ContactChannel> contacts = state.contactsState().contacts();
        contacts.append(c);
        StateSeed::load(state, {{"contacts", seedRecords(contacts)}}, Change::Contacts);
    }

    // A contact whose workspace the service does not know: every request for it is refused.
    static ContactChannel unknownContact(PellivaneState& state, const QString& name) {
        ContactChannel c;
        c.id = makeId(u"contact");
        c.token = PersonalIdentity::collaborationToken();
        c.role = QStringLiteral("owner");
        c.peerName = name;
        c.status = QStringLiteral("connected");
        addContact(state, c);
        return c;
    }

    const ContactChannel& contactOf(PellivaneState& state, const QString& id) {
        for (const ContactChannel& c : state.contactsState().contacts())
            if (c.id == id) return c;
        static const ContactChannel none;
        ADD_FAILURE() << "no contact " << id.toStdString();
        return none;
    }

    TwoAccounts people;
};

TEST_F(ContactOnline, ContactsConnectAndMessagesFlowBothWays) {
    const QString id = connectByRequest();
    // Marek owns the workspace; he stays pending until Olivia has joined it.
    await(marek().contactsState().syncContacts());
    EXPECT_EQ(contactOf(marek(), id).status, QStringLiteral("pending"));
    EXPECT_EQ(contactOf(marek(), id).role, QStringLiteral("owner"));

    await(olivia().contactsState().refreshNetworkRequests());
    // The shell's periodic refresh runs the full pass.
    const ShellServices shell = shellServicesFor(marek());
    ASSERT_TRUE(shell.syncContacts);
    await(shell.syncContacts());
    await(olivia().contactsState().syncContacts());
    const ContactChannel his = contactOf(marek(), id);
    EXPECT_EQ(his.status, QStringLiteral("connected"));
    EXPECT_EQ(his.peerName, TwoAccounts::kFirst.name);
    EXPECT_EQ(his.peerEmail, TwoAccounts::kFirst.email);
    EXPECT_EQ(his.peerProfile.at("version"), json::value(1));
    EXPECT_EQ(his.peerProfile.at("email"), json::value(TwoAccounts::kFirst.email.toStdString()));
    EXPECT_TRUE(his.memberToken.has_value());
    const ContactChannel hers = contactOf(olivia(), id);
    EXPECT_EQ(hers.status, QStringLiteral("connected"));
    EXPECT_EQ(hers.peerName, TwoAccounts::kSecond.name);
    EXPECT_EQ(hers.role, QStringLiteral("member"));
    EXPECT_EQ(hers.peerProfile.at("email"), json::value(TwoAccounts::kSecond.email.toStdString()));
    const ContactChannel mine = hers;

    // Marek's conversation is open: what arrives is read at once. Olivia's is not.
    marek().contactsState().openContactConversation(mine.id);
    await(olivia().contactsState().sendContactMessage(hers, QStringLiteral("  Scaffold check at nine?  ")));
    const QList<TeamMessage> sent = olivia().contactsState().directMessages().value(mine.id);
    ASSERT_EQ(bodies(sent), QStringList{"Scaffold check at nine?"});
    EXPECT_FALSE(sent.first().id.startsWith(QStringLiteral("message-local")));  // the service's copy

    await(marek().contactsState().syncInboxMessages());
    const QList<TeamMessage> received = marek().contactsState().directMessages().value(mine.id);
    ASSERT_EQ(bodies(received), QStringList{"Scaffold check at nine?"});
    EXPECT_EQ(received.first().id, sent.first().id);
    EXPECT_EQ(received.first().senderEmail, TwoAccounts::kFirst.email);
    EXPECT_TRUE(marek().readNotificationIds().contains(inboxContactMessageId(mine.id, received.first().id)));

    await(marek().contactsState().sendContactMessage(his, QStringLiteral("Yes, bring the tags.")));
    await(olivia().contactsState().syncInboxMessages());
    const QList<TeamMessage> both = olivia().contactsState().directMessages().value(mine.id);
    ASSERT_EQ(bodies(both), (QStringList{"Scaffold check at nine?", "Yes, bring the tags."}));
    EXPECT_FALSE(olivia().readNotificationIds().contains(inboxContactMessageId(mine.id, both.last().id)));

    // Nothing new: a messages-only pass writes nothing and tells nobody.
    int announced = 0;
    QObject listener;
    QObject::connect(&olivia(), &PellivaneState::changed, &listener, [&] { ++announced; });
    const int writes = StateSeed::persistRuns(olivia());
    await(olivia().contactsState().syncInboxMessages());
    EXPECT_EQ(StateSeed::persistRuns(olivia()), writes);
    EXPECT_EQ(announced, 0);
    // Reopening later marks what came meanwhile; a full pass always writes.
    olivia().contactsState().openContactConversation(mine.id);
    await(olivia().contactsState().syncContacts());
    EXPECT_TRUE(olivia().readNotificationIds().contains(inboxContactMessageId(mine.id, both.last().id)));
    EXPECT_GT(StateSeed::persistRuns(olivia()), writes);

    // Blank texts send nothing; blocked contacts refuse.
    await(olivia().contactsState().sendContactMessage(hers, QStringLiteral("   ")));
    EXPECT_EQ(olivia().contactsState().directMessages().value(mine.id).size(), 2);
    await(olivia().contactsState().setContactBlocked(mine.id, true));
    EXPECT_EQ(
        failureOf(olivia().contactsState().sendContactMessage(hers, QStringLiteral("Hello?"))),
        QStringLiteral("This conversation is not available. Check your account and workspace connection."));
    EXPECT_EQ(olivia().contactsState().directMessages().value(mine.id).size(), 2);
}

TEST_F(ContactOnline, RequestsJoinThePassInFlightByTheSingleFlightRule) {
    const ContactChannel mine = invite();
    join(mine);
    ContactSync& sync = olivia().contactsState().sync();

    // Two full requests at once: one pass.
    int started = sync.passesStarted();
    auto first = olivia().contactsState().syncContacts();
    auto second = olivia().contactsState().syncContacts();
    auto messagesOnly = olivia().contactsState().syncInboxMessages();  // joins the full pass
    EXPECT_TRUE(sync.passInFlight());
    await(std::move(first));
    await(std::move(second));
    await(std::move(messagesOnly));
    EXPECT_EQ(sync.passesStarted(), started + 1);
    EXPECT_FALSE(sync.passInFlight());
    EXPECT_EQ(contactOf(olivia(), mine.id).peerName, TwoAccounts::kSecond.name);

    // A full request during a messages-only pass gets a full pass of its own afterwards: the
    // local rename lasts through the messages-only pass and gives way to Marek's own name.
    olivia().contactsState().updateContactDisplayName(mine.id, QStringLiteral("Scaffolder"));
    started = sync.passesStarted();
    auto quick = olivia().contactsState().syncInboxMessages();
    auto full = olivia().contactsState().syncContacts();
    await(std::move(quick));
    EXPECT_EQ(contactOf(olivia(), mine.id).peerName, QStringLiteral("Scaffolder"));
    await(std::move(full));
    EXPECT_EQ(sync.passesStarted(), started + 2);
    EXPECT_EQ(contactOf(olivia(), mine.id).peerName, TwoAccounts::kSecond.name);
}

TEST_F(ContactOnline, ASavedProfileReachesEveryContact) {
    ContactSync& sync = olivia().contactsState().sync();
    int started = sync.passesStarted();
    olivia().contactsState().publishContactProfile();  // no contacts yet: nothing to send
    EXPECT_EQ(sync.passesStarted(), started);

    const ContactChannel mine = invite();
    join(mine);
    await(marek().contactsState().syncContacts());
    EXPECT_EQ(contactOf(marek(), mine.id).peerProfile.at("email"),
              json::value(TwoAccounts::kFirst.email.toStdString()));

    json::object visibility = ContactVisibility().toJson();
    visibility["email"] = false;
    StateSeed::load(olivia(), {{"contactVisibility", visibility}}, Change::Settings);
    olivia().contactsState().publishContactProfile();
    EXPECT_EQ(sync.passesStarted(), started + 1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !sync.passInFlight(); }, 15000));
    await(marek().contactsState().syncContacts());
    const json::object& seen = contactOf(marek(), mine.id).peerProfile;
    EXPECT_EQ(seen.at("email"), json::value(""));
    EXPECT_EQ(seen.at("visibility").at("email"), json::value(false));
}

TEST_F(ContactOnline, OneBrokenContactKeepsItsRecordsWhileTheOthersCommit) {
    const ContactChannel mine = invite();
    join(mine);
    const ContactChannel broken = unknownContact(olivia(), QStringLiteral("Former colleague"));
    TeamMessage old;
    old.id = QStringLiteral("old-1");
    old.sender = QStringLiteral("Former colleague");
    old.senderEmail = QStringLiteral("former@example.com");
    old.body = QStringLiteral("Kept");
    JobItem job;
    job.id = QStringLiteral("job-kept");
    job.title = QStringLiteral("Kept job");
    job.status = QStringLiteral("ready");
    job.origin = QStringLiteral("team");
    job.teamId = broken.id;
    StateSeed::load(olivia(), {{"directMessages", json::object{{json_read::toJsonString(broken.id),
                                                                seedRecords(QList<TeamMessage>{old})}}},
                               {"jobs", seedRecords(QList<JobItem>{job})}});

    // The failure still reaches the caller, after the healthy contact committed.
    EXPECT_FALSE(failureOf(olivia().contactsState().syncContacts()).isEmpty());
    EXPECT_EQ(contactOf(olivia(), mine.id).status, QStringLiteral("connected"));
    EXPECT_EQ(contactOf(olivia(), broken.id).status, QStringLiteral("connected"));
    EXPECT_EQ(contactOf(olivia(), broken.id).peerName, QStringLiteral("Former colleague"));
    EXPECT_EQ(bodies(olivia().contactsState().directMessages().value(broken.id)), QStringList{"Kept"});
    ASSERT_EQ(olivia().jobs().size(), 1);
    EXPECT_EQ(olivia().jobs().first().id, QStringLiteral("job-kept"));

    // A message to the healthy contact is delivered; the follow-up pass fails on the broken
    // contact, but the delivered message stays and the send succeeds.
    await(olivia().contactsState().sendContactMessage(contactOf(olivia(), mine.id),
                                                      QStringLiteral("Delivered")));
    EXPECT_EQ(bodies(olivia().contactsState().directMessages().value(mine.id)), QStringList{"Delivered"});
    await(marek().contactsState().syncInboxMessages());
    EXPECT_EQ(bodies(marek().contactsState().directMessages().value(mine.id)), QStringList{"Delivered"});

    // A post the service refuses takes the local copy away again and says why.
    EXPECT_FALSE(
        failureOf(olivia().contactsState().sendContactMessage(broken, QStringLiteral("Lost"))).isEmpty());
    EXPECT_EQ(bodies(olivia().contactsState().directMessages().value(broken.id)), QStringList{"Kept"});

    // With only the broken contact left to sync, the pass fails without writing anything.
    await(olivia().contactsState().setContactBlocked(mine.id, true));
    const int writes = StateSeed::persistRuns(olivia());
    EXPECT_FALSE(failureOf(olivia().contactsState().syncContacts()).isEmpty());
    EXPECT_EQ(StateSeed::persistRuns(olivia()), writes);
    await(olivia().contactsState().setContactBlocked(mine.id, false));

    // Blocked, the broken contact is skipped entirely: no request, so no failure.
    await(olivia().contactsState().setContactBlocked(broken.id, true));
    await(olivia().contactsState().syncContacts());
    EXPECT_EQ(bodies(olivia().contactsState().directMessages().value(broken.id)), QStringList{"Kept"});
    EXPECT_EQ(olivia().jobs().size(), 1);
}

TEST_F(ContactOnline, PassesThatCannotFinishCommitNothing) {
    const ContactChannel mine = invite();
    join(mine);
    await(olivia().contactsState().syncContacts());
    olivia().contactsState().updateContactDisplayName(mine.id, QStringLiteral("Renamed here"));

    // A contact removed while the pass runs does not come back, nor do its thread and jobs.
    const ContactChannel extra = unknownContact(olivia(), QStringLiteral("Gone soon"));
    await(olivia().contactsState().setContactBlocked(extra.id, true));
    auto removing = olivia().contactsState().syncContacts();
    olivia().contactsState().removeContact(mine.id);
    await(std::move(removing));
    ASSERT_EQ(olivia().contactsState().contacts().size(), 1);
    EXPECT_EQ(olivia().contactsState().contacts().first().id, extra.id);
    EXPECT_FALSE(olivia().contactsState().directMessages().contains(mine.id));

    // The workspace changes under a pass: its reply is discarded and nothing is written.
    const ContactChannel again = invite();
    const QString before =
        json_read::toQString(json::serialize(StateSeed::snapshot(olivia()).at("contacts")));
    auto discarded = olivia().contactsState().syncContacts();
    StateSeed::raiseGeneration(olivia());
    EXPECT_EQ(failureOf(std::move(discarded)),
              QStringLiteral("Discarded response because the active workspace changed."));
    EXPECT_EQ(json_read::toQString(json::serialize(StateSeed::snapshot(olivia()).at("contacts"))), before);
    EXPECT_EQ(contactOf(olivia(), again.id).status, QStringLiteral("pending"));

    // Offline: the pass ends with the connection's sentence and changes nothing.
    people.service().stop();
    const QString offline = failureOf(olivia().contactsState().syncContacts());
    EXPECT_EQ(offline, QStringLiteral("Brelt is offline. Check your internet connection and try again."));
    EXPECT_EQ(json_read::toQString(json::serialize(StateSeed::snapshot(olivia()).at("contacts"))), before);
}

}  // namespace

// A thread longer than the service's pages: the service is started with no limit on how fast
// one person posts, so the test can write more than a page quickly.
class ContactPages : public ContactOnline {
protected:
    ContactPages()
        : ContactOnline(ServiceProcess::Options{true, false, {"--messages-per-minute", "65535"}}) {}
};

TEST_F(ContactPages, AThreadLongerThanAPageArrivesWholeAndInOrder) {
    const QString id = connectByRequest();
    await(olivia().contactsState().refreshNetworkRequests());
    await(marek().contactsState().syncContacts());
    await(olivia().contactsState().syncContacts());
    const ContactChannel hers = contactOf(olivia(), id);
    ASSERT_EQ(hers.status, QStringLiteral("connected"));

    // More than one page of the largest size, posted straight to the service.
    constexpr int kPosted = 1'100;
    const auto post = [&](int n) {
        json::object request{{"workspaceId", hers.id.toStdString()},
                             {"token", hers.token.toStdString()},
                             {"authorName", TwoAccounts::kFirst.name.toStdString()},
                             {"authorEmail", TwoAccounts::kFirst.email.toStdString()},
                             {"body", QStringLiteral("Reading %1").arg(n).toStdString()}};
        await(olivia().serviceClient().collaborationRequest(
            QStringLiteral("/api/team-messages"), QStringLiteral("POST"), json::value(std::move(request))));
    };
    for (int n = 1; n <= kPosted; ++n) post(n);

    await(marek().contactsState().syncInboxMessages());
    QList<TeamMessage> thread = marek().contactsState().directMessages().value(id);
    ASSERT_EQ(thread.size(), kPosted);
    EXPECT_EQ(thread.first().body, "Reading 1");
    EXPECT_EQ(thread.last().body, QStringLiteral("Reading %1").arg(kPosted));

    // One more: it lands after the others, and nothing is lost or repeated.
    post(kPosted + 1);
    await(marek().contactsState().syncInboxMessages());
    thread = marek().contactsState().directMessages().value(id);
    ASSERT_EQ(thread.size(), kPosted + 1);
    EXPECT_EQ(thread.last().body, QStringLiteral("Reading %1").arg(kPosted + 1));
    QSet<QString> ids;
    for (const TeamMessage& m : thread) ids.insert(m.id);
    EXPECT_EQ(ids.size(), kPosted + 1);
}
