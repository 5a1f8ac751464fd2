// The offline assistant's dialogue: which records a message is about, answers to questions
// about people, teams, Jobs and the schedule, continuing a half-finished request, and asking
// for what is missing with wording that changes when the same question comes again. A message
// reaches the handler of its intent through one table (LocalReply::handlerOf), which the
// compiler checks holds a handler for every intent.

#include "assistant/assistant_state.h"
#include "assistant/local_assistant_dialogue_support.h"
#include "assistant/local_assistant_engine.h"
#include "assistant/local_assistant_reply.h"

#include "jobs/job_operations.h"
#include "schedule/schedule_state.h"
#include "state/app_state.h"
#include "core/background.h"

#include <QPointer>
#include <QThread>
#include <QtConcurrent/QtConcurrentMap>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <array>
#include <cmath>

using namespace local_assistant;

namespace {

using E = LocalAssistantEngine;

// Zero takes the "s" too, so "0 blocks" and "1 block" both read correctly.
QString plural(qsizetype n) { return n == 1 ? QString() : QStringLiteral("s"); }

// The candidate a message names best, with its score; none (index -1) when no name reaches
// the threshold or when the best two are too close to tell apart. `closest` is the best one
// over the threshold even then, so a match found elsewhere can be weighed against it.
struct Named {
    // Position in the candidate list, or -1 when no name is chosen; test it before using it to
    // index the list.
    qsizetype index = -1;
    // Score of the top candidate. It is kept for an undecided result as well, where `index` is -1,
    // and stays 0 when nothing reached the threshold.
    double score = 0.0;
    // Stays -1 only when no candidate reached the threshold. matchJob uses it to measure how close
    // the best personal Job came even when `index` gives no winner.
    qsizetype closest = -1;
};

// Scores each candidate's name against the whole message, keeps those at or over the threshold,
// sorts them best first and then decides whether the leader is clear enough. A result of "none" is
// normal: callers go on to the focused record, the last used one or the sole one.
template <class Record, class NameOf>
Named bestNamed(const QString& text, const QList<Record>& candidates, NameOf nameOf,
                double threshold = 0.76) {
    // Only the score and the position are kept, so no record is copied while scoring.
    struct Scored {
        double score;
        qsizetype index;
    };
    // A long list is scored in parts on the program's pool (this runs on one of its workers,
    // which takes a part too); the parts are joined in list order, so the outcome is that of
    // one pass.
    constexpr qsizetype kPart = 2048;
    // A list under 4096 entries gives one part, and so does an empty one, whose single part then
    // runs over no entries. 10000 candidates give 10000 / 2048 = 4 parts of 2500. The upper limit
    // ties the number of parts to the machine's threads.
    const qsizetype partCount =
        std::clamp<qsizetype>(candidates.size() / kPart, 1, 4 * QThread::idealThreadCount());
    // One result list for each part, so workers write to separate elements and need no lock.
    QList<QList<Scored>> parts(partCount);
    const auto scorePart = [&](QList<Scored>& kept) {
        // blockingMap hands over just the element, so its part number is worked out from its
        // address. This holds because `parts` keeps its size and is not shared while the workers
        // run.
        const qsizetype part = &kept - parts.data();
        // Multiplying before dividing spreads the remainder and leaves no gap: 5000 candidates in
        // 2 parts become 0 to 2499 and 2500 to 4999, with the end of one part being the start of
        // the next.
        const qsizetype from = candidates.size() * part / partCount;
        const qsizetype to = candidates.size() * (part + 1) / partCount;
        // Each part builds its own matcher, so no matcher is used by two threads at once.
        const LocalEntityMatcher matcher(text);
        for (qsizetype i = from; i < to; ++i) {
            const double score = matcher.score(nameOf(candidates.at(i)));
            if (score >= threshold) kept.append({score, i});
        }
    };
    // A short list is scored on the current thread, without handing work to the pool.
    if (partCount == 1)
        scorePart(parts.first());
    else
        QtConcurrent::blockingMap(workPool(), parts, scorePart);
    QList<Scored> kept;
    // Joining in part order puts the candidates back in list order, which the stable sort below
    // depends on for ties.
    for (const QList<Scored>& part : parts) kept.append(part);
    if (kept.isEmpty()) return {};
    // The sort has to be stable: of two candidates with equal scores, the one earlier in the list
    // stays first and wins when both score 1.0.
    std::stable_sort(kept.begin(), kept.end(),
                     [](const Scored& a, const Scored& b) { return a.score > b.score; });
    // A lead under 0.07 is treated as undecided: 0.90 against 0.85 picks neither, while 0.90
    // against 0.80 picks the first. A score of 1.0 is exempt, so a full match wins even with a
    // runner-up at 0.98.
    if (kept.size() >= 2 && kept.at(0).score < 1.0 && kept.at(0).score - kept.at(1).score < 0.07)
        return {-1, kept.at(0).score, kept.at(0).index};
    return {kept.at(0).index, kept.at(0).score, kept.at(0).index};
}

// The clear winner of bestNamed as a copy of the record, or nothing when no name matched or two
// were too close. A caller can't tell these two cases apart; matchJob needs the difference and so
// calls bestNamed itself.
template <class Record, class NameOf>
std::optional<Record> namedEntity(const QString& text, const QList<Record>& candidates, NameOf nameOf,
                                  double threshold = 0.76) {
    const Named named = bestNamed(text, candidates, nameOf, threshold);
    if (named.index < 0) return std::nullopt;
    return candidates.at(named.index);
}

// Looks up a remembered id. A missing id and the id of a record that has since gone both give
// nothing, so callers can try their next choice without checking which it was.
template <class Record>
std::optional<Record> byId(const QList<Record>& records, const std::optional<QString>& id) {
    if (!id) return std::nullopt;
    for (const Record& record : records) {
        if (record.id == *id) return record;
    }
    return std::nullopt;
}

bool teamHasMember(const TeamSpace& team, const QString& memberId) {
    return std::any_of(team.members.cbegin(), team.members.cend(),
                       [&](const TeamMember& m) { return m.id == memberId; });
}

// Lists each member id once across the teams. A member found again keeps the place of the first
// appearance but takes the data of the latest one: someone in the first and third team stands
// where the first team put them, with the role and status from the third.
QList<TeamMember> allMembersOnce(const QList<TeamSpace>& teams) {
    QList<TeamMember> members;
    // Maps a member id to its position in `members`, so a repeat is found without searching the
    // list.
    QHash<QString, qsizetype> place;
    for (const TeamSpace& team : teams) {
        for (const TeamMember& member : team.members) {
            const auto found = place.constFind(member.id);
            if (found == place.cend()) {
                place.insert(member.id, members.size());
                members.append(member);
            } else {
                members[*found] = member;
            }
        }
    }
    return members;
}

// Unlike allMembersOnce, this keeps one name for each membership, in team order.
QStringList memberNames(const QList<TeamSpace>& teams) {
    QStringList names;
    for (const TeamSpace& team : teams) {
        for (const TeamMember& member : team.members) names << member.name;
    }
    return names;
}

// Patterns go through cachedRegExp since the question tests below run several of them on each
// message. The search finds the pattern anywhere in the text unless the pattern anchors itself.
bool isPatternMatch(const QString& pattern, const QString& text) {
    return cachedRegExp(pattern).match(text).hasMatch();
}

}  // namespace

namespace local_assistant {

// Turns names into quoted choices for a question. Blank names are skipped and don't count towards
// the limit; `empty` is returned without quotes when no name is left, so it must read well in the
// middle of the caller's sentence.
QString choiceLabels(const QStringList& names, const QString& empty) {
    QStringList labels;
    for (const QString& name : names) {
        if (E::trimmed(name).isEmpty()) continue;
        labels << QStringLiteral("\u201C") + name + QStringLiteral("\u201D");
        // Stops at four choices, which keeps a question short in a large workspace: ten Jobs still
        // give four labels, the first four in list order.
        if (labels.size() == 4) break;
    }
    return labels.isEmpty() ? empty : labels.join(QStringLiteral(", "));
}

// Includes archived Jobs, as it does not filter by status; openJobs is the list without them.
QStringList jobTitles(const PellivaneState& state) {
    QStringList titles;
    for (const JobItem& job : state.jobs()) titles << job.title;
    return titles;
}

QStringList blockTitles(const PellivaneState& state) {
    QStringList titles;
    for (const ScheduleBlock& block : state.sessions()) titles << block.title;
    return titles;
}

QStringList teamNames(const PellivaneState& state) {
    QStringList names;
    for (const TeamSpace& team : state.teams()) names << team.name;
    return names;
}

QStringList templateNames(const PellivaneState& state) {
    QStringList names;
    for (const JobTemplate& t : state.templates()) names << t.name;
    return names;
}

RecordTime daysFrom(const RecordTime& from, int days) {
    // Calendar days, so a clock change between the two does not move the entry to another day.
    return RecordTime::fromQDateTime(from.toLocal().toQDateTime().addDays(days));
}

std::optional<RecordTime> dayFromWords(const QString& normalized, const RecordTime& now) {
    // Words are looked for in a fixed order, so "today" wins over "tomorrow" and both win over a
    // weekday in the same message. They are matched as parts of the text, in lower case, which is
    // why the caller passes the normalized message.
    if (normalized.contains(QStringLiteral("today"))) return now;
    if (normalized.contains(QStringLiteral("tomorrow"))) return daysFrom(now, 1);
    static const char16_t* const days[] = {u"monday", u"tuesday",  u"wednesday", u"thursday",
                                           u"friday", u"saturday", u"sunday"};
    // With two weekdays in the message, the one earlier in the week is taken, not the one written
    // first: "friday or monday" gives Monday.
    for (int i = 0; i < 7; ++i) {
        if (normalized.contains(QString::fromUtf16(days[i]))) {
            // Counted from 1 for Monday to 7 for Sunday, while `i` starts at 0.
            const int weekday = now.toLocal().fields().weekday;
            // Days until the next such weekday, from 0 to 6. On a Wednesday (3), "friday" (i = 4)
            // gives (4 + 8 - 3) % 7 = 2 and "monday" (i = 0) gives (0 + 8 - 3) % 7 = 5. Today's
            // own name gives 0, meaning today and not a week ahead.
            const int k = (i + 8 - weekday) % 7;
            return daysFrom(now, k);
        }
    }
    // No day word was found. The schedule answers take this as today, through value_or(now).
    return std::nullopt;
}

// A short local date such as "Wed 5/3", day before month. The weekday is clamped to 1 to 7 so that
// a value outside the range can't index past the names.
QString dayLabel(const RecordTime& date) {
    static const char* const names[] = {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};
    const auto fields = date.toLocal().fields();
    return QString::fromLatin1(names[std::clamp(fields.weekday, 1, 7) - 1]) + u' ' +
           QString::number(fields.day) + u'/' + QString::number(fields.month);
}

QString amountText(double amount) {
    // A whole amount is shown without decimals, 450 rather than 450.00, while 12.5 becomes 12.50.
    // The 1e15 limit keeps the conversion to qint64 well within range; a larger whole amount takes
    // the two-decimal form.
    if (amount == std::floor(amount) && std::abs(amount) < 1e15) return QString::number(qint64(amount));
    return QString::number(amount, 'f', 2);
}

}  // namespace local_assistant

