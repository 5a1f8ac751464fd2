#pragma once

// A real service on a free loopback port, and central states signed in to it.

#include <gtest/gtest.h>

#include "records/errors.h"
#include "state/app_state.h"
#include "support/coro.h"
#include "support/service_process.h"
#include "support/test_helpers.h"

#include <memory>

namespace brelt::test {

inline const QString kPassword = QStringLiteral("correct horse 1");

// Creates and verifies an account through `state`'s own operations.
inline void createVerifiedAccount(PellivaneState& state, ServiceProcess& service, const QString& email,
                                  const QString& name = QStringLiteral("Ada Lovelace")) {
    const QString created = await(state.account().createAccount(email, name, kPassword));
    ASSERT_TRUE(created.startsWith(QStringLiteral("Account created"))) << created.toStdString();
    const QString code = service.latestCode(email);
    ASSERT_EQ(code.size(), 6);
    const QString verified =
        await(state.account().verifyEmail(email, QStringLiteral(" ") + code + QStringLiteral(" ")));
    ASSERT_TRUE(verified.startsWith(QStringLiteral("Email verified"))) << verified.toStdString();
}

// An initialised state signed in to `service` as a fresh account.
inline std::unique_ptr<PellivaneState> signedInState(
    ServiceProcess& service, const QString& email = QStringLiteral("ada@example.com")) {
    auto state = std::make_unique<PellivaneState>(service.baseUrl());
    await(state->initialise());
    createVerifiedAccount(*state, service, email);
    const std::optional<QString> failure = await(state->account().signIn(email, kPassword));
    EXPECT_FALSE(failure.has_value()) << failure.value_or(QString()).toStdString();
    EXPECT_TRUE(state->authenticated());
    return state;
}

class LiveService : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(service.start()) << service.errorString().toStdString(); }
    ServiceProcess service;
};

}  // namespace brelt::test

#include <ostream>

// Readable QString values in failure messages.
inline void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }
