/*
 * Turns the Library items of the central state into the rows, labels and menus of the Library
 * page, and starts the user's actions on them. A followed change arrives at recompute(), while
 * navigation, search, sorting and selection change a field; both end in relist(), which rebuilds
 * visible_ and the three row models and then signals. visible_ holds positions in the list
 * returned by all(), so it must be rebuilt when that list changes. Actions run as coroutines on
 * the state and report through notice(); they hold the screen by QPointer, because it can close
 * while they wait.
 */
#include "library/reference_library_screen_state.h"
#include "shell/kit/label_helpers.h"

#include "documents/save_file_dialog.h"
#include "library/document_preview_data.h"
#include "library/library_file_rules.h"
#include "library/reference_workspace_screens.h"
#include "platform/open_file_dialog.h"
#include "shell/desktop_services.h"
#include "state/app_state.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QUrl>

using namespace librarylisting;
namespace ws = workspacescreens;

namespace {

// The order matches the names given to items_ in the constructor and the values of a row in
// relist(); a new column takes the same place in all three.
enum ItemRole {
    Name = RowModel::FirstRole,
    IsFolder,
    Shared,
    TypeLabel,
    Owner,
    Updated,
    Icon,
    Pdf,
    Previewable,
    Selected
};

// An item without an update time counts as changed when it was added. The reference points into
// the item, which must outlive it.
const RecordTime& changeTime(const LibraryItem& item) {
    return item.updatedAt ? *item.updatedAt : item.addedAt;
}

// The page passes the top level as an empty id, while the state expects no id at all.
std::optional<QString> optionalId(const QString& id) {
    if (id.isEmpty()) return std::nullopt;
    return id;
}

// Static, so that all() can return a reference even when there is no state.
const QList<LibraryItem>& noItems() {
    static const QList<LibraryItem> none;
    return none;
}

}  // namespace

ReferenceLibraryScreenState::ReferenceLibraryScreenState(QObject* parent)
    : StateFollower(Change::Library | Change::Account | Change::Contacts | Change::Teams, parent),
      items_({"name", "isFolder", "shared", "typeLabel", "owner", "updated", "icon", "pdf", "previewable",
              "selected"}),
      rootFolders_({"name", "count", "current"}),
      sharedFolders_({"name", "count", "current"}) {
    // Files dropped anywhere on the window come here while the Library page exists.
    dropConnection_ = connect(DesktopServices::droppedFiles(), &DesktopDropStream::filesDropped, this,
                              [this](const QStringList& paths) { importPaths(paths, dropBlocked_); });
    // The switch belongs to the whole desktop service, not to this object, so the destructor has
    // to turn it off again.
    DesktopServices::setFileDropEnabled(true);
}

// The connection is cut before the members go, so no drop can reach a half-destroyed screen.
ReferenceLibraryScreenState::~ReferenceLibraryScreenState() {
    disconnect(dropConnection_);
    DesktopServices::setFileDropEnabled(false);
}

const QList<LibraryItem>& ReferenceLibraryScreenState::all() const {
    return state() ? state()->libraryItems() : noItems();
}

// folderId_ is just the folder asked for; the one in effect is worked out from the present list at
// each call.
std::optional<QString> ReferenceLibraryScreenState::folder() const {
    return effectiveFolderId(all(), folderId_);
}

// Null at the top level. The pointer leads into the state's list and must not be kept across a
// change of it or an await.
const LibraryItem* ReferenceLibraryScreenState::currentFolder() const {
    const auto id = folder();
    return id ? findItem(all(), *id) : nullptr;
}

// The top level has no folder record and counts as editable; a folder of the shared collection
// does not.
bool ReferenceLibraryScreenState::canEditCurrent() const {
    const LibraryItem* current = currentFolder();
    return !current || current->collection != u"shared";
}

// An item without a recorded owner is shown under the user's own profile label. Without a state
// the name stays empty.
QString ReferenceLibraryScreenState::ownerName(const LibraryItem& item) const {
    if (!item.owner.isEmpty() || !state()) return item.owner;
    return state()->profile().displayLabel();
}

