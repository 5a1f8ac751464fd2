#pragma once

// Two people on one real `brelt-service`: each has a central state of their own, with its
// own application-data folder, signed in to their own verified account. What one does
// through the service, the other sees through it.
//
//   TwoAccounts people;
//   ASSERT_TRUE(people.start()) << people.error();
//   people.first().createTeam(...);  // Olivia, olivia@example.com
//   people.second()                  // Marek, marek@example.com

#include "state/app_state.h"
#include "support/service_process.h"

#include <QString>
#include <QTemporaryDir>

#include <array>
#include <memory>
#include <vector>

namespace brelt::test {

struct Person {
    QString name;
    QString email;
};

class TwoAccounts {
public:
    static inline const QString kPassword = QStringLiteral("correct horse 1");
    static inline const Person kFirst{QStringLiteral("Olivia Hart"), QStringLiteral("olivia@example.com")};
    static inline const Person kSecond{QStringLiteral("Marek Lind"), QStringLiteral("marek@example.com")};

    TwoAccounts();
    // The service started with these options (extra program arguments, for example).
    explicit TwoAccounts(ServiceProcess::Options options);
    ~TwoAccounts();

    // Starts the service, then builds, initialises and signs in both states. False (with
    // error()) when any step fails.
    bool start();
    QString error() const { return error_; }

    ServiceProcess& service() { return service_; }
    PellivaneState& first() { return *states_[0]; }
    PellivaneState& second() { return *states_[1]; }

    // Signs in one more account on a state of its own (a third person), or returns null with
    // error() set.
    std::unique_ptr<PellivaneState> signIn(const Person& person);

private:
    bool signInState(PellivaneState& state, const Person& person);

    ServiceProcess service_;
    std::array<std::unique_ptr<QTemporaryDir>, 2> folders_;
    std::array<std::unique_ptr<PellivaneState>, 2> states_;
    std::vector<std::unique_ptr<QTemporaryDir>> moreFolders_;
    QString error_;
};

}  // namespace brelt::test
