// The offline dialogue on a seeded workspace: answers, clarification by attempt, remembered
// facts, the schedule questions, relationship answers, and changes with their one-level undo.

#include <gtest/gtest.h>

#include "assistant/assistant_state.h"
#include "records/models.h"
#include "state/app_state.h"
#include "support/coro.h"
#include "support/state_seed.h"

#include <QDate>
#include <QThread>

#include <atomic>

using brelt::test::await;

namespace {

// Sends plain sentences to the offline assistant over seeded records, compares the reply word for
// word, then checks the jobs, blocks and context it left. The base fixture asks for a reply
// directly and carries the phrases and focus into the next turn itself; the derived one sends a
// whole turn and reads the resulting chat message. Since undo, waiting questions and “it” depend
// on earlier turns, the order of messages within a test is part of what is tested. Expected texts
// pass through a UTF-8 conversion because they hold curly quotes, dashes and pound signs.
QString q(const char* text) { return QString::fromUtf8(text); }

// The stamps are fixed, so a test that compares whole Jobs notices when a change stamps one anew.
// The default origin makes a personal Job; tests pass “sent”, “received” or “team” for the others.
JobItem job(const QString& id, const QString& title, const QString& origin = QStringLiteral("self")) {
    JobItem j;
    j.id = id;
    j.title = title;
    j.status = QStringLiteral("ready");
    j.origin = origin;
    j.createdAt = RecordTime::fromUtc(2026, 3, 1, 9, 0);
    j.updatedAt = RecordTime::fromUtc(2026, 3, 1, 9, 0);
    return j;
}

// The start is in minutes after midnight and is given separately from the day, so callers keep the
// two in step: 600 goes with a day at 10 o'clock.
ScheduleBlock block(const QString& id, const QString& title, const RecordTime& day, qint64 start,
                    qint64 duration, const QString& location = {}) {
    ScheduleBlock b;
    b.id = id;
    b.title = title;
    b.date = day;
    b.startMinutes = start;
    b.durationMinutes = duration;
    b.location = location;
    b.type = QStringLiteral("Meeting");
    return b;
}

TeamMember member(const QString& id, const QString& name,
                  const QString& status = QStringLiteral("Available")) {
    TeamMember m;
    m.id = id;
    m.name = name;
    m.email = id + QStringLiteral("@example.com");
    m.status = status;
    return m;
}

// "Fri 7/3" for a local date, written out independently of the assistant's own helper.
QString label(const QDate& date) {
    // dayOfWeek() runs from 1 for Monday to 7 for Sunday, hence the minus one. The fixed English
    // names keep the device's language out of the expected text, and the day is written before the
    // month.
    static const char* const names[] = {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};
    return QString::fromLatin1(names[date.dayOfWeek() - 1]) + u' ' + QString::number(date.day()) + u'/' +
           QString::number(date.month());
}

// Local time is used because the tests ask about “today” as the device's calendar has it.
RecordTime todayAt(int hour) {
    const QDate d = QDate::currentDate();
    return RecordTime::fromLocal(d.year(), d.month(), d.day(), hour);
}

class OfflineDialogueTest : public ::testing::Test {
protected:
    // Initialising is asynchronous and is waited for, so that it cannot run on behind the profile
    // and the records that a test seeds next.
    void SetUp() override {
        await(state.initialise());
        StateSeed::setProfile(state, "Ana Bell", "ana@example.com");
    }
    // All four lists are loaded on each call, so an argument left out empties that list: seeding
    // again with no sessions gives a free day. The assistant's context is not part of the seed,
    // and a test that needs a clean focus sets it itself.
    void seed(const QList<JobItem>& jobs, const QList<ScheduleBlock>& sessions = {},
              const QList<TeamSpace>& teams = {}, const QList<JobTemplate>& templates = {}) {
        StateSeed::load(state, {{"jobs", seedRecords(jobs)},
                                {"sessions", seedRecords(sessions)},
                                {"teams", seedRecords(teams)},
                                {"templates", seedRecords(templates)}});
    }
    // One offline turn as the assistant turn runs it: the reply, then the text joins the
    // recent phrases and the focus is copied.
    QString ask(const QString& text) {
        // The reply has to come first, since it may change the context. The phrase is then added
        // to the context it left, and the Job and session ids are copied from that same context
        // for the next message to refer to.
        AssistantState& assistant = state.assistantState();
        const QString reply = await(assistant.assistantReply(text));
        assistant.setAssistantContext(assistant.assistantContext().remember(text));
        assistant.setAssistantJobId(assistant.assistantContext().jobId);
        assistant.setAssistantSessionId(assistant.assistantContext().sessionId);
        return reply;
    }
    QString ask(const char* text) { return ask(q(text)); }
    // Titles keep the order of the list, so comparing them checks a Job's place as well as its
    // presence.
    QStringList jobTitles() const {
        QStringList titles;
        for (const JobItem& j : state.jobs()) titles << j.title;
        return titles;
    }
    // The pointer leads into the state's list and holds only until the Jobs change; look the Job
    // up again after a turn, or copy it.
    const JobItem* find(const QString& id) const {
        for (const JobItem& j : state.jobs())
            if (j.id == id) return &j;
        return nullptr;
    }
    PellivaneState state;
};

TEST_F(OfflineDialogueTest, CreateUndoRedoUndoToggles) {
    seed({job("j1", "Audit")});
    // The price is split off from the title, the title is put in capitals, and the new Job goes to
    // the front of the list.
    EXPECT_EQ(
        ask("add a job called boiler service priced \u00a3450"),
        q("Plan updated\nCreated \u201CBoiler Service\u201D in Jobs at \u00a3450. It is ready to begin."));
    ASSERT_EQ(jobTitles(), QStringList({"Boiler Service", "Audit"}));
    EXPECT_EQ(state.jobs().first().price, 450.0);
    // Undoing a creation takes the Job away; the reply uses the same “restored” wording as for
    // other changes.
    EXPECT_EQ(ask("undo that"), q("Undone \u2014 the Job \u201CBoiler Service\u201D has been restored."));
    EXPECT_EQ(jobTitles(), QStringList({"Audit"}));
    // Redoing the change makes it undoable again, which is why the next undo succeeds.
    EXPECT_EQ(ask("redo"), q("Redone \u2014 the Job \u201CBoiler Service\u201D."));
    EXPECT_EQ(jobTitles(), QStringList({"Boiler Service", "Audit"}));
    EXPECT_EQ(ask("undo"), q("Undone \u2014 the Job \u201CBoiler Service\u201D has been restored."));
    EXPECT_EQ(jobTitles(), QStringList({"Audit"}));
    // The change has already been taken back, and there is no older one behind it to step to.
    EXPECT_EQ(ask("undo"), q("There isn\u2019t a recent assistant change to undo."));
}

TEST_F(OfflineDialogueTest, TwoChangesThenTwoUndosKeepTheFirstAndUndoLeavesOtherEditsAlone) {
    seed({job("j1", "Audit"), job("j2", "Survey")});
    ask("set the price of audit to \u00a399.5");
    // There is room for one change, so this one takes the place of the Audit price as what undo
    // would revert.
    EXPECT_EQ(ask("set the price of survey to 20"),
              q("Plan updated\nUpdated \u201CSurvey\u201D \u2014 its price is now \u00a320."));
    // An edit on the Jobs screen after the assistant's change.
    state.jobsState().operations().saveJob(
        find("j1")->copyWith({.description = QStringLiteral("from the screen")}));
    // Undo goes back to the Survey price alone: the screen's edit of Audit came later but is not
    // an assistant change.
    EXPECT_EQ(ask("undo"), q("Undone \u2014 the price of \u201CSurvey\u201D has been restored."));
    EXPECT_EQ(ask("undo"), q("There isn\u2019t a recent assistant change to undo."));
    // Survey was seeded without a price, so undo must leave it with none, not with zero.
    EXPECT_FALSE(find("j2")->price);
    EXPECT_EQ(find("j1")->price, 99.5);
    EXPECT_EQ(find("j1")->description, u"from the screen");
}

TEST_F(OfflineDialogueTest, UndoingADeletionBringsTheJobBackWithoutARecoveryCopy) {
    seed({job("j1", "Audit"), job("j2", "Survey")});
    EXPECT_EQ(ask("delete the survey job"),
              q("Plan updated\nDeleted \u201CSurvey\u201D. You can undo this change."));
    EXPECT_EQ(jobTitles(), QStringList({"Audit"}));
    auto vault = state.storage().recoveryRepository();
    // A deletion by the assistant puts one copy in the recovery store. Undo must take that copy
    // away when the Job returns, or the same Job would exist twice; redo puts it back.
    EXPECT_EQ(await(vault->listAndPrune()).size(), 1);
    ask("undo");
    // Survey comes back in its old second place, not at the front where new Jobs go.
    EXPECT_EQ(jobTitles(), QStringList({"Audit", "Survey"}));
    EXPECT_TRUE(await(vault->listAndPrune()).isEmpty());
    ask("redo");
    EXPECT_EQ(jobTitles(), QStringList({"Audit"}));
    EXPECT_EQ(await(vault->listAndPrune()).size(), 1);
}

TEST_F(OfflineDialogueTest, UndoAndRedoPutTheJobBackAsItWasAndAnnounceOnlyThatJob) {
    seed({job("j1", "Audit"), job("j2", "Survey"), job("j3", "Boiler")});
    // This is a copy, not a pointer, because the rename replaces what the lookup points to. Survey
    // sits between two others, so a Job put back at either end would show.
    const JobItem survey = *find("j2");
    ask("rename the survey to site survey");
    ASSERT_EQ(find("j2")->title, u"Site Survey");
    QStringList told;
    // Connected after the rename, so the list records just the undo and the redo.
    QObject::connect(&state, &PellivaneState::areasChanged, [&](Change::Areas areas) {
        if (!areas.testFlag(Change::Jobs)) return;
        // Null stands for a change that names no particular Jobs. It is written down as “every
        // job”, which would fail the comparison at the end.
        const QStringList* ids = state.changedJobIds();
        told << (ids ? ids->join(u',') : QStringLiteral("every job"));
    });
    ask("undo");
    // Not stamped anew: the very version the change replaced, in its place.
    EXPECT_EQ(*find("j2"), survey);
    EXPECT_EQ(jobTitles(), QStringList({"Audit", "Survey", "Boiler"}));
    ask("redo");
    EXPECT_EQ(jobTitles(), QStringList({"Audit", "Site Survey", "Boiler"}));
    EXPECT_EQ(told, QStringList({"j2", "j2"}));
}

TEST_F(OfflineDialogueTest, APendingRequestContinuesByItsStoredIntentAndAnUnknownNameAsBefore) {
    const QString edit =
        q("Open Jobs and select \u201CSurvey\u201D. You can edit its description, price, templates and "
          "document "
          "there, or tell me the exact change.");
    // Each answer is a bare name, and the waiting fields decide what happens to it. Intent names
    // must match in case as well: “Schedule_Delete” leads to the question about a new time, while
    // “schedule_delete” removes the block.
    const struct {
        const char* missing;
        std::optional<const char*> pendingIntent;
        const char* answer;
        QString reply;
    } cases[] = {
        {"job", "job_price_update", "Survey", q("What price should I set for \u201CSurvey\u201D?")},
        // A name no intent has, or none at all: the Job is edited, as for any other intent.
        {"job", "create_job", "Survey", edit},
        {"job", std::nullopt, "Survey", edit},
        // The same for a block: it is moved.
        {"schedule block", "Schedule_Delete", "Review",
         q("Tell me the new day or time for \u201CReview\u201D.")},
        {"schedule block", "schedule_delete", "Review",
         q("Plan updated\nRemoved \u201CReview\u201D from your schedule. You can undo this.")},
    };
    for (const auto& c : cases) {
        // Seeded again for each case, because the last one removes the block and no case should
        // see another's changes.
        seed({job("j1", "Survey")}, {block("s1", "Review", todayAt(10), 600, 30)});
        // A new context per case drops the focus and phrases of the previous one. The intent is
        // set only where the case has one, so the case without it tests a truly absent value.
        LocalAssistantContext pending;
        pending.pendingMissing = q(c.missing);
        if (c.pendingIntent) pending.pendingIntent = q(*c.pendingIntent);
        pending.pendingSource = QStringLiteral("earlier request");
        state.assistantState().setAssistantContext(pending);
        // The reply may leave a question of its own waiting, as the one about the price does, so
        // the check that follows looks for a different value rather than an empty one.
        EXPECT_EQ(ask(c.answer), c.reply) << c.pendingIntent.value_or("(none)");
        // Taken up: the question it answered is no longer waiting.
        EXPECT_NE(state.assistantState().assistantContext().pendingMissing, pending.pendingMissing);
    }
}

TEST_F(OfflineDialogueTest, TheSameQuestionThreeTimesGetsQuestionHintAndFinalHint) {
    seed({job("j1", "Audit"), job("j2", "Survey")});
    const QString hint =
        q("Choose one of \u201CAudit\u201D, \u201CSurvey\u201D. I\u2019ll ask for the amount next if it "
          "is still missing.");
    // Neither the Job nor the amount is given, and the Job is asked for first.
    EXPECT_EQ(ask("set the price"), q("Which Job needs its price changed?"));
    // Asking again with the same words moves on to a hint that lists the Jobs to choose from; the
    // third time adds advice on splitting the answer over two messages.
    EXPECT_EQ(ask("set the price"), hint);
    EXPECT_EQ(ask("set the price"),
              hint + q(" You can send the item name first, then the new detail in a second message."));
    // The answer continues the request, which then asks for the amount of that Job.
    EXPECT_EQ(ask("Survey"), q("What price should I set for \u201CSurvey\u201D?"));
    // A bare amount is enough here, because the waiting request already holds both the intent and
    // the Job.
    EXPECT_EQ(ask("\u00a3450"),
              q("Plan updated\nUpdated \u201CSurvey\u201D \u2014 its price is now \u00a3450."));
    EXPECT_EQ(find("j2")->price, 450.0);
}

TEST_F(OfflineDialogueTest, APendingTitleIsContinuedAndOtherRequestsLeaveItWaiting) {
    seed({});
    EXPECT_EQ(ask("add a job"), q("What should I call the new Job?"));
    // A complete request is answered on its own and is not taken as the title that is still
    // awaited.
    EXPECT_EQ(ask("show my jobs"), q("You have no open Jobs."));
    // This text asks for nothing by itself, so it becomes the title of the Job requested two
    // messages earlier.
    EXPECT_EQ(ask("Fire door check"),
              q("Plan updated\nCreated \u201CFire Door Check\u201D in Jobs. It is ready to begin."));
    EXPECT_EQ(ask("show my jobs"), q("You have 1 open Jobs:\n\u2022 Fire Door Check \u2014 Ready"));
}

TEST_F(OfflineDialogueTest, DoItReplaysOnlyARequestThatIsStillWaiting) {
    seed({job("j1", "Audit"), job("j2", "Survey")});
    ask("add a job called ladder check");
    // The creation was finished in one turn and nothing is waiting, so “do it” must not run it a
    // second time. The count stays at three: the two seeded Jobs and the new one.
    EXPECT_EQ(ask("do it"), q("I\u2019m ready, but I need the change you want me to make."));
    EXPECT_EQ(state.jobs().size(), 3);
}

TEST_F(OfflineDialogueTest, MemoriesKeepTwentyFactsWithoutRepeats) {
    seed({});
    // The full stop is dropped before the fact is stored, so the same sentence without it counts
    // as a repeat.
    EXPECT_EQ(ask("remember that I prefer mornings."),
              q("Plan updated\nI\u2019ll remember that I prefer mornings on this device."));
    ask("remember that I prefer mornings");
    EXPECT_EQ(state.assistantState().assistantMemories(), QStringList({"I prefer mornings"}));
    // With the fact already held this makes 21, one over the limit. The oldest is dropped, leaving
    // fact number 1 at the front and fact number 20 at the end.
    for (int i = 1; i <= 20; ++i) ask(QStringLiteral("remember fact number %1").arg(i));
    ASSERT_EQ(state.assistantState().assistantMemories().size(), 20);
    EXPECT_EQ(state.assistantState().assistantMemories().first(), u"fact number 1");
    EXPECT_EQ(state.assistantState().assistantMemories().last(), u"fact number 20");
    // Three characters are no fact: the message goes to the fallback.
    const QString reply = ask("remember abc");
    EXPECT_FALSE(reply.startsWith(u"Plan updated"));
    EXPECT_EQ(state.assistantState().assistantMemories().size(), 20);
}

TEST_F(OfflineDialogueTest, AgendaFreeTimeAndWorkloadReadTodaysBlocks) {
    const QString today = label(QDate::currentDate());
    // The block starts at 480 minutes, which is 8:00, and 90 minutes later is 570, or 9:30.
    seed({job("j1", "Audit")}, {block("s1", "Standup", todayAt(8), 480, 90, QStringLiteral("Room 1"))});
    EXPECT_EQ(ask("what's on today"),
              q("On ") + today +
                  q(", you have 1 block:\n\u2022 8:00 AM\u20139:30 AM \u2014 Standup \u00B7 Room 1"));
    EXPECT_EQ(
        ask("how busy am i today"),
        today + q(" has 1 blocks totalling 90m. \u201CAudit\u201D is the first open Job I\u2019d consider."));

    // The day is searched from 9:00 to 17:00. Standup ends at 570 and Review starts at 600, which
    // leaves 30 minutes and is listed. Review ends at 660 and the visit starts at 689, which
    // leaves 29 and is not. The visit ends at 990, or 4:30 PM, which leaves the last 30 minutes.
    seed({}, {block("s1", "Standup", todayAt(8), 480, 90), block("s2", "Review", todayAt(10), 600, 60),
              block("s3", "Site visit", todayAt(11), 689, 301)});
    EXPECT_EQ(ask("when am i free today"),
              q("Your open windows on ") + today + q(" are 9:30 AM\u201310:00 AM, 4:30 PM\u201317:00."));
    // With no blocks the whole search window is one opening.
    seed({}, {});
    EXPECT_EQ(ask("when am i free today"),
              q("Your open windows on ") + today + q(" are 9:00 AM\u201317:00."));
}

TEST_F(OfflineDialogueTest, ABookingWithOnlyATitleTakesTheDefaults) {
    seed({});
    // The reply repeats the title as it was typed, while the stored block has it in capitals. The
    // day, time, length and place are all filled in.
    EXPECT_EQ(ask("book a meeting called site review"),
              q("Plan updated\nScheduled \u201Csite review\u201D on ") + label(QDate::currentDate()) +
                  q(" at 9:00 AM for 60m in Online."));
    ASSERT_EQ(state.sessions().size(), 1);
    const ScheduleBlock& b = state.sessions().first();
    EXPECT_EQ(b.title, u"Site Review");
    // 540 minutes after midnight is 9:00.
    EXPECT_EQ(b.startMinutes, 540);
    EXPECT_EQ(b.durationMinutes, 60);
    EXPECT_EQ(b.location, u"Online");
    EXPECT_EQ(b.type, u"Meeting");
    EXPECT_EQ(b.visibility, u"private");
    EXPECT_EQ(b.date.toLocal().fields().day, QDate::currentDate().day());

    // A time in the afternoon is read as that time, and a time that is not on the clock is
    // asked for again.
    ask("book a meeting called walk round at 3pm this afternoon");
    EXPECT_EQ(state.sessions().size(), 2);
    // 3pm is 15 times 60, or 900 minutes. The words “this afternoon” after it must neither shift
    // the time nor end up in the title. The block is searched for, so its place in the list does
    // not matter.
    EXPECT_TRUE(std::any_of(state.sessions().cbegin(), state.sessions().cend(), [](const ScheduleBlock& s) {
        return s.title == u"Walk Round" && s.startMinutes == 900;
    }));
    // An impossible hour does not fall back to the default of 9:00, and nothing is booked until a
    // real time is sent.
    EXPECT_EQ(ask("book a meeting called late one at 99 pm"),
              q("What time should \u201Clate one\u201D start? Send a time on the clock, such as 3pm."));
    EXPECT_EQ(state.sessions().size(), 2);
    // Friday alone would be a usable day, but the bad time stops the whole move.
    EXPECT_EQ(ask("move site review to friday at 99 pm"),
              q("Tell me the new day or time for \u201CSite Review\u201D."));
}

TEST_F(OfflineDialogueTest, RepeatsStepCalendarDays) {
    seed({});
    // “Every day” is not open-ended: it makes five separate blocks, starting today.
    EXPECT_EQ(ask("schedule a daily check called toolbox talk every day at 8am"),
              q("Plan updated\nScheduled \u201Ctoolbox talk\u201D for the next five days on ") +
                  label(QDate::currentDate()) + q(" at 8:00 AM for 60m in Online."));
    ASSERT_EQ(state.sessions().size(), 5);
    // Expected dates advance by calendar day, so a change of clocks or the end of a month does not
    // upset them. The loop relies on the blocks being listed in date order.
    QDate expected = QDate::currentDate();
    for (const ScheduleBlock& s : state.sessions()) {
        const auto f = s.date.toLocal().fields();
        EXPECT_EQ(QDate(f.year, f.month, f.day), expected);
        expected = expected.addDays(1);
    }
    // The five blocks were one request, so a single undo removes them together.
    ask("undo");
    EXPECT_TRUE(state.sessions().isEmpty());
}

TEST_F(OfflineDialogueTest, RelationshipAnswers) {
    TeamSpace north;
    north.id = QStringLiteral("t1");
    north.name = QStringLiteral("North Site");
    north.members = {member("m1", "Sam Lee")};
    // A team Job lives in its team's own list and names the person by display name in claimedBy,
    // which has to match the member for the answers below.
    JobItem boiler = job("tj1", "Boiler service", QStringLiteral("team"));
    boiler.claimedBy = QStringLiteral("Sam Lee");
    boiler.teamId = north.id;
    // The list takes a copy, so the Job must be filled in completely before this line.
    north.jobs = {boiler};
    TeamSpace south;
    south.id = QStringLiteral("t2");
    south.name = QStringLiteral("South Yard");
    seed({job("j1", "Audit"), job("j2", "Survey")}, {}, {north, south});

    // “Boiler” is enough to find “Boiler service”, although both personal Jobs are also searched.
    EXPECT_EQ(ask("who is on the boiler job"),
              q("Sam Lee is assigned to \u201CBoiler service\u201D in North Site."));
    EXPECT_EQ(ask("which teams is sam lee in"), q("Sam Lee is in 1 team: North Site (Member, Available)."));
    // An answer about one team moves the focus to it, so later messages can build on that team.
    EXPECT_EQ(state.assistantState().assistantContext().teamId, u"t1");
    EXPECT_EQ(ask("what jobs is sam lee assigned to"),
              q("Sam Lee is assigned to 1 Team Job: Boiler service in North Site."));

    // A personal Job is linked to no team, whatever team the turn fell back on.
    PellivaneState& s = state;
    // Clears the focus on the North Site team that the questions above left behind.
    s.assistantState().setAssistantContext(LocalAssistantContext());
    // South Yard is now the sole team, so a fallback would land on it; the answer must still not
    // claim it for the Job.
    seed({job("j1", "Audit")}, {}, {south});
    EXPECT_EQ(ask("which team is the audit job in"),
              q("\u201CAudit\u201D is not linked to a team workspace I can see."));
}

TEST_F(OfflineDialogueTest, ARenameUsesTheNamedItem) {
    const RecordTime today = todayAt(9);
    seed({job("j1", "Audit")}, {block("s1", "Standup", today, 540, 15)});
    // The Standup block is named in the message, so it is renamed and the Job in the same
    // workspace keeps its title.
    EXPECT_EQ(ask("rename the standup to daily sync"),
              q("Plan updated\nRenamed the schedule block to \u201CDaily Sync\u201D."));
    EXPECT_EQ(state.sessions().first().title, u"Daily Sync");
    EXPECT_EQ(state.jobs().first().title, u"Audit");
    // With no name in the message “it” means the Job, even though the block was renamed one turn
    // before.
    EXPECT_EQ(ask("rename it to site audit"), q("Plan updated\nRenamed the Job to \u201CSite Audit\u201D."));
}

TEST_F(OfflineDialogueTest, WhatOthersOwnIsRefused) {
    // One Job the user sent to someone else and one received from someone else; what may be
    // changed differs between the two.
    JobItem sent = job("j1", "Handover pack", QStringLiteral("sent"));
    JobItem received = job("j2", "Roof survey", QStringLiteral("received"));
    seed({sent, received});
    const QString viewOnly =
        q("I could not make that change because outgoing Jobs are view only after they have been "
          "sent. Nothing was changed.");
    EXPECT_EQ(ask("set the description of handover pack to new words"), viewOnly);
    EXPECT_EQ(ask("rename handover pack to something"), viewOnly);
    // Progress on a sent Job has its own refusal, separate from the one for editing its details.
    EXPECT_EQ(ask("complete the handover pack job"),
              q("Only the person doing \u201CHandover pack\u201D can change its progress."));
    // A received Job can be completed by the user but not deleted here, since it belongs to its
    // sender.
    EXPECT_EQ(ask("delete the roof survey job"),
              q("Delete \u201CRoof survey\u201D from its owning person or team workspace instead."));
    // A received Job is completed through the Jobs' own operation, which asks its sender to
    // approve.
    EXPECT_EQ(ask("complete the roof survey job"), q("Plan updated\nCompleted \u201CRoof survey\u201D."));
    // The Job is archived straight away while its approval is still pending, and the step is
    // written to its audit trail.
    EXPECT_EQ(find("j2")->status, u"archived");
    EXPECT_EQ(find("j2")->approvalStatus, u"pending");
    EXPECT_FALSE(find("j2")->auditTrail.isEmpty());
    // The seeded Job had no description, so an empty one shows that the refused edit wrote
    // nothing.
    EXPECT_EQ(find("j1")->description, QString());
}

TEST_F(OfflineDialogueTest, ATemplateIsAttachedOnlyWhenOneIsAskedFor) {
    JobTemplate fire;
    fire.id = QStringLiteral("tpl-fire");
    fire.name = QStringLiteral("Fire door");
    seed({}, {}, {}, {fire});
    // The title contains the whole name of the template, yet that alone must not attach it.
    ask("add a job called fire door check");
    EXPECT_TRUE(state.jobs().first().templateIds.isEmpty());
    EXPECT_EQ(ask("add a job called door survey using the fire door template"),
              q("Plan updated\nCreated \u201CDoor Survey\u201D in Jobs with the \u201CFire door\u201D "
                "template. It is "
                "ready to begin."));
    // The Job stores the template's id, not its name, and the new Job is again first in the list.
    EXPECT_EQ(state.jobs().first().templateIds, QList<QString>({"tpl-fire"}));
    // Attaching the same template again is refused with a reply of its own, so the id is not added
    // twice.
    EXPECT_EQ(ask("attach the fire door template to door survey"),
              q("\u201CFire door\u201D is already attached to \u201CDoor Survey\u201D."));
}

}  // namespace

