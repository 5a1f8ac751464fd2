/*
 * Holds a working copy of one job template, applies the form's edits to it and saves it through an
 * autosave helper. Fields can be nested under the answers of other fields, so they are addressed
 * by joined keys, and an edit walks its key down to the list that holds the field. Edits to
 * sections and fields end in touched(), which refreshes the row models, signals the change and
 * marks the template for saving. start() comes first, as it supplies the state and the content.
 * Closing waits for pending changes to be written and asks the user when that fails.
 */
#include "templates/template_editor_state.h"
#include "shell/kit/label_helpers.h"

#include "records/errors.h"
#include "records/json_read.h"
#include "records/record_ids.h"
#include "state/app_state.h"
#include "templates/template_rules.h"

#include <boost/json.hpp>

#include <algorithm>

namespace {

// The names in these three lists stand in the same order as the values given by refreshRows,
// fieldRowsFor and branchRowsFor, so a new role has to be added at the same place on both sides.
const QList<QByteArray> kSectionRoles = {"title",     "numbered",  "position",
                                         "canDelete", "canMoveUp", "canMoveDown"};
const QList<QByteArray> kFieldRoles = {"fieldKey",     "label",       "type",        "typeIndex",
                                       "required",     "optionsText", "headings",    "rowCount",
                                       "canAddColumn", "canAddRow",   "canRemoveRow"};
const QList<QByteArray> kBranchRoles = {"answer", "listKey", "countText"};

// Writing | for the separator, s1|f1 is a field of section s1, s1|f1|Yes is the list of follow-ups
// under its answer Yes, and s1|f1|Yes|f2 is a field in that list. A part must not contain the
// separator, or it would be split in two.
QString joinKey(const QString& a, const QString& b) { return a + kTemplateKeySeparator + b; }

const JobTemplateSection* sectionById(const QList<JobTemplateSection>& sections, const QString& id) {
    for (const JobTemplateSection& s : sections)
        if (s.id == id) return &s;
    return nullptr;
}

// Applies `edit` to the list that holds the field named by path[at...], with its index.
bool editInList(QList<JobTemplateField>& list, const QStringList& path, qsizetype at,
                const std::function<void(QList<JobTemplateField>&, qsizetype)>& edit) {
    // From `at` on, the path alternates between field id and answer and has to end on a field id.
    // An id or answer that is not found gives false, and `edit` is not called.
    for (qsizetype i = 0; i < list.size(); ++i) {
        if (list[i].id != path[at]) continue;
        if (at == path.size() - 1) {
            // The edit may remove the entry, so the loop ends here and does not use the index
            // again.
            edit(list, i);
            return true;
        }
        // A path that stops at an answer names a list, not a field, so there is nothing to edit.
        if (at + 2 >= path.size()) return false;
        // The walk goes on in a copy of the field, whose follow-up lists can be changed freely.
        JobTemplateField field = list[i];
        for (auto& [answer, children] : field.followUps) {
            if (answer != path[at + 1]) continue;
            if (!editInList(children, path, at + 2, edit)) return false;
            // Puts the changed copy back. Without this, an edit further down would be lost on
            // return; each level does the same on the way up.
            list[i] = field;
            return true;
        }
        return false;
    }
    return false;
}

const QList<JobTemplateField>* findList(const QList<JobTemplateField>& list, const QStringList& path,
                                        qsizetype at) {
    // path[at] is a field id, path[at + 1] an answer; the list under it is the target when
    // nothing follows.
    for (const JobTemplateField& field : list) {
        if (field.id != path[at]) continue;
        // The path ended on a field id, which names a field and not a list.
        if (at + 1 >= path.size()) return nullptr;
        for (const auto& [answer, children] : field.followUps) {
            if (answer != path[at + 1]) continue;
            // For s1|f1|Yes read from position 1, the answer is the last of three parts, so its
            // list is the result. A longer path goes on with the next field id.
            if (at + 2 == path.size()) return &children;
            return findList(children, path, at + 2);
        }
        return nullptr;
    }
    return nullptr;
}

// Follows the same path rules as editInList but copies nothing. The pointer leads into the given
// list and holds only until that list changes.
const JobTemplateField* findField(const QList<JobTemplateField>& list, const QStringList& path,
                                  qsizetype at) {
    for (const JobTemplateField& field : list) {
        if (field.id != path[at]) continue;
        if (at == path.size() - 1) return &field;
        if (at + 2 >= path.size()) return nullptr;
        for (const auto& [answer, children] : field.followUps)
            if (answer == path[at + 1]) return findField(children, path, at + 2);
        return nullptr;
    }
    return nullptr;
}

}  // namespace

