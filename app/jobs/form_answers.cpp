#include "jobs/form_answers.h"

#include "jobs/filled_form_document.h"
#include "records/json_read.h"
#include "state/app_state.h"

#include <QLocale>

#include <boost/json.hpp>

#include <cmath>
#include <unordered_map>
#include <utility>

namespace json = boost::json;

namespace {

const QString kYes = QStringLiteral("Yes");
const QString kNo = QStringLiteral("No");

bool isAsciiSpace(unsigned char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// Whether UTF-8 text is empty once trimmed as QString trims (Unicode spaces included).
bool blankUtf8(std::string_view text) {
    for (unsigned char c : text) {
        if (isAsciiSpace(c)) continue;
        if (c < 0x80) return false;
        return json_read::toQString(text).trimmed().isEmpty();
    }
    return true;
}

// A text answer; none for a missing answer or one of another kind.
const json::string* textAnswer(const json::value* answer) {
    return answer && answer->is_string() ? &answer->get_string() : nullptr;
}

bool filledText(const json::value* answer) {
    const json::string* text = textAnswer(answer);
    return text && !blankUtf8(*text);
}

// A cell as text: text as it stands, a number or a yes/no in its text form, anything else "".
QString cellText(const json::value* cell) {
    if (!cell) return {};
    if (cell->is_string()) return json_read::toQString(cell->get_string());
    if (cell->is_number() || cell->is_bool()) return json_read::textFormOf(*cell);
    return {};
}

bool cellFilled(const json::value* cell) {
    if (!cell) return false;
    if (cell->is_string()) return !blankUtf8(cell->get_string());
    return cell->is_number() || cell->is_bool();
}

const json::value* cellOf(const json::value* answer, const std::string& cellKey, qint64 row, int column) {
    if (!answer) return nullptr;
    if (answer->is_object()) return answer->get_object().if_contains(cellKey);
    if (answer->is_array()) {
        const json::array& rows = answer->get_array();
        if (row < 0 || static_cast<std::size_t>(row) >= rows.size()) return nullptr;
        const json::value& cells = rows[static_cast<std::size_t>(row)];
        if (!cells.is_array() || column < 0 || static_cast<std::size_t>(column) >= cells.get_array().size())
            return nullptr;
        return &cells.get_array()[static_cast<std::size_t>(column)];
    }
    return nullptr;
}

std::string utf8(const QString& text) { return text.toStdString(); }

struct TextHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const noexcept { return std::hash<std::string_view>{}(s); }
};
using LegacyIndex = std::unordered_map<std::string, std::size_t, TextHash, std::equal_to<>>;

QString trimmedEnd(const QString& text) {
    qsizetype end = text.size();
    while (end > 0 && text.at(end - 1).isSpace()) --end;
    return text.left(end);
}

void appendMarkdownRow(QString& out, const QStringList& cells) {
    out += QStringLiteral("| ");
    out += cells.join(QStringLiteral(" | "));
    out += QStringLiteral(" |\n");
}

}  // namespace

// ---- Keys ----------------------------------------------------------------------------------

QString jobFieldKey(const JobTemplate& tpl, const JobTemplateField& field) {
    return tpl.id + u':' + field.id;
}

QString jobFieldKey(const JobTemplate& tpl, const JobTemplateField& field,
                    const JobTemplateSection& section) {
    return tpl.id + u':' + section.id + u':' + field.id;
}

std::string jobFieldKeyUtf8(const JobTemplate& tpl, const JobTemplateSection& section,
                            const JobTemplateField& field) {
    return utf8(jobFieldKey(tpl, field, section));
}

const json::value* jobFieldValue(const json::object& answers, const JobTemplate& tpl,
                                 const JobTemplateSection& section, const JobTemplateField& field) {
    return answers.if_contains(jobFieldKeyUtf8(tpl, section, field));
}

// ---- Tables --------------------------------------------------------------------------------

QStringList tableHeadings(const JobTemplateField& field) {
    if (field.columns.isEmpty()) return {QStringLiteral("Item"), QStringLiteral("Notes")};
    return field.columns;
}

int tableColumnCount(const JobTemplateField& field) {
    return field.columns.isEmpty() ? 2 : static_cast<int>(field.columns.size());
}

