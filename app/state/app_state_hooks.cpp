// Minimal stand-ins for members of the state whose owners define them in their own folders.
// Each is one function: remove it here when its real definition lands.

#include "state/app_state.h"

#include "records/errors.h"

QCoro::Task<QString> AssistantState::executeAssistantAiAction(const PellivaneAiAction&) {
    co_return QStringLiteral("Brelt did not confirm the change, so I will not say it succeeded.");
}
QCoro::Task<QString> AssistantState::applyLocalPlan(const PellivaneAiAction&) {
    co_return QStringLiteral("Brelt did not confirm the change, so I will not say it succeeded.");
}
QString AssistantState::assistantChangePreview(const PellivaneAiAction& action) const { return action.name; }
bool PellivaneAiAction::requiresConfirmation() const {
    return !QStringList{"create_job",
                        "update_job",
                        "create_schedule",
                        "update_schedule",
                        "create_template",
                        "duplicate_template",
                        "create_template_category",
                        "attach_template",
                        "append_job_document",
                        "set_job_template_values",
                        "create_team",
                        "update_team"}
                .contains(name) &&
           !(name == u"update_template" && !arguments.contains("sections"));
}
