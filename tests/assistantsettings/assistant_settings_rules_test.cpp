// The Assistant settings rules that need no window: which navigation ids are its sections,
// the status and rail texts, the model rows' chips and the details button, and the page
// state's open details across section changes and state notifications.

#include "assistant/assistant_settings_page.h"
#include "settings/settings_rules.h"
#include "state/app_state.h"
#include "support/coro.h"
#include "support/state_seed.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace rules = assistantsettings;

namespace {

// Joins each rail row into "label: value", so one comparison covers the texts, the number of rows
// and their order.
QStringList rows(const QList<rules::RailRow>& rail) {
    QStringList out;
    for (const rules::RailRow& r : rail) out << r.label + QStringLiteral(": ") + r.value;
    return out;
}

// Writes each row as its id, "=", then its values joined by "|" in their stored order, for example
// "offline-fallback=Offline fallback|Off". It reads the rail and the model list alike, as the page
// hands out both as row models.
QStringList rows(const RowModel& model) {
    QStringList out;
    for (const RowModel::Row& r : model.rows()) {
        QStringList values;
        for (const QVariant& v : r.values) values << v.toString();
        out << r.id + QStringLiteral("=") + values.join(QStringLiteral("|"));
    }
    return out;
}

TEST(AssistantSettingsSections, OnlyTheExactNavigationIdsAreSections) {
    // An empty member means that the id must be refused.
    struct Case {
        const char* id;
        std::optional<AssistantSettingsSection::Member> member;
    };
    // The refused ids are near misses: a missing final "s", other letter case, the section name
    // without its prefix, the bare prefix word and an empty id. Matching is therefore exact and
    // case-sensitive.
    for (const Case& c :
         {Case{"assistant-models", AssistantSettingsSection::models},
          Case{"assistant-usage", AssistantSettingsSection::usage},
          Case{"assistant-privacy", AssistantSettingsSection::privacy}, Case{"assistant", std::nullopt},
          Case{"assistant-model", std::nullopt}, Case{"Assistant-Usage", std::nullopt},
          Case{"models", std::nullopt}, Case{"", std::nullopt}}) {
        SCOPED_TRACE(c.id);
        const std::optional<AssistantSettingsSection> found =
            AssistantSettingsSection::fromNavigationId(QString::fromLatin1(c.id));
        // This has to be an ASSERT: it leaves the test when the two sides disagree, so the
        // dereference of c.member below cannot hit an empty optional.
        ASSERT_EQ(found.has_value(), c.member.has_value());
        if (found) {
            EXPECT_EQ(found->member(), *c.member);
        }
    }
    // The Settings rail lists the same sections, in the same order, under the same ids.
    QStringList listed;
    for (const settingsrules::SubSection& sub : settingsrules::assistantSubSections())
        listed << sub.id + QStringLiteral("=") + sub.label;
    EXPECT_EQ(listed,
              (QStringList{"assistant-models=Models", "assistant-usage=Usage", "assistant-privacy=Privacy"}));
    EXPECT_TRUE(settingsrules::isAssistantSection("assistant-privacy"));
    EXPECT_FALSE(settingsrules::isAssistantSection("assistant"));
}

TEST(AssistantSettingsRules, ServiceStatusFollowsTheLastResult) {
    struct Case {
        const char* status;
        const char* model;
        const char* text;
    };
    // A model id with a date suffix still gets its display name ("gpt-5.6-velmo-2026-05" gives
    // "GPT-5.6 Velmo"), while an unknown one such as "llama3" is shown as it stands. With
    // "fallback" the model is left out of the text, and "offline" reads the same as no status at
    // all.
    for (const Case& c : {
             Case{"online", "", "Last online reply succeeded."},
             Case{"online", "gpt-5.6-velmo-2026-05", "Last online reply succeeded · GPT-5.6 Velmo"},
             Case{"online", "gpt-5.6-kessa", "Last online reply succeeded · GPT-5.6 Kessa"},
             Case{"online", "llama3", "Last online reply succeeded · llama3"},
             Case{"fallback", "gpt-5.6-velmo", "Last request used offline help."},
             Case{"", "", "Live service status has not been checked."},
             Case{"offline", "", "Live service status has not been checked."},
         }) {
        SCOPED_TRACE(c.status);
        // The expected text is decoded as UTF-8 because it can hold a middle dot, which fromLatin1
        // would turn into two wrong characters. The status and model ids are plain ASCII.
        EXPECT_EQ(rules::serviceStatusText(QString::fromLatin1(c.status), QString::fromLatin1(c.model)),
                  QString::fromUtf8(c.text));
    }
}

TEST(AssistantSettingsRules, RailRowsForTheSetupAndForAnOpenModel) {
    // The arguments are the open model's id (empty when no details are open), whether online AI is
    // selected, the chosen model and whether offline fallback is on.
    EXPECT_EQ(rows(rules::railRows("", true, "auto", true)),
              (QStringList{"Assistant mode: Online AI selected", "Model choice: Auto · Velmo / Kessa",
                           "Simple questions: GPT-5.6 Velmo", "Complex tasks: GPT-5.6 Kessa"}));
    // A chosen model needs no routing rows.
    EXPECT_EQ(rows(rules::railRows("", false, "kessa", true)),
              (QStringList{"Assistant mode: Offline assistant", "Model choice: GPT-5.6 Kessa"}));
    // The open model and the chosen one differ here: "Used for" describes velmo, whose details are
    // open, while "Your choice" still names kessa.
    EXPECT_EQ(rows(rules::railRows("velmo", false, "kessa", false)),
              (QStringList{"Provider: OpenAI", "Used for: Everyday questions", "Your choice: GPT-5.6 Kessa",
                           "Offline fallback: Off"}));
    EXPECT_EQ(rows(rules::railRows("kessa", true, "auto", true)),
              (QStringList{"Provider: OpenAI", "Used for: Complex tasks", "Your choice: Auto · Velmo / Kessa",
                           "Offline fallback: On connection loss"}));
    EXPECT_EQ(rules::railHeading(false), "Current setup");
    EXPECT_EQ(rules::railHeading(true), "Model details");
}

TEST(AssistantSettingsRules, ChipAndDetailsButtonTellAChosenModelFromAnActiveOne) {
    // Dereferencing at once is fine only for ids that have details. "auto" is a valid choice but
    // yields a null pointer, as checked below.
    const rules::ModelInfo& velmo = *rules::modelInfo("velmo");
    const rules::ModelInfo& kessa = *rules::modelInfo("kessa");
    EXPECT_EQ(rules::modelInfo("auto"), nullptr);
    // Offline with Velmo chosen: the row says Selected, the button still offers to use it.
    EXPECT_EQ(rules::modelChip(velmo, "velmo"), "Selected");
    // A model that isn't the choice shows what it is used for. Under "auto" neither model counts
    // as chosen, so velmo shows "Everyday" instead of "Selected".
    EXPECT_EQ(rules::modelChip(kessa, "velmo"), "Complex tasks");
    EXPECT_EQ(rules::modelChip(velmo, "auto"), "Everyday");
    // The last argument says whether online AI is on. The button reads "selected" only when the
    // model is the choice and online AI is on; the other two calls each miss one of these.
    EXPECT_EQ(rules::useModelLabel(velmo, "velmo", false), "Use GPT-5.6 Velmo");
    EXPECT_EQ(rules::useModelLabel(velmo, "velmo", true), "GPT-5.6 Velmo selected");
    EXPECT_EQ(rules::useModelLabel(kessa, "velmo", true), "Use GPT-5.6 Kessa");
}

TEST(AssistantSettingsRules, RailBesideOnlyWhenWideWithModestText) {
    struct Case {
        double width;
        double scale;
        bool beside;
    };
    // Both limits must hold. A width of 900 is just enough and 899.5 is not; at 1400 wide, a scale
    // of 1.25 still fits the rail beside the content and 1.3 does not.
    for (const Case& c : {Case{900, 1.0, true}, Case{899.5, 1.0, false}, Case{1400, 1.25, true},
                          Case{1400, 1.3, false}, Case{600, 1.0, false}}) {
        SCOPED_TRACE(testing::Message() << c.width << " at " << c.scale);
        EXPECT_EQ(rules::railBeside(c.width, c.scale), c.beside);
    }
    // The key joins the section's navigation id with the open model's id, or with "overview" when
    // none is open, so opening details changes the key within one section.
    EXPECT_EQ(rules::viewKey(AssistantSettingsSection::models, ""), "assistant-models-overview");
    EXPECT_EQ(rules::viewKey(AssistantSettingsSection::models, "kessa"), "assistant-models-kessa");
}

class AssistantSettingsPageStateTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The state is initialised before the page receives it, so the page never reads a
        // half-prepared state.
        brelt::test::await(state.initialise());
        page.setState(&state);
    }
    // Declaration order matters: the page keeps a pointer to the state, so the state is declared
    // first and destroyed last.
    PellivaneState state;
    AssistantSettingsPageState page;
    // The testers stay attached to the page's models for the whole test and abort the run if a
    // model breaks the item model contract, even where no expectation looks at it. They need the
    // page built first.
    QAbstractItemModelTester railTester{page.railRows(),
                                        QAbstractItemModelTester::FailureReportingMode::Fatal};
    QAbstractItemModelTester modelTester{page.modelRows(),
                                         QAbstractItemModelTester::FailureReportingMode::Fatal};
};