// The changed areas are not looked at: any followed change rebuilds the whole listing.
void ReferenceLibraryScreenState::recompute(Change::Areas) {
    if (!folderTaken_ && state()) {
        // The folder opened last, once, when the screen first meets the state.
        folderId_ = state()->libraryFolder();
        // Set once, so later changes of the state do not pull the user back to the remembered
        // folder. navigateFolder() sets it too.
        folderTaken_ = true;
    }
    relist();
}

// visible_ is filled before the rows and the signals, since the count line and the "all selected"
// check read it when the page reacts.
void ReferenceLibraryScreenState::relist() {
    const QList<LibraryItem>& list = all();
    Query q;
    q.search = query_;
    q.folderId = folder();
    q.tab = tabFromText(tab_);
    q.sortKey = sortKeyFromText(sortKey_);
    q.descending = sortDescending_;
    visible_ = visibleItems(list, q);

    // One clock reading for the whole listing, so that two rows with the same time cannot show
    // different relative dates.
    const RecordTime now = RecordTime::now();
    QList<RowModel::Row> rows;
    rows.reserve(visible_.size());
    for (int i : visible_) {
        const LibraryItem& item = list[i];
        rows << RowModel::Row{
            item.id,
            {item.name, item.isFolder(), item.collection == u"shared", ws::typeLabel(item), ownerName(item),
             ws::relativeDate(changeTime(item), now),
             item.isFolder() ? QStringLiteral("folder") : ws::fileIcon(item.name),
             !item.isFolder() && item.name.toLower().endsWith(u".pdf"),
             !item.isFolder() && canPreviewLibraryFile(item.name), selectedIds_.contains(item.id)}};
    }
    items_.setRows(std::move(rows));

    // Counted once for both folder lists; a folder with no entry in the hash shows 0.
    const QHash<QString, int> counts = childCounts(list);
    const auto folderRows = [&](bool shared) {
        QList<RowModel::Row> out;
        for (int i : rootFolders(list, shared)) {
            const LibraryItem& f = list[i];
            out << RowModel::Row{f.id, {f.name, counts.value(f.id), folder() == f.id}};
        }
        return out;
    };
    rootFolders_.setRows(folderRows(false));
    sharedFolders_.setRows(folderRows(true));
    // Both signals go out on each rebuild, because a changed list can alter the selection facts
    // even when the selected ids stay the same.
    emit viewChanged();
    emit selectionChanged();
}

// ---- Labels --------------------------------------------------------------------------------

QString ReferenceLibraryScreenState::headingText() const {
    const LibraryItem* current = currentFolder();
    return heading(current ? std::optional<QString>(current->name) : std::nullopt, searching());
}

QString ReferenceLibraryScreenState::subtitle() const {
    const LibraryItem* current = currentFolder();
    return ws::folderDescription(current ? current->name : QString());
}

// Folders are counted within the visible rows: five rows of which two are folders pass 5 and 2 to
// countLine().
QString ReferenceLibraryScreenState::countLineText() const {
    int folders = 0;
    for (int i : visible_) folders += all()[i].isFolder() ? 1 : 0;
    return countLine(static_cast<int>(visible_.size()), folders, searching());
}

QVariantList ReferenceLibraryScreenState::breadcrumbList() const {
    QVariantList out;
    // At the top level this is empty and equals no id, so no crumb is marked as current.
    const auto current = folder();
    for (int i : breadcrumbs(all(), current)) {
        const LibraryItem& f = all()[i];
        out << QVariantMap{{"id", f.id}, {"name", f.name}, {"current", f.id == current}};
    }
    return out;
}

