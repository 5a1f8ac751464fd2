// The People page and the contact conversation loaded offscreen from the real QML: two people
// on a real `brelt-service` become contacts through the page, talk through the dialog, and
// rename and remove; a failed answer to a request shows its sentence. Any QML warning fails.

#include <gtest/gtest.h>

#include <QQuickItem>
#include <QTest>

#include "contacts/contact_conversation.h"
#include "contacts/contact_invitations.h"
#include "contacts/contact_sync.h"
#include "contacts/contacts_screen_state.h"
#include "contacts/contacts_state.h"
#include "shell/theme.h"
#include "state/app_state.h"
#include "support/coro.h"
#include "support/qml_harness.h"
#include "support/state_seed.h"
#include "support/two_accounts.h"
#include "support/view_test.h"

#include <boost/json/parse.hpp>

using brelt::test::await;
using brelt::test::TwoAccounts;
using brelt::test::ViewWindow;

// Stands outside the unnamed namespace because GoogleTest finds PrintTo through the namespace of
// the argument's type, and QString is in the global one. Without it a failed comparison would not
// print the text in readable form.
inline void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }

namespace {

// One person's People page in a window of its own.
struct Page {
    // If the QML does not load, the constructor returns with page and window still null. The
    // helpers below use window without checking it, so a test has to assert that page is not null
    // before it calls them.
    Page(brelt::test::QmlHarness& qml, PellivaneState& state, int width = 1280, int height = 860) : qml(qml) {
        screen =
            qobject_cast<QQuickItem*>(qml.create("ContactsScreen", {{"state", QVariant::fromValue(&state)}}));
        if (!screen) return;
        window = std::make_unique<ViewWindow>(screen, width, height);
        page = screen->findChild<ContactsScreenState*>();
        QTest::qWait(30);
    }
    QQuickItem* find(const QString& name) const { return window->find(name); }
    QQuickItem* need(const QString& name, int ms = 3000) { return window->need(name); }
    // The short wait runs the event loop, so that whatever the click opens or changes is under way
    // before the next step looks for it.
    void click(const QString& name) {
        if (QQuickItem* item = need(name)) window->click(item);
        QTest::qWait(30);
    }
    // A missing item gives an empty string, so comparing with an expected text fails normally and
    // does not crash.
    QString text(const QString& name) {
        QQuickItem* item = need(name);
        return item ? item->property("text").toString() : QString();
    }
    // Gone means either destroyed or merely hidden. The item is looked up again on each poll,
    // since a pointer kept from an earlier one could refer to an item that QML has deleted in the
    // meantime.
    bool gone(const QString& name, int ms = 3000) {
        return QTest::qWaitFor(
            [&] {
                QQuickItem* item = find(name);
                return !item || !item->isVisible();
            },
            ms);
    }
    // Types into a text control after giving it the focus.
    void typeInto(const QString& name, const QString& value) {
        // Keys reach a control only when its window is active. Some tests keep two pages open,
        // each in its own window, so the right one is activated before every input.
        window->window()->requestActivate();
        (void)QTest::qWaitForWindowActive(window->window());
        if (QQuickItem* item = need(name)) {
            item->forceActiveFocus();
            window->type(value);
        }
    }

    brelt::test::QmlHarness& qml;
    QQuickItem* screen = nullptr;
    ContactsScreenState* page = nullptr;
    std::unique_ptr<ViewWindow> window;
};

// The thread is looked up under the id this person's own list uses for the contact. An unknown id
// gives an empty thread, which must be caught because last() may not be called on an empty list.
QString lastBody(const PellivaneState& state, const QString& contactId) {
    const QList<TeamMessage> thread = state.contactsState().directMessages().value(contactId);
    return thread.isEmpty() ? QString() : thread.last().body;
}

class PeopleOnline : public ::testing::Test {
protected:
    // A fatal failure in SetUp makes GoogleTest skip the test body, so no test goes on with
    // accounts that did not start.
    void SetUp() override { ASSERT_TRUE(people.start()) << people.error().toStdString(); }
    PellivaneState& olivia() { return people.first(); }
    PellivaneState& marek() { return people.second(); }

