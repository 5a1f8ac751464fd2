#pragma once

// The offline assistant's ordered rule tables: word rewrites, intent rules and the clues of
// vague requests. Order is meaning: the first rule that holds wins.

#include "assistant/local_intent.h"

#include <array>
#include <optional>

namespace local_assistant_tables {

struct Rewrite {
    const char16_t* pattern;
    const char16_t* replacement;
};

// Which text an intent rule reads: the whole utterance without its final punctuation, the
// command form, or a test written out in the engine itself.
enum class RuleText { Whole, Command, Special };

struct Rule {
    LocalIntent intent;
    // The intent the schedule rule gives a request that does not repeat (none for the others).
    std::optional<LocalIntent> otherIntent;
    RuleText text;
    // One or two patterns; the rule holds when any of them matches.
    std::array<const char16_t*, 2> patterns;
};

struct ClueRow {
    const char16_t* pattern;
    LocalIntent intent;
    const char16_t* topic;
    const char16_t* target;
};

extern const std::array<Rewrite, 89> kRewrites;
extern const std::array<Rule, 45> kRules;
extern const std::array<ClueRow, 15> kClues;

}  // namespace local_assistant_tables
