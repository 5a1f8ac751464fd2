/*
 * Turns the shared workspace state into what the Templates page shows, and turns the page's
 * actions into saves on that state. Listing runs one way: recompute and the filter, selection and
 * collapse setters end in relist, which rebuilds the directory rows and emits viewChanged. The
 * inspector's facts are not stored but worked out from the selected template on each read. The
 * selection is kept as an id and looked up again each time, because templates can change or vanish
 * between calls. Actions that wait for other work run as coroutines and check that the page still
 * exists before touching it.
 */
#include "templates/templates_screen_state.h"

#include "library/reference_workspace_screens.h"
#include "platform/launcher.h"
#include "platform/open_file_dialog.h"
#include "records/json_read.h"
#include "records/record_ids.h"
#include "shell/kit/label_helpers.h"
#include "state/app_state.h"
#include "templates/template_rules.h"

#include <QFileInfo>

#include <boost/json.hpp>

namespace {

// The result points into the passed list, so it must not be used once that list has changed; null
// means no template has the id.
const JobTemplate* findTemplate(const QList<JobTemplate>& templates, const QString& id) {
    for (const JobTemplate& t : templates)
        if (t.id == id) return &t;
    return nullptr;
}

const LibraryItem* findItem(const QList<LibraryItem>& items, const QString& id) {
    for (const LibraryItem& i : items)
        if (i.id == id) return &i;
    return nullptr;
}

QString updatedLabel(const JobTemplate& t, const QString& none) {
    return t.updatedAt ? dateLabel(t.updatedAt->toQDateTime()) : none;
}

}  // namespace

// The role names stand in the order of the Role enum, and relist fills each row's values by
// position, so all three must be changed together.
TemplatesScreenState::TemplatesScreenState(QObject* parent)
    : StateFollower(Change::Templates | Change::Jobs | Change::Library, parent),
      directory_({"kind", "title", "count", "collapsed", "selected", "favourite", "templateId"}) {}

// The first template is taken once, on the first pass that has a state, so later passes never
// overwrite the user's choice. If the workspace is empty then, selectedId_ stays unset and
// selectedTemplate supplies the fallback.
void TemplatesScreenState::recompute(Change::Areas) {
    if (!selectionTaken_ && state()) {
        // The first template of the workspace when the page is made.
        selectionTaken_ = true;
        if (!state()->templates().isEmpty()) selectedId_ = state()->templates().first().id;
    }
    relist();
}

void TemplatesScreenState::relist() {
    QList<RowModel::Row> rows;
    const PellivaneState* s = state();
    if (!s) {
        directory_.setRows({});
        emit viewChanged();
        return;
    }
    // Held in a local so that both iterators below come from the same list.
    const QStringList favouriteList = s->templateFavouriteIds();
    const QSet<QString> favourites(favouriteList.cbegin(), favouriteList.cend());
    const QList<JobTemplate> visible = visibleTemplates(s->templates(), favourites, favouritesOnly_, query_);
    nothingVisible_ = visible.isEmpty();
    // The filters do not touch the selection: a selected template that the search hides has no
    // tile here, yet the inspector goes on showing it.
    const QString selected = selectedId();
    if (!nothingVisible_) {
        for (const QString& heading : templateDirectoryHeadings(s->templateCategories(), visible)) {
            QList<const JobTemplate*> under;
            for (const JobTemplate& t : visible)
                if (templateUnderHeading(t, heading)) under << &t;
            // A collapsed heading still gets its row and full count; only its tiles are skipped.
            // With 3 templates under it, it gives one row with count 3 instead of four rows.
            const bool collapsed = collapsed_.contains(heading);
            rows << RowModel::Row{QStringLiteral("heading\n") + heading,
                                  {QStringLiteral("heading"), heading, static_cast<int>(under.size()),
                                   collapsed, false, false, QString()}};
            if (collapsed) continue;
            // The heading is part of each tile's key because templates match headings in any
            // letter case while headings are told apart exactly. With "Safety" listed and a
            // template in "safety", both headings appear and the template has a tile under each,
            // so its id alone would not be unique.
            for (const JobTemplate* t : under)
                rows << RowModel::Row{QStringLiteral("tile\n") + heading + QStringLiteral("\n") + t->id,
                                      {QStringLiteral("tile"), t->name, 0, false, t->id == selected,
                                       favourites.contains(t->id), t->id}};
        }
    }
    directory_.setRows(std::move(rows));
    emit viewChanged();
}

