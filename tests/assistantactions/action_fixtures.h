/*
 * Builds records with fixed ids and loads them into a fresh state before each test, so a test can
 * name a job, field or member directly in an action's JSON arguments. A typical test runs an
 * action, compares the returned answer with one of the expected sentences built here, and then
 * inspects the stored records. The ids must agree across the builders, since jobs, their form, the
 * team and its members refer to one another by id or email.
 */
#pragma once

// A small workspace for the assistant's changes: own, sent and received jobs, a form with a
// follow-up, a dropdown and a table, one schedule entry and a local team with an available and
// an invited member. `run` hands an action to the executor as the turn does.

#include "assistant/assistant_state.h"
#include "records/models.h"
#include "state/app_state.h"
#include "support/coro.h"
#include "support/state_seed.h"

#include <gtest/gtest.h>

#include <boost/json/parse.hpp>

// Lives in the global namespace beside QString so that GoogleTest's lookup finds it and prints
// readable text on a failure.
inline void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }

namespace assistant_actions_test {

// Unlike the two refusals below, this answer does not claim that nothing was changed.
inline const QString kGeneralFailure =
    QStringLiteral("Brelt did not confirm the change, so I will not say it succeeded.");

// The reason is placed mid-sentence, so pass it without a capital or a full stop.
inline QString rejected(const QString& reason) {
    return QStringLiteral("I could not make that change because ") + reason +
           QStringLiteral(". Nothing was changed.");
}

// The answer when an operation the change went through refused it with its own sentence.
inline QString refusedWith(const QString& sentence) {
    // The sentence is inserted as given and must bring its own closing punctuation.
    return QStringLiteral("I could not make that change. ") + sentence +
           QStringLiteral(" Nothing was changed.");
}

// The arguments must be a JSON object; other text throws here, before the action is run.
inline PellivaneAiAction action(const QString& name, const char* arguments = "{}") {
    PellivaneAiAction made;
    made.name = name;
    made.arguments = boost::json::parse(arguments).as_object();
    return made;
}

inline JobTemplateField field(const QString& id, const QString& label, const QString& type) {
    JobTemplateField f;
    f.id = id;
    f.label = label;
    f.type = type;
    return f;
}

inline JobTemplate inspectionTemplate() {
    JobTemplateField check = field("f-check", "Guard fitted", "checkbox");
    // The follow-up hangs under the answer "Yes". It has to be added before the section is filled
    // below, because the field is copied there.
    check.followUps.append({"Yes", {field("f-follow", "Guard type", "text")}});
    JobTemplateField grade = field("f-grade", "Grade", "dropdown");
    grade.options = {"A", "B"};
    JobTemplateField ladders = field("f-ladders", "Ladders", "table");
    ladders.columns = {"Ladder", "State"};
    ladders.rowCount = 2;
    JobTemplateSection main;
    main.id = "sec-main";
    main.title = "Checks";
    main.fields = {check, grade, ladders, field("f-note", "Note", "text")};
    JobTemplate t;
    t.id = "tpl-inspect";
    t.name = "Site inspection";
    t.category = "Safety";
    t.sections = {main};
    return t;
}

// Both times are the same fixed past date, so a later updatedAt shows that a change touched the
// job.
inline JobItem job(const QString& id, const QString& title, const QString& origin = "self") {
    JobItem j;
    j.id = id;
    j.title = title;
    j.status = "ready";
    j.origin = origin;
    j.createdAt = RecordTime::fromLocal(2025, 1, 2);
    j.updatedAt = j.createdAt;
    return j;
}

inline TeamMember member(const QString& id, const QString& name, const QString& email, const QString& role,
                         const QString& status = "Available") {
    TeamMember m;
    m.id = id;
    m.name = name;
    m.email = email;
    m.role = role;
    m.status = status;
    return m;
}

class ActionTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Comes first because the profile's email, read next, marks which records belong to the
        // person.
        brelt::test::await(state.initialise());
        const QString me = state.profile().email;
        JobItem own = job("job-own", "Boiler check");
        own.createdByEmail = me;
        JobItem withForm = job("job-form", "Scaffold audit");
        withForm.templateIds = {"tpl-inspect"};
        // The job carries its own copy of the form as well as the template's id; the same template
        // is also loaded as a record of its own.
        withForm.templateSnapshots = {inspectionTemplate()};
        withForm.createdByEmail = me;
        JobItem sent = job("job-sent", "Sent survey", "sent");
        JobItem received = job("job-received", "Received survey", "received");
        TeamSpace team;
        team.id = "team-local";
        team.name = "Site crew";
        team.ownerEmail = me;
        // The first member repeats the profile's email, matching ownerEmail, so the person is the
        // team's owner. Ben is still only invited, which gives tests a member who has not joined.
        team.members = {member("member-me", state.profile().displayLabel(), me, "Owner"),
                        member("member-ann", "Ann Day", "ann@example.com", "Member"),
                        member("member-ben", "Ben Fox", "ben@example.com", "Member", "Invited")};
        JobItem teamJob = job("job-team", "Crane lift", "team");
        teamJob.teamId = team.id;
        teamJob.teamName = team.name;
        teamJob.assigneeEmails = {"ann@example.com"};
        teamJob.assigneeNames = {"Ann Day"};
        // The team job is held inside the team and not in the "jobs" list below, which is why
        // findJob searches both places.
        team.jobs = {teamJob};
        ScheduleBlock entry;
        entry.id = "s-1";
        entry.title = "Toolbox talk";
        entry.date = RecordTime::fromLocal(2025, 3, 5);
        // Minutes since midnight: 540 is 09:00, so with 30 minutes the entry ends at 09:30.
        entry.startMinutes = 540;
        entry.durationMinutes = 30;
        entry.location = "Yard";
        StateSeed::load(state, {{"jobs", seedRecords(QList{own, withForm, sent, received})},
                                {"templates", seedRecords(QList{inspectionTemplate()})},
                                {"sessions", seedRecords(QList{entry})},
                                {"teams", seedRecords(QList{team})}});
    }

    QString run(const PellivaneAiAction& given) {
        // Waits for the coroutine to finish and returns the answer, so the state can be inspected
        // straight afterwards.
        return brelt::test::await(state.assistantState().executeAssistantAiAction(given));
    }
    QString run(const QString& name, const char* arguments) { return run(action(name, arguments)); }

    // Looks through the person's own jobs first, then each team's, and gives null when the id is
    // absent. The pointer refers to a stored record, so look the job up again after a change.
    const JobItem* findJob(const QString& id) const {
        for (const JobItem& j : state.jobs())
            if (j.id == id) return &j;
        for (const TeamSpace& t : state.teams())
            for (const JobItem& j : t.jobs)
                if (j.id == id) return &j;
        return nullptr;
    }
    // Needs at least one team in the state, because first() must not be called on an empty list.
    const TeamSpace& team() const { return state.teams().first(); }
    // Comparing this text before and after a run shows whether a refused action altered the
    // records.
    std::string workspace() const { return StateSeed::snapshotText(state); }

    PellivaneState state;
};

}  // namespace assistant_actions_test
