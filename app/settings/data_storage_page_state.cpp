/*
 * Scans the storage inventory and turns it into three row models: stored files, recovery records
 * and a summary of account data. A scan replaces the inventory and its search index together, then
 * `refilter` picks file positions and the rebuild methods make rows from them, in that order.
 * Actions such as clearing, exporting or restoring go through `perform`, which admits one at a
 * time and scans again when it ends. Coroutines here can outlast the page, so after a wait they go
 * through a guarded pointer before touching its members.
 */
#include "settings/data_storage_page_state.h"

#include "documents/save_file_dialog.h"
#include "library/reference_workspace_screens.h"
#include "settings/settings_rules.h"
#include "shell/kit/count_label.h"
#include "state/app_state.h"
#include "core/background.h"

#include <QGuiApplication>
#include <QStringMatcher>
#include <QThread>
#include <QtConcurrent/QtConcurrentMap>

#include <algorithm>
#include <utility>

namespace rules = settingsrules;
namespace ws = workspacescreens;

namespace {

// These names are what `setFilter` receives and `refilter` compares with, so they are keys and not
// display text; `sourceText` gives the wording for people.
QString sourceName(StorageSource source) {
    switch (source) {
        case StorageSource::library:
            return QStringLiteral("library");
        case StorageSource::assistant:
            return QStringLiteral("assistant");
        case StorageSource::downloads:
            return QStringLiteral("downloads");
        case StorageSource::teams:
            return QStringLiteral("teams");
    }
    return {};
}

QString sourceText(StorageSource source) {
    switch (source) {
        case StorageSource::library:
            return QStringLiteral("Library");
        case StorageSource::assistant:
            return QStringLiteral("Assistant attachments");
        case StorageSource::downloads:
            return QStringLiteral("Downloads & exports");
        case StorageSource::teams:
            return QStringLiteral("Team files");
    }
    return {};
}

// One bit per source lets a file with several sources be tested against the filter with a single
// `&`. Zero is left free to mean that no source is asked for.
unsigned sourceBit(StorageSource source) { return 1u << unsigned(source); }

// Inventories at least this large are indexed off the UI thread.
constexpr qsizetype kIndexInBackground = 2000;
// From this many files a whole pass of the search is shared with the pool.
constexpr qsizetype kFilterInParts = 20000;

// A file qualifies through a Library record, a download record or being unindexed, the same three
// grounds on which `clearSets` collects work. A file with none of them is a mere reference and
// cannot be cleared from here.
bool canClear(const StoredFileInfo& file) {
    if (!file.libraryIds.isEmpty() || !file.downloadIds.isEmpty()) return true;
    return file.unindexed;
}

// The order decides when several flags are set: a remote file reads as online even if it is also
// managed, and a managed one is named so before its existence is looked at.
QString whereItLives(const StoredFileInfo& file) {
    if (file.remote) return QStringLiteral("Online / shared copy");
    if (file.managed) return QStringLiteral("Brelt-managed copy");
    if (file.exists) return QStringLiteral("Original outside Brelt");
    return QStringLiteral("Not available on this device");
}

}  // namespace

// The role names fix the order of the values in each row: `rebuildFiles`, `rebuildRecovery` and
// `rebuildDataRows` must list theirs in the same order, and the recovery questions read "label"
// and "kind" by position.
DataStorageSettingsPageState::DataStorageSettingsPageState(QObject* parent)
    : StateFollower(Change::All, parent),
      files_({"name", "sources", "location", "remote", "clearable", "selected"}),
      recovery_({"label", "kind", "icon", "detail", "dates"}),
      dataRows_({"title", "text"}) {
    // Single shot, so starting it again while it runs pushes the scan back instead of adding
    // another.
    noticeTimer_.setSingleShot(true);
    noticeTimer_.setInterval(kNoticeDelayMs);
    connect(&noticeTimer_, &QTimer::timeout, this, &DataStorageSettingsPageState::refresh);
    // Only configured here; `recompute` starts it once there is a state to scan.
    periodTimer_.setInterval(kPeriodMs);
    connect(&periodTimer_, &QTimer::timeout, this, &DataStorageSettingsPageState::refresh);
    // Files may have changed on disk while the application was in the background, so coming back
    // to it scans at once instead of waiting for the period to pass.
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState s) {
        if (s == Qt::ApplicationActive) refresh();
    });
}

DataStorageSettingsPageState::~DataStorageSettingsPageState() = default;

void DataStorageSettingsPageState::setSection(const QString& section) {
    if (section == section_) return;
    section_ = section;
    emit sectionChanged();
}

