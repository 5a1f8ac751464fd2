#pragma once

#include <gtest/gtest.h>

#include <QString>

namespace brelt::test {

// The temporary application-data folder of the running test. APPDATA, XDG_DATA_HOME and
// HOME point into it for the whole test, so no test touches the real home folder.
QString appDataDir();

class TempAppDataListener : public ::testing::EmptyTestEventListener {
public:
    void OnTestStart(const ::testing::TestInfo& info) override;
    void OnTestEnd(const ::testing::TestInfo& info) override;
};

}  // namespace brelt::test
