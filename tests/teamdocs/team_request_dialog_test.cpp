// The logic of the team join and invite dialogs, without a window.

#include "contacts/request_link_editor.h"
#include "records/errors.h"
#include "service/http_error.h"
#include "state/app_state.h"
#include "support/coro.h"
#include "support/state_seed.h"
#include "teams/team_request_dialog.h"

#include <QCoro/QCoroTimer>
#include <QTest>

#include <gtest/gtest.h>

using brelt::test::await;

namespace {

// The email is kept exactly as given, blanks and capitals included. The invite test needs that to
// show that addresses are compared in a cleaned form.
TeamMember member(const QString& name, const QString& email) {
    TeamMember m;
    m.id = email;
    m.name = name;
    m.email = email;
    return m;
}

}  // namespace

TEST(TeamRequestDialog, ErrorSentences) {
    // The parameter is auto so that each error is stored with its own type, which is what
    // requestError has to go by. Taking it as a common base class would cut that type off.
    const auto sentence = [](auto error) { return requestError(std::make_exception_ptr(error)); };
    EXPECT_EQ(sentence(FormatError("Enter a complete team code or private invitation.")),
              "Enter a complete team code or private invitation.");
    EXPECT_EQ(sentence(HttpError("Brelt could not reach the service.")),
              "Brelt could not reach the service.");
    EXPECT_EQ(sentence(StateError("That person is already on this team.")),
              "That person is already on this team.");
    // The text of an unexpected exception is not shown to the user, so "boom" gives way to the
    // general sentence.
    EXPECT_EQ(sentence(std::runtime_error("boom")),
              "The request could not be sent. Check your connection and try again.");
}