bool DataStorageSettingsPageState::resetRunning() const {
    const PellivaneState* s = state();
    return s && s->localResetInProgress();
}

// True during this page's own action, during storage work begun elsewhere and during a local
// reset. The methods that change the selection or start an action test it first.
bool DataStorageSettingsPageState::busy() const {
    const PellivaneState* s = state();
    return acting_ || (s && (s->storageBusy() || s->localResetInProgress()));
}

// The data rows are rebuilt on each notice because their counts come straight from the state,
// while the costlier file scan is delayed. During a reset no scan is queued, though the page is
// still told to redraw.
void DataStorageSettingsPageState::recompute(Change::Areas) {
    if (!state()) return;
    rebuildDataRows();
    if (!started_) {
        // The first scan, then one a minute.
        started_ = true;
        periodTimer_.start();
        refresh();
    } else if (!resetRunning()) {
        // A burst of notices gives one scan after the last.
        noticeTimer_.start();
    }
    emit pageChanged();
}

// Shared by the timers, the return to the foreground and the end of an action. Storage is not read
// while a reset is emptying it.
void DataStorageSettingsPageState::refresh() {
    if (!state() || resetRunning()) return;
    runRefresh();
}

// Scans may overlap, since a new one does not stop the one before. Each takes a number, and only
// the holder of the latest may publish: if scan 2 starts while scan 1 is reading, scan 1 finds 2
// in the counter and leaves, and `loading_` stays true until scan 2 ends.
QCoro::Task<void> DataStorageSettingsPageState::runRefresh() {
    QPointer<DataStorageSettingsPageState> self(this);
    const int number = ++refreshCounter_;
    ++scansStarted_;
    ++scansRunning_;
    loading_ = true;
    emit pageChanged();
    std::optional<StorageInventory> read;
    std::optional<Index> index;
    QString error;
    try {
        // `reader_`, when set, supplies the inventory in place of the state's storage.
        auto reading = reader_ ? reader_() : state()->storage().readStorageInventory();
        read = co_await reading;
        // A large inventory's lower-cased keys are made on a worker, so its arrival costs the
        // page only the filter.
        if (read->files.size() >= kIndexInBackground) {
            // The worker's closure and this coroutine share ownership, so the inventory stays
            // alive while it is being indexed, even if the page is destroyed meanwhile.
            auto shared = std::make_shared<StorageInventory>(std::move(*read));
            auto indexing = runInBackground([shared] { return indexOf(*shared); });
            index = co_await indexing;
            // Taken back only after the worker has finished reading it; moving it sooner would
            // empty it under `indexOf`.
            read = std::move(*shared);
        } else {
            index = indexOf(*read);
        }
    } catch (...) {
        error = ws::friendlyError(std::current_exception());
    }
    // Counted down before the overtaken check, so a scan whose result is dropped still leaves the
    // running count right.
    if (self) --self->scansRunning_;
    // An overtaken scan changes nothing when it ends.
    if (!self || self->refreshCounter_ != number) co_return;
    if (read) {
        // The last copy of a large inventory takes longer than a frame to free.
        if (self->inventory_) releaseInBackground(std::move(*self->inventory_), std::move(self->index_));
        // Inventory and index are replaced together with no wait between them, because position i
        // in `index_.keys` must describe file i in `inventory_->files`.
        self->inventory_ = std::move(*read);
        self->index_ = std::move(*index);
        // The positions in `visible_` belong to the old inventory. Marking the last filter invalid
        // makes `refilter` go through the new files in full instead of narrowing stale positions.
        self->filtered_ = {};
        self->refreshError_.clear();
        // Keys of files that have gone are dropped from the selection, so `countLine` does not
        // count them. With a, b and c selected and b missing from the new scan, a and c stay
        // selected.
        if (!self->selected_.isEmpty()) {
            QSet<QString> keys;
            for (const StoredFileInfo& file : self->inventory_->files)
                if (self->selected_.contains(file.key)) keys.insert(file.key);
            self->selected_ = std::move(keys);
        }
    } else {
        // A failed read leaves the previous inventory and its rows in place and sets just the
        // error text beside them.
        self->refreshError_ = error;
    }
    self->loading_ = false;
    // Must come before `rebuildFiles`, which uses `visible_` to index the new inventory; positions
    // kept from a longer old list could lie past its end.
    self->refilter();
    self->rebuildFiles();
    self->rebuildRecovery();
    self->rebuildDataRows();
    emit self->pageChanged();
}