// The two numbers have different scopes: the folders are the unshared ones at the root, the files
// are those of the entire list. Two root folders, one nested folder and seven files give 2 and 7,
// whatever the search or tab shows.
QString ReferenceLibraryScreenState::footer() const {
    int files = 0;
    for (const LibraryItem& item : all()) files += item.isFolder() ? 0 : 1;
    return countLabel(rootFolders(all(), false).size(), QStringLiteral("folder")) +
           QStringLiteral("  \u2022  ") + countLabel(files, QStringLiteral("item"));
}

QVariantMap ReferenceLibraryScreenState::emptyMap() const {
    const EmptyText e = emptyText(query_, tabFromText(tab_), !folder(), canEditCurrent());
    return {{"title", e.title}, {"text", e.text}, {"action", e.action}};
}

// Counts items rather than ids, so an id whose item has since been deleted drops out: three
// selected ids with one item gone give 2.
int ReferenceLibraryScreenState::selectedCount() const {
    int n = 0;
    for (const LibraryItem& item : all()) n += selectedIds_.contains(item.id) ? 1 : 0;
    return n;
}

bool ReferenceLibraryScreenState::allVisibleSelected() const {
    // Without this an empty listing would pass the loop and count as fully selected.
    if (visible_.isEmpty()) return false;
    for (int i : visible_)
        if (!selectedIds_.contains(all()[i].id)) return false;
    return true;
}

// The details follow the item selected last, which setSelected() keeps at the end of the list. The
// empty check is required before constLast().
QVariantMap ReferenceLibraryScreenState::selectedItem() const {
    if (selectedIds_.isEmpty()) return {};
    return itemFacts(selectedIds_.constLast());
}

// Works from the items that still exist, in list order. A file and a folder of the user's own can
// be moved and deleted together but not shared; an own file with a shared one can be shared but
// neither moved nor deleted. With a single item the move, share and delete flags are all false.
QVariantMap ReferenceLibraryScreenState::selectionFacts() const {
    QStringList existing;
    bool shared = false;
    bool filesOnly = true;
    for (const LibraryItem& item : all()) {
        if (!selectedIds_.contains(item.id)) continue;
        existing << item.id;
        shared = shared || item.collection == u"shared";
        filesOnly = filesOnly && !item.isFolder();
    }
    const bool editable = !existing.isEmpty() && !shared;
    const bool single = existing.size() == 1;
    return {{"ids", existing},
            {"count", static_cast<int>(existing.size())},
            {"label", QStringLiteral("%1 selected").arg(existing.size())},
            {"canMove", editable && !single},
            {"single", single},
            {"canShare", existing.size() > 1 && filesOnly},
            {"canDelete", existing.size() > 1 && editable},
            {"showMenu", existing.size() > 1 && (editable || filesOnly)}};
}

QVariantMap ReferenceLibraryScreenState::itemFacts(const QString& id) const {
    const LibraryItem* item = findItem(all(), id);
    // An empty map stands for an item that is gone as well as for a screen without a state.
    if (!item || !state()) return {};
    return libraryItemFacts(*state(), *item);
}

// Gives the same facts as itemFacts() to callers that have a state but no Library screen.
QVariant LibraryFiles::item(PellivaneState* state, const QString& id) const {
    if (!state) return QVariantMap();
    const LibraryItem* found = findItem(state->libraryItems(), id);
    return found ? libraryItemFacts(*state, *found) : QVariantMap();
}