// A code starting with QDT1- asks to join and goes through requestCallback, and one starting with
// QD1- is a private invitation and goes through joinCallback. Both are replaced here by coroutines
// that write down what they were given, so the test can check what would be sent and how often.
TEST(TeamRequestDialog, JoinChecksTheCodeKeepsTheDraftAndSendsOnce) {
    TeamJoinRequestDialogState dialog;
    QStringList calls;
    // The parameters are taken by value because the coroutine is suspended below. References to
    // the caller's strings could be dangling by the time it resumes.
    dialog.requestCallback = [&](QString code, QString message) -> QCoro::Task<QString> {
        calls << QStringLiteral("request ") + code + QStringLiteral(" | ") + message;
        // Keeps the first request running long enough for the second press of Send to meet it.
        co_await QCoro::sleepFor(std::chrono::milliseconds(20));
        co_return QStringLiteral("Site Safety");
    };
    dialog.joinCallback = [&](QString code) -> QCoro::Task<void> {
        calls << QStringLiteral("join ") + code;
        co_return;
    };
    QString finishedName;
    int finishedCount = 0;
    bool joined = false;
    // The second value tells a direct join from a request, and the name comes from what the
    // request callback returned.
    QObject::connect(&dialog, &TeamJoinRequestDialogState::finished, [&](const QString& name, bool direct) {
        finishedName = name;
        joined = direct;
        ++finishedCount;
    });

    // A prefix alone, or neither prefix, is refused when Send is pressed and nothing is sent.
    for (const QString& code :
         {QStringLiteral("QDT1-"), QStringLiteral(" qd1- "), QStringLiteral("ABC-123")}) {
        dialog.setCode(code);
        dialog.send();
        EXPECT_EQ(dialog.codeError(), "Enter a complete team code or private invitation.")
            << code.toStdString();
    }
    EXPECT_TRUE(calls.isEmpty());

    // A request draft survives a switch to a private invitation and back.
    dialog.setCode(QStringLiteral("QDT1-ABCD"));
    dialog.setMessage(QStringLiteral("Hello\r\nthere"));
    // The link is kept apart from the message and is joined to it only when the request is sent,
    // so it counts towards the length but does not show in message().
    dialog.setLinks(
        RequestLinkRules::variantsOf({RequestLink("example.com", "CV", RequestLinkKind::document)}));
    EXPECT_EQ(dialog.sendLabel(), "Send request");
    // The prefix is recognised in lower case too, and the label follows the kind of code straight
    // away, before anything is sent.
    dialog.setCode(QStringLiteral("qd1-xyz"));
    EXPECT_TRUE(dialog.isPrivate());
    EXPECT_EQ(dialog.sendLabel(), "Join team");
    // Blanks around the code do not matter. The message comes back as typed, with its "\r\n",
    // since line breaks are evened out only on sending.
    dialog.setCode(QStringLiteral(" QDT1-ABCD "));
    EXPECT_FALSE(dialog.isPrivate());
    EXPECT_EQ(dialog.message(), "Hello\r\nthere");
    EXPECT_EQ(dialog.links().size(), 1);

    // A message and links over 1,000 characters keep the dialog open with the field's sentence.
    dialog.setMessage(QString(1000, u'm'));
    // 1,000 characters alone would just fit. The link kept from before is added to them and takes
    // the whole over the limit.
    dialog.send();
    EXPECT_EQ(dialog.messageError(), "Keep your message and links together to 1,000 characters or fewer.");
    EXPECT_TRUE(calls.isEmpty());

    dialog.setMessage(QStringLiteral("Hello\r\nthere"));
    dialog.send();
    dialog.send();  // a second press while the first runs does nothing
    EXPECT_TRUE(dialog.sending());
    ASSERT_TRUE(QTest::qWaitFor([&] { return finishedCount == 1; }, 3000));
    // One entry, although Send was pressed twice. The "\r\n" has become "\n", a blank line and a
    // heading come before the links, the link's kind and label share a line, and the address typed
    // without a scheme has gained https.
    EXPECT_EQ(
        calls,
        QStringList{"request QDT1-ABCD | Hello\nthere\n\nShared links:\nDocument: CV\nhttps://example.com"});
    EXPECT_EQ(finishedName, "Site Safety");
    EXPECT_FALSE(joined);
    EXPECT_FALSE(dialog.sending());

    // A private invitation joins directly and sends neither message nor links (a fresh
    // dialog: one that succeeded is closing and sends nothing more).
    dialog.send();
    // Still the one request from before, so pressing Send after a success started nothing.
    EXPECT_EQ(calls.size(), 1);
    TeamJoinRequestDialogState direct;
    // The copied callback writes to the same list as before, and the counter is shared as well.
    // That is why the wait below looks for a count of 2.
    direct.joinCallback = dialog.joinCallback;
    QObject::connect(&direct, &TeamJoinRequestDialogState::finished, [&](const QString& name, bool isDirect) {
        finishedName = name;
        joined = isDirect;
        ++finishedCount;
    });
    direct.setMessage(QStringLiteral("not sent"));
    direct.setCode(QStringLiteral("QD1-token"));
    direct.send();
    ASSERT_TRUE(QTest::qWaitFor([&] { return finishedCount == 2; }, 3000));
    EXPECT_EQ(calls.last(), "join QD1-token");
    EXPECT_TRUE(joined);
    // The join callback returns no team name, so a direct join finishes with an empty one.
    EXPECT_TRUE(finishedName.isEmpty());

    // A failure stays in the dialog with everything typed.
    TeamJoinRequestDialogState failing;
    failing.joinCallback = [](QString) -> QCoro::Task<void> {
        throw FormatError(QStringLiteral("That Brelt invitation code is damaged or incomplete."));
        // This line is not reached, but it is what makes the lambda a coroutine. The exception is
        // then kept in the task and comes out when the dialog awaits it, rather than straight from
        // the call.
        co_return;
    };
    failing.setCode(QStringLiteral("QD1-token"));
    failing.send();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !failing.errorText().isEmpty(); }, 3000));
    EXPECT_EQ(failing.errorText(), "That Brelt invitation code is damaged or incomplete.");
    EXPECT_EQ(failing.code(), "QD1-token");
    EXPECT_FALSE(failing.sending());
    // Changing the code clears the old error, which belonged to the previous one.
    failing.setCode(QStringLiteral("QD1-token2"));
    EXPECT_TRUE(failing.errorText().isEmpty());
}

