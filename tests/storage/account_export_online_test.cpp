// The account-data export of workspaces whose teams and contacts came through a real
// `brelt-service`: the invitation codes the workspace keeps (in its inbox, its answered
// requests and its messages) leave it with no token inside.

#include <gtest/gtest.h>

#include <QFile>
#include <QRegularExpression>
#include <QTest>

#include "contacts/contact_invitations.h"
#include "inbox/inbox_state.h"
#include "records/json_read.h"
#include "state/app_state.h"
#include "support/coro.h"
#include "support/temp_app_data.h"
#include "support/two_accounts.h"
#include "teams/team_codes.h"

#include <boost/json.hpp>

using brelt::test::await;
using brelt::test::TwoAccounts;

namespace json = boost::json;

namespace {

bool settled(PellivaneState& state) {
    return QTest::qWaitFor(
        [&] {
            return state.teamsState().backgroundTeamWork() == 0 && state.teamWritesInFlight() == 0 &&
                   !state.teamsState().teamSyncRunning();
        },
        15000);
}

void refresh(PellivaneState& state) { (void)await(state.inboxState().refreshUnifiedInbox()); }

void accept(PellivaneState& state, InboxEntryKind kind) {
    for (const InboxEntry& e : state.inboxState().unifiedInbox())
        if (e.kind == kind && e.needsReply) {
            await(state.inboxState().respondToInboxRequest(e.id, true));
            return;
        }
    ADD_FAILURE() << "no entry to accept";
}

// Every secret the workspace holds for its teams and contacts.
QStringList tokensOf(const PellivaneState& state) {
    QStringList tokens{state.personalCodeToken()};
    for (const TeamSpace& team : state.teams())
        tokens << team.token.value_or("") << team.memberToken.value_or("");
    for (const ContactChannel& contact : state.contactsState().contacts())
        tokens << contact.token << contact.memberToken.value_or("");
    tokens.removeAll(QString());
    return tokens;
}

// The objects behind every code left in a text that still decodes to one.
QList<json::object> decodedCodes(const QString& text, int* masked) {
    static const QRegularExpression code(QStringLiteral("(?:QDT1|QDC1|QD1)-([A-Za-z0-9+/_-]+=*)"),
                                         QRegularExpression::CaseInsensitiveOption);
    QList<json::object> objects;
    for (auto it = code.globalMatch(text); it.hasNext();) {
        QString encoded = it.next().captured(1);
        encoded.replace(u'-', u'+').replace(u'_', u'/');
        const QByteArray bytes = QByteArray::fromBase64(encoded.toLatin1());
        boost::system::error_code error;
        json::value parsed = json::parse(bytes.toStdString(), error);
        if (!error && parsed.is_object()) objects.append(parsed.as_object());
    }
    *masked = int(text.count(QStringLiteral("[invitation code removed]")));
    return objects;
}

}  // namespace

TEST(AccountExportOnline, NoInvitationCodeLeftInTheExportCarriesAToken) {
    TwoAccounts people;
    ASSERT_TRUE(people.start()) << people.error().toStdString();
    PellivaneState& olivia = people.first();
    PellivaneState& marek = people.second();

    // A team invitation accepted in Marek's inbox: its item and its answer keep the code.
    const QString teamId =
        olivia.teamsState().createTeam(QStringLiteral("Site Safety"), QStringLiteral("Inspections"));
    ASSERT_TRUE(settled(olivia));
    await(olivia.teamsState().inviteMember(teamId, QStringLiteral("Marek"), TwoAccounts::kSecond.email,
                                           QStringLiteral("member")));
    refresh(marek);
    accept(marek, InboxEntryKind::teamInvitation);
    ASSERT_EQ(marek.teams().size(), 1);

    // A contact request accepted by Marek: the answer carries a contact invitation code.
    refresh(marek);  // publishes his personal code
    await(olivia.contactsState().invitations().requestContactByCode(marek.personalCode(),
                                                                    QStringLiteral("Hi")));
    refresh(marek);
    accept(marek, InboxEntryKind::contactRequest);
    refresh(olivia);
    ASSERT_EQ(olivia.contactsState().contacts().size(), 1);

    // An invitation for a third person, passed on as a code and as a link in a private message.
    const ContactChannel chen = await(olivia.contactsState().invitations().createContactInvitation(
        QStringLiteral("chen@example.com"), QStringLiteral("Chen Wu")));
    const QString chenCode = olivia.contactsState().invitations().contactInvitationCode(chen);
    const QString chenLink = olivia.contactsState().invitations().contactInvitationLink(chen);
    ASSERT_TRUE(chenCode.startsWith("QDC1-"));
    const ContactChannel toMarek = olivia.contactsState().contacts().first();
    await(olivia.contactsState().sendContactMessage(
        toMarek,
        QStringLiteral("Please pass this to Chen: ") + chenCode + QStringLiteral("\nor open ") + chenLink));
    refresh(marek);
    await(marek.contactsState().syncContacts());

    QStringList secrets = tokensOf(olivia) + tokensOf(marek);
    for (PellivaneState* state : {&olivia, &marek}) {
        SCOPED_TRACE(state->profile().email.toStdString());
        const QString path = brelt::test::appDataDir() + "/exports/" + state->profile().email + ".json";
        QFile file(await(state->storage().exportAccountData(path)));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(file.readAll());
        for (const QString& secret : secrets) EXPECT_FALSE(text.contains(secret)) << secret.toStdString();
        int masked = 0;
        for (const json::object& code : decodedCodes(text, &masked)) {
            EXPECT_FALSE(code.contains("token")) << json::serialize(code);
            for (const QString& secret : secrets)
                EXPECT_FALSE(QString::fromStdString(json::serialize(code)).contains(secret));
        }
        // The codes were there to be masked: the message in both, the team's in Marek's inbox.
        EXPECT_GE(masked, state == &marek ? 3 : 2);
    }

    // The stored workspace keeps its codes as they were.
    QString stored;
    for (const InboxItem& item : marek.inboxState().inboxItems())
        if (const json::value* payload = item.stored.if_contains("payload"); payload && payload->is_object())
            if (const json::value* code = payload->as_object().if_contains("invitationCode"))
                stored = json_read::toQString(code->as_string());
    const auto invitation = decodeTeamInvitation(stored, nullptr);
    ASSERT_TRUE(invitation);
    EXPECT_EQ(invitation->token, marek.teams().first().token);
    bool messageKept = false;
    for (const TeamMessage& m :
         marek.contactsState().directMessages().value(marek.contactsState().contacts().first().id))
        messageKept = messageKept || m.body.contains(chenCode);
    EXPECT_TRUE(messageKept);
}