QString tableCellId(const JobTemplateField& field, qint64 row, int column) {
    return field.id + QStringLiteral(":cell:") + QString::number(row) + u':' + QString::number(column);
}

QString tableCellValue(const JobTemplateField& field, const json::value* answer, qint64 row, int column) {
    if (!answer) return {};
    return cellText(cellOf(answer, utf8(tableCellId(field, row, column)), row, column));
}

json::object tableAnswerMap(const JobTemplateField& field, const json::value* answer) {
    json::object map;
    const int columns = tableColumnCount(field);
    for (qint64 row = 0; row < field.rowCount; ++row)
        for (int column = 0; column < columns; ++column) {
            const std::string key = utf8(tableCellId(field, row, column));
            map[key] = json_read::toJsonString(cellText(cellOf(answer, key, row, column)));
        }
    return map;
}

// ---- Templates and legacy keys -------------------------------------------------------------

QList<JobTemplate> jobTemplatesFor(const QList<JobTemplate>& stored, const JobItem& job) {
    QList<JobTemplate> out;
    if (!job.templateSnapshots.isEmpty()) {
        for (const JobTemplate& snapshot : job.templateSnapshots) out.append(snapshot.withStableIds());
        return out;
    }
    for (const JobTemplate& t : stored)
        if (job.templateIds.contains(t.id)) out.append(t.withStableIds());
    return out;
}

QList<JobTemplate> jobTemplatesFor(const PellivaneState& state, const JobItem& job) {
    return jobTemplatesFor(state.templates(), job);
}

void migrateJobTemplateValues(json::object& answers, const QList<JobTemplate>& templates) {
    JobFormPlan(templates).migrate(answers);
}

// ---- Visibility, validation, progress ------------------------------------------------------

std::optional<QString> selectedTemplateBranch(const JobTemplateField& field, const json::value* answer) {
    if (!answer) return std::nullopt;
    if (field.type == u"checkbox") {
        if (answer->is_bool()) return answer->get_bool() ? kYes : kNo;
        return std::nullopt;
    }
    if (field.type == u"dropdown" && answer->is_string()) return json_read::toQString(answer->get_string());
    return std::nullopt;
}

QList<JobTemplateField> visibleSectionFields(const JobTemplate& tpl, const JobTemplateSection& section,
                                             const json::object& answers) {
    return visibleTemplateFields(section.fields, [&](const JobTemplateField& f) -> json::value {
        const json::value* answer = jobFieldValue(answers, tpl, section, f);
        // Only answers of the question's own kind choose a branch.
        if (!answer || !selectedTemplateBranch(f, answer)) return nullptr;
        return *answer;
    });
}

QList<JobFormIssue> jobFormIssues(const QList<JobTemplate>& templates, const json::object& answers) {
    return JobFormPlan(templates).evaluate(answers, JobFormPlan::Issues).issues;
}

int jobTemplateProgress(const json::object& answers, const QList<JobTemplate>& templates) {
    QList<JobTemplate> stable;
    for (const JobTemplate& t : templates) stable.append(t.withStableIds());
    return JobFormPlan(std::move(stable)).evaluate(answers, JobFormPlan::Progress).progress;
}

int jobTemplateProgress(const JobItem& job, const QList<JobTemplate>& templates) {
    return jobTemplateProgress(job.values, templates);
}

// ---- Editors -------------------------------------------------------------------------------

json::object copyEditorAnswers(const json::object& answers) {
    // boost::json values own their storage: a copy shares nothing.
    return json::object(answers);
}

json::object mergeEditorAnswers(const json::object& stored, const json::object& base,
                                const json::object& edited) {
    json::object result = copyEditorAnswers(stored);
    const auto encoded = [](const json::value* v) { return v ? json::serialize(*v) : std::string("null"); };
    const auto mergeKey = [&](std::string_view key) {
        const json::value* before = base.if_contains(key);
        const json::value* now = edited.if_contains(key);
        if (encoded(before) == encoded(now)) return;
        if (before && !now) {
            result.erase(key);
            return;
        }
        if (now->is_object()) {
            static const json::object empty;
            const json::value* storedValue = result.if_contains(key);
            const json::object& s =
                storedValue && storedValue->is_object() ? storedValue->get_object() : empty;
            const json::object& b = before && before->is_object() ? before->get_object() : empty;
            json::object merged = mergeEditorAnswers(s, b, now->get_object());
            result[key] = std::move(merged);
            return;
        }
        if (!before && now->is_string() && now->get_string().empty()) {
            const json::value* existing = result.if_contains(key);
            if (!existing || existing->is_null()) result[key] = "";
            return;
        }
        result[key] = *now;
    };
    for (const auto& entry : base) mergeKey(entry.key());
    for (const auto& entry : edited)
        if (!base.contains(entry.key())) mergeKey(entry.key());
    return result;
}

