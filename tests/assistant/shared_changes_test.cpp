// What the online assistant proposes for records that other people share, end to end: the
// app's turn, a real brelt-service with two or three accounts, and the test model behind it.
// A change that leaves the device waits for the person's yes and names who will see it; a
// change naming a record that is not there, or a team the person is not on, is refused before
// anything is previewed.

#include <gtest/gtest.h>

#include "inbox/inbox_state.h"
#include "records/models.h"
#include "state/app_state.h"
#include "support/coro.h"
#include "support/test_model_server.h"
#include "support/two_accounts.h"

#include <QTest>

#include <functional>

using brelt::test::await;
using brelt::test::TestModelServer;
using brelt::test::TwoAccounts;
namespace json = boost::json;

namespace {

const QString kReview = QStringLiteral("Please review these changes before I apply them:");

bool settled(PellivaneState& state) {
    return QTest::qWaitFor(
        [&] {
            return state.teamsState().backgroundTeamWork() == 0 && state.teamWritesInFlight() == 0 &&
                   !state.teamsState().teamSyncRunning();
        },
        15000);
}

JobTemplate checklist() {
    JobTemplateField note;
    note.id = "f-sling";
    note.label = "Sling condition";
    note.type = "text";
    JobTemplateSection section;
    section.id = "sec-lift";
    section.title = "Lift";
    section.fields = {note};
    JobTemplate form;
    form.id = "tpl-lift";
    form.name = "Lift plan";
    form.category = "Safety";
    form.sections = {section};
    return form;
}

class SharedChanges : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(model.start());
        people = std::make_unique<TwoAccounts>(
            brelt::test::ServiceProcess::Options{true,
                                                 false,
                                                 {"--assistant-url", model.baseUrl(), "--assistant-model",
                                                  "shared-model", "--assistant-timeout", "5"}});
        ASSERT_TRUE(people->start()) << people->error().toStdString();
    }

    PellivaneState& olivia() { return people->first(); }
    PellivaneState& marek() { return people->second(); }

    // The person's assistant is asked, and the test model answers with `tool` and `arguments`.
    QString propose(PellivaneState& state, const std::string& tool, const json::object& arguments) {
        model.replyWith(TestModelServer::completion("", "shared-model", tool, arguments));
        return ask(state, QStringLiteral("please make the change"));
    }
    QString ask(PellivaneState& state, const QString& text) {
        await(state.assistantState().sendAssistant(text));
        return state.assistantState().assistantMessages().last().body;
    }

    // Olivia's connected team with Marek on it (joined from his Inbox) and one team job with
    // a form attached, which both of them see.
    void buildTeam() {
        teamId = olivia().teamsState().createTeam(QStringLiteral("Site Safety"), QStringLiteral("Lifts"));
        ASSERT_TRUE(settled(olivia()));
        await(olivia().teamsState().inviteMember(teamId, TwoAccounts::kSecond.name,
                                                 TwoAccounts::kSecond.email, QStringLiteral("member")));
        await(marek().inboxState().refreshUnifiedInbox());
        QString entry;
        for (const InboxEntry& e : marek().inboxState().unifiedInbox())
            if (e.kind == InboxEntryKind::teamInvitation && e.needsReply) entry = e.id;
        ASSERT_FALSE(entry.isEmpty());
        await(marek().inboxState().respondToInboxRequest(entry, true));

        JobItem job;
        job.id = "job-crane";
        job.title = "Crane lift";
        job.description = "North yard";
        job.status = "ready";
        job.origin = "team";
        job.teamId = teamId;
        job.teamName = "Site Safety";
        job.templateIds = {"tpl-lift"};
        job.templateSnapshots = {checklist()};
        job.createdByEmail = TwoAccounts::kFirst.email;
        await(olivia().teamsState().saveTeamJobAndWait(teamId, job));
        await(olivia().teamsState().syncTeamWorkspaces());
        ASSERT_TRUE(marekJob().has_value());
    }

    // The team job as Marek's app holds it after a sync.
    std::optional<JobItem> marekJob() {
        await(marek().teamsState().syncTeamWorkspaces());
        for (const TeamSpace& team : marek().teams())
            for (const JobItem& job : team.jobs)
                if (job.id == "job-crane") return job;
        return std::nullopt;
    }

    TestModelServer model;
    std::unique_ptr<TwoAccounts> people;
    QString teamId;
};

