/*
 * Keeps the state behind the jobs list: the tab, filter, search and sort, the rows they give, the
 * shown job's inspector and the manual refresh. A choice or a change of the state leads to
 * relist(), which brings the entry table up to date, filters and sorts it, on a worker when the
 * list is long, and hands the result to applyListing(). Saves that name their jobs try the shorter
 * way through mendRows() first. Rows carry just ids, and rowValue() reads their texts from the
 * live jobs when asked. Revision, generation and change counters tell whether a table or listing
 * is still current.
 */
#include "jobs/jobs_screen_state.h"

#include "jobs/filled_form_document.h"
#include "jobs/form_answers.h"
#include "jobs/job_inspector.h"
#include "jobs/job_operations.h"
#include "service/http_error.h"
#include "service/service_http.h"
#include "shell/kit/label_helpers.h"
#include "state/app_state.h"
#include "core/background.h"

#include <QPointer>

#include <QSet>
#include <QThreadPool>

#include <algorithm>
#include <bit>
#include <utility>

namespace {

// One clock for the whole process, shared by all instances. While it is empty, jobsNow() reads the
// real time, so setting an empty function brings the real time back.
std::function<RecordTime()>& clockHook() {
    static std::function<RecordTime()> clock;
    return clock;
}

RecordTime jobsNow() { return clockHook() ? clockHook()() : RecordTime::now(); }

// The job count from which listing moves to a worker: 4,999 jobs are listed on the calling thread,
// 5,000 are not.
qsizetype& listInBackgroundFrom() {
    static qsizetype from = 5000;
    return from;
}

// The calendar day as one number, 7 March 2025 being 20250307. The callers test it for equality
// alone; differences between two such numbers are not day counts.
qint64 dayNumber(const RecordTime& t) {
    const auto f = t.fields();
    return f.year * 10000LL + f.month * 100 + f.day;
}

const QString kSaved = QStringLiteral(" · changes stay saved on this device");

// A running digest of fields, each with its length or presence: fields that differ give
// another digest but by a chance of one in 2^64, so a digest stands in for the fields.
class Digest {
public:
    // The running value goes into each step, so the same fields added in another order give
    // another digest.
    Digest& add(quint64 v) {
        h_ = mix(h_ ^ v);
        return *this;
    }
    Digest& add(const QString& text) {
        // The length goes in first to keep neighbouring texts apart: "ab" then "c" must not digest
        // like "a" then "bc".
        add(quint64(text.size()));
        // Qt hashes a non-zero seed with the processor's AES steps where it has them.
        h_ = mix(qHashBits(text.data(), size_t(text.size()) * sizeof(QChar), size_t(h_ | 1)));
        return *this;
    }
    Digest& add(const std::optional<QString>& text) {
        // The presence flag tells an absent text from an empty one: absent adds a single 0, empty
        // adds 1 and then the length 0.
        add(quint64(text.has_value()));
        return text ? add(*text) : *this;
    }
    Digest& add(const std::optional<RecordTime>& t) {
        add(quint64(t.has_value()));
        // The UTC flag counts too, so one moment held as UTC and as local time gives two digests.
        return t ? add(quint64(t->microsecondsSinceEpoch())).add(quint64(t->isUtc())) : *this;
    }
    Digest& add(const std::optional<double>& v) {
        add(quint64(v.has_value()));
        return v ? add(std::bit_cast<quint64>(*v)) : *this;
    }
    quint64 value() const { return h_; }

private:
    // Shifts with xor and multiplications by odd numbers can all be undone, so two different
    // inputs never give the same output here; a collision can come only from how the fields are
    // combined.
    static quint64 mix(quint64 x) {
        x ^= x >> 30;
        x *= 0xbf58476d1ce4e5b9ULL;
        x ^= x >> 27;
        x *= 0x94d049bb133111ebULL;
        return x ^ (x >> 31);
    }
    quint64 h_ = 0x6a09e667f3bcc908ULL;
};

// Every field of a job that its entry reads.
quint64 entryDigest(const JobItem& job) {
    // A field that makeEntry() or its helpers start to read has to be added here as well. Without
    // it a change of that field leaves the digest equal, and the old entry is kept.
    Digest d;
    d.add(job.id).add(job.title).add(job.description).add(job.status).add(job.dueDate).add(job.origin);
    d.add(job.price).add(job.createdAt).add(job.teamName).add(job.counterpartyName);
    // The number of names comes before the names, so a name cannot be taken for one of the fields
    // that follow the list.
    d.add(quint64(job.assigneeNames.size()));
    for (const QString& name : job.assigneeNames) d.add(name);
    d.add(job.approvalStatus).add(job.claimedByEmail);
    return d.value();
}

const TeamSpace* teamOf(const PellivaneState& s, const JobItem& job) {
    // Null has two meanings for the caller: the job belongs to no team, or its team is not among
    // those the state holds.
    if (!job.teamId) return nullptr;
    for (const TeamSpace& team : s.teams())
        if (team.id == *job.teamId) return &team;
    return nullptr;
}

}  // namespace

