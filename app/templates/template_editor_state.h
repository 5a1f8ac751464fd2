#pragma once

// The template designer's working copy and its logic: the name, description and category,
// the ordered sections, their fields and the follow-ups under each answer to any depth, the
// table layouts, "Start from existing", the autosave of the cleaned copy, and the closing
// steps with the unsaved-changes question.
//
// The views address a field by its key: the section id, then the field id, then for a
// follow-up the answer and the follow-up's id, and so on, joined by `kTemplateKeySeparator`.
// The list of a section's fields has the section id as its key; the list under an answer,
// the field's key, the separator and the answer. Each list reaches the view as a row model
// keyed by field id, so inputs keep their focus and text while the working copy changes.

#include "records/models.h"
#include "shell/kit/editor_autosave.h"
#include "shell/kit/row_model.h"
#include "core/serial_queue.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>
#include <optional>

class PellivaneState;

inline constexpr QChar kTemplateKeySeparator = QChar(0x1f);

class TemplateEditorState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool isNew READ isNew NOTIFY changed)
    Q_PROPERTY(QString heading READ heading NOTIFY changed)
    Q_PROPERTY(QString idleLabel READ idleLabel NOTIFY changed)
    Q_PROPERTY(QString templateId READ templateId NOTIFY changed)
    Q_PROPERTY(QString name READ name NOTIFY textsChanged)
    Q_PROPERTY(QString description READ description NOTIFY textsChanged)
    Q_PROPERTY(QString category READ category NOTIFY changed)
    Q_PROPERTY(QStringList categoryChoices READ categoryChoices NOTIFY changed)
    // The working category's place in the choices; -1 when it is not listed.
    Q_PROPERTY(int categoryIndex READ categoryIndex NOTIFY changed)
    Q_PROPERTY(QString mode READ mode WRITE setMode NOTIFY changed)
    Q_PROPERTY(QString counter READ counter NOTIFY changed)
    Q_PROPERTY(QVariantList startChoices READ startChoices NOTIFY changed)
    Q_PROPERTY(RowModel* sections READ sections CONSTANT)
    Q_PROPERTY(QString sectionsJson READ sectionsJson NOTIFY changed)
    Q_PROPERTY(EditorAutosave* autosave READ autosave CONSTANT)
    Q_PROPERTY(bool closing READ closing NOTIFY changed)
    Q_PROPERTY(QStringList fieldTypes READ fieldTypes CONSTANT)

