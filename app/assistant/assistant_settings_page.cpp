/*
 * Supplies the wording, rows and choices of the assistant's settings page. The functions in
 * assistantsettings work only from the values handed to them, while the page state reads the
 * current preferences from AssistantState whenever it is asked and keeps for itself just the
 * chosen section, the model whose details are open and three row lists. Choices go out to
 * AssistantState without touching those rows; recompute() is what rebuilds them after a change
 * there. Opening, closing or switching a view rebuilds the rows first and then emits the signals,
 * so a handler never reads rows of the previous view.
 */
#include "assistant/assistant_settings_page.h"

#include "assistant/assistant_model_names.h"
#include "state/app_state.h"

// ---- Sections -------------------------------------------------------------------------------

const QList<AssistantSettingsSection>& AssistantSettingsSection::members() {
    // Both lookups below walk this list, so a section left out of it cannot be reached by name or
    // by navigation id.
    static const QList<AssistantSettingsSection> all = {models, usage, privacy};
    return all;
}

// Compares against navigationId() itself instead of cutting off a prefix: "assistant-usage" finds
// usage, while plain "usage" or different letter case gives nullopt.
std::optional<AssistantSettingsSection> AssistantSettingsSection::fromNavigationId(const QString& id) {
    for (const AssistantSettingsSection& section : members())
        if (section.navigationId() == id) return section;
    return std::nullopt;
}

std::optional<AssistantSettingsSection> AssistantSettingsSection::fromName(const QString& name) {
    for (const AssistantSettingsSection& section : members())
        if (section.name() == name) return section;
    return std::nullopt;
}

// The name is also the key that fromName(), navigationId() and viewKey() build on, so changing one
// changes all three. A new section needs a case here, in label() and in icon().
QString AssistantSettingsSection::name() const {
    switch (member_) {
        case models:
            return QStringLiteral("models");
        case usage:
            return QStringLiteral("usage");
        case privacy:
            return QStringLiteral("privacy");
    }
    // Reached only when member_ matches none of the cases; the caller then gets an empty string.
    return {};
}

// viewKey() writes the same "assistant-" prefix on its own, so a new prefix here does not carry
// over to it.
QString AssistantSettingsSection::navigationId() const { return QStringLiteral("assistant-") + name(); }

QString AssistantSettingsSection::label() const {
    switch (member_) {
        case models:
            return QStringLiteral("Models");
        case usage:
            return QStringLiteral("Usage");
        case privacy:
            return QStringLiteral("Privacy");
    }
    return {};
}

QString AssistantSettingsSection::icon() const {
    switch (member_) {
        case models:
            return QStringLiteral("sparkles");
        case usage:
            return QStringLiteral("bar_chart");
        case privacy:
            return QStringLiteral("verified");
    }
    return {};
}

// ---- Rules ----------------------------------------------------------------------------------

