// Renders the Templates page and the template designer, light and dark, wide and narrow, into
// PNG files under build/screenshots for a person to look at.

#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QQuickItem>
#include <QTest>

#include "shell/theme.h"
#include "state/app_state.h"
#include "support/coro.h"
#include "support/qml_harness.h"
#include "support/state_seed.h"
#include "templates/template_editor_state.h"
#include "templates_fixtures.h"
#include "support/view_test.h"

using brelt::test::ViewWindow;
using namespace templates_test;

namespace {

// Seeds a workspace with sample templates once per tone, drives the page and the designer by
// clicks, and writes a picture at each stop. Nothing compares pixels: a picture fails its check
// when the grab is empty or the PNG cannot be written. The 400 ms wait before each grab lets the
// last click settle on screen.
void save(ViewWindow& view, const QString& name) {
    QTest::qWait(400);
    const QString dir = QStringLiteral(BRELT_BIN_DIR "/../screenshots");
    QDir().mkpath(dir);
    const QImage image = view.window()->grabWindow();
    ASSERT_FALSE(image.isNull());
    EXPECT_TRUE(image.save(dir + "/" + name + ".png"));
}

JobTemplate inspection() {
    // Fields are plain values that are copied into their parent, so each one has to be complete
    // before it is handed on. The action table goes into hazard before hazard goes into its
    // section.
    JobTemplateField hazard = field("hazard", "dropdown", "Hazard level");
    hazard.options = {"Low", "Medium", "High"};
    hazard.required = true;
    JobTemplateField action = field("action", "table", "Corrective actions");
    action.columns = {"Action", "Owner"};
    // The branch is keyed by the option's text, so "High" here has to match the entry in
    // hazard.options.
    hazard.followUps.append({"High", {action}});
    JobTemplateField guard = field("guard", "checkbox", "Guards fitted");
    JobTemplate t = tpl("t-scaffold", "Scaffold inspection", "Inspections",
                        {section("s1", {hazard, guard, field("notes", "textarea", "Notes")}, "Structure"),
                         section("s2", {field("photo", "file", "Photographs")}, "Evidence")});
    t.description = "Weekly scaffold check before work at height.";
    // A fixed local time keeps the date in the pictures the same from run to run.
    t.updatedAt = RecordTime::fromLocal(2026, 3, 9, 9, 0);
    return t;
}

TEST(TemplatesScreenshots, PageAndDesignerLightAndDark) {
    for (const bool dark : {false, true}) {
        const QString tone = dark ? "dark" : "light";
        // Each tone gets its own state and QML engine, so the clicks of the light round leave
        // nothing behind for the dark one.
        PellivaneState state;
        brelt::test::await(state.initialise());
        StateSeed::setProfile(state, "Morgan Reyes", "morgan@northfield.example");
        JobItem job;
        job.id = "j1";
        job.title = "North yard scaffold";
        job.templateIds = {"t-scaffold"};
        StateSeed::load(
            state,
            {{"templates", seedRecords(QList{inspection(), tpl("t-induct", "Site induction", "Onboarding")})},
             {"templateCategories", seedTexts({"General", "Inspections", "Onboarding"})},
             {"templateFavouriteIds", seedTexts({"t-scaffold"})},
             {"jobs", seedRecords(QList{job})},
             {"reduceMotion", true}});
        brelt::test::QmlHarness qml;
        auto* screen = qobject_cast<QQuickItem*>(
            qml.create("TemplatesScreen", {{"state", QVariant::fromValue(&state)}}));
        ASSERT_NE(screen, nullptr);
        // The theme belongs to this engine and must be set up before the first picture. With the
        // name "system", the platform flag picks the tone.
        auto* theme = qml.engine().singletonInstance<Theme*>(qmlTypeId("Brelt", 1, 0, "Theme"));
        theme->setThemeName("system");
        theme->setPlatformDark(dark);
        {
            ViewWindow view(screen, 1360, 860);
            auto* palette = qobject_cast<QQuickItem*>(qml.create("WindowPalette"));
            ASSERT_NE(palette, nullptr);
            palette->setParentItem(view.window()->contentItem());
            view.window()->setColor(theme->canvas());
            view.click(view.need("templates-tile-t-scaffold"));
            save(view, "templates-" + tone + "-wide");
            view.click(view.find("templates-tab-Fields"));
            save(view, "templates-" + tone + "-fields");
            view.click(view.find("templates-edit"));
            // The designer opens some time after the click, so its name field is awaited for up to
            // 3 s.
            ASSERT_TRUE(QTest::qWaitFor([&] { return view.find("templateEditorName") != nullptr; }, 3000));
            save(view, "template-designer-" + tone);
            view.click(view.find("templateEditorMode-preview"));
            save(view, "template-designer-" + tone + "-preview");
            view.click(view.find("templateEditorClose"));
            // Once the editor state has left the tree the designer is gone; without this wait it
            // could still cover the narrow picture.
            ASSERT_TRUE(QTest::qWaitFor(
                [&] { return !view.window()->contentItem()->findChild<TemplateEditorState*>(); }, 3000));
            view.resize(820, 1000);
            save(view, "templates-" + tone + "-narrow");
            // Both items were made by qml, not by the window, so they leave the scene before the
            // window is destroyed at the end of this block.
            screen->setParentItem(nullptr);
            palette->setParentItem(nullptr);
        }
    }
}

}  // namespace