// Touches nothing of the page, which is what lets `runRefresh` call it on a worker. Keys are
// appended in file order, so a key and its file share a position.
DataStorageSettingsPageState::Index DataStorageSettingsPageState::indexOf(const StorageInventory& inventory) {
    Index index;
    index.keys.reserve(inventory.files.size());
    for (const StoredFileInfo& file : inventory.files) {
        FileKey key;
        // Name and path are lower-cased together once per scan, so a search costs one substring
        // look per file and matches either of them. A file without a path is found by its name.
        key.text = (file.name + QLatin1Char(' ') + file.path.value_or(QString())).toLower();
        for (StorageSource s : file.sources) key.sources |= sourceBit(s);
        index.keys.append(std::move(key));
        // Only managed copies that exist count towards the managed total, and an unknown size adds
        // 0. Managed files of 100 and 50 bytes, the second one missing, give 100.
        if (file.managed && file.exists) index.managedBytes += file.sizeBytes.value_or(0);
    }
    for (const RecoveryEntry& e : inventory.recoveryEntries) index.recoveryBytes += e.sizeBytes();
    return index;
}

// ---- Storage --------------------------------------------------------------------------------

QString DataStorageSettingsPageState::managedBytesLabel() const {
    // Before the first inventory arrives the label shows the text for zero bytes.
    return rules::formatStorageBytes(inventory_ ? index_.managedBytes : 0);
}

QString DataStorageSettingsPageState::recoveryBytesLabel() const {
    return rules::formatStorageBytes(inventory_ ? index_.recoveryBytes : 0);
}

QString DataStorageSettingsPageState::workspaceBytesLabel() const {
    return rules::formatStorageBytes(inventory_ ? inventory_->workspaceBytes : 0);
}

QString DataStorageSettingsPageState::libraryPath() const {
    return inventory_ ? inventory_->libraryRootPath : QStringLiteral("Reading location…");
}

// A changed search returns to the first page of rows and drops the selection, so files picked
// under the old search are not carried into a clear under the new one.
void DataStorageSettingsPageState::setSearch(const QString& text) {
    if (text == search_) return;
    search_ = text;
    shownCount_ = kPageSize;
    selected_.clear();
    refilter();
    rebuildFiles();
    emit pageChanged();
}

// Takes a name from `sourceName`, or an empty string for files of every source. Unlike `setSearch`
// it does not return early for an equal value, so choosing the same filter again also clears the
// selection.
void DataStorageSettingsPageState::setFilter(const QString& source) {
    filter_ = source;
    shownCount_ = kPageSize;
    selected_.clear();
    refilter();
    rebuildFiles();
    emit pageChanged();
}

