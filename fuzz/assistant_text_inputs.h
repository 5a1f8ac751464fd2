#pragma once

// One typed request, run through every text operation of the offline assistant and checked.
// The bytes are read as UTF-16 code units, so lone surrogates and every white space come
// through. Nothing may throw or run long, scores stay in 0..1, the intent is one of the known
// names, and a time of day is a minute of the day. The fuzz target and the test that replays
// its corpus share this.

#include "assistant/local_assistant_engine.h"

#include <QElapsedTimer>
#include <QSet>

#include <cstddef>
#include <cstdint>
#include <exception>
#include <string>

namespace brelt::fuzz {

using AssistantTextProblem = std::string;

// Built on the first call and shared by reference afterwards. The comparison is exact and
// case-sensitive, so an intent added to the engine must be added here too, or inputs that reach it
// are reported as unknown.
inline const QSet<QString>& assistantIntentNames() {
    static const QSet<QString> names{"undo",
                                     "redo",
                                     "dismissal",
                                     "confirmation",
                                     "memory_add",
                                     "team_join",
                                     "team_invite",
                                     "team_assign_work",
                                     "job_setup_help",
                                     "job_create",
                                     "job_description_update",
                                     "job_price_update",
                                     "job_delete",
                                     "job_reopen",
                                     "schedule_location",
                                     "schedule_duration",
                                     "schedule_visibility",
                                     "item_rename",
                                     "schedule_move",
                                     "schedule_delete",
                                     "document_help",
                                     "job_complete",
                                     "job_start",
                                     "template_help",
                                     "template_explain",
                                     "template_attach",
                                     "template_list",
                                     "item_edit",
                                     "job_list",
                                     "schedule_agenda",
                                     "schedule_next",
                                     "schedule_recurring",
                                     "schedule_create",
                                     "schedule_free_time",
                                     "schedule_workload",
                                     "team_availability",
                                     "team_message",
                                     "team_files",
                                     "team_members",
                                     "support_overwhelmed",
                                     "planning_help",
                                     "greeting",
                                     "small_talk",
                                     "thanks",
                                     "acknowledgement",
                                     "help_team",
                                     "conversation"};
    return names;
}

inline AssistantTextProblem assistantTextInput(const std::uint8_t* data, std::size_t size) {
    QString text(qsizetype(size / 2), Qt::Uninitialized);
    for (std::size_t i = 0; i + 1 < size; i += 2)
        text[qsizetype(i / 2)] = QChar(char16_t(data[i] | (data[i + 1] << 8)));
    using E = LocalAssistantEngine;
    // The readings kept for this request go with it, so each input leaves the heap as it found
    // it and the fuzzer's leak search runs only for a real leak.
    struct ForgetReadings {
        ~ForgetReadings() { E::forgetRecentReadings(); }
    } forget;
    QElapsedTimer clock;
    clock.start();
    try {
        const QString normalized = E::normalize(text);
        LocalAssistantCorrection correction;
        correction.normalizedPhrase = normalized;
        correction.intent = QStringLiteral("team_files");
        const LocalIntentResolution plain = E::resolve(text, {});
        if (!assistantIntentNames().contains(plain.intent)) return "an unknown intent was given";
        if (plain.confidence != 1.0 && plain.confidence != 0.55 && plain.confidence != 0.2)
            return "a confidence outside the three values was given";
        (void)E::resolve(text, {correction});
        (void)E::isAgendaQuestion(text);
        (void)E::isScheduleRequest(text);
        for (const QString& name : {QStringLiteral("Fire Door Inspection"), normalized.left(24), QString()}) {
            const double score = E::entitySimilarity(text, name);
            if (!(score >= 0.0 && score <= 1.0)) return "an entity score outside 0..1";
            const double similar = E::similarity(text, name);
            if (!(similar >= 0.0 && similar <= 1.0)) return "a similarity outside 0..1";
        }
        if (const auto clue = E::inferClue(text); clue && !assistantIntentNames().contains(clue->intent))
            return "a clue with an unknown intent";
        (void)E::jobTitle(text);
        (void)E::description(text);
        (void)E::location(text);
        (void)E::titleCase(text);
        if (const auto price = E::price(text); price && !(*price >= 0.0))
            return "a negative or undefined price";
        if (const auto minutes = E::durationMinutes(text); minutes && *minutes < 0)
            return "a negative duration";
        if (const auto minute = E::timeMinutes(text); minute && (*minute < 0 || *minute > 1439))
            return "a time of day outside the day";
    } catch (const std::exception& e) {
        return std::string("a text operation threw: ") + e.what();
    }
    // Every pattern is bounded: a few kilobytes of text take well under a second.
    if (size <= 8192 && clock.elapsed() > 2000) return "a short text took more than two seconds";
    return {};
}

}  // namespace brelt::fuzz
