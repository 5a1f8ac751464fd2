#pragma once

// The People tab's and the member inspector's rules, as pure answers over records: the
// labels of a membership, the listed rows, the heading line, what the row menu offers, the
// attached inspector's layout, the access editor's check boxes, a member's next session and
// the decorative week preview of the member profile.

#include "shell/kit/count_label.h"
#include "records/schedule_records.h"
#include "records/team_records.h"

#include <QDate>
#include <QList>
#include <QString>

#include <optional>

namespace teampeople {

// "Pending", "Active", "Expired", "Failed", or the stored word with a capital first letter.
QString membershipStatus(const TeamMember& member);
// The member's trimmed name, else the part of the e-mail before "@", else "Team member".
QString displayName(const TeamMember& member);
// "Owner", "Administrator" or "Member"; unlike the access policy it ignores the status.
QString memberRole(const TeamSpace& team, const TeamMember& member);
// The team's jobs, of any status, whose claim is the member's.
QList<JobItem> assignedJobs(const TeamSpace& team, const TeamMember& member);

inline const QString kAllRoles = QStringLiteral("All roles");
inline const QString kAllStatuses = QStringLiteral("All statuses");
QStringList roleFilters();
QStringList statusFilters();

// The members in stored order that the search text and both filters keep.
QList<TeamMember> filteredMembers(const TeamSpace& team, const QString& query, const QString& roleFilter,
                                  const QString& statusFilter);
// "3 members with access to Site Safety." and, when some are not active, " 1 pending invitation."
QString peopleSubtitle(const TeamSpace& team);
using ::countLabel;

// What the signed-in user may do to one member, as the row menu and the inspector ask it.
struct MemberActions {
    bool editAccess = false;  // "Manage access"
    bool changeRole = false;  // "Change role"
    bool resend = false;      // "Resend invitation"
    bool remove = false;      // "Remove from team"
    bool message = false;     // "Message member" (shown)
};
// `networkReason` is the team's unavailable reason with the network needed (none when free).
MemberActions memberActions(const TeamSpace& team, const QString& userEmail, const TeamMember& member,
                            bool networkBlocked);

// The attached inspector: wide (a side panel) or narrow (an overlay), and its width.
struct InspectorLayout {
    bool wide = false;
    double panelWidth = 0;
};
InspectorLayout inspectorLayout(double availableWidth, double textScale);

// The access editor's box for one right: its value while editing, and whether it may change.
bool accessBoxChecked(const TeamPermissions& chosen, TeamPermission permission, const QString& chosenRole);
struct AccessBoxInputs {
    bool supported = false;  // the team keeps individual rights
    bool mayEdit = false;    // the user may edit this member now
    bool writable = false;   // the team can be written now
    bool saving = false;
    bool userIsOwner = false;
    bool userHoldsRight = false;
    bool checkedNow = false;
};
// A user may take away a right they lack, never give it.
bool accessBoxEnabled(const AccessBoxInputs& in);

// The recipients of a team session: everyone active for "all", the listed people for
// "selected", nobody otherwise.
QStringList sessionRecipients(const TeamSpace& team, const ScheduleBlock& session);
// The member's first team session on `today` or later (by day, then start minute).
std::optional<ScheduleBlock> upcomingSession(const QList<ScheduleBlock>& sessions, const TeamSpace& team,
                                             const QString& memberEmail, const QDate& today);

// One day of the week preview, in pixels from the top of a day area `dayHeight` high.
struct WeekPreviewDay {
    int firstTop = 0;
    int firstHeight = 0;
    bool second = false;
    int secondTop = 0;
    int secondHeight = 0;
};
// Monday to Friday for a member id: the same id always gives the same pattern.
QList<WeekPreviewDay> memberWeekPreview(const QString& memberId, int dayHeight);

}  // namespace teampeople
