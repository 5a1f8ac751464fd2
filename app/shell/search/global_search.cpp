/*
 * Finds workspace records that contain a typed text, orders them for display and carries out the
 * chosen one. globalSearchMatches scans the source lists and gives rows that refer to records by
 * index; describeGlobalSearchItem adds their subtitles and openGlobalSearchItem turns a row into
 * signals. Both need the lists the row was found in, because its indexes mean nothing elsewhere. A
 * GlobalSearchMemo carried between keystrokes lets a longer query look just at earlier matches.
 * Long scans and sorts run in slices on worker threads, without affecting the order of the rows.
 */
#include "shell/search/global_search.h"
#include "shell/kit/count_label.h"

#include "shell/page_labels.h"
#include "shell/workspace_intents.h"
#include "core/background.h"

#include <QHash>
#include <QPointer>
#include <QStringBuilder>
#include <QtConcurrent/QtConcurrentMap>

#include <algorithm>
#include <functional>
#include <string>

using namespace pagelabels;

namespace {

GlobalSearchItem quick(const char* title, const char* subtitle, const char* icon, GlobalSearchAction action) {
    // The indexes and the person keep their defaults, since a quick action refers to no record.
    GlobalSearchItem item;
    item.title = QString::fromUtf8(title);
    item.subtitle = QString::fromUtf8(subtitle);
    item.group = QStringLiteral("Quick actions");
    item.icon = QString::fromUtf8(icon);
    item.action = action;
    return item;
}

// Joins the fields with single spaces, lower-cased as they are appended into a reused
// buffer, so a query can match across the boundary of two fields. ASCII is lowered by hand;
// a field with anything else goes through the full rules (which work code point by code
// point, so lowering field by field equals lowering the joined text).
class Haystack {
public:
    Haystack() { text_.reserve(1024); }
    Haystack& add(QStringView field) {
        // The flag is used instead of testing for an empty buffer, because an empty first field
        // must still be followed by its space. "Plan" and "Room" give "plan room", so the query
        // "an ro" matches.
        if (!first_) text_.push_back(u' ');
        first_ = false;
        const qsizetype start = static_cast<qsizetype>(text_.size());
        // The room for the whole field is made first, so the loop can write through a plain
        // pointer; that pointer is not used again after the next resize.
        text_.resize(text_.size() + static_cast<std::size_t>(field.size()));
        char16_t* out = text_.data() + start;
        const char16_t* in = field.utf16();
        for (qsizetype i = 0; i < field.size(); ++i) {
            const char16_t c = in[i];
            if (c >= 128) {
                text_.resize(static_cast<std::size_t>(start));
                const QString lowered = field.toString().toLower();
                text_.append(reinterpret_cast<const char16_t*>(lowered.utf16()),
                             static_cast<std::size_t>(lowered.size()));
                return *this;
            }
            out[i] = (c >= u'A' && c <= u'Z') ? char16_t(c + 32) : c;
        }
        return *this;
    }
    // Empties the buffer on a hit and on a miss, so a caller can return at once and the next
    // record starts fresh. The needle must already be lower-cased.
    bool matches(QStringView needle) {
        const bool hit = QStringView(text_.data(), static_cast<qsizetype>(text_.size())).indexOf(needle) >= 0;
        text_.clear();
        first_ = true;
        return hit;
    }

private:
    std::u16string text_;
    bool first_ = true;
};

// The position of a row's group in the group order.
int groupPosition(GlobalSearchAction action) {
    // Jobs come first, then files, people, templates and schedule blocks, with teams last. Library
    // and team files share a position, so they mix by title under one heading.
    switch (action) {
        case GlobalSearchAction::job:
            return 0;
        case GlobalSearchAction::libraryFile:
        case GlobalSearchAction::teamFile:
            return 1;
        case GlobalSearchAction::person:
            return 2;
        case GlobalSearchAction::template_:
            return 3;
        case GlobalSearchAction::session:
            return 4;
        default:
            return 5;
    }
}

QString contactRole(const ContactChannel& contact) {
    const auto it = contact.peerProfile.find("jobTitle");
    // A missing title and one that is not a JSON string both fall back to "Contact"; an empty
    // string is kept as it is.
    if (it == contact.peerProfile.end() || !it->value().is_string()) return QStringLiteral("Contact");
    const auto& text = it->value().get_string();
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

std::optional<WorkspacePage::Page> GlobalSearchItem::pageNow() const {
    // Gives the page to show at once. Files and schedule blocks give none here, and a schedule
    // block gets its page from pageAfterPause instead.
    switch (action) {
        case GlobalSearchAction::openAssistant:
            return WorkspacePage::Assistant;
        case GlobalSearchAction::openTeams:
        case GlobalSearchAction::team:
            return WorkspacePage::Teams;
        case GlobalSearchAction::job:
            return WorkspacePage::Jobs;
        case GlobalSearchAction::template_:
            return WorkspacePage::Templates;
        case GlobalSearchAction::person:
            return WorkspacePage::People;
        default:
            return std::nullopt;
    }
}

std::optional<WorkspacePage::Page> GlobalSearchItem::pageAfterPause() const {
    // These pages open together with the delayed step. A job, template or person is not listed,
    // because pageNow has already opened its page.
    switch (action) {
        case GlobalSearchAction::addSession:
        case GlobalSearchAction::session:
            return WorkspacePage::Schedules;
        case GlobalSearchAction::createJob:
            return WorkspacePage::Jobs;
        case GlobalSearchAction::buildTemplate:
            return WorkspacePage::Templates;
        default:
            return std::nullopt;
    }
}

bool GlobalSearchItem::opensAfterPause() const {
    // The Assistant and Teams actions are complete once their page shows. A team is handled by
    // openGlobalSearchItem before it asks this.
    return action != GlobalSearchAction::openAssistant && action != GlobalSearchAction::openTeams &&
           action != GlobalSearchAction::team;
}

QList<GlobalSearchItem> globalSearchQuickActions() {
    return {quick("Add a schedule block", "Set a time, location and visibility", "alarm-add",
                  GlobalSearchAction::addSession),
            quick("Create a Job", "Start with a blank Job or attach templates", "briefcase",
                  GlobalSearchAction::createJob),
            quick("Build a template", "Create reusable fields, sections and tables", "dashboard-custom",
                  GlobalSearchAction::buildTemplate),
            quick("Ask Brelt Assistant", "Talk through your day or update your plan", "sparkle",
                  GlobalSearchAction::openAssistant),
            quick("Open My Team", "Team Jobs, files, people and conversation", "group",
                  GlobalSearchAction::openTeams)};
}

void openGlobalSearchItem(const GlobalSearchItem& item, const GlobalSearchSources& src,
                          WorkspaceIntents& intents, QObject* context, bool reduceMotion) {
    using A = GlobalSearchAction;
    // A team result selects its team and shows the Teams page in one step.
    if (item.action == A::team) {
        // A team index outside the list emits nothing, so a row whose team has gone does nothing.
        if (item.teamIndex >= 0 && item.teamIndex < src.teams.size())
            emit intents.openTeam(src.teams[item.teamIndex].id);
        return;
    }
    // The page is asked for before the early return, since for some actions it is the whole
    // effect.
    if (const auto page = item.pageNow()) emit intents.openPage(*page);
    if (!item.opensAfterPause()) return;

    // What the step after the pause opens, taken from the workspace as it is now.
    std::function<void(WorkspaceIntents&)> open;
    switch (item.action) {
        case A::addSession:
            open = [](WorkspaceIntents& i) { emit i.addSession(); };
            break;
        case A::createJob:
            open = [](WorkspaceIntents& i) { emit i.createJob(); };
            break;
        case A::buildTemplate:
            open = [](WorkspaceIntents& i) { emit i.createTemplate(); };
            break;
        case A::session:
            // The id is copied into the closure here and in the cases below. The closure runs
            // after the pause, when the lists behind src may have changed, so it must not hold an
            // index or a reference to them.
            open = [s = src.sessions[item.index].id](WorkspaceIntents& i) { emit i.openSession(s); };
            break;
        // A negative team index marks a personal job; otherwise the index counts within that
        // team's own jobs.
        case A::job: {
            const JobItem& job =
                item.teamIndex < 0 ? src.jobs[item.index] : src.teams[item.teamIndex].jobs[item.index];
            open = [j = job.id](WorkspaceIntents& i) { emit i.openJob(j); };
            break;
        }
        case A::template_:
            open = [t = src.templates[item.index].id](WorkspaceIntents& i) { emit i.openTemplate(t); };
            break;
        case A::libraryFile:
            open = [f = src.libraryItems[item.index].id](WorkspaceIntents& i) {
                emit i.openFile(f, QString());
            };
            break;
        case A::teamFile: {
            const TeamSpace& team = src.teams[item.teamIndex];
            open = [f = team.files[item.index].id, t = team.id](WorkspaceIntents& i) {
                emit i.openFile(f, t);
            };
            break;
        }
        case A::person:
            // A row without a person passes an empty e-mail on instead of following a null
            // pointer.
            open = [e = item.person ? item.person->email : QString()](WorkspaceIntents& i) {
                emit i.openContact(e);
            };
            break;
        default:
            return;
    }
    const std::optional<WorkspacePage::Page> later = item.pageAfterPause();
    // The intents object may be destroyed during the pause; the QPointer then turns null and the
    // delayed step ends without a signal.
    const QPointer<WorkspaceIntents> target(&intents);
    // Reduced motion shortens the delay to zero but keeps the same path, so the signals are the
    // same in both cases.
    WorkspaceIntents::after(context, reduceMotion ? 0 : kGlobalSearchPauseMs, [target, later, open] {
        if (!target) return;
        // The page signal goes first, so the request to open the record arrives after the page was
        // asked for.
        if (later) emit target->openPage(*later);
        open(*target);
    });
}

LibraryItem libraryItemFromTeamFile(const TeamFile& file, const RecordTime& now) {
    LibraryItem item;
    item.id = file.id;
    item.name = file.name;
    item.kind = file.kind;
    item.path = file.path;
    item.size = file.size;
    item.contentType = file.contentType;
    // A file without an update time is given the caller's now, as addedAt needs a value.
    item.addedAt = file.updatedAt.value_or(now);
    item.owner = file.addedBy;
    item.collection = QStringLiteral("mine");
    item.lastActivity = QString();
    return item;
}

// Fills in the subtitle apart from the search, so a caller can do this costlier text work for just
// the rows it shows. It reads the context set by globalSearchMatches, whose meaning depends on the
// action: a team name for jobs, a field count for templates, a folder name for library files.
void describeGlobalSearchItem(GlobalSearchItem& item, const GlobalSearchSources& src) {
    const QString dot = QStringLiteral(" · ");
    switch (item.action) {
        case GlobalSearchAction::session: {
            const ScheduleBlock& s = src.sessions[item.index];
            // An empty location drops its separator too, so the text does not end in a dangling
            // dot.
            item.subtitle = dateLabel(s.date) % dot % formatMinutes(s.startMinutes) %
                            (s.location.isEmpty() ? QString() : dot % s.location);
            break;
        }
        case GlobalSearchAction::job: {
            const JobItem& job =
                item.teamIndex < 0 ? src.jobs[item.index] : src.teams[item.teamIndex].jobs[item.index];
            // An empty context means that no team name was found for the job, which is shown as
            // "Personal".
            item.subtitle =
                jobStatusLongLabel(jobStatusOf(job)) % dot %
                (item.context.isEmpty() ? QStringLiteral("Personal") : item.context) %
                QStringLiteral(" · Due ") %
                (job.dueDate ? dateLabel(*job.dueDate) : QStringLiteral("Not set")) %
                (job.assigneeNames.isEmpty() ? QString()
                                             : dot % job.assigneeNames.join(QStringLiteral(", ")));
            break;
        }
        case GlobalSearchAction::template_: {
            const JobTemplate& t = src.templates[item.index];
            // Sections are counted here, while the field count comes ready-made in the context,
            // because the search had to walk the fields anyway.
            item.subtitle = t.category % dot % countLabel(t.sections.size(), QStringLiteral("section")) %
                            QStringLiteral(" · ") % item.context;
            break;
        }
        case GlobalSearchAction::libraryFile: {
            const LibraryItem& file = src.libraryItems[item.index];
            item.subtitle =
                QStringLiteral("Library / ") % item.context % dot % file.owner % dot % fileSize(file.size);
            break;
        }
        case GlobalSearchAction::team: {
            const TeamSpace& team = src.teams[item.teamIndex];
            item.subtitle =
                countLabel(team.members.size(), QStringLiteral("person"), QStringLiteral("people")) %
                QStringLiteral(" · ") % countLabel(team.jobs.size(), QStringLiteral("Team Job"));
            break;
        }
        case GlobalSearchAction::teamFile: {
            const TeamSpace& team = src.teams[item.teamIndex];
            item.subtitle = team.name % dot % fileSize(team.files[item.index].size);
            break;
        }
        case GlobalSearchAction::person:
            // The person must be set; globalSearchMatches sets it on the people rows it makes.
            item.subtitle = item.person->email % dot % item.person->role % dot % item.person->status;
            break;
        default:
            break;  // quick actions carry their fixed subtitle
    }
}

QList<GlobalSearchItem> globalSearchResults(const QString& query, const GlobalSearchSources& src) {
    // No memo is passed, so this scans the lists in full on each call and then describes every
    // row.
    QList<GlobalSearchItem> items = globalSearchMatches(query, src);
    for (GlobalSearchItem& item : items) describeGlobalSearchItem(item, src);
    return items;
}

namespace {

// Runs `scan(begin, end)` over slices of `count` items, on the worker threads when there are
// enough of them to be worth it; each slice writes only its own output.
void inSlices(qsizetype count, qsizetype slice, const std::function<void(qsizetype, qsizetype)>& scan) {
    // Handing work to the pool has a cost of its own, worth paying only for several slices.
    if (count <= 2 * slice) {
        // Up to two slices run as one call on the calling thread, so scan must accept a range
        // longer than a slice, and an empty one when count is 0.
        scan(0, count);
        return;
    }
    QList<qsizetype> starts;
    for (qsizetype begin = 0; begin < count; begin += slice) starts << begin;
    // Blocks until the last slice is done, which is why scan may capture the caller's locals by
    // reference. With slices of 8192, 16385 rows give starts 0, 8192 and 16384, the last one
    // covering a single row.
    QtConcurrent::blockingMap(workPool(), starts,
                              [&](qsizetype begin) { scan(begin, std::min(count, begin + slice)); });
}

// The order of `count` rows: by group, then by lower-cased title in code-unit order; titles
// that compare equal keep their order. `titleAt(i)` is row i's title, `groupAt(i)` the
// position of its group.
template <class TitleAt, class GroupAt>
QList<int> orderByGroupAndTitle(qsizetype count, const TitleAt& titleAt, const GroupAt& groupAt) {
    // A title with anything beyond ASCII is lowered once by the full rules; ASCII titles are
    // lowered on the fly while comparing (which leaves an already lowered text as it is),
    // behind packed keys of the first eight units.
    QList<QString> loweredTitles(count);
    // The two prefixes hold the first eight lower-cased code units, four in each and the earliest
    // in the highest bits, so comparing the numbers equals comparing the text. "Ab" packs to
    // 0x0061006200000000.
    struct Key {
        quint64 prefix;
        quint64 prefix2;
        int group;
        int index;
        QStringView text;
    };
    const auto asciiLower = [](char16_t c) { return (c >= u'A' && c <= u'Z') ? char16_t(c + 32) : c; };
    // The slices below work on the lists' own storage, never through a call that may detach.
    QList<Key> keys(count);
    Key* const keyData = keys.data();
    QString* const lowered = loweredTitles.data();
    inSlices(count, 8192, [&](qsizetype begin, qsizetype end) {
        for (qsizetype i = begin; i < end; ++i) {
            // The key keeps a view into this string, so titleAt must return a reference to a title
            // that outlives the sort. The callers spell out the return type for that reason; a
            // lambda returning by value would leave the views dangling.
            const QString& title = titleAt(i);
            QStringView text = title;
            for (const QChar c : title)
                if (c.unicode() >= 128) {
                    // Each row writes its own slot, and the list is not resized later, so the view
                    // stays valid and slices do not meet.
                    lowered[i] = title.toLower();
                    text = lowered[i];
                    break;
                }
            quint64 prefix[2] = {0, 0};
            // A short title is padded with zeros, which sort before any letter: "ab" comes before
            // "abc".
            for (qsizetype k = 0; k < 8; ++k)
                prefix[k / 4] =
                    (prefix[k / 4] << 16) | (k < text.size() ? asciiLower(text[k].unicode()) : 0u);
            keyData[i] = {prefix[0], prefix[1], groupAt(i), static_cast<int>(i), text};
        }
    });
    // The index breaks every tie, so the order is total: slices sorted on the worker threads
    // and merged pairwise give the same order as one sort.
    const auto before = [&](const Key& a, const Key& b) {
        if (a.group != b.group) return a.group < b.group;
        if (a.prefix != b.prefix) return a.prefix < b.prefix;
        if (a.prefix2 != b.prefix2) return a.prefix2 < b.prefix2;
        // The first eight units are known to be equal here, so the comparison goes on at the
        // ninth; for shorter texts the loop does not run.
        const qsizetype n = std::min(a.text.size(), b.text.size());
        for (qsizetype k = 8; k < n; ++k) {
            const char16_t x = asciiLower(a.text[k].unicode());
            const char16_t y = asciiLower(b.text[k].unicode());
            if (x != y) return x < y;
        }
        // When one text is the beginning of the other, the shorter one goes first.
        if (a.text.size() != b.text.size()) return a.text.size() < b.text.size();
        return a.index < b.index;
    };
    constexpr qsizetype kSortSlice = 8192;
    inSlices(count, kSortSlice,
             [&](qsizetype begin, qsizetype end) { std::sort(keyData + begin, keyData + end, before); });
    Key* ordered = keyData;
    QList<Key> spare;
    // Up to 8192 rows are sorted in one piece and need no merging. Up to 16384 inSlices has also
    // sorted them in one call, and the merge below then just copies them in order.
    if (count > kSortSlice) {
        spare.resize(count);
        Key* into = spare.data();
        // The sorted runs double in length with each pass. For 20000 rows the first pass merges
        // 8192 with 8192 and copies the last 3616; the second merges 16384 with 3616.
        for (qsizetype run = kSortSlice; run < count; run *= 2) {
            for (qsizetype begin = 0; begin < count; begin += 2 * run) {
                // The cuts at count let a last run without a partner through: its second half is
                // empty and the merge copies it.
                const qsizetype middle = std::min(count, begin + run);
                const qsizetype end = std::min(count, begin + 2 * run);
                std::merge(ordered + begin, ordered + middle, ordered + middle, ordered + end, into + begin,
                           before);
            }
            // Just the pointers change places. After the last pass ordered names the buffer with
            // the final order, which may be either of the two.
            std::swap(ordered, into);
        }
    }
    QList<int> order(count);
    // The result lists input positions: order[0] is the row that comes first.
    for (qsizetype k = 0; k < count; ++k) order[k] = ordered[k].index;
    return order;
}

}  // namespace

GlobalSearchMemo::Workspace GlobalSearchMemo::workspaceOf(const GlobalSearchSources& src) {
    // Describes the lists by address and length, which is quick to compare but does not look at
    // their contents. The profile's e-mail belongs to it because it decides which team member is
    // left out of the people.
    return {{src.sessions.constData(), src.jobs.constData(), src.templates.constData(),
             src.libraryItems.constData(), src.teams.constData(), src.contacts.constData()},
            {src.sessions.size(), src.jobs.size(), src.templates.size(), src.libraryItems.size(),
             src.teams.size(), src.contacts.size()},
            src.profile.email};
}

std::vector<bool> GlobalSearchMemo::lastOfIdOf(const GlobalSearchSources& src) {
    // Jobs are numbered through, personal ones first and then team by team. jobRankOf and the scan
    // in globalSearchMatches must count the same way, since they share these positions.
    QHash<QStringView, qsizetype> lastPosition;
    lastPosition.reserve(src.jobs.size());
    qsizetype position = 0;
    // Inserting an id again overwrites its position, so the last one remains. Personal jobs a and
    // b followed by a team job a give the marks false, true, true.
    for (const JobItem& job : src.jobs) lastPosition.insert(job.id, position++);
    for (const TeamSpace& team : src.teams)
        for (const JobItem& job : team.jobs) lastPosition.insert(job.id, position++);
    std::vector<bool> lastOfId(std::size_t(position), false);
    for (const qsizetype last : std::as_const(lastPosition)) lastOfId[std::size_t(last)] = true;
    return lastOfId;
}

std::vector<int> GlobalSearchMemo::jobRankOf(const GlobalSearchSources& src) {
    // Pointers put the jobs of all lists in one row without copying a record; their place in it is
    // the job's position.
    QList<const JobItem*> every;
    every.reserve(src.jobs.size());
    for (const JobItem& job : src.jobs) every << &job;
    for (const TeamSpace& team : src.teams)
        for (const JobItem& job : team.jobs) every << &job;
    const QList<int> byTitle = orderByGroupAndTitle(
        every.size(), [&](qsizetype k) -> const QString& { return std::as_const(every)[k]->title; },
        [](qsizetype) { return 0; });
    std::vector<int> rank(std::size_t(every.size()), 0);
    // Turns the order around, from "which job is at this rank" to "which rank has this job".
    // Titles C, A, B give the order 1, 2, 0 and the ranks 2, 0, 1.
    for (qsizetype r = 0; r < byTitle.size(); ++r) rank[std::size_t(byTitle[r])] = int(r);
    return rank;
}

GlobalSearchMemo GlobalSearchMemo::prepare(const GlobalSearchSources& src) {
    // Does the work that does not depend on a query ahead of the first keystroke. No query is
    // stored, so the first search with this memo still scans in full but finds the marks and ranks
    // ready.
    GlobalSearchMemo memo;
    memo.workspace_ = workspaceOf(src);
    memo.lastOfId_ = lastOfIdOf(src);
    memo.jobRank_ = jobRankOf(src);
    return memo;
}

QList<GlobalSearchItem> globalSearchMatches(const QString& query, const GlobalSearchSources& src,
                                            GlobalSearchMemo* memo) {
    const QString q = query.trimmed().toLower();
    // A blank query returns before the memo is touched, so its last query and matches stay usable.
    if (q.isEmpty()) return globalSearchQuickActions();

    using JobRef = GlobalSearchMemo::JobRef;
    const GlobalSearchMemo::Workspace workspace = GlobalSearchMemo::workspaceOf(src);
    GlobalSearchMemo scratch;
    // Without a memo an empty local one stands in, so the code below has a single path.
    GlobalSearchMemo& kept = memo ? *memo : scratch;
    // A memo kept for other lists (or lists since replaced) is of no use.
    if (!kept.workspace_ || !(*kept.workspace_ == workspace)) {
        kept.clear();
        kept.workspace_ = workspace;
    }
    // Every record that matches `q` matched the last query too when `q` contains it.
    const bool narrowing = kept.query_ && q.contains(*kept.query_);
    // The new matches are gathered apart from kept, whose lists are still read as candidates until
    // the scans are over.
    GlobalSearchMemo next;
    next.workspace_ = workspace;
    next.query_ = q;
    // Either every index below `count` or those the last query matched.
    const auto candidates = [narrowing](const QList<int>& last, qsizetype count, const auto& visit) {
        // After "pla", typing "plan" visits just the kept indexes. Going back to "pl" does not
        // contain "pla", so every record is visited again.
        if (narrowing) {
            for (const int i : last) visit(i);
        } else {
            for (int i = 0; i < count; ++i) visit(i);
        }
    };

    // Holds the rows of every kind except jobs, which are ordered and built on their own below.
    QList<GlobalSearchItem> results;
    results.reserve(256);
    Haystack hay;

    candidates(kept.sessions_, src.sessions.size(), [&](int i) {
        const ScheduleBlock& s = src.sessions[i];
        if (!hay.add(s.title).add(s.location).add(s.type).matches(q)) return;
        next.sessions_ << i;
        GlobalSearchItem item;
        item.title = s.title;
        item.group = QStringLiteral("Schedules");
        item.icon = QStringLiteral("calendar");
        item.action = GlobalSearchAction::session;
        item.index = i;
        results << std::move(item);
    });

    // Personal jobs, then every team's jobs; a later job with the same id replaces an earlier
    // one. The long list is scanned in slices on the worker threads.
    const auto jobAt = [&](const JobRef& ref) -> const JobItem& {
        return ref.team < 0 ? src.jobs[ref.index] : src.teams[ref.team].jobs[ref.index];
    };
    const auto jobTeamName = [&](const JobRef& ref) {
        const JobItem& job = jobAt(ref);
        // The job's own team name wins over the name of the team that holds it; a personal job
        // without one gives an empty name.
        return job.teamName ? *job.teamName : ref.team >= 0 ? src.teams[ref.team].name : QString();
    };
    QList<JobRef> scanned;
    if (narrowing) {
        // The kept references carry their position from the full scan, so the marks and ranks
        // still fit them.
        scanned = kept.jobs_;
    } else {
        qsizetype position = 0;
        scanned.reserve(src.jobs.size());
        for (int i = 0; i < src.jobs.size(); ++i) scanned << JobRef{-1, i, position++};
        for (int t = 0; t < src.teams.size(); ++t)
            for (int i = 0; i < src.teams[t].jobs.size(); ++i) scanned << JobRef{t, i, position++};
    }
    // One char for each job, not vector<bool>: that packs neighbouring flags into one word, and
    // slices on different threads would then write to the same memory.
    std::vector<char> jobMatches(std::size_t(scanned.size()), 0);
    inSlices(scanned.size(), 4096, [&](qsizetype begin, qsizetype end) {
        // The buffer changes with each record, so every slice needs one of its own; the shared hay
        // is for this thread.
        Haystack own;
        for (qsizetype k = begin; k < end; ++k) {
            // The const access keeps the shared list from trying to detach on a worker thread.
            const JobRef& ref = std::as_const(scanned)[k];
            const JobItem& job = jobAt(ref);
            jobMatches[std::size_t(k)] =
                own.add(job.title).add(job.description).add(jobTeamName(ref)).matches(q);
        }
    });
    // Collecting on one thread keeps the matches in position order whichever slice finished first.
    for (qsizetype k = 0; k < scanned.size(); ++k)
        if (jobMatches[std::size_t(k)]) next.jobs_ << scanned[k];
    // Worked out at the first job match for a workspace and then moved from memo to memo. Without
    // a match it may stay empty, and the loop below then reads nothing from it.
    if (!next.jobs_.isEmpty() && kept.lastOfId_.empty()) kept.lastOfId_ = GlobalSearchMemo::lastOfIdOf(src);
    next.lastOfId_ = std::move(kept.lastOfId_);
    // The jobs shown, in the order of their titles: through the order of every job of the
    // workspace (kept for later keystrokes) when a memo is kept or most jobs match, else by
    // sorting the matches.
    QList<JobRef> shown;
    shown.reserve(next.jobs_.size());
    // An earlier job gives way to a later one with its id even when the later one does not match
    // the query. It stays in next.jobs_, which records plain text matches for narrowing.
    for (const JobRef& ref : std::as_const(next.jobs_))
        if (next.lastOfId_[std::size_t(ref.position)]) shown << ref;
    const qsizetype jobCount = qsizetype(next.lastOfId_.size());
    // Without a memo, ranking every job pays off once half of them show: of 100 jobs, 50 shown
    // take this path and 49 are sorted by themselves.
    if (!shown.isEmpty() && kept.jobRank_.empty() && (memo || 2 * shown.size() >= jobCount))
        kept.jobRank_ = GlobalSearchMemo::jobRankOf(src);
    next.jobRank_ = std::move(kept.jobRank_);
    if (!next.jobRank_.empty()) {
        // Each shown job is put at its rank and the gaps, marked -1, are skipped, which orders the
        // jobs without comparing titles again. Ranks are unique, so no slot is taken twice.
        std::vector<qsizetype> atRank(next.jobRank_.size(), -1);
        for (qsizetype k = 0; k < shown.size(); ++k)
            atRank[std::size_t(next.jobRank_[std::size_t(shown[k].position)])] = k;
        QList<JobRef> ordered;
        ordered.reserve(shown.size());
        for (const qsizetype k : atRank)
            if (k >= 0) ordered << shown[k];
        shown = std::move(ordered);
    } else if (shown.size() > 1) {
        // Gives the same order as the ranks would: shown is in position order, so jobs with equal
        // titles fall the same way in both.
        const QList<int> byTitle = orderByGroupAndTitle(
            shown.size(), [&](qsizetype k) -> const QString& { return jobAt(std::as_const(shown)[k]).title; },
            [](qsizetype) { return 0; });
        QList<JobRef> ordered;
        ordered.reserve(shown.size());
        for (const int k : byTitle) ordered << shown[k];
        shown = std::move(ordered);
    }
    // A short query matches most jobs: their rows are made in slices on the worker threads.
    QList<GlobalSearchItem> jobRows(shown.size());
    {
        // The pointer is taken once, before the slices start, so workers write to separate rows
        // without a call that could detach the list.
        GlobalSearchItem* rows = jobRows.data();
        // Made once so that the rows share the text's storage instead of each allocating its own.
        const QString jobsGroup = QStringLiteral("Jobs");
        const QString jobIcon = QStringLiteral("briefcase");
        inSlices(shown.size(), 8192, [&](qsizetype begin, qsizetype end) {
            for (qsizetype k = begin; k < end; ++k) {
                const JobRef& ref = std::as_const(shown)[k];
                GlobalSearchItem& item = rows[k];
                item.title = jobAt(ref).title;
                item.context = jobTeamName(ref);
                item.group = jobsGroup;
                item.icon = jobIcon;
                item.action = GlobalSearchAction::job;
                item.index = ref.index;
                item.teamIndex = ref.team;
            }
        });
    }

    candidates(kept.templates_, src.templates.size(), [&](int i) {
        const JobTemplate& t = src.templates[i];
        hay.add(t.name).add(t.description);
        // The fields are counted while their labels are added, before it is known whether the
        // template matches; the count becomes the row's context.
        qsizetype fieldCount = 0;
        for (const JobTemplateSection& section : t.sections)
            for (const JobTemplateField& field : section.fields)
                for (const JobTemplateField& reachable : field.allFields()) {
                    hay.add(reachable.label);
                    ++fieldCount;
                }
        if (!hay.matches(q)) return;
        next.templates_ << i;
        GlobalSearchItem item;
        item.title = t.name;
        item.context = countLabel(fieldCount, QStringLiteral("field"));
        item.group = QStringLiteral("Templates");
        item.icon = QStringLiteral("dashboard-custom");
        item.action = GlobalSearchAction::template_;
        item.index = i;
        results << std::move(item);
    });

    // Built even when narrowing, because a file's folder name is part of its searched text. The
    // first item with an id is kept here, unlike jobs, where the last one wins. The pointers refer
    // to src, which does not change during the search.
    QHash<QString, const LibraryItem*> firstById;
    firstById.reserve(src.libraryItems.size());
    for (const LibraryItem& item : src.libraryItems)
        if (!firstById.contains(item.id)) firstById.insert(item.id, &item);
    candidates(kept.files_, src.libraryItems.size(), [&](int i) {
        const LibraryItem& file = src.libraryItems[i];
        // Folders give no rows themselves, but their names are searched through the files inside
        // them.
        if (file.kind == QLatin1String("folder")) return;
        // A parent id that is not in the list gives a null folder, and the file is treated like
        // one at the top level.
        const LibraryItem* folder = file.parentId ? firstById.value(*file.parentId) : nullptr;
        const QString folderName = folder ? folder->name : QString();
        hay.add(file.name).add(file.owner);
        for (const QString& tag : file.tags) hay.add(tag);
        // No tags count as one empty field, so the separators stay as they would be for joined
        // tags: file "a.pdf" of Ann in folder Plans is searched as "a.pdf ann  plans", with two
        // spaces.
        if (file.tags.isEmpty()) hay.add(QString());
        if (!hay.add(folderName).matches(q)) return;
        next.files_ << i;
        GlobalSearchItem item;
        item.title = file.name;
        // "All files" is just shown; the text searched above has an empty folder name in its
        // place.
        item.context = folder ? folderName : QStringLiteral("All files");
        item.group = QStringLiteral("Files");
        item.icon = fileIcon(file.name);
        item.action = GlobalSearchAction::libraryFile;
        item.index = i;
        results << std::move(item);
    });

    // People keyed by e-mail exactly as stored; team members replace contacts.
    QList<TeamMember> people;
    QHash<QString, qsizetype> personSlot;
    const auto putPerson = [&](const TeamMember& person) {
        const auto it = personSlot.constFind(person.email);
        if (it != personSlot.cend()) {
            // Replacing in place keeps the person's slot, so the order of people depends on who
            // was seen first and not on who was seen last.
            people[*it] = person;
        } else {
            personSlot.insert(person.email, people.size());
            people << person;
        }
    };
    // Contacts go in before the team members, which is what lets a member with the same e-mail
    // replace them.
    for (const ContactChannel& contact : src.contacts) {
        TeamMember person;
        person.id = contact.id;
        person.name = contact.peerName;
        person.email = contact.peerEmail;
        person.role = contactRole(contact);
        person.status = contact.status;
        putPerson(person);
    }

    // Teams, then their files, in the order the teams come.
    QList<std::pair<int, int>> teamFileCandidates;
    if (narrowing) teamFileCandidates = kept.teamFiles_;
    QList<int> teamCandidates;
    candidates(kept.teams_, src.teams.size(), [&](int t) { teamCandidates << t; });
    qsizetype nextTeamCandidate = 0;
    qsizetype nextFileCandidate = 0;
    // Every team is walked even when narrowing, because its members must be collected although the
    // team itself may no longer be a candidate.
    for (int t = 0; t < src.teams.size(); ++t) {
        const TeamSpace& team = src.teams[t];
        // The candidates are in rising order, so one cursor that moves forward finds them without
        // a search.
        if (nextTeamCandidate < teamCandidates.size() && teamCandidates[nextTeamCandidate] == t) {
            ++nextTeamCandidate;
            if (hay.add(team.name).add(team.description).matches(q)) {
                next.teams_ << t;
                GlobalSearchItem item;
                item.title = team.name;
                item.group = QStringLiteral("Teams");
                item.icon = QStringLiteral("group");
                item.action = GlobalSearchAction::team;
                item.teamIndex = t;
                results << std::move(item);
            }
        }
        // A member with the profile's own e-mail is passed over, so that membership does not add a
        // person.
        for (const TeamMember& member : team.members)
            if (member.email != src.profile.email) putPerson(member);
        const auto scanFile = [&](int f) {
            const TeamFile& file = team.files[f];
            if (file.kind == QLatin1String("folder")) return;
            // The team's name is part of the text, so a query for the team also finds its files.
            if (!hay.add(file.name).add(file.addedBy).add(team.name).matches(q)) return;
            next.teamFiles_ << std::pair{t, f};
            GlobalSearchItem item;
            item.title = file.name;
            item.group = QStringLiteral("Files");
            item.icon = fileIcon(file.name);
            item.action = GlobalSearchAction::teamFile;
            item.index = f;
            item.teamIndex = t;
            results << std::move(item);
        };
        if (!narrowing) {
            for (int f = 0; f < team.files.size(); ++f) scanFile(f);
            continue;
        }
        // The kept pairs are ordered by team and then by file, so the cursor goes through them
        // once. With (0,2), (0,5) and (3,1), team 0 takes two, teams 1 and 2 take none and team 3
        // takes the last.
        for (; nextFileCandidate < teamFileCandidates.size() &&
               teamFileCandidates[nextFileCandidate].first == t;
             ++nextFileCandidate)
            scanFile(teamFileCandidates[nextFileCandidate].second);
    }

    // The kept indexes point into people, which is rebuilt on every call. They still fit because
    // the same workspace fills it in the same order.
    candidates(kept.people_, people.size(), [&](int i) {
        const TeamMember& person = people[i];
        if (!hay.add(person.name).add(person.email).add(person.role).matches(q)) return;
        next.people_ << i;
        GlobalSearchItem item;
        item.title = person.name;
        item.group = QStringLiteral("People");
        item.icon = QStringLiteral("person");
        item.action = GlobalSearchAction::person;
        // The row owns a copy, because people is a local list and an index into it would mean
        // nothing after the return.
        item.person = std::make_shared<const TeamMember>(person);
        results << std::move(item);
    });
    // Must come after the last scan: kept is this same memo, and the candidates were read from it
    // until here.
    if (memo) *memo = std::move(next);

    // Ordered by group (jobs first), then by lower-cased title; jobs come in that order
    // already.
    const QList<int> order = orderByGroupAndTitle(
        results.size(), [&](qsizetype i) -> const QString& { return std::as_const(results)[i].title; },
        [&](qsizetype i) { return groupPosition(std::as_const(results)[i].action); });
    // Jobs have the lowest group position and results holds none of them, so the other rows can
    // simply be put behind.
    QList<GlobalSearchItem> sorted = std::move(jobRows);
    const qsizetype first = sorted.size();
    sorted.resize(first + order.size());
    GlobalSearchItem* const out = sorted.data() + first;
    GlobalSearchItem* const from = results.data();
    inSlices(order.size(), 8192, [&](qsizetype begin, qsizetype end) {
        // The order names each row once, so no row is moved from twice and the slices do not share
        // one.
        for (qsizetype k = begin; k < end; ++k) out[k] = std::move(from[order[k]]);
    });
    return sorted;
}

QString globalSearchCaption(const QString& query, qsizetype resultCount) {
    // Uses the same blank test as globalSearchMatches, so this caption goes with the quick
    // actions. Otherwise 1 gives "1 RESULT" and 0 gives "0 RESULTS".
    if (query.trimmed().isEmpty()) return QStringLiteral("QUICK ACTIONS");
    return QString::number(resultCount) +
           (resultCount == 1 ? QStringLiteral(" RESULT") : QStringLiteral(" RESULTS"));
}
