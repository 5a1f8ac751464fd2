/*
 * Turns the open team's files into table rows, user rights and inspector values, and hands the
 * user's actions to the command and upload objects. The folder, query, type filter and selected id
 * live in the screen state: the navigation methods write them there, and its changed signal leads
 * back to rebuild(), as do signals from the app state, the commands and the upload. Commands run
 * as coroutines through the screen's launch(). When one needs an answer, ask() stores a pending
 * result under a number, a signal carries that number to the view, and answer() completes it.
 * Until setScreenState() supplies a screen, the table stays empty and the actions do nothing.
 */
#include "teams/team_documents_tab.h"

#include "records/errors.h"
#include "shell/kit/label_helpers.h"
#include "state/app_state.h"
#include "teams/team_access_state.h"
#include "teams/team_document_rows.h"
#include "teams/team_document_rules.h"
#include "teams/team_document_state.h"
#include "teams/team_file_preview.h"
#include "teams/team_jobs_tab.h"
#include "teams/team_schedule_rules.h"
#include "teams/teams_screen_state.h"
#include "teams/teams_state.h"

namespace rowsof = team_document_rows;

namespace {

// Index compared with the screen's tabIndex(); selectTeamDocument() passes the same number to
// selectTeamTab(), so the two must change together.
constexpr int kDocumentsTab = 2;

QString iconOf(const TeamFile& entry) {
    if (entry.isFolder()) return QStringLiteral("folder");
    return fileIconName(fileIcon(entry.name));
}

}  // namespace

// The commands receive this object as their dialogs, so their questions come back to input(),
// confirm(), choose() and the others below. Both workers start without an app state, and the
// upload without hooks, until setScreenState() provides them. The role names are matched by
// position with the values that rebuild() appends, so a new role needs its value at the same place
// there.
TeamDocumentsTabModel::TeamDocumentsTabModel(QObject* parent)
    : QObject(parent),
      commands_(nullptr, this, [this] { return openTeamId(); }),
      upload_(nullptr, {}),
      rows_({"name", "isFolder", "locked", "location", "owner", "modified", "size", "kind", "badge",
             "badgeColour", "icon"}) {
    connect(&commands_, &TeamDocumentCommands::changed, this, &TeamDocumentsTabModel::rebuild);
    connect(&upload_, &TeamDocumentUpload::changed, this, [this] {
        // The screen's upload fields are shared with the chat's attachment, which they block.
        if (screen_) {
            screen_->setUploading(upload_.uploading());
            screen_->setUploadCancelRequested(upload_.cancelRequested());
            screen_->setUploadProgress(upload_.progress().value_or(QString()));
            screen_->setUploadTeamId(upload_.uploadTeamId());
        }
        rebuild();
    });
}

TeamDocumentsTabModel::~TeamDocumentsTabModel() {
    // Questions still open are answered "cancel" so their commands end.
    for (const auto& pending : std::as_const(requests_)) pending->setValue(QVariant());
}

QString TeamDocumentsTabModel::openTeamId() const { return screen_ ? screen_->openTeamId() : QString(); }

void TeamDocumentsTabModel::setView(QQuickItem* view) {
    if (view_ == view) return;
    view_ = view;
    commands_.setContext(view);
    emit viewChanged();
}

