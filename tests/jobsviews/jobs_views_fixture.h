/*
 * Gives the job dialog tests a running main window over a small, known workspace, and the means to
 * act on it by object name. SetUp fills the state with a profile, one template and no jobs; a test
 * may seed jobs, then calls openShell(), and only after that do the lookups, clicks and intents
 * have a window to work on. Lookups wait for the interface to catch up, while job() reads the
 * result straight from the state. The state, the shell state, the QML engine and the window depend
 * on one another, so they are taken down in a fixed order.
 */
#pragma once

// The main window over a workspace with one form template, for the job dialogs' view tests:
// the real shell and dialogs loaded offscreen; any QML warning fails the test.

#include <gtest/gtest.h>

#include <QQuickItem>
#include <QTest>

#include <memory>
#include <ostream>

#include "jobs/job_dialogs.h"
#include "shell/pellivane_app_model.h"
#include "shell/pellivane_shell_state.h"
#include "shell/workspace_intents.h"
#include "state/app_state.h"
#include "support/coro.h"
#include "support/qml_harness.h"
#include "support/state_seed.h"
#include "support/view_test.h"

// QStrings in assertion messages.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace jobsviews {

// Builds a field with only the basics; options, follow-ups and row counts are added by the caller
// afterwards. Fields are optional unless the last argument says otherwise.
inline JobTemplateField field(const char* id, const char* label, const char* type, bool required = false) {
    JobTemplateField f;
    f.id = QString::fromUtf8(id);
    f.label = QString::fromUtf8(label);
    f.type = QString::fromUtf8(type);
    f.required = required;
    return f;
}

// "Fire door check": a checkbox whose "No" asks a follow-up, a dropdown, a table without
// headings and a paragraph, in two sections.
inline JobTemplate doorTemplate() {
    JobTemplateField guard = field("f-guard", "Closer fitted?", "checkbox", true);
    // The follow-up is required too, but it only counts once the checkbox is answered "No".
    guard.followUps = {{QStringLiteral("No"), {field("f-missing", "What is missing?", "text", true)}}};
    JobTemplateField condition = field("f-cond", "Condition", "dropdown", true);
    condition.options = {QStringLiteral("Good"), QStringLiteral("Poor")};
    JobTemplateField table = field("f-table", "Readings", "table");
    table.rowCount = 2;
    JobTemplateSection door;
    door.id = QStringLiteral("sec-a");
    door.title = QStringLiteral("Door");
    door.fields = {guard, condition};
    JobTemplateSection readings;
    readings.id = QStringLiteral("sec-b");
    readings.title = QStringLiteral("Readings");
    readings.fields = {table, field("f-notes", "Notes", "paragraph")};
    JobTemplate tpl;
    tpl.id = QStringLiteral("tpl-door");
    tpl.name = QStringLiteral("Fire door check");
    tpl.description = QStringLiteral("Quarterly survey of every fire door.");
    tpl.sections = {door, readings};
    return tpl;
}

// Answers are stored under template, section and field id, so key("sec-a", "f-guard") gives
// "tpl-door:sec-a:f-guard". The template part is fixed to the one from doorTemplate().
inline QString key(const char* section, const char* fieldId) {
    return QStringLiteral("tpl-door:") + QString::fromUtf8(section) + QLatin1Char(':') +
           QString::fromUtf8(fieldId);
}

// Each test gets its own state, engine and window, so nothing carries over from one test to the
// next.
class JobsView : public ::testing::Test {
protected:
    void SetUp() override {
        brelt::test::await(state.initialise());
        StateSeed::setProfile(state, QStringLiteral("Morgan Reyes"),
                              QStringLiteral("morgan@northfield.example"));
        // Reduced motion is part of the seeded settings, and it is loaded before any shell exists
        // to read it.
        StateSeed::load(state, {{"templates", seedRecords(QList<JobTemplate>{doorTemplate()})},
                                {"jobs", seedRecords(QList<JobItem>{})},
                                {"reduceMotion", true}});
    }
    // The window goes first, while the engine, the shell state and the workspace state it shows
    // are still alive.
    void TearDown() override { view.reset(); }
    // Must run before anything that uses the view or the shell, as both are null until then. A
    // failed ASSERT leaves only this method, not the test.
    void openShell(int width = 1400, int height = 900) {
        shellState = std::make_unique<PellivaneShellState>(shellServicesFor(state));
        shellState->setWorkspaceState(&state);
        shell = qobject_cast<QQuickItem*>(qml.create(
            QStringLiteral("PellivaneShell"), {{"shellState", QVariant::fromValue(shellState.get())}}));
        ASSERT_NE(shell, nullptr) << qml.warnings().join('\n').toStdString();
        view = std::make_unique<brelt::test::ViewWindow>(shell, width, height);
        // The header's bell serves as the sign that the shell's content has been built.
        view->need(QStringLiteral("headerBell"));
    }
    // Passes Change::Jobs along with the records, so it can also be used when a shell is already
    // showing the jobs.
    void seedJobs(const QList<JobItem>& jobs) {
        StateSeed::load(state, {{"jobs", seedRecords(jobs)}}, Change::Jobs);
    }
    JobDialogs* dialogs() { return JobDialogs::of(shell); }
    WorkspaceIntents* intents() { return WorkspaceIntents::of(shell); }