void TemplatesScreenState::setQuery(const QString& text) {
    if (query_ == text) return;
    query_ = text;
    relist();
}

void TemplatesScreenState::setFavouritesOnly(bool on) {
    if (favouritesOnly_ == on) return;
    favouritesOnly_ = on;
    relist();
}

// Tabs run from 0 to 3 and other values are ignored. No row depends on the tab, so viewChanged is
// enough without relist.
void TemplatesScreenState::setInspectorTab(int tab) {
    if (inspectorTab_ == tab || tab < 0 || tab > 3) return;
    inspectorTab_ = tab;
    emit viewChanged();
}

// A selectedId_ that matches nothing, as after a delete, falls back to the first template but is
// not cleared. The pointer is for immediate use, since a change to the template list can
// invalidate it.
const JobTemplate* TemplatesScreenState::selectedTemplate() const {
    if (!state() || state()->templates().isEmpty()) return nullptr;
    if (selectedId_)
        if (const JobTemplate* t = findTemplate(state()->templates(), *selectedId_)) return t;
    return &state()->templates().first();
}

QString TemplatesScreenState::selectedId() const {
    const JobTemplate* t = selectedTemplate();
    return t ? t->id : QString();
}

// The key follows the id, so editing the shown template leaves it unchanged, while showing another
// one, or none, changes it.
QString TemplatesScreenState::transitionKey() const {
    const JobTemplate* t = selectedTemplate();
    return t ? t->id : QStringLiteral("templates-empty");
}

QVariantMap TemplatesScreenState::selectedFacts() const {
    const JobTemplate* t = selectedTemplate();
    if (!t) return {};
    const PellivaneState& s = *state();
    const QList<JobItem> using_ = jobsUsingTemplate(s.jobs(), t->id);
    const QString fieldCount = QString::number(templateSectionsFieldCount(t->sections));

    // Two views of the same sections: a short list of titles and counts, and groups that also
    // carry the fields.
    QVariantList sections;
    QVariantList groups;
    for (const JobTemplateSection& section : t->sections) {
        const QString count = countLabel(section.fields.size(), QStringLiteral("field"));
        sections << QVariantMap{{"title", section.title}, {"countText", count}};
        QVariantList fields;
        for (const JobTemplateField& f : section.fields)
            fields << QVariantMap{{"label", f.label}, {"type", f.type}, {"required", f.required}};
        groups << QVariantMap{
            {"id", section.id}, {"title", section.title}, {"countText", count}, {"fields", fields}};
    }
    QVariantList attachments;
    // An attachment id without a Library item is passed over, so this list can be shorter than
    // attachmentIds.
    for (const QString& id : t->attachmentIds) {
        const LibraryItem* item = findItem(s.libraryItems(), id);
        if (!item) continue;
        attachments << QVariantMap{{"id", item->id},
                                   {"name", item->name},
                                   {"size", fileSize(item->size)},
                                   {"icon", fileIconName(fileIcon(item->name))}};
    }
    QVariantList jobs;
    for (const JobItem& job : using_)
        jobs << QVariantMap{
            {"id", job.id},
            {"title", job.title},
            {"due", job.dueDate ? dateLabel(job.dueDate->toQDateTime()) : QStringLiteral("No deadline")}};
    // Trimming only decides whether there is a description. Three spaces give the placeholder and
    // hasDescription false, while real text is shown with its own spacing and rawDescription stays
    // as stored.
    const QString description = t->description.trimmed();
    return {
        {"id", t->id},
        {"name", t->name},
        {"rawDescription", t->description},
        {"category", t->category},
        {"categoryLine", QStringLiteral("Reusable template · ") + t->category},
        {"description",
         description.isEmpty() ? QStringLiteral("No description has been added.") : t->description},
        {"hasDescription", !description.isEmpty()},
        {"sectionsLine", templateCounterText(t->sections)},
        {"sections", sections},
        {"fieldGroups", groups},
        {"usedIn", QStringLiteral("Used in ") + countLabel(using_.size(), QStringLiteral("job"))},
        {"reusableSections", countLabel(t->sections.size(), QStringLiteral("reusable section"))},
        {"updated", t->updatedAt ? QStringLiteral("Updated ") + updatedLabel(*t, {})
                                 : QStringLiteral("No recent changes")},
        {"lastUpdated", updatedLabel(*t, QStringLiteral("Not recorded"))},
        {"fieldCount", fieldCount},
        {"jobCount", QString::number(using_.size())},
        {"attachments", attachments},
        {"jobs", jobs},
        {"sectionsJson", QString::fromStdString(boost::json::serialize(json_write::recordList(t->sections)))},
    };
}

