// The profile save against a real `brelt-service` with two accounts: what one person saves in
// Settings reaches their contact, within the visibility they chose, and blocking works from
// the Settings page's "Blocked people".

#include "contacts/contact_invitations.h"
#include "contacts/contact_sync.h"
#include "contacts/contacts_state.h"
#include "settings/reference_settings_screen_state.h"
#include "shell/pellivane_app_model.h"
#include "shell/workspace_pages.h"
#include "state/app_state.h"
#include "support/coro.h"
#include "support/open_file_dialog_double.h"
#include "support/qml_harness.h"
#include "support/two_accounts.h"
#include "support/view_test.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QQuickItem>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using brelt::test::await;
using brelt::test::QmlHarness;
using brelt::test::TwoAccounts;
using brelt::test::ViewWindow;
namespace json = boost::json;

// GoogleTest finds this overload by argument-dependent lookup when it prints a failed comparison.
// QString lives in the global namespace, so the function must stay there too; inside the anonymous
// namespace below it would not be found, and failures would not show the quoted text.
inline void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }

namespace {

// An item that just appeared (the save bar, a dialog's control) is clicked once it is laid
// out inside the window: in the same place over two looks and at its full size, so no
// entrance animation moves it under the pointer.
QQuickItem* waitSettled(const ViewWindow& view, const QString& name) {
    QQuickItem* item = view.need(name);
    // The starting y of -1 can never pass the `at.y() > 0` test, so the first look always fails
    // and at least two looks are compared.
    QPointF last(-1, -1);
    BRELT_WAIT_UNTIL([&] {
        const QPointF at = item->mapToScene(QPointF(0, 0));
        // Both corners are mapped to the scene, so a scale set on the item or a parent shows in
        // the size. An item 100 wide drawn at 0.95 measures 95 here, misses its own width by 5 and
        // is not yet settled.
        const QPointF size = item->mapToScene(QPointF(item->width(), item->height())) - at;
        const bool settled =
            at == last && item->height() > 0 && at.y() > 0 && qAbs(size.x() - item->width()) < 0.01 &&
            qAbs(size.y() - item->height()) < 0.01 && at.y() + item->height() <= view.window()->height();
        // This is stored after the comparison. Stored before it, every look would equal itself and
        // a moving item would pass.
        last = at;
        return settled;
    }());
    return item;
}

// Each test gets its own pair of accounts. Edits are made on Olivia's side and checked on Marek's,
// so a passing check means the data went through the service and not just through her local state.
class SettingsOnline : public ::testing::Test {
protected:
    // A fatal failure here makes GoogleTest skip the test body, so no test runs against accounts
    // that did not start.
    void SetUp() override { ASSERT_TRUE(people.start()) << people.error().toStdString(); }
    PellivaneState& olivia() { return people.first(); }
    PellivaneState& marek() { return people.second(); }

    // Olivia invites Marek and he joins: one contact on each side.
    void connect() {
        // The steps depend on each other: the code is derived from the invitation, Marek joins
        // with the code, and Olivia then needs a pass of her own to see him. Without that last
        // sync her list could still be empty at the size check.
        const ContactChannel invitation =
            await(olivia().contactsState().invitations().createContactInvitation(TwoAccounts::kSecond.email,
                                                                                 TwoAccounts::kSecond.name));
        await(marek().contactsState().invitations().joinContact(
            olivia().contactsState().invitations().contactInvitationCode(invitation)));
        await(olivia().contactsState().syncContacts());
        ASSERT_EQ(olivia().contactsState().contacts().size(), 1);
        ASSERT_EQ(marek().contactsState().contacts().size(), 1);
    }
    // Marek syncs first, so each call reads what the service holds now and not what an earlier
    // call fetched. With no contact, `value(0)` yields a default contact instead of reading out of
    // range.
    json::object oliviaAsMarekSeesHer() {
        await(marek().contactsState().syncContacts());
        return marek().contactsState().contacts().value(0).peerProfile;
    }
    // A missing key and a value that is not a string both come back as an empty string. The "not
    // shared" checks therefore hold whether the field is left out or sent blank.
    QString text(const json::object& profile, const char* key) {
        const json::value* v = profile.if_contains(key);
        return v && v->is_string() ? QString::fromUtf8(v->as_string().data(), int(v->as_string().size()))
                                   : QString();
    }