// Fills `visible_` with positions in `inventory_->files`, in rising order, and notes whether one
// of those files can be cleared. Callers follow it with `rebuildFiles`, as it does not touch the
// rows itself.
void DataStorageSettingsPageState::refilter() {
    // The last result is taken out first, so an early return leaves an empty list and an invalid
    // filter, and the next call makes a full pass. The old positions are kept aside for narrowing.
    const Filtered before = std::exchange(filtered_, Filtered{});
    QList<int> narrowed = std::exchange(visible_, {});
    visibleClearable_ = false;
    if (!inventory_) return;
    // Trimmed and lower-cased to match the keys, so "  Report " looks for "report". A search of
    // blanks becomes empty and lets everything through.
    const QString needle = search_.trimmed().toLower();
    unsigned wanted = 0;
    if (!filter_.isEmpty()) {
        for (StorageSource s : {StorageSource::library, StorageSource::assistant, StorageSource::downloads,
                                StorageSource::teams})
            if (sourceName(s) == filter_) wanted = sourceBit(s);
        // A filter that names no source shows nothing, as before.
        if (!wanted) return;
    }
    const QList<StoredFileInfo>& files = inventory_->files;
    // Read through a const view: the keys may still share their data with the worker's copy,
    // and a non-const look would copy them (on several threads at once, below).
    const QList<FileKey>& keys = index_.keys;
    const QStringMatcher matcher(needle);
    // The source test comes first because it is a single bit operation, while the text test scans
    // a string. The pool's loop below repeats these two tests and must stay in step with them.
    const auto keep = [&](qsizetype i) {
        const FileKey& key = keys[i];
        if (wanted && !(key.sources & wanted)) return;
        if (!needle.isEmpty() && matcher.indexIn(key.text) < 0) return;
        visible_.append(int(i));
        visibleClearable_ = visibleClearable_ || canClear(files[i]);
    };
    // Every file a longer search keeps, the shorter one kept too.
    if (before.valid && before.wanted == wanted && needle.contains(before.needle)) {
        // Text that contains "repo" also contains "rep", so going from "rep" to "repo" with the
        // same source needs a look only at the files already kept. Going back to "rep" takes a
        // full pass.
        for (int i : std::as_const(narrowed)) keep(i);
    } else if (keys.size() < kFilterInParts) {
        for (qsizetype i = 0; i < keys.size(); ++i) keep(i);
    } else {
        // A whole pass over a large Library is shared with the pool; this thread takes parts
        // too, so it never waits for a worker that is busy elsewhere. The parts are joined in
        // order.
        struct Part {
            qsizetype from = 0, to = 0;
            QList<int> kept;
            bool clearable = false;
        };
        const qsizetype count = keys.size();
        // At least one part and at most 16, whatever thread count the system reports.
        const qsizetype partCount = std::clamp<qsizetype>(QThread::idealThreadCount(), 1, 16);
        QList<Part> parts(partCount);
        for (qsizetype p = 0; p < partCount; ++p) {
            // Each part ends where the next begins, so no file is skipped or seen twice even when
            // the division leaves a remainder. With 20001 files in 8 parts the first is 0 to 2500
            // and the last 17500 to 20001.
            parts[p].from = count * p / partCount;
            parts[p].to = count * (p + 1) / partCount;
        }
        // The call returns once the parts are done, which is why the closure may hold this
        // function's locals by reference. Each part writes only to its own `kept` and `clearable`,
        // so no lock is needed.
        QtConcurrent::blockingMap(workPool(), parts, [&](Part& part) {
            const QStringMatcher own(needle);
            for (qsizetype i = part.from; i < part.to; ++i) {
                const FileKey& key = keys[i];
                if (wanted && !(key.sources & wanted)) continue;
                if (!needle.isEmpty() && own.indexIn(key.text) < 0) continue;
                part.kept.append(int(i));
                part.clearable = part.clearable || canClear(files[i]);
            }
        });
        for (const Part& part : std::as_const(parts)) {
            visible_.append(part.kept);
            visibleClearable_ = visibleClearable_ || part.clearable;
        }
    }
    // Recorded only when a pass has completed; it tells the next call what `visible_` was filtered
    // by.
    filtered_ = {true, needle, wanted};
}

// The pointers lead into `inventory_` and are good only until a scan replaces it. Use them at once
// and do not hold them across a wait.
QList<const StoredFileInfo*> DataStorageSettingsPageState::visibleFiles() const {
    QList<const StoredFileInfo*> out;
    if (!inventory_) return out;
    out.reserve(visible_.size());
    for (int i : visible_) out << &inventory_->files[i];
    return out;
}

// Makes rows for no more than the first `shownCount_` visible files. Without an inventory the loop
// does not run and the model is emptied.
void DataStorageSettingsPageState::rebuildFiles() {
    QList<RowModel::Row> rows;
    for (qsizetype i = 0; inventory_ && i < visible_.size() && i < shownCount_; ++i) {
        const StoredFileInfo& f = inventory_->files[visible_[i]];
        QStringList sources;
        for (StorageSource s : f.sources) sources << sourceText(s);
        const QString size =
            f.sizeBytes ? rules::formatStorageBytes(*f.sizeBytes) : QStringLiteral("Size unavailable");
        rows << RowModel::Row{
            f.key,
            {f.name, sources.join(QStringLiteral(" · ")), whereItLives(f) + QStringLiteral(" · ") + size,
             f.remote, canClear(f), selected_.contains(f.key)}};
    }
    files_.setRows(std::move(rows));
}

// With 12 visible files and 3 selected this gives "12 files · 3 selected"; the second half is left
// out when nothing is selected.
QString DataStorageSettingsPageState::countLine() const {
    const int n = visibleCount();
    QString line = QString::number(n) + (n == 1 ? QStringLiteral(" file") : QStringLiteral(" files"));
    if (!selected_.isEmpty())
        line += QStringLiteral(" · ") + QString::number(selected_.size()) + QStringLiteral(" selected");
    return line;
}

// With 130 files visible and 100 shown it offers the remaining 30. The text is empty once
// everything is shown.
QString DataStorageSettingsPageState::showMoreLabel() const {
    const int remaining = visibleCount() - shownCount_;
    if (remaining <= 0) return {};
    return QStringLiteral("Show more files (") + QString::number(remaining) + QStringLiteral(" remaining)");
}

