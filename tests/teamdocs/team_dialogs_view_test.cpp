// The team dialogs, loaded offscreen over two signed-in people on a real brelt-service.

#include "contacts/request_links.h"
#include "state/app_state.h"
#include "support/coro.h"
#include "support/qml_harness.h"
#include "support/two_accounts.h"
#include "teams/team_life_cycle.h"
#include "teams/team_request_dialog.h"
#include "support/view_test.h"

#include <QQuickItem>
#include <QTest>

#include <gtest/gtest.h>

using brelt::test::await;
using brelt::test::QmlHarness;
using brelt::test::TwoAccounts;
using brelt::test::ViewWindow;

namespace {

// A page that opens the dialogs and keeps the last confirmation they left.
const QByteArray kHost = R"(
import QtQuick
import Brelt
Item {
    id: host
    property PellivaneState state: null
    property string notice: ""
    property int notices: 0
    Connections {
        target: TeamDialogs
        function onNotice(text) { host.notice = text; host.notices++ }
    }
    function create() { return TeamDialogs.showCreateTeam(host, host.state) }
    function join() { return TeamDialogs.showJoinTeam(host, host.state) }
    function invite(teamId) { return TeamDialogs.showInviteMember(host, host.state, teamId) }
}
)";

// Both conditions must hold in the same check, so a finished write does not count while a sync is
// still running. Events keep being processed during the wait, which lets replies arrive; after 15
// seconds the result is false.
bool settled(PellivaneState& state) {
    return QTest::qWaitFor(
        [&] { return state.teamWritesInFlight() == 0 && !state.teamsState().teamSyncRunning(); }, 15000);
}

// Drives one host page for one account: open() starts a dialog, and the other helpers find its
// items by object name, waiting for them so that the tests need few delays of their own. Check
// ok() first, since the other methods use the window or the root item without a null check.
class Page {
public:
    explicit Page(PellivaneState& state) {
        root_ =
            qobject_cast<QQuickItem*>(qml_.createFromText(kHost, {{"state", QVariant::fromValue(&state)}}));
        // A constructor cannot use ASSERT, so a page that failed to load leaves the window null,
        // and ok() reports it.
        if (root_) view_ = std::make_unique<ViewWindow>(root_, 900, 900);
    }
    bool ok() const { return view_ != nullptr; }
    // An invalid QVariant, the default, means that the QML function takes no argument. The result
    // is null if the call yields no object.
    QObject* open(const char* function, const QVariant& argument = {}) {
        QVariant dialog;
        if (argument.isValid())
            QMetaObject::invokeMethod(root_, function, Q_RETURN_ARG(QVariant, dialog),
                                      Q_ARG(QVariant, argument));
        else
            QMetaObject::invokeMethod(root_, function, Q_RETURN_ARG(QVariant, dialog));
        return dialog.value<QObject*>();
    }
    // The named item, once it is there.
    QQuickItem* item(const QString& name) {
        // Waits until the item is visible as well as present, because a click on a hidden item
        // would prove nothing. It throws when time runs out, since a function that returns a value
        // cannot use ASSERT; googletest reports the exception as a failure of the running test.
        QQuickItem* found = nullptr;
        if (!QTest::qWaitFor([&] { return (found = view_->find(name)) != nullptr && found->isVisible(); },
                             5000))
            throw std::runtime_error("no item " + name.toStdString());
        return found;
    }
    // Tests for absence, not for being hidden: a dialog that is closed but not yet destroyed still
    // counts as there.
    bool gone(const QString& name) {
        return QTest::qWaitFor([&] { return view_->find(name) == nullptr; }, 5000);
    }
    void click(const QString& name) { view_->click(item(name)); }
    // Writes the property directly, which does not emit textEdited; tests that depend on the
    // reaction to typing raise that signal themselves.
    void setText(const QString& name, const QString& text) { item(name)->setProperty("text", text); }
    QString text(const QString& name) { return item(name)->property("text").toString(); }
    QString notice() const { return root_->property("notice").toString(); }
    // The count reveals a confirmation given twice, which the text alone would hide because the
    // second would be the same.
    int notices() const { return root_->property("notices").toInt(); }
    ViewWindow& view() { return *view_; }

private:
    // Declared before the window so that it is destroyed after it: the engine behind the root item
    // is still there while the window goes away.
    QmlHarness qml_;
    QQuickItem* root_ = nullptr;
    std::unique_ptr<ViewWindow> view_;
};

// googletest makes a new fixture for each test, so each starts its own pair of accounts. If the
// start fails, the assertion in SetUp keeps the test body from running.
class TeamDialogsView : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(people.start()) << people.error().toStdString(); }
    PellivaneState& olivia() { return people.first(); }
    PellivaneState& marek() { return people.second(); }
    TwoAccounts people;
};

}  // namespace

