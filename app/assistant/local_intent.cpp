/*
 * Converts intents to their stored names and back through one table, and decides which intents
 * count as correctable. An intent's value is its position in the table, so both directions work
 * only while the table keeps the order of the enumeration. The check at compile time keeps the
 * names filled and distinct, which makes the way back from a name unambiguous.
 */
#include "assistant/local_intent.h"

#include <algorithm>

// An intent added without a name, or under a name another already has, does not build.
static_assert([] {
    // An array entry with no initialiser is an empty view, so raising the count without adding a
    // name is caught here. Comparing each name with the earlier ones alone still covers every pair
    // once.
    for (std::size_t i = 0; i < kLocalIntentCount; ++i) {
        if (kLocalIntentNames[i].empty()) return false;
        for (std::size_t j = 0; j < i; ++j)
            if (kLocalIntentNames[j] == kLocalIntentNames[i]) return false;
    }
    return true;
}());

// The returned string borrows the table's characters instead of copying them. That holds because
// the table is a compile-time constant whose characters last as long as the process.
QString localIntentName(LocalIntent intent) {
    // at() throws std::out_of_range for a value outside the table, such as one cast from a bad
    // number, instead of reading past its end.
    const std::u16string_view name = kLocalIntentNames.at(localIntentIndex(intent));
    return QString::fromRawData(reinterpret_cast<const QChar*>(name.data()), qsizetype(name.size()));
}

// The comparison is exact, case included. An unknown name gives nullopt, and so does an empty one,
// since no entry in the table is empty.
std::optional<LocalIntent> localIntentNamed(QStringView name) {
    const auto found = std::find_if(kLocalIntentNames.cbegin(), kLocalIntentNames.cend(),
                                    [&](std::u16string_view known) { return QStringView(known) == name; });
    if (found == kLocalIntentNames.cend()) return std::nullopt;
    // The distance from the start of the table is the intent's value: a match on the first entry
    // gives the intent with value 0. Reordering the names alone would return the wrong intent
    // here.
    return LocalIntent(found - kLocalIntentNames.cbegin());
}

// Related intents can fall on different sides: ScheduleAgenda is correctable while ScheduleNext is
// not, and TemplateHelp is while TemplateExplain is not. Place a new intent by its own case, not
// by its group.
bool isCorrectableIntent(LocalIntent intent) {
    using enum LocalIntent;
    // There is no default label, so a compiler with switch warnings enabled can point out an
    // intent that has been added but not placed in either group.
    switch (intent) {
        case ScheduleAgenda:
        case ScheduleCreate:
        case ScheduleRecurring:
        case ScheduleMove:
        case ScheduleLocation:
        case ScheduleDuration:
        case ScheduleVisibility:
        case ScheduleDelete:
        case JobCreate:
        case JobDescriptionUpdate:
        case JobPriceUpdate:
        case ItemRename:
        case JobStart:
        case JobComplete:
        case JobReopen:
        case JobDelete:
        case DocumentHelp:
        case TemplateAttach:
        case TemplateHelp:
        case ItemEdit:
        case TeamAvailability:
        case TeamInvite:
        case TeamJoin:
        case TeamAssignWork:
        case TeamMessage:
        case TeamFiles:
        case TeamMembers:
        case PlanningHelp:
        case Conversation:
            return true;
        case Undo:
        case Redo:
        case Dismissal:
        case Confirmation:
        case MemoryAdd:
        case JobSetupHelp:
        case TemplateExplain:
        case TemplateList:
        case JobList:
        case ScheduleNext:
        case ScheduleFreeTime:
        case ScheduleWorkload:
        case SupportOverwhelmed:
        case Greeting:
        case SmallTalk:
        case Thanks:
        case Acknowledgement:
        case HelpTeam:
            return false;
    }
    // Reached only by a value that matches none of the cases above; it counts as not correctable.
    return false;
}