    // As a fixture member this outlives the locals of the test body, so windows and QML objects
    // that point into the two states are destroyed before the states are.
    TwoAccounts people;
};

TEST_F(SettingsOnline, ContactSeesTheSavedProfileWithinItsScopesAndIsBlockedFromTheDialog) {
    connect();
    QmlHarness qml;
    auto* screen = qobject_cast<QQuickItem*>(
        qml.create(QStringLiteral("ReferenceSettingsScreen"), {{"state", QVariant::fromValue(&olivia())}}));
    ASSERT_NE(screen, nullptr);
    ViewWindow view(screen, 1400, 1000);
    auto* settings = screen->findChild<ReferenceSettingsScreenState*>();
    ASSERT_NE(settings, nullptr);

    // Before any save the phone is not shared.
    EXPECT_TRUE(text(oliviaAsMarekSeesHer(), "phone").isEmpty());

    // The e-mail names the account the edit was made under; an edit noted under another account is
    // dropped.
    settings->applyEdit(
        {{"displayName", "Liv Hart"}, {"jobTitle", "Safety lead"}, {"phone", "+44 113 496 0000"}},
        TwoAccounts::kFirst.email);
    // Saving a number does not share it by itself: its scope starts closed to contacts, so without
    // this line Marek would still see no phone after the save.
    settings->setScope("phone", "contacts");
    waitSettled(view, "settings-save-changes");
    view.click("settings-save-changes");
    BRELT_WAIT_UNTIL(!settings->saving());
    EXPECT_EQ(view.needPresent("settings-message-bar")->property("text").toString(), "");
    view.need("settings-changes-saved");
    // "No pass in flight" is also true when none has ever begun, so the count is checked before
    // waiting for the pass to end.
    const int started = olivia().contactsState().sync().passesStarted();
    ASSERT_GE(started, 1);
    brelt::test::waitUntil([&] { return !olivia().contactsState().sync().passInFlight(); },
                           "the publish pass");

    json::object seen = oliviaAsMarekSeesHer();
    EXPECT_EQ(text(seen, "phone"), "+44 113 496 0000");
    EXPECT_EQ(text(seen, "jobTitle"), "Safety lead");
    EXPECT_EQ(marek().contactsState().contacts().value(0).peerName, "Liv Hart");

    // This narrows a scope whose value Marek has already received. The later check shows that the
    // number is withdrawn from his copy, not merely left out of new ones.
    settings->setScope("phone", "nobody");
    settings->save();
    view.need("settings-changes-saved");
    brelt::test::waitUntil([&] { return !olivia().contactsState().sync().passInFlight(); },
                           "the publish pass");
    EXPECT_TRUE(text(oliviaAsMarekSeesHer(), "phone").isEmpty());

    // Blocking from the dialog takes effect at once and is no part of the draft.
    view.click("settings-manage-blocked");
    const QString marekId = olivia().contactsState().contacts().value(0).id;
    view.click(waitSettled(view, "settings-block-" + marekId));
    BRELT_WAIT_UNTIL(olivia().contactsState().blockedContactIds().contains(marekId));
    EXPECT_TRUE(view.need("settings-block-" + marekId)->property("checked").toBool());
    // The switch has written to the contacts state directly, so there is nothing to save. The
    // cancel below then shows that dropping the draft does not lift the block.
    EXPECT_FALSE(settings->dirty());
    view.click("settings-blocked-done");
    settings->cancelChanges();
    EXPECT_TRUE(olivia().contactsState().blockedContactIds().contains(marekId));
    EXPECT_TRUE(qml.warnings().isEmpty()) << qml.warnings().join('\n').toStdString();
}

// Settings -> Edit profile, Log out, and the sign-in screen again with the same account: the
// details, the photo and the privacy choices are still there, and what the contact sees is
// what was entered, not an empty profile. Another account on the device starts from its own
// name and e-mail alone.
TEST_F(SettingsOnline, SigningOutAndInAgainKeepsTheProfileAndWhatTheContactSees) {
    connect();
    QTemporaryDir pictures;
    const QString photo = pictures.filePath("me.png");
    QImage picture(40, 40, QImage::Format_RGB32);
    picture.fill(QColor(40, 90, 160));
    ASSERT_TRUE(picture.save(photo));

    // The model is declared before the QML harness and the window, so it is destroyed after them
    // and their bindings never outlive it.
    PellivaneAppModel model(&olivia());
    QmlHarness qml;
    auto* root = qobject_cast<QQuickItem*>(
        qml.create(QStringLiteral("PellivaneApp"), {{"app", QVariant::fromValue(&model)}}));
    ASSERT_NE(root, nullptr);
    ViewWindow view(root, 1400, 1000);
    view.need("pellivaneShell");
    // The lambda throws where a test would normally use ASSERT, because that macro returns void
    // and cannot be used in a function that returns a value. It runs again after the sign-in to
    // look up the page's state afresh, so the pointer from before the log-out is not relied on.
    const auto openProfile = [&] {
        model.shellState()->navigateTo(WorkspacePage::Settings);
        auto* settings = view.need("referenceSettingsScreen")->findChild<ReferenceSettingsScreenState*>();
        if (!settings) throw brelt::test::ViewTestFailure("no settings state");
        settings->selectSection("profile");
        view.need("settings-profile-page");
        return settings;
    };

    ReferenceSettingsScreenState* settings = openProfile();
    {
        // The double stands in for the file dialog while this block lasts. The wait sits inside
        // the block so that the choice has reached the draft before the double goes away.
        brelt::test::OpenFileDialogDouble picker({{photo}});
        view.click("settings-change-photo");
        BRELT_WAIT_UNTIL(!settings->property("draft").toMap().value("photo").toString().isEmpty());
    }
    settings->applyEdit({{"displayName", "Liv Hart"},
                         {"jobTitle", "Safety lead"},
                         {"company", "Northfield Works"},
                         {"phone", "+44 113 496 0000"},
                         {"location", "Leeds"}},
                        TwoAccounts::kFirst.email);
    settings->setScope("phone", "contacts");
    view.click(waitSettled(view, "settings-save-changes"));
    view.need("settings-changes-saved");
    // Without this check the comparison of the two paths after the sign-in could pass with both of
    // them empty.
    ASSERT_FALSE(olivia().profile().avatarPath.isEmpty());
    // A copy is taken now, because the profile in the state changes with the signed-in account.
    const AccountProfile entered = olivia().profile();
    brelt::test::waitUntil([&] { return !olivia().contactsState().sync().passInFlight(); },
                           "the publish pass");
    EXPECT_EQ(text(oliviaAsMarekSeesHer(), "company"), "Northfield Works");

    // Security -> Log out, then the sign-in screen with the same account.
    view.click("settings-nav-security");
    view.click("settings-log-out");
    BRELT_WAIT_EQ(model.screen(), QString("auth"));
    view.typeInto("authEmail", TwoAccounts::kFirst.email);
    view.typeInto("authPassword", TwoAccounts::kPassword);
    view.click("authSubmit");
    // This sign-in goes through the running service and rebuilds the shell, so it is given 20
    // seconds.
    BRELT_WAIT_UNTIL_FOR(model.screen() == QString("shell"), 20000);
    view.need("pellivaneShell");

    settings = openProfile();
    const AccountProfile kept = olivia().profile();
    EXPECT_EQ(kept.displayName, entered.displayName);
    EXPECT_EQ(kept.jobTitle, "Safety lead");
    EXPECT_EQ(kept.company, "Northfield Works");
    EXPECT_EQ(kept.phone, "+44 113 496 0000");
    EXPECT_EQ(kept.location, "Leeds");
    EXPECT_EQ(kept.avatarPath, entered.avatarPath);
    // The path could survive the log-out while the picture itself was removed, so the file is
    // checked as well.
    EXPECT_TRUE(QFileInfo(kept.avatarPath).isFile());
    EXPECT_EQ(view.property("settings-row-job-title", "value").toString(), "Safety lead");
    EXPECT_EQ(view.property("settings-row-phone", "value").toString(), "+44 113 496 0000");
    // The stored profile, the rows on the page and the draft are checked separately: a page that
    // loaded an empty draft over a good profile would wipe it at the next save.
    const QVariantMap draft = settings->property("draft").toMap();
    EXPECT_EQ(draft.value("company").toString(), "Northfield Works");
    EXPECT_EQ(draft.value("location").toString(), "Leeds");
    EXPECT_FALSE(draft.value("photo").toString().isEmpty());
    EXPECT_EQ(settings->property("scopes").toMap().value("phone").toString(), "contacts");
    EXPECT_TRUE(olivia().settingsState().contactVisibility().phone);
    QDir().mkpath(QStringLiteral(BRELT_BIN_DIR "/../screenshots"));
    view.screenshot(QStringLiteral(BRELT_BIN_DIR "/../screenshots/settings-profile-after-sign-in.png"));

    // The pass after the sign-in publishes what was entered.
    await(olivia().contactsState().syncContacts());
    const json::object seen = oliviaAsMarekSeesHer();
    EXPECT_EQ(text(seen, "jobTitle"), "Safety lead");
    EXPECT_EQ(text(seen, "company"), "Northfield Works");
    EXPECT_EQ(text(seen, "phone"), "+44 113 496 0000");
    EXPECT_EQ(text(seen, "location"), "Leeds");
    EXPECT_EQ(marek().contactsState().contacts().value(0).peerName, "Liv Hart");

    // Another account signed in on this device starts from its own name and e-mail.
    const brelt::test::Person third{QStringLiteral("Tomas Reid"), QStringLiteral("tomas@example.com")};
    ASSERT_NE(people.signIn(third), nullptr) << people.error().toStdString();
    await(olivia().account().signOut());
    // An empty optional means that the sign-in reported no error. From here `olivia()` is still
    // the same device state, but it holds the third account.
    EXPECT_EQ(await(olivia().account().signIn(third.email, TwoAccounts::kPassword)), std::nullopt);
    const AccountProfile fresh = olivia().profile();
    EXPECT_EQ(fresh.name, third.name);
    EXPECT_EQ(fresh.email, third.email);
    // The account name is there from the start, while the display name stays empty until someone
    // enters one. A value left over from Olivia would show up in this or the next three checks.
    EXPECT_EQ(fresh.displayName, "");
    EXPECT_EQ(fresh.jobTitle, "");
    EXPECT_EQ(fresh.company, "");
    EXPECT_EQ(fresh.avatarPath, "");
    EXPECT_TRUE(qml.warnings().isEmpty()) << qml.warnings().join('\n').toStdString();
}

}  // namespace