// ---- Records the message is about ------------------------------------------------------------

namespace {

// The records a message is matched against, copied from the state as the message arrives
// (the copies share the state's data), and what the dialogue had in focus then.
struct ReplyRecords {
    QList<JobItem> jobs;
    QList<ScheduleBlock> sessions;
    QList<JobTemplate> templates;
    QList<TeamSpace> teams;
    // The context before this message has changed it. The matching falls back on these ids when
    // the message itself names nothing.
    LocalAssistantContext context;
    // Tried after the context's own Job, so a Job in the dialogue's focus comes before the last
    // one used. lastSessionId plays the same part for blocks.
    std::optional<QString> lastJobId;
    std::optional<QString> lastSessionId;
};

// Kept in a function so that it exists on first use. It is set on one thread and called on a
// worker with no lock between them, so set it while no message is being matched.
std::function<void()>& replyWorkObserver() {
    static std::function<void()> observer;
    return observer;
}

}  // namespace

// What the worker found, handed to LocalReply as values. Nothing in it points into the state, so
// it stays usable when the state changes between the matching and the answer. Its records are
// those of the moment the message arrived.
struct AssistantState::MessageMatches {
    // How well the message names a Job: its name score, then how much of the name it holds
    // (names that share one long word with the message score alike on the first).
    struct Fit {
        double score = 0.0;
        double likeness = 0.0;
        // Name score decides first and likeness only breaks a tie: 0.80 with likeness 0.6 beats
        // 0.80 with 0.5, but loses to 0.85 with 0.1. Scores within 1e-9 count as equal, so
        // rounding in the arithmetic doesn't decide.
        bool operator>(const Fit& o) const {
            if (std::abs(score - o.score) > 1e-9) return score > o.score;
            return likeness > o.likeness;
        }
    };
    // May be a Job the message doesn't name: matchJob also fills it from the focus, the last Job
    // used or the only one. personalNameFit tells whether a name was really matched.
    std::optional<JobItem> job;
    // How well the message names its closest personal Job, even when two are too alike to pick
    // one: a team Job has to name the message better than that to be the one answered.
    Fit personalNameFit;
    std::optional<ScheduleBlock> block;
    std::optional<JobTemplate> chosenTemplate;
    // Either named in the message or carried over from the context.
    std::optional<TeamMember> member;
    std::optional<TeamSpace> team;
    // The team Job the message names best over every team, with its team and score.
    std::optional<JobItem> teamJob;
    // Set together with teamJob; one is never filled without the other.
    std::optional<TeamSpace> teamJobTeam;
    Fit teamJobFit;
};

namespace {

using Matches = AssistantState::MessageMatches;

// Fills two separate results: the personal Job, which falls back step by step when no name
// decides, and the best named team Job, which has no fallback. relationshipAnswer later weighs one
// against the other through their Fit values.
void matchJob(const QString& text, const ReplyRecords& r, Matches& m) {
    const QList<JobItem>& jobs = r.jobs;
    const Named named = bestNamed(text, jobs, [](const JobItem& j) { return j.title; });
    // Uses `closest`, not `index`. Two personal Jobs at 0.90 and 0.88 pick no winner, yet 0.90 is
    // recorded, so a team Job scoring 0.80 does not displace them.
    if (named.closest >= 0)
        m.personalNameFit = {named.score, E::similarity(text, jobs.at(named.closest).title)};
    // From the surest choice to the weakest: named, in focus, last used, the only one there is. A
    // name that was too close to call also goes down this ladder, so the focused Job can settle
    // it.
    if (named.index >= 0) {
        m.job = jobs.at(named.index);
    } else if (auto focused = byId(jobs, r.context.jobId)) {
        m.job = focused;
    } else if (auto last = byId(jobs, r.lastJobId)) {
        m.job = last;
    } else if (jobs.size() == 1) {
        m.job = jobs.first();
    }
    // Team Jobs are scored team by team, so two alike names in different teams don't cancel each
    // other out.
    for (const TeamSpace& candidate : r.teams) {
        const Named inTeam = bestNamed(text, candidate.jobs, [](const JobItem& j) { return j.title; });
        // Within one team the 0.07 rule still applies: if its best two Jobs are too alike, that
        // team offers none.
        if (inTeam.index < 0) continue;
        const Matches::Fit fit{inTeam.score, E::similarity(text, candidate.jobs.at(inTeam.index).title)};
        // The first team wins a tie, as the teams are listed.
        if (!m.teamJob || fit > m.teamJobFit) {
            m.teamJob = candidate.jobs.at(inTeam.index);
            m.teamJobTeam = candidate;
            m.teamJobFit = fit;
        }
    }
}

// The same ladder as for Jobs: named, in focus, last used, the only one. Nothing is returned when
// there are several blocks and none of these applies, and the handlers then ask which one is
// meant.
std::optional<ScheduleBlock> matchSession(const QString& text, const ReplyRecords& r) {
    const QList<ScheduleBlock>& sessions = r.sessions;
    if (auto named = namedEntity(text, sessions, [](const ScheduleBlock& s) { return s.title; }))
        return named;
    if (auto focused = byId(sessions, r.context.sessionId)) return focused;
    if (auto last = byId(sessions, r.lastSessionId)) return last;
    if (sessions.size() == 1) return sessions.first();
    return std::nullopt;
}

// Has no "only one" step, unlike Jobs and blocks: a person is taken from the message or the
// context and is not assumed.
std::optional<TeamMember> matchMember(const QString& text, const ReplyRecords& r) {
    const QList<TeamMember> members = allMembersOnce(r.teams);
    if (auto named = namedEntity(text, members, [](const TeamMember& m) { return m.name; })) return named;
    return byId(members, r.context.memberId);
}

// Picks the team with the help of the member already found, so it has to run after matchMember. A
// team name in the message wins over everything else, even when that member isn't in it.
std::optional<TeamSpace> matchTeam(const QString& text, const ReplyRecords& r,
                                   const std::optional<TeamMember>& member) {
    const QList<TeamSpace>& teams = r.teams;
    if (auto named = namedEntity(text, teams, [](const TeamSpace& t) { return t.name; })) return named;
    if (auto focused = byId(teams, r.context.teamId)) {
        // The focused team is dropped when the person asked about isn't in it; otherwise an answer
        // about them would be tied to an unrelated team left over from an earlier turn.
        if (!member || teamHasMember(*focused, member->id)) return focused;
    }
    // The person's own team is used only when there is exactly one. Someone in two teams leaves
    // the choice open, as taking either would be a guess.
    if (member) {
        std::optional<TeamSpace> only;
        int count = 0;
        for (const TeamSpace& team : teams) {
            if (teamHasMember(team, member->id)) {
                only = team;
                ++count;
            }
        }
        if (count == 1) return only;
    }
    // With a single team in the workspace, that is the one meant.
    if (teams.size() == 1) return teams.first();
    return std::nullopt;
}

// Every record the message names, worked out on a worker thread: a large workspace's names
// take longer than a frame to score.
Matches matchMessage(const QString& text, const ReplyRecords& r) {
    // Called on the worker before any scoring starts, once for each message matched.
    if (const auto& observer = replyWorkObserver()) observer();
    Matches m;
    matchJob(text, r, m);
    m.block = matchSession(text, r);
    // Templates pass at 0.7, a little lower than the 0.76 used for the other records, and have no
    // fallback: without a matching name there is no template.
    m.chosenTemplate = namedEntity(
        text, r.templates, [](const JobTemplate& t) { return t.name; }, 0.7);
    m.member = matchMember(text, r);
    // Takes m.member, so it must stay below the line that fills it.
    m.team = matchTeam(text, r, m.member);
    return m;
}

}  // namespace

