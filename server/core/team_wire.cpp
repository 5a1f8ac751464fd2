/*
 * Checks job and session records key by key and reports the first key that fails. jobProblem and
 * sessionProblem walk a record in a fixed order; a job check goes on into its template snapshots,
 * their sections, the fields and the follow-up fields nested below them. Keys are looked up
 * through present, so a null value counts as a missing key. The reported key is the innermost one,
 * without its path, so a bad label deep in a follow-up is just "label". readableIsoDate parses a
 * date by hand with a cursor and decides whether a session's date passes.
 */
#include "core/team_wire.h"

#include <cctype>
#include <cstdint>
#include <limits>

namespace service::team_wire {

namespace {

using boost::json::array;
using boost::json::object;
using boost::json::value;
using Problem = std::optional<std::string>;

// The app treats null as absent everywhere.
const value* present(const object& o, std::string_view key) {
    const value* v = o.if_contains(key);
    return v && !v->is_null() ? v : nullptr;
}

bool textOrAbsent(const object& o, std::string_view key) {
    const value* v = present(o, key);
    return !v || v->is_string();
}

// The test for required text: unlike textOrAbsent, it fails on a missing or null key. An empty
// string passes.
bool strictText(const object& o, std::string_view key) {
    const value* v = present(o, key);
    return v && v->is_string();
}

// Null stands for absent only at the key itself. A null inside the list is not a string and fails
// it, while an empty list passes.
bool textListOrAbsent(const object& o, std::string_view key) {
    const value* v = present(o, key);
    if (!v) return true;
    if (!v->is_array()) return false;
    for (const auto& element : v->as_array())
        if (!element.is_string()) return false;
    return true;
}

bool mapOrAbsent(const object& o, std::string_view key) {
    const value* v = present(o, key);
    return !v || v->is_object();
}

bool boolOrAbsent(const object& o, std::string_view key) {
    const value* v = present(o, key);
    return !v || v->is_bool();
}

bool wholeNumber(const value& v) {
    return v.is_int64() || (v.is_uint64() && v.as_uint64() <= static_cast<std::uint64_t>(
                                                                  std::numeric_limits<std::int64_t>::max()));
}

bool dateTextOrAbsent(const object& o, std::string_view key) {
    const value* v = present(o, key);
    return !v || v->is_string();
}

// Declared ahead because the two functions call each other: a field's follow-ups are themselves
// lists of fields.
Problem fieldsProblem(const value& list, int depth);

Problem fieldProblem(const object& o, int depth) {
    for (const char* key : {"label", "type"})
        if (!textOrAbsent(o, key)) return std::string(key);
    if (!boolOrAbsent(o, "required")) return std::string("required");
    for (const char* key : {"options", "columns"})
        if (!textListOrAbsent(o, key)) return std::string(key);
    if (const value* rows = present(o, "rowCount"); rows && !wholeNumber(*rows))
        return std::string("rowCount");
    // followUps is an object whose values are lists of fields, and a null branch counts as absent.
    // Depth grows only here, so it measures nesting, not the number of fields.
    if (const value* followUps = present(o, "followUps")) {
        if (!followUps->is_object()) return std::string("followUps");
        for (const auto& branch : followUps->as_object()) {
            if (branch.value().is_null()) continue;
            if (auto problem = fieldsProblem(branch.value(), depth + 1)) return problem;
        }
    }
    return std::nullopt;
}

// A section's own fields start at depth 0, so lists at depths 0 to 32 are read and one at 33 is
// reported as "fields". The limit also bounds the recursion, and with it the stack used by a
// deeply nested record.
Problem fieldsProblem(const value& list, int depth) {
    // Follow-up questions nest; a record that nests without end is no form anyone wrote.
    if (depth > 32 || !list.is_array()) return std::string("fields");
    for (const auto& element : list.as_array()) {
        if (!element.is_object()) return std::string("fields");
        if (auto problem = fieldProblem(element.as_object(), depth)) return problem;
    }
    return std::nullopt;
}

// A snapshot that is not an object has no key of its own to blame, so the key of the list that
// holds it is reported.
Problem templateProblem(const value& v) {
    if (!v.is_object()) return std::string("templateSnapshots");
    const object& o = v.as_object();
    if (const value* sections = present(o, "sections")) {
        if (!sections->is_array()) return std::string("sections");
        for (const auto& section : sections->as_array()) {
            // A section may be a bare string, which has no fields to check. Otherwise it must be
            // an object; a null section is neither and fails.
            if (section.is_string()) continue;
            if (!section.is_object()) return std::string("sections");
            const object& s = section.as_object();
            if (!textOrAbsent(s, "title")) return std::string("title");
            if (!boolOrAbsent(s, "numbered")) return std::string("numbered");
            if (const value* fields = present(s, "fields"))
                if (auto problem = fieldsProblem(*fields, 0)) return problem;
        }
    }
    if (!strictText(o, "name")) return std::string("name");
    for (const char* key : {"description", "category"})
        if (!textOrAbsent(o, key)) return std::string(key);
    if (const value* attachments = present(o, "attachmentIds"); attachments && !attachments->is_array())
        return std::string("attachmentIds");
    if (!dateTextOrAbsent(o, "updatedAt")) return std::string("updatedAt");
    return std::nullopt;
}

// A cursor over the text: take and digits move it, while peek, isDigit and digitRun only look.
// peek gives NUL at the end, so the parser can test the next character without a bounds check.
struct IsoReader {
    std::string_view text;
    std::size_t at = 0;