    // An item by name, or an open dialog (a pop-up, which is no item) by name.
    QObject* find(const QString& name) const {
        // Items win over dialogs of the same name. A dialog object can exist while closed, so it
        // counts only when its "opened" property is true; this is what lets gone() use a null
        // result as "closed".
        if (QQuickItem* item = view->find(name)) return item;
        for (QObject* dialog : view->window()->contentItem()->findChildren<QObject*>(name))
            if (dialog->property("opened").toBool()) return dialog;
        return nullptr;
    }
    QQuickItem* needPresent(const QString& name) { return view->needPresent(name); }
    // Polls for up to three seconds. On a timeout it records a failure and returns null, but the
    // test carries on.
    QObject* needDialog(const QString& name) {
        QObject* dialog = nullptr;
        const bool found = QTest::qWaitFor([&] { return (dialog = find(name)) != nullptr; }, 3000);
        EXPECT_TRUE(found) << name.toStdString();
        return dialog;
    }
    // Waits until the dialog has closed and its closing motion has ended.
    bool gone(const QString& name) {
        // The closing motion is waited for even after a timeout. The result is only returned, so
        // the caller has to assert it.
        const bool closed = QTest::qWaitFor([&] { return find(name) == nullptr; }, 3000);
        view->waitPopupsSettled();
        return closed;
    }
    void click(const QString& name) { view->click(view->need(name)); }
    void typeInto(const QString& name, const QString& text) { view->typeInto(name, text); }
    QString text(const QString& name) {
        QQuickItem* item = needPresent(name);
        return item ? item->property("text").toString() : QString();
    }
    // The first shown item whose text reads `text`.
    static QQuickItem* withText(QQuickItem* from, const QString& text) {
        // Searches depth first, a parent before its children. A hidden item ends the search of its
        // whole branch, so text on a page that is not shown is never clicked.
        if (!from || !from->isVisible()) return nullptr;
        if (from->property("text").toString() == text) return from;
        for (QQuickItem* child : from->childItems())
            if (QQuickItem* hit = withText(child, text)) return hit;
        return nullptr;
    }
    void clickText(const QString& text) {
        QQuickItem* item = nullptr;
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return (item = withText(view->window()->contentItem(), text)); }, 3000))
            << text.toStdString();
        view->click(item);
    }
    // Chooses an entry of a drop-down as a click on it would.
    void choose(const QString& name, int index) {
        QQuickItem* box = needPresent(name);
        if (!box) return;
        box->setProperty("currentIndex", index);
        // Setting currentIndex from code does not emit "activated", which stands for a user's
        // choice, so the signal is raised by hand for the form to take the answer.
        QMetaObject::invokeMethod(box, "activated", Q_ARG(int, index));
        brelt::test::processEvents();
    }
    // Returns a copy of the job as it is now, so a test has to call it again to see later changes.
    // An unknown id gives nothing, which callers that dereference the result must rule out.
    std::optional<JobItem> job(const QString& id) const {
        for (const JobItem& j : state.jobs())
            if (j.id == id) return j;
        return std::nullopt;
    }
    // Waits for every dialog's closing motion.
    void settle() { view->waitPopupsSettled(); }

    // Members are destroyed from the last to the first, so the state, which the others build on,
    // has to stay declared first.
    PellivaneState state;
    std::unique_ptr<PellivaneShellState> shellState;
    brelt::test::QmlHarness qml;
    QQuickItem* shell = nullptr;
    std::unique_ptr<brelt::test::ViewWindow> view;
};

}  // namespace jobsviews