    // Declared before the QML harness so that it is destroyed after it: the screens hold pointers
    // to both states.
    TwoAccounts people;
    brelt::test::QmlHarness qml;
};

TEST_F(PeopleOnline, RequestAcceptedOnThePageThenAConversationBothWaysThenRenameAndRemove) {
    // Olivia asks Marek by his personal code.
    await(marek().contactsState().refreshNetworkRequests());
    await(olivia().contactsState().invitations().requestContactByCode(marek().personalCode(), "Hello Marek"));

    Page marekPage(qml, marek());
    ASSERT_NE(marekPage.page, nullptr);
    // The page's own refresh at start lists the request.
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return marekPage.page->requestsText() == "1 contact request"; }, 10000));
    EXPECT_EQ(marekPage.text("contactsRequestsText"), "1 contact request");
    marekPage.click("contactsReviewRequests");
    marekPage.need("contactRequestAccept-0");
    marekPage.click("contactRequestAccept-0");
    // Accepting goes through the service, so the row gets ten seconds to disappear and not the
    // default three.
    EXPECT_TRUE(marekPage.gone("contactRequestAccept-0", 10000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !marek().contactsState().contacts().isEmpty(); }, 10000));
    EXPECT_TRUE(marekPage.gone("contactsRequestsRow"));

    // After a refresh Olivia's directory shows Marek connected.
    Page oliviaPage(qml, olivia());
    ASSERT_NE(oliviaPage.page, nullptr);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            // Marek's acceptance reaches Olivia only through a refresh, so each poll starts one
            // unless one is already running. The 20 second limit is shorter than the page's own 30
            // second timer, so waiting for the timer alone would not be enough.
            if (!oliviaPage.page->refreshing()) oliviaPage.page->refreshNow();
            return !olivia().contactsState().contacts().isEmpty() &&
                   olivia().contactsState().contacts().first().status == "connected";
        },
        20000));
    // Each side reads the other's id from its own contact list; marekId is used with Olivia's
    // state and oliviaId with Marek's.
    const QString marekId = olivia().contactsState().contacts().first().id;
    EXPECT_TRUE(QTest::qWaitFor([&] { return oliviaPage.page->visibleIds() == QStringList{marekId}; }, 5000));
    EXPECT_EQ(oliviaPage.text("contactProfileName"), TwoAccounts::kSecond.name);
    EXPECT_EQ(oliviaPage.text("contactProfileStatus"), "Online");
    EXPECT_EQ(oliviaPage.text("contactsFooter"), "1–1 of 1 people");

    // Marek keeps Olivia's conversation open.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !marek().contactsState().contacts().isEmpty(); }, 1000));
    const QString oliviaId = marek().contactsState().contacts().first().id;
    QObject* marekDialog =
        ConversationDialogs().showContactConversation(marekPage.screen, &marek(), oliviaId);
    ASSERT_NE(marekDialog, nullptr);
    // An open conversation is recorded in the state under the contact's id. The check after
    // closing relies on the same list to show that the entry is removed again.
    EXPECT_TRUE(marek().contactsState().openContactConversations().contains(oliviaId));
    EXPECT_EQ(marekPage.text("conversationPeerName"), TwoAccounts::kFirst.name);

    // Olivia opens Message from the header and sends.
    oliviaPage.click("contactMessage");
    oliviaPage.need("conversationComposer");
    EXPECT_EQ(oliviaPage.need("conversationComposer")->property("placeholderText").toString(),
              "Message Marek…");
    oliviaPage.typeInto("conversationComposer", "Site visit at nine?");
    oliviaPage.click("conversationSend");
    EXPECT_TRUE(QTest::qWaitFor([&] { return lastBody(olivia(), marekId) == "Site visit at nine?"; }, 10000));
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return oliviaPage.need("conversationComposer")->property("text").toString().isEmpty(); },
        10000));

    // Marek's open dialog shows it within one tick, and it is read.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            QQuickItem* body = marekPage.find("conversationBody");
            return body && body->property("text").toString() == "Site visit at nine?";
        },
        ContactConversation::kRefreshMilliseconds * 2 + 3000));
    // The read mark is kept under an id built from the contact and the message together, so the
    // message's id has to be fetched from Marek's own thread first.
    const QString messageId = marek().contactsState().directMessages().value(oliviaId).last().id;
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return marek().readNotificationIds().contains(inboxContactMessageId(oliviaId, messageId)); },
        5000));

    // Marek replies by the field; Olivia's open dialog shows the answer.
    marekPage.typeInto("conversationComposer", "Yes, see you there");
    // This reply is sent with the Return key where Olivia used the button, so both ways of sending
    // are covered.
    marekPage.window->key(Qt::Key_Return);
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            // Two rows are the question and the answer. Counting them in Olivia's list shows that
            // the open dialog itself was updated, not only the state behind it.
            const QQuickItem* thread = oliviaPage.find("conversationThread");
            return thread && thread->property("count").toInt() == 2;
        },
        ContactConversation::kRefreshMilliseconds * 2 + 5000))
        << lastBody(marek(), oliviaId).toStdString() << " / " << lastBody(olivia(), marekId).toStdString();

    // Closing stops the bookkeeping.
    oliviaPage.click("conversationClose");
    EXPECT_TRUE(oliviaPage.gone("conversationComposer"));
    EXPECT_FALSE(olivia().contactsState().openContactConversations().contains(marekId));
    QMetaObject::invokeMethod(marekDialog, "close");
    EXPECT_TRUE(marekPage.gone("conversationComposer"));

    // Rename through the aside, then remove: nothing left to choose.
    oliviaPage.click("contactEdit");
    QQuickItem* nameField = oliviaPage.need("contactEditName");
    ASSERT_NE(nameField, nullptr);
    // The text is set directly, with blanks on both sides; the saved name must be "Marek L.", so
    // trimming happens on the way from the field to the state.
    nameField->setProperty("text", "  Marek L.  ");
    oliviaPage.click("contactEditSave");
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return olivia().contactsState().contacts().first().peerName == "Marek L."; }, 3000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return oliviaPage.text("contactProfileName") == "Marek L."; }, 3000));
    EXPECT_TRUE(oliviaPage.gone("contactEditName"));

    oliviaPage.click("contactRemove");
    // Removing takes two clicks. The contact must still be there after the first, which only asks
    // for the confirmation.
    oliviaPage.click("contactRemoveConfirm");
    EXPECT_TRUE(QTest::qWaitFor([&] { return olivia().contactsState().contacts().isEmpty(); }, 3000));
    EXPECT_TRUE(oliviaPage.need("contactsChoosePerson")->isVisible());
    EXPECT_EQ(oliviaPage.text("contactsFooter"), "No people");
}

