// The inbox between people on a real `brelt-service`: invitations, contact requests, join
// requests and job offers reach the other person's inbox, are answered there, and their read
// state is acknowledged; what is meant for someone else is refused.

#include <gtest/gtest.h>

#include <QSet>
#include <QTest>
#include <QUrl>

#include <functional>

#include "contacts/contact_invitations.h"
#include "contacts/contact_sync.h"
#include "contacts/shared_jobs.h"
#include "inbox/inbox_state.h"
#include "records/errors.h"
#include "records/json_read.h"
#include "state/app_state.h"
#include "support/coro.h"
#include "support/state_seed.h"
#include "support/two_accounts.h"
#include "support/view_test.h"
#include "support/test_helpers.h"
#include "teams/team_access_state.h"
#include "teams/team_codes.h"
#include "teams/team_life_cycle.h"

using brelt::test::await;
using brelt::test::TwoAccounts;

// Signs two people, Olivia and Marek, in to one running service and checks what each one's state
// holds after requests pass between them. A typical test lets one person send, refreshes the other
// so the item arrives, finds it with entryOf(), answers it, and refreshes the sender so the
// outcome comes back. Skipping a refresh leaves that person's state as it was before the other
// acted. Some tests first plant local state through StateSeed, or post items straight to the
// service, to reach conditions the ordinary calls do not produce.
inline void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }

namespace json = boost::json;

