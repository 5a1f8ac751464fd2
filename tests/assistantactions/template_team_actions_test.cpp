// The assistant's changes to form templates, teams and messages on this device, run through the
// executor; the same changes against the online service are in people_online_test.cpp.

#include "action_fixtures.h"

using namespace assistant_actions_test;

namespace {

using TemplateActions = ActionTest;

// Runs assistant actions by name with JSON arguments, compares the returned sentence exactly, then
// reads the app state to confirm what changed or stayed. Steps inside a test build on one another:
// later calls use names, ids and deletions left by earlier ones, so their order matters. Templates
// are looked up again by name after a change, because the lookup returns a pointer into a list
// that the next action may alter.
const JobTemplate* findTemplate(const PellivaneState& state, const QString& name) {
    for (const JobTemplate& t : state.templates())
        if (t.name == name) return &t;
    return nullptr;
}

TEST_F(TemplateActions, CreateUpdateDuplicateCategoriseAndDelete) {
    // The name arrives with outer spaces and is stored trimmed. The empty “After” section still
    // counts as a section, and a table counts as one field whatever its columns, which gives 2
    // sections and 2 fields.
    EXPECT_EQ(
        run("create_template", R"({"name":" Permit to work ","category":"Permits","description":"Hot work",
        "sections":[{"title":"Before","fields":[{"label":"Area clear","type":"checkbox","required":true},
                                                 {"label":"Extinguishers","type":"table","columns":["Type","Checked"]}]},
                    {"title":"After","fields":[]}]})"),
        "Created the “Permit to work” template with 2 sections and 2 fields in Permits.");
    const JobTemplate* made = findTemplate(state, "Permit to work");
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(state.templates().first().id, made->id);  // new templates come first
    EXPECT_TRUE(state.templateCategories().contains("Permits"));
    // The id is copied out here because the next creation can leave the pointer dangling.
    const QString id = made->id;
    // With no category key the template goes into General, and counts of one take the singular
    // wording.
    EXPECT_EQ(run("create_template",
                  R"({"name":"One","sections":[{"title":"Only","fields":[{"label":"x","type":"text"}]}]})"),
              "Created the “One” template with 1 section and 1 field in General.");

    // Without the sections key the form stays; with it (even null) it must hold a section.
    const std::string before = StateSeed::snapshotText(state);
    EXPECT_EQ(
        run("update_template", (R"({"template_id":")" + id.toStdString() + R"(","sections":null})").c_str()),
        rejected("a template needs at least one usable section"));
    EXPECT_EQ(run("update_template", (R"({"template_id":")" + id.toStdString() + R"(","name":" "})").c_str()),
              rejected("a template name cannot be empty"));
    // Comparing a snapshot of the state catches a refused update that had already written part of
    // its change.
    EXPECT_EQ(StateSeed::snapshotText(state), before);
    // A blank category is passed over and the old one stays, whereas a blank name is refused.
    EXPECT_EQ(run("update_template",
                  (R"({"template_id":")" + id.toStdString() + R"(","name":"Hot work permit","category":" "})")
                      .c_str()),
              "Updated the “Hot work permit” template.");
    EXPECT_EQ(findTemplate(state, "Hot work permit")->sections.size(), 2);
    EXPECT_EQ(findTemplate(state, "Hot work permit")->category, "Permits");

    // The copy needs its own ids at every depth, down to the follow-up field nested under an
    // answer; a shared id would tie the copy to its original.
    EXPECT_EQ(run("duplicate_template", R"({"template_id":"tpl-inspect"})"),
              "Duplicated “Site inspection” as “Site inspection copy”.");
    const JobTemplate* copy = findTemplate(state, "Site inspection copy");
    ASSERT_NE(copy, nullptr);
    // The original is built afresh from the fixture, so the comparison does not depend on a
    // pointer into the state.
    const JobTemplate original = inspectionTemplate();
    EXPECT_NE(copy->sections.first().id, original.sections.first().id);
    EXPECT_NE(copy->sections.first().fields.first().followUps.first().second.first().id, "f-follow");
    EXPECT_EQ(copy->fieldCount(), original.fieldCount());
    EXPECT_EQ(copy->category, "Safety");

    EXPECT_EQ(run("create_template_category", R"({"name":"  Audits "})"),
              "Created the “Audits” template category.");
    // Names that differ only in case count as the same category, so “audits” collides with the
    // “Audits” just made.
    EXPECT_EQ(run("create_template_category", R"({"name":"audits"})"),
              rejected("that category is empty, too long, or already exists"));

    EXPECT_EQ(run("delete_template", R"({"template_id":"tpl-inspect"})"),
              "Deleted the “Site inspection” template.");
    EXPECT_EQ(findTemplate(state, "Site inspection"), nullptr);
    EXPECT_EQ(run("delete_template", R"({"template_id":"tpl-inspect"})"),
              rejected("that template no longer exists"));
}