// ---- Offline: a seeded workspace -----------------------------------------------------------

class PeopleView : public ::testing::Test {
protected:
    void SetUp() override {
        await(state.initialise());
        StateSeed::setProfile(state, "Morgan Reyes", "morgan@site.example");
    }
    PellivaneState state;
    brelt::test::QmlHarness qml;
};

TEST_F(PeopleView, AFailedAcceptShowsItsSentenceUnderTheRequestWhichStaysListed) {
    // The request exists only in the local state and this fixture starts no service, so accepting
    // r1 has to fail, which is the case under test.
    StateSeed::load(
        state,
        {{"incomingContactRequests",
          boost::json::parse(R"([{"id":"r1","senderName":"Zoe Park","senderEmail":"zoe@x.example"}])")}});
    Page view(qml, state);
    ASSERT_NE(view.page, nullptr);
    view.click("contactsReviewRequests");
    view.need("contactRequestAccept-0");
    view.click("contactRequestAccept-0");
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return !view.page->requests()->value(0, RowModel::FirstRole + 4).toString().isEmpty(); },
        5000));
    const QString sentence = view.text("contactRequestError-0");
    EXPECT_FALSE(sentence.isEmpty());
    EXPECT_TRUE(sentence.endsWith('.')) << sentence.toStdString();
    EXPECT_TRUE(view.need("contactRequestAccept-0")->isVisible());
    // The request must survive the failure, so that the person can try again from the same row.
    EXPECT_EQ(state.inboxState().incomingContactRequests().size(), 1);
}

// The texts shown under an item, depth first.
QStringList shownTexts(QQuickItem* item) {
    QStringList texts;
    // isVisible is already false for an item inside a hidden parent, so the children of a hidden
    // item add no texts although they are still walked. Items without a text property are passed
    // over, but their children are not.
    if (item->isVisible() && item->metaObject()->indexOfProperty("text") >= 0) {
        const QString text = item->property("text").toString();
        if (!text.isEmpty()) texts << text;
    }
    for (QQuickItem* child : item->childItems()) texts << shownTexts(child);
    return texts;
}