void DataStorageSettingsPageState::showMore() {
    shownCount_ += kPageSize;
    rebuildFiles();
    emit pageChanged();
}

bool DataStorageSettingsPageState::canSelectClearable() const { return !busy() && visibleClearable_; }

// Selection is one of the row's values, so the rows are rebuilt for the mark to appear. During an
// action the request is ignored.
void DataStorageSettingsPageState::setSelected(const QString& key, bool selected) {
    if (busy()) return;
    if (selected)
        selected_.insert(key);
    else
        selected_.remove(key);
    rebuildFiles();
    emit pageChanged();
}

// Replaces the selection with the clearable files among all that pass the filter, including those
// past the last row shown. The count line may therefore name more files than are on screen.
void DataStorageSettingsPageState::selectClearable() {
    if (busy()) return;
    selected_.clear();
    for (const StoredFileInfo* f : visibleFiles())
        if (canClear(*f)) selected_.insert(f->key);
    rebuildFiles();
    emit pageChanged();
}

namespace {
// What a clear has to do, split by the storage call that does it.
struct ClearSets {
    QSet<QString> libraryIds;
    QStringList downloadIds;
    QStringList unindexedPaths;
    bool empty() const { return libraryIds.isEmpty() && downloadIds.isEmpty() && unindexedPaths.isEmpty(); }
};
}  // namespace

// Counts records and not rows: two selected files sharing one download id give one entry. Files
// hidden by the filter are not in `files` and so are left alone. An unindexed file is gathered by
// its path and needs one.
static ClearSets clearSets(const QList<const StoredFileInfo*>& files, const QSet<QString>& selected) {
    ClearSets sets;
    for (const StoredFileInfo* f : files) {
        if (!selected.contains(f->key)) continue;
        for (const QString& id : f->libraryIds) sets.libraryIds.insert(id);
        for (const QString& id : f->downloadIds)
            if (!sets.downloadIds.contains(id)) sets.downloadIds << id;
        if (f->unindexed && f->path && !sets.unindexedPaths.contains(*f->path))
            sets.unindexedPaths << *f->path;
    }
    return sets;
}

// Built from the same sets as `clearSelected`, so the counts asked about are those of the work to
// be done. An empty answer means there is nothing to clear.
QString DataStorageSettingsPageState::clearQuestion() const {
    const ClearSets sets = clearSets(visibleFiles(), selected_);
    if (sets.empty()) return {};
    QString text;
    if (!sets.libraryIds.isEmpty())
        text += countLabel(sets.libraryIds.size(), QStringLiteral("Library record")) +
                (sets.libraryIds.size() == 1 ? QStringLiteral(" and its Brelt-managed file copy")
                                             : QStringLiteral(" and their Brelt-managed file copies")) +
                QStringLiteral(" will move to Recovery for 30 days.\n\n");
    if (!sets.downloadIds.isEmpty())
        text += countLabel(sets.downloadIds.size(), QStringLiteral("download record")) +
                QStringLiteral(
                    " will be removed from this list. The exported files stay in their "
                    "original folders.\n\n");
    if (!sets.unindexedPaths.isEmpty())
        text += countLabel(sets.unindexedPaths.size(), QStringLiteral("unindexed Brelt Library file")) +
                QStringLiteral(" will also move to Recovery.\n\n");
    text += QStringLiteral(
        "This does not erase messages, server files or recipient copies. Recoverable file copies still use "
        "disk "
        "space until permanently deleted.");
    return text;
}

// The sets are worked out before the action starts and copied into it, so a scan that replaces the
// inventory during the waits cannot change what is cleared.
void DataStorageSettingsPageState::clearSelected() {
    const ClearSets sets = clearSets(visibleFiles(), selected_);
    if (sets.empty()) return;
    QPointer<PellivaneState> s = state();
    QPointer<DataStorageSettingsPageState> self(this);
    perform([s, self, sets]() -> QCoro::Task<QString> {
        if (!s) co_return QString();
        if (!sets.libraryIds.isEmpty()) {
            auto deleting = s->storage().deleteLibraryItemsWithRecovery(sets.libraryIds);
            co_await deleting;
        }
        // The state may have gone during the wait before, so it is tested again ahead of each
        // further step. A step that throws ends the action there: later steps do not run, the
        // selection stays, and what was already cleared stays cleared.
        if (!sets.downloadIds.isEmpty() && s) {
            auto removing = s->storage().removeStorageDownloadRecords(sets.downloadIds);
            co_await removing;
        }
        if (!sets.unindexedPaths.isEmpty() && s) {
            auto clearing = s->storage().clearUnindexedLibraryFiles(sets.unindexedPaths);
            co_await clearing;
        }
        if (self) self->selected_.clear();
        co_return QStringLiteral("Selected items cleared. Recovery is available in Sync & Backup.");
    });
}

