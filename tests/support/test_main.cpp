// Runs every test program with Qt offscreen and a temporary application-data folder per test.

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QtGlobal>

#include "support/temp_app_data.h"

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QT_QUICK_BACKEND", "software");
    ::testing::InitGoogleTest(&argc, argv);
    QGuiApplication application(argc, argv);
    ::testing::UnitTest::GetInstance()->listeners().Append(new brelt::test::TempAppDataListener);
    return RUN_ALL_TESTS();
}