// Turns a failed refresh into the status line's text. Failures to reach the service read as
// "Offline"; others show their own sentence, so "Bad state: Sync failed." becomes "Sync failed ·
// changes stay saved on this device".
QString jobsRefreshErrorText(const std::exception& error) {
    if (dynamic_cast<const ServiceUnreachableError*>(&error)) return QStringLiteral("Offline") + kSaved;
    if (const auto* transport = dynamic_cast<const ServiceTransportError*>(&error))
        if (transport->kind() == ServiceTransportError::Kind::Socket ||
            transport->kind() == ServiceTransportError::Kind::Timeout)
            return QStringLiteral("Offline") + kSaved;
    QString sentence;
    if (const auto* known = dynamic_cast<const BreltError*>(&error))
        sentence = known->message();
    else
        sentence = QString::fromUtf8(error.what());
    // The loop stops at the first prefix that matches, so one prefix at most is taken off.
    for (const char* prefix : {"HttpException: ", "Bad state: ", "FormatException: "})
        if (sentence.startsWith(QLatin1String(prefix))) {
            sentence.remove(0, static_cast<int>(qstrlen(prefix)));
            break;
        }
    sentence = sentence.trimmed();
    // The fallback is put in before the full stop is cut, so it loses its own full stop in the
    // same way.
    if (sentence.isEmpty()) sentence = QStringLiteral("Shared work could not be refreshed.");
    // The sentence's own full stop ends it before the note.
    if (sentence.endsWith(QLatin1Char('.'))) sentence.chop(1);
    return sentence + kSaved;
}

void JobsScreenState::setClock(std::function<RecordTime()> clock) { clockHook() = std::move(clock); }

JobsScreenState::JobsScreenState(QObject* parent)
    : StateFollower(Change::Jobs | Change::Teams | Change::Templates | Change::Account, parent),
      tabs_({"label", "count", "selected"}),
      statusChips_({"label", "selected"}),
      sorts_({"label"}),
      rows_({"title", "detail", "statusTone", "badgeText", "badgeTone"}) {
    // The row model holds no texts of its own and asks here for each value. A changed job
    // therefore needs a notice to the model, not new row contents.
    rows_.setValueSource([this](const QString& id, int role) { return rowValue(id, role); });
    QList<RowModel::Row> sorts;
    // The sorts are a fixed list, so they are filled in once here, unlike the tabs and chips that
    // buildTabs() makes again.
    for (const JobViewChoice& c : jobSorts()) sorts << RowModel::Row{c.key, {c.label}};
    sorts_.setRows(std::move(sorts));
}

// Compares digests rather than fields, so the table need not keep a copy of the job to notice an
// edit.
bool JobsScreenState::Entry::madeFrom(const JobItem& job) const { return made == entryDigest(job); }

// Works out once all that filtering, sorting and counting need from a job. The result depends on
// the job, the day and the account's e-mail, which is why rebuildEntries() drops all entries when
// either of the last two changes. The caller sets source, the job's position in the state's list.
JobsScreenState::Entry JobsScreenState::makeEntry(const JobItem& job, const RecordTime& now,
                                                  const QString& email) {
    Entry e;
    e.id = job.id;
    e.made = entryDigest(job);
    // The title stands at the start of the search bytes, so its length is enough to cut the sort's
    // title out of them.
    qsizetype titleBytes = 0;
    e.search = jobSearchBytes(job, &titleBytes);
    if (job.dueDate) e.key.dueMicros = job.dueDate->microsecondsSinceEpoch();
    // The creation time that stands in for a missing one is taken from an empty job once and then
    // reused, rather than worked out for each job.
    static const JobSortKey undated = jobSortKey(JobItem{});
    e.key.createdMicros = job.createdAt ? job.createdAt->microsecondsSinceEpoch() : undated.createdMicros;
    e.key.price = job.price.value_or(0);
    // The entry's own bytes, which it never changes: every copy of it shares them.
    e.key.lowerTitle = QByteArray::fromRawData(e.search.constData(), titleBytes);
    e.overdue = isJobOverdue(job, now);
    // One bit per tab in tab order: a job in the first and the fourth tab gets 1 + 8 = 9. The
    // quint8 has room for eight tabs.
    for (qsizetype t = 0; t < jobWorkspaceTabs().size(); ++t)
        if (jobInWorkspace(job, jobWorkspaceTabs()[t].key, email)) e.tabs |= quint8(1u << t);
    // An unknown status gets 0, which none of the status filters ask for, so such a job appears
    // only where no status is asked.
    e.statusCode = job.status == QLatin1String("ready")      ? 1
                   : job.status == QLatin1String("active")   ? 2
                   : job.status == QLatin1String("archived") ? 3
                                                             : 0;
    e.badge = quint8(jobApprovalBadgeKind(job));
    // The two digests below cover what a row's title and detail show. changedRoles() compares them
    // to tell whether a text changed without having the texts.
    e.titleMade = Digest().add(job.title).value();
    // What jobRowDetail reads: the counterpart, the status, the due date and the overdue mark.
    e.detailMade = Digest()
                       .add(jobCounterpart(job))
                       .add(quint64(jobStatusOf(job)))
                       .add(job.dueDate)
                       .add(quint64(e.overdue))
                       .value();
    return e;
}

// Names the roles whose shown value differs between two entries of one job. The list is empty when
// an edit, such as a new price, changes nothing the row shows.
QList<int> JobsScreenState::changedRoles(const Entry& before, const Entry& after) {
    QList<int> roles;
    if (before.titleMade != after.titleMade) roles << rows::JobRowTitle;
    if (before.detailMade != after.detailMade) roles << rows::JobRowDetail;
    // Any status text but these two reads as ready.
    const auto tone = [](const Entry& e) {
        return jobStatusTone(e.statusCode == 2   ? JobStatus::active
                             : e.statusCode == 3 ? JobStatus::archived
                                                 : JobStatus::ready);
    };
    if (tone(before) != tone(after)) roles << rows::JobRowTone;
    if (before.badge != after.badge) {
        const auto b = jobApprovalBadge(JobBadgeKind(before.badge));
        const auto a = jobApprovalBadge(JobBadgeKind(after.badge));
        roles << rows::JobRowBadge;
        // Two badges can share a tone while their texts differ, so the tone is announced only when
        // it really changes. A missing badge counts as an empty tone, just as rowValue() returns
        // it.
        if ((b ? b->tone : QString()) != (a ? a->tone : QString())) roles << rows::JobRowBadgeTone;
    }
    return roles;
}