QVariantMap libraryItemFacts(const PellivaneState& state, const LibraryItem& item) {
    const bool folderItem = item.isFolder();
    const bool previewable = !folderItem && canPreviewLibraryFile(item.name);
    QString primary = QStringLiteral("Open file");
    if (folderItem)
        primary = QStringLiteral("Open folder");
    else if (previewable)
        primary = libraryPreviewKind(item.name) == LibraryPreviewKind::image
                      ? QStringLiteral("Preview image")
                      : QStringLiteral("Preview document");
    // The same fallback as in ownerName(), repeated here because this function works without a
    // screen.
    const QString owner = item.owner.isEmpty() ? state.profile().displayLabel() : item.owner;
    QString activity = item.lastActivity;
    QString when = ws::relativeDate(changeTime(item));
    // With no recorded activity the line speaks of the adding, so its time must be the adding too.
    // An item added ten days ago and updated yesterday shows the older time here, while "updated"
    // still shows the newer.
    if (activity.isEmpty()) {
        activity = QStringLiteral("Added by ") + owner;
        when = ws::relativeDate(item.addedAt);
    }
    return {{"id", item.id},
            {"name", item.name},
            {"isFolder", folderItem},
            {"shared", item.collection == u"shared"},
            {"path", item.path.value_or(QString())},
            {"heading", folderItem ? QStringLiteral("Folder details") : QStringLiteral("File details")},
            {"type", ws::typeLabel(item)},
            {"size", folderItem ? QStringLiteral("\u2014") : ws::fileSize(item.size)},
            {"owner", owner},
            {"initials", ws::initials(owner)},
            {"updated", ws::dateTimeLabel(changeTime(item))},
            {"changeTime", QString::number(changeTime(item).microsecondsSinceEpoch())},
            {"location", folderPath(state.libraryItems(), item)},
            {"tags", QStringList(item.tags)},
            {"previewable", previewable},
            {"primaryAction", primary},
            {"activity", activity},
            {"activityWhen", when}};
}

// ---- Listing and selection ------------------------------------------------------------------

void ReferenceLibraryScreenState::changeSelection(QStringList ids) {
    // The comparison includes the order, since the last id decides which item's details are shown.
    // An equal list skips the rebuild.
    if (ids == selectedIds_) return;
    selectedIds_ = std::move(ids);
    // The rows carry their own selected flag, so a new selection needs new rows.
    relist();
}

void ReferenceLibraryScreenState::setQuery(const QString& text) {
    if (text == query_) return;
    query_ = text;
    // The selection is dropped with the old listing, so that an action cannot hit items the new
    // search hides.
    selectedIds_.clear();
    relist();
}

// Unlike setQuery(), this does not compare first: choosing the open tab again also clears the
// selection.
void ReferenceLibraryScreenState::setTab(const QString& value) {
    tab_ = value;
    selectedIds_.clear();
    relist();
}

void ReferenceLibraryScreenState::clearSearch() {
    query_.clear();
    selectedIds_.clear();
    relist();
}

// An empty id opens the top level. The fields are set and the list rebuilt before folderOpened()
// is emitted, so its listeners already find the new folder; remembering it comes last and does not
// hold up the page.
void ReferenceLibraryScreenState::navigateFolder(const QString& id) {
    folderId_ = optionalId(id);
    folderTaken_ = true;
    selectedIds_.clear();
    query_.clear();
    tab_ = QStringLiteral("all");
    relist();
    emit folderOpened();
    if (!state()) return;
    QPointer<ReferenceLibraryScreenState> self(this);
    // The lambda captures nothing and takes its values as parameters, because parameters are kept
    // in the coroutine's frame while captures would die with the temporary lambda at the first
    // suspension.
    [](QPointer<ReferenceLibraryScreenState> self, PellivaneState* s,
       std::optional<QString> id) -> QCoro::Task<void> {
        try {
            co_await s->libraryState().rememberLibraryFolder(id);
        } catch (const std::exception&) {
            // The folder stays open after a failure; what is lost is the memory of it.
            if (self) emit self->notice(QStringLiteral("This folder could not be remembered."));
        }
    }(self, state(), folderId_);
}

// A repeated key flips the direction and a new key starts ascending: "name", "name", "updated"
// ends with "updated" ascending.
void ReferenceLibraryScreenState::sortBy(const QString& key) {
    if (key == sortKey_) {
        sortDescending_ = !sortDescending_;
    } else {
        sortKey_ = key;
        sortDescending_ = false;
    }
    relist();
}

void ReferenceLibraryScreenState::selectOnly(const QString& id) { changeSelection({id}); }

