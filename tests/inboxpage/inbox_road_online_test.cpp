// Two people start working together through the Inbox page alone: an invitation to a team, a
// contact request and a job offer, each accepted with a click on the invitee's Inbox, against
// a real brelt-service.

#include <gtest/gtest.h>

#include <QQuickItem>

#include "contacts/contact_invitations.h"
#include "contacts/shared_jobs.h"
#include "inbox/inbox_screen_state.h"
#include "state/app_state.h"
#include "support/coro.h"
#include "support/qml_harness.h"
#include "support/two_accounts.h"
#include "support/view_test.h"
#include "teams/team_people_rules.h"

using brelt::test::await;
using brelt::test::TwoAccounts;
using brelt::test::ViewWindow;

namespace {

// The first listed entry whose id starts with `prefix`, or "".
QString listed(const InboxScreenState& page, const QString& prefix) {
    for (const QString& id : page.listedIds())
        if (id.startsWith(prefix)) return id;
    return {};
}

TEST(InboxRoadOnline, AnInvitationAContactRequestAndAJobOfferAreAcceptedFromTheInbox) {
    TwoAccounts people;
    ASSERT_TRUE(people.start()) << people.error().toStdString();
    PellivaneState& olivia = people.first();
    PellivaneState& marek = people.second();

    brelt::test::QmlHarness qml;
    auto* screen =
        qobject_cast<QQuickItem*>(qml.create("InboxScreen", {{"state", QVariant::fromValue(&marek)}}));
    ASSERT_NE(screen, nullptr);
    ViewWindow window(screen, 1280, 900);
    auto* page = screen->findChild<InboxScreenState*>();
    ASSERT_NE(page, nullptr);
    // Each refresh is a click on the page's refresh button, once the last one has ended.
    const auto refreshUntil = [&](const QString& prefix) {
        brelt::test::waitUntil(
            [&] {
                if (!listed(*page, prefix).isEmpty()) return true;
                if (!page->refreshing()) window.click("inbox-refresh");
                brelt::test::processEvents();
                return false;
            },
            "an Inbox entry " + prefix);
        return listed(*page, prefix);
    };

    // Olivia invites Marek to her team; his Inbox shows the invitation and he joins it.
    const QString teamId = olivia.teamsState().createTeam(QStringLiteral("Site Safety"), QString());
    brelt::test::waitUntil(
        [&] { return olivia.teamWritesInFlight() == 0 && !olivia.teamsState().teamSyncRunning(); },
        "the team registered");
    await(olivia.teamsState().inviteMember(teamId, QStringLiteral("Marek"), TwoAccounts::kSecond.email,
                                           QStringLiteral("member")));
    const QString invitation = refreshUntil(QStringLiteral("invite:"));
    EXPECT_EQ(window.text("inbox-card-accept-" + invitation), QStringLiteral("Join team"));
    window.click("inbox-card-accept-" + invitation);
    brelt::test::waitUntil(
        [&] {
            for (const TeamSpace& t : marek.teams())
                if (t.name == QLatin1String("Site Safety")) return true;
            return false;
        },
        "Marek's team list has the team");
    BRELT_WAIT_UNTIL(
        page->rows()->value(page->rows()->indexOf(invitation), rows::InboxCardOutcome).toString() ==
        QStringLiteral("Team joined"));
    await(olivia.teamsState().syncTeamWorkspaces());
    bool active = false;
    for (const TeamMember& m : olivia.teams().first().members)
        if (m.email.compare(TwoAccounts::kSecond.email, Qt::CaseInsensitive) == 0)
            active = teampeople::membershipStatus(m) == QLatin1String("Active");
    EXPECT_TRUE(active) << "Olivia's People tab shows Marek as Active";

    // A contact request, accepted from the Inbox.
    await(marek.contactsState().refreshNetworkRequests());  // publishes his personal code
    await(olivia.contactsState().invitations().requestContactByCode(marek.personalCode(), QString()));
    const QString request = refreshUntil(QStringLiteral("contact:"));
    window.click("inbox-card-accept-" + request);
    BRELT_WAIT_UNTIL(marek.contactsState().contacts().size() == 1);
    // The answer is on the service once the card shows its outcome.
    BRELT_WAIT_UNTIL(page->rows()->value(page->rows()->indexOf(request), rows::InboxCardOutcome).toString() ==
                     QStringLiteral("Contact added"));
    await(olivia.contactsState().refreshNetworkRequests());
    ASSERT_EQ(olivia.contactsState().contacts().size(), 1);

    // A job offer, accepted from the Inbox, lands in Marek's jobs.
    SharedJobs::Offer offer;
    offer.title = QStringLiteral("Scaffold inspection");
    offer.price = 120;
    await(
        olivia.contactsState().sharedJobs().sendContactJob(olivia.contactsState().contacts().first(), offer));
    const QString job = refreshUntil(QStringLiteral("job:"));
    window.click("inbox-card-accept-" + job);
    brelt::test::waitUntil(
        [&] {
            for (const JobItem& j : marek.jobs())
                if (j.title == QLatin1String("Scaffold inspection") &&
                    j.offerStatus == QLatin1String("accepted"))
                    return true;
            return false;
        },
        "the accepted job in Marek's jobs");
}

}  // namespace