// Starts reading the workspace's names in the background so that the first question doesn't have
// to wait for all of them. assistantReply hands the resulting future to its worker, which waits
// for it before scoring.
void AssistantState::prepareNamesAhead() {
    const PellivaneState& state = core_.state();
    // The list's data pointer stands for the list: while it is unchanged, the names are not
    // prepared again. Under 256 personal Jobs the preparation isn't started, whatever the size of
    // the teams.
    if (state.jobs().size() < 256 || state.jobs().constData() == namesPreparedFor_) return;
    // Kept for comparison; the pointer is not read through here, so it does not keep the list
    // alive.
    namesPreparedFor_ = state.jobs().constData();
    // The names alone are handed over: a copy of a list held meanwhile would make the state's
    // next edit of it copy the whole list.
    QStringList names;
    // Covers the three personal lists. Team, member and team Job names come on top, and the list
    // grows for them as needed.
    names.reserve(state.jobs().size() + state.sessions().size() + state.templates().size());
    for (const JobItem& j : state.jobs()) names << j.title;
    for (const ScheduleBlock& b : state.sessions()) names << b.title;
    for (const JobTemplate& t : state.templates()) names << t.name;
    for (const TeamSpace& team : state.teams()) {
        names << team.name;
        for (const TeamMember& m : team.members) names << m.name;
        for (const JobItem& j : team.jobs) names << j.title;
    }
    // At the pool's own priority and in parts: read at the lowest priority, a busy machine
    // left them unread when the first question came, and every scorer then read them again
    // at once, each waiting for the others.
    namesPreparing_ =
        QtConcurrent::run(workPool(), [names = std::move(names)] { LocalEntityMatcher::prepare(names); });
}

void AssistantState::setReplyWorkObserver(std::function<void()> observer) {
    replyWorkObserver() = std::move(observer);
}

// ---- The message's reply ---------------------------------------------------------------------

AssistantState::LocalReply::LocalReply(AssistantState& owner, const QString& text, bool replayed,
                                       const MessageMatches& matches)
    : owner(owner),
      state(owner.core_.state()),
      text(text),
      normalized(E::normalize(text)),
      resolution(E::resolve(text, owner.assistantCorrections_)),
      intent(resolution.kind),
      replayed(replayed),
      now(RecordTime::now()),
      matches(matches),
      job(matches.job),
      block(matches.block),
      chosenTemplate(matches.chosenTemplate),
      member(matches.member),
      team(matches.team) {}

// The functions here change the dialogue's context through this one call, which replaces it with a
// changed copy. References into the old context's fields see the new values afterwards, so copy a
// field first if its old value is still needed.
void AssistantState::LocalReply::focus(const LocalAssistantContext::Changes& changes) {
    owner.assistantContext_ = owner.assistantContext_.copyWith(changes);
}

// Puts the records this message is about in focus, fallbacks included, so that the next message
// can leave them out. A kind of record that wasn't found is left unset in the changes.
void AssistantState::LocalReply::focusOnNamed() {
    LocalAssistantContext::Changes named;
    if (job) named.jobId = job->id;
    if (block) named.sessionId = block->id;
    if (member) named.memberId = member->id;
    if (team) named.teamId = team->id;
    if (chosenTemplate) named.templateId = chosenTemplate->id;
    focus(named);
}

// ---- Relationship answers --------------------------------------------------------------------

std::optional<QString> AssistantState::LocalReply::relationshipAnswer() {
    // The Job and team answered about: a better named team Job may take their place.
    std::optional<JobItem> subject = job;
    std::optional<TeamSpace> subjectTeam = team;
    // The patterns are written in lower case and run on the normalized text, not on the message as
    // typed.
    const QString& t = normalized;
    // Matches "which teams is she in" as well as "the team he belongs to". It leads to an answer
    // only when a member was found, so a general question about teams goes on to the handlers.
    const bool teamsQuestion = isPatternMatch(
        QStringLiteral(
            "\\b(?:which|what|show|list|find)\\b.*\\bteams?\\b|\\bteams?\\b.*\\b(?:is|are|belongs?|"
            "member)\\b"),
        t);
    // The last two alternatives need no word such as "job": "what is he working on" counts, and so
    // does "assigned to".
    const bool jobsQuestion = isPatternMatch(
        QStringLiteral(
            "\\b(?:which|what|show|list|find)\\b.*\\b(?:jobs?|tasks?|work)\\b.*\\b(?:on|assigned|doing|"
            "has|have)\\b|\\bwhat\\b.*\\bworking on\\b|\\bassigned (?:to|for)\\b"),
        t);
    const bool aboutQuestion = isPatternMatch(
        QStringLiteral("\\b(?:tell me about|give me (?:the )?(?:details|summary) (?:for|on)|what do you know "
                       "about)\\b"),
        t);
    // Two ways in: the message says "job", "task" or "project" itself, or a Job was already picked
    // and a looser wording is enough. "Who is on it" is read as a Job question only in the second
    // case.
    const bool whoOnJob =
        isPatternMatch(
            QStringLiteral("\\b(?:who|which person|which member)\\b.*\\b(?:on|assigned to|working "
                           "on|doing)\\b.*\\b(?:job|task|project)\\b|\\b(?:job|task|project)\\b.*\\b(?:"
                           "who|which person|which member)\\b"),
            t) ||
        (subject &&
         isPatternMatch(
             QStringLiteral("\\b(?:who|which person|which member)\\b.*\\b(?:on|assigned|working|doing)\\b"),
             t));
    // The same two steps as above. "Which workspace" counts only when a Job was picked, as it says
    // nothing about a Job by itself.
    const bool jobTeam =
        isPatternMatch(
            QStringLiteral("\\b(?:which|what)\\s+team\\b.*\\b(?:job|task|project)\\b|\\b(?:job|task|"
                           "project)\\b.*\\b(?:which|what)\\s+team\\b"),
            t) ||
        (subject && isPatternMatch(QStringLiteral("\\b(?:which|what)\\s+(?:team|workspace)\\b"), t));

    // A person comes before any Job: with a member found, "what is she working on" is answered
    // from her side even if a Job was picked as well.
    if (member && (teamsQuestion || jobsQuestion || aboutQuestion))
        return memberRelationshipAnswer(teamsQuestion, jobsQuestion);

    bool teamHoldsJob = false;
    // A team Job the message names takes the place of the Job picked so far only when it is
    // the better match: a personal Job named more closely stays the one answered.
    if ((whoOnJob || jobTeam) && matches.teamJob &&
        (matches.personalNameFit.score <= 0.0 || matches.teamJobFit > matches.personalNameFit)) {
        // Job and team are replaced together. The flag then keeps the search below from looking
        // for the team again, as the Job was found inside it.
        subject = matches.teamJob;
        subjectTeam = matches.teamJobTeam;
        teamHoldsJob = true;
    }
    if (subject && !teamHoldsJob) {
        // A team is named for the Job only when the Job is in it: the team the turn fell back
        // on may have nothing to do with a personal Job.
        std::optional<TeamSpace> own;
        // Any one of three links is enough: the Job's team id, its team name in any letter case,
        // or the Job being in the team's own list. The first team that fits is taken.
        for (const TeamSpace& candidate : state.teams()) {
            if ((subject->teamId && candidate.id == *subject->teamId) ||
                (subject->teamName && candidate.name.compare(*subject->teamName, Qt::CaseInsensitive) == 0) ||
                std::any_of(candidate.jobs.cbegin(), candidate.jobs.cend(),
                            [&](const JobItem& j) { return j.id == subject->id; })) {
                own = candidate;
                break;
            }
        }
        // Assigned even when no team was found, which removes the fallback team. The answer then
        // says the Job is not linked to a team or leaves the team out.
        subjectTeam = own;
    }
    // Checked before the question of who is assigned, so a message that matches both patterns is
    // answered with the team.
    if (subject && jobTeam) {
        if (subjectTeam)
            return QStringLiteral("\u201C") + subject->title + QStringLiteral("\u201D belongs to ") +
                   subjectTeam->name + u'.';
        return QStringLiteral("\u201C") + subject->title +
               QStringLiteral("\u201D is not linked to a team workspace I can see.");
    }
    // Returning nothing means "not a relationship question", and assistantReply carries on with
    // the clue and the handlers.
    if (!subject || !whoOnJob) return std::nullopt;
    QStringList names;
    // Leaves out blank names and exact repeats. A Job claimed by one person and assigned to that
    // person and a second one lists two names, not three.
    auto addName = [&](const QString& name) {
        if (!E::trimmed(name).isEmpty() && !names.contains(name)) names << name;
    };
    // The person who claimed the Job is added first and so leads the list.
    if (subject->claimedBy) addName(*subject->claimedBy);
    for (const QString& name : subject->assigneeNames) addName(name);
    const QString ending =
        subjectTeam ? QStringLiteral(" in ") + subjectTeam->name + u'.' : QStringLiteral(".");
    if (names.isEmpty())
        return QStringLiteral("Nobody is assigned to \u201C") + subject->title +
               QStringLiteral("\u201D yet") + ending;
    return names.join(QStringLiteral(", ")) +
           (names.size() == 1 ? QStringLiteral(" is") : QStringLiteral(" are")) +
           QStringLiteral(" assigned to \u201C") + subject->title + QStringLiteral("\u201D") + ending;
}