std::optional<JobItem> currentJobForEditor(const PellivaneState& state, const QString& id) {
    const JobItem* newest = nullptr;
    const auto stamp = [](const JobItem& j) {
        return j.updatedAt ? *j.updatedAt : RecordTime::fromMicrosecondsSinceEpoch(0, true);
    };
    const auto consider = [&](const JobItem& j) {
        if (j.id != id) return;
        if (!newest || stamp(j).isAfter(stamp(*newest))) newest = &j;
    };
    for (const JobItem& j : state.jobs()) consider(j);
    for (const TeamSpace& team : state.teams())
        for (const JobItem& j : team.jobs) consider(j);
    if (!newest) return std::nullopt;
    return *newest;
}

// ---- Value (price) -------------------------------------------------------------------------

std::optional<double> readJobPrice(const QString& text) {
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty()) return std::nullopt;
    // "12,5" is not twelve and a half, and must not read as 125 either.
    QLocale c = QLocale::c();
    c.setNumberOptions(QLocale::RejectGroupSeparator);
    bool ok = false;
    const double value = c.toDouble(trimmed, &ok);
    if (!ok || !std::isfinite(value)) return std::nullopt;
    return value;
}

QString jobPriceText(const std::optional<double>& price) {
    return price ? QString::number(*price, 'f', 2) : QString();
}

void applyJobPriceInput(JobItem& job, const QString& text) {
    if (text.trimmed().isEmpty()) {
        job.price.reset();
        return;
    }
    if (const auto price = readJobPrice(text)) job.price = *price;
}

// ---- JobFormPlan ---------------------------------------------------------------------------

JobFormPlan::JobFormPlan(QList<JobTemplate> templates) : templates_(std::move(templates)) {
    const QList<JobTemplate>& all = templates_;
    sections_.resize(static_cast<std::size_t>(all.size()));
    for (int ti = 0; ti < all.size(); ++ti) {
        const JobTemplate& t = all[ti];
        auto& sectionNodes = sections_[static_cast<std::size_t>(ti)];
        sectionNodes.resize(static_cast<std::size_t>(t.sections.size()));
        for (int si = 0; si < t.sections.size(); ++si)
            for (const JobTemplateField& f : t.sections[si].fields)
                addNode(ti, si, f, 0, sectionNodes[static_cast<std::size_t>(si)]);
    }
    // The legacy keys, walking every question (follow-ups included) in form order.
    LegacyIndex index;
    for (std::size_t i = 0; i < nodes_.size(); ++i) {
        const Node& n = nodes_[i];
        const JobTemplate& t = all[n.templateIndex];
        for (const QString& legacy : {jobFieldKey(t, *n.field), n.field->id, n.field->label}) {
            std::string key = utf8(legacy);
            if (key == n.key) continue;
            auto found = index.find(key);
            if (found == index.end()) {
                found = index.emplace(key, legacy_.size()).first;
                legacy_.emplace_back(std::move(key), std::vector<int>{});
            }
            legacy_[found->second].second.push_back(static_cast<int>(i));
        }
    }
}