public:
    explicit TemplateEditorState(QObject* parent = nullptr);
    ~TemplateEditorState() override;

    // Opens the working copy of the template `templateId`, or of a new template when the id
    // is empty or names no template. Call once, before the dialog shows.
    Q_INVOKABLE void start(PellivaneState* state, const QString& templateId);
    void start(PellivaneState* state, const std::optional<JobTemplate>& given);

    bool isNew() const { return !given_.has_value(); }
    QString heading() const;
    QString idleLabel() const;
    QString templateId() const { return id_; }
    QString name() const { return name_; }
    QString description() const { return description_; }
    QString category() const { return category_; }
    QStringList categoryChoices() const;
    int categoryIndex() const { return static_cast<int>(categoryChoices().indexOf(category_)); }
    QString mode() const { return mode_; }
    void setMode(const QString& mode);
    QString counter() const;
    QVariantList startChoices() const;
    RowModel* sections() { return &sectionRows_; }
    QString sectionsJson() const;
    EditorAutosave* autosave() const { return autosave_; }
    bool closing() const { return closing_; }
    QStringList fieldTypes() const;

    // The working sections as they are (not cleaned), and what the dialog returns.
    const QList<JobTemplateSection>& workingSections() const { return sections_; }
    const std::optional<JobTemplate>& lastSaved() const { return lastSaved_; }
    // The template the save action would store now (throws its refusal).
    JobTemplate buildTemplate() const;

    // ---- The build form ------------------------------------------------------------------
    Q_INVOKABLE void setName(const QString& text);
    Q_INVOKABLE void setDescription(const QString& text);
    // An empty choice counts as "General".
    Q_INVOKABLE void setCategory(const QString& category);
    Q_INVOKABLE void startFrom(const QString& templateId);

    // ---- Sections --------------------------------------------------------------------------
    Q_INVOKABLE void addSection();
    Q_INVOKABLE void moveSection(const QString& sectionId, int delta);
    Q_INVOKABLE void duplicateSection(const QString& sectionId);
    Q_INVOKABLE void deleteSection(const QString& sectionId);
    Q_INVOKABLE void setSectionTitle(const QString& sectionId, const QString& title);
    Q_INVOKABLE void setSectionNumbered(const QString& sectionId, bool numbered);
    Q_INVOKABLE void addField(const QString& sectionId, const QString& type);

    // ---- Fields, by key ------------------------------------------------------------------
    // The rows of the field list with this key; the model lives as long as the editor.
    Q_INVOKABLE RowModel* fieldRows(const QString& listKey);
    // The follow-up groups of a field: one row per branch answer.
    Q_INVOKABLE RowModel* branchRows(const QString& fieldKey);
    Q_INVOKABLE void setFieldLabel(const QString& fieldKey, const QString& label);
    Q_INVOKABLE void setFieldType(const QString& fieldKey, const QString& type);
    Q_INVOKABLE void setFieldRequired(const QString& fieldKey, bool required);
    Q_INVOKABLE void setFieldOptions(const QString& fieldKey, const QString& text);
    Q_INVOKABLE void removeField(const QString& fieldKey);
    Q_INVOKABLE void addFollowUp(const QString& fieldKey, const QString& answer, const QString& type);
    Q_INVOKABLE void setTableHeading(const QString& fieldKey, int position, const QString& text);
    Q_INVOKABLE void removeTableHeading(const QString& fieldKey, int position);
    Q_INVOKABLE void addTableColumn(const QString& fieldKey);
    Q_INVOKABLE void addTableRow(const QString& fieldKey);
    Q_INVOKABLE void removeTableRow(const QString& fieldKey);
    // The field at a key, if any (for tests and the table editor).
    std::optional<JobTemplateField> fieldAt(const QString& fieldKey) const;

    // ---- Saving and closing --------------------------------------------------------------
    // Ctrl+S: saves now and leaves the dialog open.
    Q_INVOKABLE void saveNow();
    // Close, Escape, or any request to close: flushes, asks when something is unsaved, and
    // emits `closeAllowed` when the dialog may close.
    Q_INVOKABLE void requestClose();
    // Done: an untouched new template is first marked changed, so its save is tried.
    Q_INVOKABLE void done();
    // The answer to `leaveQuestion`: true for "Close anyway".
    Q_INVOKABLE void answerLeave(bool closeAnyway);
    // After the dialog has closed: one more flush, then the autosave ends.
    Q_INVOKABLE void finish();
    // The id of what the dialog returns: the last saved template, the given one when nothing
    // was saved, or empty for a new template never saved.
    Q_INVOKABLE QString resultId() const;

signals:
    void changed();
    // The name or description changed (the inputs hold what was typed already).
    void textsChanged();
    // The working copy was replaced as a whole ("Start from existing"): inputs take the texts.
    void reloaded();
    void leaveQuestion();
    void closeAllowed();

private:
    using FieldEdit = std::function<void(QList<JobTemplateField>& list, qsizetype index)>;
    bool editField(const QString& fieldKey, const FieldEdit& edit);
    void changeField(const QString& fieldKey, const std::function<void(JobTemplateField&)>& change);
    // The working copy changed: rows follow, the counter follows, the autosave counts it.
    void touched();
    void refreshRows();
    QList<RowModel::Row> fieldRowsFor(const QString& listKey) const;
    QList<RowModel::Row> branchRowsFor(const QString& fieldKey) const;
    const QList<JobTemplateField>* listAt(const QString& listKey) const;
    QCoro::Task<void> save();
    QCoro::Task<void> runClose();

    QPointer<PellivaneState> state_;
    std::optional<JobTemplate> given_;
    QString id_;
    QString name_;
    QString description_;
    QString category_ = QStringLiteral("General");
    QList<QString> attachmentIds_;
    QList<JobTemplateSection> sections_;
    QString mode_ = QStringLiteral("build");
    std::optional<JobTemplate> lastSaved_;
    bool closing_ = false;
    bool finished_ = false;
    std::shared_ptr<PendingResult<bool>> leaveAnswer_;
    EditorAutosave* autosave_;
    RowModel sectionRows_;
    QHash<QString, RowModel*> fieldModels_;
    QHash<QString, RowModel*> branchModels_;
};
