// The Assistant as its user meets it, in the real root view of a signed-in workspace: a
// question asked on the dashboard opens the Assistant page and is answered there, the job the
// offline assistant made is on the Jobs page, and asking it to undo takes the job away again.

#include <gtest/gtest.h>

#include <QDir>
#include <QQuickItem>

#include "assistant/assistant_screen_state.h"
#include "assistant/assistant_state.h"
#include "shell/pellivane_app_model.h"
#include "shell/pellivane_shell_state.h"
#include "shell/workspace_pages.h"
#include "state/app_state.h"
#include "support/coro.h"
#include "support/qml_harness.h"
#include "support/state_seed.h"
#include "support/view_test.h"

using brelt::test::ViewWindow;

namespace {

QString shotPath(const QString& name) {
    const QString dir = QStringLiteral(BRELT_BIN_DIR "/../screenshots");
    QDir().mkpath(dir);
    return QDir(dir).absoluteFilePath(QStringLiteral("assistant-road-") + name + QStringLiteral(".png"));
}

bool hasJobTitled(const PellivaneState& state, const QString& title) {
    return std::any_of(state.jobs().cbegin(), state.jobs().cend(),
                       [&](const JobItem& j) { return j.title.compare(title, Qt::CaseInsensitive) == 0; });
}

TEST(AssistantRoad, ADashboardQuestionIsAnsweredOnTheAssistantPageAndItsJobCanBeUndone) {
    brelt::test::QmlHarness qml;
    auto* model = new PellivaneAppModel(new PellivaneState);
    model->state()->setParent(model);
    PellivaneState& state = *model->state();
    brelt::test::await(state.initialise());
    StateSeed::setAuthenticated(state, true);
    StateSeed::setProfile(state, QStringLiteral("Morgan Reyes"), QStringLiteral("morgan@northfield.example"));
    StateSeed::load(state, {{"reduceMotion", true}, {"assistantPreference", "offline"}});
    auto* root = qobject_cast<QQuickItem*>(
        qml.create(QStringLiteral("PellivaneApp"), {{"app", QVariant::fromValue(model)}}));
    ASSERT_NE(root, nullptr) << qml.warnings().join('\n').toStdString();
    model->setParent(root);
    ViewWindow view(root, 1400, 860);
    view.need("pellivaneShell");
    PellivaneShellState* shell = model->shellState();
    ASSERT_NE(shell, nullptr);

    // The dashboard's question opens the Assistant page, which shows the answer.
    view.typeInto("dashboard-assistant-input", "Create a job called Scaffold inspection");
    view.key(Qt::Key_Return);
    BRELT_WAIT_EQ(int(shell->navigation()->selectedPage()), int(WorkspacePage::Assistant));
    EXPECT_TRUE(state.assistantState().assistantPageVisible());
    BRELT_WAIT_UNTIL(!state.assistantState().assistantBusy() && hasJobTitled(state, "Scaffold inspection"));
    const AssistantChatMessage reply = state.assistantState().assistantMessages().last();
    EXPECT_TRUE(reply.body.startsWith("Plan updated")) << reply.body.toStdString();
    EXPECT_NE(view.property("assistant-message-body-" + reply.id, "text").toString().indexOf("Plan updated"),
              -1);
    view.screenshot(shotPath("answered"));

    // The job is on the Jobs page.
    shell->navigateTo(WorkspacePage::Jobs);
    BRELT_WAIT_UNTIL(!state.assistantState().assistantPageVisible());
    view.screenshot(shotPath("jobs"));

    // Back on the Assistant page, the change is listed in Activity, and "undo" takes it back.
    shell->navigateTo(WorkspacePage::Assistant);
    view.click("assistant-tab-activity");
    view.need("assistant-completed-" + reply.id);
    view.click("assistant-tab-conversation");
    view.typeInto("assistant-composer-field", "undo");
    view.key(Qt::Key_Return);
    BRELT_WAIT_UNTIL(!state.assistantState().assistantBusy() && !hasJobTitled(state, "Scaffold inspection"));
    view.screenshot(shotPath("undone"));
}

}  // namespace