// The explanation follows the kind of record, with Library first: a file with both Library and
// download records gets the Library text. An unknown key gives an empty map.
QVariantMap DataStorageSettingsPageState::fileDetails(const QString& key) const {
    if (!inventory_) return {};
    for (const StoredFileInfo& f : inventory_->files) {
        if (f.key != key) continue;
        QString explanation;
        if (!f.libraryIds.isEmpty() || f.unindexed)
            explanation = QStringLiteral(
                "Clearing this Library item creates a 30-day recovery copy before removing its Brelt-managed "
                "file.");
        else if (!f.downloadIds.isEmpty())
            explanation = QStringLiteral(
                "Clearing this item removes its download record only. The original exported file stays on "
                "disk.");
        else
            explanation = QStringLiteral(
                "This is a reference, not a Brelt-owned file. Manage shared files in Teams or clear "
                "Assistant history "
                "from its privacy settings. Storage will not silently delete the original.");
        return {{"title", f.name},
                {"text", whereItLives(f) + QStringLiteral("\n\n") +
                             f.path.value_or(QStringLiteral("No local file path is recorded.")) +
                             QStringLiteral("\n\n") + explanation}};
    }
    return {};
}

// Turns a filter name back into display text. The empty filter, like a name that matches no
// source, reads "All files".
QString DataStorageSettingsPageState::sourceLabel(const QString& source) const {
    for (StorageSource s :
         {StorageSource::library, StorageSource::assistant, StorageSource::downloads, StorageSource::teams})
        if (sourceName(s) == source) return sourceText(s);
    return QStringLiteral("All files");
}

// ---- One action at a time -----------------------------------------------------------------

void DataStorageSettingsPageState::perform(std::function<QCoro::Task<QString>()> action) {
    // An action asked for while another runs is dropped, not queued.
    if (busy()) return;
    runPerform(std::move(action));
}

// The action is taken by value because its closure holds the captures that its own coroutine reads
// after each wait; this frame keeps the closure alive until that coroutine has finished.
QCoro::Task<void> DataStorageSettingsPageState::runPerform(std::function<QCoro::Task<QString>()> action) {
    QPointer<DataStorageSettingsPageState> self(this);
    // Set before the first wait, so `busy()` is already true when `perform` returns and a second
    // click is turned away.
    acting_ = true;
    rebuildFiles();
    emit pageChanged();
    QString message;
    try {
        auto running = action();
        message = co_await running;
    } catch (...) {
        message = ws::friendlyError(std::current_exception());
    }
    if (!self) co_return;
    // An empty message, as returned when the state has gone, gives no notice. A failure arrives by
    // the same route, as its friendly text.
    if (!message.isEmpty()) emit self->notice(message);
    self->acting_ = false;
    emit self->pageChanged();
    // Follows failures as well, because an action may have changed part of the storage before it
    // threw. `acting_` is cleared first, so the page is usable while this scan runs.
    self->refresh();
}

// ---- Data Management ------------------------------------------------------------------------

