/*
 * Keeps the Inbox page's list, filters, selection and answers in step with the application state
 * and the account's local store. State changes enter through recompute, which rebuilds all_ from
 * the unified inbox and appends the local entries; localChanged swaps only that tail, and both end
 * in relist, which chooses positions in all_ and feeds the row models. Row values are made when a
 * view asks for them and kept in made_. Answers run as coroutines that carry a Ticket of state,
 * account and generation, so a result that comes back after an account change or dispose is
 * dropped. Pointers and positions into all_ hold only until it is next changed.
 */
#include "inbox/inbox_screen_state.h"

#include "core/background.h"
#include "records/account_key.h"
#include "inbox/inbox_page_labels.h"
#include "records/errors.h"
#include "state/app_state.h"

#include <QCoro/QCoroTask>
#include <QGuiApplication>
#include <QStyleHints>

#include <algorithm>
#include <array>
#include <exception>

namespace {

// The clock sits in a function-local static, so it is made on first use and shared by every page
// object; setting it for one sets it for all.
std::function<RecordTime()>& clockFunction() {
    static std::function<RecordTime()> clock = [] { return RecordTime::now(); };
    return clock;
}
RecordTime now() { return clockFunction()(); }

const QString& kWelcomeId = inbox_local::welcomeId;

bool isSample(const InboxEntry& e) { return e.origin == InboxEntryOrigin::example; }
bool isWelcome(const InboxEntry& e) { return e.origin == InboxEntryOrigin::welcome; }
bool isCollaboration(const InboxEntry& e) { return e.origin == InboxEntryOrigin::collaboration; }
bool isDecided(const InboxEntry& e) {
    return e.status == QLatin1String("accepted") || e.status == QLatin1String("declined");
}
bool isTeamInvitation(const InboxEntry& e) { return e.kind == InboxEntryKind::teamInvitation; }
QString kindName(const InboxEntry& e) { return inboxEntryKindName(e.kind); }
QString categoryName(const InboxEntry& e) { return inboxCategoryName(e.category); }
// The decision time wins over the creation time, the same choice compareInboxNewestFirst sorts by,
// so the time a row shows agrees with its place in the list.
std::optional<RecordTime> shownTime(const InboxEntry& e) {
    return e.respondedAt ? e.respondedAt : e.createdAt;
}

// The order the tabs are shown in. recountChoices walks this list and looks each count up by enum
// value, so reordering it moves tabs without mixing up their counts.
const QList<InboxCategory> kTabs = {InboxCategory::all,      InboxCategory::jobs,     InboxCategory::teams,
                                    InboxCategory::contacts, InboxCategory::messages, InboxCategory::updates};

// Two decimals whatever the system's locale, as QString::number ignores it: 12.5 gives "£12.50".
QString priceText(double price) { return QStringLiteral("£") + QString::number(price, 'f', 2); }

}  // namespace

// The origin is tested before the need for a reply, so a sample that waits for an answer stays
// under "Sample requests" and does not mix with real ones. The later tests follow the order of the
// filter, replies first and then conversations, which keeps the rows of one section together.
QString inboxSectionOf(const InboxEntry& entry) {
    if (isWelcome(entry)) return QStringLiteral("Getting started");
    if (isSample(entry)) return QStringLiteral("Sample requests");
    if (entry.needsReply) return QStringLiteral("Needs your reply");
    if (entry.kind == InboxEntryKind::directMessage) return QStringLiteral("Messages");
    return QStringLiteral("Updates & decisions");
}

// An empty function puts the real clock back, so clockFunction never holds something that cannot
// be called.
void InboxScreenState::setClock(std::function<RecordTime()> clock) {
    clockFunction() = clock ? std::move(clock) : [] { return RecordTime::now(); };
}

// The names given to rows_ stand in the same order as the values rowValues returns, because
// rowValue finds a value by subtracting FirstRole from the role: "title" is index 0, "context"
// index 1. A name added here needs its value at the same place there, or every later role reads
// its neighbour's value.
InboxScreenState::InboxScreenState(QObject* parent)
    : StateFollower(Change::Inbox | Change::Contacts | Change::Jobs | Change::Teams | Change::Account |
                        Change::Storage | Change::Settings | Change::Notifications,
                    parent),
      local_(std::make_unique<InboxLocalMessages>()),
      rows_({"title",
             "context",
             "summary",
             "linksLine",
             "time",
             "timeTooltip",
             "kind",
             "welcome",
             "unreadDot",
             "answerable",
             "decided",
             "accepted",
             "outcome",
             "acceptLabel",
             "initials",
             "icon",
             "avatarHighlight",
             "busy",
             "canRespond",
             "blockedReason",
             "error",
             "spokenLabel",
             "spokenHint",
             "sectionStart",
             "sectionTitle",
             "sectionCount"}),
      overviewRows_({"key", "label", "icon", "count"}),
      views_({"viewKey", "viewLabel", "viewText", "viewSelected"}),
      tabs_({"tabKey", "tabLabel", "tabCount", "tabSelected"}) {
    // Only the rows near the screen are asked for, so only theirs are made.
    rows_.setValueSource([this](const QString& id, int role) { return rowValue(id, role); });
    // The local store is not part of the followed state and raises none of the change areas above,
    // so its signal is the way its changes reach the page.
    connect(local_.get(), &InboxLocalMessages::changed, this, [this] { localChanged(); });
}

InboxScreenState::~InboxScreenState() { dispose(); }

// Runs once, whether called by the owner or by the destructor. Raising the generation makes the
// tickets of running answers stale, so what they bring back later is ignored.
void InboxScreenState::dispose() {
    if (disposed_) return;
    disposed_ = true;
    ++accountGeneration_;
    local_->dispose();
}

// ---- Following the state --------------------------------------------------------------------

QString InboxScreenState::profileEmail() const {
    const PellivaneState* s = state();
    return s ? accountKey(s->profile().email) : QString();
}