namespace assistantsettings {

// Both limits are inclusive: 900 wide at a text scale of 1.25 still puts the rail beside the
// content, 899 or a scale of 1.3 does not.
bool railBeside(double width, double textScale) { return width >= 900 && textScale <= 1.25; }

// Gives each view its own key: the models section yields "assistant-models-overview" with no
// details open and "assistant-models-kessa" with Kessa's open. A model with the value "overview"
// would collide with the closed view.
QString viewKey(AssistantSettingsSection section, const QString& detailsModel) {
    return QStringLiteral("assistant-") + section.name() + u'-' +
           (detailsModel.isEmpty() ? QStringLiteral("overview") : detailsModel);
}

QString modeLine(bool wantsGpt) {
    return wantsGpt ? QStringLiteral(
                          "Online AI is selected. Ask questions, work with files and get help with your "
                          "workspace.")
                    : QStringLiteral(
                          "Offline assistant is selected. Get basic local help without an internet "
                          "connection.");
}

// Only "online" and "fallback" are recognised; every other status, the empty one included, reads
// as not checked. The model id matters only for "online", where an empty one ends the sentence
// with a full stop instead of a name.
QString serviceStatusText(const QString& status, const QString& modelId) {
    if (status == u"online")
        return QStringLiteral("Last online reply succeeded") +
               (modelId.isEmpty() ? QStringLiteral(".")
                                  : QStringLiteral(" \u00b7 ") + assistantModelDisplayName(modelId));
    if (status == u"fallback") return QStringLiteral("Last request used offline help.");
    return QStringLiteral("Live service status has not been checked.");
}

// The value of each entry is its key everywhere: it is matched against the stored model
// preference, kept as the open details and used as the row id. railRows() spells out both values
// and names again, so a model added or renamed here needs a change there too.
const QList<ModelInfo>& models() {
    static const QList<ModelInfo> all = {
        {.value = "velmo",
         .name = "GPT-5.6 Velmo",
         .shortName = "Velmo",
         .subtitle = "Quick help for everyday questions and finding information.",
         .badge = "Everyday",
         .description = QString::fromUtf8("Brelt\u2019s quick model for everyday assistance."),
         .bestFor = {{"Everyday questions", "chat"},
                     {"Finding information in Brelt", "search"},
                     {"Simple lists and short answers", "checklist"}},
         .howItIsUsed = "In Auto mode, Velmo handles short, straightforward questions. Longer requests, "
                        "analysis, workspace changes and ambiguous follow-ups are routed to Kessa.",
         .expectation = "Suited to quick, routine questions",
         .usedFor = "Everyday questions"},
        {.value = "kessa",
         .name = "GPT-5.6 Kessa",
         .shortName = "Kessa",
         .subtitle = "Detailed planning, documents and more demanding work.",
         .badge = "Complex tasks",
         .description = QString::fromUtf8("Brelt\u2019s model for planning and demanding work."),
         .bestFor = {{"Detailed documents and reports", "document"},
                     {"Job and team planning", "calendar"},
                     {"Reviewing complex Brelt data", "bar_chart"},
                     {"Tasks requiring careful reasoning", "sparkles"}},
         .howItIsUsed = "In Auto mode, Kessa handles longer requests, analysis, workspace changes and "
                        "ambiguous follow-ups. You can also choose Kessa manually for your next requests.",
         .expectation = "Suited to more detailed work",
         .usedFor = "Complex tasks"},
    };
    return all;
}

// The pointer leads into the static list, so it stays valid and must not be deleted. Null covers
// "auto", the empty string and unknown values, which callers take as no model open.
const ModelInfo* modelInfo(const QString& value) {
    for (const ModelInfo& model : models())
        if (model.value == value) return &model;
    return nullptr;
}

// Looks at the model preference alone, so a model keeps its "Selected" chip while the offline
// assistant is chosen; the button text below also asks for online mode.
QString modelChip(const ModelInfo& model, const QString& modelPreference) {
    return modelPreference == model.value ? QStringLiteral("Selected") : model.badge;
}

// With "kessa" preferred but online AI off, this still offers "Use GPT-5.6 Kessa", because
// pressing it also changes the mode.
QString useModelLabel(const ModelInfo& model, const QString& modelPreference, bool wantsGpt) {
    if (modelPreference == model.value && wantsGpt) return model.name + QStringLiteral(" selected");
    return QStringLiteral("Use ") + model.name;
}

QString railHeading(bool detailsOpen) {
    return detailsOpen ? QStringLiteral("Model details") : QStringLiteral("Current setup");
}

// The rail has two shapes. An open model gives four rows about that model, the only place the
// fallback setting appears; otherwise the rows describe the current setup, and an unknown
// detailsModel falls through to them.
QList<RailRow> railRows(const QString& detailsModel, bool wantsGpt, const QString& modelPreference,
                        bool offlineFallback) {
    const QString choice = assistantModelChoiceLabel(modelPreference);
    if (const ModelInfo* open = modelInfo(detailsModel))
        return {{"provider", "Provider", "OpenAI"},
                {"used-for", "Used for", open->usedFor},
                {"your-choice", "Your choice", choice},
                {"offline-fallback", "Offline fallback",
                 offlineFallback ? QStringLiteral("On connection loss") : QStringLiteral("Off")}};
    QList<RailRow> rows = {
        {"mode", "Assistant mode",
         wantsGpt ? QStringLiteral("Online AI selected") : QStringLiteral("Offline assistant")},
        {"model-choice", "Model choice", choice}};
    // The split between the two models is shown only when neither is fixed: "auto" or any other
    // value gives four rows, "velmo" or "kessa" just two.
    if (modelPreference != u"velmo" && modelPreference != u"kessa")
        rows << RailRow{"simple", "Simple questions", "GPT-5.6 Velmo"}
             << RailRow{"complex", "Complex tasks", "GPT-5.6 Kessa"};
    return rows;
}

}  // namespace assistantsettings

