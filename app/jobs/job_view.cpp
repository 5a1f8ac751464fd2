/*
 * Holds the rules by which job lists are split into tabs, filtered, searched, sorted and worded.
 * Tabs, filters and sorts each pair a list of choices with a function that reads their keys, and a
 * key it doesn't know falls to a default. Sorting first turns each job into numbers and lower-case
 * bytes, so the text work isn't repeated at each comparison. Sort titles, search texts and needles
 * share one byte encoding, and bytes made another way must not be compared with them.
 */
#include "jobs/job_view.h"

#include "shell/kit/label_helpers.h"

#include <algorithm>

namespace {

const QString kPersonal = QStringLiteral("personal");

// A job without a creation time counts as created on 1 January 2000 at 00:00 local time.
qint64 defaultCreatedMicros() {
    static const qint64 micros = RecordTime::fromLocal(2000, 1, 1).microsecondsSinceEpoch();
    return micros;
}

// The bytes of `text` with each UTF-16 unit on its own: one byte below 0x80, two below 0x800,
// three for every other unit, surrogates included.
qsizetype unitBytes(QStringView text) {
    // Starts from one byte per unit and adds the rest: "a€" gives 2 + 2 = 4, and an emoji of two
    // surrogates gives 2 + 4 = 6, where UTF-8 takes 4.
    qsizetype n = text.size();
    for (const QChar c : text)
        if (c.unicode() >= 0x80) n += c.unicode() < 0x800 ? 1 : 2;
    return n;
}

// Writes without a bounds check, so the buffer needs unitBytes(text) bytes from out on. The
// returned position is just past the last byte, where another part can follow.
char* putUnits(char* out, QStringView text) {
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        // é (0xE9) becomes 0xC3 0xA9. Bytes built this way sort in the same order as the UTF-16
        // units, so comparing sort titles as bytes agrees with comparing the lowered strings.
        if (u < 0x80) {
            *out++ = char(u);
        } else if (u < 0x800) {
            *out++ = char(0xC0 | (u >> 6));
            *out++ = char(0x80 | (u & 0x3F));
        } else {
            *out++ = char(0xE0 | (u >> 12));
            *out++ = char(0x80 | ((u >> 6) & 0x3F));
            *out++ = char(0x80 | (u & 0x3F));
        }
    }
    return out;
}

QByteArray unitBytesOf(QStringView text) {
    QByteArray bytes(unitBytes(text), Qt::Uninitialized);
    putUnits(bytes.data(), text);
    return bytes;
}

}  // namespace

// Works in whole days, against the midnight that began today. A job due today at 09:00 is not
// overdue at 15:00, though isJobPastDue() already says yes.
bool isJobOverdue(const JobItem& job, const RecordTime& now) {
    const auto today = now.fields();
    return isJobOpen(job) && job.dueDate &&
           job.dueDate->isBefore(RecordTime::fromLocal(today.year, today.month, today.day));
}

bool isJobPastDue(const JobItem& job, const RecordTime& now) {
    return isJobOpen(job) && job.dueDate && job.dueDate->isBefore(now);
}

// Dated jobs come before undated ones, and equal or missing dates fall back to the title without
// regard to case. The deadline branch of jobSortsBefore() keeps the same order, so a change here
// belongs there too.
int compareJobDeadline(const JobItem& a, const JobItem& b) {
    if (a.dueDate && !b.dueDate) return -1;
    if (!a.dueDate && b.dueDate) return 1;
    if (a.dueDate && b.dueDate && !a.dueDate->isAtSameMomentAs(*b.dueDate))
        return a.dueDate->isBefore(*b.dueDate) ? -1 : 1;
    return a.title.toLower().compare(b.title.toLower());
}

const QList<JobViewChoice>& jobWorkspaceTabs() {
    static const QList<JobViewChoice> tabs = {{kPersonal, QStringLiteral("My Jobs")},
                                              {QStringLiteral("received"), QStringLiteral("Received")},
                                              {QStringLiteral("sent"), QStringLiteral("Outgoing")},
                                              {QStringLiteral("team"), QStringLiteral("Team Jobs")}};
    return tabs;
}

bool jobInWorkspace(const JobItem& job, const QString& tabKey, const QString& profileEmail) {
    if (tabKey == QLatin1String("received")) return job.origin == QLatin1String("received");
    if (tabKey == QLatin1String("sent")) return job.origin == QLatin1String("sent");
    if (tabKey == QLatin1String("team")) return job.origin == QLatin1String("team");
    // The personal tab has no test of its own, so an unknown key ends up here as well. A team job
    // claimed by this user is in both the personal and the team tab.
    if (job.origin == QLatin1String("self")) return true;
    // A claim without an e-mail, or a blank one, is nobody's.
    return job.origin == QLatin1String("team") && job.claimedByEmail &&
           !accountKey(*job.claimedByEmail).isEmpty() &&
           accountKey(*job.claimedByEmail) == accountKey(profileEmail);
}