TEST_F(OfflineDialogueTest, TheBestMatchAcrossPersonalAndTeamJobsIsAnswered) {
    const struct {
        const char* personal;
        const char* teamJob;
        const char* question;
        const char* answer;
        // Most cases need just a plain second Job. The last one replaces it with a title that
        // shares “Fire door” with the first.
        const char* otherPersonal = "Survey";
    } cases[] = {
        // The personal Job is named more closely than the team Job that shares one word.
        {"Fire door follow-up bay 3", "Fire alarm panel test", "who is on the fire door follow-up job",
         "Ola Park is assigned to \u201CFire door follow-up bay 3\u201D."},
        {"Fire door follow-up bay 3", "Fire alarm panel test", "which team is the fire door follow-up job in",
         "\u201CFire door follow-up bay 3\u201D is not linked to a team workspace I can see."},
        // The team Job named more closely wins over a personal Job that shares one word.
        {"Fire alarm panel test", "Fire door follow-up bay 3", "who is on the fire door follow-up job",
         "Sam Lee is assigned to \u201CFire door follow-up bay 3\u201D in North Site."},
        // A team Job the message names still replaces a personal Job it does not name.
        {"Audit", "Boiler service", "who is on the boiler job",
         "Sam Lee is assigned to \u201CBoiler service\u201D in North Site."},
        // Two personal Jobs named alike leave the one in focus; a team Job that shares one word
        // with the message does not take its place.
        {"Fire door follow-up bay 3", "Fire alarm panel test", "who is on the fire door follow-up job",
         "Ola Park is assigned to \u201CFire door follow-up bay 3\u201D.", "Fire door seal replacement"},
    };
    for (const auto& c : cases) {
        TeamSpace north;
        north.id = QStringLiteral("t1");
        north.name = QStringLiteral("North Site");
        north.members = {member("m1", "Sam Lee")};
        // The same person holds the team Job in every case and another holds the personal one, so
        // the name in the reply shows which Job was chosen.
        JobItem shared = job("tj1", q(c.teamJob), QStringLiteral("team"));
        shared.claimedBy = QStringLiteral("Sam Lee");
        shared.teamId = north.id;
        north.jobs = {shared};
        JobItem own = job("j1", q(c.personal), QStringLiteral("sent"));
        own.assigneeNames = {QStringLiteral("Ola Park")};
        // The personal Job is put in focus before the question, so each case also tests whether
        // the team Job rightly displaces it or is kept from doing so.
        LocalAssistantContext focus;
        focus.jobId = own.id;
        state.assistantState().setAssistantContext(focus);
        // The previous round's question copied its Job id here; clearing it keeps one case from
        // steering the next.
        state.assistantState().setAssistantJobId(std::nullopt);
        seed({own, job("j2", q(c.otherPersonal))}, {}, {north});
        EXPECT_EQ(ask(c.question), q(c.answer)) << c.question << " / " << c.personal;
    }
}

