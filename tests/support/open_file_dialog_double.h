#pragma once

// A stand-in for the platform's file-open dialog: it answers each request with the next
// prepared choice (an empty list is a cancel) and keeps the requests for the test to check.
// Installed for as long as it lives.

#include "platform/open_file_dialog.h"

#include <QList>
#include <QStringList>

namespace brelt::test {

class OpenFileDialogDouble : public OpenFileDialog {
public:
    explicit OpenFileDialogDouble(QList<QStringList> answers = {}) : answers(std::move(answers)) {
        OpenFileDialog::setForTesting(this);
    }
    ~OpenFileDialogDouble() override { OpenFileDialog::setForTesting(nullptr); }

    QCoro::Task<QStringList> open(Request request) override {
        requests.append(request);
        co_return answers.isEmpty() ? QStringList{} : answers.takeFirst();
    }

    QList<QStringList> answers;
    QList<Request> requests;
};

}  // namespace brelt::test