// Drops what belonged to the previous account; category, view, sort and search text stay. Tickets
// kept for open decline questions are not removed here: the raised generation makes them stale,
// and confirmDecline then sends nothing for them.
void InboxScreenState::resetForAccount() {
    accountOwner_ = profileEmail();
    ++accountGeneration_;
    busyIds_.clear();
    responseErrors_.clear();
    selectedId_.reset();
    pendingConversationId_.reset();
    openingConversation_ = false;
    welcomeShown_ = false;
}

// Tells three cases apart: another state object, the same state with another account, and the same
// account with new data. Each ends in a full rebuild, whichever area changed.
void InboxScreenState::recompute(Change::Areas changed) {
    if (disposed_) return;
    PellivaneState* s = state();
    if (s != followed_) {
        // A new state (or the first): start as for a new account, with its notice.
        const bool first = !started_;
        followed_ = s;
        started_ = true;
        resetForAccount();
        if (first) accountGeneration_ = 0;
        shownError_ = s ? s->inboxState().inboxError() : std::nullopt;
        if (s) {
            auto loading = local_->load(accountOwner_);
            QCoro::connect(std::move(loading), this, [] {});
        }
    } else if (s) {
        // While a load runs the previous error stays on show; it is replaced or cleared once the
        // load has ended, so it does not flicker at each attempt.
        if (!s->inboxState().inboxLoading()) shownError_ = s->inboxState().inboxError();
        if (profileEmail() != accountOwner_) resetForAccount();
        // Compared apart from the account check above, since the store can hold another account
        // even when the page's owner did not change. A store without an account counts as an empty
        // email, so for a profile with an empty email nothing is loaded.
        if (accountKey(local_->accountEmail().value_or(QString())) != accountOwner_) {
            auto loading = local_->load(accountOwner_);
            QCoro::connect(std::move(loading), this, [] {});
        }
    }
    Q_UNUSED(changed);
    rebuild();
}

// Takes up a change of the local store without building the unified inbox again. It settles the
// selection first, because relist emits changed and the views then read both.
void InboxScreenState::localChanged() {
    if (disposed_) return;
    // A selected local entry that was dismissed or hidden is deselected here, or the details would
    // stay on an id that entryById no longer finds. The store lists nothing while it loads, so a
    // load clears such a selection too.
    if (selectedId_ && selectedId_->startsWith(inbox_key::local)) {
        bool present = false;
        for (const InboxEntry& e : local_->entries()) present = present || e.id == *selectedId_;
        if (!present) selectedId_.reset();
    }
    if (local_->loaded() && accountKey(local_->accountEmail().value_or(QString())) == accountOwner_ &&
        !welcomeShown_) {
        // Set before the conditions below are tested, so the welcome entry gets one chance per
        // account to open by itself. If the inbox empties later, the entry does not suddenly take
        // the selection.
        welcomeShown_ = true;
        const PellivaneState* s = state();
        // Asked of the state: the local store may answer while the page is still taking up a
        // new state, before its own list is built.
        const bool unifiedEmpty = !s || s->inboxState().unifiedInbox().isEmpty();
        if (!selectedId_ && unifiedEmpty && category_ == InboxCategory::all && view_ == InboxView::all &&
            searchText_.trimmed().isEmpty()) {
            // Looked up among the entries still shown, since a dismissed welcome entry must not be
            // selected.
            for (const InboxEntry& e : local_->entries())
                if (e.id == kWelcomeId) selectedId_ = kWelcomeId;
        }
    }
    // Only the welcome entry and the samples changed: the unified inbox held is kept (a new
    // state, whose store may answer before the page built its list, rebuilds it next).
    all_.resize(unifiedCount_);
    all_ += local_->entries();
    recountOverview();
    relist();
}

void InboxScreenState::rebuild() {
    const PellivaneState* s = state();
    all_ = s ? s->inboxState().unifiedInbox() : QList<InboxEntry>();
    unifiedCount_ = all_.size();
    // The same count as the state's, from the list just built rather than a second build.
    unreadCount_ = inboxUnreadCountOf(all_);
    // Appended after both counts are taken. The welcome entry and the samples thus stay out of the
    // unread number, and their positions start at unifiedCount_, the border where relist splits
    // the list and localChanged cuts it.
    all_ += local_->entries();
    recountOverview();
    relist();
}

// Builds all values of one row from the entry and the page's own answer state (busy, blocked,
// error). It takes the time as a parameter, so rows made at different moments of one listing are
// dated alike.
QVariantList InboxScreenState::rowValues(const InboxEntry& e, const RecordTime& at, bool sectionStart,
                                         int sectionCount) const {
    const QString section = inboxSectionOf(e);
    const QString kind = kindName(e);
    const bool welcome = isWelcome(e);
    const QList<RequestLink> links = e.sharedLinks();
    const QString kindLabel = inboxKindLabel(kind, welcome);
    const QString context = inboxCardContext(kindLabel, e.senderName, e.targetName, welcome,
                                             e.kind == InboxEntryKind::directMessage, e.unreadCount);
    const QString time = welcome ? QStringLiteral("Brelt") : formatInboxCardTimestamp(shownTime(e), at);
    const QString fullTime = inboxFullTimestamp(shownTime(e));
    const bool decided = isDecided(e);
    // Worked out for each row, even one that needs no reply: canRespond says only whether
    // answering is possible now, while "answerable" says whether there is something to answer. A
    // view needs both.
    const std::optional<QString> blocked = blockedReason(e);
    // Only contact requests and conversations get initials; other rows leave that value empty and
    // still carry an icon, as every row does.
    const bool initials =
        !welcome && (e.kind == InboxEntryKind::contactRequest || e.kind == InboxEntryKind::directMessage);
    // The parts are joined as sentences, so a reader pauses between them: title, context, status,
    // "Unread." when it applies, then the full date in place of the card's short time.
    const QString spoken = e.title + QStringLiteral(". ") + context + QStringLiteral(". ") + e.statusLabel() +
                           QStringLiteral(". ") + (e.unread ? QStringLiteral("Unread. ") : QString()) +
                           fullTime;
    const QString hint =
        QStringLiteral("Read message") +
        (links.isEmpty() ? QString() : QStringLiteral(" and %1 shared links").arg(links.size())) +
        QStringLiteral(". Opening does not accept or decline.");
    return {e.title,
            context,
            inboxCardSummary(e.displayBody(), static_cast<int>(links.size())),
            links.isEmpty() ? QString() : inboxLinksLine(static_cast<int>(links.size())),
            time,
            welcome ? QStringLiteral("Welcome to Brelt") : fullTime,
            kind,
            welcome,
            e.unread && isCollaboration(e),
            e.needsReply && (isCollaboration(e) || isSample(e)),
            decided,
            e.status == QLatin1String("accepted"),
            decided ? e.decisionLabel() : QString(),
            inboxAcceptLabel(kind),
            initials ? inboxInitials(e.senderName) : QString(),
            welcome ? QStringLiteral("sparkle") : inboxCategoryIcon(categoryName(e)),
            welcome || e.needsReply,
            busy(e),
            !blocked.has_value(),
            blocked.value_or(QString()),
            responseErrors_.value(e.id),
            spoken,
            hint,
            sectionStart,
            section,
            sectionCount};
}