namespace {

using brelt::test::errorOf;

// Waits until the state's background team work (registration, join, pushes) has ended.
bool settled(PellivaneState& state) {
    // qWaitFor keeps the event loop running while it polls, so background work can finish during
    // the wait. After 15 seconds it gives up and the result is false, which is why callers wrap
    // the call in an expectation.
    return QTest::qWaitFor(
        [&] {
            // The three conditions have to hold at the same check: a finished background task may
            // still have a write in flight or a sync running.
            return state.teamsState().backgroundTeamWork() == 0 && state.teamWritesInFlight() == 0 &&
                   !state.teamsState().teamSyncRunning();
        },
        15000);
}

// The tests read a value in the result's lastSync as a refresh that got through; inboxErrorText()
// carries the reason when it did not.
InboxRefreshResult refresh(PellivaneState& state) { return await(state.inboxState().refreshUnifiedInbox()); }

// Returns a copy of the first match, which stays usable after a later refresh changes the list.
// With the default needsReply, answered entries are passed over, so an empty result also shows
// that no request of that kind is still open. Conversations ask for no answer and are looked up
// with false.
std::optional<InboxEntry> entryOf(PellivaneState& state, InboxEntryKind kind, bool needsReply = true) {
    for (const InboxEntry& e : state.inboxState().unifiedInbox())
        if (e.kind == kind && e.needsReply == needsReply) return e;
    return std::nullopt;
}

// Only the entry's id is used, so a copy taken earlier can be answered. A refusal comes out as an
// error, which the tests capture as text with errorOf().
void answer(PellivaneState& state, const InboxEntry& entry, bool accept) {
    await(state.inboxState().respondToInboxRequest(entry.id, accept));
}

// The pointer refers into team.members and is valid only while that list exists unchanged. It is
// null when nobody has the address; letter case is ignored.
const TeamMember* memberWith(const TeamSpace& team, const QString& email) {
    for (const TeamMember& m : team.members)
        if (m.email.compare(email, Qt::CaseInsensitive) == 0) return &m;
    return nullptr;
}

// Encodes whatever object it is given, with no check of the fields, so a test can write codes that
// are incomplete or meant for someone else. The form is the prefix followed by URL-safe base64 of
// the JSON without padding: {"v":1} is 7 bytes and becomes eyJ2IjoxfQ, 10 characters instead of 12
// with the two trailing equals signs.
QString invitationCode(const json::object& o) {
    const std::string text = json::serialize(o);
    return QStringLiteral("QD1-") +
           QString::fromLatin1(QByteArray(text.data(), qsizetype(text.size()))
                                   .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

// GoogleTest builds a new fixture object for each test, so people is constructed and started again
// every time and no test may count on entries left by another.
class InboxOnline : public ::testing::Test {
protected:
    // A fatal failure here makes GoogleTest skip the test body, so the tests can use olivia() and
    // marek() without checking that the start succeeded.
    void SetUp() override { ASSERT_TRUE(people.start()) << people.error().toStdString(); }

    PellivaneState& olivia() { return people.first(); }
    PellivaneState& marek() { return people.second(); }

    // The id comes back while registration with the service may still be running, so this waits
    // for it to settle before anyone is invited or asks to join. The checks are EXPECT because
    // ASSERT macros cannot be used in a function that returns a value.
    QString createTeam() {
        const QString id =
            olivia().teamsState().createTeam(QStringLiteral("Site Safety"), QStringLiteral("Inspections"));
        EXPECT_TRUE(settled(olivia()));
        EXPECT_TRUE(olivia().teamSyncErrors().isEmpty());
        return id;
    }

    // An item delivered to Marek as the service's fixture route stores it.
    QString deliverToMarek(json::object item) {
        // Overwrites any recipient the caller set, so the item itself is addressed to Marek in
        // each case. A recipientEmail inside the payload is a separate field and stays as given.
        item["recipientEmail"] = json_write::text(TwoAccounts::kSecond.email);
        const json::object reply = await(marek().serviceClient().collaborationRequest(
            QStringLiteral("/api/test/activity"), QStringLiteral("POST"), json::value(item)));
        // The id is the one the service assigned; tests need it to name the item in later
        // acknowledgements.
        return json_read::toQString(reply.at("id").as_string());
    }

    // Olivia asks Marek to connect; his inbox lists the request.
    InboxEntry contactRequestToMarek() {
        refresh(marek());  // publishes his personal code
        await(olivia().contactsState().invitations().requestContactByCode(marek().personalCode(),
                                                                          QStringLiteral("Hello Marek")));
        refresh(marek());
        const auto entry = entryOf(marek(), InboxEntryKind::contactRequest);
        EXPECT_TRUE(entry.has_value());
        // With no entry found, the expectation above has already failed the test; the empty entry
        // avoids reading an optional without a value, and the caller runs on with blank fields.
        return entry.value_or(InboxEntry{});
    }

    TwoAccounts people;
};

}  // namespace

TEST_F(InboxOnline, TeamInvitationReachesTheInviteeWhoJoinsFromTheInbox) {
    const QString id = createTeam();
    await(olivia().teamsState().inviteMember(id, QStringLiteral("Marek"), TwoAccounts::kSecond.email,
                                             QStringLiteral("member")));

    const InboxRefreshResult result = refresh(marek());
    EXPECT_TRUE(result.lastSync.has_value()) << marek().inboxState().inboxErrorText().toStdString();
    const auto invitation = entryOf(marek(), InboxEntryKind::teamInvitation);
    ASSERT_TRUE(invitation);
    EXPECT_EQ(invitation->title, "You have a team invitation");
    EXPECT_EQ(invitation->targetName, "Site Safety");
    EXPECT_TRUE(invitation->unread);
    // At least one rather than exactly one, so other unread entries would not break the check.
    // After the answer and a refresh the count has to be exactly zero.
    EXPECT_GE(marek().inboxState().inboxUnreadCount(), 1);

    answer(marek(), *invitation, true);
    ASSERT_EQ(marek().teams().size(), 1);
    EXPECT_EQ(marek().teams().first().id, id);
    EXPECT_EQ(marek().selectedTeamIndex(), 0);
    // The decision replaces the live entry and its acknowledgement reached the service.
    EXPECT_EQ(marek().inboxState().inboxRequestHistory().first().id, invitation->id);
    EXPECT_EQ(marek().inboxState().unifiedInbox().first().statusLabel(), "Accepted");
    EXPECT_TRUE(marek().inboxState().inboxPendingReadReceipts().isEmpty());
    // Fetches the feed again, so that the status checked next comes from the item as the service
    // now returns it and not just from the local mark.
    refresh(marek());
    EXPECT_EQ(json_read::toQString(marek().inboxState().inboxItems().first().stored.at("status").as_string()),
              "read");
    EXPECT_EQ(marek().inboxState().inboxUnreadCount(), 0);

    // Both mirrors and Olivia's people list show Marek active.
    await(olivia().teamsState().syncTeamWorkspaces());
    await(marek().teamsState().syncTeamWorkspaces());
    for (PellivaneState* state : {&olivia(), &marek()}) {
        const TeamMember* member = memberWith(state->teams().first(), TwoAccounts::kSecond.email);
        ASSERT_TRUE(member);
        EXPECT_EQ(member->status, "Available");
    }

    // A third person sees none of their items.
    auto chen = people.signIn({QStringLiteral("Chen Wu"), QStringLiteral("chen@example.com")});
    ASSERT_TRUE(chen) << people.error().toStdString();
    EXPECT_TRUE(refresh(*chen).lastSync.has_value()) << chen->inboxState().inboxErrorText().toStdString();
    EXPECT_TRUE(chen->inboxState().inboxItems().isEmpty());
    EXPECT_TRUE(chen->inboxState().unifiedInbox().isEmpty());
}

// An invitation whose code was written to name the invitee as the team's owner, under a
// made-up name (the service checks only the code's team id and token). Both ways in, the
// Inbox and a pasted code, end with the owner the service knows, and no refresh afterwards
// asks for join requests on the invitee's behalf.
TEST_F(InboxOnline, AForgedOwnerInAnInvitationCodeGivesWayToTheServiceOwner) {
    const QString id = createTeam();
    const TeamSpace team = olivia().teams().first();
    ASSERT_TRUE(team.memberToken.has_value());
    auto chen = people.signIn({QStringLiteral("Chen Wu"), QStringLiteral("chen@example.com")});
    ASSERT_TRUE(chen) << people.error().toStdString();
    // Starts from a copy of the real team, so the id and tokens are genuine and only the name, the
    // owner and the member list are changed. The invitation is posted directly to the service in
    // place of inviteMember(), with Olivia's address and personal token as the inviter, because
    // the code in it has to be the altered one. The code is also returned so that it can be
    // pasted.
    const auto forgedFor = [&](const QString& email, const QString& name) {
        TeamSpace forged = team;
        forged.name = name + QStringLiteral("’s own team");
        forged.ownerEmail = email;
        TeamMember owner;
        owner.name = name;
        owner.email = email;
        forged.members = {owner};
        const QString code = encodeTeamInvitation(forged, forged.memberToken);
        json::object body{{"workspaceId", json_read::toJsonString(id)},
                          {"token", json_read::toJsonString(*team.token)},
                          {"name", json_read::toJsonString(name)},
                          {"email", json_read::toJsonString(email)},
                          {"role", "member"},
                          {"actorEmail", json_read::toJsonString(TwoAccounts::kFirst.email)},
                          {"actorToken", json_read::toJsonString(olivia().personalCodeToken())},
                          {"invitationCode", json_read::toJsonString(code)}};
        await(olivia().serviceClient().collaborationRequest(QStringLiteral("/api/team-members"),
                                                            QStringLiteral("POST"), json::value(body)));
        return code;
    };
    // The returned code is not needed here, since Marek answers the item in his inbox; only Chen's
    // is kept for pasting.
    forgedFor(TwoAccounts::kSecond.email, TwoAccounts::kSecond.name);
    const QString chenCode = forgedFor(QStringLiteral("chen@example.com"), QStringLiteral("Chen Wu"));

    // Marek accepts in the Inbox; Chen pastes his code in Teams.
    refresh(marek());
    const auto invitation = entryOf(marek(), InboxEntryKind::teamInvitation);
    ASSERT_TRUE(invitation);
    answer(marek(), *invitation, true);
    // The item the service wrote names the owner, so not even the first moment is Marek's.
    ASSERT_EQ(marek().teams().size(), 1);
    EXPECT_EQ(marek().teams().first().ownerEmail, TwoAccounts::kFirst.email);
    EXPECT_EQ(marek().teams().first().name, "Site Safety");
    const TeamMember* owner = memberWith(marek().teams().first(), TwoAccounts::kFirst.email);
    ASSERT_TRUE(owner);
    EXPECT_EQ(owner->name, TwoAccounts::kFirst.name);
    // joinTeam() returns a value only when it turns the code down. The join itself goes on in the
    // background, so the team list may be looked at only once settled() reports the work done.
    ASSERT_FALSE(chen->teamsState().joinTeam(chenCode).has_value());
    ASSERT_TRUE(settled(*chen));

    for (PellivaneState* state : {&marek(), chen.get()}) {
        await(state->teamsState().syncTeamWorkspaces());
        ASSERT_EQ(state->teams().size(), 1);
        const TeamSpace& joined = state->teams().first();
        EXPECT_EQ(joined.ownerEmail.toLower(), TwoAccounts::kFirst.email)
            << state->profile().email.toStdString();
        EXPECT_EQ(joined.name, "Site Safety");
        EXPECT_FALSE(state->teamsState().access().canManageTeam(joined));
        // The second round catches a request that would be made only from the state the first
        // refresh left behind.
        for (int round = 0; round < 2; ++round) {
            EXPECT_TRUE(refresh(*state).lastSync.has_value())
                << state->inboxState().inboxErrorText().toStdString();
            EXPECT_FALSE(state->inboxState().networkRequestsNotice().has_value());
            EXPECT_TRUE(state->inboxState().inboxErrorText().isEmpty());
        }
    }
}

TEST_F(InboxOnline, ContactRequestAndJobOffersAreAnsweredFromTheInbox) {
    const InboxEntry request = contactRequestToMarek();
    EXPECT_EQ(request.title, "Olivia Hart wants to connect");
    EXPECT_EQ(request.displayBody(), "Hello Marek");
    // Two sources describe the same request, the request itself and the item the service wrote
    // about it. One event id on the entry shows they were merged and not listed twice.
    EXPECT_EQ(request.eventIds.size(), 1);  // the service's item folds into the request

    answer(marek(), request, true);
    EXPECT_TRUE(marek().inboxState().incomingContactRequests().isEmpty());
    ASSERT_EQ(marek().contactsState().contacts().size(), 1);
    refresh(olivia());  // her outbox poll joins the accepted request
    EXPECT_TRUE(olivia().inboxState().networkRequestOutbox().isEmpty());
    ASSERT_EQ(olivia().contactsState().contacts().size(), 1);
    EXPECT_EQ(olivia().contactsState().contacts().first().status, "connected");
    await(marek().contactsState().syncContacts());
    EXPECT_EQ(marek().contactsState().contacts().first().status, "connected");

    // Two jobs handed over: one accepted, one declined.
    for (const char* title : {"Scaffold inspection", "Roof survey"}) {
        SharedJobs::Offer offer;
        offer.title = QString::fromLatin1(title);
        await(olivia().contactsState().sharedJobs().sendContactJob(
            olivia().contactsState().contacts().first(), offer));
    }
    refresh(marek());
    // entryOf() stops at the first match, so both open offers are collected by hand. The size
    // check that follows also guards the indexing of offers[0] and offers[1].
    QList<InboxEntry> offers;
    for (const InboxEntry& e : marek().inboxState().unifiedInbox())
        if (e.kind == InboxEntryKind::jobRequest && e.needsReply) offers.append(e);
    ASSERT_EQ(offers.size(), 2);
    EXPECT_EQ(offers[0].senderName, "Olivia Hart");
    answer(marek(), offers[0], true);
    answer(marek(), offers[1], false);
    // Keyed by title and compared with the titles of the offers as answered, so the result does
    // not depend on which of the two offers the inbox lists first. A declined offer stays among
    // the jobs with its status; it is not removed.
    QHash<QString, QString> offerStatus;
    for (const JobItem& job : marek().jobs())
        offerStatus.insert(job.title, job.offerStatus.value_or(QString()));
    EXPECT_EQ(offerStatus.value(offers[0].title), "accepted");
    EXPECT_EQ(offerStatus.value(offers[1].title), "declined");
    EXPECT_FALSE(entryOf(marek(), InboxEntryKind::jobRequest));
    // Three answers so far: the contact request and the two offers.
    EXPECT_EQ(marek().inboxState().inboxRequestHistory().size(), 3);
    // offers[0] is a copy from before the answer and still says it needs a reply. The decision is
    // made from the current state of that id, so a second answer is refused.
    EXPECT_EQ(errorOf([&] { answer(marek(), offers[0], true); }), "This request no longer needs a reply.");
}

TEST_F(InboxOnline, DeclinesLeaveEverythingAsItWas) {
    // A contact request.
    const InboxEntry request = contactRequestToMarek();
    answer(marek(), request, false);
    refresh(olivia());
    // The outbox empties on a decline just as on an acceptance; what tells the two apart is that
    // no contact appears on either side.
    EXPECT_TRUE(olivia().inboxState().networkRequestOutbox().isEmpty());
    EXPECT_TRUE(olivia().contactsState().contacts().isEmpty());
    EXPECT_TRUE(marek().contactsState().contacts().isEmpty());
    EXPECT_EQ(marek().inboxState().unifiedInbox().first().statusLabel(), "Declined");

    // A team invitation: nothing is sent but its item is acknowledged.
    const QString id = createTeam();
    await(olivia().teamsState().inviteMember(id, QStringLiteral("Marek"), TwoAccounts::kSecond.email,
                                             QStringLiteral("member")));
    refresh(marek());
    const auto invitation = entryOf(marek(), InboxEntryKind::teamInvitation);
    ASSERT_TRUE(invitation);
    answer(marek(), *invitation, false);
    EXPECT_TRUE(marek().teams().isEmpty());
    EXPECT_TRUE(marek().inboxState().inboxPendingReadReceipts().isEmpty());

    // A join request to Olivia's team.
    await(marek().teamsState().lifeCycle().requestJoinTeam(encodeReusableTeamCode(id),
                                                           QStringLiteral("Let me in")));
    refresh(olivia());
    const auto join = entryOf(olivia(), InboxEntryKind::teamRequest);
    ASSERT_TRUE(join);
    EXPECT_EQ(join->title, "Marek Lind wants to join Site Safety");
    answer(olivia(), *join, false);
    EXPECT_TRUE(olivia().inboxState().incomingTeamRequests().isEmpty());
    refresh(marek());
    EXPECT_TRUE(marek().inboxState().networkRequestOutbox().isEmpty());
    EXPECT_TRUE(marek().teams().isEmpty());
}

// Each answer rewrites the workspace file once: its outcome, the request leaving, the seen
// marks and the acknowledgements sent go in the answer's own write.
TEST_F(InboxOnline, AnAnswerWritesTheWorkspaceOnce) {
    // Counts the file rewrites started by one step. Waiting first keeps a save still pending from
    // earlier steps out of the count, and waiting again afterwards makes sure the step's own save
    // is in it. With a counter at 7 before and 8 after, the result is 1.
    const auto writesOf = [](PellivaneState& state, const std::function<void()>& step) {
        StateSeed::waitForSaves(state);
        const int before = StateSeed::store(state)->rewritesStarted();
        step();
        StateSeed::waitForSaves(state);
        return StateSeed::store(state)->rewritesStarted() - before;
    };
    const InboxEntry request = contactRequestToMarek();
    EXPECT_EQ(writesOf(marek(), [&] { answer(marek(), request, false); }), 1) << "a contact request declined";
    EXPECT_EQ(marek().inboxState().inboxRequestHistory().size(), 1);

    const QString id = createTeam();
    await(marek().teamsState().lifeCycle().requestJoinTeam(encodeReusableTeamCode(id), QStringLiteral("Hi")));
    refresh(olivia());
    const auto join = entryOf(olivia(), InboxEntryKind::teamRequest);
    ASSERT_TRUE(join);
    EXPECT_EQ(writesOf(olivia(), [&] { answer(olivia(), *join, false); }), 1) << "a join request declined";
    EXPECT_EQ(olivia().inboxState().inboxRequestHistory().size(), 1);
    EXPECT_FALSE(entryOf(olivia(), InboxEntryKind::teamRequest));

    // A contact to hand jobs over, then two offers: one accepted, one declined.
    const InboxEntry again = contactRequestToMarek();
    answer(marek(), again, true);
    refresh(olivia());
    ASSERT_EQ(olivia().contactsState().contacts().size(), 1);
    for (const char* title : {"Scaffold inspection", "Roof survey"}) {
        SharedJobs::Offer offer;
        offer.title = QString::fromLatin1(title);
        await(olivia().contactsState().sharedJobs().sendContactJob(
            olivia().contactsState().contacts().first(), offer));
    }
    refresh(marek());
    QList<InboxEntry> offers;
    for (const InboxEntry& e : marek().inboxState().unifiedInbox())
        if (e.kind == InboxEntryKind::jobRequest && e.needsReply) offers.append(e);
    ASSERT_EQ(offers.size(), 2);
    // The first offer, i = 0, is accepted and the second declined, so both outcomes are held to a
    // single write.
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(writesOf(marek(), [&] { answer(marek(), offers[i], i == 0); }), 1) << "job offer " << i;
    EXPECT_FALSE(entryOf(marek(), InboxEntryKind::jobRequest));
    // Marek's four answers are the declined contact request, the accepted one and the two offers.
    // The join request was answered by Olivia and is in her history.
    EXPECT_EQ(marek().inboxState().inboxRequestHistory().size(), 4);
    EXPECT_TRUE(marek().inboxState().inboxPendingReadReceipts().isEmpty());
}

// Plants three waiting acknowledgements with a malformed id in the middle. The refresh sends the
// first, is refused at the second and does not try the third, so the last two remain in their
// order. A version that skipped the refused id would leave one entry and mark the third item read.
TEST_F(InboxOnline, AcknowledgementsStopAtTheFirstRefusalAndRetryFromThere) {
    const QString first = deliverToMarek({{"kind", "release"}, {"title", "One"}});
    const QString third = deliverToMarek({{"kind", "release"}, {"title", "Three"}});
    json::object keys;
    keys["inboxPendingReadReceipts"] = seedTexts({first, QStringLiteral("bad\nid"), third});
    StateSeed::load(marek(), keys);

    refresh(marek());
    EXPECT_EQ(marek().inboxState().inboxPendingReadReceipts(),
              (QStringList{QStringLiteral("bad\nid"), third}));
    EXPECT_TRUE(marek().inboxState().inboxErrorText().endsWith(
        "Read status is saved on this device; online acknowledgement will retry on refresh."));
    // A refresh whose acknowledgements were cut short does not count as complete, so no refresh
    // time is recorded.
    EXPECT_FALSE(marek().inboxState().inboxRefreshedAt().has_value());
    // The shortened list has to be in the serialized state as well as in memory, or the waiting
    // acknowledgements would not survive a reload.
    const json::value stored = StateSeed::snapshot(marek()).at("inboxPendingReadReceipts");
    EXPECT_EQ(stored.as_array().size(), 2u);
    QHash<QString, QString> status;
    for (const InboxItem& item : marek().inboxState().inboxItems())
        status.insert(item.id, json_read::toQString(item.stored.at("status").as_string()));
    EXPECT_EQ(status.value(first), "read");
    EXPECT_EQ(status.value(third), "unread");

    // The next refresh starts again from the refused one.
    refresh(marek());
    // Still two: the malformed id is refused again and goes on holding back the one behind it.
    EXPECT_EQ(marek().inboxState().inboxPendingReadReceipts().size(), 2);
}

TEST_F(InboxOnline, InvitationsForAnotherAccountOrIncompleteAreRefused) {
    // Complete apart from an invitedEmail, so by itself it does not say whom the invitation is
    // for.
    const json::object base{{"v", 1},
                            {"id", "team-elsewhere"},
                            {"token", std::string(48, 'a')},
                            {"name", "Depot"},
                            {"ownerEmail", "owner@example.com"},
                            {"role", "member"}};
    // Works on a copy of base, adding or replacing the given fields, so one case cannot affect the
    // next.
    const auto with = [&](std::initializer_list<std::pair<const char*, json::value>> changes) {
        json::object o = base;
        for (const auto& [key, value] : changes) o[key] = value;
        return o;
    };
    // A null recipient means the payload has no recipientEmail at all. The first three cases fail
    // on whom the invitation is for: the code names someone else, nobody is named, or the payload
    // names someone else. The last is addressed properly but its ownerEmail is not an address,
    // which gives the other sentence.
    const struct {
        json::object code;
        json::value recipient;
        const char* sentence;
    } cases[] = {
        {with({{"invitedEmail", "someone@example.com"}}),
         json::value(TwoAccounts::kSecond.email.toStdString()),
         "This invitation belongs to a different account."},
        {base, json::value(nullptr), "This invitation belongs to a different account."},
        {base, json::value("someone@example.com"), "This invitation belongs to a different account."},
        {with({{"ownerEmail", "nobody"}}), json::value(TwoAccounts::kSecond.email.toStdString()),
         "This invitation is missing its team connection details."},
    };
    // One at a time: invitations delivered within the same instant have no order of their own.
    QSet<QString> answered;
    for (qsizetype i = 0; i < qsizetype(std::size(cases)); ++i) {
        json::object payload{{"invitationCode", json_read::toJsonString(invitationCode(cases[i].code))}};
        if (!cases[i].recipient.is_null()) payload["recipientEmail"] = cases[i].recipient;
        deliverToMarek({{"kind", "team_invite"}, {"entityId", "team-elsewhere"}, {"payload", payload}});
        refresh(marek());
        QList<InboxEntry> fresh;
        for (const InboxEntry& e : marek().inboxState().unifiedInbox())
            if (e.kind == InboxEntryKind::teamInvitation && !answered.contains(e.id)) fresh << e;
        ASSERT_EQ(fresh.size(), 1) << i;
        answered << fresh.first().id;
        EXPECT_EQ(errorOf([&] { answer(marek(), fresh.first(), true); }),
                  QString::fromLatin1(cases[i].sentence))
            << i;
    }
    EXPECT_TRUE(marek().teams().isEmpty());
    EXPECT_TRUE(marek().inboxState().inboxRequestHistory().isEmpty());
}

TEST_F(InboxOnline, AutomationRecordsAreCreatedOnceAndStayDeleted) {
    deliverToMarek({{"kind", "automation_job"}, {"title", "Weekly check"}});
    deliverToMarek({{"kind", "automation_schedule"}, {"payload", {{"timeOfDay", "14:30"}}}});
    // An hour of 25 is not a valid time. The entry is still created, at the default start of 540
    // minutes, which is 9:00; the valid 14:30 becomes 14 * 60 + 30 = 870.
    deliverToMarek({{"kind", "automation_schedule"}, {"payload", {{"timeOfDay", "25:00"}}}});
    refresh(marek());
    const JobItem job = marek().jobs().first();
    EXPECT_TRUE(job.id.startsWith("automation-job-"));
    EXPECT_EQ(job.title, "Weekly check");
    QList<qint64> starts;
    for (const ScheduleBlock& b : marek().sessions())
        if (b.id.startsWith("automation-session-")) starts.append(b.startMinutes);
    // Sorted because the test makes no claim about the order of the two sessions.
    std::sort(starts.begin(), starts.end());
    EXPECT_EQ(starts, (QList<qint64>{540, 870}));

    // Deleted by the user while the item is still in the feed: it does not come back.
    QList<JobItem> jobs = marek().jobs();
    // The first job is the automation job read above. Only the local record goes; the item stays
    // in the service's feed, so the next refresh meets it again.
    jobs.removeFirst();
    json::object keys;
    keys["jobs"] = seedRecords(jobs);
    StateSeed::load(marek(), keys);
    // Saves the planted list before the count is taken, so that this write is not mistaken for one
    // made by the refresh.
    await(StateSeed::persist(marek()));
    const int writes = StateSeed::persistRuns(marek());
    refresh(marek());
    for (const JobItem& j : marek().jobs()) EXPECT_NE(j.id, job.id);
    // A refresh that brought nothing new wrote nothing.
    EXPECT_EQ(StateSeed::persistRuns(marek()), writes);
}

TEST_F(InboxOnline, AnAutomationSessionTakesItsPlaceInTheSchedulesDateOrder) {
    // One entry long before today and one long after: today's automation entry belongs between.
    const auto entry = [](const char* id, int year) {
        ScheduleBlock b;
        b.id = QString::fromLatin1(id);
        b.title = b.id;
        b.date = RecordTime::fromLocal(year, 6, 1);
        b.startMinutes = 600;
        b.durationMinutes = 30;
        return b;
    };
    json::object keys;
    keys["sessions"] = seedRecords(QList<ScheduleBlock>{entry("past", 2001), entry("future", 2099)});
    StateSeed::load(marek(), keys);
    deliverToMarek({{"kind", "automation_schedule"}, {"payload", {{"timeOfDay", "14:30"}}}});
    refresh(marek());
    QStringList ids;
    for (const ScheduleBlock& b : marek().sessions())
        ids.append(b.id.startsWith("automation-") ? "new" : b.id);
    EXPECT_EQ(ids, (QStringList{"past", "new", "future"}));
}

TEST_F(InboxOnline, AnAcceptedAnswerForAnotherTeamIsNotJoined) {
    const QString id = createTeam();
    await(marek().teamsState().lifeCycle().requestJoinTeam(encodeReusableTeamCode(id)));
    // The entry as it was stored names another team than the one that answers.
    json::object entry = marek().inboxState().networkRequestOutbox().first().stored;
    entry["teamId"] = "team-other";
    json::object keys;
    keys["networkRequestOutbox"] = json::array{entry};
    StateSeed::load(marek(), keys);
    refresh(olivia());
    const auto join = entryOf(olivia(), InboxEntryKind::teamRequest);
    ASSERT_TRUE(join);
    answer(olivia(), *join, true);
    refresh(marek());
    // The answered request leaves the outbox even though its team does not match; otherwise each
    // refresh would meet it again. The acceptance just does not lead to a team.
    EXPECT_TRUE(marek().inboxState().networkRequestOutbox().isEmpty());
    EXPECT_TRUE(marek().teams().isEmpty());
}

namespace {

// The ids of the unread message items in a person's feed, as the service holds them.
QStringList unreadMessageItemsOnService(PellivaneState& state) {
    // Address and token are percent-encoded, so a character such as + or & cannot change the
    // query: @ is sent as %40 and + as %2B.
    const QString path = QStringLiteral("/api/inbox?email=") +
                         QString::fromLatin1(QUrl::toPercentEncoding(state.profile().email)) +
                         QStringLiteral("&token=") +
                         QString::fromLatin1(QUrl::toPercentEncoding(state.personalCodeToken()));
    const json::object reply =
        await(state.serviceClient().collaborationRequest(path, QStringLiteral("GET"), json::value()));
    QStringList ids;
    for (const json::value& item : reply.at("items").as_array())
        if (json_read::toQString(item.at("kind").as_string()) == u"contact_message" &&
            json_read::toQString(item.at("status").as_string()) == u"unread")
            ids << json_read::toQString(item.at("id").as_string());
    return ids;
}

}  // namespace

// The service tells of a private message with one unread item per contact, which the
// conversation entry stands for: reading the conversation, in the inbox or in the
// conversation itself (also when every message there was read before), acknowledges it.
TEST_F(InboxOnline, ReadingAConversationAcknowledgesItsMessageItemOnTheService) {
    answer(marek(), contactRequestToMarek(), true);
    refresh(olivia());
    ASSERT_EQ(olivia().contactsState().contacts().size(), 1);
    await(marek().contactsState().syncContacts());
    ASSERT_EQ(marek().contactsState().contacts().size(), 1);
    const QString contactId = marek().contactsState().contacts().first().id;

    // Both passes use the same conversation. The second message has to produce a new unread item,
    // and finding exactly one again shows that the item of the first pass was really acknowledged.
    for (const bool inInbox : {true, false}) {
        SCOPED_TRACE(inInbox ? "read in the inbox" : "read in the conversation before");
        await(olivia().contactsState().sendContactMessage(olivia().contactsState().contacts().first(),
                                                          QStringLiteral("Site visit at nine?")));
        refresh(marek());
        const QStringList items = unreadMessageItemsOnService(marek());
        ASSERT_EQ(items.size(), 1);
        const auto conversation = entryOf(marek(), InboxEntryKind::directMessage, false);
        ASSERT_TRUE(conversation);
        // The entry carries the ids of the service's items it stands for; these are what reading
        // the conversation has to acknowledge.
        EXPECT_EQ(conversation->eventIds, items);
        if (inInbox) {
            EXPECT_TRUE(conversation->unread);
            await(marek().inboxState().markInboxEntrySeen(conversation->id));
        } else {
            // Every message is marked read already, as it was before the item was acknowledged.
            QStringList read = marek().readNotificationIds();
            for (const TeamMessage& m : marek().contactsState().directMessages().value(contactId))
                read << inboxContactMessageId(contactId, m.id);
            json::object keys;
            keys["readNotificationIds"] = seedTexts(read);
            StateSeed::load(marek(), keys);
            // Confirms the starting point: the entry already looks read on the device while the
            // service still holds its item as unread. The call that follows therefore has no
            // message left to mark and must still send the acknowledgement.
            ASSERT_FALSE(entryOf(marek(), InboxEntryKind::directMessage, false)->unread);
            await(marek().contactsState().markContactMessagesRead(contactId));
        }
        EXPECT_TRUE(unreadMessageItemsOnService(marek()).isEmpty());
        EXPECT_TRUE(marek().inboxState().inboxPendingReadReceipts().isEmpty());
        refresh(marek());
        const auto after = entryOf(marek(), InboxEntryKind::directMessage, false);
        ASSERT_TRUE(after);
        EXPECT_FALSE(after->unread);
        // With the item read on the service, a new refresh has nothing to attach to the
        // conversation, which itself stays in the inbox.
        EXPECT_TRUE(after->eventIds.isEmpty());
    }
}