// ---- The page's state -----------------------------------------------------------------------

namespace rules = assistantsettings;

// The names given to each row list are in the order in which rebuildRows() fills the values;
// change both together.
AssistantSettingsPageState::AssistantSettingsPageState(QObject* parent)
    : StateFollower(Change::Assistant, parent),
      modelRows_({"title", "subtitle", "chip"}),
      railRows_({"label", "value"}),
      bestForRows_({"text", "icon"}) {
    // Fills the lists at once, so the models are there before the first recompute(), even with no
    // state to read.
    rebuildRows();
}

AssistantSettingsPageState::~AssistantSettingsPageState() = default;

// Null while there is no state, so each caller tests the result and falls back to a default or
// does nothing.
AssistantState* AssistantSettingsPageState::assistant() const {
    PellivaneState* s = state();
    return s ? &s->assistantState() : nullptr;
}

// Rebuilds everything whichever areas changed. viewChanged is not emitted, since neither the
// section nor the open model changes here.
void AssistantSettingsPageState::recompute(Change::Areas) {
    rebuildRows();
    emit pageChanged();
}

void AssistantSettingsPageState::rebuildRows() {
    QList<RowModel::Row> models;
    for (const rules::ModelInfo& m : rules::models())
        models << RowModel::Row{m.value, {m.name, m.subtitle, rules::modelChip(m, modelPreference())}};
    modelRows_.setRows(std::move(models));
    QList<RowModel::Row> rail;
    for (const rules::RailRow& r :
         rules::railRows(detailsModel_, wantsGpt(), modelPreference(), offlineFallback()))
        rail << RowModel::Row{r.id, {r.label, r.value}};
    railRows_.setRows(std::move(rail));
    // The points have no key of their own, so their position serves as row id. With no model open
    // the list stays empty, and setting it clears the points of the model shown before.
    QList<RowModel::Row> bestFor;
    if (const rules::ModelInfo* m = rules::modelInfo(detailsModel_))
        for (qsizetype i = 0; i < m->bestFor.size(); ++i)
            bestFor << RowModel::Row{QString::number(i), {m->bestFor[i].text, m->bestFor[i].icon}};
    bestForRows_.setRows(std::move(bestFor));
}

// An unknown name or the current section changes nothing, so choosing the same section again
// leaves open details open. A real switch closes them.
void AssistantSettingsPageState::setSection(const QString& name) {
    const std::optional<AssistantSettingsSection> section = AssistantSettingsSection::fromName(name);
    if (!section || *section == section_) return;
    section_ = *section;
    detailsModel_.clear();
    rebuildRows();
    emit viewChanged();
    emit pageChanged();
}

QString AssistantSettingsPageState::viewKey() const { return rules::viewKey(section_, detailsModel_); }

// Like the other details texts below, this is looked up afresh on each read and is empty while no
// model is open.
QString AssistantSettingsPageState::detailsName() const {
    const rules::ModelInfo* m = rules::modelInfo(detailsModel_);
    return m ? m->name : QString();
}

QString AssistantSettingsPageState::detailsDescription() const {
    const rules::ModelInfo* m = rules::modelInfo(detailsModel_);
    return m ? m->description : QString();
}

QString AssistantSettingsPageState::detailsHowTitle() const {
    const rules::ModelInfo* m = rules::modelInfo(detailsModel_);
    return m ? QStringLiteral("How Brelt uses ") + m->shortName : QString();
}