// Chooses the rows, works out their sections and hands them to the model. keepRows is for changed
// data under the same filters, newView for a changed filter, search or order.
void InboxScreenState::relist(Relist how) {
    QList<qsizetype> chosen =
        filterInboxPositions(all_, 0, unifiedCount_, category_, oldestFirst_, searchText_, view_);
    // Then the welcome entry, then the samples, each group in the list's own order.
    QList<qsizetype> local =
        filterInboxPositions(all_, unifiedCount_, all_.size(), category_, oldestFirst_, searchText_, view_);
    // A stable partition, because a plain one could shuffle the order the filter just made. With
    // ten unified entries the welcome entry is at 10 and the samples follow: a filtered order 12,
    // 10, 11 becomes 10, 12, 11.
    std::stable_partition(local.begin(), local.end(), [this](qsizetype i) { return !isSample(all_[i]); });
    chosen += local;

    // Of entries that share an id only the first is listed, as the row model keeps only one.
    listed_.clear();
    listed_.reserve(chosen.size());
    listedAt_.clear();
    listedAt_.reserve(chosen.size());
    for (qsizetype i : std::as_const(chosen))
        if (!listedAt_.contains(all_[i].id)) {
            // The size before the append is the row number this entry is about to get. listedAt_
            // therefore maps an id to a row, while listed_ maps a row to a position in all_; the
            // two numbers must not be mixed up.
            listedAt_.insert(all_[i].id, listed_.size());
            listed_.append(i);
        }

    QList<QString> sections;
    sections.reserve(listed_.size());
    QHash<QString, int> sectionCounts;
    for (qsizetype i : std::as_const(listed_)) {
        sections << inboxSectionOf(all_[i]);
        ++sectionCounts[sections.constLast()];
    }
    sectionStarts_.resize(listed_.size());
    sectionCounts_.resize(listed_.size());
    // Only a section's first row shows its count: the others carry none, so an answer that
    // changes the count tells the head alone.
    for (qsizetype r = 0; r < listed_.size(); ++r) {
        // A row starts a section when its title differs from that of the row above. Three rows of
        // "Needs your reply" followed by two of "Messages" give starts at rows 0 and 3 and the
        // counts 3, 0, 0, 2, 0.
        sectionStarts_[r] = r == 0 || sections[r] != sections[r - 1];
        sectionCounts_[r] = sectionStarts_[r] ? sectionCounts.value(sections[r]) : 0;
    }
    // Held for the whole listing, since rows are made later as the user scrolls; a fresh time for
    // each could show two entries of the same day as "09:05" and "Yesterday" around midnight.
    listedAtTime_ = now();

    QList<RowModel::Row> rows;
    rows.reserve(listed_.size());
    // The rows carry ids only; their values come from rowValue through the value source set in the
    // constructor.
    for (qsizetype i : std::as_const(listed_)) rows << RowModel::Row{all_[i].id, {}};
    // With keepRows this is true whatever the ids are, and setRows sorts out which rows came or
    // went. With newView the rows are kept only if the count and the id at every place agree, for
    // example when a search is typed that hides nothing; otherwise all rows are replaced.
    bool sameIds = how == Relist::keepRows || rows.size() == rows_.count();
    for (qsizetype i = 0; sameIds && how == Relist::newView && i < rows.size(); ++i)
        sameIds = rows[i].id == rows_.rows()[i].id;
    // made_ is emptied before the model changes, as views may ask for values during that change
    // and must not be given those of the old listing. The old values move to shown, for the
    // comparison below.
    QHash<QString, QVariantList> shown = std::exchange(made_, {});
    if (sameIds) {
        // The rows that stay keep their delegates: those the views were shown are made again
        // and told only of the roles that now read differently.
        made_.reserve(shown.size());
        rows_.setRows(std::move(rows));
        for (auto it = shown.cbegin(); it != shown.cend(); ++it) {
            // An id that is no longer listed has no row to tell, and its old values go away with
            // shown.
            const auto at = listedAt_.constFind(it.key());
            if (at == listedAt_.cend()) continue;
            // A view may already have asked for this row during setRows; made_ then holds values
            // of the new listing, which the older ones must not overwrite. Otherwise the old
            // values go back in, so that remakeRow has something to compare with.
            if (!made_.contains(it.key())) made_.insert(it.key(), it.value());
            remakeRow(it.key(), *at);
        }
    } else {
        rows_.replaceRows(std::move(rows));
        // A cache of 4096 rows or more is handed over for release elsewhere, so that freeing it
        // does not hold up the page; a smaller one is freed at the end of this call.
        if (shown.size() >= 4096) releaseInBackground(std::move(shown));
    }
    recountChoices();
    emit changed();
}

