// The schedule's writes on the central state: upserts in date order, deletion with its undo
// offer, and the views of the list that belong to the signed-in user and to today.

#include <gtest/gtest.h>

#include <QSignalSpy>

#include "schedule_fixtures.h"
#include "state/app_state.h"
#include "state/state_fixtures.h"
#include "support/coro.h"
#include "support/state_seed.h"

using namespace schedule_test;
using brelt::test::await;

namespace {

// Checks how the central state saves, deletes, restores and filters sessions. Each test seeds a
// list, acts through scheduleState() or the undo controller, and compares the ids in order, so one
// string shows both content and sequence. Some also count the changed signal or read the list back
// from the preference file, because memory and file must agree after a write.
QString ids(const QList<ScheduleBlock>& sessions) {
    QStringList out;
    for (const ScheduleBlock& s : sessions) out << s.id;
    return out.join(' ');
}

// Gives each test an initialised state with Ana signed in; her address decides which team entries
// count as hers.
class ScheduleStateTest : public ::testing::Test {
protected:
    void SetUp() override {
        await(state.initialise());
        StateSeed::setProfile(state, "Ana Bell", "ana@example.com");
    }
    void seed(const QList<ScheduleBlock>& sessions) {
        StateSeed::load(state, {{"sessions", seedRecords(sessions)}});
    }
    QList<ScheduleBlock> stored() {
        // Must finish before the file is read, or the snapshot could still hold the earlier list.
        await(StateSeed::persist(state));
        QList<ScheduleBlock> out;
        // What reached the preference file, not the memory.
        const boost::json::object snapshot = state_test::storedSnapshot();
        for (const auto& v : snapshot.at("sessions").as_array()) out << ScheduleBlock::fromJson(v);
        return out;
    }
    PellivaneState state;
};

TEST_F(ScheduleStateTest, SaveUpsertsByIdAndOrdersByDateThenStart) {
    // Seeded out of date order on purpose: loading keeps the order given, so the sorting seen
    // later comes from the save.
    seed({entry("b", "B", day(2026, 3, 10), 600), entry("a", "A", day(2026, 3, 9), 540)});
    QSignalSpy changed(&state, &PellivaneState::changed);
    const QList<ScheduleBlock> before = state.sessions();
    // One batch adds c, moves a to 11 March and repeats c. On 10 March c at 480 comes before b at
    // 600, and a is now last.
    state.scheduleState().saveSessions({entry("c", "C", day(2026, 3, 10), 480),
                                        entry("a", "A1", day(2026, 3, 11)),
                                        entry("c", "C2", day(2026, 3, 10), 480)});
    EXPECT_EQ(ids(state.sessions()), "c b a");
    EXPECT_EQ(state.sessions()[0].title, "C2");  // the later of two equal ids wins
    EXPECT_EQ(state.sessions()[2].title, "A1");
    EXPECT_EQ(ids(before), "b a");  // a list taken earlier keeps its content
    // The whole batch gives one signal, not one for each entry.
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(ids(stored()), "c b a");

    // An empty save leaves the list alone but still signals a change.
    state.scheduleState().saveSessions({});
    EXPECT_EQ(changed.count(), 2);
    EXPECT_EQ(ids(state.sessions()), "c b a");
}

TEST_F(ScheduleStateTest, DeletingAPersonalEntryOffersUndoThatPutsItBackAtTheEnd) {
    seed({entry("a", "A", day(2026, 3, 9)), entry("b", "B", day(2026, 3, 10)),
          entry("c", "C", day(2026, 3, 11))});
    // Deletion takes effect at once; the notice only offers the way back.
    state.scheduleState().deleteSession("a");
    EXPECT_EQ(ids(state.sessions()), "b c");
    auto notice = state.undoController()->pending();
    ASSERT_TRUE(notice);
    EXPECT_EQ(notice->label, "Session deleted");
    // A change made before the undo survives it.
    state.scheduleState().saveSession(entry("d", "D", day(2026, 3, 12)));
    EXPECT_TRUE(await(state.undoController()->undo(notice)));
    // Undo appends the entry and does not sort, so a comes last although its date is the earliest.
    EXPECT_EQ(ids(state.sessions()), "b c d a");
    EXPECT_EQ(ids(stored()), "b c d a");
}

TEST_F(ScheduleStateTest, OnlyTheLatestDeletionCanBeUndone) {
    seed({entry("a", "A", day(2026, 3, 9)), entry("b", "B", day(2026, 3, 10))});
    state.scheduleState().deleteSession("a");
    auto first = state.undoController()->pending();
    state.scheduleState().deleteSession("b");
    // The second deletion replaced the first offer, so the old notice is refused and a stays
    // deleted. Undoing the pending one brings back b alone.
    EXPECT_FALSE(await(state.undoController()->undo(first)));
    EXPECT_TRUE(await(state.undoController()->undo(state.undoController()->pending())));
    EXPECT_EQ(ids(state.sessions()), "b");
}

TEST_F(ScheduleStateTest, TeamEntriesAndUnknownIdsOfferNoUndo) {
    seed({teamEntry("t", "team-1", "all", day(2026, 3, 9)), entry("a", "A", day(2026, 3, 9))});
    QSignalSpy changed(&state, &PellivaneState::changed);
    // A team entry leaves the list like any other, but no undo is offered for it.
    state.scheduleState().deleteSession("t");
    EXPECT_FALSE(state.undoController()->hasPending());
    EXPECT_EQ(ids(state.sessions()), "a");
    state.scheduleState().deleteSession("missing");
    EXPECT_FALSE(state.undoController()->hasPending());
    EXPECT_EQ(ids(state.sessions()), "a");
    // Both calls signal a change, even the one whose id matched nothing.
    EXPECT_EQ(changed.count(), 2);
}

TEST_F(ScheduleStateTest, PersonalSessionsFollowTheTeamAudience) {
    // Audience "all" includes everyone and "none" nobody, while "selected" needs the person's
    // address in the list. Ana's matches although it is stored as ANA, so case is ignored.
    seed({entry("mine", "Mine", day(2026, 3, 9)), teamEntry("none", "t", "none", day(2026, 3, 9)),
          teamEntry("all", "t", "all", day(2026, 3, 9)),
          teamEntry("listed", "t", "selected", day(2026, 3, 9), {"ANA@example.com"}),
          teamEntry("other", "t", "selected", day(2026, 3, 9), {"bo@example.com"})});
    EXPECT_EQ(ids(state.scheduleState().personalSessions()), "mine all listed");
}

TEST_F(ScheduleStateTest, TodaySessionsIncludeHiddenTeamEntries) {
    // Reads the real time, as this test sets no schedule clock, and builds the sessions around it.
    const RecordTime now = RecordTime::now();
    const auto f = now.fields();
    seed({entry("yesterday", "Y", day(f.year, f.month, f.day - 1)),
          entry("today", "T", day(f.year, f.month, f.day)),
          teamEntry("hidden", "t", "none", RecordTime::fromLocal(f.year, f.month, f.day, 23, 59))});
    // Today's list goes by date alone: the entry with audience "none" is included, and 23:59 still
    // counts as today.
    EXPECT_EQ(ids(state.scheduleState().todaySessions()), "today hidden");
    EXPECT_TRUE(ScheduleState::sameDay(RecordTime::fromLocal(2026, 3, 9, 23, 59), day(2026, 3, 9)));
    EXPECT_FALSE(ScheduleState::sameDay(day(2026, 3, 10), day(2026, 3, 9)));
}

}  // namespace