// Moves the tab to another screen, or to none. The old connections are cut first, since otherwise
// the previous screen and its app state would go on triggering rebuild(). The final rebuild() also
// empties the rows when the new screen is null.
void TeamDocumentsTabModel::setScreenState(TeamsScreenState* screen) {
    if (screen_ == screen) return;
    disconnect(screenConnection_);
    disconnect(stateConnection_);
    screen_ = screen;
    PellivaneState* s = screen_ ? screen_->state() : nullptr;
    commands_.setState(s);
    upload_.setState(s);
    QPointer<TeamDocumentsTabModel> self(this);
    TeamDocumentUpload::Hooks hooks;
    hooks.openTeamId = [this] { return openTeamId(); };
    // Selects a freshly uploaded file only if the user is still looking at the place it went to:
    // same team, Documents tab, same folder. Otherwise the selection stays as it is, so a late
    // upload doesn't pull the user away from other work.
    hooks.saved = [self](const QString& teamId, const std::optional<QString>& folderId,
                         const TeamFile& file) {
        if (!self || !self->screen_) return;
        TeamsScreenState* screen = self->screen_;
        // The screen writes the top level as an empty string, the upload as no value. Without this
        // conversion a file uploaded to the top level would never match the folder shown.
        const std::optional<QString> shown = screen->documentFolderId().isEmpty()
                                                 ? std::nullopt
                                                 : std::optional<QString>(screen->documentFolderId());
        if (screen->openTeamId() == teamId && screen->tabIndex() == kDocumentsTab && shown == folderId)
            screen->setSelectedDocumentId(file.id);
    };
    hooks.message = [self](const QString& text) {
        if (self) emit self->message(text);
    };
    upload_.setHooks(std::move(hooks));
    if (screen_) {
        screenConnection_ =
            connect(screen_, &TeamsScreenState::changed, this, &TeamDocumentsTabModel::rebuild);
        if (s)
            stateConnection_ = connect(s, &PellivaneState::areasChanged, this, [this](Change::Areas areas) {
                // Other areas feed neither the rows nor the rights. Account counts because the
                // inspector picks the visible channels by the profile's email.
                if (areas & (Change::Teams | Change::Account | Change::Storage)) rebuild();
            });
    }
    emit screenStateChanged();
    rebuild();
}

PellivaneState* TeamDocumentsTabModel::state() const { return screen_ ? screen_->state() : nullptr; }
const TeamSpace* TeamDocumentsTabModel::team() const { return screen_ ? screen_->team() : nullptr; }

// Looks the id up in the open team and gives null without a team or a match. The pointer refers to
// the team's current data, so it is for immediate use; command() copies the entry before its
// coroutine waits.
const TeamFile* TeamDocumentsTabModel::entry(const QString& id) const {
    const TeamSpace* t = team();
    return t ? team_documents::findTeamFile(t->files, id) : nullptr;
}

QStringList TeamDocumentsTabModel::typeOptions() const { return rowsof::typeFilterValues(); }

// The open folder doesn't count as a filter, in line with clearFilters(), which leaves it alone.
bool TeamDocumentsTabModel::filtersInUse() const {
    return screen_ &&
           (!screen_->documentQuery().isEmpty() || screen_->documentTypeFilter() != rowsof::kAllFileTypes);
}

// An upload goes on when the user opens another team, so uploading() alone isn't enough: the
// progress row belongs only to the team that receives the files.
bool TeamDocumentsTabModel::showProgress() const {
    return upload_.uploading() && upload_.uploadTeamId() == openTeamId();
}

QString TeamDocumentsTabModel::uploadProgress() const {
    return upload_.progress().value_or(QStringLiteral("Preparing documents…"));
}

