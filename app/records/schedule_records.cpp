/*
 * Reads, writes and edits schedule entries, decides whose schedule they appear in and formats a
 * time of day. fromJson settles the audience of an entry that names none, appearsFor relies on
 * that value for team entries, and toJson writes it back, so the choice is explicit once saved.
 * Starts and durations are whole minutes.
 */
#include "records/schedule_records.h"

#include "records/json_read.h"

using namespace json_read;

namespace {

qint64 floorMod(qint64 a, qint64 b) {
    const qint64 r = a % b;
    return r < 0 ? r + b : r;
}

}  // namespace

ScheduleBlock ScheduleBlock::fromJson(const value& json) {
    const object& o = requireMap(json, "schedule entry");
    ScheduleBlock block;
    block.id = strictText(o, "id");
    block.title = strictText(o, "title");
    block.date = strictDate(o, "date");
    block.startMinutes = strictInt(o, "start");
    block.durationMinutes = strictInt(o, "duration");
    block.location = textOr(o, "location", QString());
    block.description = textOr(o, "description", QString());
    block.notes = textOr(o, "notes", QString());
    block.jobId = textOr(o, "jobId", QString());
    block.type = textOr(o, "type", QStringLiteral("Planning"));
    block.visibility = textOr(o, "visibility", QStringLiteral("private"));
    block.teamId = optionalText(o, "teamId");
    block.teamName = optionalText(o, "teamName");
    // An entry stored without an audience shows to everyone if it has a team: a teamId of "t1"
    // alone gives "all". Without a team it gets "none", which appearsFor does not look at.
    block.personalAudience =
        textOr(o, "personalAudience", present(o, "teamId") ? QStringLiteral("all") : QStringLiteral("none"));
    block.participantEmails = textList(o, "participantEmails");
    return block;
}

object ScheduleBlock::toJson() const {
    using namespace json_write;
    object o;
    o.reserve(15);
    o.emplace("id", text(id));
    o.emplace("title", text(title));
    // Qualified because the member date hides the function of the same name inside this method.
    o.emplace("date", json_write::date(date));
    o.emplace("start", startMinutes);
    o.emplace("duration", durationMinutes);
    o.emplace("location", text(location));
    o.emplace("description", text(description));
    o.emplace("notes", text(notes));
    o.emplace("jobId", text(jobId));
    o.emplace("type", text(type));
    o.emplace("visibility", text(visibility));
    o.emplace("teamId", optionalText(teamId));
    o.emplace("teamName", optionalText(teamName));
    o.emplace("personalAudience", text(personalAudience));
    o.emplace("participantEmails", textList(participantEmails));
    return o;
}

ScheduleBlock ScheduleBlock::copyWith(const Changes& c) const {
    ScheduleBlock copy = *this;
    if (c.title) copy.title = *c.title;
    if (c.date) copy.date = *c.date;
    if (c.startMinutes) copy.startMinutes = *c.startMinutes;
    if (c.durationMinutes) copy.durationMinutes = *c.durationMinutes;
    if (c.location) copy.location = *c.location;
    if (c.type) copy.type = *c.type;
    if (c.visibility) copy.visibility = *c.visibility;
    // Assigned without dereferencing, as the target is optional too. An unset teamId means no
    // change, so the copy keeps its team.
    if (c.teamId) copy.teamId = c.teamId;
    if (c.teamName) copy.teamName = c.teamName;
    if (c.personalAudience) copy.personalAudience = *c.personalAudience;
    if (c.participantEmails) copy.participantEmails = *c.participantEmails;
    return copy;
}

bool ScheduleBlock::appearsFor(const QString& email) const {
    if (!teamId) return true;
    if (personalAudience == u"all") return true;
    // An audience other than "all" or "selected", such as "none" or an unknown word, hides the
    // team entry.
    if (personalAudience != u"selected") return false;
    // Letter case is ignored but blanks are not; an empty participant list matches nobody.
    const QString wanted = email.toLower();
    for (const QString& participant : participantEmails)
        if (participant.toLower() == wanted) return true;
    return false;
}

QString formatMinutes(qint64 minutes) {
    // 785 gives hour 13, shown as 1, and minute 5: "1:05 PM". Hours past midnight wrap, so 1500 is
    // "1:00 AM".
    const qint64 hour = floorMod(minutes / 60, 24);
    const qint64 minute = floorMod(minutes, 60);
    // Hours 0 and 12 both show as 12: 0 is "12:00 AM" and 720 is "12:00 PM".
    const qint64 shown = hour % 12 == 0 ? 12 : hour % 12;
    return QStringLiteral("%1:%2 %3")
        .arg(shown)
        .arg(minute, 2, 10, QLatin1Char('0'))
        .arg(hour < 12 ? QStringLiteral("AM") : QStringLiteral("PM"));
}
