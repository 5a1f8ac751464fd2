#pragma once

// The requests the offline assistant tells apart, and the one name each is stored under.
// Workspaces keep these names (the intent of a half-finished request in the dialogue context,
// the intent a correction teaches), so a name never changes once written; code reads and
// writes intents only through this type and converts at the stored edge.

#include <QString>
#include <QStringView>

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>

// In the order the classification rules try them; Conversation, the fallback, last.
enum class LocalIntent {
    Undo,
    Redo,
    Dismissal,
    Confirmation,
    MemoryAdd,
    TeamJoin,
    TeamInvite,
    TeamAssignWork,
    JobSetupHelp,
    JobCreate,
    JobDescriptionUpdate,
    JobPriceUpdate,
    JobDelete,
    JobReopen,
    ScheduleLocation,
    ScheduleDuration,
    ScheduleVisibility,
    ItemRename,
    ScheduleMove,
    ScheduleDelete,
    DocumentHelp,
    JobComplete,
    JobStart,
    TemplateHelp,
    TemplateExplain,
    TemplateAttach,
    TemplateList,
    ItemEdit,
    JobList,
    ScheduleAgenda,
    ScheduleNext,
    ScheduleRecurring,
    ScheduleCreate,
    ScheduleFreeTime,
    ScheduleWorkload,
    TeamAvailability,
    TeamMessage,
    TeamFiles,
    TeamMembers,
    SupportOverwhelmed,
    PlanningHelp,
    Greeting,
    SmallTalk,
    Thanks,
    Acknowledgement,
    HelpTeam,
    Conversation,
};

inline constexpr std::size_t kLocalIntentCount = std::size_t(LocalIntent::Conversation) + 1;

constexpr std::size_t localIntentIndex(LocalIntent intent) { return std::size_t(intent); }

// The stored name of each intent, in the order of the enumeration.
inline constexpr std::array<std::u16string_view, kLocalIntentCount> kLocalIntentNames{
    u"undo",
    u"redo",
    u"dismissal",
    u"confirmation",
    u"memory_add",
    u"team_join",
    u"team_invite",
    u"team_assign_work",
    u"job_setup_help",
    u"job_create",
    u"job_description_update",
    u"job_price_update",
    u"job_delete",
    u"job_reopen",
    u"schedule_location",
    u"schedule_duration",
    u"schedule_visibility",
    u"item_rename",
    u"schedule_move",
    u"schedule_delete",
    u"document_help",
    u"job_complete",
    u"job_start",
    u"template_help",
    u"template_explain",
    u"template_attach",
    u"template_list",
    u"item_edit",
    u"job_list",
    u"schedule_agenda",
    u"schedule_next",
    u"schedule_recurring",
    u"schedule_create",
    u"schedule_free_time",
    u"schedule_workload",
    u"team_availability",
    u"team_message",
    u"team_files",
    u"team_members",
    u"support_overwhelmed",
    u"planning_help",
    u"greeting",
    u"small_talk",
    u"thanks",
    u"acknowledgement",
    u"help_team",
    u"conversation",
};

// The stored name (it shares the table's characters; nothing is allocated).
QString localIntentName(LocalIntent intent);
// The intent stored under `name` (exact, case included); none for any other text, such as a
// name written by a later version or a damaged file.
std::optional<LocalIntent> localIntentNamed(QStringView name);

// Whether a stored correction may teach the intent: the requests that find or change records
// and the fallback. Corrections to the others (undo, greetings, plain answers) are ignored.
bool isCorrectableIntent(LocalIntent intent);
