// The contact dialogs loaded offscreen from the real QML, between accounts on a real
// brelt-service; any QML warning fails the test.

#include "contacts/contact_dialogs.h"
#include "shell/kit/label_helpers.h"
#include "contacts/contact_invitations.h"
#include "contacts/contacts_state.h"
#include "contacts/request_link_editor.h"
#include "state/app_state.h"
#include "support/clipboard_double.h"
#include "support/coro.h"
#include "support/launcher_double.h"
#include "support/qml_harness.h"
#include "support/state_seed.h"
#include "support/two_accounts.h"
#include "support/view_test.h"

#include <QQmlEngine>
#include <QQuickItem>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

using brelt::test::await;
using brelt::test::TwoAccounts;
using brelt::test::ViewWindow;

namespace {

// Drives the contact dialogs by object name, clicking and typing as a user would, then checks both
// the wording on screen and what reached the account states. The fixture signs in two accounts,
// builds a small QML host and reads from it the ContactDialogs object, through which its tests
// open a dialog for one account. Outcomes come back as a notice signal on success, as error text
// or a failure bar on refusal, or in the other account's state after a refresh. Clicks start
// asynchronous work, so results are polled with a time limit. Two tests at the end do without the
// fixture: one seeds its own state, the other needs just clipboard and launcher doubles.
class PeopleDialogsOnline : public ::testing::Test {
protected:
    // Order matters: the accounts must be signed in before a dialog can be opened for one, and the
    // host must exist before the window can show it. A failed ASSERT here makes googletest skip
    // the test body, so the tests may use the pointers without checking them again.
    void SetUp() override {
        ASSERT_TRUE(people.start()) << people.error().toStdString();
        // ContactDialogs is a name QML resolves, so a host item carries it in a property where C++
        // can read it. The cast gives null when the text does not load or its root is not an item,
        // and the next check catches both.
        host = qobject_cast<QQuickItem*>(qml.createFromText(
            "import QtQuick\nimport Brelt\nItem { property ContactDialogs dialogs: ContactDialogs }"));
        ASSERT_NE(host, nullptr);
        window = std::make_unique<ViewWindow>(host, 1100, 900);
        dialogs = host->property("dialogs").value<ContactDialogs*>();
        ASSERT_NE(dialogs, nullptr);
    }
    // Drops the window while the host, the QML harness and both accounts still exist. Resetting an
    // empty pointer does nothing, so this also works when SetUp stopped early.
    void TearDown() override { window.reset(); }

    // The sending side in these tests. Marek, the second account, is the one TwoAccounts::kSecond
    // gives the name and email for.
    PellivaneState& olivia() { return people.first(); }
    PellivaneState& marek() { return people.second(); }
    static ContactInvitations& invitations(PellivaneState& state) {
        return state.contactsState().invitations();
    }

    QQuickItem* needPresent(const QString& name) { return window->needPresent(name); }
    // Clicks once the item's dialog has finished its opening motion.
    void click(const QString& name) { window->click(window->need(name)); }
    // Sets the text property in one go instead of sending key presses, so what is under test is
    // the dialog's reaction to the finished text. With no such item nothing is written.
    void setText(const QString& name, const QString& text) {
        if (QQuickItem* item = needPresent(name)) item->setProperty("text", text);
    }
    // A missing item reads as an empty string, so a comparison with the expected wording fails
    // with a message instead of crashing.
    QString text(const QString& name) {
        QQuickItem* item = needPresent(name);
        return item ? item->property("text").toString() : QString();
    }
    // Looks at the latest notice alone, by its first argument. An earlier match followed by a
    // different notice therefore does not count, and a wrong or absent notice ends as false after
    // ten seconds.
    bool noticeArrives(QSignalSpy& spy, const QString& expected) {
        return QTest::qWaitFor([&] { return !spy.isEmpty() && spy.last().value(0).toString() == expected; },
                               10000);
    }

