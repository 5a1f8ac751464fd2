/*
 * Turns jobs, sessions, library items and the account profile into what the dashboard shows:
 * filtered and ordered lists, short labels, and strings that identify a card's content.
 * HomeScreenState::select runs the per-card functions with a single `now`, and the key and
 * identity methods then build their strings from the lists it stored. The replaceable clock is the
 * one piece of shared mutable state; the other functions work from their arguments, so the caller
 * passes the time in.
 */
#include "shell/dashboard/home_screen_state.h"

#include "schedule/schedule_rules.h"

#include "shell/kit/day_start.h"
#include "shell/page_labels.h"
#include "records/white_space.h"

#include <QRegularExpression>

#include <algorithm>
#include <array>
#include <chrono>
#include <vector>

using namespace pagelabels;

namespace {

// Holds the replacement clock in a function-local static, so it is built at first use whatever the
// initialisation order. An empty function means no replacement is set.
std::function<RecordTime()>& clockSlot() {
    static std::function<RecordTime()> clock;
    return clock;
}

// Indexed with weekday - 1, so Monday must stay first.
constexpr std::array<const char*, 7> kWeekdays = {"Monday", "Tuesday",  "Wednesday", "Thursday",
                                                  "Friday", "Saturday", "Sunday"};
constexpr std::array<const char*, 12> kMonths = {"January",   "February", "March",    "April",
                                                 "May",       "June",     "July",     "August",
                                                 "September", "October",  "November", "December"};

QString flag(bool value) { return value ? QStringLiteral("true") : QStringLiteral("false"); }

}  // namespace

// An empty slot falls back to the real time, so passing an empty function to setDashboardClock
// restores the normal clock.
RecordTime dashboardClock() { return clockSlot() ? clockSlot()() : RecordTime::now(); }
void setDashboardClock(std::function<RecordTime()> clock) { clockSlot() = std::move(clock); }

// Greets by the first word of the label; a label without words gives "there". Hours 3 to 11 are
// morning and 12 to 17 afternoon, so 2 o'clock at night still reads "Good evening".
QString dashboardGreeting(const RecordTime& now, const QString& displayLabel) {
    const QStringList words = whiteSpaceWords(displayLabel);
    const QString name = words.isEmpty() ? QStringLiteral("there") : words.first();
    const int hour = now.fields().hour;
    const char* salutation = hour >= 3 && hour <= 11    ? "Good morning"
                             : hour >= 12 && hour <= 17 ? "Good afternoon"
                                                        : "Good evening";
    return QLatin1String(salutation) + QStringLiteral(", ") + name;
}

QString dashboardLongDate(const RecordTime& date) {
    const auto f = date.fields();
    // Weekday and month count from 1 and are not range-checked here; a 0 would read outside the
    // arrays.
    return QLatin1String(kWeekdays[f.weekday - 1]) + QLatin1Char(' ') + QString::number(f.day) +
           QLatin1Char(' ') + QLatin1String(kMonths[f.month - 1]) + QLatin1Char(' ') +
           QString::number(f.year);
}

// Keeps the input order and looks at the due date alone; dashboardTodayJobs also requires an open
// job and sorts.
QList<JobItem> dashboardPriorityJobs(const QList<JobItem>& jobs, const RecordTime& today) {
    QList<JobItem> due;
    for (const JobItem& job : jobs)
        if (job.dueDate && sameDay(*job.dueDate, today)) due << job;
    return due;
}

QString dashboardDueLabel(const RecordTime& date, const RecordTime& now) {
    const RecordTime today = startOfDay(now);
    if (sameDay(date, today)) return QStringLiteral("Today");
    if (sameDay(date, today + std::chrono::seconds(86400))) return QStringLiteral("Tomorrow");
    return dateLabel(date);
}

QString dashboardRelativeDate(const RecordTime& stamp, const RecordTime& now) {
    if (sameDay(stamp, now)) return QStringLiteral("Today ") + timeLabel(stamp);
    // Counts elapsed 24-hour periods rather than calendar days, rounding down: 50 hours gives 2,
    // shown as "2 days ago".
    const auto days = std::chrono::duration_cast<std::chrono::hours>(now - stamp).count() / 24;
    if (days == 1) return QStringLiteral("Yesterday");
    if (days >= 2 && days <= 6) return QString::number(days) + QStringLiteral(" days ago");
    return dateLabel(stamp);
}

