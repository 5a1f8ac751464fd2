#include <gtest/gtest.h>

#include "platform/atomic_file.h"
#include "state/app_state.h"
#include "state_fixtures.h"
#include "support/coro.h"

using brelt::test::await;
using namespace state_test;
namespace json = boost::json;

namespace {

QByteArray fixture(const QString& name) {
    QByteArray bytes;
    EXPECT_TRUE(readWholeFile(QStringLiteral(BRELT_FIXTURES_DIR "/state/") + name, bytes))
        << name.toStdString();
    return bytes;
}

// The written preference file, with its sealed snapshot taken out (sealing uses a fresh nonce
// each time) and returned opened.
std::pair<QByteArray, QByteArray> writtenFileAndSnapshot() {
    QByteArray file;
    EXPECT_TRUE(readWholeFile(prefsPath(), file));
    const json::object prefs = json::parse(file.toStdString()).as_object();
    const auto& sealed = prefs.at("pellivane.state").as_string();
    const QByteArray sealedBytes(sealed.data(), qsizetype(sealed.size()));
    EXPECT_TRUE(DataProtection::isProtected(sealedBytes));
    const QByteArray snapshot =
        DataProtection(prefsFolder() + "/workspace_preferences.key").unprotect(sealedBytes);
    const qsizetype at = file.indexOf(sealedBytes);
    EXPECT_GE(at, 0);
    file.replace(at, sealedBytes.size(), "SEALED");
    return {file, snapshot};
}

}  // namespace

// A workspace with every snapshot key populated, unknown members in the lists kept as they
// were stored, loaded and written again: the file holds exactly the bytes it held before the
// state was split into groups.
TEST(WorkspaceBytes, RichWorkspaceIsWrittenByteForByteAsBefore) {
    json::object prefs;
    prefs["pellivane.profile"] = fixture("rich_workspace_profile.json").toStdString();
    prefs["pellivane.state"] = fixture("rich_workspace_snapshot.json").toStdString();
    writePrefs(prefs);

    PellivaneState state;
    await(state.initialise());
    await(state.account().resumeWorkspaceSync());

    const auto [file, snapshot] = writtenFileAndSnapshot();
    // The write's stamp follows the last key; the rest is as it always was.
    EXPECT_NE(snapshot.indexOf(",\"workspaceWriteStamp\":\""), -1);
    EXPECT_EQ(withoutWriteStamp(snapshot.toStdString()),
              fixture("rich_workspace_written_snapshot.json").toStdString());
    EXPECT_EQ(file.toStdString(), fixture("rich_workspace_written_preferences.json").toStdString());
}