// Called only with a member set, as it reads `member` without checking. It first collects the
// person's teams and their Jobs there, then answers one of three questions: their teams, their
// details or their Jobs.
std::optional<QString> AssistantState::LocalReply::memberRelationshipAnswer(bool teamsQuestion,
                                                                            bool jobsQuestion) {
    // The same person can have a different id in another team, so a membership counts by id or by
    // e-mail address, compared in lower case.
    const QString email = member->email.toLower();
    QList<TeamSpace> personTeams;
    for (const TeamSpace& candidate : state.teams()) {
        if (std::any_of(candidate.members.cbegin(), candidate.members.cend(), [&](const TeamMember& m) {
                return m.id == member->id || m.email.toLower() == email;
            }))
            personTeams << candidate;
    }
    // Two lists filled side by side: "title in team" for the answer about Jobs, and bare titles
    // for the summary, which already lists the teams.
    QStringList assigned;
    QStringList assignedTitles;
    for (const TeamSpace& candidate : personTeams) {
        for (const JobItem& teamJob : candidate.jobs) {
            if (jobIncludesMember(teamJob, *member)) {
                assigned << teamJob.title + QStringLiteral(" in ") + candidate.name;
                assignedTitles << teamJob.title;
            }
        }
    }
    LocalAssistantContext::Changes changes;
    changes.memberId = member->id;
    // The team goes into focus only when there is no doubt which one; with several, no team is set
    // here.
    if (personTeams.size() == 1) changes.teamId = personTeams.first().id;
    // An answered question ends the half-finished request, so a later "yes" or a bare name is not
    // joined to it.
    changes.clearPending = true;
    focus(changes);

    // Teams are answered first, so a message that fits both the teams and the Jobs pattern gets
    // the teams.
    if (teamsQuestion) {
        if (personTeams.isEmpty())
            return member->name + QStringLiteral(" is not currently listed in any of your teams.");
        QStringList list;
        for (const TeamSpace& candidate : personTeams)
            list << candidate.name + QStringLiteral(" (") + member->role + QStringLiteral(", ") +
                        member->status + u')';
        return member->name + QStringLiteral(" is in ") + QString::number(personTeams.size()) +
               QStringLiteral(" team") + plural(personTeams.size()) + QStringLiteral(": ") +
               list.join(QStringLiteral(", ")) + u'.';
    }
    // Neither teams nor Jobs were asked for, which leaves the general question about the person.
    // It combines role, status, teams and Jobs in one sentence, each with its own wording for
    // none.
    if (!jobsQuestion) {
        QStringList names;
        for (const TeamSpace& candidate : personTeams) names << candidate.name;
        return member->name + QStringLiteral(" is ") + member->role + QStringLiteral(" and marked ") +
               member->status + QStringLiteral(". Teams: ") +
               (names.isEmpty() ? QStringLiteral("no visible team memberships")
                                : names.join(QStringLiteral(", "))) +
               QStringLiteral(". Assigned Jobs: ") +
               (assignedTitles.isEmpty() ? QStringLiteral("no assigned Team Jobs")
                                         : assignedTitles.join(QStringLiteral(", "))) +
               u'.';
    }
    if (assigned.isEmpty())
        return member->name + QStringLiteral(" has no assigned Team Jobs in the workspaces you can see.");
    return member->name + QStringLiteral(" is assigned to ") + QString::number(assigned.size()) +
           QStringLiteral(" Team Job") + plural(assigned.size()) + QStringLiteral(": ") +
           assigned.join(QStringLiteral(", ")) + u'.';
}

// ---- Clarification ---------------------------------------------------------------------------

QString AssistantState::LocalReply::clarify(const QString& question, LocalIntent asked, const QString& key,
                                            const QString& missing, const QString& hint,
                                            const QString& source, const std::optional<QString>& finalHint) {
    const LocalAssistantContext& context = owner.assistantContext_;
    // Counts how often the same question was asked in a row. The key identifies the question, so
    // asking about something else starts again at 1, and so does returning to the first question
    // afterwards.
    const qint64 attempts = context.clarificationKey == key ? context.clarificationAttempts + 1 : 1;
    LocalAssistantContext::Changes changes;
    // Stored as a name and read back with localIntentNamed in continuation, where a name that fits
    // no intent has a default.
    changes.pendingIntent = localIntentName(asked);
    // `missing` must be one of the words continuation compares with if a short answer is to
    // complete the request. `source` is the message that answer is joined to, and what a later
    // "yes" replays.
    changes.pendingMissing = missing;
    changes.pendingSource = source;
    changes.clarificationKey = key;
    changes.clarificationAttempts = attempts;
    focus(changes);
    // The first time gives the question, the second the hint, and from the third on the final hint
    // if there is one, or else the hint with a suggestion to split the message in two.
    if (attempts == 1) return question;
    if (attempts == 2) return hint;
    if (finalHint) return *finalHint;
    return hint +
           QStringLiteral(" You can send the item name first, then the new detail in a second message.");
}

// Remembers a request as waiting without counting it as a repeated question: the clarification key
// and attempts are not set here. `also` lets a caller change other context fields in the same
// step; the three pending fields given here overwrite any it holds.
void AssistantState::LocalReply::recordPending(LocalIntent asked, const QString& missing,
                                               const QString& source, LocalAssistantContext::Changes also) {
    LocalAssistantContext::Changes changes = std::move(also);
    changes.pendingIntent = localIntentName(asked);
    changes.pendingMissing = missing;
    changes.pendingSource = source;
    focus(changes);
}

// The last resort, tried from the most definite case to the vaguest: an action without a target, a
// subject it can't help with, a repeated message, a record in focus, and then a general
// invitation.
QString AssistantState::LocalReply::fallback() {
    // The key holds the message itself, so the wording moves on only when the same message is sent
    // again. continuation has no case for "action": the next message is read as a new one, while
    // the text stays available for a confirmation.
    if (resolution.confidence < 0.4) {
        return clarify(
            QStringLiteral(
                "I can see you want something changed, but the target is missing. Is it a Job, meeting, "
                "template, team or person?"),
            resolution.kind, QStringLiteral("unresolved-action-") + E::correctionKey(text),
            QStringLiteral("action"),
            QStringLiteral("Name the item and the result you want\u2014for example, \u201CReview meeting to "
                           "3pm\u201D or "
                           "\u201CClient Pack price \u00A3450\u201D."),
            text,
            QStringLiteral(
                "I still need one concrete target. Send its name first; I\u2019ll infer whether it belongs "
                "to Jobs, Schedule, Templates or My Team."));
    }
    if (isPatternMatch(QStringLiteral("\\b(?:weather|news|score|traffic)\\b"), normalized))
        return QStringLiteral(
            "I don\u2019t have live internet information in local mode, but I can help fit it around "
            "your plan if you give me the details.");
    if (isPatternMatch(QStringLiteral("\\b(?:joke|funny)\\b"), normalized))
        return QStringLiteral(
            "A calendar walked into a meeting and discovered it had been double-booked. I\u2019ll "
            "stick to preventing that.");
    const QString key = E::correctionKey(text);
    const QList<QString>& recent = owner.assistantContext_.recent;
    // Looks back over at most three entries: with five, at positions 4, 3 and 2. The bound of 0
    // comes first in the condition, so a short or empty list ends the loop before it is indexed.
    for (qsizetype i = recent.size() - 1; i >= 0 && i >= recent.size() - 3; --i) {
        if (E::correctionKey(recent.at(i)) == key)
            return QStringLiteral(
                "Let\u2019s make that concrete. Tell me the outcome you want and any name, time, "
                "person, team or Job you mentioned\u2014I\u2019ll join the pieces instead of asking "
                "you to restart.");
    }
    // The person, Job and block may all come from the context instead of this message. They are
    // tried in this order, so a Job in focus hides a block.
    if (member)
        return QStringLiteral("You mentioned ") + member->name +
               QStringLiteral(
                   ". I can connect them to their teams, role, availability and assigned Team Jobs\u2014what "
                   "do you want to know or change?");
    if (job)
        return QStringLiteral("I\u2019m using \u201C") + job->title +
               QStringLiteral(
                   "\u201D as the current Job. Tell me the outcome\u2014description, price, status, "
                   "template, "
                   "document, team or assignee\u2014and I\u2019ll carry that context forward.");
    if (block)
        return QStringLiteral("I\u2019m using \u201C") + block->title +
               QStringLiteral(
                   "\u201D as the current schedule block. You can give me just the next detail, such as a "
                   "time, day, duration, location or visibility.");
    // The number of entries must stay 3, the range of variantIndex; with fewer, the index could
    // run past the end.
    static const QString variants[] = {
        QStringLiteral(
            "Tell me the result you are aiming for. If you include even one clue\u2014Job, time, person, "
            "team, meeting or template\u2014I\u2019ll narrow it down with you."),
        QStringLiteral(
            "I can reason this through with you. Start with the item or person involved, and I\u2019ll ask "
            "for only the next missing detail."),
        QStringLiteral(
            "Give me any piece you know\u2014the Job, meeting, team, person, time or outcome\u2014and "
            "I\u2019ll connect it to the right part of Brelt."),
    };
    return variants[variantIndex(text)];
}

namespace local_assistant {

// Picks one of three wordings from the text alone, so the same text gets the same one each time.
// It adds up the character codes: "hi" is 104 + 105 = 209, which leaves 2, while "Hi" is 72 + 105
// = 177, which leaves 0. Empty text gives 0.
int variantIndex(const QString& text) {
    quint64 sum = 0;
    for (const QChar c : text) sum += c.unicode();
    return int(sum % 3);
}

}  // namespace local_assistant

// ---- Continuing a pending request ------------------------------------------------------------

