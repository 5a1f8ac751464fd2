/*
 * Looks up the texts a person sees for a named action, and formats clock times and clipped texts.
 * Both label functions search one table through textsFor and fall back to a generic sentence when
 * it has no row, so an action works without an entry here. Nothing is kept between calls.
 */
#include "assistant/assistant_labels.h"

#include <array>

namespace {

struct ActionTexts {
    const char16_t* name;
    const char16_t* progress;
    const char16_t* title;
};

// Names match exactly, case included, and the first matching row wins. A name with no row, such as
// delete_team, gets the generic texts of the two callers.
constexpr std::array kActionTexts{
    ActionTexts{u"create_job", u"Creating the Job", u"Job created"},
    ActionTexts{u"update_job", u"Updating the Job", u"Job updated"},
    ActionTexts{u"delete_job", u"Removing the Job", u"Job removed"},
    ActionTexts{u"create_schedule", u"Creating the schedule entry", u"Schedule entry created"},
    ActionTexts{u"update_schedule", u"Updating the schedule", u"Schedule updated"},
    ActionTexts{u"delete_schedule", u"Removing the schedule entry", u"Schedule entry removed"},
    ActionTexts{u"create_template", u"Creating the template", u"Template created"},
    ActionTexts{u"update_template", u"Updating the form", u"Template updated"},
    ActionTexts{u"set_job_template_values", u"Updating the form", u"Template updated"},
    ActionTexts{u"append_job_document", u"Creating the document", u"Document updated"},
    ActionTexts{u"replace_job_document", u"Creating the document", u"Document updated"},
    ActionTexts{u"create_team", u"Creating the team", u"Team created"},
    ActionTexts{u"invite_team_member", u"Inviting the team member", u"Invitation sent"},
    ActionTexts{u"send_direct_message", u"Sending the message", u"Message sent"},
    ActionTexts{u"send_team_message", u"Sending the message", u"Message sent"},
};

// The pointer refers into the constant table, so it stays valid for the whole run; null means
// there is no row.
const ActionTexts* textsFor(QStringView name) {
    for (const ActionTexts& texts : kActionTexts)
        if (name == QStringView(texts.name)) return &texts;
    return nullptr;
}

}  // namespace

QString assistantActionProgressLabel(QStringView actionName) {
    const ActionTexts* texts = textsFor(actionName);
    return texts ? QString::fromUtf16(texts->progress) : QStringLiteral("Completing the action");
}

QString assistantOutcomeTitle(QStringView actionName) {
    const ActionTexts* texts = textsFor(actionName);
    return texts ? QString::fromUtf16(texts->title) : QStringLiteral("Brelt updated");
}

QString formatAssistantMinutes(int minutes) {
    // The hours truncate toward zero; the minutes part is taken modulo 60 and never negative.
    const int hours = minutes / 60;
    // For 545 the hours are 9 and the rest is 5, each padded to two digits: "09:05".
    const int rest = ((minutes % 60) + 60) % 60;
    return QStringLiteral("%1:%2").arg(hours, 2, 10, QLatin1Char('0')).arg(rest, 2, 10, QLatin1Char('0'));
}

QString assistantClip(const QString& text, qsizetype limit) {
    if (text.size() <= limit) return text;
    // The marker comes on top of the limit, so a clipped text is limit + 12 units long.
    return text.left(limit) + QStringLiteral("\n[truncated]");
}