void JobFormPlan::addNode(int templateIndex, int sectionIndex, const JobTemplateField& field, int depth,
                          std::vector<int>& into) {
    const JobTemplate& t = std::as_const(templates_)[templateIndex];
    const JobTemplateSection& s = t.sections[sectionIndex];
    const int at = static_cast<int>(nodes_.size());
    into.push_back(at);
    {
        Node n;
        n.templateIndex = templateIndex;
        n.sectionIndex = sectionIndex;
        n.field = &field;
        n.qkey = jobFieldKey(t, field, s);
        n.key = utf8(n.qkey);
        n.depth = depth;
        if (field.type == u"table") {
            n.headings = tableHeadings(field);
            const int columns = static_cast<int>(n.headings.size());
            for (qint64 row = 0; row < field.rowCount; ++row)
                for (int column = 0; column < columns; ++column)
                    n.cellKeys.push_back(utf8(tableCellId(field, row, column)));
        }
        nodes_.push_back(std::move(n));
    }
    for (const QString& answer : field.branchAnswers()) {
        for (const auto& [branch, followUps] : field.followUps) {
            if (branch != answer || followUps.isEmpty()) continue;
            std::vector<int> children;
            for (const JobTemplateField& f : followUps)
                addNode(templateIndex, sectionIndex, f, depth + 1, children);
            nodes_[static_cast<std::size_t>(at)].branches.emplace_back(answer, std::move(children));
            break;
        }
    }
}

bool JobFormPlan::needsMigration(const json::object& answers) const {
    if (legacy_.empty()) return false;
    for (const auto& [legacyKey, targets] : legacy_) {
        if (!answers.contains(legacyKey)) continue;
        for (int target : targets)
            if (!answers.contains(nodes_[static_cast<std::size_t>(target)].key)) return true;
    }
    return false;
}

void JobFormPlan::migrate(json::object& answers) const {
    for (const auto& [legacyKey, targets] : legacy_) {
        const json::value* value = answers.if_contains(legacyKey);
        if (!value) continue;
        for (int target : targets) {
            const std::string& key = nodes_[static_cast<std::size_t>(target)].key;
            if (answers.contains(key)) continue;
            json::value copy = *value;
            answers[key] = std::move(copy);
            break;
        }
    }
}

struct JobFormPlan::Walk {
    const JobFormPlan& plan;
    const json::object& answers;
    int parts;
    Evaluation& out;
    int visible = 0;
    int answered = 0;
    QString* chunk = nullptr;

    void visit(int index) {
        const Node& n = plan.nodes_[static_cast<std::size_t>(index)];
        const JobTemplateField& f = *n.field;
        const json::value* answer = answers.if_contains(n.key);
        const bool table = f.type == u"table";
        const bool checkbox = f.type == u"checkbox";

        if (parts & Visible) out.visible.append({n.templateIndex, n.sectionIndex, &f, n.qkey, n.depth});
        if (table && (parts & (Progress | Issues))) tableChecks(n, answer);
        if (!table && (parts & Progress)) {
            ++visible;
            if (checkbox ? answer != nullptr : filledText(answer)) ++answered;
        }
        if (!table && (parts & Issues)) {
            const bool given = !f.required || (checkbox ? answer && answer->is_bool() : filledText(answer));
            if (!given) {
                out.issues.append({n.qkey, f.label + QStringLiteral(": a response is required.")});
            } else if (f.type == u"dropdown" && filledText(answer) &&
                       !f.options.contains(json_read::toQString(answer->get_string()))) {
                out.issues.append({n.qkey, f.label + QStringLiteral(": choose a valid option.")});
            }
        }
        if (chunk) markdown(n, answer);

        if (n.branches.empty()) return;
        const std::optional<QString> branch = selectedTemplateBranch(f, answer);
        if (!branch) return;
        for (const auto& [name, children] : n.branches) {
            if (name != *branch) continue;
            for (int child : children) visit(child);
            return;
        }
    }

    void tableChecks(const Node& n, const json::value* answer) {
        const auto columns = static_cast<std::size_t>(n.headings.size());
        bool anyFilledRow = false;
        bool partial = false;
        bool anyCell = false;
        for (std::size_t row = 0; columns > 0 && row * columns < n.cellKeys.size(); ++row) {
            bool rowFilled = false;
            bool rowHasEmpty = false;
            for (std::size_t column = 0; column < columns; ++column) {
                const bool filled = cellFilled(cellOf(answer, n.cellKeys[row * columns + column],
                                                      static_cast<qint64>(row), static_cast<int>(column)));
                rowFilled = rowFilled || filled;
                rowHasEmpty = rowHasEmpty || !filled;
            }
            anyFilledRow = anyFilledRow || rowFilled;
            partial = partial || (rowFilled && rowHasEmpty);
        }
        if (parts & Progress) {
            ++visible;
            // Any text in the answer counts, also in a cell outside the table's rows.
            if (answer && answer->is_object()) {
                for (const auto& cell : answer->get_object()) anyCell = anyCell || cellFilled(&cell.value());
            } else if (answer && answer->is_array()) {
                for (const auto& row : answer->get_array())
                    if (row.is_array())
                        for (const auto& cell : row.get_array()) anyCell = anyCell || cellFilled(&cell);
            }
            if (anyCell) ++answered;
        }
        if (parts & Issues) {
            const JobTemplateField& f = *n.field;
            if (f.required && !anyFilledRow)
                out.issues.append({n.qkey, f.label + QStringLiteral(": complete at least one table row.")});
            else if (partial)
                out.issues.append(
                    {n.qkey, f.label + QStringLiteral(": finish or clear partially completed rows.")});
        }
    }

