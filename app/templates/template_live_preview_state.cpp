/*
 * Turns a JSON list of sections into row models for the view and filters each section's questions
 * by the answers typed so far. New JSON and each new answer both end in refresh(), which rebuilds
 * the section rows and the rows of each field model already asked for, then emits changed(). A
 * field model is made on the first request for its section id and reused afterwards.
 */
#include "templates/template_live_preview_state.h"

#include "records/json_read.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <boost/json.hpp>

namespace {

// Joining both ids keeps the answers of equal field ids in two sections apart.
QString answerKey(const QString& sectionId, const QString& fieldId) {
    return sectionId + QLatin1Char(':') + fieldId;
}

// The field as the question input reads it.
QVariantMap fieldMap(const JobTemplateField& field) {
    const std::string text = boost::json::serialize(field.toJson());
    return QJsonDocument::fromJson(QByteArray::fromStdString(text)).object().toVariantMap();
}

// A preview answer as the record helpers read answers.
boost::json::value answerJson(const QVariant& value) {
    // A question not answered yet arrives as an invalid QVariant and becomes JSON null.
    if (!value.isValid() || value.isNull()) return nullptr;
    if (value.typeId() == QMetaType::Bool) return value.toBool();
    if (value.typeId() == QMetaType::QString) return boost::json::string(value.toString().toStdString());
    // A table's cell map: not a branch answer.
    return boost::json::object{};
}

}  // namespace

TemplateLivePreviewState::TemplateLivePreviewState(QObject* parent)
    : QObject(parent), sectionRows_({"title", "noFields"}) {}

TemplateLivePreviewState::~TemplateLivePreviewState() = default;

void TemplateLivePreviewState::setSectionsJson(const QString& text) {
    if (sectionsJson_ == text) return;
    // The text is kept even when it fails to parse, so setting the same bad text again does no
    // work.
    sectionsJson_ = text;
    QList<JobTemplateSection> sections;
    try {
        const boost::json::value parsed = boost::json::parse(text.toStdString());
        if (parsed.is_array())
            for (const boost::json::value& v : parsed.as_array()) sections << JobTemplateSection::fromJson(v);
    } catch (const std::exception&) {
        // Drops the sections read before the failure, so a bad entry gives an empty preview and
        // not half a template.
        sections.clear();
    }
    // The answers stay untouched, so an answer shows again if its section and field ids are in the
    // new list.
    sections_ = std::move(sections);
    refresh();
}

RowModel* TemplateLivePreviewState::fieldRows(const QString& sectionId) {
    // This reference points into the hash, so nothing may insert into fieldModels_ before the
    // return.
    RowModel*& model = fieldModels_[sectionId];
    if (!model) {
        // The parent keeps ownership here; without one, QML could take over the returned object
        // and delete it.
        model = new RowModel({"field", "answerKey", "value"}, this);
        for (const JobTemplateSection& s : sections_)
            if (s.id == sectionId) model->setRows(rowsFor(s));
    }
    return model;
}

void TemplateLivePreviewState::setAnswer(const QString& sectionId, const QString& fieldId,
                                         const QVariant& value) {
    answers_.insert(answerKey(sectionId, fieldId), value);
    refresh();
}

QVariant TemplateLivePreviewState::answer(const QString& sectionId, const QString& fieldId) const {
    return answers_.value(answerKey(sectionId, fieldId));
}

QList<RowModel::Row> TemplateLivePreviewState::rowsFor(const JobTemplateSection& section) const {
    QList<RowModel::Row> rows;
    const auto answerOf = [&](const JobTemplateField& f) { return answerJson(answer(section.id, f.id)); };
    for (const JobTemplateField& f : visibleTemplateFields(section.fields, answerOf)) {
        rows << RowModel::Row{answerKey(section.id, f.id),
                              {fieldMap(f), QStringLiteral("preview:") + answerKey(section.id, f.id),
                               answer(section.id, f.id)}};
    }
    return rows;
}

void TemplateLivePreviewState::refresh() {
    QList<RowModel::Row> rows;
    for (qsizetype i = 0; i < sections_.size(); ++i) {
        const JobTemplateSection& s = sections_[i];
        // The number is the place among all sections, unnumbered ones included: with only the
        // second unnumbered, the titles begin "1. ", nothing and "3. ".
        rows << RowModel::Row{s.id,
                              {s.numbered ? QString::number(i + 1) + QStringLiteral(". ") + s.title : s.title,
                               s.fields.isEmpty()}};
    }
    sectionRows_.setRows(std::move(rows));
    for (auto it = fieldModels_.begin(); it != fieldModels_.end(); ++it) {
        QList<RowModel::Row> fieldRows;
        for (const JobTemplateSection& s : sections_)
            if (s.id == it.key()) fieldRows = rowsFor(s);
        // A section that is gone leaves its model empty but alive, since a view may still hold the
        // pointer.
        it.value()->setRows(std::move(fieldRows));
    }
    emit changed();
}