QString AssistantSettingsPageState::detailsHowText() const {
    const rules::ModelInfo* m = rules::modelInfo(detailsModel_);
    return m ? m->howItIsUsed : QString();
}

QString AssistantSettingsPageState::detailsExpectation() const {
    const rules::ModelInfo* m = rules::modelInfo(detailsModel_);
    return m ? m->expectation : QString();
}

// Testing for empty is enough, because openDetails() admits only known models into detailsModel_.
QString AssistantSettingsPageState::railHeading() const {
    return rules::railHeading(!detailsModel_.isEmpty());
}

QString AssistantSettingsPageState::useModelLabel() const {
    const rules::ModelInfo* m = rules::modelInfo(detailsModel_);
    return m ? rules::useModelLabel(*m, modelPreference(), wantsGpt()) : QString();
}

bool AssistantSettingsPageState::busy() const {
    const AssistantState* a = assistant();
    return a && a->assistantBusy();
}

bool AssistantSettingsPageState::wantsGpt() const {
    const AssistantState* a = assistant();
    return a && a->assistantWantsGpt();
}

QString AssistantSettingsPageState::preference() const {
    const AssistantState* a = assistant();
    return a ? a->assistantPreference() : QString();
}

// Falls back to "auto", not to an empty string as preference() does, so without a state the chips
// show the badges and the rail lists both models.
QString AssistantSettingsPageState::modelPreference() const {
    const AssistantState* a = assistant();
    return a ? a->assistantModelPreference() : QStringLiteral("auto");
}

bool AssistantSettingsPageState::offlineFallback() const {
    const AssistantState* a = assistant();
    return a && a->assistantOfflineFallback();
}

QString AssistantSettingsPageState::modeLine() const { return rules::modeLine(wantsGpt()); }

QString AssistantSettingsPageState::serviceStatus() const {
    const AssistantState* a = assistant();
    return a ? rules::serviceStatusText(a->assistantServiceStatus(), a->assistantModelId())
             : rules::serviceStatusText(QString(), QString());
}

// Refusing unknown models keeps detailsModel_ either empty or the value of a listed model; asking
// for the open one again emits nothing.
void AssistantSettingsPageState::openDetails(const QString& model) {
    if (!rules::modelInfo(model) || model == detailsModel_) return;
    detailsModel_ = model;
    rebuildRows();
    emit viewChanged();
    emit pageChanged();
}

void AssistantSettingsPageState::closeDetails() {
    if (detailsModel_.isEmpty()) return;
    detailsModel_.clear();
    rebuildRows();
    emit viewChanged();
    emit pageChanged();
}

void AssistantSettingsPageState::chooseMode(const QString& value) {
    if (AssistantState* a = assistant()) a->updateAssistantPreference(value);
}

void AssistantSettingsPageState::setOfflineFallback(bool on) {
    if (AssistantState* a = assistant()) a->updateAssistantOfflineFallback(on);
}

// Does nothing while the assistant is busy or no details are open. It writes two preferences, the
// model and then the mode, so picking a model while offline also selects online AI.
void AssistantSettingsPageState::useOpenModel() {
    AssistantState* a = assistant();
    if (!a || a->assistantBusy() || !rules::modelInfo(detailsModel_)) return;
    a->updateAssistantModelPreference(detailsModel_);
    a->updateAssistantPreference(QStringLiteral("gpt"));
}

// Only a real boolean true counts. The type is checked first because toBool() would also turn a
// string such as "yes" into true, and this clears every conversation. An inactive page or a busy
// assistant stops it as well, and then no notice appears.
void AssistantSettingsPageState::answerClearHistory(const QVariant& answer) {
    AssistantState* a = assistant();
    if (answer.typeId() != QMetaType::Bool || !answer.toBool() || !a || !active() || a->assistantBusy())
        return;
    a->clearAllAssistantConversations();
    emit notice(QStringLiteral("Assistant history cleared on this device."));
}