TEST_F(PeopleView, EachProfileTabListsWhatTheContactShares) {
    ContactChannel ana;
    ana.id = "ana";
    ana.token = "t";
    ana.peerName = "Ana Ruiz";
    ana.peerEmail = "ana@x.example";
    ana.status = "connected";
    TeamSpace team;
    team.id = "north";
    team.name = "North Site";
    TeamMember member;
    member.email = "ana@x.example";
    team.members = {member};
    JobItem survey;
    survey.id = "survey";
    survey.title = "Fire door survey";
    survey.teamId = "north";
    survey.status = "in_progress";
    survey.documentStarted = true;
    survey.documentBody = "Doors 1 to 4 checked";
    JobItem drill = survey;
    // A copy of the survey, so it keeps the document body, but its document is marked as not
    // started. The documents tab must leave it out, which shows that the flag decides and not the
    // presence of a body.
    drill.id = "drill";
    drill.title = "Evacuation drill";
    drill.documentStarted = false;
    team.jobs = {survey, drill};
    StateSeed::load(state, {{"contacts", seedRecords(QList<ContactChannel>{ana})},
                            {"teams", seedRecords(QList<TeamSpace>{team})},
                            {"directMessages", boost::json::parse(R"({"ana":[
                                {"id":"m1","sender":"Ana Ruiz","body":"Doors are done","sentAt":"2026-03-02T09:00:00Z"},
                                {"id":"m2","sender":"Morgan Reyes","body":"Thanks","sentAt":"2026-03-02T09:05:00Z"}]})")},
                            {"reduceMotion", true}});
    Page view(qml, state, 1360, 860);
    ASSERT_NE(view.page, nullptr);
    view.window->click("contactRow-ana");
    // Compares whole texts, not parts of them: "Thanks" is found only if some visible item shows
    // exactly that word.
    const auto shows = [&](const QString& text) { return shownTexts(view.window->root()).contains(text); };
    BRELT_WAIT_UNTIL(shows("North Site") && shows("Fire door survey") && shows("Evacuation drill"));
    EXPECT_TRUE(shows("ana@x.example"));

    const struct {
        const char* tab;
        QStringList shown, hidden;
    } tabs[] = {
        {"jobs", {"Fire door survey", "Evacuation drill"}, {"Doors are done"}},
        {"documents", {"Fire door survey", "Job document"}, {"Evacuation drill"}},
        {"activity", {"Doors are done", "Thanks", "Ana Ruiz", "Evacuation drill"}, {"Job document"}},
    };
    for (const auto& t : tabs) {
        SCOPED_TRACE(t.tab);
        view.page->setTab(QString::fromLatin1(t.tab));
        // The expected texts are waited for first, so the new tab is built before the absence of
        // the others is checked. In the other order, a text could count as hidden just because the
        // new content had not appeared yet.
        for (const QString& text : t.shown) BRELT_WAIT_UNTIL(shows(text));
        for (const QString& text : t.hidden) BRELT_WAIT_UNTIL(!shows(text));
    }
}

TEST_F(PeopleView, BlockedContactsAreHiddenAndTheNarrowLayoutHasNoAside) {
    ContactChannel a;
    a.id = "a";
    a.token = "t";
    a.peerName = "Ana Ruiz";
    a.peerEmail = "ana@x.example";
    a.status = "connected";
    // Both contacts share the address and token and differ in id and name, so blocking "a" must go
    // by the id; going by the address would hide Ben as well.
    ContactChannel b = a;
    b.id = "b";
    b.peerName = "Ben Ode";
    StateSeed::load(state, {{"contacts", seedRecords(QList<ContactChannel>{a, b})},
                            {"blockedContactIds", seedTexts({"a"})}});
    Page view(qml, state, 760, 800);
    ASSERT_NE(view.page, nullptr);
    EXPECT_EQ(view.page->visibleIds(), QStringList{"b"});
    EXPECT_EQ(view.find("contactRow-a"), nullptr);
    EXPECT_EQ(view.text("contactProfileName"), "Ben Ode");
    // Below 1080 the panel is not created at all, so the search returns null and not a hidden
    // item.
    EXPECT_EQ(view.find("contactDetailsPanel"), nullptr);
    // Narrow: the directory sits on top of the profile.
    QQuickItem* directory = view.need("contactsDirectory");
    EXPECT_DOUBLE_EQ(directory->height(), 270);
    EXPECT_DOUBLE_EQ(view.need("contactTabSlot")->width(), 760);
    view.window->resize(1280, 800);
    EXPECT_TRUE(view.need("contactDetailsPanel")->isVisible());
    // The pointer taken in the narrow layout is still used after the resize, so the directory must
    // be one item that is laid out anew, not one rebuilt for each layout.
    EXPECT_DOUBLE_EQ(directory->width(), 294);
    view.window->resize(760, 800);
    EXPECT_TRUE(QTest::qWaitFor([&] { return view.need("contactTabSlot")->width() == 760; }, 2000))
        << view.need("contactTabSlot")->width();
    // The column keeps 48 less than its slot, so 712 is expected at a window width of 760. The
    // wait is needed because the new width can arrive some time after the resize.
    EXPECT_TRUE(QTest::qWaitFor([&] { return view.need("contactTabColumn")->width() == 760 - 48; }, 2000))
        << view.need("contactTabColumn")->width();
}