    // Declared first, so destroyed last: members go in reverse order, and the window and QML
    // engine that use these accounts are gone before them.
    TwoAccounts people;
    brelt::test::QmlHarness qml;
    brelt::test::ClipboardDouble clipboard;
    // This and dialogs are plain pointers into the QML side. The fixture does not delete them.
    QQuickItem* host = nullptr;
    ContactDialogs* dialogs = nullptr;
    std::unique_ptr<ViewWindow> window;
};

// Takes the code method from end to end: a request sent from Olivia's dialog has to turn up in
// Marek's inbox.
TEST_F(PeopleDialogsOnline, AddAContactByPersonalCodeWithAMessageAndALink) {
    await(marek().contactsState().refreshNetworkRequests());  // publishes his personal code
    // Olivia refreshes as well because the dialog quotes her own code. The check below keeps an
    // empty code from passing unnoticed into the expected sentence.
    await(olivia().contactsState().refreshNetworkRequests());
    ASSERT_FALSE(olivia().personalCode().isEmpty());
    // Created before the dialog opens, so no notice can be emitted unseen.
    QSignalSpy notices(dialogs, &ContactDialogs::notice);
    QObject* dialog = dialogs->showContactRequestComposer(host, &olivia());
    ASSERT_NE(dialog, nullptr);
    // The dialog says what to type for the other person, and what others type for her.
    EXPECT_EQ(needPresent("contact-request-username")->property("placeholderText").toString(),
              "Their full name, as they signed up");
    EXPECT_EQ(text("contact-request-own-identity"),
              QString::fromUtf8("Others add you with your full name, “") + olivia().profile().name +
                  QString::fromUtf8("”, and your email address, or with your personal code ") +
                  olivia().personalCode() + ".");
    // The composer opens on the name and email method, so the code field is reached by switching.
    click("contact-request-switch-method");
    // Lower case and stray blanks are deliberate. The request still has to find Marek, which shows
    // that neither matters in a typed code.
    setText("contact-request-code", "  " + marek().personalCode().toLower() + " ");
    setText("contact-request-message", "Hello from the site office");
    auto* form = dialog->property("form").value<QObject*>();
    ASSERT_NE(form, nullptr);
    // The links go straight into the form's property, passing over the link editor's own fields.
    // The address has no scheme, as a person might type it.
    form->setProperty("links", RequestLinkRules::variantsOf(
                                   {RequestLink("example.com/brief", "Brief", RequestLinkKind::document)}));
    EXPECT_EQ(text("contact-request-send"), "Send request");
    click("contact-request-send");
    // On failure the dialog's own error text is printed, since a refused request shows its reason
    // there and sends no notice.
    ASSERT_TRUE(noticeArrives(notices, "Contact request sent to " + TwoAccounts::kSecond.name + "."))
        << text("contact-request-error").toStdString();
    // The request reaches Marek's state through a refresh of his own, so the inbox is counted
    // after it.
    await(marek().contactsState().refreshNetworkRequests());
    ASSERT_EQ(marek().inboxState().incomingContactRequests().size(), 1);
}

// The account is swapped between typing and sending. Both fields hold valid values, so the refusal
// can come from the swap alone.
TEST_F(PeopleDialogsOnline, AnAccountChangeRefusesTheSendAndAnnouncesNothing) {
    QSignalSpy notices(dialogs, &ContactDialogs::notice);
    QObject* dialog = dialogs->showContactRequestComposer(host, &olivia());
    ASSERT_NE(dialog, nullptr);
    setText("contact-request-username", "Marek Lind");
    setText("contact-request-email", TwoAccounts::kSecond.email);
    // Replaces the profile inside the same state object the composer was opened with. The pointer
    // stays the same while the person behind it changes.
    StateSeed::setProfile(olivia(), "Someone Else", "someone@example.com");
    click("contact-request-send");
    const QString sentence = "Your account changed. Close this window and start a new request.";
    auto* form = dialog->property("form").value<QObject*>();
    ASSERT_NE(form, nullptr);
    // The error text starts empty and the send is asynchronous, so its first non-empty value marks
    // the end of the attempt.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !form->property("errorText").toString().isEmpty(); }, 5000));
    EXPECT_EQ(form->property("errorText").toString(), sentence);
    EXPECT_TRUE(needPresent("contact-request-error")->isVisible());
    // The dialog stays open with what was typed, and Cancel closes it without a message bar.
    EXPECT_EQ(text("contact-request-username"), "Marek Lind");
    click("contact-request-cancel");
    window->waitPopupsClosed();
    // Checked after the dialog has closed, so a notice sent on closing would be caught too.
    EXPECT_TRUE(notices.isEmpty());
}

// Covers both ends of a restricted invitation: the owner copying it, and an account with another
// email trying to use it.
TEST_F(PeopleDialogsOnline, InvitationCodeCopiesTheMessageAndAThirdAccountIsTurnedAway) {
    const ContactChannel invitation = await(
        invitations(olivia()).createContactInvitation(TwoAccounts::kSecond.email, QStringLiteral("Marek")));
    // Used twice: inside the message Olivia copies, and later as the text Pia pastes.
    const QString link = invitations(olivia()).contactInvitationLink(invitation);
    QObject* invitationDialog = dialogs->showContactInvitationCode(host, &olivia(), invitation.id);
    ASSERT_NE(invitationDialog, nullptr);
    EXPECT_EQ(text("contact-invitation-restriction"),
              "This invitation is restricted to " + TwoAccounts::kSecond.email + ".");
    // Clicked twice on purpose: a second copy must work just like the first while the confirmation
    // is already showing. The clipboard double keeps a list, so two equal entries prove both
    // clicks.
    click("contact-invitation-copy-message");
    click("contact-invitation-copy-message");
    EXPECT_EQ(clipboard.copied, QStringList({"Join me on Brelt: " + link, "Join me on Brelt: " + link}));
    auto* bar = qobject_cast<QQuickItem*>(invitationDialog->property("copiedBar").value<QObject*>());
    ASSERT_NE(bar, nullptr);
    EXPECT_TRUE(bar->isVisible());
    // An item that is visible but belongs to no window, or to another one, would pass the check
    // above. Comparing windows shows the bar really is in this scene.
    EXPECT_EQ(bar->window(), window->window());
    EXPECT_EQ(bar->property("text").toString(), "Invitation message copied");
    click("contact-invitation-done");
    // Lets the first dialog go completely before the composer opens in the same window.
    window->waitPopupsClosed();

    // Someone else pasting the link is told whom it was made for.
    std::unique_ptr<PellivaneState> pia =
        people.signIn({QStringLiteral("Pia Ross"), QStringLiteral("pia@example.com")});
    // Pia is a third account on the same service. Her email differs from the one the invitation
    // names, and that is what gets her turned away.
    ASSERT_NE(pia, nullptr) << people.error().toStdString();
    QObject* composer = dialogs->showContactRequestComposer(host, pia.get());
    ASSERT_NE(composer, nullptr);
    click("contact-request-switch-method");
    // A pasted link turns the form from a request into a join: the button's label changes and the
    // private-invitation notice appears before anything is sent.
    setText("contact-request-code", link);
    EXPECT_EQ(text("contact-request-send"), "Join contact");
    EXPECT_TRUE(needPresent("contact-private-invitation-notice")->isVisible());
    click("contact-request-send");
    auto* form = composer->property("form").value<QObject*>();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !form->property("errorText").toString().isEmpty(); }, 10000));
    EXPECT_EQ(form->property("errorText").toString(),
              "This invitation was sent to " + TwoAccounts::kSecond.email + ".");
    // The refusal must leave nothing behind, not even a contact waiting to be confirmed.
    EXPECT_TRUE(pia->contactsState().contacts().isEmpty());
}