namespace {

// The messages that may answer a pending question rather than ask something new.
bool isAnswerLike(LocalIntent intent) {
    // A short answer such as a bare name tends to be read as one of these intents. Any other
    // intent counts as a new request and goes to its own handler even while a question is open;
    // with a further intent added here, such a message would be joined to the old request instead.
    switch (intent) {
        case LocalIntent::Conversation:
        case LocalIntent::Confirmation:
        case LocalIntent::TemplateAttach:
        case LocalIntent::HelpTeam:
        case LocalIntent::TeamMembers:
            return true;
        default:
            return false;
    }
}

// Requests that are built to be read again use straight quotes; the curly ones belong to replies
// shown to the user.
const QString kQuote = QStringLiteral("\"");

QString quotedPlain(const QString& title) { return kQuote + title + kQuote; }

// The request a pending question about a block is continued with, by the pending intent (a
// stored name no intent has goes the way of a move).
QString blockRequest(std::optional<LocalIntent> pending, const QString& title, const QString& text) {
    // `title` comes already quoted from continuation. The answer's whole text follows it, because
    // it may hold more than the name: "Review to 3pm" becomes: move "Review" Review to 3pm.
    switch (pending.value_or(LocalIntent::ScheduleMove)) {
        case LocalIntent::ScheduleLocation:
            return QStringLiteral("change the location of ") + title + u' ' + text;
        case LocalIntent::ScheduleDuration:
            return QStringLiteral("change the duration of ") + title + u' ' + text;
        case LocalIntent::ScheduleVisibility:
            return QStringLiteral("change the visibility of ") + title + u' ' + text;
        case LocalIntent::ScheduleDelete:
            // The answer's text is left out, as a deletion needs nothing beyond the block.
            return QStringLiteral("delete meeting ") + title;
        default:
            return QStringLiteral("move ") + title + u' ' + text;
    }
}

// The same for a question about a Job (a stored name no intent has goes the way of an edit).
QString jobRequest(std::optional<LocalIntent> pending, const QString& title, const QString& text) {
    // Price, description and edit carry the answer's text along for the new value. The other
    // requests need just the Job, so they drop it.
    switch (pending.value_or(LocalIntent::ItemEdit)) {
        case LocalIntent::JobPriceUpdate:
            return QStringLiteral("set the price of ") + title + u' ' + text;
        case LocalIntent::JobDescriptionUpdate:
            return QStringLiteral("set the description of ") + title + u' ' + text;
        case LocalIntent::JobStart:
            return QStringLiteral("start the job ") + title;
        case LocalIntent::JobComplete:
            return QStringLiteral("complete the job ") + title;
        case LocalIntent::JobReopen:
            return QStringLiteral("reopen the job ") + title;
        case LocalIntent::JobDelete:
            return QStringLiteral("delete the job ") + title;
        case LocalIntent::DocumentHelp:
            return QStringLiteral("open the document for ") + title;
        default:
            return QStringLiteral("edit the existing job ") + title + u' ' + text;
    }
}

}  // namespace

// Turns the answer to a pending question into a complete request, written as if the user had typed
// it at once. It changes nothing itself: assistantReply clears the pending request and sends the
// new text through the whole path again.
std::optional<QString> AssistantState::LocalReply::continuation() const {
    const LocalAssistantContext& context = owner.assistantContext_;
    // A replayed message is never continued. The rebuilt text comes back with this flag set, so it
    // can't be joined to a pending request a second time and go round in a loop.
    if (replayed || !context.pendingMissing || !isAnswerLike(intent)) return std::nullopt;
    const QString& missing = *context.pendingMissing;
    const QString source = context.pendingSource.value_or(QString());
    const std::optional<LocalIntent> pending = localIntentNamed(context.pendingIntent.value_or(QString()));
    // The whole answer is the title. "create a job" answered with "Client pack" becomes: create a
    // job called "Client pack".
    if (missing == u"job title" || missing == u"schedule title")
        return source + QStringLiteral(" called ") + quotedPlain(text);
    // The cases from here on also need the record they change. Without it they fall through to the
    // end, and the message is handled as a new one.
    if (missing == u"description" && job)
        return QStringLiteral("set the description of ") + job->title + QStringLiteral(" to ") +
               quotedPlain(text);
    if (missing == u"location" && block)
        return QStringLiteral("set the location of ") + block->title + QStringLiteral(" to ") +
               quotedPlain(text);
    if (missing == u"date or time" && block)
        return QStringLiteral("move ") + block->title + QStringLiteral(" to ") + text;
    if (missing == u"schedule block" && block) return blockRequest(pending, quotedPlain(block->title), text);
    // `job` may have come from a fallback instead of the answer, so a reply that names no Job
    // continues with the one in focus.
    if (missing == u"job" && job) return jobRequest(pending, quotedPlain(job->title), text);
    if (missing == u"price" && job)
        return QStringLiteral("set the price of ") + quotedPlain(job->title) + QStringLiteral(" to ") + text;
    if (missing == u"duration" && block)
        return QStringLiteral("change the duration of ") + quotedPlain(block->title) +
               QStringLiteral(" to ") + text;
    if (missing == u"person" && member) return source + u' ' + member->name;
    if (missing == u"team" && team) return source + u' ' + team->name;
    // With both a Job and a block at hand, the Job is used.
    if (missing == u"job or schedule block" && (job || block))
        return source + QStringLiteral(" ") + quotedPlain(job ? job->title : block->title) + u' ' + text;
    // With a Job known, the attachment can be asked for directly and the original message is not
    // needed. Without one, the template is added to that message instead, so the rest of its
    // wording is kept.
    if (missing == u"template" && chosenTemplate)
        return job ? QStringLiteral("attach the ") + chosenTemplate->name + QStringLiteral(" template to ") +
                         job->title
                   : source + QStringLiteral(" using the ") + chosenTemplate->name +
                         QStringLiteral(" template");
    // What was missing is still missing, or the answer gave no usable record. The pending request
    // is not cleared in this case.
    return std::nullopt;
}

// ---- Vague requests --------------------------------------------------------------------------

std::optional<QString> AssistantState::LocalReply::readClue() {
    // A clue is a weaker guess than a resolved intent, so it is looked for only when the message
    // was read as plain conversation.
    if (intent != LocalIntent::Conversation) return std::nullopt;
    const std::optional<LocalAssistantClue> clue = E::inferClue(text);
    if (!clue) return std::nullopt;
    // Changed before the checks below on purpose: when nothing needs asking, the function returns
    // nothing and dispatch then runs the clue's handler instead of the conversation one.
    intent = clue->kind;
    // By the stored name: the rules group the intents that change a block or a Job by the
    // first word of their names (so a document clue, never "job_", always asks for the Job).
    const QString name = localIntentName(intent);
    const bool scheduleClue = name.startsWith(QStringLiteral("schedule_"));
    const bool jobClue = name.startsWith(QStringLiteral("job_"));
    // The record to change is already known, so there is nothing to ask and the intent's handler
    // takes over.
    if ((scheduleClue && block) || (jobClue && job)) return std::nullopt;
    const QString s = choiceLabels(blockTitles(state), QStringLiteral("no schedule blocks"));
    const QString j = choiceLabels(jobTitles(state), QStringLiteral("no Jobs"));
    if (scheduleClue) {
        // The topic without its "schedule " part, for the end of the last hint: "schedule time"
        // would leave "time". The 9 is the length of that word with its space, and a topic without
        // it is used whole.
        QString rest = clue->topic;
        const qsizetype at = rest.indexOf(QStringLiteral("schedule "));
        if (at >= 0) rest.remove(at, 9);
        return clarify(
            QStringLiteral("It sounds like you want to change ") + clue->topic +
                QStringLiteral(". Which meeting or schedule block do you mean?"),
            intent, clue->topic, QStringLiteral("schedule block"),
            QStringLiteral("I can make that change once I know the block. Your nearest choices are ") + s +
                u'.',
            text,
            QStringLiteral("Send the block name, such as ") + s +
                QStringLiteral(". I\u2019ll then ask only for the missing ") + rest + u'.');
    }
    // A price or description clue comes here only without a Job, as one with a Job has returned
    // above.
    if (intent == LocalIntent::JobPriceUpdate || intent == LocalIntent::JobDescriptionUpdate ||
        intent == LocalIntent::DocumentHelp) {
        return clarify(
            QStringLiteral("That points to ") + clue->topic + QStringLiteral(". Which Job do you mean?"),
            intent, clue->topic, QStringLiteral("job"), QStringLiteral("Choose a Job: ") + j + u'.', text,
            QStringLiteral("Send one Job name, such as ") + j + QStringLiteral(". I\u2019ll keep the ") +
                clue->topic.toLower() + QStringLiteral(" change ready."));
    }
    // `target` is stored as what is missing, so a following name can complete the request when it
    // is one of the words continuation knows, such as "person" or "team". There is no final hint
    // here, so the third time repeats the hint with the general suggestion.
    if (clue->topic == u"team" || clue->topic == u"person and team") {
        return clarify(
            QStringLiteral("Are you trying to find a person\u2019s teams, their assigned Jobs, or open a "
                           "team workspace?"),
            intent, clue->topic, clue->target,
            QStringLiteral(
                "Name the person or team. I can connect them to memberships, roles and assigned Jobs."),
            text);
    }
    // For clues that fit none of the groups above, the topic is quoted back and both the change
    // and the item are asked for.
    return clarify(QStringLiteral("I picked up \u201C") + clue->topic +
                       QStringLiteral("\u201D. What do you want to change, and which item is it?"),
                   intent, clue->topic, clue->target,
                   QStringLiteral("Give me the Job, meeting, template, team or person name; I\u2019ll work "
                                  "out the next missing detail."),
                   text);
}

// ---- The dispatch ----------------------------------------------------------------------------