TemplateEditorState::TemplateEditorState(QObject* parent)
    : QObject(parent),
      autosave_(new EditorAutosave([this] { return save(); }, this)),
      sectionRows_(kSectionRoles) {}

// Qt deletes the autosave, as a child object, only after this class's own members are gone, while
// its callback uses them. It is therefore disposed first.
TemplateEditorState::~TemplateEditorState() { autosave_->dispose(); }

// An empty or unknown id leaves `given` empty, and the editor starts on a new template.
void TemplateEditorState::start(PellivaneState* state, const QString& templateId) {
    std::optional<JobTemplate> given;
    if (state)
        for (const JobTemplate& t : state->templates())
            if (!templateId.isEmpty() && t.id == templateId) {
                given = t;
                break;
            }
    start(state, given);
}

void TemplateEditorState::start(PellivaneState* state, const std::optional<JobTemplate>& given) {
    state_ = state;
    given_ = given;
    if (given) {
        id_ = given->id;
        name_ = given->name;
        description_ = given->description;
        category_ = given->category;
        attachmentIds_ = QList<QString>(given->attachmentIds.cbegin(), given->attachmentIds.cend());
        sections_ = given->sections;
        // An existing template counts as saved from the start, so resultId gives its id even when
        // nothing is edited.
        lastSaved_ = given;
    } else {
        // The id is made once at the start, so repeated autosaves of a new template all write to
        // the same record.
        id_ = makeId(u"template");
        sections_ = {newTemplateFirstSection()};
    }
    // Category and starting choices are read from the state, so its changes are passed on for the
    // form to read them again.
    if (state_) connect(state_, &PellivaneState::changed, this, &TemplateEditorState::changed);
    refreshRows();
    emit changed();
    emit textsChanged();
}

QString TemplateEditorState::heading() const {
    return isNew() ? QStringLiteral("Create template") : QStringLiteral("Edit template");
}

QString TemplateEditorState::idleLabel() const {
    return isNew() ? QStringLiteral("New template") : QStringLiteral("Saved");
}

QStringList TemplateEditorState::categoryChoices() const {
    return state_ ? state_->templateCategories() : QStringList{QStringLiteral("General")};
}

void TemplateEditorState::setMode(const QString& mode) {
    if (mode_ == mode) return;
    // The mode is not part of the template, so changing it signals the form but does not ask for a
    // save.
    mode_ = mode;
    emit changed();
}

QString TemplateEditorState::counter() const { return templateCounterText(sections_); }

QVariantList TemplateEditorState::startChoices() const {
    QVariantList out;
    if (!isNew() || !state_) return out;
    for (const JobTemplate& t : state_->templates())
        out << QVariantMap{{QStringLiteral("id"), t.id}, {QStringLiteral("name"), t.name}};
    return out;
}

QString TemplateEditorState::sectionsJson() const {
    return QString::fromStdString(boost::json::serialize(json_write::recordList(sections_)));
}

QStringList TemplateEditorState::fieldTypes() const { return templateFieldTypes(); }

// Throws when the name is blank after trimming or there is no section, so a save in that condition
// fails before it reaches storage. The trimmed and tidied values go into the result only, and the
// form keeps the text as it was typed.
JobTemplate TemplateEditorState::buildTemplate() const {
    const QString name = name_.trimmed();
    if (name.isEmpty() || sections_.isEmpty())
        throw StateError(QStringLiteral("Enter a template name and add at least one section."));
    JobTemplate t;
    t.id = id_;
    t.name = name;
    t.description = description_.trimmed();
    t.category = category_;
    t.sections = cleanedTemplateSections(sections_);
    t.attachmentIds = attachmentIds_;
    t.updatedAt = RecordTime::now();
    return t;
}