TEST_F(SharedChanges, ATeamJobChangedByTheAssistantReachesTheTeamOnlyAfterYes) {
    buildTeam();
    const std::string valueKey = "tpl-lift:sec-lift:f-sling";
    const struct {
        const char* what;
        const char* tool;
        json::object arguments;
        const char* line;  // the preview line of the change itself
        std::function<bool(const JobItem&)> changed;
    } cases[] = {
        {"a new title",
         "update_job",
         {{"job_id", "job-crane"}, {"title", "Crane lift, east"}},
         "Crane lift → Title: Crane lift → Crane lift, east",
         [](const JobItem& j) { return j.title == "Crane lift, east"; }},
        {"a new description only",
         "update_job",
         {{"job_id", "job-crane"}, {"description", "South yard"}},
         "→ Description: North yard → South yard",
         [](const JobItem& j) { return j.description == "South yard"; }},
        {"a form answer",
         "set_job_template_values",
         {{"job_id", "job-crane"},
          {"responses",
           json::array{{{"template_id", "tpl-lift"}, {"field_id", "f-sling"}, {"text_value", "Worn"}}}}},
         "→ Lift plan / Sling condition: Not set → Worn",
         [&](const JobItem& j) {
             const json::value* v = j.values.if_contains(valueKey);
             return v && v->is_string() && v->get_string() == "Worn";
         }},
        {"added document text",
         "append_job_document",
         {{"job_id", "job-crane"}, {"content", "Sling replaced."}},
         "→ Content:",
         [](const JobItem& j) { return j.documentBody.contains("Sling replaced."); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QString preview = propose(olivia(), c.tool, c.arguments);
        EXPECT_TRUE(preview.startsWith(kReview)) << preview.toStdString();
        EXPECT_TRUE(preview.contains(QString::fromUtf8(c.line))) << preview.toStdString();
        // Who will see it is named before the yes.
        EXPECT_TRUE(preview.contains(QStringLiteral("Shared with: everyone in “Site Safety” (2 members)")))
            << preview.toStdString();
        ASSERT_TRUE(olivia().assistantState().assistantPendingAction().has_value());

        // Nothing has left Olivia's device: Marek's next sync shows the job as it was.
        const auto before = marekJob();
        ASSERT_TRUE(before.has_value());
        EXPECT_FALSE(c.changed(*before));

        const std::size_t asked = model.requests().size();
        const QString answer = ask(olivia(), QStringLiteral("yes"));
        EXPECT_FALSE(answer.startsWith(u"I could not")) << answer.toStdString();
        EXPECT_FALSE(olivia().assistantState().assistantPendingAction().has_value());
        EXPECT_EQ(model.requests().size(), asked);  // the yes is not a question for the model
        const auto after = marekJob();
        ASSERT_TRUE(after.has_value());
        EXPECT_TRUE(c.changed(*after)) << answer.toStdString();
    }
}

TEST_F(SharedChanges, AChangeNamingWhatIsNotThereIsRefusedBeforeAnyPreview) {
    buildTeam();
    // Chen, a third person, has a team of his own that Olivia is not on.
    auto chen = people->signIn({QStringLiteral("Chen Wu"), QStringLiteral("chen@example.com")});
    ASSERT_TRUE(chen) << people->error().toStdString();
    const QString depot = chen->teamsState().createTeam(QStringLiteral("Depot"), QString());
    ASSERT_TRUE(settled(*chen));
    const std::string foreign = depot.toStdString();

    const auto refused = [](const char* reason) {
        return QStringLiteral("I could not make that change because ") + QString::fromUtf8(reason) +
               QStringLiteral(". Nothing was changed.");
    };
    const struct {
        const char* tool;
        json::object arguments;
        const char* reason;
    } cases[] = {
        {"delete_job", {{"job_id", "job-nope"}}, "that Job no longer exists"},
        {"update_job", {{"job_id", "job-nope"}, {"title", "Anything"}}, "that Job no longer exists"},
        {"append_job_document", {{"job_id", "job-nope"}, {"content", "Text"}}, "that Job no longer exists"},
        {"delete_schedule", {{"schedule_id", "s-nope"}}, "that schedule block no longer exists"},
        {"delete_template", {{"template_id", "tpl-nope"}}, "that template no longer exists"},
        {"send_direct_message",
         {{"member_id", "member-nope"}, {"body", "Hello"}},
         "that team member no longer exists"},
        {"send_team_message",
         {{"team_id", foreign}, {"body", "Gate code is 4411"}},
         "you are not on that team"},
        {"invite_team_member",
         {{"team_id", foreign}, {"name", "Dee Park"}, {"email", "dee@example.com"}},
         "you are not on that team"},
        {"update_team", {{"team_id", foreign}, {"name", "Taken"}}, "you are not on that team"},
        {"create_job", {{"title", "Planted job"}, {"team_id", foreign}}, "you are not on that team"},
        {"update_job", {{"job_id", "job-crane"}, {"team_id", foreign}}, "you are not on that team"},
    };
    const std::size_t oliviaTeams = olivia().teams().size();
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.tool) + " " + json::serialize(c.arguments));
        EXPECT_EQ(propose(olivia(), c.tool, c.arguments).toStdString(), refused(c.reason).toStdString());
        EXPECT_FALSE(olivia().assistantState().assistantPendingAction().has_value());
    }
    EXPECT_EQ(olivia().teams().size(), oliviaTeams);
    EXPECT_EQ(marekJob()->teamId, teamId);

    // Chen's team holds nothing of Olivia's: no message, no member, its own name.
    await(chen->teamsState().syncTeamWorkspaces());
    const TeamSpace& own = chen->teams().first();
    EXPECT_EQ(own.name, "Depot");
    EXPECT_TRUE(own.messages.isEmpty());
    EXPECT_EQ(own.members.size(), 1);
    EXPECT_TRUE(own.jobs.isEmpty());
}

}  // namespace
