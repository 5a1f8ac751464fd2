#include <gtest/gtest.h>

#include "support/coro.h"
#include "support/state_seed.h"

using brelt::test::await;

namespace {

// Counts the hooks the state runs on it.
struct CountingGroup : StateGroup {
    using StateGroup::StateGroup;
    int cleared = 0;
    int disposed = 0;
    void clearLocalData() override { ++cleared; }
    void dispose() override { ++disposed; }
};

// A group the hooks never reach keeps its part of a workspace through a local reset and its
// timers past disposal; every group the state hands out must be in the one list, once.
TEST(StateGroups, EveryGroupOfTheStateIsInItsListOnce) {
    PellivaneState state;
    const QList<StateGroup*> owned = {
        &state.storage(),       &state.recordRecovery(), &state.account(),       &state.identity(),
        &state.serviceClient(), &state.settingsState(),  &state.readMarks(),     &state.scheduleState(),
        &state.jobsState(),     &state.teamsState(),     &state.libraryState(),  &state.contactsState(),
        &state.inboxState(),    &state.assistantState(), &state.trainingState(), &state.teamDocuments(),
    };
    const QList<StateGroup*>& groups = StateSeed::groups(state);
    EXPECT_EQ(groups.size(), owned.size());
    for (StateGroup* group : owned) EXPECT_EQ(groups.count(group), 1) << owned.indexOf(group);
}

TEST(StateGroups, AGroupBuiltOnTheStateHasItsHooksRun) {
    PellivaneState state;
    await(state.initialise());
    CountingGroup group(StateSeed::core(state));
    EXPECT_EQ(StateSeed::groups(state).count(&group), 1);

    await(state.storage().resetLocalAccountData());
    EXPECT_EQ(group.cleared, 1);
    EXPECT_EQ(group.disposed, 0);
    state.dispose();
    EXPECT_EQ(group.disposed, 1);
}

}  // namespace