AssistantState::LocalReply::Handler AssistantState::LocalReply::handlerOf(LocalIntent intent) {
    using enum LocalIntent;
    using R = LocalReply;
    // Built at compile time and indexed by intent, so finding a handler is one array read. Several
    // intents may share a handler, which then tells them apart by `intent` if it needs to.
    static constexpr std::array<Handler, kLocalIntentCount> handlers = [] {
        // Starts with null in each place. That is how the check after the table notices an intent
        // without a handler.
        std::array<Handler, kLocalIntentCount> table{};
        // A second entry for the same intent would silently replace the first, and the check below
        // would not notice it.
        const auto set = [&](LocalIntent i, Handler h) { table[localIntentIndex(i)] = h; };
        set(Undo, &R::undo);
        set(Redo, &R::redo);
        set(Dismissal, &R::dismissal);
        set(Confirmation, &R::confirmation);
        set(MemoryAdd, &R::memoryAdd);
        set(TeamJoin, &R::teamJoin);
        set(TeamInvite, &R::teamInvite);
        set(TeamAssignWork, &R::teamAssignWork);
        set(JobSetupHelp, &R::jobSetupHelp);
        set(JobCreate, &R::jobCreate);
        set(JobDescriptionUpdate, &R::jobDescriptionUpdate);
        set(JobPriceUpdate, &R::jobPriceUpdate);
        set(JobDelete, &R::jobDelete);
        set(JobReopen, &R::jobProgress);
        set(ScheduleLocation, &R::scheduleLocation);
        set(ScheduleDuration, &R::scheduleDuration);
        set(ScheduleVisibility, &R::scheduleVisibility);
        set(ItemRename, &R::itemRename);
        set(ScheduleMove, &R::scheduleMove);
        set(ScheduleDelete, &R::scheduleDelete);
        set(DocumentHelp, &R::documentHelp);
        set(JobComplete, &R::jobProgress);
        set(JobStart, &R::jobProgress);
        set(TemplateHelp, &R::templateHelp);
        set(TemplateExplain, &R::templateExplain);
        set(TemplateAttach, &R::templateAttach);
        set(TemplateList, &R::templateList);
        set(ItemEdit, &R::itemEdit);
        set(JobList, &R::jobList);
        set(ScheduleAgenda, &R::scheduleAgenda);
        set(ScheduleNext, &R::scheduleNext);
        set(ScheduleRecurring, &R::scheduleCreate);
        set(ScheduleCreate, &R::scheduleCreate);
        set(ScheduleFreeTime, &R::scheduleFreeTime);
        set(ScheduleWorkload, &R::scheduleWorkload);
        set(TeamAvailability, &R::teamAvailability);
        set(TeamMessage, &R::teamMessage);
        set(TeamFiles, &R::teamFiles);
        set(TeamMembers, &R::teamMembers);
        set(SupportOverwhelmed, &R::supportOverwhelmed);
        set(PlanningHelp, &R::scheduleWorkload);
        set(Greeting, &R::greeting);
        set(SmallTalk, &R::greeting);
        set(Thanks, &R::thanks);
        set(Acknowledgement, &R::acknowledgement);
        set(HelpTeam, &R::helpTeam);
        set(Conversation, &R::conversation);
        return table;
    }();
    static_assert(std::find(handlers.cbegin(), handlers.cend(), nullptr) == handlers.cend(),
                  "every intent has a handler");
    return handlers[localIntentIndex(intent)];
}

QCoro::Task<QString> AssistantState::LocalReply::dispatch() {
    // Reads `intent` as it is now, after readClue may have changed it. The handler is a coroutine
    // on this object, so the reply has to live until it finishes; assistantReply keeps it in its
    // own frame.
    auto answering = (this->*handlerOf(intent))();
    co_return co_await answering;
}

// ---- Answers ---------------------------------------------------------------------------------

namespace {

// Any status other than "archived" counts as open, so a new status added to the program would be
// open as well.
bool isOpen(const JobItem& j) { return j.status != u"archived"; }

// Copies the open Jobs in list order, for an answer that lists them all. For a number or a single
// Job use the two functions below.
QList<JobItem> openJobs(const PellivaneState& state) {
    QList<JobItem> open;
    for (const JobItem& j : state.jobs()) {
        if (isOpen(j)) open << j;
    }
    return open;
}

// Counted and looked up without copying a large workspace's Jobs.
qsizetype openJobCount(const PellivaneState& state) {
    return std::count_if(state.jobs().cbegin(), state.jobs().cend(), isOpen);
}

// Points into the state's own list, or is null when no Job is open. It stays valid only until that
// list is next edited, so use it at once and don't hold it across a co_await.
const JobItem* firstOpenJob(const PellivaneState& state) {
    const auto found = std::find_if(state.jobs().cbegin(), state.jobs().cend(), isOpen);
    return found == state.jobs().cend() ? nullptr : &*found;
}

// The day's blocks in order of start time; two that start together keep the order of the state.
// scheduleFreeTime needs this order to find the gaps in one pass.
QList<ScheduleBlock> blocksOn(const PellivaneState& state, const RecordTime& day) {
    QList<ScheduleBlock> blocks;
    for (const ScheduleBlock& b : state.sessions()) {
        if (ScheduleState::sameDay(b.date, day)) blocks << b;
    }
    std::stable_sort(blocks.begin(), blocks.end(), [](const ScheduleBlock& a, const ScheduleBlock& b) {
        return a.startMinutes < b.startMinutes;
    });
    return blocks;
}

// Compares member ids only, whereas memberRelationshipAnswer also accepts a matching e-mail
// address, so the two can list different teams for one person.
QStringList teamsOf(const PellivaneState& state, const TeamMember& person) {
    QStringList names;
    for (const TeamSpace& candidate : state.teams()) {
        if (teamHasMember(candidate, person.id)) names << candidate.name;
    }
    return names;
}

// Archived Jobs can be among the choices, since jobTitles does not filter them out.
QString jobLabels(const PellivaneState& state, const QString& empty) {
    return choiceLabels(jobTitles(state), empty);
}

// The text for no teams has to fit after "Choose one of", as it takes the place of the names
// there.
QString teamLabels(const PellivaneState& state) {
    return choiceLabels(teamNames(state), QStringLiteral("your teams after creating or joining one"));
}

QString memberLabels(const PellivaneState& state) {
    return choiceLabels(memberNames(state.teams()), QStringLiteral("a team after adding its members"));
}

}  // namespace

QCoro::Task<QString> AssistantState::LocalReply::undo() {
    auto undoing = owner.assistantUndo();
    co_return co_await undoing;
}

QCoro::Task<QString> AssistantState::LocalReply::redo() {
    auto redoing = owner.assistantRedo();
    co_return co_await redoing;
}

QCoro::Task<QString> AssistantState::LocalReply::dismissal() {
    LocalAssistantContext::Changes clear;
    // With nothing pending any more, a later "yes" has nothing to run and a short message is not
    // taken as an answer to the dropped question.
    clear.clearPending = true;
    focus(clear);
    co_return QStringLiteral(
        "No problem \u2014 I\u2019ll leave everything as it is. Message me whenever you need me.");
}

QCoro::Task<QString> AssistantState::LocalReply::confirmation() {
    // If the waiting text itself reads as a confirmation, replaying it would lead back here with
    // the same text still waiting. A replayed message therefore ends in the fallback.
    if (replayed) co_return fallback();
    // Only a request that is still waiting is replayed; replaying one that already ran
    // would make its change twice (a second Job, a second entry).
    const std::optional<QString>& pending = owner.assistantContext_.pendingSource;
    if (pending && !E::trimmed(*pending).isEmpty()) {
        // A copy is needed: `pending` refers into the context, which the replayed turn replaces.
        // assistantReply takes its text by reference, so `source` must also stay alive in this
        // frame until the reply is done.
        const QString source = *pending;
        auto replaying = owner.assistantReply(source, true);
        co_return co_await replaying;
    }
    co_return QStringLiteral("I\u2019m ready, but I need the change you want me to make.");
}

QCoro::Task<QString> AssistantState::LocalReply::greeting() {
    const QString name = state.profile().name;
    const qsizetype blank = name.indexOf(u' ');
    // The first word of the profile name, or all of it when it holds no space.
    const QString first = blank < 0 ? name : name.left(blank);
    // The wording depends on the exact text of the greeting, capitals included, so different
    // greetings can get different answers.
    switch (variantIndex(text)) {
        case 0:
            co_return QStringLiteral("Hi ") + first +
                QStringLiteral(" \u2014 good to hear from you. You have ") +
                QString::number(state.scheduleState().todaySessions().size()) +
                QStringLiteral(" blocks today and ") + QString::number(openJobCount(state)) +
                QStringLiteral(" open Jobs. What would you like to work on?");
        case 1:
            co_return QStringLiteral("Hey ") + first +
                QStringLiteral(
                    ". I\u2019m ready \u2014 we can look at your schedule, Jobs, templates or team.");
        default:
            co_return QStringLiteral("All good here. What\u2019s on your mind, ") + first + u'?';
    }
}

QCoro::Task<QString> AssistantState::LocalReply::thanks() {
    co_return QStringLiteral("You\u2019re welcome. I\u2019ll keep the current context ready.");
}

QCoro::Task<QString> AssistantState::LocalReply::acknowledgement() {
    co_return QStringLiteral("Got it. What would you like to do next?");
}