QVariant JobsScreenState::rowValue(const QString& id, int role) const {
    const PellivaneState* s = state();
    const auto at = table_->at.constFind(id);
    if (!s || at == table_->at.cend()) return QString();
    // The state's list may have changed since the table was made (a listing is on its way):
    // the job is then looked for outwards from where the table saw it.
    const QList<JobItem>& jobs = s->jobs();
    // table_ points to a table that is not const, so a plain [] would detach a shared list and
    // copy all its entries even in this const method. The same holds for the other uses of
    // as_const on the entries.
    const qsizetype seen = std::as_const(table_->entries)[*at].source;
    const auto holds = [&](qsizetype i) { return i >= 0 && i < jobs.size() && jobs[i].id == id; };
    const JobItem* job = nullptr;
    // With seen = 10 the positions tried are 10, 11, 9, 12, 8 and so on. An unmoved job is found
    // at once, one shifted by a few places soon after, and a removed one costs a walk over the
    // whole list.
    for (qsizetype d = 0; !job && (seen - d >= 0 || seen + d < jobs.size()); ++d) {
        if (holds(seen + d))
            job = &jobs[seen + d];
        else if (holds(seen - d))
            job = &jobs[seen - d];
    }
    // Gone meanwhile: its row goes when the listing is taken, and reads blank until then.
    if (!job) return QString();
    switch (role) {
        case rows::JobRowTitle:
            return job->title;
        case rows::JobRowDetail:
            // Uses the table's own time, so the text agrees with the overdue marks and digests
            // made for that day.
            return jobRowDetail(*job, table_->now);
        case rows::JobRowTone:
            return jobStatusTone(*job);
        case rows::JobRowBadge:
        case rows::JobRowBadgeTone: {
            const auto badge = jobApprovalBadge(*job);
            if (!badge) return QString();
            return role == rows::JobRowBadge ? badge->text : badge->tone;
        }
        default:
            return {};
    }
}

void JobsScreenState::setListInBackgroundFrom(qsizetype jobs) { listInBackgroundFrom() = jobs; }

// Picks the cheapest answer to a change: mend the named rows, list again, or just rebuild the
// inspector.
void JobsScreenState::recompute(Change::Areas areas) {
    // A save names the jobs it changed: their rows are mended where they stand, and the rest
    // of the list is neither compared nor listed again.
    if (areas.testFlag(Change::Jobs) && !areas.testFlag(Change::Account) && changedJobIds() &&
        mendRows(*changedJobIds())) {
        // Mending leaves the order and the choice of the shown job alone, so the tab counts and
        // the inspector are all that is left to refresh.
        buildTabs();
        buildInspector();
        emit changed();
        emit listed();
        return;
    }
    // Raising the revision makes the table stale. It is compared again when a listing lands, so a
    // change that comes in meanwhile is not lost.
    if (areas.testAnyFlags(Change::Jobs | Change::Account)) ++jobsRevision_;
    // A new day makes the table stale even without any change, because the overdue marks depend on
    // it.
    if (tableRevision_ != jobsRevision_ || table_->day != dayNumber(jobsNow())) {
        relist();
        return;
    }
    // Teams and templates reach the list only through the shown job's inspector.
    buildInspector();
    emit changed();
}

// Makes a new table and leaves the previous one as it is, since the page may go on reading that
// one while this runs on a worker. Entries whose job has the same digest are taken over.
std::shared_ptr<JobsScreenState::EntryTable> JobsScreenState::rebuildEntries(
    const QList<JobItem>& jobs, std::shared_ptr<const EntryTable> previous, const RecordTime& now,
    const QString& email) {
    auto table = std::make_shared<EntryTable>();
    const qint64 today = dayNumber(now);
    // The overdue marks follow the day, the tabs the account: either change makes every entry again.
    const bool keep = previous && today == previous->day && email == previous->email;
    table->day = today;
    table->now = now;
    table->email = email;
    // An empty table stands in when nothing may be kept, so the code below needs no second way for
    // that case.
    static const EntryTable none;
    const EntryTable& held = keep ? *previous : none;

    // The usual change edits jobs in place: the same ids in the same order, each compared
    // with its own entry, and the table shares every entry it did not make again.
    bool sameIds = keep && jobs.size() == held.entries.size();
    for (qsizetype i = 0; sameIds && i < jobs.size(); ++i) sameIds = jobs[i].id == held.entries[i].id;
    if (sameIds) {
        // The assignment shares the list's storage. The first entry written below makes a separate
        // copy of it; when no job changed, no copy is made at all.
        table->entries = held.entries;
        table->at = held.at;
        for (qsizetype i = 0; i < jobs.size(); ++i)
            if (!held.entries[i].madeFrom(jobs[i])) {
                table->entries[i] = makeEntry(jobs[i], now, email);
                table->entries[i].source = i;
            }
    } else {
        QList<Entry>& next = table->entries;
        next.reserve(jobs.size());
        QHash<QString, qsizetype>& at = table->at;
        at.reserve(jobs.size());
        for (qsizetype i = 0; i < jobs.size(); ++i) {
            const JobItem& job = jobs[i];
            // The first job with an id wins and later ones are skipped, so an entry's index and
            // its source can differ: ids A, A, B give two entries, and B has index 1 and source 2.
            if (at.contains(job.id)) continue;
            const auto found = held.at.constFind(job.id);
            if (found != held.at.cend() && held.entries[*found].madeFrom(job))
                next.append(held.entries[*found]);
            else
                next.append(makeEntry(job, now, email));
            // A reused entry may have moved, so its source is set anew along with that of a fresh
            // one.
            next.last().source = i;
            at.insert(job.id, next.size() - 1);
        }
    }

    // The counts cover whole tabs: neither the search nor the status filter changes the number a
    // tab shows.
    for (qsizetype t = 0; t < jobWorkspaceTabs().size(); ++t) {
        int n = 0;
        for (const Entry& e : std::as_const(table->entries))
            if (e.tabs & (1u << t)) ++n;
        table->counts.insert(jobWorkspaceTabs()[t].key, n);
    }
    return table;
}