using TeamActions = ActionTest;

TEST_F(TeamActions, LocalTeamsAndMessages) {
    EXPECT_EQ(run("create_team", R"({"name":" Night shift ","description":"Cover"})"),
              "Created the “Night shift” team in Brelt.");
    // A new team goes to the end of the list, unlike a new template, so last() means this team
    // until it is deleted.
    const QString id = state.teams().last().id;
    EXPECT_EQ(state.teams().last().description, "Cover");
    // The closing brace is left off so that calls can add further keys. The deletion appends the
    // brace to this very string, so it has to be the last use.
    std::string teamArg = R"({"team_id":")" + id.toStdString() + R"(")";

    EXPECT_EQ(run("update_team", (teamArg + R"(,"name":"  "})").c_str()),
              rejected("a team name cannot be empty"));
    // The description key is absent, so “Cover” must survive the rename.
    EXPECT_EQ(run("update_team", (teamArg + R"(,"name":"Nights"})").c_str()), "Updated the “Nights” team.");
    EXPECT_EQ(state.teams().last().name, "Nights");
    EXPECT_EQ(state.teams().last().description, "Cover");

    // Anyone on the team, invited or not, is already on it.
    EXPECT_EQ(run("invite_team_member", R"({"team_id":"team-local","name":"Ben","email":"BEN@example.com"})"),
              rejected("that person is already on the team"));
    EXPECT_EQ(run("invite_team_member", R"({"team_id":"team-local","name":"Cy","email":"cy.example.com"})"),
              rejected("the email address is invalid"));
    EXPECT_EQ(run("invite_team_member", R"({"team_id":"team-gone","name":"Cy","email":"cy@example.com"})"),
              rejected("that team no longer exists"));
    // No role is given, so the invitation falls back to Member. The address is stored in lower
    // case, as the check below expects.
    EXPECT_EQ(
        run("invite_team_member", R"({"team_id":"team-local","name":"Cy Hale","email":"Cy@Example.com"})"),
        "Invited Cy Hale to “Site crew” as Member.");
    EXPECT_TRUE(std::any_of(team().members.begin(), team().members.end(), [](const TeamMember& m) {
        return m.email == "cy@example.com" && m.status == "Invited";
    }));

    EXPECT_EQ(run("send_team_message", R"({"team_id":"team-local","body":"  Gate code changed  "})"),
              "Sent the message to “Site crew”.");
    EXPECT_EQ(team().messages.last().body, "Gate code changed");

    // The member is looked up before the body is read.
    EXPECT_EQ(run("send_direct_message", R"({"member_id":"member-zed"})"),
              rejected("that team member no longer exists"));
    // A body of spaces is treated the same as no body.
    EXPECT_EQ(run("send_direct_message", R"({"member_id":"member-ann","body":" "})"),
              rejected("the body is missing"));
    EXPECT_EQ(run("send_direct_message", R"({"member_id":"member-ann","body":"Call me"})"),
              "Sent the direct message to Ann Day.");
    // Direct messages are kept by member id, apart from the messages of the team.
    EXPECT_EQ(state.contactsState().directMessages().value("member-ann").last().body, "Call me");

    EXPECT_EQ(run("delete_team", teamArg.append("}").c_str()), "Removed “Nights” from this Brelt app.");
    EXPECT_TRUE(std::none_of(state.teams().begin(), state.teams().end(),
                             [&](const TeamSpace& t) { return t.id == id; }));
}

TEST_F(TeamActions, ATeamTheUserDoesNotOwnStays) {
    TeamSpace theirs;
    theirs.id = "team-theirs";
    theirs.name = "Their crew";
    theirs.ownerEmail = "owner@example.com";
    // The user is a member under their own profile address, so the refusals below come from not
    // owning the team and not from being outside it.
    theirs.members = {member("m-owner", "Owner", "owner@example.com", "Owner"),
                      member("m-me", "Me", state.profile().email, "Member")};
    // The list starts from the current teams, so loading it keeps them beside the new one.
    QList<TeamSpace> teams = state.teams();
    teams.append(theirs);
    StateSeed::load(state, {{"teams", seedRecords(teams)}});

    // Deleting gives the general failure and leaves no action name behind, while updating explains
    // its refusal.
    EXPECT_EQ(run("delete_team", R"({"team_id":"team-theirs"})"), kGeneralFailure);
    EXPECT_FALSE(state.assistantState().assistantActionName().has_value());
    EXPECT_EQ(state.teams().last().id, "team-theirs");
    EXPECT_EQ(run("update_team", R"({"team_id":"team-theirs","name":"Mine now"})"),
              rejected("only the team owner can change its name or description"));
    EXPECT_EQ(state.teams().last().name, "Their crew");
}

}  // namespace