const QList<JobViewChoice>& jobStatusFilters() {
    static const QList<JobViewChoice> filters = {
        {QStringLiteral("all"), QStringLiteral("All statuses")},
        {QStringLiteral("ready"), jobStatusLabel(JobStatus::ready)},
        {QStringLiteral("active"), jobStatusLabel(JobStatus::active)},
        {QStringLiteral("overdue"), QStringLiteral("Overdue")},
        {QStringLiteral("archived"), jobStatusLabel(JobStatus::archived)}};
    return filters;
}

// "all" isn't tested: it reaches the final return, as an unknown key does, and lets each job
// through.
bool matchesJobView(const JobItem& job, const QString& key, const RecordTime& now) {
    if (key == QLatin1String("ready")) return job.status == QLatin1String("ready");
    if (key == QLatin1String("active")) return job.status == QLatin1String("active");
    if (key == QLatin1String("overdue")) return isJobOverdue(job, now);
    if (key == QLatin1String("archived")) return job.status == QLatin1String("archived");
    return true;
}

const QList<JobViewChoice>& jobSorts() {
    static const QList<JobViewChoice> sorts = {
        {QStringLiteral("deadline"), QStringLiteral("Deadline: soonest first")},
        {QStringLiteral("title"), QStringLiteral("Name: A to Z")},
        {QStringLiteral("newest"), QStringLiteral("Newest first")},
        {QStringLiteral("oldest"), QStringLiteral("Oldest first")},
        {QStringLiteral("price-high"), QStringLiteral("Highest price")},
        {QStringLiteral("price-low"), QStringLiteral("Lowest price")}};
    return sorts;
}

// A missing due date stays unset so that it can sort last, while a missing price becomes 0 and
// sorts with the free jobs: at the end for the highest price first, at the start for the lowest.
JobSortKey jobSortKey(const JobItem& job) {
    JobSortKey key;
    key.lowerTitle = unitBytesOf(job.title.toLower());
    if (job.dueDate) key.dueMicros = job.dueDate->microsecondsSinceEpoch();
    key.createdMicros = job.createdAt ? job.createdAt->microsecondsSinceEpoch() : defaultCreatedMicros();
    key.price = job.price.value_or(0);
    return key;
}

JobSortOrder jobSortOrder(const QString& sortKey) {
    if (sortKey == QLatin1String("deadline")) return JobSortOrder::deadline;
    if (sortKey == QLatin1String("title")) return JobSortOrder::title;
    if (sortKey == QLatin1String("oldest")) return JobSortOrder::oldest;
    if (sortKey == QLatin1String("price-high")) return JobSortOrder::priceHigh;
    if (sortKey == QLatin1String("price-low")) return JobSortOrder::priceLow;
    return JobSortOrder::newest;
}

// Equal keys give false in both directions, as std::stable_sort requires; using <= in a branch
// would break that.
bool jobSortsBefore(JobSortOrder order, const JobSortKey& a, const JobSortKey& b) {
    switch (order) {
        case JobSortOrder::deadline:
            if (a.dueMicros.has_value() != b.dueMicros.has_value()) return a.dueMicros.has_value();
            // After the line above, both dates are set or both are missing, so testing a alone
            // makes reading b valid.
            if (a.dueMicros && *a.dueMicros != *b.dueMicros) return *a.dueMicros < *b.dueMicros;
            return a.lowerTitle.compare(b.lowerTitle) < 0;
        case JobSortOrder::title:
            return a.lowerTitle.compare(b.lowerTitle) < 0;
        case JobSortOrder::oldest:
            return a.createdMicros < b.createdMicros;
        case JobSortOrder::priceHigh:
            return a.price > b.price;
        case JobSortOrder::priceLow:
            return a.price < b.price;
        case JobSortOrder::newest:
            break;
    }
    return a.createdMicros > b.createdMicros;
}

QList<JobItem> sortJobs(QList<JobItem> jobs, const QString& sortKey) {
    QList<std::pair<JobSortKey, qsizetype>> keys;
    keys.reserve(jobs.size());
    for (qsizetype i = 0; i < jobs.size(); ++i) keys.append({jobSortKey(jobs[i]), i});
    const JobSortOrder order = jobSortOrder(sortKey);
    // Sorts small pairs of key and index instead of whole jobs, then copies the jobs out by index.
    // Being stable, it keeps jobs with equal keys in their incoming order: two jobs at the same
    // price stay as they came.
    std::stable_sort(keys.begin(), keys.end(), [order](const auto& a, const auto& b) {
        return jobSortsBefore(order, a.first, b.first);
    });
    QList<JobItem> sorted;
    sorted.reserve(jobs.size());
    for (const auto& k : keys) sorted.append(jobs[k.second]);
    return sorted;
}