// ---- Directory ----------------------------------------------------------------------------------

void TemplatesScreenState::selectTemplate(const QString& id) {
    selectedId_ = id;
    inspectorTab_ = 0;
    relist();
}

// Names are kept exactly as the heading spells them, so "Safety" and "safety" collapse separately.
void TemplatesScreenState::toggleCategory(const QString& name) {
    if (collapsed_.contains(name))
        collapsed_.remove(name);
    else
        collapsed_.insert(name);
    relist();
}

void TemplatesScreenState::toggleFavourite(const QString& id) {
    if (!state()) return;
    auto toggling = state()->jobsState().toggleTemplateFavourite(id);
    QCoro::connect(std::move(toggling), this, [] {});
}

void TemplatesScreenState::templateCreated(const QString& id) {
    if (id.isEmpty()) return;
    selectTemplate(id);
}

// A blank name returns false without a notice; only a name refused by addTemplateCategory gives
// one.
bool TemplatesScreenState::createCategory(const QString& name) {
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty() || !state()) return false;
    if (!state()->jobsState().addTemplateCategory(trimmed)) {
        emit notice(QStringLiteral("That category already exists."));
        return false;
    }
    // A collapsed name is remembered even after its heading has gone, so it is dropped here or the
    // new category could appear closed.
    collapsed_.remove(trimmed);
    relist();
    return true;
}

// ---- Inspector actions --------------------------------------------------------------------------

void TemplatesScreenState::duplicate(const QString& id) {
    if (!state()) return;
    const JobTemplate* t = findTemplate(state()->templates(), id);
    if (!t) return;
    JobTemplate copy;
    copy.id = makeId(u"template");
    copy.name = t->name + QStringLiteral(" copy");
    copy.description = t->description;
    copy.category = t->category;
    // Sections are cloned so the two templates share no section or field ids; the attachment ids
    // are carried over, so both refer to the same Library items.
    copy.sections = cloneTemplateSections(t->sections);
    copy.attachmentIds = QList<QString>(t->attachmentIds.cbegin(), t->attachmentIds.cend());
    copy.updatedAt = RecordTime::now();
    // The selection stays on the template that was copied.
    if (!selectedId_ || *selectedId_ != id) selectedId_ = selectedId();
    // The selection is settled before this save: an unset or unmatched selectedId_ means "the
    // first template", and the copy may change which one is first. If another template was on
    // show, that one stays selected.
    state()->jobsState().saveTemplate(copy);
}

QString TemplatesScreenState::deleteQuestion(const QString& id) const {
    if (!state()) return {};
    const JobTemplate* t = findTemplate(state()->templates(), id);
    if (!t) return {};
    return templateDeleteQuestion(t->name, jobsUsingTemplate(state()->jobs(), id).size());
}

void TemplatesScreenState::remove(const QString& id) {
    if (!state()) return;
    QPointer<TemplatesScreenState> self(this);
    auto deleting = state()->recordRecovery().deleteTemplateWithRecovery(id);
    // The lambda captures nothing and takes its values as parameters, because parameters are moved
    // into the coroutine's frame, while captures would die with the temporary lambda at the first
    // suspension.
    QCoro::connect(
        [](QCoro::Task<void> deleting, QPointer<TemplatesScreenState> self) -> QCoro::Task<void> {
            try {
                co_await std::move(deleting);
            } catch (const std::exception& error) {
                // The page may have been destroyed during the wait, which leaves self null; the
                // delete itself does not depend on the page.
                if (self)
                    emit self->notice(QStringLiteral("Template was not deleted: ") +
                                      workspacescreens::friendlyError(error));
            }
        }(std::move(deleting), self),
        this, [] {});
}