// The position is a row number, an index into listed_, sectionStarts_ and sectionCounts_ alike,
// and not a position in all_.
QVariantList InboxScreenState::makeRow(qsizetype position) const {
    ++rowsMade_;
    return rowValues(all_[listed_[position]], listedAtTime_, sectionStarts_[position],
                     sectionCounts_[position]);
}

// Makes all values of a row at its first request and answers the other roles from made_. An id
// that is not listed, or a role outside the list, gives an invalid QVariant.
QVariant InboxScreenState::rowValue(const QString& id, int role) const {
    auto made = made_.constFind(id);
    if (made == made_.cend()) {
        const auto at = listedAt_.constFind(id);
        if (at == listedAt_.cend()) return {};
        made = made_.insert(id, makeRow(*at));
    }
    return made->value(role - RowModel::FirstRole);
}

// Makes a row again and names the roles whose values differ. The iterator stays good across
// makeRow because that call does not touch made_.
void InboxScreenState::remakeRow(const QString& id, qsizetype position) {
    const auto held = made_.find(id);
    if (held == made_.end()) return;
    QVariantList fresh = makeRow(position);
    QList<int> roles;
    for (qsizetype r = 0; r < fresh.size(); ++r)
        if (held->value(r) != fresh[r]) roles << RowModel::FirstRole + static_cast<int>(r);
    *held = std::move(fresh);
    // Comes after the new values are stored, since a view that is told of a change reads it back
    // through rowValue, which answers from made_.
    rows_.valuesChanged(static_cast<int>(position), roles);
}

void InboxScreenState::refreshRowOf(const QString& id) {
    // The row keeps its place and its section; only what it says of itself is new. A row no
    // view was shown has nothing to tell: its values are made when it is asked for.
    if (const auto at = listedAt_.constFind(id); at != listedAt_.cend()) {
        // The time is renewed for this row and for rows made from now on; rows already made keep
        // their labels until the next relist.
        listedAtTime_ = now();
        remakeRow(id, *at);
    }
    // Emitted even when the row is not listed, since an entry hidden by the filters can still be
    // open in the details, which show its busy state and error too.
    emit changed();
}

QStringList InboxScreenState::listedIds() const {
    QStringList ids;
    for (qsizetype i : listed_) ids << all_[i].id;
    return ids;
}

// Searches all_, so it also finds entries the filters hide. The pointer leads into that list and
// is lost when rebuild or localChanged changes it; code that suspends must copy the entry first,
// as answer does.
const InboxEntry* InboxScreenState::entryById(const QString& id) const {
    for (const InboxEntry& e : all_)
        if (e.id == id) return &e;
    return nullptr;
}

// ---- Read-only facts --------------------------------------------------------------------------

bool InboxScreenState::syncPaused() const {
    const PellivaneState* s = state();
    return s && s->workspaceSyncPaused();
}

int InboxScreenState::needsReplyCount() const {
    int n = 0;
    for (const InboxEntry& e : all_) n += e.needsReply ? 1 : 0;
    return n;
}

// Counts over all_, so neither the search text nor the chosen view changes the numbers on the
// tabs. The category's enum value is the index into the array, so a seventh category needs a
// larger array.
void InboxScreenState::recountChoices() {
    std::array<int, 6> perCategory{};
    for (const InboxEntry& e : std::as_const(all_)) ++perCategory[static_cast<size_t>(e.category)];
    QList<RowModel::Row> tabs;
    for (InboxCategory c : kTabs) {
        const int count = c == InboxCategory::all ? allCount() : perCategory[static_cast<size_t>(c)];
        const QString key = inboxCategoryName(c);
        tabs << RowModel::Row{key, {key, inboxCategoryLabel(key, true), count, c == category_}};
    }
    tabs_.setRows(std::move(tabs));

    const auto item = [this](InboxView v, const char* label, int count) {
        const QString key = inboxViewName(v);
        return RowModel::Row{
            key,
            {key, QString::fromUtf8(label),
             QString::fromUtf8(label) + QStringLiteral(" · ") + QString::number(count), view_ == v}};
    };
    views_.setRows({item(InboxView::all, "All activity", allCount()),
                    item(InboxView::needsReply, "Needs reply", needsReplyCount()),
                    item(InboxView::unread, "Unread", unreadCount())});
}

// Depends on all_ alone, so it is called where that list changes and not from relist. Messages
// count unread conversations, the other three count entries that need a reply: a conversation with
// five unread messages adds one here but five to inboxUnreadCountOf.
void InboxScreenState::recountOverview() {
    QList<RowModel::Row> rows;
    for (InboxCategory c :
         {InboxCategory::jobs, InboxCategory::teams, InboxCategory::contacts, InboxCategory::messages}) {
        int count = 0;
        for (const InboxEntry& e : all_)
            if (e.category == c) count += (c == InboxCategory::messages ? e.unread : e.needsReply) ? 1 : 0;
        const QString key = inboxCategoryName(c);
        rows << RowModel::Row{key, {key, inboxCategoryLabel(key), inboxCategoryIcon(key), count}};
    }
    overviewRows_.setRows(std::move(rows));
}

QString InboxScreenState::emptyState() const {
    if (!listed_.isEmpty()) return {};
    // "caughtUp" is given only when nothing narrows the list; a search text of blanks counts as no
    // search.
    if (category_ == InboxCategory::all && view_ == InboxView::all && searchText_.trimmed().isEmpty())
        return QStringLiteral("caughtUp");
    return QStringLiteral("nothingMatches");
}