QString jobSearchText(const JobItem& job) {
    return (job.title + QLatin1Char(' ') + job.description).toLower();
}

QString jobSearchNeedle(const QString& searchText) { return searchText.trimmed().toLower(); }

// titleBytes, which may be null, receives the length of the title part, so a match at a lower
// offset begins in the title. "Café" with "Roof" gives 5 + 1 + 4 = 10 bytes and a title length of
// 5.
QByteArray jobSearchBytes(const JobItem& job, qsizetype* titleBytes) {
    // Lower-casing reads one character at a time, so the parts lowered apart are the whole
    // lowered; the bytes are sized exactly, as a list of many keeps them.
    const QString title = job.title.toLower();
    const QString description = job.description.toLower();
    const qsizetype head = unitBytes(title);
    QByteArray bytes(head + 1 + unitBytes(description), Qt::Uninitialized);
    char* out = putUnits(bytes.data(), title);
    *out++ = ' ';
    putUnits(out, description);
    if (titleBytes) *titleBytes = head;
    return bytes;
}

// Trimmed and lowered like the text it is looked for in, then encoded the same way. A toUtf8()
// here would miss characters outside the basic plane, whose surrogates are encoded one by one in
// the search bytes.
QByteArray jobSearchNeedleBytes(const QString& searchText) {
    return unitBytesOf(jobSearchNeedle(searchText));
}

QString jobStatusTone(const JobItem& job) { return jobStatusTone(jobStatusOf(job)); }

QString jobStatusTone(JobStatus status) {
    switch (status) {
        case JobStatus::active:
            return QStringLiteral("primary");
        case JobStatus::archived:
            return QStringLiteral("green");
        case JobStatus::ready:
            break;
    }
    return QStringLiteral("muted");
}

std::optional<JobApprovalBadge> jobApprovalBadge(const JobItem& job) {
    return jobApprovalBadge(jobApprovalBadgeKind(job));
}

// A pending approval reads differently from each side: on a sent job the review is this user's to
// do, on the others it is being waited for.
JobBadgeKind jobApprovalBadgeKind(const JobItem& job) {
    if (job.approvalStatus == QLatin1String("pending"))
        return job.origin == QLatin1String("sent") ? JobBadgeKind::reviewNeeded
                                                   : JobBadgeKind::awaitingReview;
    if (job.approvalStatus == QLatin1String("changes_requested")) return JobBadgeKind::changesRequested;
    if (job.approvalStatus == QLatin1String("approved")) return JobBadgeKind::approved;
    return JobBadgeKind::none;
}

std::optional<JobApprovalBadge> jobApprovalBadge(JobBadgeKind kind) {
    switch (kind) {
        case JobBadgeKind::reviewNeeded:
            return JobApprovalBadge{QStringLiteral("Review needed"), QStringLiteral("primary")};
        case JobBadgeKind::awaitingReview:
            return JobApprovalBadge{QStringLiteral("Awaiting review"), QStringLiteral("primary")};
        case JobBadgeKind::changesRequested:
            return JobApprovalBadge{QStringLiteral("Changes requested"), QStringLiteral("error")};
        case JobBadgeKind::approved:
            return JobApprovalBadge{QStringLiteral("Approved"), QStringLiteral("green")};
        case JobBadgeKind::none:
            break;
    }
    return std::nullopt;
}

// The first source that is set wins, in the order team, counterparty, assignees. A blank result is
// left out by jobRowDetail().
QString jobCounterpart(const JobItem& job) {
    if (job.teamName) return *job.teamName;
    if (job.counterpartyName) return *job.counterpartyName;
    if (!job.assigneeNames.isEmpty()) return job.assigneeNames.join(QStringLiteral(", "));
    return {};
}

QString jobRowDetail(const JobItem& job, const RecordTime& now) {
    QStringList parts;
    const QString counterpart = jobCounterpart(job);
    if (!counterpart.trimmed().isEmpty()) parts << counterpart;
    parts << jobStatusLabel(jobStatusOf(job));
    if (job.dueDate) {
        const QString day = dateLabel(job.dueDate->toQDateTime());
        // The overdue test goes by day, so a job due today still reads "Due". An overdue ready job
        // for Ann reads "Ann  ·  Ready  ·  Overdue · " and then the day.
        parts << (isJobOverdue(job, now) ? QStringLiteral("Overdue · ") + day : QStringLiteral("Due ") + day);
    }
    return parts.join(QStringLiteral("  ·  "));
}
