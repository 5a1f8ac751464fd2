#pragma once

// The live preview of a template: its sections with the questions visible for the answers
// typed into the preview. The answers live only here; nothing is stored or sent.

#include "records/models.h"
#include "shell/kit/row_model.h"

#include <QHash>
#include <QObject>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

class TemplateLivePreviewState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // The sections as their stored JSON list.
    Q_PROPERTY(QString sectionsJson READ sectionsJson WRITE setSectionsJson NOTIFY changed)
    Q_PROPERTY(RowModel* sections READ sections CONSTANT)
    Q_PROPERTY(bool empty READ empty NOTIFY changed)

public:
    explicit TemplateLivePreviewState(QObject* parent = nullptr);
    ~TemplateLivePreviewState() override;

    QString sectionsJson() const { return sectionsJson_; }
    void setSectionsJson(const QString& text);
    RowModel* sections() { return &sectionRows_; }
    bool empty() const { return sections_.isEmpty(); }

    // The questions shown in a section for the current answers: recordId "sectionId:fieldId",
    // the field's stored map, the input's answer key and the answer.
    Q_INVOKABLE RowModel* fieldRows(const QString& sectionId);
    // An input reported a new answer for the field `fieldId` of the section.
    Q_INVOKABLE void setAnswer(const QString& sectionId, const QString& fieldId, const QVariant& value);
    QVariant answer(const QString& sectionId, const QString& fieldId) const;

signals:
    void changed();

private:
    void refresh();
    QList<RowModel::Row> rowsFor(const JobTemplateSection& section) const;

    QString sectionsJson_;
    QList<JobTemplateSection> sections_;
    QVariantMap answers_;
    RowModel sectionRows_;
    QHash<QString, RowModel*> fieldModels_;
};