// Unlike rowValue(), this does not search: when the state's list has moved on since the table was
// made, the answer is null. The pointer leads into the state's own list, so it must not be kept
// across a change of the jobs.
const JobItem* JobsScreenState::jobById(const QString& id) const {
    const PellivaneState* s = state();
    const auto at = table_->at.constFind(id);
    if (!s || at == table_->at.cend()) return nullptr;
    const qsizetype source = std::as_const(table_->entries)[*at].source;
    if (source >= s->jobs().size() || s->jobs()[source].id != id) return nullptr;
    return &s->jobs()[source];
}

bool JobsScreenState::listedBy(const Entry& e, const ListRequest& request) {
    if (!(e.tabs & request.tabBit)) return false;
    // Overdue takes the place of the status test instead of adding to it. A negative wanted asks
    // for no status.
    if (request.overdueOnly ? !e.overdue : (request.wanted >= 0 && e.statusCode != request.wanted))
        return false;
    return request.needle.isEmpty() || e.search.contains(request.needle);
}

// Filters and sorts a table and works out how the shown rows should change, without touching the
// page. listed holds indexes into the table's entries in row order, so it has a meaning only
// together with that table.
JobsScreenState::Listing JobsScreenState::listEntries(std::shared_ptr<EntryTable> table,
                                                      const ListRequest& request,
                                                      const QList<RowModel::Row>& shown,
                                                      std::shared_ptr<const EntryTable> previous) {
    Listing listing;
    const QList<Entry>& entries = std::as_const(table->entries);
    for (qsizetype i = 0; i < entries.size(); ++i)
        if (listedBy(entries[i], request)) listing.listed.append(i);
    // Entries stand in the stored order of the jobs, and a stable sort keeps that order among
    // equals. mendRows() relies on the same rule.
    std::stable_sort(listing.listed.begin(), listing.listed.end(), [&](qsizetype a, qsizetype b) {
        return jobSortsBefore(request.order, entries[a].key, entries[b].key);
    });
    listing.rows.reserve(listing.listed.size());
    for (const qsizetype i : std::as_const(listing.listed))
        listing.rows.append(RowModel::Row{entries[i].id, {}});

    // Row by row, a change that removes or adds most rows (a search, a new tab) would cost the
    // page far more than laying the list out again.
    bool sameIds = shown.size() == listing.rows.size();
    for (qsizetype i = 0; sameIds && i < shown.size(); ++i) sameIds = shown[i].id == listing.rows[i].id;
    // Lists that together have at most 512 rows are always changed row by row, which saves
    // counting what stays.
    if (!sameIds && shown.size() + listing.rows.size() > 512) {
        QSet<QString> next;
        next.reserve(listing.rows.size());
        for (const RowModel::Row& row : std::as_const(listing.rows)) next.insert(row.id);
        qsizetype kept = 0;
        for (const RowModel::Row& row : shown)
            if (next.contains(row.id)) ++kept;
        // Rows that go plus rows that come: 400 shown, 300 next and 200 in both give 200 + 100 =
        // 300, which is over 256, so the list is laid out again.
        const qsizetype moved = (shown.size() - kept) + (listing.rows.size() - kept);
        listing.relayOut = moved > 256;
    }
    // The rows that stay are compared with the entries they were made from: the rows hold no
    // values to compare.
    if (previous && previous != table && !listing.relayOut && !shown.isEmpty()) {
        const QList<Entry>& before = previous->entries;
        for (qsizetype row = 0; row < listing.listed.size(); ++row) {
            const qsizetype i = listing.listed[row];
            const Entry& now = entries[i];
            const Entry* was = nullptr;
            // Most edits leave the indexes as they were, so the same index is tried before the
            // hash is asked.
            if (i < before.size() && before[i].id == now.id) {
                was = &before[i];
            } else if (const auto at = previous->at.constFind(now.id); at != previous->at.cend()) {
                was = &before[*at];
            }
            if (!was) continue;
            QList<int> roles = changedRoles(*was, now);
            // The row number belongs to the new listing, so the notice may go out only after the
            // new rows are in the model.
            if (!roles.isEmpty()) listing.changed.append({static_cast<int>(row), std::move(roles)});
        }
    }
    listing.table = std::move(table);
    return listing;
}