QCoro::Task<QString> AssistantState::LocalReply::memoryAdd() {
    // Run on the message as typed, so the fact keeps its own wording and capitals. The capture is
    // as short as possible, which leaves a closing mark out: "remember that parking is free."
    // stores "parking is free".
    const auto match =
        cachedRegExp(QStringLiteral("\\bremember (?:that\\s+)?(.+?)[.!?]?$"), false).match(text);
    const QString fact = match.hasMatch() ? E::trimmed(match.captured(1)) : QString();
    // No match gives an empty fact, so both that and one under 4 characters go to the general
    // reply, and nothing is stored.
    if (fact.size() < 4) co_return fallback();
    QStringList& memories = owner.assistantMemories_;
    // A fact already known is not added again and keeps its place, so repeating it doesn't save it
    // from being dropped later. The newest 20 are kept: adding a 21st removes the oldest.
    if (!memories.contains(fact)) {
        memories.append(fact);
        while (memories.size() > 20) memories.removeFirst();
    }
    co_return QStringLiteral("Plan updated\nI\u2019ll remember that ") + fact +
        QStringLiteral(" on this device.");
}

QCoro::Task<QString> AssistantState::LocalReply::jobSetupHelp() {
    co_return QStringLiteral(
        "Tell me the Job name, then optionally add a description, price and template. You can "
        "provide those details in one message or one at a time.");
}

QCoro::Task<QString> AssistantState::LocalReply::jobList() {
    const QList<JobItem> open = openJobs(state);
    if (open.isEmpty()) co_return QStringLiteral("You have no open Jobs.");
    QStringList lines{QStringLiteral("You have ") + QString::number(open.size()) +
                      QStringLiteral(" open Jobs:")};
    // Only "active" is shown as in progress; each other open status reads as "Ready".
    for (const JobItem& j : open)
        lines << QStringLiteral("\u2022 ") + j.title + QStringLiteral(" \u2014 ") +
                     (j.status == u"active" ? QStringLiteral("In progress") : QStringLiteral("Ready"));
    co_return lines.join(u'\n');
}

QCoro::Task<QString> AssistantState::LocalReply::templateExplain() {
    co_return QStringLiteral(
        "A template is a reusable form inside a Job. It keeps checks, evidence, tables and notes "
        "consistent while each Job stores its own answers.");
}

QCoro::Task<QString> AssistantState::LocalReply::templateList() {
    if (state.templates().isEmpty()) co_return QStringLiteral("You have no templates yet.");
    QStringList lines{QStringLiteral("Your templates are:")};
    for (const JobTemplate& t : state.templates())
        lines << QStringLiteral("\u2022 ") + t.name + QStringLiteral(" \u2014 ") + t.description;
    co_return lines.join(u'\n');
}

QCoro::Task<QString> AssistantState::LocalReply::templateHelp() {
    co_return QStringLiteral(
        "Tell me the Job and template names, such as \u201CAttach Compliance review to Client "
        "pack\u201D.");
}

QCoro::Task<QString> AssistantState::LocalReply::itemEdit() {
    LocalAssistantContext::Changes changes;
    // The order Job, block, template decides when several are at hand. A Job can be here through a
    // fallback, so a block is reached only when no Job was found at all.
    if (job) {
        changes.jobId = job->id;
        changes.documentJobId = job->id;
        // focusOnNamed has just put a block in focus if there was one. It is taken out again so
        // that the next detail applies to the Job; the branch for blocks does the opposite.
        changes.clearSession = true;
        focus(changes);
        co_return QStringLiteral("Open Jobs and select \u201C") + job->title +
            QStringLiteral(
                "\u201D. You can edit its description, price, templates and document there, or tell "
                "me the exact change.");
    }
    if (block) {
        changes.sessionId = block->id;
        changes.clearJob = true;
        focus(changes);
        co_return QStringLiteral("Open Schedule and select \u201C") + block->title +
            QStringLiteral(
                "\u201D. Tell me its new title, time, duration, location or privacy and I can update "
                "it.");
    }
    if (chosenTemplate) {
        changes.templateId = chosenTemplate->id;
        focus(changes);
        co_return QStringLiteral("Open Templates and select \u201C") + chosenTemplate->name +
            QStringLiteral("\u201D to edit its sections and fields.");
    }
    co_return QStringLiteral(
        "Which existing item should I edit? Include its title and whether it is a Job, "
        "schedule block or template.");
}

QCoro::Task<QString> AssistantState::LocalReply::documentHelp() {
    // Nothing can be opened without a Job, so the question is recorded as waiting for "job". An
    // answer that names one is rebuilt into a request to open its document.
    if (!job)
        co_return clarify(QStringLiteral("Which Job document do you mean?"), intent,
                          QStringLiteral("document-job"), QStringLiteral("job"),
                          QStringLiteral("Choose one of ") +
                              jobLabels(state, QStringLiteral("your Jobs after creating one")) + u'.',
                          text);
    LocalAssistantContext::Changes changes;
    changes.jobId = job->id;
    changes.documentJobId = job->id;
    focus(changes);
    // The same choice a user finds on the Job: a template that is attached comes before a
    // document, and a document already begun is continued instead of started.
    const QString action = !job->templateSnapshots.isEmpty() ? QStringLiteral("Fill out template")
                           : job->hasDocument()              ? QStringLiteral("Continue document")
                                                             : QStringLiteral("Start document");
    co_return QStringLiteral("Open \u201C") + job->title + QStringLiteral("\u201D in Jobs and choose ") +
        action + u'.';
}

QCoro::Task<QString> AssistantState::LocalReply::scheduleAgenda() {
    // A message without a day word is about today. The free time and workload answers use the same
    // rule.
    const RecordTime day = dayFromWords(normalized, now).value_or(now);
    const QList<ScheduleBlock> blocks = blocksOn(state, day);
    if (blocks.isEmpty()) co_return dayLabel(day) + QStringLiteral(" is clear.");
    QStringList lines;
    for (const ScheduleBlock& b : blocks) {
        QString line = QStringLiteral("\u2022 ") + formatMinutes(b.startMinutes) + QStringLiteral("\u2013") +
                       formatMinutes(b.endMinutes()) + QStringLiteral(" \u2014 ") + b.title;
        // The place is added only when there is one, so no line ends in a bare separator.
        if (!b.location.isEmpty()) line += QStringLiteral(" \u00B7 ") + b.location;
        lines << line;
    }
    co_return QStringLiteral("On ") + dayLabel(day) + QStringLiteral(", you have ") +
        QString::number(blocks.size()) + QStringLiteral(" block") + plural(blocks.size()) +
        QStringLiteral(":\n") + lines.join(u'\n');
}

QCoro::Task<QString> AssistantState::LocalReply::scheduleFreeTime() {
    const RecordTime day = dayFromWords(normalized, now).value_or(now);
    // Minutes from midnight: 540 is 9:00, and 1020 below is 17:00. `cursor` marks the time up to
    // which the day is accounted for.
    qint64 cursor = 540;
    QStringList windows;
    for (const ScheduleBlock& b : blocksOn(state, day)) {
        // A gap counts from 30 minutes on. With blocks from 9:30 to 10:00 and from 10:15 to 11:00,
        // the gap before the first is 570 - 540 = 30 and counts, the one between them is 615 - 600
        // = 15 and does not, and the rest of the day is open from 11:00.
        if (b.startMinutes - cursor >= 30)
            windows << formatMinutes(cursor) + QStringLiteral("\u2013") + formatMinutes(b.startMinutes);
        // The larger value is kept because blocks can overlap: after one from 9:00 to 12:00,
        // another from 10:00 to 10:30 must not move the cursor back and report noon's time as
        // free.
        cursor = std::max(cursor, b.endMinutes());
    }
    if (1020 - cursor >= 30) windows << formatMinutes(cursor) + QStringLiteral("\u201317:00");
    if (windows.isEmpty())
        co_return dayLabel(day) + QStringLiteral(" has no 30-minute gaps between 9am and 5pm.");
    co_return QStringLiteral("Your open windows on ") + dayLabel(day) + QStringLiteral(" are ") +
        windows.join(QStringLiteral(", ")) + u'.';
}

QCoro::Task<QString> AssistantState::LocalReply::scheduleNext() {
    // The first block in the state's own order that lies ahead is the answer. Nothing is sorted
    // here, so "next" relies on the blocks being listed by start.
    for (const ScheduleBlock& b : state.sessions()) {
        const auto f = b.date.toLocal().fields();
        // Only the calendar day of `date` is used: the start is that day's local midnight plus the
        // block's minutes. A block that has already begun is not after `now` and is passed over.
        const RecordTime start =
            RecordTime::fromLocal(f.year, f.month, f.day) + std::chrono::minutes(b.startMinutes);
        if (start.isAfter(now))
            co_return QStringLiteral("Next is \u201C") + b.title + QStringLiteral("\u201D on ") +
                dayLabel(b.date) + QStringLiteral(" at ") + formatMinutes(b.startMinutes) + u'.';
    }
    co_return QStringLiteral("There are no upcoming blocks yet.");
}

QCoro::Task<QString> AssistantState::LocalReply::scheduleWorkload() {
    const RecordTime day = dayFromWords(normalized, now).value_or(now);
    const QList<ScheduleBlock> blocks = blocksOn(state, day);
    // The plain sum of the durations, so the time of overlapping blocks counts for each of them:
    // two blocks of 60 minutes at the same hour make 120m.
    qint64 total = 0;
    for (const ScheduleBlock& b : blocks) total += b.durationMinutes;
    // The first open Job in list order, not one weighed by urgency. Null when none is open, which
    // the answer says instead.
    const JobItem* open = firstOpenJob(state);
    co_return dayLabel(day) + QStringLiteral(" has ") + QString::number(blocks.size()) +
        QStringLiteral(" blocks totalling ") + QString::number(total) + QStringLiteral("m.") +
        (!open ? QStringLiteral(" Your Jobs list is clear.")
               : QStringLiteral(" \u201C") + open->title +
                     QStringLiteral("\u201D is the first open Job I\u2019d consider."));
}

