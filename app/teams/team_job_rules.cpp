/*
 * Works out what the team's job table and job inspector show from plain records, without changing
 * its input. The filter returns indices and the claimant look-ups return pointers into the
 * caller's TeamSpace, so both hold only while that team stays unchanged. People are matched by
 * accountKey, and a pending approval outranks the stored status in every job's label. The button
 * rules combine claim, status and the viewer's roles.
 */
#include "teams/team_job_rules.h"

#include "records/library_records.h"
#include "shell/kit/label_helpers.h"
#include "teams/team_schedule_rules.h"

#include <QHash>

#include <algorithm>

namespace team_jobs {

// The leading :: is needed because the JobItem overload in this namespace hides the global
// function. After the first two entries each text must equal what jobStatusLabel(job) can return,
// since filteredTeamJobs compares them as strings.
QStringList statusFilterValues() {
    return {kAllStatuses,
            kUnclaimed,
            ::jobStatusLabel(JobStatus::ready),
            ::jobStatusLabel(JobStatus::active),
            QStringLiteral("Awaiting sign-off"),
            ::jobStatusLabel(JobStatus::archived)};
}

QString jobReference(const QString& id) {
    // Only the last seven count, so they are collected from the end.
    char16_t kept[7];
    int n = 0;
    // Other characters are skipped without using up a place. "team-job-ab12" is collected as 2, 1,
    // B, A, B, O, J and read back in reverse as "TEAM-JOBAB12".
    for (qsizetype i = id.size() - 1; i >= 0 && n < 7; --i) {
        char16_t u = id[i].unicode();
        if (u >= u'a' && u <= u'z')
            u = static_cast<char16_t>(u - u'a' + u'A');
        else if (!((u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9')))
            continue;
        kept[n++] = u;
    }
    if (n == 0) return QStringLiteral("Team Job");
    QString reference = QStringLiteral("TEAM-");
    reference.reserve(5 + n);
    while (n > 0) reference.append(QChar(kept[--n]));
    return reference;
}

QString jobStatusLabel(const JobItem& job) {
    if (job.approvalStatus == u"pending") return QStringLiteral("Awaiting sign-off");
    return ::jobStatusLabel(jobStatusOf(job));
}

const TeamMember* claimant(const TeamSpace& team, const JobItem& job) {
    const QString email = accountKey(job.claimedByEmail.value_or(QString()));
    if (email.isEmpty()) return nullptr;
    for (const TeamMember& member : team.members)
        if (accountKey(member.email) == email) return &member;
    return nullptr;
}

// Stores pointers to the team's own members, so the index must not outlive the team or a change to
// its member list.
MemberIndex::MemberIndex(const TeamSpace& team) {
    byKey_.reserve(team.members.size());
    for (const TeamMember& member : team.members) {
        const QString key = accountKey(member.email);
        if (!key.isEmpty() && !byKey_.contains(key)) byKey_.insert(key, &member);
    }
}

const TeamMember* MemberIndex::claimant(const JobItem& job) const {
    if (!job.claimedByEmail || job.claimedByEmail->isEmpty()) return nullptr;
    // An address of spaces alone gives an empty key, which the constructor never inserts, so it
    // finds nobody.
    return byKey_.value(accountKey(*job.claimedByEmail), nullptr);
}

QList<qsizetype> filteredTeamJobs(const TeamSpace& team, const JobFilter& filter) {
    const QString query = filter.query.trimmed().toLower();
    QString assignee = filter.assignee.toLower();
    if (!assignee.isEmpty()) {
        const bool isMember = std::any_of(team.members.begin(), team.members.end(), [&](const TeamMember& m) {
            return accountKey(m.email) == assignee;
        });
        // A filter on someone who is not in the team is dropped, so the table shows jobs of all
        // assignees and does not come up empty.
        if (!isMember) assignee.clear();
    }
    const bool allStatuses = filter.status == kAllStatuses;
    const bool unclaimedOnly = filter.status == kUnclaimed;
    QList<qsizetype> rows;
    for (qsizetype i = 0; i < team.jobs.size(); ++i) {
        const JobItem& job = team.jobs[i];
        if (!query.isEmpty()) {
            // The parts are joined with spaces, so a search can match the title, the reference or
            // the claimant's name.
            const QString haystack =
                job.title + u' ' + jobReference(job.id) + u' ' + job.claimedBy.value_or(QString());
            if (!haystack.contains(query, Qt::CaseInsensitive)) continue;
        }
        if (!assignee.isEmpty() && accountKey(job.claimedByEmail.value_or(QString())) != assignee) continue;
        // kUnclaimed is no status label, so it is tested on the claim itself; the other choices
        // compare the label, which puts a ready job with a pending approval under "Awaiting
        // sign-off" only.
        if (unclaimedOnly) {
            if (job.claimedByEmail && !job.claimedByEmail->isEmpty()) continue;
        } else if (!allStatuses && jobStatusLabel(job) != filter.status) {
            continue;
        }
        rows.append(i);
    }
    return rows;
}

JobSummary jobSummary(const TeamSpace& team, const QDate& today) {
    JobSummary summary;
    // The end day is excluded: with today at 9 March, jobs due from 9 to 15 March count, while
    // overdue ones and those due on the 16th do not.
    const QDate end = today.addDays(7);
    for (const JobItem& job : team.jobs) {
        if (job.status == u"archived") continue;
        ++summary.active;
        if (!job.claimedByEmail || job.claimedByEmail->isEmpty()) ++summary.unclaimed;
        if (job.dueDate) {
            const auto f = job.dueDate->fields();
            const QDate due(f.year, f.month, f.day);
            if (due >= today && due < end) ++summary.dueSoon;
        }
    }
    return summary;
}

QString jobSummaryText(const JobSummary& s) {
    return QStringLiteral("%1 active · %2 unclaimed · %3 due in the next 7 days")
        .arg(s.active)
        .arg(s.unclaimed)
        .arg(s.dueSoon);
}

QList<AssigneeOption> assigneeOptions(const TeamSpace& team) {
    QList<AssigneeOption> options{{QString(), QStringLiteral("Assigned to anyone")}};
    QHash<QString, qsizetype> slot;
    for (const TeamMember& member : team.members) {
        if (member.status.toLower() == u"invited") continue;
        const QString email = accountKey(member.email);
        if (email.isEmpty()) continue;
        const QString label = team_schedule::memberDisplayName(member);
        // A repeated address keeps its first place in the list but takes the later member's label.
        // slot holds positions in options, where 0 is the "anyone" entry.
        const auto found = slot.constFind(email);
        if (found != slot.constEnd()) {
            options[*found].label = label;
            continue;
        }
        slot.insert(email, options.size());
        options.append({email, label});
    }
    return options;
}

QList<AttachmentLine> jobAttachmentLines(const JobItem& job, bool mayWork) {
    QList<AttachmentLine> lines;
    const QString formAction = mayWork ? QStringLiteral("Fill out form") : QStringLiteral("View form");
    // Snapshots give one line each by name. A job with ids alone has no names to show, so it gets
    // a single general line however many ids there are.
    if (!job.templateSnapshots.isEmpty()) {
        for (const JobTemplate& snapshot : job.templateSnapshots)
            lines.append({snapshot.name, formAction, false});
    } else if (!job.templateIds.isEmpty()) {
        lines.append({QStringLiteral("Attached form"), formAction, false});
    }
    if (job.documentStarted)
        lines.append({QStringLiteral("Job document"),
                      mayWork ? QStringLiteral("Continue document") : QStringLiteral("View document"), true});
    return lines;
}

QList<JobAuditEntry> jobHistory(const JobItem& job) {
    // The trail is kept oldest first; the newest show first.
    QList<JobAuditEntry> entries = job.auditTrail;
    // Sorts a copy, so the job's own trail keeps its order. The sort is stable: entries with equal
    // times stay as stored, and it must run before the cut to 20 so that the oldest are the ones
    // dropped.
    std::stable_sort(entries.begin(), entries.end(), [](const JobAuditEntry& a, const JobAuditEntry& b) {
        return a.createdAt > b.createdAt;
    });
    if (entries.size() > 20) entries.resize(20);
    return entries;
}

QList<ScheduleBlock> linkedSessions(const QList<ScheduleBlock>& sessions, const QString& teamId,
                                    const QString& jobId) {
    QList<ScheduleBlock> linked;
    for (const ScheduleBlock& s : sessions)
        if (s.teamId && *s.teamId == teamId && s.jobId == jobId) linked.append(s);
    std::stable_sort(linked.begin(), linked.end(), [](const ScheduleBlock& a, const ScheduleBlock& b) {
        const QDate da = team_schedule::sessionDay(a);
        const QDate db = team_schedule::sessionDay(b);
        // The start time decides only between sessions on the same day.
        return da != db ? da < db : a.startMinutes < b.startMinutes;
    });
    return linked;
}

QString linkedSessionText(const ScheduleBlock& s) {
    return s.title + QStringLiteral(" · ") +
           team_schedule::scheduleDate(team_schedule::sessionDay(s), false) + QStringLiteral(", ") +
           team_schedule::twTime(s.startMinutes) + u'\u2013' + team_schedule::twTime(s.endMinutes());
}

// Buttons follow from claim, status and role together. A completed job keeps only remove, for
// managers, and approve while its approval is pending.
JobButtons jobButtons(const JobItem& job, const Viewer& viewer) {
    JobButtons b;
    const bool claimed = job.claimedByEmail && !job.claimedByEmail->trimmed().isEmpty();
    const bool completed = job.status == u"archived";
    // The check for an empty key matters: without it a blank creator address would equal the blank
    // address of a viewer and make that viewer the creator.
    const bool creator = job.createdByEmail && !accountKey(*job.createdByEmail).isEmpty() &&
                         accountKey(*job.createdByEmail) == accountKey(viewer.email);
    b.claim = !claimed && !completed;
    b.complete = viewer.controller && !completed;
    b.approve = job.approvalStatus == u"pending" && (viewer.manager || creator);
    b.release = viewer.controller && !completed;
    // Offered to an owner only for someone else's claim, since a controller already has the
    // ordinary release.
    b.forceRelease = viewer.owner && claimed && !viewer.controller && !completed;
    b.edit = viewer.manager && !claimed && !completed;
    b.remove = viewer.manager;
    return b;
}

}  // namespace team_jobs