// Gathers the page's choices into one value, so a listing on a worker reads none of the members.
// An unknown tab key leaves tab at 0, the first tab.
JobsScreenState::ListRequest JobsScreenState::listRequest() const {
    ListRequest request;
    request.needle = jobSearchNeedleBytes(searchText_);
    qsizetype tab = 0;
    for (qsizetype t = 0; t < jobWorkspaceTabs().size(); ++t)
        if (jobWorkspaceTabs()[t].key == workspaceTab_) tab = t;
    request.tabBit = quint8(1u << tab);
    request.order = jobSortOrder(sortKey_);
    if (statusFilter_ == QLatin1String("ready")) request.wanted = 1;
    if (statusFilter_ == QLatin1String("active")) request.wanted = 2;
    if (statusFilter_ == QLatin1String("archived")) request.wanted = 3;
    request.overdueOnly = statusFilter_ == QLatin1String("overdue");
    return request;
}

// Updates the named jobs' entries and rows in place. It returns false as soon as a full listing is
// needed; ids handled before that are already complete, with entry, counts and row in step, so the
// relisting can start from them.
bool JobsScreenState::mendRows(const QStringList& ids) {
    const PellivaneState* s = state();
    // Only a table that no listing reads or will replace, and that shares its entries with
    // no other table, can change in place.
    if (!s || listingRuns_ > 0 || tableRevision_ != jobsRevision_ || table_.use_count() != 1 ||
        !table_->entries.isDetached())
        return false;
    const RecordTime now = jobsNow();
    EntryTable& table = *table_;
    const QList<JobItem>& jobs = s->jobs();
    // Another day or account would change entries that are not named, and another number of jobs
    // means some were added or removed.
    if (table.day != dayNumber(now) || table.email != s->profile().email ||
        jobs.size() != table.entries.size())
        return false;
    const ListRequest request = listRequest();
    // The listing's order: its sort, then the stored order among equals (a stable sort).
    const auto before = [&](qsizetype a, const Entry& ea, qsizetype b, const Entry& eb) {
        if (jobSortsBefore(request.order, ea.key, eb.key)) return true;
        if (jobSortsBefore(request.order, eb.key, ea.key)) return false;
        return a < b;
    };
    for (const QString& id : ids) {
        const auto at = table.at.constFind(id);
        if (at == table.at.cend()) return false;  // a new job moves every stored position
        const qsizetype i = *at;
        Entry& held = table.entries[i];
        if (held.source >= jobs.size() || jobs[held.source].id != id) return false;
        const JobItem& job = jobs[held.source];
        if (held.madeFrom(job)) continue;
        Entry fresh = makeEntry(job, now, table.email);
        fresh.source = held.source;
        const bool listed = listedBy(held, request);
        // The edit makes the job enter or leave the list, which this way cannot do.
        if (listed != listedBy(fresh, request)) return false;
        qsizetype row = -1;
        if (listed) {
            row = listed_.indexOf(i);
            if (row < 0 || row >= rows_.count() || rows_.rows()[row].id != id) return false;
            // The row may stay if it still belongs between its two neighbours. A neighbour from
            // the same save that is mended later is then checked against this fresh entry, so the
            // final order holds.
            if (row > 0 && !before(listed_[row - 1], table.entries[listed_[row - 1]], i, fresh)) return false;
            if (row + 1 < listed_.size() &&
                !before(i, fresh, listed_[row + 1], table.entries[listed_[row + 1]]))
                return false;
        }
        // From here on nothing declines any more, so the counts, the entry and the row change
        // together.
        for (qsizetype t = 0; t < jobWorkspaceTabs().size(); ++t) {
            const quint8 bit = quint8(1u << t);
            if ((held.tabs & bit) != (fresh.tabs & bit))
                table.counts[jobWorkspaceTabs()[t].key] += (fresh.tabs & bit) ? 1 : -1;
        }
        // The roles are worked out before held is overwritten, as the old entry is gone after the
        // move.
        const QList<int> roles = changedRoles(held, fresh);
        held = std::move(fresh);
        if (row >= 0) rows_.valuesChanged(static_cast<int>(row), roles);
    }
    // Current again when every change since the table was made is one of the named saves.
    const quint64 changes = s->jobsState().jobChanges();
    // With the table at change 7, two ids and the counter at 9, the difference of 2 is covered and
    // the table is current. At 10 one change is unaccounted for, so the old number stays and
    // listCurrent() answers false. The first test keeps the unsigned subtraction from wrapping.
    if (tableJobChanges_ <= changes && changes - tableJobChanges_ <= quint64(ids.size()))
        tableJobChanges_ = changes;
    return true;
}

// Lists the jobs again for the present choices. Everything the work needs is copied or shared into
// it here, so the work itself never touches this object and can run on either thread.
void JobsScreenState::relist() {
    const PellivaneState* s = state();
    const ListRequest request = listRequest();
    const RecordTime now = jobsNow();
    const quint64 changes = s ? s->jobsState().jobChanges() : 0;
    const bool rebuild =
        tableRevision_ != jobsRevision_ || tableJobChanges_ != changes || table_->day != dayNumber(now);
    QList<JobItem> jobs = s ? s->jobs() : QList<JobItem>();
    const QString email = s ? s->profile().email : QString();
    // Each call raises the generation, also one that finishes at once, so an older listing still
    // running is dropped when it lands.
    const quint64 generation = ++listGeneration_;
    const quint64 revision = jobsRevision_;
    std::shared_ptr<EntryTable> table = table_;
    QList<RowModel::Row> shown = rows_.rows();
    auto work = [jobs = std::move(jobs), table = std::move(table), shown = std::move(shown), request, now,
                 email, rebuild]() mutable {
        std::shared_ptr<const EntryTable> previous;
        if (rebuild) {
            // The old table is kept as previous for the comparison of rows. Without a rebuild the
            // work reads the table the page is using and changes nothing in it.
            previous = table;
            table = rebuildEntries(jobs, std::move(table), now, email);
        }
        // The list is let go here, so an edit made meanwhile changes the state's list in place.
        jobs = {};
        return listEntries(std::move(table), request, shown, std::move(previous));
    };
    if (!s || s->jobs().size() < listInBackgroundFrom()) {
        applyListing(work(), rebuild, revision, changes);
        return;
    }
    // Everything that grows with the workspace runs on a worker; the page takes the result in
    // one step, and only the newest listing asked for is taken.
    ++listingRuns_;
    QPointer<JobsScreenState> self(this);
    auto running = runInBackground(std::move(work));
    QCoro::connect(std::move(running), this, [self, generation, rebuild, revision, changes](Listing listing) {
        if (!self) return;
        // Counted down before the generation is checked: dropped listings count as well, and
        // listCurrent() and mendRows() refuse while the number is above 0.
        --self->listingRuns_;
        if (generation != self->listGeneration_) return;
        self->applyListing(std::move(listing), rebuild, revision, changes);
    });
}

