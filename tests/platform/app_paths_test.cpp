/*
 * Runs applicationDataFolder under five settings of two environment variables: a non-empty APPDATA
 * wins, then a non-empty XDG_DATA_HOME, then .local/share in the test's home folder.
 */
#include <gtest/gtest.h>

#include <QDir>

#include "platform/app_paths.h"
#include "support/temp_app_data.h"

namespace {

struct PathCase {
    const char* appData;        // nullptr: unset
    const char* xdgDataHome;    // nullptr: unset
    QString expectedUnderRoot;  // relative to the test root, or "~" for the home fallback
};

TEST(ApplicationDataFolder, FollowsTheVariablesInOrderAndTreatsEmptyAsAbsent) {
    const QString root = brelt::test::appDataDir();
    // The cases keep bare pointers into these arrays, so both must outlive the loop.
    const QByteArray a = (root + "/a").toUtf8();
    const QByteArray x = (root + "/x").toUtf8();
    const std::vector<PathCase> cases = {
        {a.constData(), x.constData(), "/a"},     {nullptr, x.constData(), "/x"}, {"", x.constData(), "/x"},
        {nullptr, nullptr, "/home/.local/share"}, {"", "", "/home/.local/share"},
    };
    for (const auto& c : cases) {
        // A null pointer removes the variable, while "" sets it to an empty text; both must lead
        // to the same next choice.
        if (c.appData)
            qputenv("APPDATA", c.appData);
        else
            qunsetenv("APPDATA");
        if (c.xdgDataHome)
            qputenv("XDG_DATA_HOME", c.xdgDataHome);
        else
            qunsetenv("XDG_DATA_HOME");
        EXPECT_EQ(applicationDataFolder(), QDir::cleanPath(root + c.expectedUnderRoot))
            << "APPDATA=" << (c.appData ? c.appData : "(unset)")
            << " XDG_DATA_HOME=" << (c.xdgDataHome ? c.xdgDataHome : "(unset)");
    }
}

}  // namespace