// Follows a job from the recipient chooser through form and review to delivery, after first
// connecting the two accounts by an invitation.
TEST_F(PeopleDialogsOnline, AJobGoesThroughTheFormAndReviewToTheContact) {
    const ContactChannel invitation = await(
        invitations(olivia()).createContactInvitation(TwoAccounts::kSecond.email, QStringLiteral("Marek")));
    // Marek joins through his own state, so Olivia's has to sync before her contact can be
    // expected to read connected.
    await(invitations(marek()).joinContact(invitations(olivia()).contactInvitationLink(invitation)));
    await(olivia().contactsState().syncContacts());
    // value(0) on an empty list gives a default contact, so a missing one fails this comparison
    // instead of reading past the end.
    ASSERT_EQ(olivia().contactsState().contacts().value(0).status, "connected");
    const QString peerName = olivia().contactsState().contacts().value(0).peerName;

    QSignalSpy notices(dialogs, &ContactDialogs::notice);
    QObject* chooser = dialogs->showChooseContactJobRecipient(host, &olivia());
    ASSERT_NE(chooser, nullptr);
    EXPECT_EQ(chooser->objectName(), "contact-job-recipients");
    EXPECT_EQ(chooser->property("contacts").toList().size(), 1);
    // The number in the name is the row's position. With the single contact counted above, row 0
    // is Marek.
    click("contact-job-recipient-0");
    setText("contact-job-title", "Fire door survey");
    setText("contact-job-price", " 12.50 ");
    // This leads to the review. The job goes out with the confirm click that follows.
    click("contact-job-send");
    EXPECT_EQ(text("contact-job-review-title"), "Fire door survey");
    click("contact-job-confirm");
    ASSERT_TRUE(noticeArrives(notices, "Job sent to " + peerName + ". It is now view only in Outgoing."));
    // first() must not be called on an empty list, so the test stops here if no job was recorded.
    ASSERT_FALSE(olivia().jobs().isEmpty());
    const JobItem& sent = olivia().jobs().first();
    EXPECT_EQ(sent.origin, "sent");
    // The blanks typed around 12.50 are gone and the price is a number. 12.5 has an exact binary
    // form, so comparing for equality is sound.
    EXPECT_EQ(sent.price, 12.5);
}

