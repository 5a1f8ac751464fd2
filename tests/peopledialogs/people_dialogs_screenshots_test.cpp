// Renders the contact dialogs, light and dark, into PNG files in build/<preset>/screenshots
// for a person to look at: Add a contact in its three states, the job form and its review,
// and a contact's invitation code.

#include "contacts/contact_dialogs.h"
#include "shell/theme.h"
#include "state/app_state.h"
#include "support/coro.h"
#include "support/qml_harness.h"
#include "support/state_seed.h"
#include "support/view_test.h"
#include "support/test_helpers.h"

#include <QDir>
#include <QQmlEngine>
#include <QQuickItem>
#include <QTest>

#include <gtest/gtest.h>

using brelt::test::ViewWindow;

namespace {

using brelt::test::screenshotDir;

// The wait runs the event loop, so bindings and popups can settle before the grab. A failed
// assertion here returns from this helper only; the test goes on to its next picture.
void save(ViewWindow& view, const QString& name) {
    QTest::qWait(400);
    const QImage image = view.window()->grabWindow();
    ASSERT_FALSE(image.isNull());
    EXPECT_TRUE(image.save(screenshotDir() + "/" + name + ".png"));
}

}  // namespace

TEST(PeopleDialogsScreenshots, AddAContactJobFormReviewAndInvitationLightAndDark) {
    // Each pass builds its own state, engine and window, so nothing set in the light pass can leak
    // into the dark one. The tone ends each file name, which keeps the second pass from
    // overwriting the first.
    for (const bool dark : {false, true}) {
        const QString tone = dark ? "dark" : "light";
        PellivaneState state;
        brelt::test::await(state.initialise());
        StateSeed::setProfile(state, "Olivia Hart", "olivia@example.com");
        StateSeed::setAuthenticated(state, true);
        ContactChannel contact;
        // The job and invitation dialogs below are opened with this id, so it must stay the same
        // in all three places.
        contact.id = "contact-1";
        contact.token = "owner-token";
        contact.memberToken = QStringLiteral("member-token");
        contact.role = "owner";
        contact.peerName = "Marek Lind";
        contact.peerEmail = "marek@example.com";
        contact.status = "connected";
        contact.invitedEmail = QStringLiteral("marek@example.com");
        StateSeed::load(state,
                        {{"contacts", seedRecords(QList<ContactChannel>{contact})}, {"reduceMotion", true}});
        brelt::test::QmlHarness qml;
        // The item exists to hand the ContactDialogs object from QML to C++ through a property,
        // and then serves as the parent for the dialogs.
        auto* host = qobject_cast<QQuickItem*>(qml.createFromText(
            "import QtQuick\nimport Brelt\nItem { property ContactDialogs dialogs: ContactDialogs }"));
        ASSERT_NE(host, nullptr);
        auto* theme = qml.engine().singletonInstance<ThemeData*>(qmlTypeId("Brelt", 1, 0, "Theme"));
        theme->setThemeName("system");
        // The theme name is the same in both passes, so this flag alone separates the light
        // pictures from the dark ones.
        theme->setPlatformDark(dark);
        auto* dialogs = host->property("dialogs").value<ContactDialogs*>();
        ViewWindow view(host, 1100, 900);
        // An empty variant ends the dialog without a result. Waiting for the popups to close keeps
        // the old dialog out of the next picture.
        const auto close = [&](QObject* dialog) {
            QMetaObject::invokeMethod(dialog, "done", Q_ARG(QVariant, QVariant()));
            view.waitPopupsClosed();
        };

        QObject* add = dialogs->showContactRequestComposer(host, &state);
        ASSERT_NE(add, nullptr);
        QObject* form = add->property("form").value<QObject*>();
        form->setProperty("username", "Marek Lind");
        form->setProperty("email", "marek@example.com");
        form->setProperty("message", "Hi Marek, I look after the east wing fire doors.");
        save(view, "people-add-contact-identity-" + tone);
        QMetaObject::invokeMethod(form, "switchMethod");
        form->setProperty("code", "QDU-7K2M9P");
        save(view, "people-add-contact-code-" + tone);
        // The form is still on the code entry after switchMethod, so the third state needs only a
        // link in the same field, not another switch.
        form->setProperty("code", "https://brelt.example/app#contact=QDC1-abc");
        save(view, "people-add-contact-invitation-" + tone);
        close(add);

        QObject* job = dialogs->showSendContactJob(host, &state, "contact-1");
        ASSERT_NE(job, nullptr);
        QObject* jobState = job->property("job").value<QObject*>();
        jobState->setProperty("title", "Fire door survey");
        jobState->setProperty("description", "Check closers, seals and signage on every floor.");
        jobState->setProperty("price", "480");
        save(view, "people-send-job-form-" + tone);
        QQuickItem* priority = view.find("contact-job-priority");
        ASSERT_NE(priority, nullptr);
        QObject* choices = priority->property("popup").value<QObject*>();
        ASSERT_NE(choices, nullptr);
        QMetaObject::invokeMethod(choices, "open");
        save(view, "people-send-job-priority-" + tone);
        // The list is closed again before the failure bar is shown, so that the next picture does
        // not have it open over the form.
        QMetaObject::invokeMethod(choices, "close");
        auto* failure = job->property("failureBar").value<QObject*>();
        ASSERT_NE(failure, nullptr);
        // QML functions take their arguments as QVariant and are matched by name and argument
        // count, so the last two are passed empty. A mismatch only makes invokeMethod return
        // false, hence the check.
        EXPECT_TRUE(QMetaObject::invokeMethod(
            failure, "show", Q_ARG(QVariant, "The Job could not be delivered."), Q_ARG(QVariant, 4000),
            Q_ARG(QVariant, QVariant()), Q_ARG(QVariant, QVariant())));
        save(view, "people-send-job-failure-" + tone);
        QMetaObject::invokeMethod(failure, "hide");
        QMetaObject::invokeMethod(job, "review");
        save(view, "people-send-job-review-" + tone);
        // The key goes to the window while the review is showing, before the job dialog itself is
        // ended.
        QTest::keyClick(view.window(), Qt::Key_Escape);
        close(job);

        QObject* invite = dialogs->showContactInvitationCode(host, &state, "contact-1");
        ASSERT_NE(invite, nullptr);
        save(view, "people-invitation-code-" + tone);
        close(invite);
    }
}