TEST_F(TeamDialogsView, CreateInviteJoinAndAskToJoin) {
    Page page(olivia());
    ASSERT_TRUE(page.ok());

    // "Create a team": a blank name does nothing; a name creates, selects and registers it.
    page.open("create");
    page.click("team-create-submit");
    // Lets queued events run, so that a team created by mistake would have a chance to show before
    // the check.
    QCoreApplication::processEvents();
    EXPECT_TRUE(olivia().teams().isEmpty());
    page.setText("team-create-name", "Site Safety");
    page.click("team-create-submit");
    BRELT_WAIT_EQ(olivia().teams().size(), 1);
    ASSERT_TRUE(settled(olivia()));
    // Copied after the writes have settled, because the token checked below is there only once the
    // registration has come back.
    const TeamSpace team = olivia().teams().first();
    EXPECT_EQ(team.name, "Site Safety");
    EXPECT_EQ(olivia().selectedTeamIndex(), 0);
    ASSERT_TRUE(team.token.has_value()) << "the team was registered with the service";
    ASSERT_TRUE(page.gone("team-create-name"));

    // The invite dialog: the owner may offer the administrator role; a member's address is
    // refused as the user types it.
    page.open("invite", team.id);
    page.item("team-invite-email");
    // The two entries are the roles an owner can offer.
    EXPECT_EQ(page.item("team-invite-role")->property("count").toInt(), 2);
    // This is the owner's own address with spaces and capitals added, so the refusal has to ignore
    // both. The dialog must still be open after the press on send.
    page.setText("team-invite-email", "  OLIVIA@example.com ");
    QMetaObject::invokeMethod(page.item("team-invite-email"), "textEdited");
    page.click("team-request-send");
    EXPECT_TRUE(page.view().find("team-invite-email") != nullptr);
    page.setText("team-invite-name", "Marek");
    QMetaObject::invokeMethod(page.item("team-invite-name"), "textEdited");
    page.setText("team-invite-email", TwoAccounts::kSecond.email);
    QMetaObject::invokeMethod(page.item("team-invite-email"), "textEdited");
    // A double press sends once.
    page.click("team-request-send");
    // click() waits for the button and throws if it has gone, so this press also relies on the
    // dialog staying open while the first one is being handled.
    page.click("team-request-send");
    BRELT_WAIT_UNTIL_FOR((page.notice()) == (QStringLiteral("Team invitation sent.")), 10000);
    EXPECT_EQ(page.notices(), 1);
    ASSERT_TRUE(page.gone("team-invite-email"));
    // Fetches the teams again, so that the member found below comes from the service and not just
    // from the local copy.
    await(olivia().teamsState().syncTeamWorkspaces());
    bool invited = false;
    for (const TeamMember& m : olivia().teams().first().members)
        invited = invited || m.email.compare(TwoAccounts::kSecond.email, Qt::CaseInsensitive) == 0;
    EXPECT_TRUE(invited) << "the invited member is listed by the service";

    // Marek joins with the private invitation: the note replaces the message block.
    Page marekPage(marek());
    ASSERT_TRUE(marekPage.ok());
    const QString code =
        olivia().teamsState().lifeCycle().privateTeamInvitationCode(olivia().teams().first());
    marekPage.open("join");
    // A prefix with nothing after it must not join. There is no signal for something not
    // happening, so a short fixed wait gives a mistaken join time to show.
    marekPage.setText("team-request-code", "QD1-");
    marekPage.click("team-request-send");
    QTest::qWait(100);
    EXPECT_TRUE(marek().teams().isEmpty());
    EXPECT_TRUE(marekPage.item("team-request-code")->isVisible());
    // Only the first four characters are put in lower case, for example "QD1-" to "qd1-". The
    // prefix has to match in either case, while the rest is passed on unchanged.
    marekPage.setText("team-request-code", code.toLower().left(4) + code.mid(4));
    EXPECT_TRUE(marekPage.item("team-private-invitation-notice")->isVisible());
    EXPECT_EQ(marekPage.text("team-request-send"), "Join team");
    marekPage.click("team-request-send");
    BRELT_WAIT_UNTIL_FOR((marekPage.notice()) == (QStringLiteral("Team joined.")), 10000);
    EXPECT_EQ(marek().teams().size(), 1);
}

TEST_F(TeamDialogsView, JoinRequestWithAMessageAndALink) {
    // Creates the team without the dialog. The id is returned at once while the registration goes
    // on, hence the wait before the service is asked for the team's code.
    const QString id = olivia().teamsState().createTeam(QStringLiteral("Site Safety"), {});
    ASSERT_TRUE(settled(olivia()));
    const QString teamCode = people.service().teamCode(id);
    ASSERT_TRUE(teamCode.startsWith("QDT1-"));

    Page page(marek());
    ASSERT_TRUE(page.ok());
    page.open("join");
    page.setText("team-request-code", teamCode);
    EXPECT_EQ(page.text("team-request-send"), "Send request");
    page.setText("team-request-message", "Hi, I'd like to help with inspections.");
    page.click("request-add-link");
    page.setText("request-link-url", "example.com/cv");
    page.setText("request-link-title", "My CV");
    page.click("request-link-save");
    // The link dialog must be gone before the outer dialog is used again. The next line is called
    // for its wait alone: it throws if the attached link does not appear as a row.
    ASSERT_TRUE(page.gone("request-link-url"));
    page.item("request-link-draft-0");
    page.click("team-request-send");
    page.click("team-request-send");
    // The second account typed nothing but the code, so the team name in this sentence must have
    // been found from that code.
    BRELT_WAIT_UNTIL_FOR((page.notice()) == (QStringLiteral("Join request sent to Site Safety.")), 10000);
    EXPECT_EQ(page.notices(), 1);
}