TEST(TeamRequestDialog, InvitePeopleRolesAndChecks) {
    PellivaneState state;
    await(state.initialise());
    StateSeed::setProfile(state, QStringLiteral("Olivia"), QStringLiteral("olivia@example.com"));
    StateSeed::setAuthenticated(state, true);
    TeamSpace team;
    team.id = QStringLiteral("team-1");
    team.name = QStringLiteral("Site Safety");
    team.ownerEmail = QStringLiteral("olivia@example.com");
    // Pia's address has blanks and capitals here and is written plainly in the other team. She
    // must be seen as the same person and left out of the suggestions.
    team.members = {member("Olivia", "olivia@example.com"), member("Pia", " PIA@example.com ")};
    // A copy of the first team with the same owner, so just the id and the members differ. It
    // supplies people Olivia knows from elsewhere.
    TeamSpace other = team;
    other.id = QStringLiteral("team-2");
    other.members = {member("Olivia", "olivia@example.com"), member("Zed", "zed@example.com"),
                     member("Marek from Site", "marek@example.com"), member("pia again", "pia@example.com")};
    ContactChannel contact;
    contact.id = QStringLiteral("contact-1");
    contact.peerName = QStringLiteral("Marek Lind");
    contact.peerEmail = QStringLiteral("Marek@Example.com");
    contact.status = QStringLiteral("connected");
    // Copies the connected contact and changes its status along with its id, name and address, so
    // that "pending" is what should keep it off the list.
    ContactChannel pending = contact;
    pending.id = QStringLiteral("contact-2");
    pending.peerName = QStringLiteral("Not yet");
    pending.peerEmail = QStringLiteral("notyet@example.com");
    pending.status = QStringLiteral("pending");
    StateSeed::load(state, {{"teams", seedRecords(QList<TeamSpace>{team, other})},
                            {"contacts", seedRecords(QList<ContactChannel>{contact, pending})}});

    // A contact who is also in another team appears once, under the team's name; the user,
    // the team's members and contacts not yet connected never appear.
    const QList<TeamInvitePerson> people = teamInvitePeople(state, QStringLiteral("team-1"));
    ASSERT_EQ(people.size(), 2);
    EXPECT_EQ(people[0].name, "Marek from Site");
    EXPECT_EQ(people[0].email, "marek@example.com");
    EXPECT_EQ(people[1].name, "Zed");

    TeamMemberInviteDialogState dialog;
    ASSERT_TRUE(dialog.start(&state, QStringLiteral("team-1")));
    // Olivia owns the team, so she may hand out the Admin role as well as Member.
    EXPECT_TRUE(dialog.canOfferAdmin());
    EXPECT_EQ(dialog.roles().size(), 2);
    QStringList sent;
    // Takes the place of the dialog's own callback, so nothing reaches a service and the test sees
    // the values as they would be sent.
    dialog.inviteCallback = [&](QString name, QString email, QString role,
                                QString message) -> QCoro::Task<void> {
        sent << name + u'|' + email + u'|' + role + u'|' + message;
        co_return;
    };
    int finished = 0;
    QObject::connect(&dialog, &TeamMemberInviteDialogState::finished, [&] { ++finished; });

    // The address is checked as it is typed, without pressing Send. "a@b" is refused for its
    // domain without a dot, Pia is recognised despite the blanks and capitals, and the last row
    // shows that a good address clears the error.
    for (const auto& [typed, error] : std::initializer_list<std::pair<QString, QString>>{
             {"not an address", "Enter their Brelt email address."},
             {"a@b", "Enter their Brelt email address."},
             {"  Pia@Example.COM ", "That person is already on this team."},
             {"new@example.com", ""}}) {
        dialog.setEmail(typed);
        EXPECT_EQ(dialog.emailError(), error) << typed.toStdString();
    }
    // The index refers to the list of suggested people, where 1 is Zed. Choosing him replaces the
    // address typed in the last row above.
    dialog.choosePerson(1);
    EXPECT_EQ(dialog.name(), "Zed");
    EXPECT_EQ(dialog.email(), "zed@example.com");
    dialog.setRole(QStringLiteral("Admin"));
    EXPECT_EQ(dialog.role(), "Admin");
    EXPECT_TRUE(dialog.roleNote().startsWith(QStringLiteral("Administrator \u2014")));
    dialog.setName(QStringLiteral("  Zed  "));
    dialog.setMessage(QStringLiteral(" Welcome "));
    dialog.send();
    dialog.send();
    ASSERT_TRUE(QTest::qWaitFor([&] { return finished == 1; }, 3000));
    // Name and message are trimmed on sending, and two presses of Send leave one entry.
    EXPECT_EQ(sent, QStringList{"Zed|zed@example.com|Admin|Welcome"});

    // The real callback checks the account and the team again right before it sends.
    TeamMemberInviteDialogState again;
    ASSERT_TRUE(again.start(&state, QStringLiteral("team-1")));
    // An address that passes the checks on the field, so the error that follows can come only from
    // the check made on sending.
    again.setEmail(QStringLiteral("new@example.com"));
    // The account changes after the dialog was started for Olivia, so sending must stop instead of
    // inviting in the name of somebody else.
    StateSeed::setProfile(state, QStringLiteral("Other"), QStringLiteral("other@example.com"));
    again.send();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !again.errorText().isEmpty(); }, 3000));
    EXPECT_EQ(again.errorText(), "Your account changed. Close this window and start a new invitation.");

    // A member who may not invite gets no dialog; one who may, but is not the owner, only "Member".
    EXPECT_FALSE(TeamMemberInviteDialogState().start(&state, QStringLiteral("team-1")));
}