TEST_F(AssistantSettingsPageStateTest, DetailsSurviveNotificationsAndCloseWithANewSection) {
    // No section is set beforehand, so the key also shows that a new page starts on Models.
    page.openDetails("kessa");
    EXPECT_EQ(page.viewKey(), "assistant-models-kessa");
    EXPECT_EQ(page.detailsHowTitle(), "How Brelt uses Kessa");
    // A change from elsewhere (the Assistant page) keeps the details and updates the rail.
    state.assistantState().updateAssistantOfflineFallback(false);
    EXPECT_EQ(page.detailsModel(), "kessa");
    EXPECT_TRUE(rows(*page.railRows()).contains("offline-fallback=Offline fallback|Off"));
    page.openDetails("auto");  // not a model with details
    EXPECT_EQ(page.detailsModel(), "kessa");

    // An unknown section name is ignored and leaves the details open; only a move to a real
    // section closes them.
    page.setSection("nonsense");
    EXPECT_EQ(page.detailsModel(), "kessa");
    page.setSection("usage");
    EXPECT_EQ(page.detailsModel(), "");
    EXPECT_EQ(page.viewKey(), "assistant-usage-overview");
    // Coming back to Models shows the overview, because the change to Usage discarded the open
    // model and did not just hide it.
    page.setSection("models");
    EXPECT_EQ(page.viewKey(), "assistant-models-overview");
    EXPECT_EQ(page.railHeading(), "Current setup");
}