// Recomputes everything the view reads. The derived fields are reset before the team is checked,
// so closing a team leaves no rows, folder name or rights behind. changed() comes last, when rows,
// rights and inspector agree with each other.
void TeamDocumentsTabModel::rebuild() {
    const TeamSpace* t = team();
    PellivaneState* s = state();
    QList<RowModel::Row> rows;
    listed_.clear();
    folderName_.clear();
    bool inspected = false;
    canUpload_ = canManageFolders_ = false;
    unavailableReason_.clear();
    // A non-null team or state implies a non-null screen_, which is why the block uses screen_
    // without a further check.
    if (t && s) {
        rowsof::DocumentFilter filter;
        // An empty folder id leaves filter.folderId unset, which stands for the top level; the
        // same test later decides whether a folder name is needed.
        if (!screen_->documentFolderId().isEmpty()) filter.folderId = screen_->documentFolderId();
        filter.query = screen_->documentQuery();
        filter.type = screen_->documentTypeFilter();
        // Read once, so that all rows are dated against the same moment.
        const QDateTime now = QDateTime::currentDateTime();
        for (qsizetype i : rowsof::filteredTeamFiles(t->files, filter)) {
            const TeamFile& e = t->files[i];
            const auto badge = rowsof::documentBadge(e);
            rows.append(
                {e.id,
                 {e.name, e.isFolder(), e.locked,
                  e.isFolder() ? QStringLiteral("—") : rowsof::documentLocation(t->files, e),
                  e.addedBy.trimmed().isEmpty() ? QStringLiteral("—") : e.addedBy,
                  e.updatedAt ? rowsof::documentDate(e.updatedAt->toQDateTime(), now) : QStringLiteral("—"),
                  e.isFolder() ? QStringLiteral("—") : fileSize(e.size), rowsof::documentType(e),
                  badge.letters, badge.colour, iconOf(e)}});
            listed_.insert(e.id);
        }
        if (filter.folderId) {
            const TeamFile* shown = team_documents::findTeamFile(t->files, *filter.folderId);
            // The folder can vanish while it is shown. The fallback keeps the name non-empty,
            // because an empty one means the top level.
            folderName_ = shown ? shown->name : QStringLiteral("Folder");
        }
        canUpload_ = s->teamDocuments().canUploadTeamDocuments(*t);
        canManageFolders_ = s->teamDocuments().canManageTeamFolders(*t);
        unavailableReason_ = s->teamsState().access().teamActionUnavailableReason(*t).value_or(QString());
        const TeamFile* selected = entry(screen_->selectedDocumentId());
        // The inspector follows the visible rows: a selected file hidden by the query, type or
        // folder isn't shown. Its id stays in the screen state, so the inspector returns once the
        // row is listed again. This needs listed_ to be filled first.
        if (selected && !selected->isFolder() && listed_.contains(selected->id)) {
            showInspector(*t, *selected);
            inspected = true;
        }
    }
    if (!inspected) inspector_.show(std::nullopt);
    rows_.setRows(std::move(rows));
    emit changed();
}

void TeamDocumentDetails::show(std::optional<Values> values, QList<RowModel::Row> linkedJobs) {
    // Set before the comparison below, because the jobs aren't part of Values: a renamed job must
    // reach the list even when the file's own values are unchanged and the method returns early.
    linkedJobs_.setRows(std::move(linkedJobs));
    const bool shown = values.has_value();
    Values next = values.value_or(Values{});
    // With no file, next holds the defaults, so the getters return empty values instead of those
    // of the last file. shown is compared as well, since equal values alone don't tell "none" from
    // a file.
    if (shown == shown_ && next == v_) return;
    shown_ = shown;
    v_ = std::move(next);
    emit changed();
}