QString InboxScreenState::countText() const { return inboxMessageCount(static_cast<int>(listed_.size())); }

QString InboxScreenState::refreshedText() const {
    // refreshing_ is set for a refresh the user asked for, so one in the background leaves the
    // "Updated" text standing.
    if (refreshing_) return QStringLiteral("Refreshing…");
    const PellivaneState* s = state();
    if (!s || !s->inboxState().inboxRefreshedAt()) return {};
    return QStringLiteral("Updated ") + inboxRelativeTime(s->inboxState().inboxRefreshedAt(), now());
}

QString InboxScreenState::refreshedTooltip() const {
    const PellivaneState* s = state();
    if (refreshing_ || !s || !s->inboxState().inboxRefreshedAt()) return {};
    return QStringLiteral("Last successful sync: ") + inboxFullDate(s->inboxState().inboxRefreshedAt());
}

bool InboxScreenState::localLoaded() const { return local_->loaded(); }
bool InboxScreenState::localHasEntries() const { return !local_->entries().isEmpty(); }

bool InboxScreenState::samplesBusy() const {
    // The welcome entry shares the samples' id prefix and has to be left out by its own id.
    for (const QString& id : busyIds_)
        if (id.startsWith(inbox_key::local) && id != kWelcomeId) return true;
    return false;
}

bool InboxScreenState::reduceMotion() const {
    const PellivaneState* s = state();
    return s && s->settingsState().reduceMotion();
}

// ---- Rules ------------------------------------------------------------------------------------

bool InboxScreenState::busy(const InboxEntry& entry) const {
    // An entry is busy if this page is answering it, which includes an open decline question, or
    // if the state is. The state is asked about collaboration entries only, as the samples are
    // answered through the local store.
    if (busyIds_.contains(entry.id)) return true;
    const PellivaneState* s = state();
    return isCollaboration(entry) && s && s->inboxState().inboxRequestBusy(entry.id);
}

std::optional<QString> InboxScreenState::blockedReason(const InboxEntry& entry) const {
    const PellivaneState* s = state();
    if (s && (s->localResetPending() || s->localResetInProgress()))
        return QStringLiteral("Finish the workspace reset before answering requests.");
    // Samples are answered by the local store alone, so they need neither sign-in nor a running
    // sync, only that the store has loaded this page's account. The reset above blocks them as
    // well.
    if (isSample(entry)) {
        if (!local_->loaded() || accountKey(local_->accountEmail().value_or(QString())) != accountOwner_)
            return QStringLiteral("Your Inbox is still loading. Please try again shortly.");
        return std::nullopt;
    }
    // Tested before sign-in, so with sync paused the user is told to resume it, signed in or not.
    if (s && s->workspaceSyncPaused())
        return QStringLiteral("Resume collaboration sync to answer this request.");
    if (!s || !s->authenticated()) return QStringLiteral("Sign in to answer this request.");
    return std::nullopt;
}

QString InboxScreenState::destination(const QString& id) const {
    const InboxEntry* e = entryById(id);
    if (!e) return {};
    switch (e->category) {
        case InboxCategory::jobs:
            return QStringLiteral("jobs");
        case InboxCategory::teams:
            return QStringLiteral("teams");
        case InboxCategory::contacts:
            return QStringLiteral("people");
        default:
            return {};
    }
}

// ---- Filters and selection --------------------------------------------------------------------

void InboxScreenState::setSearchText(const QString& text) {
    // The same text again must return here, or a repeated notification from the field would clear
    // the selection.
    if (text == searchText_) return;
    searchText_ = text;
    selectedId_.reset();
    relist(Relist::newView);
}

void InboxScreenState::clearSearch() {
    searchText_.clear();
    selectedId_.reset();
    relist(Relist::newView);
}

void InboxScreenState::chooseCategory(const QString& category) {
    // A name that is not a category falls back to the full list.
    category_ = inboxCategoryFromName(category).value_or(InboxCategory::all);
    selectedId_.reset();
    relist(Relist::newView);
}

void InboxScreenState::chooseView(const QString& view) {
    view_ = inboxViewFromName(view).value_or(InboxView::all);
    selectedId_.reset();
    relist(Relist::newView);
}

// Sorting hides no entry, so the selection is kept, unlike in the category, view and search
// changes.
void InboxScreenState::chooseSort(bool oldestFirst) {
    oldestFirst_ = oldestFirst;
    relist(Relist::newView);
}

void InboxScreenState::chooseOverviewCategory(const QString& category) {
    category_ = inboxCategoryFromName(category).value_or(InboxCategory::all);
    // The view matches what the overview counted: unread conversations may need no reply, so
    // messages open under all activity and the others under "needs reply".
    view_ = category_ == InboxCategory::messages ? InboxView::all : InboxView::needsReply;
    selectedId_.reset();
    relist(Relist::newView);
}

// The selection stays, as lifting the filters cannot hide the selected entry.
void InboxScreenState::clearFilters() {
    category_ = InboxCategory::all;
    view_ = InboxView::all;
    searchText_.clear();
    relist(Relist::newView);
}

void InboxScreenState::clearSelection() {
    if (!selectedId_) return;
    selectedId_.reset();
    emit changed();
}