TEST_F(AssistantSettingsPageStateTest, UsingTheOpenModelAlsoSwitchesToOnlineAi) {
    // Velmo is the stored choice while the assistant is offline, so the row's chip and the details
    // button have to disagree.
    state.assistantState().updateAssistantPreference("offline");
    state.assistantState().updateAssistantModelPreference("velmo");
    EXPECT_EQ(
        rows(*page.modelRows()),
        (QStringList{
            "velmo=GPT-5.6 Velmo|Quick help for everyday questions and finding information.|Selected",
            "kessa=GPT-5.6 Kessa|Detailed planning, documents and more demanding work.|Complex tasks"}));
    page.openDetails("velmo");
    EXPECT_EQ(page.useModelLabel(), "Use GPT-5.6 Velmo");
    // This acts on the model whose details are open, so openDetails has to come first. The model
    // choice was velmo already; what changes is the preference, from "offline" to "gpt", and with
    // it the button's label.
    page.useOpenModel();
    EXPECT_EQ(state.assistantState().assistantPreference(), "gpt");
    EXPECT_EQ(state.assistantState().assistantModelPreference(), "velmo");
    EXPECT_EQ(page.useModelLabel(), "GPT-5.6 Velmo selected");
}

// The string "true" is among the refused answers although QVariant would convert it to true, so
// the answer must be a real boolean.
TEST_F(AssistantSettingsPageStateTest, OnlyAYesWhileShownClearsTheHistory) {
    QSignalSpy notices(&page, &AssistantSettingsPageState::notice);
    // Clearing leaves one conversation, not none, so a second one is needed for the clearing to
    // show in the count.
    state.assistantState().createAssistantConversation();
    ASSERT_EQ(state.assistantState().assistantConversations().size(), 2);
    // Dismissing the dialog answers nothing; Cancel answers no.
    for (const QVariant& answer : {QVariant(), QVariant(false), QVariant(QStringLiteral("true"))})
        page.answerClearHistory(answer);
    // Even a real yes is ignored while the page is inactive. The checks below cover this answer
    // and the three before it.
    page.setActive(false);
    page.answerClearHistory(true);
    EXPECT_EQ(state.assistantState().assistantConversations().size(), 2);
    EXPECT_EQ(notices.count(), 0);

    page.setActive(true);
    page.answerClearHistory(true);
    EXPECT_EQ(state.assistantState().assistantConversations().size(), 1);
    // An ASSERT, because reading the first notice from an empty spy would be out of range.
    ASSERT_EQ(notices.count(), 1);
    EXPECT_EQ(notices.at(0).at(0).toString(), "Assistant history cleared on this device.");
}

}  // namespace
