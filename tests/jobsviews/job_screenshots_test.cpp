// Renders the job editor, the form dialog with its paper preview, the job record and the
// sign-off dialog, light and dark, into PNG files in the build folder (screenshots/), so a
// person can look at them.

#include "jobs_views_fixture.h"

#include "shell/theme.h"
#include "support/test_helpers.h"

#include <QDir>
#include <QImage>

using namespace jobsviews;

namespace {

using brelt::test::screenshotDir;

// Adds picture taking to the job dialogs' fixture. save() pictures the whole window, so open
// dialogs are in the picture together with the shell behind them.
class JobScreenshots : public JobsView {
protected:
    // A failed ASSERT here leaves only save(); the test itself goes on to the next dialog.
    void save(const QString& name) {
        // The callers save right after a dialog is found or a button is clicked, so the pause
        // gives the last change time to be drawn before the window is grabbed.
        QTest::qWait(450);
        const QImage image = view->window()->grabWindow();
        ASSERT_FALSE(image.isNull());
        EXPECT_TRUE(image.save(screenshotDir() + "/" + name + ".png"));
    }
    // Clicks three pixels from the window's corner, outside the dialog, instead of using one of
    // its buttons, then waits for the closing motion.
    void closeTop() {
        QTest::mouseClick(view->window(), Qt::LeftButton, Qt::NoModifier, QPoint(3, 3));
        view->waitPopupsSettled();
    }
};

TEST_F(JobScreenshots, EditorFormRecordAndSignOffLightAndDark) {
    JobItem job;
    job.id = QStringLiteral("j-shot");
    job.title = QStringLiteral("Boiler room fire doors");
    job.description = QStringLiteral("Check every door on level B2 and note any defects.");
    job.status = QStringLiteral("active");
    job.origin = QStringLiteral("self");
    job.price = 240;
    job.dueDate = RecordTime::fromLocal(2030, 3, 14);
    job.createdByName = QStringLiteral("Morgan Reyes");
    job.createdByEmail = QStringLiteral("morgan@northfield.example");
    job.createdAt = RecordTime::fromLocal(2030, 3, 2, 9, 30);
    job.templateIds = {QStringLiteral("tpl-door")};
    job.templateSnapshots = {doorTemplate()};
    job.documentStarted = true;
    job.documentBody = QStringLiteral("Doors B2-1 to B2-6 inspected.");
    // The guard's false is the "No" that brings up the f-missing follow-up. The table holds cells
    // for its first row only, although the template gives it two rows.
    job.values = {{key("sec-a", "f-guard").toStdString(), false},
                  {key("sec-a", "f-missing").toStdString(), "Self-closing arm"},
                  {key("sec-a", "f-cond").toStdString(), "Poor"},
                  {key("sec-b", "f-table").toStdString(),
                   boost::json::object{{"f-table:cell:0:0", "Hinge | top"}, {"f-table:cell:0:1", "Loose"}}}};
    seedJobs({job});

    for (const bool dark : {false, true}) {
        const QString tone = dark ? "dark" : "light";
        // The shell is built in the light pass and kept for the dark one, so the second round
        // shows the same window changing its theme.
        if (!shell) openShell(1400, 900);
        auto* theme = qml.engine().singletonInstance<Theme*>(qmlTypeId("Brelt", 1, 0, "Theme"));
        theme->setThemeName("system");
        theme->setPlatformDark(dark);
        // Read after the tone has been switched; otherwise the window would keep the colour of the
        // previous pass.
        view->window()->setColor(theme->canvas());

        emit intents()->editJob("j-shot");
        needDialog("jobEditor");
        save("jobs-" + tone + "-editor");
        closeTop();

        emit intents()->openJob("j-shot");
        needDialog("jobRecord");
        save("jobs-" + tone + "-record");

        click("jobRecordTemplate-tpl-door");
        needDialog("jobFormDialog");
        click("jobFormPreviewToggle");
        needPresent("filledTemplatePreview");
        click("jobFormCheck");
        save("jobs-" + tone + "-form-preview");
        click("jobFormClose");
        ASSERT_TRUE(gone("jobFormDialog"));

        click("jobRecordComplete");
        needDialog("completeJob");
        save("jobs-" + tone + "-sign-off");
        click("completeJobNotYet");
        ASSERT_TRUE(gone("completeJob"));
        click("jobRecordClose");
        ASSERT_TRUE(gone("jobRecord"));
    }
}

}  // namespace