// One attach run at a time. The task starts at once and sets adding_ before it first waits, so a
// second call made while the dialog is open returns here.
void TemplatesScreenState::addAttachments(const QString& id, QQuickItem* context) {
    if (adding_ || !state()) return;
    QCoro::connect(runAttach(id, QPointer<QQuickItem>(context)), this, [] {});
}

// Needs a non-null state on entry, which addAttachments checks. The arguments are taken by value
// because the coroutine outlives its caller, and self and s must be tested again after each wait.
QCoro::Task<void> TemplatesScreenState::runAttach(QString id, QPointer<QQuickItem> context) {
    QPointer<TemplatesScreenState> self(this);
    QPointer<PellivaneState> s = state();
    const JobTemplate* found = findTemplate(s->templates(), id);
    if (!found) co_return;
    // The name is copied now because found may no longer be valid after the first wait. The early
    // return above comes before adding_ is set, so it leaves no flag to clear.
    const QString name = found->name;
    adding_ = true;
    emit viewChanged();
    QStringList added;
    try {
        OpenFileDialog::Request request;
        request.title = QStringLiteral("Attach reference files");
        request.multiple = true;
        request.context = context;
        auto picking = OpenFileDialog::platform().open(request);
        const QStringList paths = co_await picking;
        for (const QString& path : paths) {
            // If the workspace closes between two imports, the loop stops and the files already
            // imported are left in added.
            if (!s) break;
            if (path.isEmpty()) continue;
            auto importing = s->importLibraryFile(path, pickedFileName(path));
            const LibraryItem item = co_await importing;
            added << item.id;
        }
        // Stored onto the newest copy of the template, so designer saves made while the
        // files were imported are kept.
        const JobTemplate* newest = s ? findTemplate(s->templates(), id) : nullptr;
        if (!added.isEmpty() && newest) {
            // Ids already attached are not repeated. If the template holds a and the imports
            // return a and b, it ends with a and b, while the notice counts both files.
            QList<QString> ids = newest->attachmentIds;
            for (const QString& a : added)
                if (!ids.contains(a)) ids << a;
            s->jobsState().saveTemplate(
                newest->copyWith({.attachmentIds = ids, .updatedAt = RecordTime::now()}));
            if (self) emit self->notice(templateAttachmentsAddedText(added.size(), name));
        } else if (!added.isEmpty() && self) {
            // Reached when files were imported but the template, or the whole workspace, went away
            // in the meantime; nothing is attached.
            emit self->notice(QStringLiteral("This template is no longer available."));
        }
    } catch (const std::exception& error) {
        if (self) emit self->notice(workspacescreens::friendlyError(error));
    }
    // Reached after success, a cancelled dialog and a caught error alike, so the page can attach
    // again.
    if (self) {
        self->adding_ = false;
        emit self->viewChanged();
    }
}

// Drops every occurrence of the item from this template only; the Library item itself is not
// touched. The template is saved with a new time even if the id was not attached.
void TemplatesScreenState::removeAttachment(const QString& id, const QString& itemId) {
    if (!state()) return;
    const JobTemplate* t = findTemplate(state()->templates(), id);
    if (!t) return;
    QList<QString> ids;
    for (const QString& a : t->attachmentIds)
        if (a != itemId) ids << a;
    state()->jobsState().saveTemplate(t->copyWith({.attachmentIds = ids, .updatedAt = RecordTime::now()}));
}

void TemplatesScreenState::openAttachment(const QString& itemId) {
    if (!state()) return;
    const LibraryItem* item = findItem(state()->libraryItems(), itemId);
    // Only the Library's own copy of the file is opened.
    const std::optional<QString> file = item ? state()->libraryState().managedFile(*item) : std::nullopt;
    // The record can outlast its file, so the disk is checked as well. A missing item, no managed
    // copy and a path that is not a regular file all give the same notice.
    if (!file || !QFileInfo(*file).isFile()) {
        emit notice(QStringLiteral("This attachment is no longer available."));
        return;
    }
    if (const std::optional<QString> failure = openLocalFile(*file)) emit notice(*failure);
}