// Tells whether the table still matches the jobs, the day and the account, with no listing under
// way. The choices of the page are not checked, as the methods that change them relist themselves.
bool JobsScreenState::listCurrent() const {
    const PellivaneState* s = state();
    return s && listingRuns_ == 0 && tableRevision_ == jobsRevision_ &&
           tableJobChanges_ == s->jobsState().jobChanges() && table_->day == dayNumber(jobsNow()) &&
           table_->email == s->profile().email;
}

void JobsScreenState::rebuild() {
    // Every change of the jobs is announced and followed; what a dialog leaves behind is
    // usually in the list already, and at 100,000 jobs listing it all again is felt.
    if (listCurrent()) {
        finishRelist();
        return;
    }
    // All includes the account, so the mending way is passed over and the revision rises, which
    // leads to a full listing.
    recompute(Change::All);
}

void JobsScreenState::applyListing(Listing listing, bool rebuilt, quint64 jobsRevision, quint64 jobChanges) {
    // A rebuilt table takes the numbers from when its listing was asked for, not the present ones.
    // If the jobs changed in between, it counts as stale at once.
    if (rebuilt) {
        tableRevision_ = jobsRevision;
        tableJobChanges_ = jobChanges;
    }
    // The replaced table holds an entry per job: it is let go on a worker thread, so the
    // handover costs the UI thread no more than the rows' comparison.
    std::shared_ptr<EntryTable> replaced = std::exchange(table_, std::move(listing.table));
    // When the listing reused the table, table_ holds it too and the count is above 1, so a table
    // in use is never given away here.
    if (replaced.use_count() == 1 && replaced->entries.size() >= listInBackgroundFrom())
        releaseInBackground(std::move(replaced));
    // table_ and listed_ are set before the rows change, because a view that reads a value during
    // that change reaches the new table through rowValue().
    listed_ = std::move(listing.listed);
    if (listing.relayOut) {
        rows_.replaceRows(std::move(listing.rows));
    } else {
        rows_.setRows(std::move(listing.rows));
        // These notices follow setRows(), since their row numbers count in the new list.
        for (const auto& [row, roles] : std::as_const(listing.changed)) rows_.valuesChanged(row, roles);
    }
    finishRelist();
    emit listed();
}

// Chooses the job to show and refreshes what hangs on it. The selected job is shown if it is
// listed, otherwise the first row; an empty list shows none. selectedJobId_ is not cleared, so a
// selection hidden by a filter comes back when the filter lists it again.
void JobsScreenState::finishRelist() {
    const QList<Entry>& entries = std::as_const(table_->entries);
    shownJobId_.clear();
    if (!listed_.isEmpty()) {
        shownJobId_ = entries[listed_.first()].id;
        if (selectedJobId_)
            for (const qsizetype i : std::as_const(listed_))
                if (entries[i].id == *selectedJobId_) {
                    shownJobId_ = entries[i].id;
                    break;
                }
    }

    buildTabs();
    buildInspector();
    emit changed();
}

void JobsScreenState::buildTabs() {
    QList<RowModel::Row> tabs;
    for (const JobViewChoice& choice : jobWorkspaceTabs())
        tabs << RowModel::Row{choice.key,
                              {choice.label, table_->counts.value(choice.key), choice.key == workspaceTab_}};
    // An unknown tab key shows the first tab as chosen, as the list does.
    if (!tabs.isEmpty() &&
        std::none_of(tabs.cbegin(), tabs.cend(), [](const RowModel::Row& r) { return r.values[2].toBool(); }))
        tabs.first().values[2] = true;
    tabs_.setRows(std::move(tabs));
    QList<RowModel::Row> chips;
    for (const JobViewChoice& c : jobStatusFilters())
        chips << RowModel::Row{c.key, {c.label, c.key == statusFilter_}};
    statusChips_.setRows(std::move(chips));
}

QStringList JobsScreenState::listedIds() const {
    QStringList ids;
    for (const qsizetype i : listed_) ids << std::as_const(table_->entries)[i].id;
    return ids;
}

// A running refresh goes before an error and an error before the job count. The error stays until
// the next refresh() clears it.
QString JobsScreenState::statusLine() const {
    if (refreshing_) return QStringLiteral("Refreshing shared work…");
    if (refreshError_) return *refreshError_;
    const QString n = countLabel(listed_.size(), QStringLiteral("job"));
    if (!refreshedAt_) return n + QStringLiteral(" · organise, complete and hand over work");
    return n + QStringLiteral(" · refreshed ") + timeLabel(refreshedAt_->toQDateTime());
}