// A delivery that fails must cost the user nothing: the form keeps its content, no job is
// recorded, and the same form can send again.
TEST_F(PeopleDialogsOnline, AFailedDeliveryShowsTheBarAndKeepsEverythingTyped) {
    const ContactChannel invitation = await(
        invitations(olivia()).createContactInvitation(TwoAccounts::kSecond.email, QStringLiteral("Marek")));
    await(invitations(marek()).joinContact(invitations(olivia()).contactInvitationLink(invitation)));
    await(olivia().contactsState().syncContacts());
    ASSERT_EQ(olivia().contactsState().contacts().value(0).status, "connected");

    QSignalSpy notices(dialogs, &ContactDialogs::notice);
    // Opens the form for a known contact id, so there is no recipient to choose here.
    QObject* form =
        dialogs->showSendContactJob(host, &olivia(), olivia().contactsState().contacts().value(0).id);
    ASSERT_NE(form, nullptr);
    setText("contact-job-title", "Fire door survey");
    setText("contact-job-description", "Check every closer.");
    setText("contact-job-price", "480");
    // The priority is chosen from the drop-down's own list.
    click("contact-job-priority");
    // The suffix is the option's position in the list. Position 2 is expected to set "high", as
    // the job object confirms.
    click("contact-job-priority-option-2");
    auto* job = form->property("job").value<QObject*>();
    ASSERT_NE(job, nullptr);
    EXPECT_EQ(job->property("priority").toString(), "high");

    // Stopped after the contact is connected and the form is filled, so the delivery is the step
    // that fails.
    ASSERT_GE(people.service().stop(), -1);
    click("contact-job-send");
    click("contact-job-confirm");
    // The bar is looked up first and its visibility polled afterwards, because it can be present
    // in the form while still hidden.
    QQuickItem* bar = needPresent("contact-job-failure");
    ASSERT_NE(bar, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return bar->isVisible(); }, 10000));
    // On screen, over the form.
    EXPECT_EQ(bar->window(), window->window());
    // Sibling items have z 0 unless told otherwise, and a higher z is painted above them.
    EXPECT_GT(bar->z(), 0);
    EXPECT_EQ(bar->property("text").toString(), "The Job could not be delivered.");
    // Both this flag and the button have to recover, or the user could not try again.
    EXPECT_FALSE(job->property("sending").toBool());
    EXPECT_TRUE(needPresent("contact-job-send")->isEnabled());
    EXPECT_EQ(text("contact-job-send"), "Send Job");
    EXPECT_EQ(text("contact-job-title"), "Fire door survey");
    EXPECT_EQ(text("contact-job-description"), "Check every closer.");
    EXPECT_EQ(text("contact-job-price"), "480");
    EXPECT_EQ(job->property("priority").toString(), "high");
    // A failed delivery leaves no trace in Olivia's list and sends no success notice.
    EXPECT_TRUE(olivia().jobs().isEmpty());
    EXPECT_TRUE(notices.isEmpty());

    // With the service back, the same form sends what was kept.
    ASSERT_TRUE(people.service().restart()) << people.service().errorString().toStdString();
    // Nothing is typed again, so whatever arrives now is what the form kept.
    click("contact-job-send");
    click("contact-job-confirm");
    ASSERT_TRUE(noticeArrives(notices, "Job sent to " +
                                           olivia().contactsState().contacts().value(0).peerName +
                                           ". It is now view only in Outgoing."));
    // Exactly one: the failed attempt did not leave a second copy beside the delivered one.
    ASSERT_EQ(olivia().jobs().size(), 1);
    EXPECT_EQ(olivia().jobs().first().title, "Fire door survey");
    EXPECT_EQ(olivia().jobs().first().price, 480);
    EXPECT_EQ(olivia().jobs().first().priority, "high");
}

}  // namespace