QCoro::Task<QString> AssistantState::LocalReply::teamInvite() {
    // The team may come from the message, the focus or being the only one, so the question below
    // is asked only when the choice is really open.
    if (team)
        co_return QStringLiteral("Open \u201C") + team->name +
            QStringLiteral(
                "\u201D, choose People, then Invite people. You can select a saved contact or copy the "
                "private Brelt code.");
    co_return clarify(QStringLiteral("Which team should the person be invited to?"), intent,
                      QStringLiteral("invite-team"), QStringLiteral("team"),
                      QStringLiteral("Choose one of ") + teamLabels(state) + u'.', text);
}

QCoro::Task<QString> AssistantState::LocalReply::teamJoin() {
    co_return QStringLiteral(
        "Open My Team and choose Join with a code, then paste the complete QD1 invitation.");
}

QCoro::Task<QString> AssistantState::LocalReply::teamAssignWork() {
    // The answer to this question is appended to the original message by continuation, which reads
    // the stored word "person".
    if (!member)
        co_return clarify(QStringLiteral("Who should receive the work?"), intent,
                          QStringLiteral("assign-person"), QStringLiteral("person"),
                          QStringLiteral("Name one person from ") + memberLabels(state) + u'.', text);
    const QStringList names = teamsOf(state, *member);
    // Someone in several teams gets them joined with "or", as the work can be sent from either.
    // With none found by id, the wording stays general.
    co_return QStringLiteral("Open ") + member->name + QStringLiteral(" in ") +
        (names.isEmpty() ? QStringLiteral("your team") : names.join(QStringLiteral(" or "))) +
        QStringLiteral(" and choose Send work. The Team Job will be pre-assigned to them.");
}

QCoro::Task<QString> AssistantState::LocalReply::teamAvailability() {
    QStringList names;
    for (const TeamSpace& candidate : state.teams()) {
        // With a team known, just that one is looked at; otherwise all of them are, and the answer
        // names no team.
        if (team && candidate.id != team->id) continue;
        for (const TeamMember& m : candidate.members) {
            // An exact comparison, capital letter included.
            if (m.status == u"Available") names << m.name;
        }
    }
    const QString where = team ? QStringLiteral(" in ") + team->name : QString();
    if (names.isEmpty())
        co_return QStringLiteral("Nobody") + where + QStringLiteral(" is marked available right now.");
    co_return names.join(QStringLiteral(", ")) +
        (names.size() == 1 ? QStringLiteral(" is") : QStringLiteral(" are")) + QStringLiteral(" available") +
        where + u'.';
}

QCoro::Task<QString> AssistantState::LocalReply::teamMembers() {
    // Checked first, as the lines below would be empty without any team.
    if (state.teams().isEmpty()) co_return QStringLiteral("You have not joined a team yet.");
    QStringList lines;
    for (const TeamSpace& candidate : state.teams()) {
        QStringList names;
        for (const TeamMember& m : candidate.members) names << m.name;
        lines << candidate.name + QStringLiteral(": ") + names.join(QStringLiteral(", "));
    }
    co_return lines.join(u'\n');
}

QCoro::Task<QString> AssistantState::LocalReply::teamFiles() {
    if (team)
        co_return QStringLiteral("Open \u201C") + team->name +
            QStringLiteral("\u201D in My Team and choose Files.");
    co_return clarify(QStringLiteral("Which team\u2019s files do you want?"), intent,
                      QStringLiteral("files-team"), QStringLiteral("team"),
                      QStringLiteral("Choose one of ") + teamLabels(state) + u'.', text);
}

QCoro::Task<QString> AssistantState::LocalReply::teamMessage() {
    if (member)
        co_return QStringLiteral("Open ") + member->name +
            QStringLiteral("\u2019s profile and choose Message to continue privately.");
    co_return clarify(QStringLiteral("Who should I message?"), intent, QStringLiteral("message-person"),
                      QStringLiteral("person"),
                      QStringLiteral("Name one person from ") + memberLabels(state) + u'.', text);
}

QCoro::Task<QString> AssistantState::LocalReply::helpTeam() {
    // From the narrowest subject to the widest: a person, a team, no team at all, and then the
    // list of teams.
    if (member) {
        const QStringList names = teamsOf(state, *member);
        co_return member->name + QStringLiteral(" is ") + member->role + QStringLiteral(", marked ") +
            member->status + QStringLiteral(", and belongs to ") +
            (names.isEmpty() ? QStringLiteral("no visible teams") : names.join(QStringLiteral(", "))) +
            QStringLiteral(". Ask for their assigned Jobs if you want the work linked too.");
    }
    if (team) {
        const qsizetype m = team->members.size(), j = team->jobs.size(), f = team->files.size();
        co_return team->name + QStringLiteral(" has ") + QString::number(m) + QStringLiteral(" member") +
            plural(m) + QStringLiteral(", ") + QString::number(j) + QStringLiteral(" shared Job") +
            plural(j) + QStringLiteral(" and ") + QString::number(f) + QStringLiteral(" file") + plural(f) +
            QStringLiteral(". I can find people, assignments, availability or files inside it.");
    }
    if (state.teams().isEmpty())
        co_return QStringLiteral(
            "You have no team workspace yet. Create one or join with an QD1 invitation code, "
            "then I can reason over its people and shared Jobs.");
    // Reached with teams but none chosen. A sole team has been picked by matchTeam already, so
    // this is normally a choice between several.
    QStringList list;
    for (const TeamSpace& candidate : state.teams())
        list << candidate.name + QStringLiteral(" (") + QString::number(candidate.members.size()) +
                    QStringLiteral(" people, ") + QString::number(candidate.jobs.size()) +
                    QStringLiteral(" Jobs)");
    co_return QStringLiteral("Your teams are ") + list.join(QStringLiteral(", ")) +
        QStringLiteral(
            ". Name a person or team and ask about memberships, roles, availability or assigned Jobs.");
}

QCoro::Task<QString> AssistantState::LocalReply::supportOverwhelmed() {
    // Offers one Job to begin with, the first open one, instead of the whole list. With none open,
    // the reply suggests no Job.
    const JobItem* open = firstOpenJob(state);
    if (!open)
        co_return QStringLiteral(
            "Let\u2019s make this smaller. Choose one thing that would make today feel lighter.");
    co_return QStringLiteral("Let\u2019s reduce the pressure. Start with \u201C") + open->title +
        QStringLiteral("\u201D and give it one focused 25-minute block.");
}

QCoro::Task<QString> AssistantState::LocalReply::conversation() { co_return fallback(); }

// ---- One message -----------------------------------------------------------------------------

QCoro::Task<QString> AssistantState::assistantReply(const QString& text, bool replayed) {
    // `text` is a reference that is still read after the wait below, so the caller has to keep the
    // string alive until the reply is finished. The steps after the wait run in a fixed order:
    // focus, continuation, relationship answer, clue, handler. The first that gives an answer ends
    // the turn.
    PellivaneState& state = core_.state();
    // The records a message names are found on a worker, over copies of the lists as they
    // are now; a reply that comes back to another workspace (a sign-out, a reset) is dropped.
    const qint64 generation = core_.workspaceGeneration();
    // Turns null if this object is destroyed during the wait.
    const QPointer<AssistantState> self(this);
    auto matching = runInBackground(
        [text,
         records = ReplyRecords{state.jobs(), state.sessions(), state.templates(), state.teams(),
                                assistantContext_, assistantJobId_, assistantSessionId_},
         preparing = namesPreparing_]() mutable {
            // Lets a preparation that is under way finish first, so its names are not read a
            // second time. The wait is on the worker, so the window stays responsive.
            preparing.waitForFinished();
            Matches found = matchMessage(text, records);
            // The copies may be the last holders of lists the state has replaced meanwhile:
            // they go here, not on the window's thread.
            records = ReplyRecords();
            return found;
        });
    const MessageMatches matches = co_await matching;
    // The order matters: `self` is tested before core_ is touched, as core_ belongs to an object
    // that may be gone. An empty string stands for a dropped reply.
    if (!self || core_.disposed() || core_.workspaceGeneration() != generation) co_return QString();

    // Built after the wait, so it reads the state as it is now, while the matches are copies from
    // when the message arrived.
    LocalReply reply(*this, text, replayed, matches);
    // Has to come before the handlers, which build on this focus or take parts of it back, as
    // itemEdit does.
    reply.focusOnNamed();
    if (const std::optional<QString> rebuilt = reply.continuation()) {
        // The pending request is cleared before the rebuilt one runs, so that anything still
        // pending afterwards was recorded by that run. Clearing later would wipe a new question it
        // had asked.
        LocalAssistantContext::Changes clear;
        clear.clearPending = true;
        reply.focus(clear);
        // `rebuilt` lives until the end of this block and so outlasts the nested reply that refers
        // to it. The flag marks the text as replayed, which keeps it from being continued again.
        auto replaying = assistantReply(*rebuilt, true);
        co_return co_await replaying;
    }
    // Comes before the intent's handler, so a question about who does what is answered here
    // whatever intent it was given.
    if (auto answer = reply.relationshipAnswer()) co_return *answer;
    // May change the reply's intent and still return nothing, so it has to run before dispatch.
    if (auto clarification = reply.readClue()) co_return *clarification;
    auto answering = reply.dispatch();
    co_return co_await answering;
}