TEST_F(PeopleView, TheTabBodyFollowsTheWindowWhetherItJumpsOrNarrowsInSteps) {
    ContactChannel ana;
    ana.id = "ana";
    ana.token = "t";
    ana.peerName = "Ana Ruiz";
    ana.peerEmail = "ana@x.example";
    ana.status = "connected";
    TeamSpace team;
    team.id = "north";
    team.name = "North Site";
    TeamMember member;
    member.email = "ana@x.example";
    team.members = {member};
    JobItem job;
    job.id = "survey";
    job.title = "Fire door survey";
    job.teamId = "north";
    job.dueDate = RecordTime::fromLocal(2026, 3, 14, 10);
    team.jobs = {job};
    StateSeed::load(state, {{"contacts", seedRecords(QList<ContactChannel>{ana})},
                            {"teams", seedRecords(QList<TeamSpace>{team})},
                            {"reduceMotion", true}});
    Page view(qml, state, 1360, 860);
    ASSERT_NE(view.page, nullptr);
    view.click("contactRow-ana");
    ASSERT_TRUE(view.need("contactDetailsPanel")->isVisible());
    // The items are looked up on each call, so the measurement stays valid if a layout change
    // replaces them.
    const auto slotWidth = [&] { return view.need("contactTabSlot")->width(); };
    const auto columnWidth = [&] { return view.need("contactTabColumn")->width(); };
    // The tab body: the whole width below 820; beside the directory (294 and a rule) up to
    // 1080; from there beside the aside too (369 and a rule).
    const auto expected = [](int width) {
        // At 760 the body is 760 wide, at 1000 it is 705, at 1079 it is 784, and at 1360 both side
        // panels come off: 1360 - 295 - 370 = 695. The limits are exact, so at 1080 the width
        // drops to 415.
        return width < 820 ? width : width - 295 - (width >= 1080 ? 370 : 0);
    };
    const auto follows = [&](int width, const char* how) {
        EXPECT_TRUE(QTest::qWaitFor([&] { return slotWidth() == expected(width); }, 2000))
            << how << " " << width << ": " << slotWidth();
        EXPECT_TRUE(QTest::qWaitFor([&] { return columnWidth() == expected(width) - 48; }, 2000))
            << how << " " << width << ": " << columnWidth();
        EXPECT_EQ(view.find("contactDetailsPanel") != nullptr, width >= 1080) << how << " " << width;
    };
    // A window manager may shrink a window in one go, width and height together, or in small
    // steps of width alone.
    for (const int width : {760, 1000, 1079, 819, 760}) {
        view.window->resize(width, 900);
        follows(width, "jump to");
        view.window->resize(1360, 860);
        follows(1360, "jump back from");
    }
    int width = 1360;
    for (const int target : {1000, 760}) {
        while (width > target) {
            // Steps of 40 take the width from 1360 to 1000 in nine and on to 760 in six, without
            // returning to the wide size in between. The max keeps a target that is not a multiple
            // of 40 away from being overshot.
            width = std::max(target, width - 40);
            view.window->window()->setWidth(width);
            // Lets the event loop handle the new width before the next one, so the layout passes
            // through many sizes. The result is checked only at the two targets.
            QTest::qWait(5);
        }
        follows(width, "step to");
    }
}

}  // namespace