// Checks the picker's limits by asking single day cells, then picks a day and reads the button. No
// service is needed, because the contact is seeded.
TEST(SendContactJobOffscreen, TheDuePickerOffersTodayToTenYearsAheadAndThePickedDayShowsOnTheButton) {
    PellivaneState state;
    await(state.initialise());
    StateSeed::setProfile(state, "Olivia Hart", "olivia@example.com");
    ContactChannel marek;
    marek.id = "marek";
    marek.token = "t";
    marek.peerName = "Marek Lind";
    marek.peerEmail = "marek@example.com";
    marek.status = "connected";
    // Puts a connected contact straight into the state, so the form can open for the id "marek"
    // without an invitation.
    StateSeed::load(state, {{"contacts", seedRecords(QList<ContactChannel>{marek})}, {"reduceMotion", true}});
    brelt::test::QmlHarness qml;
    auto* host = qobject_cast<QQuickItem*>(qml.createFromText(
        "import QtQuick\nimport Brelt\nItem { property ContactDialogs dialogs: ContactDialogs }"));
    ASSERT_NE(host, nullptr);
    ViewWindow window(host, 1100, 900);
    auto* dialogs = host->property("dialogs").value<ContactDialogs*>();
    QObject* form = dialogs->showSendContactJob(host, &state, "marek");
    ASSERT_NE(form, nullptr);
    const auto click = [&](const QString& name) { window.click(window.need(name)); };
    EXPECT_EQ(window.need("contact-job-due")->property("text").toString(), "Choose due date");

    click("contact-job-due");
    // The picker is a pop-up: found through an item of its own.
    QObject* picker = window.need("datePickerMonth");
    while (picker && picker->objectName() != "datePicker") picker = picker->parent();
    ASSERT_NE(picker, nullptr);
    // Read once, so all the limits below count from the same day.
    const QDate today = QDate::currentDate();
    EXPECT_EQ(picker->property("opening").toDateTime().date(), today.addDays(7));
    // Whether the picker lets a day be chosen, read from that day's cell in its month.
    const auto choosable = [&](const QDate& day) {
        picker->setProperty("shownYear", day.year());
        // The picker counts months from zero, so March, month 3 in QDate, is shown as 2.
        picker->setProperty("shownMonth", day.month() - 1);
        // The cell of that day once the grid shows its month.
        const QString name = "datePickerDay-" + QString::number(day.day());
        QQuickItem* cell = nullptr;
        // The name holds the day number alone, so cell 15 of the old month would match too. Year
        // and month are compared as well, and the cell is looked up again on each try in case the
        // grid has replaced it.
        BRELT_WAIT_UNTIL((cell = window.find(name)) && [&] {
            const QObject* data = cell->property("model").value<QObject*>();
            return data && data->property("year").toInt() == day.year() &&
                   data->property("month").toInt() == day.month() - 1;
        }());
        return cell->property("choosable").toBool();
    };
    // 3650 is ten times 365, so leap days put the last day slightly short of ten calendar years.
    // The four checks test both sides of both limits.
    const QDate last = today.addDays(3650);
    EXPECT_FALSE(choosable(today.addDays(-1)));
    EXPECT_TRUE(choosable(today));
    EXPECT_TRUE(choosable(last));
    EXPECT_FALSE(choosable(last.addDays(1)));

    const QDate due = today.addDays(7);
    // Needed for more than the check: the last question left the picker about ten years ahead, and
    // this call turns it back to the month holding the day to click.
    ASSERT_TRUE(choosable(due));
    click("datePickerDay-" + QString::number(due.day()));
    // Picking a day closes the pop-up by itself, and the month control disappears with it.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !window.find("datePickerMonth"); }, 3000));
    EXPECT_EQ(window.need("contact-job-due")->property("text").toString(),
              "Due " + dateLabel(QDateTime(due, QTime(0, 0))));
}

