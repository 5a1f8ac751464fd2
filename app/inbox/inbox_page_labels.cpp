/*
 * Turns times, kinds, statuses and counts into the English wording of the Inbox, and widths into
 * layout decisions. Date functions convert a moment to local time, split it into fields and pass
 * these to the small formatters at the top; a missing time leaves early with a phrase of its own.
 * Kind and category names run through chains of comparisons whose last return serves unknown
 * names, so a new kind needs a branch in each chain where that fallback does not suit it. The
 * notices near the end are built from these labels, so rewording a label also rewords the
 * sentences around it.
 */
#include "inbox/inbox_page_labels.h"

#include "shell/kit/label_helpers.h"
#include "records/white_space.h"

#include <QRegularExpression>

#include <algorithm>
#include <chrono>

namespace {

// Fixed English names, so the dates do not follow the system language.
constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                   "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// The clamp keeps the index inside the table: 0 gives "Jan" and 13 gives "Dec".
QString month(int m) { return QString::fromLatin1(kMonths[std::clamp(m, 1, 12) - 1]); }
// Pads to at least two digits, so 5 becomes "05"; a longer number is not cut.
QString two(int n) { return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0')); }

QString dayMonthYear(const RecordTime::Fields& f) {
    return QStringLiteral("%1 %2 %3").arg(f.day).arg(month(f.month)).arg(f.year);
}
QString clock(const RecordTime::Fields& f) { return two(f.hour) + QLatin1Char(':') + two(f.minute); }

bool sameDate(const RecordTime::Fields& a, int year, int m, int day) {
    return a.year == year && a.month == m && a.day == day;
}

}  // namespace

QString inboxFullDate(const std::optional<RecordTime>& time, bool includeTime) {
    if (!time) return QStringLiteral("Not provided");
    // The conversion comes before the split into fields, because a moment late in the evening can
    // fall on another day in local time.
    const RecordTime::Fields f = time->toLocal().fields();
    return includeTime ? dayMonthYear(f) + QStringLiteral(" · ") + clock(f) : dayMonthYear(f);
}

// Counts elapsed time, not calendar days, and tests the shortest span first, so each branch may
// rely on the earlier ones having failed. Counts are cut, not rounded: 119 minutes read "1h ago".
QString inboxRelativeTime(const std::optional<RecordTime>& time, const RecordTime& now) {
    using namespace std::chrono;
    if (!time) return QStringLiteral("Date not provided");
    const microseconds d = now - *time;
    // A time later than now gives a negative span; it skips the relative forms and is shown as a
    // date.
    if (d >= microseconds::zero()) {
        if (d < minutes(1)) return QStringLiteral("Just now");
        if (d < hours(1)) return QString::number(duration_cast<minutes>(d).count()) + QStringLiteral("m ago");
        if (d < hours(24)) return QString::number(duration_cast<hours>(d).count()) + QStringLiteral("h ago");
        // 167 hours give 167 / 24 = 6, "6d ago"; from 168 hours on the date is shown.
        if (d < hours(24 * 7))
            return QString::number(duration_cast<hours>(d).count() / 24) + QStringLiteral("d ago");
    }
    return inboxFullDate(time, false);
}

// Compares local calendar days, unlike inboxRelativeTime: an entry of 23:50 seen at 00:10 is
// "Yesterday" here but "20m ago" there.
QString formatInboxCardTimestamp(const std::optional<RecordTime>& time, const RecordTime& now) {
    if (!time) return QStringLiteral("No date");
    const RecordTime::Fields f = time->toLocal().fields();
    const RecordTime::Fields today = now.toLocal().fields();
    if (sameDate(f, today.year, today.month, today.day)) return clock(f);
    // The calendar day before today, carried over month and year ends by the C library.
    const RecordTime::Fields yesterday =
        RecordTime::fromLocal(today.year, today.month, today.day - 1, 12).fields();
    if (sameDate(f, yesterday.year, yesterday.month, yesterday.day)) return QStringLiteral("Yesterday");
    const QString dayMonth = QStringLiteral("%1 %2").arg(f.day).arg(month(f.month));
    // Reached by older days and by days still to come; the year is added only where it differs
    // from the current one.
    return f.year == today.year ? dayMonth : dayMonth + QLatin1Char(' ') + QString::number(f.year);
}

QString inboxFullTimestamp(const std::optional<RecordTime>& time) {
    if (!time) return QStringLiteral("Date not provided");
    return inboxFullDate(time, true);
}

QString inboxMessageTime(const std::optional<RecordTime>& time) {
    if (!time) return QStringLiteral("Date not available");
    const RecordTime::Fields f = time->toLocal().fields();
    // Day and month stay unpadded while the clock is padded, as in "5/3/2025 · 09:05". The clock
    // text is appended after the last arg call.
    return QStringLiteral("%1/%2/%3 · ").arg(f.day).arg(f.month).arg(f.year) + clock(f);
}

QString inboxKindLabel(const QString& kind, bool welcome) {
    // Tested before the kind, so the welcome entry gets this label whatever kind it carries.
    if (welcome) return QStringLiteral("Getting started");
    if (kind == QLatin1String("jobRequest")) return QStringLiteral("Job request");
    if (kind == QLatin1String("teamRequest")) return QStringLiteral("Team join request");
    if (kind == QLatin1String("contactRequest")) return QStringLiteral("Contact request");
    if (kind == QLatin1String("teamInvitation")) return QStringLiteral("Team invitation");
    if (kind == QLatin1String("directMessage")) return QStringLiteral("Direct message");
    return QStringLiteral("Activity update");
}

QString inboxAcceptLabel(const QString& kind) {
    if (kind == QLatin1String("jobRequest")) return QStringLiteral("Accept job");
    if (kind == QLatin1String("teamRequest")) return QStringLiteral("Approve request");
    if (kind == QLatin1String("contactRequest")) return QStringLiteral("Add contact");
    if (kind == QLatin1String("teamInvitation")) return QStringLiteral("Join team");
    if (kind == QLatin1String("directMessage")) return QStringLiteral("Open conversation");
    return QStringLiteral("Open");
}

QString inboxKindExplanation(const QString& kind) {
    if (kind == QLatin1String("jobRequest"))
        return QStringLiteral(
            "Accepting moves the offer into your Jobs workflow. You can continue working on it from Jobs; no "
            "document is submitted by this button.");
    if (kind == QLatin1String("teamRequest"))
        return QStringLiteral(
            "Approving shares a team invitation with this person. They can use it to join the workspace "
            "under "
            "its existing membership permissions.");
    if (kind == QLatin1String("contactRequest"))
        return QStringLiteral(
            "Accepting creates a contact connection. Your profile visibility settings still apply; this does "
            "not "
            "share your whole Library.");
    if (kind == QLatin1String("teamInvitation"))
        return QStringLiteral(
            "Joining registers your membership with the team. Team members can see the profile details and "
            "content shared through that workspace.");
    if (kind == QLatin1String("directMessage"))
        return QStringLiteral("Open the conversation to read and reply privately.");
    return QStringLiteral(
        "This is an activity update. Reading it does not approve a request or change your workspace.");
}

QString inboxAcceptedLabel(const QString& kind) {
    if (kind == QLatin1String("jobRequest")) return QStringLiteral("Job accepted");
    if (kind == QLatin1String("teamRequest")) return QStringLiteral("Request approved");
    if (kind == QLatin1String("contactRequest")) return QStringLiteral("Contact added");
    if (kind == QLatin1String("teamInvitation")) return QStringLiteral("Team joined");
    // Conversations and activity updates have nothing to accept, so they share this word with
    // unknown kinds. inboxAnswerNotice and inboxInspectorNotice put their own text after the
    // label, which is why it has no full stop.
    return QStringLiteral("Read");
}

QString inboxCategoryLabel(const QString& category, bool onTab) {
    if (category == QLatin1String("jobs")) return QStringLiteral("Jobs");
    if (category == QLatin1String("teams")) return QStringLiteral("Teams");
    if (category == QLatin1String("contacts")) return QStringLiteral("Contacts");
    if (category == QLatin1String("messages")) return QStringLiteral("Messages");
    // Without onTab, "all" drops to "Updates", the same return that serves "updates" itself and
    // unknown names.
    if (category == QLatin1String("all") && onTab) return QStringLiteral("All");
    return QStringLiteral("Updates");
}

QString inboxCategoryIcon(const QString& category) {
    if (category == QLatin1String("jobs")) return QStringLiteral("briefcase");
    if (category == QLatin1String("teams")) return QStringLiteral("group");
    if (category == QLatin1String("contacts")) return QStringLiteral("person_add");
    if (category == QLatin1String("messages")) return QStringLiteral("chat");
    if (category == QLatin1String("updates")) return QStringLiteral("bell");
    // Serves "all" as well as unknown names.
    return QStringLiteral("inbox");
}

QString inboxCardContext(const QString& kindLabel, const QString& senderName, const QString& targetName,
                         bool welcome, bool directMessage, qint64 unreadCount) {
    // The kind label is the first part in every case, so the joined line never starts with a
    // separator. With a sender and a target it reads "Job request · Sender · Target".
    QStringList parts{kindLabel};
    // Trimming serves only the blank test; the name is added as given. A conversation leaves its
    // sender out here.
    if (!senderName.trimmed().isEmpty() && !welcome && !directMessage) parts << senderName;
    if (!targetName.trimmed().isEmpty() && !welcome) parts << targetName;
    // A count of zero or less adds nothing, and only conversations show one: 1 gives "1 new
    // message", 3 gives "3 new messages".
    if (directMessage && unreadCount > 0)
        parts << QString::number(unreadCount) + QStringLiteral(" new ") +
                     (unreadCount == 1 ? QStringLiteral("message") : QStringLiteral("messages"));
    return parts.join(QStringLiteral(" · "));
}

QString inboxCardSummary(const QString& displayBody, int linkCount) {
    // Collapsing first means a body of blanks and line breaks alone counts as empty and gets one
    // of the two replacement sentences.
    const QString summary = collapseWhiteSpace(displayBody);
    if (!summary.isEmpty()) return summary;
    return linkCount > 0 ? QStringLiteral("Shared links attached.")
                         : QStringLiteral("No additional message.");
}

QString inboxLinksLine(int count) {
    return QString::number(count) + QStringLiteral(" shared ") +
           (count == 1 ? QStringLiteral("link") : QStringLiteral("links"));
}

QString inboxInitials(const QString& senderName) {
    const QString initials = initialsOf(senderName.trimmed());
    // The letter keeps the avatar from being blank when the name yields no initials.
    return initials.isEmpty() ? QStringLiteral("S") : initials;
}

QString inboxBadgeLetter(const QString& senderName) {
    const QString first = firstCharacter(senderName.trimmed());
    // Upper-cased here, so a name starting with a small letter still gives a capital badge.
    return first.isEmpty() ? QStringLiteral("S") : first.toUpper();
}

QString inboxMessageCount(int count) {
    return QString::number(count) + (count == 1 ? QStringLiteral(" message") : QStringLiteral(" messages"));
}

QString inboxAnswerFailureText(const QString& message) {
    // Built once and kept for later calls. The anchor ties the match to the start of the text, so
    // one leading prefix goes and the same word further on stays: "StateError: Bad state: x"
    // becomes "Bad state: x".
    static const QRegularExpression prefix(
        QStringLiteral("^(Bad state|StateError|HttpException|FormatException):\\s*"));
    const QString text = QString(message).remove(prefix).trimmed();
    // Also covers a message that held nothing but the prefix.
    return text.isEmpty() ? QStringLiteral("The request could not be processed. Please try again.") : text;
}

QString inboxDeclineTitle(bool teamInvitation) {
    return teamInvitation ? QStringLiteral("Decline this invitation?")
                          : QStringLiteral("Decline this request?");
}

QString inboxDeclineText(bool sample, bool collaborationTeamInvitation, const QString& title) {
    // Samples come first, since their decision stays local and the sentence must not speak of a
    // service. The title is joined with +, not arg, so a "%1" inside it stays plain text.
    if (sample) return QStringLiteral("Decline \u201C") + title + QStringLiteral("\u201D?");
    if (collaborationTeamInvitation)
        return QStringLiteral(
            "This hides the invitation on this device. It does not revoke the invitation or notify the "
            "sender, "
            "because the current service does not provide that action.");
    return QStringLiteral("Decline \u201C") + title +
           QStringLiteral("\u201D? The decision will be sent to the collaboration service.");
}

QString inboxAnswerNotice(const QString& kind, bool accept, bool collaborationTeamInvitation) {
    // On acceptance only the kind matters, as in "Job accepted."; on a decline the kind is not
    // read and the flag picks the sentence.
    if (accept) return inboxAcceptedLabel(kind) + QLatin1Char('.');
    return collaborationTeamInvitation ? QStringLiteral("Invitation hidden on this device.")
                                       : QStringLiteral("Request declined.");
}

// Accepted and declined are the two settled states; any other status, the empty text included, is
// treated as still open.
QString inboxInspectorNotice(const QString& status, bool sample, const QString& kind, const QString& category,
                             bool collaborationTeamInvitation) {
    if (status == QLatin1String("accepted")) {
        if (sample) return QStringLiteral("You accepted this request. No further reply is needed.");
        return inboxAcceptedLabel(kind) + QStringLiteral(". You can stay in Inbox or continue in ") +
               inboxCategoryLabel(category) + QLatin1Char('.');
    }
    if (status == QLatin1String("declined")) {
        return collaborationTeamInvitation
                   ? QStringLiteral("Declined on this device. This does not revoke the original invitation.")
                   : QStringLiteral("Declined. No further reply is needed.");
    }
    // For a sample job request this reads "Choose Accept job or Decline to respond.", so the text
    // names the same label as inboxAcceptLabel gives.
    if (sample)
        return QStringLiteral("Choose ") + inboxAcceptLabel(kind) +
               QStringLiteral(" or Decline to respond. Your choice is shown here in Inbox.");
    return inboxKindExplanation(kind);
}

// Larger text needs a wider page: at scale 1.25 the break lies at 1225. The floor of 0.01 prevents
// a division by zero.
bool inboxPageWide(double width, double textScale) { return width / std::max(textScale, 0.01) >= 980; }

double inboxPanelDefaultWidth(double textScale) { return std::clamp(300 * textScale, 300.0, 380.0) + 10; }

// The limit itself is not compact: at scale 1.5 a card of 960 still gets the full layout.
bool inboxCardCompact(double width, double textScale) { return width / std::max(textScale, 0.01) < 640; }

double inboxCardTrailingWidth(bool answerableOrDecided, double textScale) {
    // Scales without limits, unlike the panel width: at 1.5 the two widths are 204 and 123.
    return (answerableOrDecided ? 136 : 82) * textScale;
}