// One whole turn as the page sends it, offline; its reply message.
class OfflineTurnTest : public OfflineDialogueTest {
protected:
    // The base set-up has to run first, as it initialises the state that holds the preference.
    // Choosing “offline” keeps the turn with the dialogue on this device.
    void SetUp() override {
        OfflineDialogueTest::SetUp();
        state.assistantState().updateAssistantPreference(QStringLiteral("offline"));
    }
    // The observer is static and would outlive the test, while the one set below refers to a local
    // variable of its test; it is cleared so that no later turn calls it.
    void TearDown() override { AssistantState::setReplyWorkObserver({}); }
    // The last message is the reply only when the turn ran to its end. A dropped turn leaves the
    // user's question last, so the test for that sends its message directly.
    AssistantChatMessage turn(const char* text) {
        await(state.assistantState().sendAssistant(q(text)));
        return state.assistantState().assistantMessages().last();
    }
};

TEST_F(OfflineTurnTest, ARepliesRecordsAreMatchedOffTheWindowThreadAndDroppedForAnotherWorkspace) {
    seed({job("j1", "Audit"), job("j2", "Survey")});
    // Atomic because the worker writes it while the test's own thread reads it.
    std::atomic<QThread*> matchedOn = nullptr;
    AssistantState::setReplyWorkObserver([&] { matchedOn = QThread::currentThread(); });
    const AssistantChatMessage reply = turn("who is on the audit job");
    EXPECT_EQ(reply.role, u"assistant");
    EXPECT_EQ(reply.body, q("Nobody is assigned to \u201CAudit\u201D yet."));
    // Null would mean the observer was never called, and the comparison of threads below would
    // then pass without showing anything.
    ASSERT_NE(matchedOn.load(), nullptr);
    EXPECT_NE(matchedOn.load(), state.thread());

    // The turn waits for the worker; the workspace changes meanwhile, so its answer is dropped:
    // the question stays and no reply joins it.
    const qsizetype before = state.assistantState().assistantMessages().size();
    // Started without waiting, so the workspace can change while the answer is being worked out.
    // It still has to be awaited afterwards to let the turn finish.
    auto running = state.assistantState().sendAssistant(q("who is on the survey job"));
    EXPECT_TRUE(state.assistantState().assistantBusy());
    // A newer generation makes the running turn's answer out of date, as a change of workspace
    // would.
    StateSeed::raiseGeneration(state);
    await(std::move(running));
    const QList<AssistantChatMessage>& messages = state.assistantState().assistantMessages();
    // One message more than before: the question alone. A reply that slipped through would make it
    // two.
    ASSERT_EQ(messages.size(), before + 1);
    EXPECT_EQ(messages.last().role, u"user");
    // A dropped turn must still clear the busy mark, or the assistant would appear to be working
    // for good.
    EXPECT_FALSE(state.assistantState().assistantBusy());
}

