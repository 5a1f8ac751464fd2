/*
 * Gives each test a fresh temporary folder and points the environment at it before the test body
 * runs.
 */
#include "support/temp_app_data.h"

#include <QDir>
#include <QTemporaryDir>

#include <memory>

namespace brelt::test {

namespace {
// Null outside a test, which makes appDataDir() empty there; resetting it deletes the folder.
std::unique_ptr<QTemporaryDir> current;
}

QString appDataDir() { return current ? current->path() : QString(); }

void TempAppDataListener::OnTestStart(const ::testing::TestInfo&) {
    current = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/brelt-test-XXXXXX"));
    const QByteArray root = current->path().toUtf8();
    QDir(current->path()).mkpath(QStringLiteral("home"));
    QDir(current->path()).mkpath(QStringLiteral("data"));
    qputenv("HOME", root + "/home");
    qputenv("APPDATA", root + "/data");
    qputenv("XDG_DATA_HOME", root + "/data");
    // Unset so that it cannot still lead to the real folder.
    qunsetenv("LOCALAPPDATA");
}

void TempAppDataListener::OnTestEnd(const ::testing::TestInfo&) { current.reset(); }

}  // namespace brelt::test