    bool atEnd() const { return at >= text.size(); }
    char peek() const { return atEnd() ? '\0' : text[at]; }
    bool take(char c) {
        if (peek() != c) return false;
        ++at;
        return true;
    }
    bool isDigit() const { return std::isdigit(static_cast<unsigned char>(peek())) != 0; }
    int digitRun() const {
        std::size_t end = at;
        while (end < text.size() && std::isdigit(static_cast<unsigned char>(text[end]))) ++end;
        return static_cast<int>(end - at);
    }
    // Reads exactly count digits. On failure the cursor has already passed the digits it did read,
    // so a caller has to give up, not try another form from the same place.
    bool digits(int count, std::int64_t& out) {
        out = 0;
        for (int i = 0; i < count; ++i) {
            if (!isDigit()) return false;
            out = out * 10 + (text[at++] - '0');
        }
        return true;
    }
};

// 2000 and 2024 are leap years, 1900 is not.
bool leapYear(std::int64_t year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

// The month indexes the table, so it must be 1 to 12. readableIsoDate tests that range first in
// the same condition and short-circuits before this call.
std::int64_t daysInMonth(std::int64_t year, std::int64_t month) {
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && leapYear(year) ? 29 : kDays[month - 1];
}

}  // namespace

bool readableIsoDate(std::string_view text) {
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.remove_suffix(1);
    IsoReader in{text};
    std::int64_t year = 0;
    // A sign calls for a six-digit year. The run may be longer because the form without hyphens
    // goes straight on: in "+0020240501" the run is 10 digits, read as year 2024, month 05, day
    // 01. "+2024-05-01" has a run of 4 and fails.
    if (in.peek() == '+' || in.peek() == '-') {
        const bool negative = in.peek() == '-';
        in.take(in.peek());
        if (in.digitRun() < 6 || !in.digits(6, year)) return false;
        if (negative) year = -year;
    } else if (!in.digits(4, year)) {
        return false;
    }
    std::int64_t month = 0, day = 0;
    // The first hyphen settles the form and makes the second one required: 2024-05-01 and 20240501
    // pass, 2024-0501 and 202405-01 fail.
    const bool extended = in.take('-');
    if (!in.digits(2, month)) return false;
    if (extended && !in.take('-')) return false;
    if (!in.digits(2, day)) return false;
    if (month < 1 || month > 12 || day < 1 || day > daysInMonth(year < 0 ? -year : year, month)) return false;
    if (in.atEnd()) return true;
    if (!(in.take('T') || in.take('t') || in.take(' '))) return false;
    std::int64_t hour = 0, minute = 0, second = 0, digit = 0;
    if (!in.digits(2, hour)) return false;
    // Minutes and seconds may be left out, but a colon promises digits after it, and a colon
    // before the seconds needs one before the minutes. So 10, 1030, 10:30 and 10:30:15 pass, while
    // "10:", "10:30:" and "1030:15" fail.
    const bool colons = in.take(':');
    if (in.isDigit()) {
        if (!in.digits(2, minute)) return false;
        const bool secondColon = in.take(':');
        if (secondColon && !colons) return false;
        if (in.isDigit()) {
            if (!in.digits(2, second)) return false;
            if (in.take('.') || in.take(',')) {
                // A fraction needs at least one digit and its value is not kept. Stepping over it
                // one digit at a time means that a long run cannot overflow the number being
                // built.
                const int run = in.digitRun();
                if (run == 0) return false;
                for (int i = 0; i < run; ++i) in.digits(1, digit);
            }
        } else if (secondColon) {
            return false;
        }
    } else if (colons) {
        return false;
    }
    // The last second of a day is 23:59:59; both 24:00 and a leap second such as 23:59:60 are
    // refused.
    if (hour > 23 || minute > 59 || second > 59) return false;
    // The zone is optional: Z, or a sign with hours and perhaps minutes, as in +02, +0230 or
    // +02:30. If neither is there the cursor stays put, and the end test below refuses whatever is
    // left over.
    if (!(in.take('Z') || in.take('z')) && (in.peek() == '+' || in.peek() == '-')) {
        in.take(in.peek());
        std::int64_t offsetHours = 0, offsetMinutes = 0;
        if (!in.digits(2, offsetHours)) return false;
        in.take(':');
        if (in.isDigit() && !in.digits(2, offsetMinutes)) return false;
        if (offsetHours > 23 || offsetMinutes > 59) return false;
    }
    // Years far outside any calendar in use are no date the app keeps.
    return in.atEnd() && year > -200000 && year < 200000;
}

std::optional<std::string> optionalText(const boost::json::object& object, std::string_view key) {
    const value* v = present(object, key);
    if (!v || !v->is_string()) return std::nullopt;
    return std::string(v->as_string());
}

// An answer of none promises that id and title are present and are strings.
// TeamWorkModule::saveJob relies on this when it reads the id without a test of its own. Empty
// strings pass here.
std::optional<std::string> jobProblem(const boost::json::value& job) {
    if (!job.is_object()) return std::string("job");
    const object& o = job.as_object();
    for (const char* key : {"id", "title"})
        if (!strictText(o, key)) return std::string(key);
    for (const char* key : {"description",       "status",          "origin",
                            "priority",          "documentBody",    "counterpartyName",
                            "counterpartyEmail", "sharedId",        "syncToken",
                            "offerStatus",       "claimedBy",       "claimedByEmail",
                            "createdByName",     "createdByEmail",  "teamId",
                            "teamName",          "completedByName", "completedByEmail",
                            "approvedByName",    "approvedByEmail"})
        if (!textOrAbsent(o, key)) return std::string(key);
    for (const char* key : {"dueDate", "createdAt", "updatedAt"})
        if (!dateTextOrAbsent(o, key)) return std::string(key);
    // Unlike rowCount, a price may have a fraction, so any JSON number passes.
    if (const value* price = present(o, "price"); price && !price->is_number()) return std::string("price");
    // When templateIds holds a value, it alone is checked; templateId counts only in its absence.
    if (present(o, "templateIds")) {
        if (!textListOrAbsent(o, "templateIds")) return std::string("templateIds");
    } else if (!textOrAbsent(o, "templateId")) {
        return std::string("templateId");
    }
    for (const char* key : {"assigneeNames", "assigneeEmails"})
        if (!textListOrAbsent(o, key)) return std::string(key);
    for (const char* key : {"values", "documentEditorData"})
        if (!mapOrAbsent(o, key)) return std::string(key);
    if (!boolOrAbsent(o, "documentStarted")) return std::string("documentStarted");
    if (const value* snapshots = present(o, "templateSnapshots")) {
        if (!snapshots->is_array()) return std::string("templateSnapshots");
        for (const auto& snapshot : snapshots->as_array())
            if (auto problem = templateProblem(snapshot)) return problem;
    }
    // Entries are checked only for being objects, so a null entry fails the trail.
    if (const value* trail = present(o, "auditTrail")) {
        if (!trail->is_array()) return std::string("auditTrail");
        for (const auto& entry : trail->as_array())
            if (!entry.is_object()) return std::string("auditTrail");
    }
    return std::nullopt;
}

// As with a job, none promises an id and a title that are strings, which saveSession relies on. It
// also promises a date that parses and whole numbers for start and duration.
std::optional<std::string> sessionProblem(const boost::json::value& session) {
    if (!session.is_object()) return std::string("session");
    const object& o = session.as_object();
    for (const char* key : {"id", "title"})
        if (!strictText(o, key)) return std::string(key);
    const value* date = present(o, "date");
    // The type is tested before as_string, which throws on any other kind of value.
    if (!date || !date->is_string() || !readableIsoDate(date->as_string())) return std::string("date");
    for (const char* key : {"start", "duration"}) {
        const value* number = present(o, key);
        if (!number || !wholeNumber(*number)) return std::string(key);
    }
    for (const char* key : {"location", "description", "notes", "jobId", "type", "visibility", "teamId",
                            "teamName", "personalAudience"})
        if (!textOrAbsent(o, key)) return std::string(key);
    if (!textListOrAbsent(o, "participantEmails")) return std::string("participantEmails");
    return std::nullopt;
}

}  // namespace service::team_wire
