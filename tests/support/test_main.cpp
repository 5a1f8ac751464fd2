// Runs every test program with Qt offscreen and a temporary application-data folder per test;
// the app's own warnings fail the test that caused them.

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QtGlobal>

#include "support/app_warnings.h"
#include "support/temp_app_data.h"

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QT_QUICK_BACKEND", "software");
    ::testing::InitGoogleTest(&argc, argv);
    QGuiApplication application(argc, argv);
    ::testing::UnitTest::GetInstance()->listeners().Append(new brelt::test::TempAppDataListener);
    brelt::test::failOnAppWarnings();
    return RUN_ALL_TESTS();
}