QCoro::Task<void> TemplateEditorState::save() {
    // Built before the await, so edits made during the write do not slip into the record kept as
    // last saved.
    const JobTemplate built = buildTemplate();
    if (!state_) throw StateError(QStringLiteral("Storage is not ready. Keep this editor open and retry."));
    // The editor can be destroyed while the write is running; the guard keeps the last line from
    // touching it then.
    QPointer<TemplateEditorState> self(this);
    auto saving = state_->jobsState().saveTemplateAndWait(built);
    co_await saving;
    if (self) lastSaved_ = built;
}

// ---- The build form -------------------------------------------------------------------------

void TemplateEditorState::setName(const QString& text) {
    // Equal text returns early, so a form field that writes its own value back does not trigger a
    // save.
    if (name_ == text) return;
    name_ = text;
    emit textsChanged();
    autosave_->markChanged();
}

void TemplateEditorState::setDescription(const QString& text) {
    if (description_ == text) return;
    description_ = text;
    emit textsChanged();
    autosave_->markChanged();
}

void TemplateEditorState::setCategory(const QString& category) {
    // An empty choice is stored as General.
    category_ = category.isEmpty() ? QStringLiteral("General") : category;
    emit changed();
    autosave_->markChanged();
}

void TemplateEditorState::startFrom(const QString& templateId) {
    // Only a new template can take over another's content. Its own id is left alone, so the result
    // is saved as a separate template.
    if (!isNew() || !state_) return;
    for (const JobTemplate& t : state_->templates()) {
        if (t.id != templateId) continue;
        name_ = t.name + QStringLiteral(" copy");
        description_ = t.description;
        category_ = t.category;
        sections_ = cloneTemplateSections(t.sections);
        attachmentIds_ = QList<QString>(t.attachmentIds.cbegin(), t.attachmentIds.cend());
        emit textsChanged();
        emit reloaded();
        touched();
        return;
    }
}

// ---- Sections -------------------------------------------------------------------------------

void TemplateEditorState::addSection() {
    sections_.append(newTemplateSection());
    touched();
}

void TemplateEditorState::moveSection(const QString& sectionId, int delta) {
    for (qsizetype i = 0; i < sections_.size(); ++i) {
        if (sections_[i].id != sectionId) continue;
        // A move beyond either end is ignored and does not mark the template as changed. With
        // three sections, moving index 1 by 1 gives 2, while moving index 2 by 1 gives 3 and
        // stops.
        const qsizetype to = i + delta;
        if (to < 0 || to >= sections_.size()) return;
        sections_.move(i, to);
        touched();
        return;
    }
}

void TemplateEditorState::duplicateSection(const QString& sectionId) {
    for (qsizetype i = 0; i < sections_.size(); ++i) {
        if (sections_[i].id != sectionId) continue;
        // The copy goes directly after its original. Lookups take the first section with a
        // matching id, so cloneTemplateSections is relied on to give the copy a different one.
        sections_.insert(i + 1, cloneTemplateSections({sections_[i]}).first());
        touched();
        return;
    }
}

void TemplateEditorState::deleteSection(const QString& sectionId) {
    // The last section stays, as buildTemplate refuses a template without any.
    if (sections_.size() <= 1) return;
    sections_.removeIf([&](const JobTemplateSection& s) { return s.id == sectionId; });
    touched();
}

void TemplateEditorState::setSectionTitle(const QString& sectionId, const QString& title) {
    for (JobTemplateSection& s : sections_)
        if (s.id == sectionId) s.title = title;
    touched();
}

void TemplateEditorState::setSectionNumbered(const QString& sectionId, bool numbered) {
    for (JobTemplateSection& s : sections_)
        if (s.id == sectionId) s.numbered = numbered;
    touched();
}

