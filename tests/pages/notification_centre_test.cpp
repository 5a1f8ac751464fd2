/*
 * Tests the entries behind the notification bell: which sessions, jobs and team messages become
 * one, how they are worded and sorted, and how many are unread. Inputs holds the source records,
 * read marks and switches, and its build turns them into a list at a given time, so results do not
 * depend on the clock. The tests with fixed data check exact ids and texts. A separate one checks
 * how PellivaneState stores read marks, and the last applies random changes and compares a counter
 * that lives through all rounds with a fresh count after each.
 */
#include <gtest/gtest.h>

#include "page_logic_fixtures.h"
#include "shell/notifications/notification_centre.h"

using namespace pagetest;
using namespace std::chrono;

namespace {

// All three switches start on, so a test that leaves them alone gets entries of each kind. The
// switch for jobs is jobs_, while jobs holds the records.
struct Inputs {
    QList<ScheduleBlock> sessions;
    QList<JobItem> jobs;
    QList<TeamSpace> teams;
    AccountProfile profile;
    QSet<QString> read;
    bool schedule = true, jobs_ = true, team = true;

    // Every build also checks that the bell's quick count agrees with the full list.
    QList<PellivaneNotification> build(const RecordTime& now) const {
        // The fields are filled by position and the last three are all bool, so a swapped pair
        // would still compile. The random test at the end of the file fills the same struct in the
        // same order; change both together.
        const NotificationSources sources{sessions, jobs, teams, profile, read, schedule, jobs_, team};
        QList<PellivaneNotification> list = pellivaneNotifications(sources, now);
        // One overload counts straight from the sources, the other from the finished list. A
        // mismatch is reported but the list is still returned, so the calling test goes on with
        // its own checks.
        EXPECT_EQ(unreadNotificationCount(sources, now), unreadNotificationCount(list));
        return list;
    }
};

// The pointer refers into the list, so the list has to outlive it and stay unchanged meanwhile.
// Null means that no entry has the id, which is how tests check that a record was left out.
const PellivaneNotification* byId(const QList<PellivaneNotification>& list, const QString& id) {
    for (const auto& n : list)
        if (n.id == id) return &n;
    return nullptr;
}

TEST(Notifications, TimeLabels) {
    // Minutes and hours in the past round down: 30 seconds ago gives 0m ago, and 9:00 seen from
    // 14:30, five and a half hours, gives 5h ago. The near future does not show zero: both 30
    // seconds ahead and the present moment give In 1m. The hour form reaches further ahead than
    // back, since 21 and a half hours ahead is still In 21h while 14 hours back is already Today.
    const RecordTime now = at(2026, 3, 10, 14, 30);
    const struct {
        RecordTime time;
        const char* label;
    } cases[] = {
        {now - seconds(30), "0m ago"},
        {now + seconds(30), "In 1m"},
        {now, "In 1m"},
        {at(2026, 3, 10, 14, 50), "In 20m"},
        {now - minutes(59), "59m ago"},
        {at(2026, 3, 10, 9, 0), "5h ago"},
        {now + hours(3), "In 3h"},
        {at(2026, 3, 10, 0, 30), "Today"},  // 14 h back, same day
        {at(2026, 3, 11, 12, 0), "In 21h"},
        {at(2026, 3, 12, 9, 0), "Thu 12 Mar"},
        {at(2026, 3, 8, 9, 0), "Sun 8 Mar"},
    };
    // All rows share one assertion, so the label is added to the failure text to tell which row
    // went wrong.
    for (const auto& c : cases)
        EXPECT_EQ(notificationTimeLabel(c.time, now), QString::fromUtf8(c.label)) << c.label;
    // "Tomorrow" needs a day-plus gap that still lands on the next date.
    EXPECT_EQ(notificationTimeLabel(at(2026, 3, 11, 23, 0), at(2026, 3, 10, 0, 30)),
              QStringLiteral("Tomorrow"));
    // Zero has a sentence of its own, one is singular and larger numbers are plural.
    EXPECT_EQ(notificationUnreadText(0), QStringLiteral("You are all caught up"));
    EXPECT_EQ(notificationUnreadText(1), QStringLiteral("1 unread update"));
    EXPECT_EQ(notificationUnreadText(4), QStringLiteral("4 unread updates"));
}

// The window counts calendar days, from today to seven days ahead. Session a began at 9:00, before
// now, but stays because it is still today. Session c on the 17th is exactly seven days ahead and
// stays too, while d on the 18th and e on the 9th drop out, which leaves three.
TEST(Notifications, SessionsOfTheComingWeek) {
    const RecordTime now = at(2026, 3, 10, 14, 30);
    Inputs in;
    // Start times are minutes from midnight: 540 is 9:00 AM and 890 is 2:50 PM. The blank location
    // of this session must add no third part to its subtitle.
    ScheduleBlock morning = session("a", "Morning", at(2026, 3, 10), 540);
    morning.location = QStringLiteral("  ");
    ScheduleBlock later = session("b", "Later", at(2026, 3, 10), 890);
    later.location = QStringLiteral("Yard");
    in.sessions = {morning, later, session("c", "Seven ahead", at(2026, 3, 17), 0),
                   session("d", "Eight ahead", at(2026, 3, 18), 0), session("e", "Past", at(2026, 3, 9), 0)};
    const auto list = in.build(now);
    // The checks below index the list up to 2, so a wrong size has to stop the test here.
    ASSERT_EQ(list.size(), 3);
    // An entry's id is its kind, a colon and the record's own id. Read marks are stored under the
    // same id, so changing the form would lose existing marks.
    const auto* m = byId(list, "schedule:a");
    ASSERT_TRUE(m);
    EXPECT_EQ(m->subtitle, QStringLiteral("Today · 9:00 AM"));
    EXPECT_EQ(notificationTimeLabel(m->time, now), QStringLiteral("5h ago"));
    EXPECT_EQ(byId(list, "schedule:b")->subtitle, QStringLiteral("Today · 2:50 PM · Yard"));
    EXPECT_EQ(byId(list, "schedule:c")->subtitle, QStringLiteral("Tue 17 Mar · 12:00 AM"));
    // Unread, newest first.
    EXPECT_EQ(list[0].id, QStringLiteral("schedule:c"));
    // The order follows the entry's time alone: midnight on the 17th, then 14:50 and 9:00 on the
    // 10th. Entries still ahead therefore stand before those already past.
    EXPECT_EQ(list[2].id, QStringLiteral("schedule:a"));
}

// One job can give several entries. The job ret gives job-changes:ret because changes were
// requested and job:ret because it is due tomorrow, and the differing prefixes keep their read
// marks apart.
TEST(Notifications, JobChecksAreIndependent) {
    const RecordTime now = at(2026, 3, 10, 10, 0);
    Inputs in;
    JobItem dueToday = job("today", "Door", at(2026, 3, 10, 17));
    JobItem overdue = job("late", "Hose", at(2026, 3, 9, 9), "active");
    // Due today, but archived, so it must give no entry at all.
    JobItem completed = job("done", "Done", at(2026, 3, 10), "archived");
    JobItem returned = job("ret", "Alarm", at(2026, 3, 11));
    returned.approvalStatus = QStringLiteral("changes_requested");
    // This job has no due date, so the time of its entry has to come from completedAt, 9:00 on the
    // 10th.
    JobItem review = job("rev", "Sent one");
    review.origin = QStringLiteral("sent");
    review.approvalStatus = QStringLiteral("pending");
    review.completedAt = at(2026, 3, 10, 9);
    // Eight days after the 10th, one day past the horizon, the same limit as for sessions.
    JobItem far = job("far", "Far", at(2026, 3, 18));
    JobItem received = job("got", "Ladder tags", at(2026, 3, 12));
    received.origin = QStringLiteral("received");
    received.counterpartyEmail = QStringLiteral("ben@x.example");
    in.jobs = {dueToday, overdue, completed, returned, review, far, received};
    const auto list = in.build(now);

    EXPECT_EQ(byId(list, "job:today")->title, QStringLiteral("Door"));
    EXPECT_EQ(byId(list, "job:today")->subtitle, QStringLiteral("Due today Tue 10 Mar · Ready to begin"));
    EXPECT_EQ(byId(list, "job:late")->title, QStringLiteral("Hose is overdue"));
    EXPECT_EQ(byId(list, "job:late")->subtitle, QStringLiteral("Was due Mon 9 Mar · In progress"));
    EXPECT_EQ(byId(list, "job:done"), nullptr);
    EXPECT_EQ(byId(list, "job:far"), nullptr);
    EXPECT_EQ(byId(list, "job-changes:ret")->subtitle, QStringLiteral("The reviewer returned this Job."));
    EXPECT_EQ(byId(list, "job:ret")->subtitle, QStringLiteral("Due Wed 11 Mar · Ready to begin"));
    // A job someone sent says who sent it.
    EXPECT_EQ(byId(list, "job:got")->subtitle,
              QStringLiteral("From ben@x.example · Due Thu 12 Mar · Ready to begin"));
    EXPECT_EQ(byId(list, "job-review:rev")->title, QStringLiteral("Sent one is ready for review"));
    EXPECT_EQ(byId(list, "job-review:rev")->time, at(2026, 3, 10, 9));
    // jobId is the bare id of the record, without the prefix that the entry's own id carries.
    EXPECT_EQ(byId(list, "job:late")->jobId, QStringLiteral("late"));
}

// Of the eleven messages the user's own is dropped and the newest six of the other ten stay, ids 9
// down to 4. Together with the session that makes seven entries.
TEST(Notifications, TeamMessagesReadMarksAndSwitches) {
    const RecordTime now = at(2026, 3, 10, 10, 0);
    Inputs in;
    in.profile.email = QStringLiteral("me@x.example");
    TeamSpace team;
    team.id = QStringLiteral("t");
    team.name = QStringLiteral("Wardens");
    for (int i = 0; i < 10; ++i) {
        TeamMessage m;
        m.id = QString::number(i);
        m.sender = QStringLiteral("Cara");
        m.senderEmail = QStringLiteral("cara@x.example");
        m.body = QStringLiteral("line one\n\nline  two ");
        // Message 0 is ten minutes old and message 9 one minute old, so a higher id means a newer
        // message.
        m.sentAt = now - minutes(10 - i);
        team.messages << m;
    }
    TeamMessage mine;
    mine.id = QStringLiteral("mine");
    // Differs from the profile's address in case and outer blanks, and must still count as the
    // user's own.
    mine.senderEmail = QStringLiteral(" ME@x.example ");
    mine.sentAt = now;
    team.messages << mine;
    in.teams = {team};
    // 600 minutes is 10:00, the same moment as now, so the session sorts ahead of message 9 from
    // 9:59.
    in.sessions = {session("s", "Drill", at(2026, 3, 10), 600)};

    auto list = in.build(now);
    ASSERT_EQ(list.size(), 7);
    EXPECT_EQ(unreadNotificationCount(list), 7);
    EXPECT_EQ(list[0].id, QStringLiteral("schedule:s"));
    EXPECT_EQ(list[1].id, QStringLiteral("team-message:t:9"));
    EXPECT_EQ(list[1].title, QStringLiteral("Cara in Wardens"));
    EXPECT_EQ(list[1].subtitle, QStringLiteral("line one line two"));
    EXPECT_EQ(list[6].id, QStringLiteral("team-message:t:4"));

    // A read mark moves the entry behind every unread one.
    in.read = {QStringLiteral("schedule:s"), QStringLiteral("team-message:t:0")};
    list = in.build(now);
    // The mark for message 0 names an entry that is not in the list, as it is older than the six
    // kept. Only the session's mark counts, so seven falls to six and not to five.
    EXPECT_EQ(unreadNotificationCount(list), 6);
    EXPECT_EQ(list.last().id, QStringLiteral("schedule:s"));
    EXPECT_TRUE(list.last().read);

    // With every switch off the list is empty, and build also checks that the quick count is zero.
    in.schedule = in.jobs_ = in.team = false;
    EXPECT_TRUE(in.build(now).isEmpty());
}

}  // namespace