TEST_F(OfflineTurnTest, ActivityRecordsNameWhatTheTurnCreatedUpdatedOrDeleted) {
    const RecordTime today = todayAt(9);
    seed({job("j1", "Audit"), job("j2", "Survey")}, {block("s1", "Standup", today, 540, 15)});
    // Records are compared as JSON text, so the keys, their order and the absence of extra ones
    // are all checked.
    const auto records = [](const AssistantChatMessage& m) {
        QStringList out;
        for (const boost::json::object& r : m.activityRecords)
            out << QString::fromStdString(boost::json::serialize(r));
        return out;
    };
    // A question changes nothing and names nothing.
    const AssistantChatMessage asked = turn("what's on today");
    EXPECT_TRUE(asked.activityRecords.isEmpty());
    EXPECT_TRUE(asked.reviewData.empty());

    const AssistantChatMessage created = turn("add a job called boiler service");
    // The id is generated, so it is read from the new Job at the front of the list before the
    // expected record is built.
    const QString id = state.jobs().first().id;
    EXPECT_EQ(records(created), QStringList{R"({"kind":"job","id":")" + id +
                                            R"(","title":"Boiler Service","change":"Created"})"});
    EXPECT_EQ(created.reviewData.at("id"), boost::json::value(id.toStdString()));
    EXPECT_EQ(state.assistantState().assistantActionName(), std::optional<QString>("create_job"));

    // The record names the Job by title and id but not the field that changed.
    EXPECT_EQ(records(turn("set the price of survey to 20")),
              QStringList{R"({"kind":"job","id":"j2","title":"Survey","change":"Updated"})"});
    // The record carries the title after the rename, so it matches what the schedule now shows.
    EXPECT_EQ(records(turn("rename the standup to daily sync")),
              QStringList{R"({"kind":"schedule","id":"s1","title":"Daily Sync","change":"Updated"})"});
    // The Job is gone by the time the record is read, so its id and title must have been kept from
    // before the deletion.
    EXPECT_EQ(records(turn("delete the audit job")),
              QStringList{R"({"kind":"job","id":"j1","title":"Audit","change":"Deleted"})"});
}
