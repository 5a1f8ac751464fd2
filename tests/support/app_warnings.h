#pragma once

// The app's own warnings (logging categories "brelt.*", such as a list row of the wrong width)
// fail the running test in every test program, views and models alike: they mark a fault that
// would otherwise only show as a blank or shifted cell. A test that provokes one on purpose
// collects it instead.

#include <QStringList>

namespace brelt::test {

// Installed once by the test main: reports each of the app's warnings as a test failure.
void failOnAppWarnings();

// While it lives, the app's warnings are collected here instead of failing the test.
class ExpectedAppWarnings {
public:
    ExpectedAppWarnings();
    ~ExpectedAppWarnings();
    ExpectedAppWarnings(const ExpectedAppWarnings&) = delete;
    ExpectedAppWarnings& operator=(const ExpectedAppWarnings&) = delete;

    const QStringList& messages() const { return messages_; }
    void record(const QString& message) { messages_ << message; }

private:
    ExpectedAppWarnings* outer_;
    QStringList messages_;
};

}  // namespace brelt::test