void ReferenceLibraryScreenState::setSelected(const QString& id, bool selected) {
    QStringList ids = selectedIds_;
    // Removing first prevents duplicates and moves a reselected id to the end: selecting a in [a,
    // b, c] gives [b, c, a], and a becomes the item whose details are shown.
    ids.removeAll(id);
    if (selected) ids << id;
    changeSelection(ids);
}

// Touches the visible rows alone. With x selected out of view and a and b visible, selecting all
// gives [x, a, b] and deselecting all leaves [x].
void ReferenceLibraryScreenState::setAllVisibleSelected(bool selected) {
    QStringList ids = selectedIds_;
    for (int i : visible_) {
        const QString& id = all()[i].id;
        if (selected && !ids.contains(id)) ids << id;
        if (!selected) ids.removeAll(id);
    }
    changeSelection(ids);
}

void ReferenceLibraryScreenState::clearSelection() { changeSelection({}); }

// ---- Menus and dialogs ----------------------------------------------------------------------

QVariantList ReferenceLibraryScreenState::itemMenu(const QString& id) const {
    QVariantList out;
    const LibraryItem* item = findItem(all(), id);
    if (!item) return out;
    for (const MenuEntry& e : libraryItemMenu(*item))
        out << QVariantMap{{"label", e.label}, {"value", e.value}, {"divider", e.dividerBefore}};
    return out;
}

QVariantList ReferenceLibraryScreenState::allFolders() const {
    QVariantList out;
    const auto current = folder();
    for (const BrowserFolder& f : folderBrowser(all())) {
        const LibraryItem& item = all()[f.index];
        out << QVariantMap{{"id", item.id},
                           {"name", item.name},
                           {"location", f.location(all())},
                           {"current", current == item.id}};
    }
    return out;
}

QVariantList ReferenceLibraryScreenState::moveDestinations(const QStringList& ids) const {
    QVariantList out;
    const QSet<QString> moving(ids.begin(), ids.end());
    // The qualified name is needed, since the member function of the same name hides the free one.
    for (int i : librarylisting::moveDestinations(all(), moving))
        out << QVariantMap{{"id", all()[i].id}, {"name", all()[i].name}};
    return out;
}

// Puts the top level first under an empty id, which move() turns back into "no folder".
QVariant ReferenceLibraryScreenState::moveChoices(const QStringList& ids) const {
    return QVariantList{QVariantMap{{"id", QString()}, {"name", QStringLiteral("All files")}}} +
           moveDestinations(ids);
}

// Offers the open folder when the items may go there. The empty result, at the top level or for a
// folder that cannot take them, matches the "All files" entry of moveChoices().
QString ReferenceLibraryScreenState::preselectedDestination(const QStringList& ids) const {
    const auto current = folder();
    if (!current) return {};
    const QSet<QString> moving(ids.begin(), ids.end());
    const LibraryItem* f = findItem(all(), *current);
    return f && validDestination(all(), *f, moving) ? *current : QString();
}

QStringList ReferenceLibraryScreenState::shareRecipients() const {
    if (!state()) return {};
    QStringList contacts;
    for (const ContactChannel& c : state()->contactsState().contacts()) contacts << c.peerName;
    QStringList teams;
    for (const TeamSpace& t : state()->teams()) teams << t.name;
    return librarylisting::shareRecipients(contacts, teams);
}

QString ReferenceLibraryScreenState::deleteQuestion(const QStringList& ids) const {
    return librarylisting::deleteQuestion(all(), QSet<QString>(ids.begin(), ids.end()));
}

QString ReferenceLibraryScreenState::copyName(const QString& id) const {
    const LibraryItem* item = findItem(all(), id);
    return item ? suggestedCopyName(item->name) : QString();
}

// ---- Actions --------------------------------------------------------------------------------

QString ReferenceLibraryScreenState::openQuestion(const QString& id) const {
    // A text is returned just for a file that would run as a program; empty means open() needs no
    // confirmation for it.
    const LibraryItem* item = findItem(all(), id);
    if (!item || item->isFolder() || !state()) return {};
    const auto file = state()->libraryState().managedFile(*item);
    return file && opensAsProgram(*file) ? programOpenQuestion(item->name) : QString();
}