// Returns true when the caller has to open the details itself, which is the case on a narrow page;
// on a wide one the selection is enough.
bool InboxScreenState::select(const QString& id, bool wide) {
    const InboxEntry* e = entryById(id);
    if (!e || disposed_) return false;
    // Nothing is left to do when the entry is selected, read and already visible. On a narrow page
    // whose details were closed the call goes on, so that the same row can be opened again.
    if (selectedId_ == id && !e->unread && (wide || detailsOpen_)) return false;
    selectedId_ = id;
    if (isWelcome(*e) || isSample(*e)) {
        // The page and the task are passed as parameters and not captured: parameters are kept in
        // the coroutine's frame, while captures would die with this lambda before the marking
        // ends.
        auto mark = [](QPointer<InboxScreenState> self, QCoro::Task<void> marking) -> QCoro::Task<void> {
            try {
                co_await marking;
            } catch (const std::exception&) {
                if (self)
                    emit self->notice(
                        QStringLiteral("This message opened, but its local read status could not be saved."));
            }
        };
        // Marking can change the store and with it all_, which e points into; nothing after this
        // point reads e.
        QCoro::connect(mark(QPointer<InboxScreenState>(this), local_->markSeen(id)), this, [] {});
    } else if (e->unread) {
        PellivaneState* s = state();
        if (s) {
            QPointer<InboxScreenState> self(this);
            auto mark = [](QPointer<InboxScreenState> self, QPointer<PellivaneState> s,
                           QString id) -> QCoro::Task<void> {
                try {
                    co_await s->inboxState().markInboxEntrySeen(id);
                } catch (const std::exception&) {
                    if (self)
                        emit self->notice(
                            QStringLiteral("This item opened, but its read status could not be saved."));
                }
            };
            QCoro::connect(mark(self, s, id), this, [] {});
        }
    }
    emit changed();
    return !wide;
}

// ---- Details ------------------------------------------------------------------------------------

InboxDetailValues InboxScreenState::detailFor(const QString& id) const {
    const InboxEntry* e = entryById(id);
    if (!e) return {};
    if (e->kind == InboxEntryKind::directMessage) {
        const PellivaneState* s = state();
        bool available = false;
        // A conversation can be opened only while its contact is still in the list and not
        // blocked; the entry itself may outlive either condition.
        if (s && !s->contactsState().blockedContactIds().contains(e->sourceId))
            for (const ContactChannel& c : s->contactsState().contacts())
                available = available || c.id == e->sourceId;
        InboxDetailValues d;
        d.found = true;
        d.type = QStringLiteral("message");
        d.id = e->id;
        d.sourceId = e->sourceId;
        d.title = e->title;
        d.senderEmail = e->senderEmail;
        d.time = inboxMessageTime(e->createdAt);
        d.body = e->body;
        d.canOpen = available;
        return d;
    }
    if (isWelcome(*e)) {
        InboxDetailValues d;
        d.found = true;
        d.type = QStringLiteral("welcome");
        d.id = e->id;
        d.title = e->title;
        return d;
    }
    return requestDetail(*e);
}

// Fills the inspector for requests, invitations, samples and plain updates. Most values depend on
// whether the entry is pending, decided or neither, so these are worked out first and the lines
// follow in the order they are shown.
InboxDetailValues InboxScreenState::requestDetail(const InboxEntry& e) const {
    const QString kind = kindName(e);
    const QString category = categoryName(e);
    const bool pending = e.needsReply;
    const bool decided = isDecided(e);
    const bool sample = isSample(e);
    const bool collaborationInvitation = isCollaboration(e) && isTeamInvitation(e);
    const std::optional<QString> blocked = blockedReason(e);

    InboxDetailValues d;
    const auto line = [&d](const QString& label, const QString& value) {
        d.lines << InboxDetailLine{label, value};
    };
    line(QStringLiteral("Type"), inboxKindLabel(kind));
    line(QStringLiteral("Received"), inboxFullDate(e.createdAt));
    if (e.respondedAt) line(QStringLiteral("Replied"), inboxFullDate(e.respondedAt));
    if (!e.targetName.isEmpty())
        line(e.category == InboxCategory::teams ? QStringLiteral("Team") : QStringLiteral("Related to"),
             e.targetName);
    for (const auto& [label, value] : e.details) line(label, value);
    if (e.job) {
        if (e.job->dueDate) line(QStringLiteral("Due"), inboxFullDate(e.job->dueDate, false));
        if (!e.job->priority.isEmpty()) line(QStringLiteral("Priority"), e.job->priority);
        if (e.job->price) line(QStringLiteral("Offered price"), priceText(*e.job->price));
        if (!e.job->templateSnapshots.isEmpty())
            line(QStringLiteral("Templates"),
                 QStringLiteral("%1 included").arg(e.job->templateSnapshots.size()));
    }
    d.links = e.sharedLinks();

    // A link to the related page is offered only once no reply is awaited, and only for
    // collaboration entries: a sample's job or team does not exist on those pages.
    const bool hasDestination = isCollaboration(e) && !pending && !destination(e.id).isEmpty();
    const QString body = e.displayBody();
    d.found = true;
    d.type = QStringLiteral("request");
    d.id = e.id;
    d.paneTitle = e.kind == InboxEntryKind::activity ? QStringLiteral("Update details")
                                                     : QStringLiteral("Request details");
    d.icon = inboxCategoryIcon(category);
    d.categoryLabel = inboxCategoryLabel(category);
    d.statusLabel = e.statusLabel();
    d.pending = pending;
    d.decided = decided;
    d.accepted = e.status == QLatin1String("accepted");
    d.title = e.title;
    d.badge = inboxBadgeLetter(e.senderName);
    d.senderName = e.senderName;
    d.senderEmail = e.senderEmail;
    d.bodyHeading = e.kind == InboxEntryKind::activity ? QStringLiteral("Update") : QStringLiteral("Message");
    d.body = body.isEmpty() ? QStringLiteral("No additional message was included.") : body;
    d.notice = inboxInspectorNotice(e.status, sample, kind, category, collaborationInvitation);
    d.blockedLine =
        pending && blocked
            ? (blocked->isEmpty() ? QStringLiteral("This request cannot be answered right now.") : *blocked)
            : QString();
    d.invitationLine = pending && collaborationInvitation
                           ? QStringLiteral("Decline hides this invitation on this device only.")
                           : QString();
    d.error = responseErrors_.value(e.id);
    d.outcome = !pending && decided ? e.decisionLabel() : QString();
    d.acceptLabel = inboxAcceptLabel(kind);
    d.busy = busy(e);
    d.canRespond = !blocked.has_value();
    d.destination = hasDestination ? destination(e.id) : QString();
    d.destinationLabel = hasDestination ? QStringLiteral("Open ") + inboxCategoryLabel(category) : QString();
    d.canDismiss = sample && !pending;
    // True when none of the other endings applies: a collaboration update in the updates category,
    // with no decision on it, is not pending, has no destination and cannot be dismissed.
    d.noAction = !pending && !hasDestination && !sample && !decided;
    return d;
}