// Searches the lower-cased name and content type as one text, so either can decide. Tests run from
// top to bottom and the first match wins. The needles match anywhere, which lets ".doc" cover
// ".docx" and ".xls" cover ".xlsx".
DashboardDocumentKind dashboardDocumentSpec(const QString& name, const QString& contentType) {
    const QString text = name.toLower() + QLatin1Char(' ') + contentType.toLower();
    const auto any = [&](std::initializer_list<const char*> needles) {
        return std::any_of(needles.begin(), needles.end(),
                           [&](const char* n) { return text.contains(QLatin1String(n)); });
    };
    if (any({".pdf", "pdf"})) return {QStringLiteral("PDF"), QStringLiteral("pdf"), 0xFFB5463C};
    if (any({".doc", "word"})) return {QStringLiteral("Word"), QStringLiteral("document"), 0xFF4C6EAA};
    if (any({".xls", "spreadsheet", "excel"}))
        return {QStringLiteral("Spreadsheet"), QStringLiteral("grid"), 0xFF3E7C5A};
    if (any({".jpg", ".jpeg", ".png", "image"}))
        return {QStringLiteral("Image"), QStringLiteral("image"), 0xFF9A6D27};
    return {QStringLiteral("File"), QStringLiteral("file"), 0xFF69665F};
}

DashboardStatusPill dashboardStatusPill(const JobItem& job, const RecordTime& now) {
    // The deadline outranks the status: the status label is reached only when the job is neither
    // overdue nor due today.
    if (isJobOverdue(job, now)) return {QStringLiteral("Overdue"), QStringLiteral("error")};
    if (job.dueDate && sameDay(*job.dueDate, now))
        return {QStringLiteral("Due today"), QStringLiteral("error")};
    const JobStatus status = jobStatusOf(job);
    return {jobStatusLabel(status),
            status == JobStatus::active ? QStringLiteral("primary") : QStringLiteral("muted")};
}

QString dashboardAssigneeText(const JobItem& job) {
    // Assigned names win over the claimant, and only the first name is shown.
    if (!job.assigneeNames.isEmpty()) return job.assigneeNames.first();
    if (job.claimedBy) return *job.claimedBy;
    return QStringLiteral("Unassigned");
}

QString dashboardSiteText(const JobItem& job) {
    // Presence decides, not content: a counterparty name that is set is used even if trimming
    // leaves it empty.
    if (job.counterpartyName) return job.counterpartyName->trimmed();
    if (job.teamName) return job.teamName->trimmed();
    return job.origin.trimmed();
}

QString dashboardInitials(const QString& name) {
    // Matches the placeholder from dashboardAssigneeText, which would otherwise give "U"; the two
    // texts must stay the same.
    if (name == QLatin1String("Unassigned")) return QStringLiteral("—");
    const QStringList words = whiteSpaceWords(name);
    QString initials;
    // Takes at most two words, so "Mary Ann Lee" gives "MA", and a name without words gives an
    // empty string.
    for (qsizetype i = 0; i < std::min<qsizetype>(2, words.size()); ++i)
        initials += words[i].left(1).toUpper();
    return initials;
}

quint32 dashboardSessionColour(const QString& type) { return sessionTypeColor(type); }

bool dashboardSessionRunning(const ScheduleBlock& session, const RecordTime& now) {
    if (!sameDay(session.date, now)) return false;
    const auto f = now.fields();
    const qint64 minute = f.hour * 60 + f.minute;
    // The end minute is excluded. A session starting at 540 for 60 minutes runs from 540 to 599,
    // so one starting at 600 follows without overlap.
    return minute >= session.startMinutes && minute < session.startMinutes + session.durationMinutes;
}

bool dashboardJobBefore(const JobItem& a, const QString& lowerTitleA, const JobItem& b,
                        const QString& lowerTitleB) {
    return dashboardJobBefore(a.dueDate, lowerTitleA, b.dueDate, lowerTitleB);
}

// Jobs with a deadline come before those without; equal deadlines, or none on both sides, fall
// through to the title. Equal jobs give false both ways, as std::stable_sort requires of its
// comparison. The titles must already be lower-cased, because the comparison is case-sensitive.
bool dashboardJobBefore(const std::optional<RecordTime>& dueA, const QString& lowerTitleA,
                        const std::optional<RecordTime>& dueB, const QString& lowerTitleB) {
    if (dueA && !dueB) return true;
    if (!dueA && dueB) return false;
    if (dueA && dueB && !dueA->isAtSameMomentAs(*dueB)) return dueA->isBefore(*dueB);
    return lowerTitleA.compare(lowerTitleB) < 0;
}

// Covers only id, status and due date, so a changed title alone leaves the key as it was. A job
// without a deadline ends in a bare colon.
QString dashboardJobKeyPart(const JobItem& job) {
    return job.id + QLatin1Char(':') + job.status + QLatin1Char(':') +
           (job.dueDate ? job.dueDate->toIso() : QString());
}