void JobsScreenState::setSearchText(const QString& text) {
    if (text == searchText_) return;
    searchText_ = text;
    relist();
}

void JobsScreenState::selectTab(const QString& key) {
    // The other tab's rows go at once, so they do not stand under the new tab while a worker
    // lists. The status filter and the sort carry over to the new tab.
    if (key != workspaceTab_) rows_.replaceRows({});
    workspaceTab_ = key;
    searchText_.clear();
    selectedJobId_.reset();
    inspectorTab_ = QStringLiteral("overview");
    relist();
}

void JobsScreenState::chooseStatus(const QString& key) {
    // Another filter keeps few of the shown rows in place; the list is laid out afresh.
    if (key != statusFilter_) rows_.replaceRows({});
    statusFilter_ = key;
    relist();
}

void JobsScreenState::chooseSort(const QString& key) {
    // Compares the orders and not the keys: an unknown key sorts as "newest", so changing between
    // those two moves no row and the list stays.
    if (jobSortOrder(key) != jobSortOrder(sortKey_)) {
        // A new order moves nearly every row; the list is laid out afresh rather than moved
        // row by row. The selection is the page's and stays.
        rows_.replaceRows({});
    }
    sortKey_ = key;
    relist();
}

// The tab, the sort and the selection stay as they are.
void JobsScreenState::clearFilters() {
    statusFilter_ = QStringLiteral("all");
    searchText_.clear();
    relist();
}

void JobsScreenState::selectJob(const QString& id) {
    selectedJobId_ = id;
    inspectorTab_ = QStringLiteral("overview");
    // A selection changes what is shown, not what is listed; a listing on its way shows the
    // selection again when it lands.
    if (listCurrent() || listingRuns_ > 0) {
        finishRelist();
        return;
    }
    relist();
}

void JobsScreenState::setInspectorTab(const QString& key) {
    inspectorTab_ = key;
    buildInspector();
    emit changed();
}

// Opens the outgoing tab with a clear search and no selection. Unlike selectTab() it does not
// empty the rows first, so listEntries() decides between row changes and a new layout.
void JobsScreenState::showSentJobs() {
    workspaceTab_ = QStringLiteral("sent");
    searchText_.clear();
    selectedJobId_.reset();
    inspectorTab_ = QStringLiteral("overview");
    relist();
}

void JobsScreenState::refreshJobs() {
    QCoro::connect(refresh(), this, [] {});
}

QCoro::Task<void> JobsScreenState::refresh() {
    // A call during a running refresh ends at once and does not wait for the running one.
    if (refreshing_) co_return;
    PellivaneState* s = state();
    // Either object can be destroyed while this coroutine waits. self is checked after the waits,
    // before any member is touched; alive is checked inside the default steps.
    QPointer<JobsScreenState> self(this);
    QPointer<PellivaneState> alive(s);
    refreshing_ = true;
    refreshError_.reset();
    emit changed();

    // Turns an exception into its status text, so a failure of one step does not keep the other
    // from being awaited. An empty step counts as a success.
    const auto run =
        [](const std::function<QCoro::Task<void>()>& step) -> QCoro::Task<std::optional<QString>> {
        try {
            if (step) co_await step();
        } catch (const std::exception& e) {
            co_return jobsRefreshErrorText(e);
        }
        co_return std::nullopt;
    };
    // run() takes its step by reference, so the steps live in this coroutine's own copy until both
    // waits are over. Steps that were not supplied are filled in from the state.
    JobsRefreshServices services = services_;
    if (!services.syncSharedJobs && s)
        services.syncSharedJobs = [alive]() -> QCoro::Task<void> {
            if (alive) co_await alive->syncSharedJobs();
        };
    if (!services.syncTeamWorkspaces && s)
        services.syncTeamWorkspaces = [alive]() -> QCoro::Task<void> {
            if (alive) co_await alive->teamsState().syncTeamWorkspaces();
        };
    // Both start at once; the page waits for both.
    auto shared = run(services.syncSharedJobs);
    auto teams = run(services.syncTeamWorkspaces);
    const std::optional<QString> sharedError = co_await shared;
    const std::optional<QString> teamError = co_await teams;
    if (!self) co_return;
    // When both fail, the shared jobs' error is shown. refreshedAt_ then keeps the time of the
    // last success.
    if (sharedError || teamError)
        refreshError_ = sharedError ? sharedError : teamError;
    else
        refreshedAt_ = jobsNow();
    refreshing_ = false;
    emit changed();
}

void JobsScreenState::startJob(const QString& id) {
    PellivaneState* s = state();
    if (!s) return;
    const JobItem* job = jobById(id);
    // Nothing happens when the jobs have moved on since the last listing, as jobById() then finds
    // none.
    if (!job) return;
    JobItem::Changes changes;
    changes.status = QStringLiteral("active");
    s->jobsState().operations().saveJob(job->copyWith(changes));
}

// Returns what the page should open: "document" when there is one or it was just made, "form" when
// the answers are not complete, and an empty text when the state or the job is missing.
QString JobsScreenState::createDocumentFromForm(const QString& id) {
    PellivaneState* s = state();
    if (!s) return {};
    const std::optional<JobItem> current = currentJobForEditor(*s, id);
    if (!current) return {};
    // Written meanwhile (another window, a sync): open it rather than write over it.
    if (current->hasDocument()) return QStringLiteral("document");
    const QList<JobTemplate> forms = jobTemplatesFor(*s, *current);
    // A job without forms has nothing to fill a document from, so it gets the same answer as one
    // with open issues.
    if (forms.isEmpty() || !jobFormIssues(forms, current->values).isEmpty()) return QStringLiteral("form");
    JobItem::Changes changes;
    changes.documentStarted = true;
    changes.documentBody = filledTemplateMarkdown(*current, forms, current->values).trimmed();
    // Making the document starts a ready job; a job with any other status keeps it.
    if (current->status == QLatin1String("ready")) changes.status = QStringLiteral("active");
    s->jobsState().operations().saveJob(current->copyWith(changes));
    return QStringLiteral("document");
}

