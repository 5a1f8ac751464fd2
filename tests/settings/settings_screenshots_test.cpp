// Renders every Settings section into PNG files in the build folder (screenshots/settings-*),
// light and dark, wide and narrow, at text scale 1 and 1.5, and the rail with its search in
// use, so a person can look at them. Motion is reduced so every frame is settled.

#include "settings/data_storage_page_state.h"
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

// Creates the folder before returning, so callers can write straight to the path; mkpath also
// succeeds when the folder already exists. The name "light-wide-1x-profile" becomes
// settings-light-wide-1x-profile.png.
QString shotPath(const QString& name) {
    const QString dir = QStringLiteral(BRELT_BIN_DIR "/../screenshots");
    QDir().mkpath(dir);
    return QDir(dir).absoluteFilePath(QStringLiteral("settings-") + name + QStringLiteral(".png"));
}

TEST(SettingsScreenshots, EverySectionLightDarkWideNarrowAndLargeText) {
    struct Look {
        const char* theme;
        int width;
        double scale;
    };
    const QStringList sections = {
        "profile",  "appearance",    "accessibility",           "notifications",       "collaboration",
        "security", "storage-files", "storage-data-management", "storage-sync-backup", "terms"};
    // Five chosen looks, not the full grid of theme, width and scale. Each differs in theme, width
    // class or scale, so the file prefixes never collide. Ten sections in five looks, plus four
    // search pictures, make 54 files.
    for (const Look& look : {Look{"light", 1400, 1.0}, Look{"dark", 1400, 1.0}, Look{"light", 720, 1.5},
                             Look{"dark", 720, 1.0}, Look{"dark", 1400, 1.5}}) {
        PellivaneState state;
        await(state.initialise());
        AccountProfile me;
        me.name = QStringLiteral("Morgan Reyes");
        me.email = QStringLiteral("morgan@northfield.example");
        me.jobTitle = QStringLiteral("Health and safety lead");
        me.company = QStringLiteral("Northfield Facilities");
        me.location = QStringLiteral("Leeds");
        StateSeed::setProfile(state, me);
        StateSeed::load(state, {{"theme", look.theme}, {"reduceMotion", true}, {"textScale", look.scale}});
        // Declared after the state so that it is destroyed first: the screen it creates holds a
        // pointer to that state.
        QmlHarness qml;
        auto* screen = qobject_cast<QQuickItem*>(
            qml.create(QStringLiteral("ReferenceSettingsScreen"), {{"state", QVariant::fromValue(&state)}}));
        ASSERT_NE(screen, nullptr);
        // The module's types are registered once a view of it has loaded.
        auto* theme = qml.engine().singletonInstance<Theme*>(qmlTypeId("Brelt", 1, 0, "Theme"));
        ASSERT_NE(theme, nullptr);
        // Only the settings screen is created here, not the root view, so the look is also put
        // into the theme by hand, with the values loaded into the state above.
        theme->setThemeName(QString::fromLatin1(look.theme));
        theme->setReduceMotion(true);
        theme->setUserTextScale(look.scale);
        ViewWindow view(screen, look.width, 900);
        auto* settings = screen->findChild<ReferenceSettingsScreenState*>();
        const QString prefix = QStringLiteral("%1-%2-%3x-")
                                   .arg(QLatin1String(look.theme), look.width > 1000 ? "wide" : "narrow")
                                   .arg(look.scale);
        for (const QString& section : sections) {
            settings->selectSection(section);
            BRELT_WAIT_EQ(settings->section(), section);
            // The storage pages fill in after they open. Without this wait the picture could show
            // a page still loading its inventory.
            if (section.startsWith("storage-")) {
                auto* storage = screen->findChild<DataStorageSettingsPageState*>();
                BRELT_WAIT_UNTIL(storage && storage->hasInventory() && !storage->loading());
            }
            brelt::test::processEvents();
            view.screenshot(shotPath(prefix + section));
        }
        // The search pictures are limited to the two wide looks at scale 1, light and dark, with
        // two search texts each.
        if (look.width > 1000 && look.scale == 1.0) {
            settings->selectSection("profile");
            settings->setSearchText(QStringLiteral("backup"));
            brelt::test::processEvents();
            view.screenshot(shotPath(prefix + "rail-search"));
            settings->setSearchText(QStringLiteral("priv"));
            brelt::test::processEvents();
            view.screenshot(shotPath(prefix + "rail-search-priv"));
        }
        // Scans must have ended before this pass of the loop destroys the screen and the state
        // under them. The search covers all storage pages still alive, not just the last one
        // shown.
        for (auto* page : screen->findChildren<DataStorageSettingsPageState*>())
            BRELT_WAIT_EQ(page->scansRunning(), 0);
        // The theme name is not put back, because each look sets its own.
        theme->setUserTextScale(1.0);
        theme->setReduceMotion(false);
        // Checked once per look, after its pictures are written, so a warning fails the test
        // without stopping the remaining looks.
        EXPECT_TRUE(qml.warnings().isEmpty()) << qml.warnings().join('\n').toStdString();
    }
}

}  // namespace