QList<JobItem> dashboardTodayJobs(const QList<JobItem>& jobs, const RecordTime& now) {
    // Only today's jobs are shown, so they are picked before sorting: a stable sort of the few
    // gives the order they would have in the sorted whole. The sort keys (the deadline and the
    // lower-cased title of compareJobDeadline) are made once per job, not once per comparison.
    const DayWindow today(now);
    // Points into `jobs`, which outlives the sort, so sorting moves pointers and titles instead of
    // whole job records.
    struct Pick {
        const JobItem* job;
        QString title;
    };
    std::vector<Pick> due;
    for (const JobItem& job : jobs)
        if (dashboardListsJob(job, today)) due.push_back({&job, job.title.toLower()});
    std::stable_sort(due.begin(), due.end(), [](const Pick& a, const Pick& b) {
        return dashboardJobBefore(*a.job, a.title, *b.job, b.title);
    });
    QList<JobItem> picked;
    picked.reserve(static_cast<qsizetype>(due.size()));
    for (const Pick& p : due) picked << *p.job;
    return picked;
}

QList<ScheduleBlock> dashboardTodaySessions(const QList<ScheduleBlock>& sessions,
                                            const AccountProfile& profile, const RecordTime& now) {
    const DayWindow today(now);
    QList<ScheduleBlock> shown;
    for (const ScheduleBlock& session : sessions)
        if (today.contains(session.date) && session.appearsFor(profile.email)) shown << session;
    // All remaining sessions are on the same day, so the start minute is enough to order them.
    // Sorting comes before the cut to four; the other way round, an early session late in the
    // input could be lost.
    std::stable_sort(shown.begin(), shown.end(), [](const ScheduleBlock& a, const ScheduleBlock& b) {
        return a.startMinutes < b.startMinutes;
    });
    return shown.mid(0, 4);
}

QList<LibraryItem> dashboardRecentDocuments(const QList<LibraryItem>& libraryItems) {
    QList<LibraryItem> recent;
    for (const LibraryItem& item : libraryItems)
        if (item.kind != QLatin1String("folder")) recent << item;
    // An item that was never updated counts from when it was added. documentsKey uses the same
    // fallback, so order and key rest on the same time.
    const auto lastChange = [](const LibraryItem& item) { return item.updatedAt.value_or(item.addedAt); };
    std::stable_sort(recent.begin(), recent.end(), [&](const LibraryItem& a, const LibraryItem& b) {
        return lastChange(a) > lastChange(b);
    });
    // mid returns the whole list when it holds fewer than four items.
    return recent.mid(0, 4);
}

HomeScreenState HomeScreenState::select(const QList<JobItem>& jobs, const QList<ScheduleBlock>& sessions,
                                        const QList<LibraryItem>& libraryItems, const AccountProfile& profile,
                                        const RecordTime& now) {
    HomeScreenState s;
    // The same `now` is stored and passed to each selection, so the greeting, date and cards agree
    // even around midnight.
    s.now = now;
    s.greeting = dashboardGreeting(now, profile.displayLabel());
    s.longDate = dashboardLongDate(now);
    s.todayJobs = dashboardTodayJobs(jobs, now);
    s.todaySessions = dashboardTodaySessions(sessions, profile, now);
    s.recentDocuments = dashboardRecentDocuments(libraryItems);
    return s;
}

// Parts follow the list order, so a reordering changes the key as well. With no jobs only the
// prefix remains.
QString HomeScreenState::jobsKey() const {
    QStringList parts;
    for (const JobItem& job : todayJobs) parts << dashboardJobKeyPart(job);
    return QStringLiteral("dashboard-jobs-") + parts.join(QLatin1Char('|'));
}

// Appends the two column flags in a fixed order, for example "-true-false" when the site shows and
// the assignee does not.
QString HomeScreenState::jobsIdentity(bool siteShown, bool assigneeShown) const {
    return jobsKey() + QLatin1Char('-') + flag(siteShown) + QLatin1Char('-') + flag(assigneeShown);
}

// Two sessions give a string such as "a:540:60|b:600:30"; an empty list gives an empty string, as
// there is no prefix.
QString HomeScreenState::sessionsIdentity() const {
    QStringList parts;
    for (const ScheduleBlock& s : todaySessions)
        parts << s.id + QLatin1Char(':') + QString::number(s.startMinutes) + QLatin1Char(':') +
                     QString::number(s.durationMinutes);
    return parts.join(QLatin1Char('|'));
}

// Includes the last change time, so a document updated in place gets a new key although its id
// stays.
QString HomeScreenState::documentsKey() const {
    QStringList parts;
    for (const LibraryItem& item : recentDocuments)
        parts << item.id + QLatin1Char(':') + item.updatedAt.value_or(item.addedAt).toIso();
    return QStringLiteral("dashboard-documents-") + parts.join(QLatin1Char('|'));
}

QString HomeScreenState::documentsIdentity(bool typeShown, bool ownerShown) const {
    return documentsKey() + QLatin1Char('-') + flag(typeShown) + QLatin1Char('-') + flag(ownerShown);
}
