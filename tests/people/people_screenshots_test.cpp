// Renders the People page wide and narrow and the contact conversation, light and dark, into
// PNG files in the build folder (screenshots/), so a person can look at them.

#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QQuickItem>
#include <QTest>

#include "contacts/contact_conversation.h"
#include "contacts/contacts_screen_state.h"
#include "shell/theme.h"
#include "state/app_state.h"
#include "support/coro.h"
#include "support/qml_harness.h"
#include "support/state_seed.h"
#include "support/view_test.h"
#include "support/test_helpers.h"

#include <boost/json/parse.hpp>

using brelt::test::ViewWindow;

namespace {

using brelt::test::screenshotDir;

// The wait lets layout and drawing settle before the grab. The ASSERT leaves only this helper, not
// the calling test, so a null image is reported and the remaining pictures are still attempted. An
// existing file of the same name is overwritten, which is why the callers put the tone into the
// name.
void save(ViewWindow& view, const QString& name) {
    QTest::qWait(400);
    const QImage image = view.window()->grabWindow();
    ASSERT_FALSE(image.isNull());
    EXPECT_TRUE(image.save(screenshotDir() + "/" + name + ".png"));
}

ContactChannel contact(const char* id, const char* name, const char* email, const char* status,
                       const char* profile) {
    ContactChannel c;
    c.id = id;
    c.token = "t";
    c.peerName = name;
    c.peerEmail = email;
    c.status = status;
    c.peerProfile = boost::json::parse(profile).as_object();
    return c;
}

// The three contacts cover a full profile, an empty one and a pending invitation. Ana's address is
// repeated in the team's member list, because that match is what brings the team and its job onto
// her profile; changing one address without the other would leave those parts of the picture
// empty.
void seed(PellivaneState& state) {
    const QList<ContactChannel> contacts = {
        contact(
            "ana", "Ana Ruiz", "ana@northfield.example", "connected",
            R"({"version":1,"jobTitle":"Fire safety surveyor","company":"Northfield Ltd","email":"ana@northfield.example",
                   "phone":"+44 20 7946 0000","location":"Leeds","utcOffsetMinutes":0,"timeZone":"Europe/London"})"),
        contact("ben", "Ben Ode", "ben@site.example", "connected", "{}"),
        contact("cara", "Cara Lee", "cara@other.example", "pending", "{}"),
    };
    TeamSpace team;
    team.id = "north";
    team.name = "North Site";
    TeamMember member;
    member.name = "Ana Ruiz";
    member.email = "ana@northfield.example";
    team.members = {member};
    JobItem job;
    job.id = "survey";
    job.title = "Fire door survey, east wing";
    job.status = "active";
    job.teamId = "north";
    job.teamName = "North Site";
    job.dueDate = RecordTime::fromLocal(2026, 3, 14, 10);
    team.jobs = {job};
    StateSeed::load(
        state,
        {{"contacts", seedRecords(contacts)},
         {"teams", seedRecords(QList<TeamSpace>{team})},
         {"reduceMotion", true},
         {"incomingContactRequests", boost::json::parse(R"([{"id":"r1","senderName":"Zoe Park"}])")},
         {"directMessages",
          boost::json::parse(
              R"({"ana":[{"id":"m1","sender":"Ana Ruiz","senderEmail":"ana@northfield.example","body":"The east wing doors are ready for the survey.","sentAt":"2026-03-02T09:12:00Z"},
                         {"id":"m2","sender":"Morgan Reyes","senderEmail":"morgan@site.example","body":"Great, I will bring the checklist on Thursday.","sentAt":"2026-03-02T09:20:00Z"}]})")}});
}

TEST(PeopleScreenshots, PageWideAndNarrowAndTheConversationLightAndDark) {
    for (const bool dark : {false, true}) {
        const QString tone = dark ? "dark" : "light";
        // Each tone gets a new engine and state, so nothing chosen or opened in the light round
        // carries over into the dark one.
        brelt::test::QmlHarness qml;
        PellivaneState state;
        brelt::test::await(state.initialise());
        StateSeed::setProfile(state, "Morgan Reyes", "morgan@site.example");
        seed(state);
        auto* screen =
            qobject_cast<QQuickItem*>(qml.create("ContactsScreen", {{"state", QVariant::fromValue(&state)}}));
        ASSERT_NE(screen, nullptr);
        auto* theme = qml.engine().singletonInstance<ThemeData*>(qmlTypeId("Brelt", 1, 0, "Theme"));
        ASSERT_NE(theme, nullptr);
        // The tone is set through the platform flag while the theme name stays "system", and both
        // are set before the window exists so that the first picture is already in the right tone.
        theme->setThemeName("system");
        theme->setPlatformDark(dark);
        {
            ViewWindow view(screen, 1360, 860);
            // The window takes the colour as a value, so this has to follow the theme change; a
            // dark page would otherwise be drawn over a light background.
            view.window()->setColor(theme->canvas());
            save(view, "people-wide-" + tone);
            view.resize(760, 900);
            save(view, "people-narrow-" + tone);
            // Back to the wide size first, so the conversation is pictured over the wide layout
            // and not the narrow one.
            view.resize(1360, 860);
            QObject* dialog = ConversationDialogs().showContactConversation(screen, &state, "ana");
            ASSERT_NE(dialog, nullptr);
            save(view, "people-conversation-" + tone);
            // The dialog is known here only as a QObject, so close is called by name. Waiting for
            // it to finish keeps the window from being destroyed under an open popup.
            QMetaObject::invokeMethod(dialog, "close");
            view.waitPopupsClosed();
        }
    }
}

}  // namespace