void TemplateEditorState::addField(const QString& sectionId, const QString& type) {
    for (JobTemplateSection& s : sections_) {
        if (s.id != sectionId) continue;
        s.fields.append(newTemplateField(type, false));
        touched();
        return;
    }
}

// ---- Fields ---------------------------------------------------------------------------------

bool TemplateEditorState::editField(const QString& fieldKey, const FieldEdit& edit) {
    // The first part names the section and the rest is walked by editInList. A key with one part
    // names a section alone and is refused.
    const QStringList path = fieldKey.split(kTemplateKeySeparator);
    if (path.size() < 2) return false;
    for (JobTemplateSection& s : sections_)
        if (s.id == path[0]) return editInList(s.fields, path, 1, edit);
    return false;
}

void TemplateEditorState::changeField(const QString& fieldKey,
                                      const std::function<void(JobTemplateField&)>& change) {
    // A key that no longer leads to a field changes nothing and causes no save. Once the field is
    // found, touched() runs even if `change` decides to leave it as it was.
    if (editField(fieldKey, [&](QList<JobTemplateField>& list, qsizetype i) { change(list[i]); })) touched();
}

// Returns a copy, so the caller can keep it across later edits, unlike the pointer from listAt.
std::optional<JobTemplateField> TemplateEditorState::fieldAt(const QString& fieldKey) const {
    const QStringList path = fieldKey.split(kTemplateKeySeparator);
    if (path.size() < 2) return std::nullopt;
    const JobTemplateSection* s = sectionById(sections_, path[0]);
    if (!s) return std::nullopt;
    const JobTemplateField* f = findField(s->fields, path, 1);
    return f ? std::optional<JobTemplateField>(*f) : std::nullopt;
}

const QList<JobTemplateField>* TemplateEditorState::listAt(const QString& listKey) const {
    const QStringList path = listKey.split(kTemplateKeySeparator);
    const JobTemplateSection* s = sectionById(sections_, path[0]);
    if (!s) return nullptr;
    // One part names the section's own fields. Two parts name a field, which is not a list, so
    // follow-up lists start at three parts.
    if (path.size() == 1) return &s->fields;
    if (path.size() < 3) return nullptr;
    return findList(s->fields, path, 1);
}

void TemplateEditorState::setFieldLabel(const QString& fieldKey, const QString& label) {
    changeField(fieldKey, [&](JobTemplateField& f) { f.label = label; });
}

void TemplateEditorState::setFieldType(const QString& fieldKey, const QString& type) {
    changeField(fieldKey, [&](JobTemplateField& f) { f = withTemplateFieldType(f, type); });
}

void TemplateEditorState::setFieldRequired(const QString& fieldKey, bool required) {
    changeField(fieldKey, [&](JobTemplateField& f) { f.required = required; });
}

void TemplateEditorState::setFieldOptions(const QString& fieldKey, const QString& text) {
    changeField(fieldKey, [&](JobTemplateField& f) { f = withTemplateOptionsText(f, text); });
}

void TemplateEditorState::removeField(const QString& fieldKey) {
    // The field's own id is the last part of its key. Removal is limited to the list that holds
    // the field, and its follow-ups go with it.
    const QString id = fieldKey.section(kTemplateKeySeparator, -1);
    if (editField(fieldKey, [&](QList<JobTemplateField>& list, qsizetype) {
            list.removeIf([&](const JobTemplateField& f) { return f.id == id; });
        }))
        touched();
}

void TemplateEditorState::addFollowUp(const QString& fieldKey, const QString& answer, const QString& type) {
    changeField(fieldKey, [&](JobTemplateField& f) {
        for (auto& [key, list] : f.followUps) {
            if (key != answer) continue;
            list.append(newTemplateField(type, true));
            // Leaves only the lambda, so changeField still refreshes and marks the change.
            return;
        }
        // The first follow-up of an answer creates the entry for it; later ones are added to that
        // entry.
        f.followUps.append({answer, {newTemplateField(type, true)}});
    });
}