// Copying happens at once, while opening a link has to be confirmed first. The doubles record what
// would have reached the clipboard and the browser.
TEST(RequestLinksViewOffscreen, CopyAndOpenAskFirst) {
    brelt::test::QmlHarness qml;
    brelt::test::ClipboardDouble clipboard;
    brelt::test::LauncherDouble launcher;
    // An id inside QML cannot be read from C++, so the root item exposes the links view through an
    // alias.
    auto* view = qobject_cast<QQuickItem*>(
        qml.createFromText("import QtQuick\nimport Brelt\nItem { property alias view: links\n "
                           "RequestLinksView { id: links; width: 600 } }"));
    ASSERT_NE(view, nullptr);
    ViewWindow window(view, 800, 600);
    QObject* links = view->property("view").value<QObject*>();
    links->setProperty("links", RequestLinkRules::variantsOf(
                                    {RequestLink("example.com/brief", "Brief", RequestLinkKind::document)}));
    const auto click = [&](const QString& name) { window.click(window.need(name)); };
    auto* bar = links->property("bar").value<QObject*>();
    click("inbox-link-copy-0");
    // The link was given as example.com/brief, and the copy carries the https scheme added to it.
    EXPECT_EQ(clipboard.copied, QStringList{"https://example.com/brief"});
    EXPECT_EQ(bar->property("text").toString(), "Link copied.");

    click("inbox-link-open-0");
    // While the question is open the view counts as opening and its button is disabled, so a
    // second click cannot ask again.
    EXPECT_TRUE(links->property("opening").toBool());
    EXPECT_FALSE(window.needPresent("inbox-link-open-0")->isEnabled());
    click("request-link-open-cancel");
    window.waitPopupsClosed();
    // Cancelling launches nothing and gives the button back.
    EXPECT_TRUE(launcher.launched.isEmpty());
    EXPECT_TRUE(window.needPresent("inbox-link-open-0")->isEnabled());

    click("inbox-link-open-0");
    click("request-link-open-browser");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !launcher.launched.isEmpty(); }, 3000));
    // One entry after two attempts: the confirmed one. The opening flag is cleared again
    // afterwards.
    EXPECT_EQ(launcher.launched, QList<QUrl>{QUrl("https://example.com/brief")});
    EXPECT_FALSE(links->property("opening").toBool());
}
