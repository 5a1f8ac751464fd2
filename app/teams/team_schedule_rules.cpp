/*
 * Turns stored session records into what a team calendar shows: a merged and ordered session list,
 * the days and label of a period, the geometry of the time grid, and the texts for one session.
 * The functions share no mutable state and work from their arguments alone, except that
 * duplicateSession also takes a fresh id. A day is a QDate and a time is a count of minutes from
 * that day's midnight, so an end past 1440 still belongs to the starting day. For session details,
 * scheduleRecipientEmails yields the addresses that sessionAttendees turns into members, and
 * linkedJob yields the pointer that sessionAttachments reads.
 */
#include "teams/team_schedule_rules.h"

#include "records/record_ids.h"

#include <QSet>

#include <algorithm>
#include <cmath>

namespace team_schedule {

namespace {

// Monday comes first, so QDate::dayOfWeek() minus 1 is the index here and in kWeekdays.
constexpr const char* kShortWeekdays[] = {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};
constexpr const char* kWeekdays[] = {"Monday", "Tuesday",  "Wednesday", "Thursday",
                                     "Friday", "Saturday", "Sunday"};
constexpr const char* kShortMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
constexpr const char* kMonths[] = {"January", "February", "March",     "April",   "May",      "June",
                                   "July",    "August",   "September", "October", "November", "December"};

QString normalised(const QString& text) { return text.trimmed().toLower(); }

QString twoDigits(qint64 value) { return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0')); }

// Floor division for minutes before midnight.
qint64 floorDiv(qint64 a, qint64 b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }
// Rounds up by negating a floor; b must be positive. An end at 630 minutes gives ceilDiv(630, 60)
// = 11, so the hour it runs into is shown in full.
qint64 ceilDiv(qint64 a, qint64 b) { return -floorDiv(-a, b); }

}  // namespace

QString twTime(qint64 minutes) {
    const qint64 hours = minutes / 60;
    const qint64 rest = minutes % 60;
    return twoDigits(hours) + u':' + twoDigits(rest);
}

QDate sessionDay(const ScheduleBlock& session) {
    const auto f = session.date.fields();
    return QDate(f.year, f.month, f.day);
}

// Text fields are trimmed and lower-cased, so copies differing only in case or outer spaces share
// a key. Participants, audience and id are left out on purpose of merging: copies that differ in
// those still count as one session.
QString sessionContentKey(const ScheduleBlock& s) {
    const auto f = s.date.fields();
    return QStringList{QString::number(f.year),
                       QString::number(f.month),
                       QString::number(f.day),
                       QString::number(s.startMinutes),
                       QString::number(s.durationMinutes),
                       normalised(s.title),
                       normalised(s.location),
                       normalised(s.type),
                       normalised(s.jobId)}
        .join(u'|');
}

TeamSessions teamScheduleBlocks(const QList<ScheduleBlock>& sessions, const QString& teamId) {
    TeamSessions result;
    // The stored indexes hold only while blocks is appended to, so the sort has to wait until this
    // pass is over.
    QHash<QString, qsizetype> slotOf;  // content key -> index in blocks
    for (const ScheduleBlock& session : sessions) {
        if (!session.teamId || *session.teamId != teamId) continue;
        const QString key = sessionContentKey(session);
        const auto found = slotOf.constFind(key);
        if (found == slotOf.constEnd()) {
            slotOf.insert(key, result.blocks.size());
            result.blocks.append(session);
            result.mergedIds.insert(session.id, {session.id});
            continue;
        }
        // Participants are rewritten only on this merge path; a session without copies keeps its
        // address list exactly as stored.
        ScheduleBlock& earlier = result.blocks[*found];
        QSet<QString> emails;
        for (const QString& e : earlier.participantEmails) emails.insert(normalised(e));
        for (const QString& e : session.participantEmails) emails.insert(normalised(e));
        // Blank addresses are dropped, otherwise one would make the list non-empty and turn the
        // audience into "selected".
        emails.remove(QString());
        QStringList participants(emails.begin(), emails.end());
        std::sort(participants.begin(), participants.end());
        // "all" on either copy wins, then any named participant gives "selected"; with neither,
        // the earlier copy's audience stays as it was.
        QString audience = earlier.personalAudience;
        if (earlier.personalAudience == u"all" || session.personalAudience == u"all")
            audience = QStringLiteral("all");
        else if (!participants.isEmpty())
            audience = QStringLiteral("selected");
        earlier.participantEmails = participants;
        earlier.personalAudience = audience;
        // Keyed by the id of the copy that stays in blocks, so an action on the shown session can
        // reach the stored copies behind it.
        result.mergedIds[earlier.id].append(session.id);
    }
    // Day and start only; the sort is stable so equal ones keep their first-seen order.
    QList<std::pair<qint64, qsizetype>> order;
    order.reserve(result.blocks.size());
    // Packs day and start into one number: the factor 100000 leaves room for the minutes, so a
    // later day sorts after an earlier one for any start within the day (0 to 1439).
    for (qsizetype i = 0; i < result.blocks.size(); ++i)
        order.append(
            {sessionDay(result.blocks[i]).toJulianDay() * 100000 + result.blocks[i].startMinutes, i});
    std::stable_sort(order.begin(), order.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    QList<ScheduleBlock> sorted;
    sorted.reserve(order.size());
    // Each index occurs once in order, so moving the blocks out is fine; the emptied list is
    // replaced right after.
    for (const auto& entry : order) sorted.append(std::move(result.blocks[entry.second]));
    result.blocks = std::move(sorted);
    return result;
}

ScheduleView scheduleViewFromName(const QString& name) {
    if (name == u"Day") return ScheduleView::Day;
    if (name == u"Month") return ScheduleView::Month;
    return ScheduleView::Week;
}

QString scheduleViewName(ScheduleView view) {
    switch (view) {
        case ScheduleView::Day:
            return QStringLiteral("Day");
        case ScheduleView::Month:
            return QStringLiteral("Month");
        case ScheduleView::Week:
            break;
    }
    // Week leaves the switch and returns here, the same fallback scheduleViewFromName uses, so the
    // three names convert both ways.
    return QStringLiteral("Week");
}

// Qt numbers Monday 1 and Sunday 7, so Sunday 15 March 2026 goes back 6 days to Monday 9 March.
QDate mondayOf(const QDate& date) { return date.addDays(-(date.dayOfWeek() - 1)); }

QList<QDate> weekDays(const QDate& focus) {
    QList<QDate> days;
    const QDate monday = mondayOf(focus);
    for (int i = 0; i < 7; ++i) days.append(monday.addDays(i));
    return days;
}

// Any view but Day gets the full week, Month included; the month grid takes its days from
// monthCells.
QList<QDate> shownDays(ScheduleView view, const QDate& focus) {
    if (view == ScheduleView::Day) return {focus};
    return weekDays(focus);
}

// Up to 6 leading days plus 31 make 37, so 42 cells hold any month and the grid keeps its size.
// March 2026 begins on a Sunday, so its cells run from 23 February to 5 April.
QList<QDate> monthCells(const QDate& focus) {
    const QDate first = mondayOf(QDate(focus.year(), focus.month(), 1));
    QList<QDate> cells;
    cells.reserve(42);
    for (int i = 0; i < 42; ++i) cells.append(first.addDays(i));
    return cells;
}

// The date must be valid: dayOfWeek() is 0 for an invalid QDate, which would index before the
// table. The month names below clamp their argument instead.
QString shortWeekday(const QDate& date) { return QLatin1String(kShortWeekdays[date.dayOfWeek() - 1]); }
QString longWeekday(const QDate& date) { return QLatin1String(kWeekdays[date.dayOfWeek() - 1]); }
QString shortMonth(int month) { return QLatin1String(kShortMonths[std::clamp(month, 1, 12) - 1]); }
QString longMonth(int month) { return QLatin1String(kMonths[std::clamp(month, 1, 12) - 1]); }

QString scheduleDate(const QDate& date, bool withYear) {
    QString text = shortWeekday(date) + u' ' + QString::number(date.day()) + u' ' + shortMonth(date.month());
    if (withYear) text += u' ' + QString::number(date.year());
    return text;
}

QString periodLabel(ScheduleView view, const QDate& focus) {
    switch (view) {
        case ScheduleView::Month:
            return longMonth(focus.month()) + u' ' + QString::number(focus.year());
        case ScheduleView::Day:
            return scheduleDate(focus, true);
        case ScheduleView::Week:
            break;
    }
    // The year stands only at the end, even when the week crosses into a new one: "Mon 29 Dec –
    // Sun 4 Jan 2026".
    const QDate monday = mondayOf(focus);
    return scheduleDate(monday, false) + QStringLiteral(" \u2013 ") + scheduleDate(monday.addDays(6), true);
}

QDate movePeriod(ScheduleView view, const QDate& focus, int step) {
    switch (view) {
        case ScheduleView::Month: {
            // Stepping from the first keeps the day from being cut to a shorter month's length; 31
            // January plus one month would otherwise give 28 February, and a step back would not
            // return to the 31st.
            const QDate first(focus.year(), focus.month(), 1);
            return first.addMonths(step);
        }
        case ScheduleView::Day:
            return focus.addDays(step);
        case ScheduleView::Week:
            break;
    }
    return focus.addDays(7 * step);
}

// Works in three stages: sort the visible sessions into days and settle the hour range, place each
// day's sessions in columns, then set the marks and the now line. The hour range has to be final
// before any vertical position is computed.
TimeGrid calendarTimeline(const TimeGridInput& in) {
    TimeGrid grid;
    const int n = static_cast<int>(in.days.size());
    QHash<qint64, int> dayIndex;
    for (int i = 0; i < n; ++i) dayIndex.insert(in.days[i].toJulianDay(), i);

    // The visible sessions by day, in the tab's order.
    QList<QList<const ScheduleBlock*>> perDay(n);
    // 07:00 to 22:00 is the least range shown; sessions and the current time can only widen it. A
    // session from 05:30 to 06:30 moves h0 to 5, and one ending at 22:30 moves h1 to 23.
    qint64 h0 = 7;
    qint64 h1 = 22;
    for (const ScheduleBlock& s : in.sessions) {
        const auto found = dayIndex.constFind(sessionDay(s).toJulianDay());
        if (found == dayIndex.constEnd()) continue;
        // The pointers refer to in.sessions, which stays unchanged for the whole call.
        perDay[*found].append(&s);
        h0 = std::min(h0, floorDiv(s.startMinutes, 60));
        h1 = std::max(h1, ceilDiv(s.startMinutes + s.durationMinutes, 60));
    }
    const QDate today = in.now.date();
    const bool todayShown = dayIndex.contains(today.toJulianDay());
    const qint64 nowMinute = in.now.time().hour() * 60 + in.now.time().minute();
    if (todayShown) {
        // Including the whole current hour keeps the now line inside the grid: at 23:10 h1 becomes
        // 24.
        h0 = std::min<qint64>(h0, in.now.time().hour());
        h1 = std::max<qint64>(h1, in.now.time().hour() + 1);
    }
    grid.h0 = static_cast<int>(h0);
    grid.h1 = static_cast<int>(h1);
    grid.span = static_cast<int>(std::max<qint64>(h1 - h0, 1));
    // The row height follows the text scale only between 1.0 and 1.45, that is from 54 to 78.3.
    grid.hourHeight = 54.0 * std::clamp(in.textScale, 1.0, 1.45);
    grid.gutter = in.gutter;
    grid.dayWidth = n > 0 ? (in.width - in.gutter) / n : 0;
    grid.height = grid.span * grid.hourHeight;
    const double hh = grid.hourHeight;
    // Maps minutes from midnight to a distance from the top of the grid. With h0 at 7 and 54 per
    // hour, 09:00 (540) lands at (9 - 7) * 54 = 108.
    const auto yOf = [&](double minutes) { return (minutes / 60.0 - static_cast<double>(h0)) * hh; };

    const qint64 focusDay = in.focusDate.toJulianDay();
    for (int i = 0; i < n; ++i) {
        QList<const ScheduleBlock*>& day = perDay[i];
        std::stable_sort(day.begin(), day.end(), [](const ScheduleBlock* a, const ScheduleBlock* b) {
            return a->startMinutes < b->startMinutes;
        });
        // Remembers where this day's blocks begin in the shared list, so its earliest one can be
        // marked once the day is laid out.
        const qsizetype firstOfDay = grid.blocks.size();
        QList<const ScheduleBlock*> cluster;
        qint64 latestEnd = 0;
        // Lays out one run of sessions linked by overlap. Each takes the first column whose last
        // session has ended, or opens a new one. For 09:00–10:00, 09:30–11:00 and 10:00–10:30 the
        // columns are 0, 1 and 0, so all three are half a day wide.
        const auto closeCluster = [&]() {
            if (cluster.isEmpty()) return;
            QList<qint64> columnEnds;
            const qsizetype base = grid.blocks.size();
            for (const ScheduleBlock* s : cluster) {
                int column = -1;
                for (int c = 0; c < columnEnds.size(); ++c) {
                    // Equality counts as free, so a session starting just as another ends can
                    // reuse its column.
                    if (columnEnds[c] <= s->startMinutes) {
                        column = c;
                        break;
                    }
                }
                if (column < 0) {
                    column = static_cast<int>(columnEnds.size());
                    columnEnds.append(s->endMinutes());
                } else {
                    columnEnds[column] = s->endMinutes();
                }
                TimeGridBlock block;
                block.id = s->id;
                block.dayIndex = i;
                block.column = column;
                block.start = s->startMinutes;
                block.end = s->endMinutes();
                block.tooltip =
                    twTime(block.start) + u'\u2013' + twTime(block.end) + QStringLiteral(" · ") + s->title;
                if (!s->location.isEmpty()) block.tooltip += QStringLiteral(" · ") + s->location;
                grid.blocks.append(block);
            }
            const int k = static_cast<int>(columnEnds.size());
            const double wc = grid.dayWidth / std::max(k, 1);
            // A second pass is needed because the column count is known only after the whole
            // cluster is placed. With a day width of 100 and two columns, each column is 50 and
            // its block 44 wide, leaving a gap of 3 on either side; the lower limits keep narrow
            // or very short blocks visible.
            for (qsizetype b = base; b < grid.blocks.size(); ++b) {
                TimeGridBlock& block = grid.blocks[b];
                block.columns = k;
                block.left = in.gutter + 3 + i * grid.dayWidth + block.column * wc;
                block.width = std::max(wc - 6, 8.0);
                block.top = yOf(static_cast<double>(block.start));
                block.height = std::max(static_cast<double>(block.end - block.start) / 60.0 * hh - 2, 2.0);
            }
            cluster.clear();
        };
        for (const ScheduleBlock* s : day) {
            // The start is compared with the latest end of the whole cluster, not of the previous
            // session, since a long early session may still overlap. Closing empties the cluster,
            // so the next line starts latestEnd afresh.
            if (!cluster.isEmpty() && s->startMinutes >= latestEnd) closeCluster();
            latestEnd = cluster.isEmpty() ? s->endMinutes() : std::max(latestEnd, s->endMinutes());
            cluster.append(s);
        }
        // The loop closes a cluster only when a later session starts a new one, so the day's last
        // cluster is laid out here.
        closeCluster();
        if (in.selectedSessionId.isEmpty() && in.days[i].toJulianDay() == focusDay &&
            firstOfDay < grid.blocks.size())
            grid.blocks[firstOfDay].marked = true;
    }
    // A selected id replaces the focus-day default; if that session is not on the shown days, no
    // block is marked.
    if (!in.selectedSessionId.isEmpty())
        for (TimeGridBlock& block : grid.blocks) block.marked = block.id == in.selectedSessionId;

    if (todayShown && h0 * 60 <= nowMinute && nowMinute <= h1 * 60) {
        TimeGridNowLine line;
        line.y = yOf(static_cast<double>(nowMinute));
        // The label sits 9 above the line but never above the grid: with the line at 4 it starts
        // at 0, not -5.
        line.labelTop = std::max(line.y - 9, 0.0);
        line.label = twTime(nowMinute);
        grid.nowLine = line;
    }
    return grid;
}

QString memberDisplayName(const TeamMember& member) {
    const QString name = member.name.trimmed();
    if (!name.isEmpty()) return name;
    const QString email = member.email.trimmed();
    const qsizetype at = email.indexOf(u'@');
    // The @ must have something before it; an address that starts with @ falls through to the
    // generic name.
    if (at > 0) return email.left(at);
    return QStringLiteral("Team member");
}

QString membershipStatus(const TeamMember& member) {
    const QString status = normalised(member.status);
    if (status == u"invited" || status == u"pending") return QStringLiteral("Pending");
    // A blank status counts as Active, so such members are among the recipients of an "all"
    // session. Unknown statuses are returned trimmed, in their own spelling.
    if (status.isEmpty() || status == u"accepted" || status == u"active" || status == u"available")
        return QStringLiteral("Active");
    if (status == u"expired") return QStringLiteral("Expired");
    if (status == u"failed") return QStringLiteral("Failed");
    return member.status.trimmed();
}

QStringList scheduleRecipientEmails(const ScheduleBlock& session, const TeamSpace& team) {
    // "all" is worked out from the members at the time of the call, so pending, expired and failed
    // ones are left out, whereas "selected" returns the stored list without checking membership.
    if (session.personalAudience == u"all") {
        QStringList emails;
        for (const TeamMember& member : team.members)
            if (membershipStatus(member) == u"Active") emails.append(member.email);
        return emails;
    }
    if (session.personalAudience == u"selected") return session.participantEmails;
    return {};
}

QList<TeamMember> sessionAttendees(const QStringList& recipients, const TeamSpace& team) {
    QHash<QString, qsizetype> byEmail;
    // Runs backwards because insert overwrites: the first member with an address is written last
    // and wins.
    for (qsizetype i = team.members.size() - 1; i >= 0; --i)
        byEmail.insert(team.members[i].email.toLower(), i);
    QList<TeamMember> attendees;
    for (const QString& email : recipients) {
        const auto found = byEmail.constFind(email.toLower());
        // Recipients who match no member are left out, so the result can be shorter than the
        // recipient list.
        if (found != byEmail.constEnd()) attendees.append(team.members[*found]);
    }
    return attendees;
}

QString durationText(qint64 minutes) {
    // Hours are used only when they divide evenly; 150 stays "150 minutes" rather than being
    // split.
    if (minutes % 60 != 0) return QString::number(minutes) + QStringLiteral(" minutes");
    const qint64 hours = minutes / 60;
    return QString::number(hours) + (hours == 1 ? QStringLiteral(" hour") : QStringLiteral(" hours"));
}

QString sessionDateLine(const ScheduleBlock& s) {
    const QDate day = sessionDay(s);
    return scheduleDate(day, true) + QStringLiteral(" · ") + twTime(s.startMinutes) + u'\u2013' +
           twTime(s.endMinutes());
}

QString sessionWhenText(const ScheduleBlock& s) {
    const QDate day = sessionDay(s);
    return longWeekday(day) + u' ' + QString::number(day.day()) + u' ' + longMonth(day.month()) + u' ' +
           QString::number(day.year()) + u'\n' + twTime(s.startMinutes) + QStringLiteral(" \u2013 ") +
           twTime(s.endMinutes());
}

// The pointer refers into team.jobs, so it holds only while that team lives and its job list is
// unchanged. Null means no job has this id, which sessionAttachments accepts.
const JobItem* linkedJob(const TeamSpace& team, const QString& jobId) {
    for (const JobItem& job : team.jobs)
        if (job.id == jobId) return &job;
    return nullptr;
}

QStringList sessionAttachments(const JobItem* job) {
    if (!job) return {};
    QStringList list;
    for (const JobTemplate& snapshot : job->templateSnapshots) list.append(snapshot.name);
    // The generic name is added once, however many template ids the job has.
    if (job->templateSnapshots.isEmpty() && !job->templateIds.isEmpty())
        list.append(QStringLiteral("Inspection form"));
    if (job->documentStarted) list.append(QStringLiteral("Site documents"));
    return list;
}

ScheduleBlock duplicateSession(const ScheduleBlock& session) {
    ScheduleBlock copy = session;
    // Ids tell sessions apart in the merged-id map and in the grid's marking, so the copy needs
    // its own. The changed title also alters the content key, which keeps teamScheduleBlocks from
    // merging the copy back into its source.
    copy.id = makeId(u"session");
    copy.title = session.title + QStringLiteral(" copy");
    return copy;
}

}  // namespace team_schedule