void DataStorageSettingsPageState::rebuildDataRows() {
    // Most counts come from the state, but the recovery count comes from the inventory and reads 0
    // until the first scan. That is why `runRefresh` calls this too.
    const PellivaneState* s = state();
    if (!s) return;
    const AccountProfile& p = s->profile();
    qsizetype teamMessages = 0;
    // Messages are summed over teams and threads: two threads of 3 and 4 messages give 7 direct
    // messages.
    for (const TeamSpace& team : s->teams()) teamMessages += team.messages.size();
    qsizetype directMessages = 0;
    for (const QList<TeamMessage>& thread : s->contactsState().directMessages())
        directMessages += thread.size();
    const auto n = [](qsizetype v) { return QString::number(v); };
    QList<RowModel::Row> rows = {
        {"profile",
         {QStringLiteral("Profile & contact details"),
          QStringLiteral("Account name: ") + p.name + QStringLiteral(" · ") + p.email +
              QStringLiteral("\nDisplay name: ") + rules::displayLabel(p) +
              QStringLiteral(
                  "\nJob title, company, phone, location, time zone and profile photo where provided.")}},
        {"workspace",
         {QStringLiteral("Workspace records"),
          n(s->jobs().size()) + QStringLiteral(" Jobs · ") + n(s->sessions().size()) +
              QStringLiteral(" schedule entries · ") + n(s->templates().size()) +
              QStringLiteral(" templates · ") + n(s->libraryItems().size()) +
              QStringLiteral(" Library items.")}},
        {"people",
         {QStringLiteral("People, teams & messages"),
          n(s->teams().size()) + QStringLiteral(" teams · ") + n(s->contactsState().contacts().size()) +
              QStringLiteral(" contacts · ") + n(teamMessages) + QStringLiteral(" team messages · ") +
              n(directMessages) +
              QStringLiteral(
                  " direct messages cached locally. Membership, sharing requests and blocked-contact "
                  "choices may also be stored.")}},
        {"assistant",
         {QStringLiteral("Assistant records"),
          n(s->assistantState().assistantConversations().size()) +
              QStringLiteral(" Assistant conversations, with their attachment references, saved context, "
                             "corrections, memories and pending actions.")}},
        {"preferences",
         {QStringLiteral("Preferences & access"),
          QStringLiteral(
              "Appearance, accessibility, notification and privacy choices; local sign-in verification "
              "data and service connection tokens. Secret values are not displayed here; credential "
              "fields are excluded from the data export. Secrets manually pasted into free text cannot "
              "be automatically guaranteed to be removed.")}},
        {"files",
         {QStringLiteral("Files & recovery"),
          n(s->storageDownloads().size()) + QStringLiteral(" recorded downloads or exports and ") +
              n(inventory_ ? inventory_->recoveryEntries.size() : 0) +
              QStringLiteral(
                  " available recovery records. Recovery copies are stored on this device, not in a "
                  "separate cloud backup.")}},
    };
    dataRows_.setRows(std::move(rows));
}

bool DataStorageSettingsPageState::syncPaused() const {
    const PellivaneState* s = state();
    return s && s->workspaceSyncPaused();
}

// A reset is also held back while the assistant is working, a condition the other actions do not
// have.
bool DataStorageSettingsPageState::resetBlocked() const {
    const PellivaneState* s = state();
    return busy() || (s && s->assistantState().assistantBusy());
}

void DataStorageSettingsPageState::exportData(QQuickItem* context) {
    if (busy()) return;
    runExport(QPointer<QQuickItem>(context));
}

// The dialog is awaited outside `perform`, so the page does not count as busy while the user
// chooses. Errors from the dialog therefore need their own notice here.
QCoro::Task<void> DataStorageSettingsPageState::runExport(QPointer<QQuickItem> context) {
    QPointer<DataStorageSettingsPageState> self(this);
    std::optional<QString> chosen;
    try {
        SaveFileDialog::Request request;
        request.title = QStringLiteral("Export my Brelt data");
        request.suggestedName = QStringLiteral("vimra-data-export.json");
        request.extensions = {QStringLiteral("json")};
        request.context = context;
        // The dialog returns just a path; `exportAccountData` does the writing.
        request.chooseOnly = true;
        auto asking = SaveFileDialog::platform().save(request);
        chosen = co_await asking;
    } catch (...) {
        if (self) emit self->notice(ws::friendlyError(std::current_exception()));
        co_return;
    }
    // No chosen path means the user backed out, which ends quietly.
    if (!chosen || !self) co_return;
    QPointer<PellivaneState> s = self->state();
    const QString path = *chosen;
    // `perform` tests `busy()` again, as another action may have begun while the dialog was open.
    self->perform([s, path]() -> QCoro::Task<QString> {
        if (!s) co_return QString();
        auto exporting = s->storage().exportAccountData(path);
        co_await exporting;
        co_return QStringLiteral("Account data exported. Keep the JSON file somewhere secure.");
    });
}

// While the state reports the reset in progress, `refresh` and `recompute` start no scans.
void DataStorageSettingsPageState::resetWorkspace() {
    if (resetBlocked()) return;
    QPointer<PellivaneState> s = state();
    perform([s]() -> QCoro::Task<QString> {
        if (!s) co_return QString();
        auto resetting = s->storage().resetLocalAccountData();
        co_await resetting;
        co_return QStringLiteral(
            "Workspace data was reset on this device. Your account and sign-in are kept, and collaboration "
            "sync is "
            "paused.");
    });
}

// ---- Sync & Backup ----------------------------------------------------------------------------

void DataStorageSettingsPageState::resumeSync() {
    QPointer<PellivaneState> s = state();
    perform([s]() -> QCoro::Task<QString> {
        if (!s) co_return QString();
        auto resuming = s->account().resumeWorkspaceSync();
        co_await resuming;
        co_return QStringLiteral(
            "Collaboration sync resumed. Online records may return on the next refresh.");
    });
}

