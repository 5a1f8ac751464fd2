// Renders the Assistant's settings views (Models, Usage, Privacy and a model's details) inside
// the Settings screen into PNG files in the build folder (screenshots/assistant-settings-*),
// light and dark, wide and narrow, at text scale 1 and 1.5, so a person can look at them.
// Motion is reduced so every frame is settled.

#include "assistant/assistant_settings_page.h"
#include "settings/reference_settings_screen_state.h"
#include "shell/theme.h"
#include "state/app_state.h"
#include "support/coro.h"
#include "support/qml_harness.h"
#include "support/state_seed.h"
#include "support/view_test.h"

#include <QDir>
#include <QQuickItem>

#include <gtest/gtest.h>

using brelt::test::await;
using brelt::test::QmlHarness;
using brelt::test::ViewWindow;

namespace {

// Creates the folder if needed; mkpath also succeeds when it already exists. A later run
// overwrites the pictures of the same name.
QString shotPath(const QString& name) {
    const QString dir = QStringLiteral(BRELT_BIN_DIR "/../screenshots");
    QDir().mkpath(dir);
    return QDir(dir).absoluteFilePath(QStringLiteral("assistant-settings-") + name + QStringLiteral(".png"));
}

// Each look gets its own state, QML engine and window, so nothing carries over between them. It
// saves four pictures, three sections and one details view, making twenty in all. A failed ASSERT
// ends the whole test, including the looks still to come.
TEST(AssistantSettingsScreenshots, EveryViewLightDarkWideNarrowAndLargeText) {
    struct Look {
        const char* theme;
        int width;
        double scale;
    };
    for (const Look& look : {Look{"light", 1400, 1.0}, Look{"dark", 1400, 1.0}, Look{"light", 820, 1.5},
                             Look{"dark", 820, 1.0}, Look{"dark", 1400, 1.5}}) {
        PellivaneState state;
        await(state.initialise());
        StateSeed::setProfile(state, QStringLiteral("Morgan Reyes"),
                              QStringLiteral("morgan@northfield.example"));
        // Kessa is the chosen model, so the velmo details opened later show a model that is not
        // the current choice.
        StateSeed::load(state, {{"theme", look.theme},
                                {"reduceMotion", true},
                                {"textScale", look.scale},
                                {"assistantModelPreference", "kessa"}});
        QmlHarness qml;
        auto* screen = qobject_cast<QQuickItem*>(
            qml.create(QStringLiteral("ReferenceSettingsScreen"), {{"state", QVariant::fromValue(&state)}}));
        ASSERT_NE(screen, nullptr);
        // The theme singleton belongs to this engine, so it is fetched anew for each look, after
        // the screen has been created.
        auto* theme = qml.engine().singletonInstance<Theme*>(qmlTypeId("Brelt", 1, 0, "Theme"));
        ASSERT_NE(theme, nullptr);
        theme->setThemeName(QString::fromLatin1(look.theme));
        theme->setReduceMotion(true);
        theme->setUserTextScale(look.scale);
        ViewWindow view(screen, look.width, 900);
        auto* settings = screen->findChild<ReferenceSettingsScreenState*>();
        // The first look gives "light-wide-1x-": 1400 is above 1000, and a scale of 1.0 prints as
        // "1". The name must differ per look, or one would overwrite another's pictures.
        const QString prefix = QStringLiteral("%1-%2-%3x-")
                                   .arg(QLatin1String(look.theme), look.width > 1000 ? "wide" : "narrow")
                                   .arg(look.scale);
        for (const QString section : {"assistant-models", "assistant-usage", "assistant-privacy"}) {
            settings->selectSection(section);
            // The section change, the page's appearance and the pending events are all waited for
            // before the picture, or it could show the previous section. The file name drops the
            // prefix, so "assistant-usage" ends in "usage".
            BRELT_WAIT_EQ(settings->section(), section);
            view.need(QStringLiteral("assistant-page-") + section.mid(QStringLiteral("assistant-").size()));
            brelt::test::processEvents();
            view.screenshot(shotPath(prefix + section.mid(QStringLiteral("assistant-").size())));
        }
        // The loop ends on Privacy. Models must be selected before the details are opened, since
        // changing section closes them.
        settings->selectSection("assistant-models");
        auto* page = screen->findChild<AssistantSettingsPageState*>();
        ASSERT_NE(page, nullptr);
        page->openDetails("velmo");
        view.need("assistant-model-details-velmo");
        brelt::test::processEvents();
        view.screenshot(shotPath(prefix + "details-velmo"));
        theme->setUserTextScale(1.0);
        theme->setReduceMotion(false);
        // Checked last, so warnings raised while showing any of the four views count.
        EXPECT_TRUE(qml.warnings().isEmpty()) << qml.warnings().join('\n').toStdString();
    }
}

}  // namespace
