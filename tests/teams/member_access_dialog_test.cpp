// The confirmation before a member's access is saved: the lines it lists, and the dialog
// itself, rendered offscreen into screenshots/ for a person to look at.

#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QQuickItem>
#include <QTest>

#include "shell/theme.h"
#include "support/qml_harness.h"
#include "team_fixtures.h"
#include "teams/member_access_confirmation.h"
#include "support/view_test.h"

using namespace team_test;
using brelt::test::ViewWindow;

namespace {

// memberAccessChangeLines compares what the member holds before and after the change, role
// defaults and flags combined, and reports the differences. The role line comes first and the
// rights follow. In the third call the Administrator role would add edit, delete and invite to a
// plain member, but the false flag on invitePeople cancels that one, so two Gains lines remain.
TEST(MemberAccessConfirmation, ListsTheRoleAndEachRightThatChanges) {
    const TeamMember plain = member(QStringLiteral("m@x.test"));
    EXPECT_TRUE(memberAccessChangeLines(plain, QStringLiteral("member"), {}).isEmpty());
    // A flag equal to the role default changes nothing the member holds.
    EXPECT_TRUE(memberAccessChangeLines(plain, QStringLiteral("member"),
                                        flags({{TeamPermission::uploadDocuments, true}}))
                    .isEmpty());
    EXPECT_EQ(
        memberAccessChangeLines(plain, QStringLiteral("Administrator"),
                                flags({{TeamPermission::invitePeople, false}})),
        (QStringList{QStringLiteral("Role: Member → Administrator"), QStringLiteral("Gains: Edit documents"),
                     QStringLiteral("Gains: Delete documents")}));
    // The opposite direction: edit, delete and invite go with the role, while manageFolders goes
    // because of its flag, since a Member would keep it by default. Uploading is held before and
    // after, so it gets no line.
    const TeamMember admin = member(QStringLiteral("a@x.test"), QStringLiteral("Admin"));
    EXPECT_EQ(memberAccessChangeLines(admin, QStringLiteral("member"),
                                      flags({{TeamPermission::manageFolders, false}})),
              (QStringList{QStringLiteral("Role: Administrator → Member"),
                           QStringLiteral("Loses: Edit documents"), QStringLiteral("Loses: Delete documents"),
                           QStringLiteral("Loses: Manage folders"), QStringLiteral("Loses: Invite people")}));
}

// Runs the dialog twice, light and then dark. The QML host keeps the value of the dialog's
// finished signal in its answer property, which is how the C++ side learns which button was taken.
TEST(MemberAccessConfirmation, DialogAnswersAndIsPhotographed) {
    brelt::test::QmlHarness qml;
    auto* host = qobject_cast<QQuickItem*>(qml.createFromText(R"(
import QtQuick
import Brelt
Item {
    id: host
    property var answer: undefined
    property var changes: []
    Component { id: confirm; ConfirmMemberAccessDialog {} }
    function ask() {
        const dialog = WorkspaceDialogs.showWorkspaceDialog(confirm, host,
            { memberName: "Marek Lind", teamName: "Site Safety", changes: host.changes })
        dialog.finished.connect((value) => { host.answer = value })
    }
}
)"));
    ASSERT_NE(host, nullptr);
    const TeamMember plain = member(QStringLiteral("marek@x.test"));
    // This change gives five lines: the role, three gains (edit, delete, invite) and the loss of
    // uploading. The loop over line items below counts on that number, so a change here must be
    // matched there.
    host->setProperty("changes",
                      QVariant(memberAccessChangeLines(plain, QStringLiteral("admin"),
                                                       flags({{TeamPermission::uploadDocuments, false}}))));
    auto* theme = qml.engine().singletonInstance<Theme*>(qmlTypeId("Brelt", 1, 0, "Theme"));
    const QString dir = QStringLiteral(BRELT_BIN_DIR "/../screenshots");
    QDir().mkpath(dir);
    for (const bool dark : {false, true}) {
        theme->setThemeName("system");
        theme->setPlatformDark(dark);
        ViewWindow view(host, 760, 520);
        view.window()->setColor(theme->canvas());
        // An invalid QVariant marks the question as unanswered. Without this reset the light
        // pass's answer would still be valid in the dark pass, and the wait after the click would
        // end at once with the old value.
        host->setProperty("answer", QVariant());
        QMetaObject::invokeMethod(host, "ask");
        QQuickItem* save = nullptr;
        // The dialog is not assumed to exist right after ask(), so the search repeats until the
        // Save button turns up. The lambda stores the pointer and returns it as the condition, so
        // save is non-null once the assertion holds.
        ASSERT_TRUE(QTest::qWaitFor([&] {
            return (save = ViewWindow::find(view.window()->contentItem(), "confirmMemberAccessSave"));
        }));
        ViewWindow::waitForItsPopup(save);  // photographed once its opening motion has ended
        // Every change is listed.
        for (int i = 0; i < 5; ++i)
            EXPECT_NE(ViewWindow::find(view.window()->contentItem(),
                                       "confirmMemberAccessLine" + QString::number(i)),
                      nullptr);
        const QImage image = view.window()->grabWindow();
        ASSERT_FALSE(image.isNull());
        EXPECT_TRUE(image.save(
            dir + (dark ? "/member-access-confirm-dark.png" : "/member-access-confirm-light.png")));
        // The light pass presses Save and the dark pass Cancel, so one loop covers both answers:
        // true is expected in light and false in dark.
        QQuickItem* button = ViewWindow::find(view.window()->contentItem(),
                                              dark ? "confirmMemberAccessCancel" : "confirmMemberAccessSave");
        ASSERT_NE(button, nullptr);
        view.click(button);
        ASSERT_TRUE(QTest::qWaitFor([&] { return host->property("answer").isValid(); }));
        EXPECT_EQ(host->property("answer").toBool(), !dark);
    }
}

}  // namespace
