#include <gtest/gtest.h>

#include "shell/kit/workspace_navigation_item.h"
#include "shell/workspace_pages.h"

namespace {

// A page whose screen name matches no QML file of the app module falls back to the empty
// slot without a word, so a misspelt name in the page table would only show as a blank page.
TEST(WorkspacePageScreens, EveryRowNamesAScreenOfTheAppModule) {
    const WorkspaceNavigation navigation;
    for (const WorkspacePageRow& row : workspacePages()) {
        SCOPED_TRACE(row.title.toStdString());
        EXPECT_FALSE(row.screen.isEmpty());
        EXPECT_FALSE(navigation.viewSource(row.screen).isEmpty()) << row.screen.toStdString();
        EXPECT_TRUE(navigation.hasScreen(row.page));
        EXPECT_EQ(navigation.pageSource(row.page), navigation.viewSource(row.screen));
    }
}

// The check above only means something if the same look-up answers empty for a name that
// has no file, however close to a real one.
TEST(WorkspacePageScreens, ANameWithoutAFileHasNoScreen) {
    const WorkspaceNavigation navigation;
    ASSERT_FALSE(workspacePages().isEmpty());
    const QString real = workspacePages().front().screen;
    ASSERT_FALSE(navigation.viewSource(real).isEmpty());
    for (const QString& name : {real + QStringLiteral("s"), real.toLower(), real.chopped(1),
                                QStringLiteral("NoSuchScreen"), QString()})
        EXPECT_TRUE(navigation.viewSource(name).isEmpty()) << name.toStdString();
    EXPECT_EQ(navigation.pageSource(WorkspacePage::Dashboard), navigation.viewSource(real));
}

}  // namespace