#include <QSignalSpy>

#include "state/app_state.h"

namespace {

// The batch repeats schedule:b and holds job:a, which is already marked, so it adds a single id.
// Each call emits changed once, however many ids it carries, so the two calls give two signals.
TEST(Notifications, ReadMarksAreAddedOnceInOrderWithOneAnnouncement) {
    PellivaneState state;
    QSignalSpy changes(&state, &PellivaneState::changed);
    state.markNotificationRead(QStringLiteral("job:a"));
    state.markNotificationsRead(
        {QStringLiteral("schedule:b"), QStringLiteral("job:a"), QStringLiteral("schedule:b")});
    EXPECT_EQ(state.readNotificationIds(), (QStringList{"job:a", "schedule:b"}));
    EXPECT_EQ(changes.size(), 2);
    state.markNotificationsRead({QStringLiteral("job:a")});  // nothing new still announces once
    EXPECT_EQ(changes.size(), 3);
    EXPECT_EQ(state.readNotificationIds().size(), 2);
}

}  // namespace

#include <QRandomGenerator>

namespace {

// The bell's kept count, told only which areas changed, always equals a fresh count of the
// full list: after job edits, insertions and removals, moved due dates (local and UTC, around
// the week's horizon), new read marks, switched settings and new team messages.
TEST(Notifications, KeptBellCountFollowsEveryKindOfChange) {
    const RecordTime now = at(2026, 3, 10, 14, 30);
    // The fixed seed draws the same sequence on every run, so a failing round can be repeated.
    // Adding or moving a draw shifts all later ones.
    QRandomGenerator random(11);
    const char* const approvals[] = {"not_required", "pending", "changes_requested"};
    const char* const origins[] = {"self", "sent"};
    const char* const statuses[] = {"ready", "active", "archived"};
    const auto randomJob = [&](int n) {
        JobItem j = job(QStringLiteral("j%1").arg(n), QStringLiteral("Job %1").arg(n));
        j.approvalStatus = QString::fromLatin1(approvals[random.bounded(3)]);
        j.origin = QString::fromLatin1(origins[random.bounded(2)]);
        j.status = QString::fromLatin1(statuses[random.bounded(3)]);
        // Four jobs in five get a due date, from 240 hours back to 239 ahead. That is about ten
        // days each way, so dates fall on both sides of the seven-day horizon.
        if (random.bounded(5) > 0) {
            const RecordTime due = now + hours(random.bounded(-240, 240));
            j.dueDate = random.bounded(2) ? due.toUtc() : due;
        }
        return j;
    };
    Inputs in;
    for (int i = 0; i < 60; ++i) in.jobs << randomJob(i);
    for (int i = 0; i < 10; ++i)
        in.sessions << session(QStringLiteral("s%1").arg(i), QStringLiteral("S"), now + hours(24 * (i - 2)),
                               600);
    TeamSpace team;
    team.id = QStringLiteral("t");
    team.name = QStringLiteral("Crew");
    in.teams << team;

    UnreadNotificationCounter counter;
    // The first sixty jobs use the numbers 0 to 59, so inserted ones start at 60 and no id
    // repeats.
    int next = 60;
    for (int round = 0; round < 400; ++round) {
        Change::Areas changed = Change::None;
        switch (random.bounded(8)) {
            case 0:
            case 1:
            case 2: {
                // An edit keeps the job's id and place.
                const qsizetype k = random.bounded(static_cast<int>(in.jobs.size()));
                // The number 0 is just a filler here, as the id is replaced by that of the job
                // being edited on the next line.
                JobItem edited = randomJob(0);
                edited.id = in.jobs[k].id;
                in.jobs[k] = edited;
                changed = Change::Jobs;
                break;
            }
            case 3:
                if (random.bounded(2) && !in.jobs.isEmpty())
                    in.jobs.removeAt(random.bounded(static_cast<int>(in.jobs.size())));
                else
                    in.jobs.insert(random.bounded(static_cast<int>(in.jobs.size()) + 1), randomJob(next++));
                changed = Change::Jobs;
                break;
            case 4: {
                // An entry that is already read can be drawn again. The set then stays the same
                // although the area is reported as changed, and the count must not move.
                const QList<PellivaneNotification> list = in.build(now);
                if (!list.isEmpty()) in.read.insert(list[random.bounded(static_cast<int>(list.size()))].id);
                changed = Change::Notifications;
                break;
            }
            case 5:
                in.jobs_ = !in.jobs_;
                in.schedule = random.bounded(2);
                changed = Change::Settings;
                break;
            case 6: {
                TeamMessage message;
                message.id = QStringLiteral("m%1").arg(round);
                message.sender = QStringLiteral("Ana");
                message.senderEmail = QStringLiteral("ana@example.com");
                // Later rounds send older messages, so the newest message is not the last one
                // appended.
                message.sentAt = now - minutes(round);
                in.teams[0].messages << message;
                changed = Change::Teams;
                break;
            }
            default:
                in.sessions[random.bounded(static_cast<int>(in.sessions.size()))].date =
                    now + hours(random.bounded(-72, 240));
                changed = Change::Sessions;
        }
        const NotificationSources sources{in.sessions, in.jobs,     in.teams, in.profile,
                                          in.read,     in.schedule, in.jobs_, in.team};
        // In the first round the counter has nothing kept yet, so it is told that everything
        // changed. Stopping at the first mismatch names the round whose change was missed, before
        // later rounds build on the wrong count.
        ASSERT_EQ(counter.count(sources, now, round == 0 ? Change::All : changed),
                  unreadNotificationCount(sources, now))
            << "round " << round;
    }
}

}  // namespace
