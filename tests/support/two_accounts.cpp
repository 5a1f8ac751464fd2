/*
 * Runs one service and signs separate app states in to it, each with its own data folder. start()
 * brings up the service first, because its address goes into every state, then takes the two fixed
 * people through signInState(); signIn() does the same for further people. A failed step leaves
 * its reason in error_, prefixed with the person's address.
 */
#include "support/two_accounts.h"

#include "records/errors.h"
#include "support/coro.h"
#include "support/state_seed.h"

namespace brelt::test {

TwoAccounts::TwoAccounts() = default;

TwoAccounts::TwoAccounts(ServiceProcess::Options options) : service_(std::move(options)) {}

TwoAccounts::~TwoAccounts() {
    // The states go first: their writes finish and their open connections close before the
    // service stops.
    for (auto& state : states_)
        if (state) StateSeed::waitForSaves(*state);
    for (auto& state : states_)
        if (state) state->dispose();
}

// The order matters: the code that verifyEmail() needs is read from the mail folder after the
// account is created, and sign-in comes after verification.
bool TwoAccounts::signInState(PellivaneState& state, const Person& person) {
    try {
        await(state.initialise());
        const QString created = await(state.account().createAccount(person.email, person.name, kPassword));
        // Creation and verification answer with a sentence, so success is known by how it begins;
        // signIn() instead gives a text only on failure.
        if (!created.startsWith(QStringLiteral("Account created"))) {
            error_ = person.email + QStringLiteral(": ") + created;
            return false;
        }
        const QString verified =
            await(state.account().verifyEmail(person.email, service_.latestCode(person.email)));
        if (!verified.startsWith(QStringLiteral("Email verified"))) {
            error_ = person.email + QStringLiteral(": ") + verified;
            return false;
        }
        if (const auto failure = await(state.account().signIn(person.email, kPassword))) {
            error_ = person.email + QStringLiteral(": ") + *failure;
            return false;
        }
    } catch (const BreltError& e) {
        error_ = person.email + QStringLiteral(": ") + e.message();
        return false;
    }
    return state.authenticated();
}

bool TwoAccounts::start() {
    if (!service_.start()) {
        error_ = service_.errorString();
        return false;
    }
    // The first failure ends the loop and can leave the second state null, which the destructor
    // allows for.
    const std::array<Person, 2> people = {kFirst, kSecond};
    for (int i = 0; i < 2; ++i) {
        folders_[i] = std::make_unique<QTemporaryDir>();
        states_[i] = std::make_unique<PellivaneState>(service_.baseUrl(), folders_[i]->path());
        if (!signInState(*states_[i], people[i])) return false;
    }
    return true;
}

// The caller owns the returned state, and the destructor here neither waits for it nor disposes of
// it. Its folder stays with this object, so the state should end first.
std::unique_ptr<PellivaneState> TwoAccounts::signIn(const Person& person) {
    moreFolders_.push_back(std::make_unique<QTemporaryDir>());
    auto state = std::make_unique<PellivaneState>(service_.baseUrl(), moreFolders_.back()->path());
    if (!signInState(*state, person)) return nullptr;
    return state;
}

}  // namespace brelt::test