void TemplateEditorState::setTableHeading(const QString& fieldKey, int position, const QString& text) {
    changeField(fieldKey, [&](JobTemplateField& f) {
        // Positions count in the list from templateTableHeadings, which is also what the rows
        // show. The full list is stored back, not just the changed heading.
        QStringList headings = templateTableHeadings(f);
        if (position < 0 || position >= headings.size()) return;
        headings[position] = text;
        f.columns = headings;
    });
}

void TemplateEditorState::removeTableHeading(const QString& fieldKey, int position) {
    changeField(fieldKey, [&](JobTemplateField& f) {
        QStringList headings = templateTableHeadings(f);
        // A table keeps at least one column, and a position outside the list is ignored.
        if (headings.size() <= 1 || position < 0 || position >= headings.size()) return;
        headings.removeAt(position);
        f.columns = headings;
    });
}

void TemplateEditorState::addTableColumn(const QString& fieldKey) {
    changeField(fieldKey, [&](JobTemplateField& f) {
        QStringList headings = templateTableHeadings(f);
        if (headings.size() >= kTemplateTableMaxColumns) return;
        // The new heading is numbered after the columns already there, so a table with three gets
        // Column 4. At the maximum nothing is added.
        headings << QStringLiteral("Column ") + QString::number(headings.size() + 1);
        f.columns = headings;
    });
}

void TemplateEditorState::addTableRow(const QString& fieldKey) {
    changeField(fieldKey, [&](JobTemplateField& f) {
        // Stops at the same limit that the row's canAddRow flag is computed from.
        if (f.rowCount < kTemplateTableMaxRows) ++f.rowCount;
    });
}

void TemplateEditorState::removeTableRow(const QString& fieldKey) {
    changeField(fieldKey, [&](JobTemplateField& f) {
        // The last row stays, which matches the canRemoveRow flag.
        if (f.rowCount > 1) --f.rowCount;
    });
}

// ---- Rows -----------------------------------------------------------------------------------

RowModel* TemplateEditorState::fieldRows(const QString& listKey) {
    // The reference is to the slot in the map, so the new model is stored by assigning to it.
    // Later calls with the key get the same model, which refreshRows keeps up to date.
    RowModel*& model = fieldModels_[listKey];
    if (!model) {
        model = new RowModel(kFieldRoles, this);
        model->setRows(fieldRowsFor(listKey));
    }
    return model;
}

RowModel* TemplateEditorState::branchRows(const QString& fieldKey) {
    // Kept per field key in the same way as fieldRows keeps its models per list key.
    RowModel*& model = branchModels_[fieldKey];
    if (!model) {
        model = new RowModel(kBranchRoles, this);
        model->setRows(branchRowsFor(fieldKey));
    }
    return model;
}

QList<RowModel::Row> TemplateEditorState::fieldRowsFor(const QString& listKey) const {
    QList<RowModel::Row> rows;
    const QList<JobTemplateField>* list = listAt(listKey);
    // A key whose section, field or answer is gone gives no rows, so a model still held for it
    // becomes empty.
    if (!list) return rows;
    const QStringList types = templateFieldTypes();
    for (const JobTemplateField& f : *list) {
        const QStringList headings = templateTableHeadings(f);
        // The type index is -1 for a type that is not in the list. The last three flags use the
        // limits that the table methods enforce, so the form can disable a button whose click
        // would do nothing.
        rows << RowModel::Row{
            f.id,
            {joinKey(listKey, f.id), f.label, f.type, types.indexOf(f.type), f.required,
             f.options.join(QStringLiteral(", ")), headings, f.rowCount,
             headings.size() < kTemplateTableMaxColumns, f.rowCount<kTemplateTableMaxRows, f.rowCount> 1}};
    }
    return rows;
}

