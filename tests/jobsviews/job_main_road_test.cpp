// The jobs' main road through the real dialogs: the dashboard creates a job, the record opens
// its form, the form saves its answers and lists its problems, and the sign-off completes it.

#include "jobs_views_fixture.h"

#include <QDate>

using namespace jobsviews;

namespace {

QString jsonText(const boost::json::value* v) {
    return v ? QString::fromStdString(boost::json::serialize(*v)) : QStringLiteral("(none)");
}

TEST_F(JobsView, DashboardCreatesAJobThatIsFilledCheckedAndCompleted) {
    openShell(1400, 760);

    // Dashboard "Create a job" opens the job editor.
    click("dashboard-create-menu");
    clickText("Create a job");
    needDialog("jobEditor");
    settle();
    EXPECT_EQ(text("jobEditorDeadline"), "Set deadline");
    typeInto("jobEditorName", "Boiler room doors");
    typeInto("jobEditorValue", "12.5");
    click("jobEditorDeadline");
    const QDate tomorrow = QDate::currentDate().addDays(1);
    click("datePickerDay-" + QString::number(tomorrow.day()));
    settle();
    EXPECT_TRUE(needPresent("jobEditorClearDeadline")->isVisible());
    click("jobEditorTemplate-tpl-door");
    click("jobEditorSave");
    ASSERT_TRUE(gone("jobEditor"));

    ASSERT_EQ(state.jobs().size(), 1);
    const QString id = state.jobs().first().id;
    {
        const JobItem created = state.jobs().first();
        EXPECT_EQ(created.title, "Boiler room doors");
        EXPECT_EQ(created.status, "ready");
        EXPECT_EQ(created.origin, "self");
        ASSERT_TRUE(created.price.has_value());
        EXPECT_DOUBLE_EQ(*created.price, 12.5);
        ASSERT_TRUE(created.dueDate.has_value());
        EXPECT_EQ(created.dueDate->toQDateTime(), QDateTime(tomorrow, QTime(0, 0)));
        EXPECT_EQ(created.templateIds, QList<QString>{"tpl-door"});
        ASSERT_EQ(created.templateSnapshots.size(), 1);
        EXPECT_EQ(created.createdByEmail.value_or(QString()), "morgan@northfield.example");
    }

    // The record opens on the intent, with the job's facts.
    emit intents()->openJob(id);
    needDialog("jobRecord");
    settle();
    EXPECT_EQ(text("jobRecordSubtitle"), "Personal Job workspace");
    EXPECT_EQ(text("jobRecordChip-1"), "£12.50");
    EXPECT_EQ(text("jobRecordComplete"), "Complete Job");
    click("jobRecordTemplate-tpl-door");
    needDialog("jobFormDialog");
    settle();
    EXPECT_EQ(text("jobFormHeading"), "Fill out form");
    EXPECT_EQ(text("jobFormCaption"), "Job responses · Autosave on");

    // A checkbox answered No reveals its follow-up; a table cell and a dropdown take answers.
    EXPECT_EQ(find("jobField-" + key("sec-a", "f-missing")), nullptr);
    click("jobFieldNo-" + key("sec-a", "f-guard"));
    needPresent("jobField-" + key("sec-a", "f-missing"));
    typeInto("jobFieldCell-" + key("sec-b", "f-table") + "-0-1", "Tight");
    choose("jobFieldDropdown-" + key("sec-a", "f-cond"), 0);

    // Nothing is written before the pause; 700 ms after the last change the job is active
    // with its answers under full keys.
    EXPECT_EQ(job(id)->status, "ready");
    ASSERT_TRUE(QTest::qWaitFor([&] { return job(id)->status == "active"; }, 3000));
    {
        const boost::json::object values = job(id)->values;
        const std::string guard = key("sec-a", "f-guard").toStdString();
        const std::string cond = key("sec-a", "f-cond").toStdString();
        const std::string table = key("sec-b", "f-table").toStdString();
        EXPECT_EQ(jsonText(values.if_contains(guard)), "false");
        EXPECT_EQ(jsonText(values.if_contains(cond)), "\"Good\"");
        // The whole table is written as a cell map; the edited cell holds its text.
        EXPECT_EQ(
            jsonText(values.if_contains(table)),
            R"({"f-table:cell:0:0":"","f-table:cell:0:1":"Tight","f-table:cell:1:0":"","f-table:cell:1:1":""})");
    }

    // Check form lists the unanswered follow-up and the half-filled table row; a problem's
    // button scrolls its question into view.
    EXPECT_FALSE(needPresent("jobFormIssues")->isVisible());
    click("jobFormCheck");
    EXPECT_EQ(text("jobFormIssueSummary"), "2 items need attention");
    EXPECT_EQ(text("jobFormIssue-0"), "What is missing?: a response is required.");
    EXPECT_EQ(text("jobFormIssue-1"), "Readings: finish or clear partially completed rows.");
    QQuickItem* scroll = needPresent("jobFormScroll");
    EXPECT_EQ(scroll->property("contentY").toDouble(), 0.0);
    click("jobFormIssue-1");
    QQuickItem* table = needPresent("jobField-" + key("sec-b", "f-table"));
    BRELT_WAIT_UNTIL(scroll->property("contentY").toDouble() > 0.0 && !scroll->property("moving").toBool() &&
                     std::abs(table->mapToItem(scroll, QPointF(0, 0)).y() - scroll->height() * 0.15) <= 2.0);
    EXPECT_GT(scroll->property("contentY").toDouble(), 0.0);
    EXPECT_NEAR(table->mapToItem(scroll, QPointF(0, 0)).y(), scroll->height() * 0.15, 2.0);

    typeInto("jobFieldCell-" + key("sec-b", "f-table") + "-0-0", "Hinge");
    EXPECT_EQ(text("jobFormIssueSummary"), "1 item needs attention");
    scroll->setProperty("contentY", 0.0);
    typeInto("jobFieldText-" + key("sec-a", "f-missing"), "Self-closing arm");
    EXPECT_EQ(text("jobFormIssueSummary"), "Form ready to complete");
    // Checked again from the bottom of the form, the result is brought into view.
    scroll->setProperty("contentY", scroll->property("contentHeight").toDouble() - scroll->height());
    BRELT_WAIT_UNTIL(needPresent("jobFormIssues")->mapToItem(scroll, QPointF(0, 0)).y() < 0);
    click("jobFormCheck");
    BRELT_WAIT_UNTIL(!scroll->property("moving").toBool() &&
                     needPresent("jobFormIssues")->mapToItem(scroll, QPointF(0, 0)).y() >= 0 &&
                     needPresent("jobFormIssues")->mapToItem(scroll, QPointF(0, 0)).y() < scroll->height());
    click("jobFormDone");
    ASSERT_TRUE(gone("jobFormDialog"));
    {
        const boost::json::object values = job(id)->values;
        EXPECT_EQ(jsonText(values.if_contains(key("sec-a", "f-missing").toStdString())),
                  "\"Self-closing arm\"");
        EXPECT_EQ(
            jsonText(values.if_contains(key("sec-b", "f-table").toStdString())),
            R"({"f-table:cell:0:0":"Hinge","f-table:cell:0:1":"Tight","f-table:cell:1:0":"","f-table:cell:1:1":""})");
    }

    // The record's sign-off asks for a note and completes the job.
    click("jobRecordComplete");
    needDialog("completeJob");
    settle();
    typeInto("completeJobNote", "All doors close");
    click("completeJobConfirm");
    ASSERT_TRUE(gone("completeJob"));
    ASSERT_TRUE(gone("jobRecord"));
    const JobItem done = *job(id);
    EXPECT_EQ(done.status, "archived");
    EXPECT_EQ(done.approvalStatus, "approved");
    EXPECT_EQ(done.completionNote, "All doors close");
    ASSERT_FALSE(done.auditTrail.isEmpty());
    EXPECT_EQ(done.auditTrail.last().action, "completed");
    EXPECT_EQ(done.auditTrail.last().details, "All doors close");
}

}  // namespace