QString JobsScreenState::documentText(const QString& id) const {
    const JobItem* job = jobById(id);
    return job ? job->documentBody : QString();
}

// Collects facts about the shown job, derives the terms from them, and builds the tabs, rows and
// fields from both. With no job to show, or one that jobById() cannot find until the next listing,
// the inspector is cleared.
void JobsScreenState::buildInspector() {
    const PellivaneState* s = state();
    const JobItem* shown = s && !shownJobId_.isEmpty() ? jobById(shownJobId_) : nullptr;
    if (!shown) {
        inspector_.clear();
        return;
    }
    const JobItem& job = *shown;

    const QList<JobTemplate> forms = jobTemplatesFor(*s, job);
    const TeamSpace* team = teamOf(*s, job);
    JobInspectorFacts facts;
    for (const JobTemplate& f : forms) {
        facts.formNames << f.name;
        facts.formFieldCounts << f.fieldCount();
    }
    facts.progress = forms.isEmpty() ? 0 : jobTemplateProgress(job, forms);
    facts.openIssues = forms.isEmpty() ? 0 : static_cast<int>(jobFormIssues(forms, job.values).size());
    facts.canControl = jobCanBeEdited(*s, job);
    // A team the state does not know counts as not managed, and canManageTeam() is not asked.
    facts.managesTeam = team && s->teamsState().canManageTeam(*team);
    facts.canReview = inspectorCanReview(job, team != nullptr, facts.managesTeam, s->profile().email);
    const JobInspectorTerms t = jobInspectorTerms(job, facts);
    const bool archived = job.status == QLatin1String("archived");

    QList<RowModel::Row> tabs{{QStringLiteral("overview"), {QStringLiteral("Overview")}}};
    // Overview and Activity are always there; Form and Documents depend on the terms, between the
    // two.
    if (t.hasForms) tabs << RowModel::Row{QStringLiteral("form"), {QStringLiteral("Form")}};
    if (t.hasDocument) tabs << RowModel::Row{QStringLiteral("documents"), {QStringLiteral("Documents")}};
    tabs << RowModel::Row{QStringLiteral("activity"), {QStringLiteral("Activity")}};

    QList<RowModel::Row> resources;
    for (const JobResourceRow& r : jobOverviewResources(job, t, facts.formNames))
        resources << RowModel::Row{r.key, {r.icon, r.title, r.detail, r.action}};
    QList<RowModel::Row> formRows;
    for (int i = 0; i < forms.size(); ++i)
        formRows << RowModel::Row{QString::number(i),
                                  {facts.formNames[i],
                                   countLabel(facts.formFieldCounts[i], QStringLiteral("field")) +
                                       QStringLiteral(" · %1% completed").arg(t.progress),
                                   archived ? QStringLiteral("View form") : QStringLiteral("Fill out form")}};
    const QList<JobWorkflowStep> steps = jobWorkflowSteps(job, t);
    QList<RowModel::Row> stepRows;
    for (int i = 0; i < steps.size(); ++i) {
        const JobWorkflowStep& step = steps[i];
        // The values start with the step's number counted from 1 and end with a flag for the last
        // step.
        stepRows << RowModel::Row{
            step.key,
            {i + 1, step.title, step.detail, step.done, step.current, step.attention, i == steps.size() - 1}};
    }
    const auto primary = jobPrimaryAction(job, t);

    JobInspectorFields f;
    f.jobId = job.id;
    f.title = job.title;
    f.approved = job.approvalStatus == QLatin1String("approved");
    f.status = job.status;
    // A team job can be neither edited nor deleted from here, even by someone who controls it.
    // readOnly below leaves the origin out, so such a job can still be open for work until it is
    // archived.
    f.canEdit = t.canControl && job.origin != QLatin1String("team");
    f.shownTab = jobShownInspectorTab(inspectorTab_, t);
    f.assignee = jobAssigneeLabel(job);
    f.deadline = job.dueDate ? dateLabel(job.dueDate->toQDateTime()) : QStringLiteral("Not set");
    f.workspace = jobWorkspaceLabel(job);
    f.description = job.description.isEmpty() ? QStringLiteral("No description added.") : job.description;
    f.resourceHeading = jobResourceHeading(t);
    f.offerDocumentFromForm = jobOffersDocumentFromForm(job, t);
    f.signedOff = t.signedOff;
    f.signedOffLine = jobSignedOffLine(job);
    f.completedBy = job.completedByName.value_or(QString());
    f.hasDocument = t.hasDocument;
    f.lead = jobWorkflowLead(t);
    // Without a primary action the label and the kind are both empty.
    f.primaryLabel = primary ? primary->label : QString();
    f.primaryKind = primary ? primary->kind : QString();
    f.archived = archived;
    f.finalTarget = jobFinalRecordTarget(t);
    f.readOnly = !t.canControl || archived;
    f.managesTeam = facts.managesTeam;
    f.canDelete = t.canControl && job.origin != QLatin1String("team");
    inspector_.show(std::move(f), std::move(tabs), std::move(resources), std::move(formRows),
                    std::move(stepRows));
}