// Builds the inspector's values from a file of team t. It uses state() unchecked, so it may run
// only while a screen with an app state is set, as rebuild() makes sure.
void TeamDocumentsTabModel::showInspector(const TeamSpace& t, const TeamFile& e) {
    PellivaneState* s = state();
    const bool local = TeamAccessState::isLocalTeam(t);
    const bool canEdit = s->teamDocuments().canEditTeamDocument(t, e);
    const bool canDelete = s->teamDocuments().canDeleteTeamDocument(t, e);
    // The key joins team and file, so a command or error on one entry doesn't mark another. busy()
    // builds it the same way.
    const QString key = TeamDocumentCommands::fileKey(t.id, e.id);
    const bool busy = commands_.busy(key) || commands_.loading(key);
    const QString kind = rowsof::documentType(e);

    QSet<QString> visible;
    const QString email = s->profileEmail();
    for (const TeamChannel& channel : t.channels)
        if (channel.visibleTo(email, t.ownerEmail)) visible.insert(channel.id);
    // Added without a lookup, so "general" counts as visible even if the team's channel list has
    // no such entry.
    visible.insert(QStringLiteral("general"));
    QList<RowModel::Row> linked;
    for (qsizetype i : rowsof::linkedJobs(t, e.id, visible)) linked.append({t.jobs[i].id, {t.jobs[i].title}});
    int active = 0;
    for (const TeamMember& m : t.members)
        if (team_schedule::membershipStatus(m) == u"Active") ++active;
    // addedBy is text stored with the file and may match no current member. The inspector then
    // shows that text as the owner and leaves the email empty.
    const TeamMember* owner = rowsof::ownerMember(t, e.addedBy);
    const auto badge = rowsof::documentBadge(e);
    TeamDocumentDetails::Values v;
    v.id = e.id;
    v.name = e.name;
    v.icon = iconOf(e);
    v.badge = badge.letters;
    v.badgeColour = badge.colour;
    v.kindLine = kind + QStringLiteral(" · ") + fileSize(e.size);
    // For a shared team, a kind of "Spreadsheet" and a location of "Plans" give "Shared
    // spreadsheet in Plans."
    v.sentence = (local ? QStringLiteral("Local ") : QStringLiteral("Shared ")) + kind.toLower() +
                 QStringLiteral(" in ") + rowsof::documentLocation(t.files, e) + u'.';
    // False only for a file in a local team that the user may edit; a shared team or a missing
    // edit right each make it true.
    v.separateCopy = !local || !canEdit;
    v.locked = e.locked;
    v.location = rowsof::documentLocation(t.files, e);
    v.owner = owner ? team_schedule::memberDisplayName(*owner)
                    : (e.addedBy.isEmpty() ? QStringLiteral("Not recorded") : e.addedBy);
    v.ownerEmail = owner ? owner->email : QString();
    v.modified = e.updatedAt ? rowsof::documentDate(e.updatedAt->toQDateTime(), QDateTime::currentDateTime())
                             : QStringLiteral("Not recorded");
    v.storageLabel = local ? QStringLiteral("Storage") : QStringLiteral("Shared with");
    // A shared team "Alpha" with two active members and one of another status reads "Alpha · 2
    // members"; with a single active one it reads "Alpha · 1 member".
    v.storage = local ? QStringLiteral("This device only · ") + t.name
                      : t.name + QStringLiteral(" · ") + QString::number(active) +
                            (active == 1 ? QStringLiteral(" member") : QStringLiteral(" members"));
    v.activity = e.addedBy.isEmpty() ? QStringLiteral("No activity recorded")
                                     : QStringLiteral("Added by ") + e.addedBy;
    v.busy = busy;
    v.error = commands_.fileError(key).isEmpty()
                  ? QString()
                  : QStringLiteral("Document unavailable: ") + commands_.fileError(key);
    v.canEdit = canEdit;
    v.canDelete = canDelete;
    inspector_.show(std::move(v), std::move(linked));
}

void TeamDocumentsTabModel::tapRow(const QString& id) {
    const TeamFile* e = entry(id);
    if (!e || !screen_) return;
    if (e->isFolder()) {
        // Dropped together with the folder change, so the inspector doesn't reappear for the old
        // file when its row is listed again.
        screen_->setSelectedDocumentId({});
        screen_->setDocumentFolderId(e->id);
    } else {
        selectDocument(id);
    }
}

void selectTeamDocument(TeamsScreenState* screen, const QString& fileId) {
    if (!screen) return;
    QPointer<TeamsScreenState> guarded = screen;
    // The rest waits until the tab switch calls back. By then the screen may be gone, or the team
    // or file changed, so all are looked up again inside the callback. A file that no longer
    // exists leaves filters, folder and selection untouched.
    screen->selectTeamTab(2, [guarded, fileId] {
        if (!guarded) return;
        const TeamSpace* t = guarded->team();
        const TeamFile* file = t ? team_documents::findTeamFile(t->files, fileId) : nullptr;
        if (!file) return;
        guarded->setDocumentQuery({});
        guarded->setDocumentTypeFilter(rowsof::kAllFileTypes);
        guarded->setDocumentFolderId(file->parentId.value_or(QString()));
        guarded->setSelectedDocumentId(fileId);
        guarded->setDetailsOpen(true);
    });
}