void ReferenceLibraryScreenState::open(const QString& id, bool confirmed) {
    const LibraryItem* item = findItem(all(), id);
    if (!item || !state()) return;
    if (item->isFolder()) {
        navigateFolder(item->id);
        return;
    }
    // Only the managed copy itself: a record's path or a link never leads elsewhere.
    const auto file = state()->libraryState().managedFile(*item);
    // Looked up again even after openQuestion(), as the file can vanish while the user is
    // answering.
    if (!file) {
        emit notice(QStringLiteral("This file is no longer available on this device."));
        return;
    }
    // An unconfirmed program is not started and no notice appears; the question comes from
    // openQuestion(), and the answer returns as confirmed.
    if (opensAsProgram(*file) && !confirmed) return;
    QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(*file).absoluteFilePath()));
}

namespace {
// Runs an operation and reports its failure as a notice while the screen lives.
template <typename Make>
void runReporting(ReferenceLibraryScreenState* screen, Make make, std::function<void()> after = {}) {
    QPointer<ReferenceLibraryScreenState> self(screen);
    // The operation and its follow-up are passed as parameters so that they live in the
    // coroutine's frame until the task ends.
    [](QPointer<ReferenceLibraryScreenState> self, Make make,
       std::function<void()> after) -> QCoro::Task<void> {
        std::exception_ptr failure;
        try {
            auto task = make();
            co_await task;
        } catch (...) {
            // The failure is carried out of the handler, so that the one check below guards the
            // notice and the follow-up alike.
            failure = std::current_exception();
        }
        // This check is what lets the callers' follow-ups capture a plain this.
        if (!self) co_return;
        if (failure)
            emit self->notice(ws::friendlyError(failure));
        else if (after)
            after();
    }(self, std::move(make), std::move(after));
}
}  // namespace

void ReferenceLibraryScreenState::createFolder(const QString& name) {
    if (!state() || name.trimmed().isEmpty()) return;
    PellivaneState* s = state();
    // Taken before the operation starts, so the new folder lands where the user asked for it even
    // after moving on.
    const auto parent = folder();
    runReporting(this, [s, name, parent] { return s->libraryState().createLibraryFolder(name, parent); });
}

void ReferenceLibraryScreenState::rename(const QString& id, const QString& name) {
    if (!state() || name.trimmed().isEmpty()) return;
    PellivaneState* s = state();
    runReporting(this, [s, id, name] { return s->libraryState().renameLibraryItem(id, name); });
}

// The selection is cleared after success; a failed move leaves it in place for another try.
void ReferenceLibraryScreenState::move(const QStringList& ids, const QString& destination) {
    if (!state()) return;
    PellivaneState* s = state();
    const QSet<QString> set(ids.begin(), ids.end());
    const auto target = optionalId(destination);
    runReporting(
        this, [s, set, target] { return s->libraryState().moveLibraryItems(set, target); },
        [this] { clearSelection(); });
}

void ReferenceLibraryScreenState::share(const QStringList& ids, const QStringList& names) {
    if (!state() || names.isEmpty()) return;
    PellivaneState* s = state();
    runReporting(
        this, [s, ids, names] { return s->libraryState().shareLibraryItems(ids, names); },
        [this, names] {
            emit notice(QStringLiteral("Shared with ") + names.join(QStringLiteral(", ")) + u'.');
        });
}

// Deletion goes through the storage group rather than the Library state, because the items are to
// remain recoverable.
void ReferenceLibraryScreenState::remove(const QStringList& ids) {
    if (!state()) return;
    PellivaneState* s = state();
    const QSet<QString> set(ids.begin(), ids.end());
    runReporting(
        this, [s, set] { return s->storage().deleteLibraryItemsWithRecovery(set); },
        [this] { clearSelection(); });
}