// ---- Answering ----------------------------------------------------------------------------------

InboxScreenState::Ticket InboxScreenState::ticket() const {
    // Records which state, account and generation an answer was begun for, to be compared by
    // current after each wait.
    return Ticket{QPointer<PellivaneState>(state()), accountOwner_, accountGeneration_};
}

// The state is tested for null by itself, because a destroyed state and no state at all would
// compare equal. The email is read afresh, which catches an account change that recompute has not
// taken up yet.
bool InboxScreenState::current(const Ticket& t) const {
    return !disposed_ && t.generation == accountGeneration_ && t.state == state() && t.state &&
           profileEmail() == t.owner;
}

// Starts an acceptance at once, but for a decline only returns the title and text of the question
// to ask. An empty map means there is nothing to ask, also when the answer was refused.
QVariantMap InboxScreenState::respond(const QString& id, bool accept) {
    const InboxEntry* e = entryById(id);
    if (!e || disposed_) return {};
    // Refusing a busy entry keeps a double click from sending two answers.
    if (!e->needsReply || !(isCollaboration(*e) || isSample(*e)) || busy(*e)) return {};
    if (const std::optional<QString> reason = blockedReason(*e)) {
        emit notice(*reason);
        return {};
    }
    const bool sample = isSample(*e);
    const bool invitation = isTeamInvitation(*e);
    // Copied now, because the refresh below emits changed and e points into a list that its
    // listeners may cause to be rebuilt.
    const QString title = e->title;
    busyIds_.insert(id);
    responseErrors_.remove(id);
    selectedId_ = id;
    // Only this row changes (it shows the answer under way); the list stays as it is.
    refreshRowOf(id);
    if (!accept) {
        // The question may outlast the account it was asked for: the answer keeps its ticket.
        declineTickets_.insert(id, ticket());
        // The entry is already marked busy, so the caller must report the outcome to
        // confirmDecline, a "no" included; without that call the entry stays busy until the
        // account changes.
        return {{QStringLiteral("title"), inboxDeclineTitle(invitation)},
                {QStringLiteral("text"), inboxDeclineText(sample, invitation && !sample, title)}};
    }
    QCoro::connect(answer(id, true, ticket()), this, [] {});
    return {};
}

void InboxScreenState::confirmDecline(const QString& id, bool yes) {
    if (!declineTickets_.contains(id)) return;
    // Taken out of the map, so a second confirmation of the same question finds no ticket and does
    // nothing.
    const Ticket t = declineTickets_.take(id);
    if (!yes || !current(t)) {
        finishAnswer(id, t);
        return;
    }
    QCoro::connect(answer(id, false, t), this, [] {});
}

// Sends one answer and reports it. The id and ticket are taken by value because they must outlast
// the caller across the waits.
QCoro::Task<void> InboxScreenState::answer(QString id, bool accept, Ticket t) {
    QPointer<InboxScreenState> self(this);
    const InboxEntry* found = entryById(id);
    // Found before the try block, since the catch branch needs it and found may no longer be valid
    // there.
    const bool sample = found && isSample(*found);
    if (!current(t)) {
        finishAnswer(id, t);
        co_return;
    }
    try {
        // Checked again because time may have passed since the decline question was asked: the
        // entry can have been answered elsewhere or have gone. The throw leads to the same
        // handling as a failed send.
        if (!found || !found->needsReply)
            throw StateError(QStringLiteral("This request no longer needs a reply."));
        if (const std::optional<QString> reason = blockedReason(*found)) throw StateError(*reason);
        // A copy, since the answer itself usually changes the state and rebuilds all_ during the
        // wait, which would leave found dangling for the notice below.
        const InboxEntry entry = *found;
        if (sample) {
            co_await local_->respond(id, accept);
        } else {
            co_await t.state->inboxState().respondToInboxRequest(id, accept);
        }
        // The page may have been destroyed during the wait, so self is tested before any member is
        // touched.
        if (!self) co_return;
        if (current(t))
            emit notice(inboxAnswerNotice(kindName(entry), accept,
                                          isCollaboration(entry) && isTeamInvitation(entry)));
    } catch (const std::exception& error) {
        if (!self) co_return;
        failAnswer(id, sample, QString::fromUtf8(error.what()), t);
    }
    // Reached after success and failure alike. On failure the error is already stored, so the one
    // row refresh shows both the end of the wait and the reason.
    if (self) finishAnswer(id, t);
}

void InboxScreenState::failAnswer(const QString& id, bool sample, const QString& message, const Ticket& t) {
    if (!current(t)) return;
    // A sample can fail only in the local store, so it gets a fixed sentence; other failures show
    // the error's own text where it has one.
    const QString text = sample ? QStringLiteral("Your choice could not be saved. Please try again.")
                                : inboxAnswerFailureText(message);
    responseErrors_.insert(id, text);
    emit notice(text);
}

void InboxScreenState::finishAnswer(const QString& id, const Ticket& t) {
    // A stale ticket must not clear the busy mark: sample ids such as "local-introduction:job" are
    // the same for every account, so the mark may belong to an answer begun by the next one.
    if (!current(t)) return;
    busyIds_.remove(id);
    // What the answer changed reached the list with the state's own change; this row is left
    // to show it is no longer under way (or why it failed).
    refreshRowOf(id);
}

// ---- Page operations -------------------------------------------------------------------------