void TeamDocumentsTabModel::selectDocument(const QString& id) {
    const TeamFile* e = entry(id);
    if (!e || !screen_) return;
    // Filters and folder are reset only when they hide the file. With a query that still lists it,
    // the user keeps the narrowed table; otherwise the table moves to the file's parent folder, or
    // to the top level when it has none.
    if (!listed_.contains(id)) {
        screen_->setDocumentQuery({});
        screen_->setDocumentTypeFilter(rowsof::kAllFileTypes);
        screen_->setDocumentFolderId(e->parentId.value_or(QString()));
    }
    screen_->setSelectedDocumentId(id);
    screen_->setDetailsOpen(true);
}

// Returns to the top level and closes the details, but keeps the query and the type filter.
void TeamDocumentsTabModel::backToAll() {
    if (!screen_) return;
    screen_->setDocumentFolderId({});
    screen_->setSelectedDocumentId({});
    screen_->setDetailsOpen(false);
}

void TeamDocumentsTabModel::clearFilters() {
    if (!screen_) return;
    screen_->setDocumentQuery({});
    screen_->setDocumentTypeFilter(rowsof::kAllFileTypes);
}

bool TeamDocumentsTabModel::busy(const QString& id) const {
    return commands_.busy(TeamDocumentCommands::fileKey(openTeamId(), id));
}

// Builds the menu from the entry's kind and the user's rights: folders get no open, preview or
// download, and every changing item also needs a writable team. Each command word comes back
// unchanged through command(), so it has to be one that TeamDocumentCommands understands.
QVariantList TeamDocumentsTabModel::menuItems(const QString& id) const {
    const TeamSpace* t = team();
    const TeamFile* e = entry(id);
    PellivaneState* s = state();
    if (!t || !e || !s) return {};
    const bool writable = screen_->teamWritable();
    QVariantList items;
    const auto add = [&](const char* label, const char* word) {
        items.append(QVariantMap{{"label", QString::fromUtf8(label)}, {"command", QString::fromUtf8(word)}});
    };
    if (!e->isFolder()) {
        add("Open document", "open");
        add("Preview", "preview");
        add("Download", "download");
    }
    if (writable && s->teamDocuments().canEditTeamDocument(*t, *e)) {
        add("Rename", "rename");
        add("Move", "move");
    }
    // Protection depends on the right to edit the team's details, not the document. Both labels
    // send the same word, "lock"; only the text differs with the current state.
    if (writable && s->teamsState().access().canEditTeamDetails(*t))
        add(e->locked ? "Remove protection" : "Protect document", "lock");
    if (writable && s->teamDocuments().canDeleteTeamDocument(*t, *e)) add("Delete", "delete");
    return items;
}

void TeamDocumentsTabModel::command(const QString& id, const QString& word) {
    const TeamFile* e = entry(id);
    if (!e || !screen_) return;
    QPointer<TeamDocumentsTabModel> self(this);
    // The coroutine may outlast the team's current file list, so it works on its own copy, not on
    // the pointer.
    const TeamFile copy = *e;
    screen_->launch([self, copy, word]() -> QCoro::Task<void> {
        if (!self) co_return;
        auto running = self->commands_.command(copy, word);
        co_await running;
        // A download whose history entry failed: the file was saved, the notice says so.
        if (self) {
            const QString notice = self->commands_.takeNotice();
            if (!notice.isEmpty()) throw StateError(notice);
        }
    });
}