// The item the dialog belongs to is held weakly, as it may be destroyed before the coroutine ends.
void ReferenceLibraryScreenState::saveCopy(const QString& id, QQuickItem* context) {
    runSaveCopy(id, QPointer<QQuickItem>(context));
}

QCoro::Task<void> ReferenceLibraryScreenState::runSaveCopy(QString id, QPointer<QQuickItem> context) {
    QPointer<ReferenceLibraryScreenState> self(this);
    PellivaneState* s = state();
    const LibraryItem* found = findItem(all(), id);
    if (!s || !found || found->isFolder()) co_return;
    // A copy, because the list behind the pointer can change while the dialog is open.
    const LibraryItem item = *found;
    try {
        SaveFileDialog::Request request;
        request.title = QStringLiteral("Save a copy");
        request.suggestedName = suggestedCopyName(item.name);
        request.context = context;
        request.chooseOnly = true;
        auto asking = SaveFileDialog::platform().save(request);
        const std::optional<QString> chosen = co_await asking;
        // A cancelled dialog ends quietly, as does a screen closed in the meantime.
        if (!chosen || !self) co_return;
        auto exporting = s->libraryState().exportLibraryFile(item, *chosen);
        co_await exporting;
        if (self) emit self->notice(QStringLiteral("A copy of ") + item.name + QStringLiteral(" was saved."));
    } catch (...) {
        if (self) emit self->notice(ws::friendlyError(std::current_exception()));
    }
}

void ReferenceLibraryScreenState::upload(QQuickItem* context) { runUpload(QPointer<QQuickItem>(context)); }

QCoro::Task<void> ReferenceLibraryScreenState::runUpload(QPointer<QQuickItem> context) {
    QPointer<ReferenceLibraryScreenState> self(this);
    QStringList paths;
    try {
        OpenFileDialog::Request request;
        request.title = QStringLiteral("Upload file");
        request.multiple = true;
        request.context = context;
        auto picking = OpenFileDialog::platform().open(request);
        paths = co_await picking;
    } catch (...) {
        if (self) emit self->notice(ws::friendlyError(std::current_exception()));
        co_return;
    }
    if (!self || paths.isEmpty()) co_return;
    // The checks of importPaths() run after the dialog, since a drop may have started another
    // import while it was open.
    self->importPaths(paths);
}

void ReferenceLibraryScreenState::importPaths(const QStringList& paths, bool blocked) {
    // One batch at a time: paths that arrive during an import are refused without a notice, not
    // queued.
    if (adding_ || blocked || !state() || paths.isEmpty()) return;
    if (!canEditCurrent()) {
        emit notice(QStringLiteral("Choose a folder in My library to upload files."));
        return;
    }
    runImport(paths);
}

// The loop uses nothing of the screen, just locals and the state, so a batch goes on after the
// page is closed and only its notice is lost.
QCoro::Task<void> ReferenceLibraryScreenState::runImport(QStringList paths) {
    QPointer<ReferenceLibraryScreenState> self(this);
    QPointer<PellivaneState> s = state();
    // The whole batch goes to the folder open now, wherever the user goes meanwhile.
    const std::optional<QString> destination = folder();
    // Set before the first await, so a second batch is already refused when control returns to the
    // caller.
    adding_ = true;
    emit addingChanged();
    int added = 0;
    int failed = 0;
    for (const QString& path : paths) {
        // The state is watched apart from the screen; once it is gone the remaining files are
        // neither tried nor counted.
        if (!s) break;
        // Folders and vanished paths count as failed without stopping the batch.
        if (!QFileInfo(path).isFile()) {
            ++failed;
            continue;
        }
        try {
            auto importing = s->libraryState().importLibraryFile(path, pickedFileName(path), destination);
            co_await importing;
            ++added;
        } catch (const std::exception&) {
            ++failed;
        }
    }
    if (!self) co_return;
    adding_ = false;
    emit addingChanged();
    // Of three paths where one is a folder and one fails to import, the notice is built from 1
    // added and 2 failed.
    emit notice(importNotice(added, failed));
}