    void markdown(const Node& n, const json::value* answer) {
        QString& md = *chunk;
        const JobTemplateField& f = *n.field;
        if (n.depth > 0) md += QStringLiteral("↳ ");
        md += QStringLiteral("**");
        md += f.label;
        md += QStringLiteral("**\n\n");
        if (f.type == u"table") {
            QStringList headings;
            for (const QString& h : n.headings) headings.append(markdownTableCell(h));
            appendMarkdownRow(md, headings);
            appendMarkdownRow(md, QStringList(headings.size(), QStringLiteral("---")));
            const auto columns = static_cast<std::size_t>(n.headings.size());
            bool any = false;
            for (std::size_t row = 0; columns > 0 && row * columns < n.cellKeys.size(); ++row) {
                QStringList cells;
                bool filled = false;
                for (std::size_t column = 0; column < columns; ++column) {
                    const QString text = cellText(cellOf(answer, n.cellKeys[row * columns + column],
                                                         static_cast<qint64>(row), static_cast<int>(column)));
                    filled = filled || !text.trimmed().isEmpty();
                    cells.append(markdownTableCell(text));
                }
                if (!filled) continue;
                any = true;
                appendMarkdownRow(md, cells);
            }
            if (!any) appendMarkdownRow(md, QStringList(headings.size(), QString()));
            md += u'\n';
        } else if (f.type == u"checkbox") {
            if (!answer || !answer->is_bool())
                md += QStringLiteral("☐ Yes    ☐ No");
            else if (answer->get_bool())
                md += QStringLiteral("☒ Yes    ☐ No");
            else
                md += QStringLiteral("☐ Yes    ☒ No");
            md += QStringLiteral("\n\n");
        } else {
            md += filledTemplateValueText(f, answer);
            md += QStringLiteral("\n\n");
        }
    }
};

JobFormPlan::Evaluation JobFormPlan::evaluate(const json::object& given, int parts,
                                              const JobItem* job) const {
    Evaluation out;
    std::optional<json::object> migrated;
    if (needsMigration(given)) {
        migrated.emplace(given);
        migrate(*migrated);
    }
    const json::object& answers = migrated ? *migrated : given;
    Walk walk{*this, answers, parts, out};
    const QList<JobTemplate>& all = templates_;
    QStringList chunks;
    QString chunk;
    for (std::size_t ti = 0; ti < sections_.size(); ++ti) {
        const JobTemplate& t = all[static_cast<qsizetype>(ti)];
        for (std::size_t si = 0; si < sections_[ti].size(); ++si) {
            if (parts & Markdown) {
                chunk.clear();
                walk.chunk = &chunk;
                if (chunks.isEmpty() && job && !job->description.trimmed().isEmpty())
                    chunk += job->description.trimmed() + QStringLiteral("\n\n");
                chunk += QStringLiteral("## ") + t.name + QStringLiteral("\n\n");
                if (!t.description.trimmed().isEmpty())
                    chunk += t.description.trimmed() + QStringLiteral("\n\n");
                chunk += QStringLiteral("### ") + t.sections[static_cast<qsizetype>(si)].title +
                         QStringLiteral("\n\n");
            }
            for (int index : sections_[ti][si]) walk.visit(index);
            if (parts & Markdown) chunks.append(trimmedEnd(chunk));
        }
    }
    if (parts & Progress)
        out.progress = walk.visible == 0 ? 0 : (walk.answered * 200 + walk.visible) / (walk.visible * 2);
    if (parts & Markdown) out.markdown = chunks.join(QStringLiteral("\n\f\n"));
    return out;
}
