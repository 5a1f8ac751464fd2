// Two people start working together through the Inbox page alone: an invitation to a team, a
// contact request and a job offer, each accepted with a click on the invitee's Inbox, against
// a real brelt-service.

#include <gtest/gtest.h>

#include <QQuickItem>
#include <QHash>
#include <QScopeGuard>
#include <QSet>

#include <chrono>

#include "contacts/contact_invitations.h"
#include "contacts/shared_jobs.h"
#include "inbox/inbox_screen_state.h"
#include "state/app_state.h"
#include "support/coro.h"
#include "support/qml_harness.h"
#include "support/state_seed.h"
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

namespace {

// An answer on a long list tells the list of its own row (and of the section heads whose
// counts it changed), moves that row alone, makes no row the views were not shown, and
// rewrites the workspace once.
TEST(InboxRoadOnline, AnAnswerOnALongListTouchesItsRowAndWritesOnce) {
    TwoAccounts people;
    ASSERT_TRUE(people.start()) << people.error().toStdString();
    PellivaneState& marek = people.second();
    for (int i = 0; i < 150; ++i) {
        const bool invitation = i % 5 == 0;
        boost::json::object item{{"recipientEmail", TwoAccounts::kSecond.email.toStdString()},
                                 {"kind", invitation ? "team_invite" : "team_update"},
                                 {"title", QStringLiteral("Crew note %1").arg(i).toStdString()},
                                 {"body", "The rota changed."},
                                 {"entityId", QStringLiteral("crew-%1").arg(i).toStdString()},
                                 {"senderName", "Olivia Hart"}};
        if (invitation)
            item["payload"] =
                boost::json::object{{"invitationCode", QStringLiteral("invite-%1").arg(i).toStdString()},
                                    {"teamName", QStringLiteral("Crew %1").arg(i).toStdString()}};
        await(marek.serviceClient().collaborationRequest(QStringLiteral("/api/test/activity"),
                                                         QStringLiteral("POST"), boost::json::value(item)));
    }
    await(marek.inboxState().refreshUnifiedInbox());
    StateSeed::waitForSaves(marek);

    // A still clock: the cards' times read the same however long the answer takes.
    const RecordTime at = RecordTime::now() + std::chrono::hours(1);
    InboxScreenState::setClock([at] { return at; });
    const auto restore = qScopeGuard([] { InboxScreenState::setClock({}); });
    brelt::test::QmlHarness qml;
    auto* screen =
        qobject_cast<QQuickItem*>(qml.create("InboxScreen", {{"state", QVariant::fromValue(&marek)}}));
    ASSERT_NE(screen, nullptr);
    ViewWindow window(screen, 1280, 900);
    auto* page = screen->findChild<InboxScreenState*>();
    ASSERT_NE(page, nullptr);
    BRELT_WAIT_UNTIL(page->localLoaded());
    window.click("inbox-category-teams");
    RowModel* rows = page->rows();
    BRELT_WAIT_UNTIL(rows->count() >= 30);
    const QString answered = listed(*page, QStringLiteral("invite:"));
    ASSERT_FALSE(answered.isEmpty());
    BRELT_WAIT_UNTIL(window.find("inbox-card-decline-" + answered) != nullptr);

    // The first row of each section, from the entries themselves: asking the rows would make them.
    const auto heads = [&] {
        QHash<QString, QString> sectionOf;
        for (const InboxEntry& e : page->allEntries()) sectionOf.insert(e.id, inboxSectionOf(e));
        QSet<QString> firsts;
        QString previous;
        for (const QString& id : page->listedIds()) {
            if (sectionOf.value(id) != previous) firsts << id;
            previous = sectionOf.value(id);
        }
        return firsts;
    };
    QSet<QString> allowed = heads() << answered;
    int resets = 0, comings = 0, moves = 0;
    QSet<QString> told;
    QObject::connect(rows, &QAbstractItemModel::modelReset, [&] { ++resets; });
    QObject::connect(rows, &QAbstractItemModel::rowsInserted, [&] { ++comings; });
    QObject::connect(rows, &QAbstractItemModel::rowsRemoved, [&] { ++comings; });
    QObject::connect(rows, &QAbstractItemModel::rowsMoved, [&] { ++moves; });
    QObject::connect(rows, &QAbstractItemModel::dataChanged,
                     [&](const QModelIndex& from, const QModelIndex& to) {
                         for (int r = from.row(); r <= to.row(); ++r) told << rows->rows()[r].id;
                     });
    const int made = page->rowsMade();
    const int writes = StateSeed::store(marek)->rewritesStarted();

    EXPECT_FALSE(page->respond(answered, false).isEmpty()) << "a decline asks first";
    page->confirmDecline(answered, true);
    const auto shown = [&](int role) { return rows->value(rows->indexOf(answered), role).toBool(); };
    BRELT_WAIT_UNTIL(shown(rows::InboxCardDecided) && !shown(rows::InboxCardBusy));
    StateSeed::waitForSaves(marek);

    EXPECT_EQ(resets, 0);
    EXPECT_EQ(comings, 0);
    EXPECT_LE(moves, 1) << "the answered row goes to the decisions";
    allowed += heads();
    told -= allowed;
    EXPECT_TRUE(told.isEmpty()) << QStringList(told.begin(), told.end()).join(", ").toStdString();
    EXPECT_LT(page->rowsMade() - made, 60) << "only the rows shown are made again";
    EXPECT_EQ(StateSeed::store(marek)->rewritesStarted() - writes, 1);
}

}  // namespace