void TeamDocumentsTabModel::uploadFiles() {
    // One upload at a time per screen, the chat's attachment included.
    if (!screen_ || screen_->uploading()) return;
    QPointer<TeamDocumentsTabModel> self(this);
    // Read before the coroutine starts, so the files go to the folder shown when the user asked,
    // even if another is opened during the upload.
    const QString folder = screen_->documentFolderId();
    screen_->launch([self, folder]() -> QCoro::Task<void> {
        if (!self) co_return;
        const std::optional<QString> target =
            folder.isEmpty() ? std::nullopt : std::optional<QString>(folder);
        auto uploading = self->upload_.uploadFiles(target);
        co_await uploading;
        // The failures' summary becomes the screen's notice through the runner, which shows it
        // only while the same team is still open.
        if (!self) co_return;
        const QString notice = self->upload_.takeNotice();
        if (!notice.isEmpty()) throw StateError(notice);
    });
}

void TeamDocumentsTabModel::createFolder() {
    if (!screen_) return;
    QPointer<TeamDocumentsTabModel> self(this);
    // Fixed at the moment of the request, like the target of an upload.
    const QString folder = screen_->documentFolderId();
    screen_->launch([self, folder]() -> QCoro::Task<void> {
        if (!self) co_return;
        const std::optional<QString> target =
            folder.isEmpty() ? std::nullopt : std::optional<QString>(folder);
        auto creating = self->commands_.createFolder(target);
        co_await creating;
    });
}

void TeamDocumentsTabModel::inspectJob(const QString& jobId) { inspectTeamJob(screen_, jobId); }

// take() removes the request before it is completed, so code that resumes here can ask a new
// question without meeting the old one. A second answer or an unknown id yields a null pointer and
// is ignored.
void TeamDocumentsTabModel::answer(int requestId, const QVariant& value) {
    const auto pending = requests_.take(requestId);
    if (pending) pending->setValue(value);
}

QCoro::Task<QVariant> TeamDocumentsTabModel::ask(std::function<void(int)> emitRequest) {
    const int id = nextRequest_++;
    auto pending = std::make_shared<PendingResult<QVariant>>();
    // Stored before the request goes out, because a directly connected view may answer while the
    // signal is still being emitted. The local shared pointer keeps the result alive after
    // answer() has taken it out of the table.
    requests_.insert(id, pending);
    emitRequest(id);
    co_return co_await *pending;
}

QCoro::Task<std::optional<QString>> TeamDocumentsTabModel::input(QString title, QString initial) {
    auto asking = ask([&](int id) { emit inputRequested(id, title, initial); });
    const QVariant value = co_await asking;
    // An undefined answer from QML arrives as an invalid variant, a null one as a valid variant
    // that isNull() detects; both mean cancelled. Blank text is different: "  Plans " gives
    // "Plans", while spaces alone give an empty string, not "no value".
    if (!value.isValid() || value.isNull()) co_return std::nullopt;
    co_return value.toString().trimmed();
}

// Uses the screen's own confirmation, not a numbered request, so answer() plays no part. Without a
// screen the result is false and the step isn't confirmed.
QCoro::Task<bool> TeamDocumentsTabModel::confirm(QString title, QString text) {
    if (!screen_) co_return false;
    auto asking = screen_->confirm(title, text);
    co_return co_await asking;
}

QCoro::Task<std::optional<int>> TeamDocumentsTabModel::choose(QString title, QStringList options) {
    auto asking = ask([&](int id) { emit chooseRequested(id, title, options); });
    const QVariant value = co_await asking;
    // Checked before the conversion because toInt() turns an invalid variant into 0, which is also
    // the index of the first option.
    if (!value.isValid() || value.isNull()) co_return std::nullopt;
    co_return value.toInt();
}

QCoro::Task<bool> TeamDocumentsTabModel::confirmOpenProgram(QString question) {
    auto asking = ask([&](int id) { emit programQuestionRequested(id, question); });
    const QVariant value = co_await asking;
    co_return value.toBool();
}

QCoro::Task<void> TeamDocumentsTabModel::preview(TeamFile entry, QString path) {
    const QVariantMap item = teamFileLibraryItem(entry, path);
    auto asking = ask([&](int id) { emit previewRequested(id, item); });
    // The answer's value is ignored; its arrival only tells that the preview was closed, which
    // lets the waiting command go on.
    co_await asking;
}