QList<RowModel::Row> TemplateEditorState::branchRowsFor(const QString& fieldKey) const {
    QList<RowModel::Row> rows;
    const std::optional<JobTemplateField> f = fieldAt(fieldKey);
    if (!f) return rows;
    for (const QString& answer : f->branchAnswers()) {
        // The second value is the key to pass to fieldRows for this answer's list: field s1|f1 and
        // answer Yes give s1|f1|Yes, with | for the separator.
        rows << RowModel::Row{
            answer,
            {answer, joinKey(fieldKey, answer),
             countLabel(f->followUpsFor(answer).size(), QStringLiteral("follow-up field"))}};
    }
    return rows;
}

void TemplateEditorState::refreshRows() {
    QList<RowModel::Row> rows;
    const auto n = sections_.size();
    for (qsizetype i = 0; i < n; ++i) {
        const JobTemplateSection& s = sections_[i];
        // The flags follow from count and position. With three sections, the first can be deleted
        // and moved down but not up; a single section can do none of these.
        rows << RowModel::Row{s.id, {s.title, s.numbered, static_cast<int>(i), n > 1, i > 0, i < n - 1}};
    }
    sectionRows_.setRows(std::move(rows));
    // Models already handed out are refilled rather than replaced, so views bound to them stay
    // connected.
    for (auto it = fieldModels_.begin(); it != fieldModels_.end(); ++it)
        it.value()->setRows(fieldRowsFor(it.key()));
    for (auto it = branchModels_.begin(); it != branchModels_.end(); ++it)
        it.value()->setRows(branchRowsFor(it.key()));
}

void TemplateEditorState::touched() {
    // The rows are refreshed before the signal, so whoever handles changed() already reads the new
    // ones.
    refreshRows();
    emit changed();
    autosave_->markChanged();
}

// ---- Saving and closing ---------------------------------------------------------------------

void TemplateEditorState::saveNow() {
    QCoro::connect(autosave_->flush(), this, [](bool) {});
}

void TemplateEditorState::requestClose() {
    QCoro::connect(runClose(), this, [] {});
}

void TemplateEditorState::done() {
    // A new template nobody has touched has no pending change to flush. Marking it makes this way
    // of closing try to save it, while requestClose alone does not.
    if (isNew() && !autosave_->everSaved() && !autosave_->hasUnsavedChanges() && !lastSaved_)
        autosave_->markChanged();
    requestClose();
}

QCoro::Task<void> TemplateEditorState::runClose() {
    // A second request while the first is waiting is ignored, as is one after finish().
    if (closing_ || finished_) co_return;
    closing_ = true;
    emit changed();
    QPointer<TemplateEditorState> self(this);
    auto flushing = autosave_->flush();
    const bool saved = co_await flushing;
    if (!self) co_return;
    bool allow = saved;
    if (!saved) {
        // Set before the question is raised, since a handler may answer at once. The local copy
        // keeps the shared result alive after answerLeave has cleared the member.
        leaveAnswer_ = std::make_shared<PendingResult<bool>>();
        auto answer = leaveAnswer_;
        emit leaveQuestion();
        allow = co_await awaitResult(answer);
        if (!self) co_return;
    }
    // Reset even when the user chooses to stay, so that closing can be requested again.
    closing_ = false;
    emit changed();
    if (allow) emit closeAllowed();
}

void TemplateEditorState::answerLeave(bool closeAnyway) {
    // Takes the pending result out before answering it, so it is answered at most once and a call
    // with no open question does nothing.
    if (auto answer = std::exchange(leaveAnswer_, nullptr)) answer->setValue(closeAnyway);
}

void TemplateEditorState::finish() {
    if (finished_) return;
    finished_ = true;
    // Releases a runClose that is still waiting for an answer; false keeps it from signalling
    // closeAllowed.
    answerLeave(false);
    QPointer<EditorAutosave> autosave(autosave_);
    // The autosave is disposed only after the last flush has ended, so changes still pending get
    // their attempt. The guard covers the case that it has been deleted by then.
    QCoro::connect(autosave_->flush(), this, [autosave](bool) {
        if (autosave) autosave->dispose();
    });
}

QString TemplateEditorState::resultId() const { return lastSaved_ ? lastSaved_->id : QString(); }