void InboxScreenState::markAllRead() {
    if (markingAllRead_ || disposed_ || !state()) return;
    markingAllRead_ = true;
    emit changed();
    auto run = [](QPointer<InboxScreenState> self, QPointer<PellivaneState> s) -> QCoro::Task<void> {
        try {
            if (s) co_await s->inboxState().markAllUnifiedInboxSeen();
        } catch (const std::exception&) {
            if (self)
                emit self->notice(QStringLiteral("Read status could not be saved. Requests are unchanged."));
        }
        // The flag is lowered on both paths, as markAllRead refuses to start while it is up.
        if (!self || self->disposed_) co_return;
        self->markingAllRead_ = false;
        emit self->changed();
    };
    QCoro::connect(run(QPointer<InboxScreenState>(this), QPointer<PellivaneState>(state())), this, [] {});
}

void InboxScreenState::refresh(bool userInitiated) {
    if (refreshing_ || disposed_) return;
    QCoro::connect(runRefresh(userInitiated), this, [] {});
}

QCoro::Task<void> InboxScreenState::runRefresh(bool userInitiated) {
    QPointer<InboxScreenState> self(this);
    QPointer<PellivaneState> s(state());
    if (!s) co_return;
    // Only a refresh the user asked for raises the flag. One in the background neither shows as
    // running nor keeps the user from starting another.
    if (userInitiated) {
        refreshing_ = true;
        emit changed();
    }
    try {
        co_await s->inboxState().refreshUnifiedInbox();
    } catch (const std::exception&) {
        if (self)
            emit self->notice(
                QStringLiteral("Inbox could not refresh. Your saved requests have not been removed."));
    }
    // A background refresh leaves the flag alone, since a user's refresh may have begun in the
    // meantime and would otherwise appear finished too early.
    if (!self || self->disposed_ || !userInitiated) co_return;
    refreshing_ = false;
    emit changed();
}

void InboxScreenState::resume() {
    if (disposed_ || !state()) return;
    auto run = [](QPointer<InboxScreenState> self, QPointer<PellivaneState> s) -> QCoro::Task<void> {
        try {
            if (s) co_await s->account().resumeWorkspaceSync();
        } catch (const std::exception&) {
            if (self) emit self->notice(QStringLiteral("Sync could not resume. Please try again."));
            co_return;
        }
        // Reached only after sync has resumed, as the failure branch returns; the refresh then
        // fetches what was missed and shows its progress.
        if (self && !self->disposed_) self->refresh(true);
    };
    QCoro::connect(run(QPointer<InboxScreenState>(this), QPointer<PellivaneState>(state())), this, [] {});
}

void InboxScreenState::changeLocalMessages(const QString& action, const QString& id) {
    if (disposed_) return;
    std::optional<QCoro::Task<void>> step;
    if (action == QLatin1String("hide"))
        step = local_->hideAll();
    else if (action == QLatin1String("restore"))
        step = local_->restore();
    else if (action == QLatin1String("dismiss") && !id.isEmpty())
        step = local_->dismiss(id);
    else if (action == QLatin1String("reset-samples"))
        step = local_->resetRequests();
    // An unknown action, or a dismissal without an id, started no step and ends here without a
    // notice.
    if (!step) return;
    const bool reset = action == QLatin1String("reset-samples");
    auto run = [](QPointer<InboxScreenState> self, QCoro::Task<void> step, bool reset) -> QCoro::Task<void> {
        try {
            co_await step;
            if (self && reset) {
                // The samples start afresh, so their old error lines go too. The iterator is moved
                // on by erase or by next, because erasing invalidates the element it stood on.
                for (auto it = self->responseErrors_.begin(); it != self->responseErrors_.end();)
                    it = it.key().startsWith(inbox_key::local) && it.key() != kWelcomeId
                             ? self->responseErrors_.erase(it)
                             : std::next(it);
                // The errors are part of the row values, so the rows are made again after they
                // have been erased.
                self->rebuild();
            }
        } catch (const std::exception&) {
            if (self) emit self->notice(QStringLiteral("Your choice could not be saved. Please try again."));
        }
    };
    QCoro::connect(run(QPointer<InboxScreenState>(this), std::move(*step), reset), this, [] {});
}

// Returns false if the details are already open, so that two quick selections do not open them
// twice.
bool InboxScreenState::beginDetails() {
    if (detailsOpen_ || disposed_) return false;
    detailsOpen_ = true;
    emit changed();
    return true;
}

// Returns the conversation asked for while the details were open, or an empty string, and forgets
// it, so that it is opened once and only after they have closed.
QString InboxScreenState::endDetails() {
    detailsOpen_ = false;
    const QString pending = pendingConversationId_.value_or(QString());
    pendingConversationId_.reset();
    if (!disposed_) emit changed();
    return disposed_ ? QString() : pending;
}

void InboxScreenState::requestConversationAfterDetails(const QString& contactId) {
    // The first request wins; later ones before the details close are ignored.
    if (!pendingConversationId_) pendingConversationId_ = contactId;
}

bool InboxScreenState::beginConversation(const QString& contactId) {
    if (openingConversation_ || disposed_) return false;
    const PellivaneState* s = state();
    bool exists = false;
    if (s)
        for (const ContactChannel& c : s->contactsState().contacts()) exists = exists || c.id == contactId;
    // exists stays false without a state, so s is not read in that case.
    if (!exists || s->contactsState().blockedContactIds().contains(contactId)) {
        emit notice(QStringLiteral("That contact is no longer available."));
        return false;
    }
    // Stays set until endConversation or an account change, and refuses a second opening until
    // then.
    openingConversation_ = true;
    emit changed();
    return true;
}

void InboxScreenState::endConversation(bool failed) {
    if (disposed_) return;
    if (failed) emit notice(QStringLiteral("The conversation could not be opened. Please try again."));
    openingConversation_ = false;
    emit changed();
}
