// The profile save against a real `brelt-service` with two accounts: what one person saves in
// Settings reaches their contact, within the visibility they chose, and blocking works from
// the Settings page's "Blocked people".

#include "contacts/contact_invitations.h"
#include "contacts/contact_sync.h"
#include "contacts/contacts_state.h"
#include "settings/reference_settings_screen_state.h"
#include "state/app_state.h"
#include "support/coro.h"
#include "support/qml_harness.h"
#include "support/two_accounts.h"
#include "support/view_test.h"

#include <QQuickItem>

#include <gtest/gtest.h>

using brelt::test::await;
using brelt::test::QmlHarness;
using brelt::test::TwoAccounts;
using brelt::test::ViewWindow;
namespace json = boost::json;

namespace {

// An item that just appeared (the save bar, a dialog's control) is clicked once it is laid
// out inside the window: in the same place over two looks and at its full size, so no
// entrance animation moves it under the pointer.
QQuickItem* waitSettled(const ViewWindow& view, const QString& name) {
    QQuickItem* item = view.need(name);
    QPointF last(-1, -1);
    BRELT_WAIT_UNTIL([&] {
        const QPointF at = item->mapToScene(QPointF(0, 0));
        const QPointF size = item->mapToScene(QPointF(item->width(), item->height())) - at;
        const bool settled =
            at == last && item->height() > 0 && at.y() > 0 && qAbs(size.x() - item->width()) < 0.01 &&
            qAbs(size.y() - item->height()) < 0.01 && at.y() + item->height() <= view.window()->height();
        last = at;
        return settled;
    }());
    return item;
}

class SettingsOnline : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(people.start()) << people.error().toStdString(); }
    PellivaneState& olivia() { return people.first(); }
    PellivaneState& marek() { return people.second(); }

    // Olivia invites Marek and he joins: one contact on each side.
    void connect() {
        const ContactChannel invitation =
            await(olivia().contactsState().invitations().createContactInvitation(TwoAccounts::kSecond.email,
                                                                                 TwoAccounts::kSecond.name));
        await(marek().contactsState().invitations().joinContact(
            olivia().contactsState().invitations().contactInvitationCode(invitation)));
        await(olivia().contactsState().syncContacts());
        ASSERT_EQ(olivia().contactsState().contacts().size(), 1);
        ASSERT_EQ(marek().contactsState().contacts().size(), 1);
    }
    json::object oliviaAsMarekSeesHer() {
        await(marek().contactsState().syncContacts());
        return marek().contactsState().contacts().value(0).peerProfile;
    }
    QString text(const json::object& profile, const char* key) {
        const json::value* v = profile.if_contains(key);
        return v && v->is_string() ? QString::fromUtf8(v->as_string().data(), int(v->as_string().size()))
                                   : QString();
    }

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

    settings->applyEdit(
        {{"displayName", "Liv Hart"}, {"jobTitle", "Safety lead"}, {"phone", "+44 113 496 0000"}},
        TwoAccounts::kFirst.email);
    settings->setScope("phone", "contacts");
    waitSettled(view, "settings-save-changes");
    view.click("settings-save-changes");
    BRELT_WAIT_UNTIL(!settings->saving());
    EXPECT_EQ(view.needPresent("settings-message-bar")->property("text").toString(), "");
    view.need("settings-changes-saved");
    const int started = olivia().contactsState().sync().passesStarted();
    ASSERT_GE(started, 1);
    brelt::test::waitUntil([&] { return !olivia().contactsState().sync().passInFlight(); },
                           "the publish pass");

    json::object seen = oliviaAsMarekSeesHer();
    EXPECT_EQ(text(seen, "phone"), "+44 113 496 0000");
    EXPECT_EQ(text(seen, "jobTitle"), "Safety lead");
    EXPECT_EQ(marek().contactsState().contacts().value(0).peerName, "Liv Hart");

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
    EXPECT_FALSE(settings->dirty());
    view.click("settings-blocked-done");
    settings->cancelChanges();
    EXPECT_TRUE(olivia().contactsState().blockedContactIds().contains(marekId));
    EXPECT_TRUE(qml.warnings().isEmpty()) << qml.warnings().join('\n').toStdString();
}

}  // namespace