// Adds no row itself; the recovery list is rebuilt by the scan that follows the action.
void DataStorageSettingsPageState::backupLibrary() {
    QPointer<PellivaneState> s = state();
    perform([s]() -> QCoro::Task<QString> {
        if (!s) co_return QString();
        auto backing = s->storage().createLocalLibraryBackup();
        co_await backing;
        co_return QStringLiteral("Local Library backup created. It expires in 30 days.");
    });
}

// The entry's id becomes the row id, which the restore and delete methods are later called with.
// An entry without blobs is described in words, since it has no file size to show.
void DataStorageSettingsPageState::rebuildRecovery() {
    QList<RowModel::Row> rows;
    if (inventory_)
        for (const RecoveryEntry& e : inventory_->recoveryEntries) {
            const QString size = e.blobs.empty() ? QStringLiteral("Saved workspace record")
                                                 : rules::formatStorageBytes(e.sizeBytes());
            rows << RowModel::Row{e.id,
                                  {e.label, e.kind, rules::recoveryKindIcon(e.kind),
                                   rules::recoveryKindLabel(e.kind) + QStringLiteral(" · ") + size,
                                   QStringLiteral("Saved ") + rules::recoveryDate(e.createdAt) +
                                       QStringLiteral(" · Deletes ") + rules::recoveryDate(e.expiresAt())}};
        }
    recovery_.setRows(std::move(rows));
}

QString DataStorageSettingsPageState::recoveryHeading() const {
    const qsizetype n = inventory_ ? inventory_->recoveryEntries.size() : 0;
    return QString::number(n) + QStringLiteral(" available recovery ") +
           (n == 1 ? QStringLiteral("item") : QStringLiteral("items"));
}

// The number comes from the rows of `recovery_`, the same rows `emptyRecovery` takes its ids from.
QString DataStorageSettingsPageState::emptyQuestion() const {
    return QStringLiteral("Delete all ") + QString::number(recovery_.count()) +
           QStringLiteral(
               " recovery records and their backup file bytes? Active Library files, Jobs and templates "
               "are not affected. This cannot be undone.");
}

// The ids are copied before the action starts, so records that a later scan adds are not deleted
// with them.
void DataStorageSettingsPageState::emptyRecovery() {
    QStringList ids;
    for (const RowModel::Row& row : recovery_.rows()) ids << row.id;
    if (ids.isEmpty()) return;
    QPointer<PellivaneState> s = state();
    perform([s, ids]() -> QCoro::Task<QString> {
        if (!s) co_return QString();
        auto deleting = s->storage().permanentlyDeleteRecovery(ids);
        co_await deleting;
        co_return QStringLiteral("Recovery emptied.");
    });
}

// Reads the row's "kind", the second role, and leaves the wording to the rules. An id no longer in
// the list passes an empty kind.
QString DataStorageSettingsPageState::restoreQuestion(const QString& id) const {
    const int row = recovery_.indexOf(id);
    return rules::restoreQuestion(row < 0 ? QString()
                                          : recovery_.value(row, RowModel::FirstRole + 1).toString());
}

// Storage supplies the closing message here, where the other actions use a fixed sentence.
void DataStorageSettingsPageState::restore(const QString& id) {
    QPointer<PellivaneState> s = state();
    perform([s, id]() -> QCoro::Task<QString> {
        if (!s) co_return QString();
        auto restoring = s->storage().restoreStorageRecovery(id);
        co_return co_await restoring;
    });
}

// Reads "label", the first role. If a scan has removed the row meanwhile, the quotation marks
// stand empty.
QString DataStorageSettingsPageState::deleteQuestion(const QString& id) const {
    const int row = recovery_.indexOf(id);
    const QString label = row < 0 ? QString() : recovery_.value(row, RowModel::FirstRole).toString();
    return QStringLiteral("Permanently delete \u201c") + label +
           QStringLiteral(
               "\u201d and its recovery data? Active Library files, Jobs and templates are not affected. "
               "This cannot be undone.");
}

// Uses the same storage call as `emptyRecovery`, with a list of one id.
void DataStorageSettingsPageState::deleteRecovery(const QString& id) {
    QPointer<PellivaneState> s = state();
    perform([s, id]() -> QCoro::Task<QString> {
        if (!s) co_return QString();
        auto deleting = s->storage().permanentlyDeleteRecovery({id});
        co_await deleting;
        co_return QStringLiteral("Recovery copy deleted.");
    });
}
