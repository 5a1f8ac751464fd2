/*
 * Lays a set of form templates out as a flat list of question nodes and walks it against a JSON
 * answer map, giving the visible questions, the problems, a percentage and Markdown. The plan's
 * constructor fills the nodes and the index by full key; evaluate copies and migrates the answers
 * when some sit under older keys, points each node at its answer, then visits each section's
 * questions and descends into chosen branches. The free functions for issues, progress and
 * migration build a temporary plan and delegate to it. Keys and cell ids are built by shared
 * helpers, so stored answers and lookups agree byte for byte. The remaining functions merge an
 * editor's changes into stored answers, find a job's newest copy and convert prices.
 */
#include "jobs/form_answers.h"

#include "jobs/filled_form_document.h"
#include "records/json_read.h"
#include "state/app_state.h"

#include <QLocale>

#include <boost/json.hpp>

#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <utility>

namespace json = boost::json;

namespace {

// The branch names a checkbox's bool stands for. Walk::visit compares them with the template's
// branch answers by exact text, so a changed spelling here would stop checkbox follow-ups from
// showing.
const QString kYes = QStringLiteral("Yes");
const QString kNo = QStringLiteral("No");

// Covers the space and the codes 9 to 13. The argument is unsigned so that UTF-8 bytes from 0x80
// up do not turn negative and fall into a wrong range.
bool isAsciiSpace(unsigned char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// Whether UTF-8 text is empty once trimmed as QString trims (Unicode spaces included).
bool blankUtf8(std::string_view text) {
    // Decoding is put off until a byte beyond ASCII turns up, so ordinary text is settled at its
    // first visible character without building a QString.
    for (unsigned char c : text) {
        if (isAsciiSpace(c)) continue;
        if (c < 0x80) return false;
        // Only ASCII blanks came before this byte, so the decoded text decides: a lone no-break
        // space trims away and is blank, while "é" stays.
        return json_read::toQString(text).trimmed().isEmpty();
    }
    return true;
}

// A text answer; none for a missing answer or one of another kind.
const json::string* textAnswer(const json::value* answer) {
    return answer && answer->is_string() ? &answer->get_string() : nullptr;
}

// Text made of blanks alone counts as unanswered, both for progress and for required questions.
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

// Keeps to the kinds cellText can show. A number or a bool is filled whatever its value, so 0 and
// false count; null, lists and maps do not.
bool cellFilled(const json::value* cell) {
    if (!cell) return false;
    if (cell->is_string()) return !blankUtf8(cell->get_string());
    return cell->is_number() || cell->is_bool();
}

// A map is searched by cellKey alone and a list by row and column alone, so a caller that knows
// the shape may leave the other argument empty. The result points into the answer and lives no
// longer than it does.
const json::value* cellOf(const json::value* answer, const std::string& cellKey, qint64 row, int column) {
    if (!answer) return nullptr;
    if (answer->is_object()) return answer->get_object().if_contains(cellKey);
    if (answer->is_array()) {
        const json::array& rows = answer->get_array();
        // The sign is tested before the cast, since a negative row would become a huge index. Rows
        // may also be shorter than the table is wide, so the column is checked against the row's
        // own length.
        if (row < 0 || static_cast<std::size_t>(row) >= rows.size()) return nullptr;
        const json::value& cells = rows[static_cast<std::size_t>(row)];
        if (!cells.is_array() || column < 0 || static_cast<std::size_t>(column) >= cells.get_array().size())
            return nullptr;
        return &cells.get_array()[static_cast<std::size_t>(column)];
    }
    return nullptr;
}

std::string utf8(const QString& text) { return text.toStdString(); }

// Drops the white space at the end of the chunk that starts at `start`, as QString trims it
// (an answer that ends in a Unicode space is decoded to check).
void trimChunkEnd(std::string& md, std::size_t start) {
    // Stopping at `start` keeps earlier chunks and the separator before this one intact, even when
    // the whole chunk is blank.
    while (md.size() > start) {
        const auto last = static_cast<unsigned char>(md.back());
        if (last < 0x80) {
            if (!isAsciiSpace(last)) return;
            md.pop_back();
            continue;
        }
        // Steps back over continuation bytes (10xxxxxx) to the byte that begins the last
        // character. For a no-break space, C2 A0, it moves from A0 to C2, and both bytes are
        // dropped together.
        std::size_t lead = md.size() - 1;
        while (lead > start && (static_cast<unsigned char>(md[lead]) & 0xC0) == 0x80) --lead;
        const QString character =
            QString::fromUtf8(md.data() + lead, static_cast<qsizetype>(md.size() - lead));
        if (character.isEmpty() || !character.at(0).isSpace()) return;
        md.resize(lead);
    }
}

}  // namespace

// ---- Keys ----------------------------------------------------------------------------------

QString jobFieldKey(const JobTemplate& tpl, const JobTemplateField& field) {
    // Without the section this key can match questions in several sections of one template, which
    // is why it serves only as a legacy key in buildLegacyKeys.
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

// Has to agree with the length of tableHeadings, since cell positions are worked out from either;
// the 2 matches the two default headings.
int tableColumnCount(const JobTemplateField& field) {
    return field.columns.isEmpty() ? 2 : static_cast<int>(field.columns.size());
}

// Row 2, column 0 of field "f1" gives "f1:cell:2:0". Walk::parseCellKey reads this form back, so
// the two must change together.
QString tableCellId(const JobTemplateField& field, qint64 row, int column) {
    return field.id + QStringLiteral(":cell:") + QString::number(row) + u':' + QString::number(column);
}

QString tableCellValue(const JobTemplateField& field, const json::value* answer, qint64 row, int column) {
    if (!answer) return {};
    return cellText(cellOf(answer, utf8(tableCellId(field, row, column)), row, column));
}

// Walks the template's rows and columns, not the answer's, so cells outside the table are left out
// of the result, and a row count of zero or less gives an empty map.
json::object tableAnswerMap(const JobTemplateField& field, const json::value* answer) {
    json::object map;
    const int columns = tableColumnCount(field);
    for (qint64 row = 0; row < field.rowCount; ++row)
        for (int column = 0; column < columns; ++column) {
            const std::string key = utf8(tableCellId(field, row, column));
            // Passing the value through cellText turns numbers and bools into text, so the new map
            // holds text in every cell.
            map[key] = json_read::toJsonString(cellText(cellOf(answer, key, row, column)));
        }
    return map;
}

// ---- Templates and legacy keys -------------------------------------------------------------

QList<JobTemplate> jobTemplatesFor(const QList<JobTemplate>& stored, const JobItem& job) {
    QList<JobTemplate> out;
    // Snapshots win outright: once a job has any, its templateIds and the stored list are not
    // consulted.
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

// The keys come from the templates as given, so they need the same stable ids that later lookups
// will use.
void migrateJobTemplateValues(json::object& answers, const QList<JobTemplate>& templates) {
    JobFormPlan(templates).migrate(answers);
}

// ---- Visibility, validation, progress ------------------------------------------------------

std::optional<QString> selectedTemplateBranch(const JobTemplateField& field, const json::value* answer) {
    // A checkbox holding text, or a dropdown holding a bool, selects nothing, so its follow-ups
    // stay hidden. Walk::visit applies the same rule on its own and must be kept in step.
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
    // The callback supplies one answer at a time; the null it returns for an unsuitable answer
    // stands for no choice.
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

// Ids are made stable before the plan is built, because the nodes' keys are fixed in its
// constructor.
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

// Compares base with edited key by key and applies only the differences to a copy of stored. With
// base {a:1}, edited {a:2} and stored {a:1, b:5}, the result is {a:2, b:5}. If both sides changed
// the same plain value, the editor's wins.
json::object mergeEditorAnswers(const json::object& stored, const json::object& base,
                                const json::object& edited) {
    json::object result = copyEditorAnswers(stored);
    // A missing key and a null value both encode as "null", so going from one to the other is no
    // change. Maps that differ only in key order do encode differently, but the merge below then
    // finds no changed entry in them.
    const auto encoded = [](const json::value* v) { return v ? json::serialize(*v) : std::string("null"); };
    const auto mergeKey = [&](std::string_view key) {
        const json::value* before = base.if_contains(key);
        const json::value* now = edited.if_contains(key);
        if (encoded(before) == encoded(now)) return;
        // Past this test `now` cannot be null: with both sides missing, the encodings were equal
        // and the function has already returned.
        if (before && !now) {
            result.erase(key);
            return;
        }
        // A map is merged entry by entry, so two people filling different cells of one table both
        // keep their work. A stored or base value of another kind counts as an empty map.
        if (now->is_object()) {
            static const json::object empty;
            const json::value* storedValue = result.if_contains(key);
            const json::object& s =
                storedValue && storedValue->is_object() ? storedValue->get_object() : empty;
            const json::object& b = before && before->is_object() ? before->get_object() : empty;
            // Built in full before the assignment, because `s` may refer to the very value in
            // `result` that is about to be replaced.
            json::object merged = mergeEditorAnswers(s, b, now->get_object());
            result[key] = std::move(merged);
            return;
        }
        // An editor may add blanks merely by showing a field. Such a new "" is written only where
        // the stored value is missing or null; clearing text that base held does not come here and
        // overwrites as usual.
        if (!before && now->is_string() && now->get_string().empty()) {
            const json::value* existing = result.if_contains(key);
            if (!existing || existing->is_null()) result[key] = "";
            return;
        }
        result[key] = *now;
    };
    // Keys of base come first, which catches deletions, then keys found only in edited, so none is
    // merged twice. Changes go to `result`, so neither loop is disturbed by an erase.
    for (const auto& entry : base) mergeKey(entry.key());
    for (const auto& entry : edited)
        if (!base.contains(entry.key())) mergeKey(entry.key());
    return result;
}

std::optional<JobItem> currentJobForEditor(const PellivaneState& state, const QString& id) {
    const JobItem* newest = nullptr;
    // A copy without a time counts as 1970, so it loses to one dated later but is still returned
    // when it is the only copy.
    const auto stamp = [](const JobItem& j) {
        return j.updatedAt ? *j.updatedAt : RecordTime::fromMicrosecondsSinceEpoch(0, true);
    };
    const auto consider = [&](const JobItem& j) {
        if (j.id != id) return;
        // The comparison is strict and personal jobs are considered before team jobs, so a team
        // copy must be newer, not merely as new, to win.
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
    // "inf" and "nan" can parse as doubles, so a successful conversion alone does not prove a
    // usable price.
    if (!ok || !std::isfinite(value)) return std::nullopt;
    return value;
}

// 12.5 shows as "12.50". The point is used whatever the user's locale, so readJobPrice can read
// the text back.
QString jobPriceText(const std::optional<double>& price) {
    return price ? QString::number(*price, 'f', 2) : QString();
}

void applyJobPriceInput(JobItem& job, const QString& text) {
    // Tested here because readJobPrice returns none both for empty and for unreadable text, and
    // only the first may remove the price.
    if (text.trimmed().isEmpty()) {
        job.price.reset();
        return;
    }
    if (const auto price = readJobPrice(text)) job.price = *price;
}

// ---- JobFormPlan ---------------------------------------------------------------------------

JobFormPlan::JobFormPlan(QList<JobTemplate> templates) : templates_(std::move(templates)) {
    // Read through a const reference so that the list does not detach; nodes keep pointers to the
    // fields inside it, and a detach would leave them pointing at other storage.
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
    // emplace leaves an existing entry alone, so when two questions have the same full key the
    // first in form order holds it.
    for (std::size_t i = 0; i < nodes_.size(); ++i) keyIndex_.emplace(nodes_[i].key, static_cast<int>(i));
}

void JobFormPlan::buildLegacyKeys() const {
    // A flag is needed because an empty legacy_ may also be the result of a finished build.
    if (legacyBuilt_) return;
    legacyBuilt_ = true;
    const QList<JobTemplate>& all = templates_;
    // The legacy keys, walking every question (follow-ups included) in form order.
    auto& index = legacyIndex_;
    for (std::size_t i = 0; i < nodes_.size(); ++i) {
        const Node& n = nodes_[i];
        const JobTemplate& t = all[n.templateIndex];
        // The order matters for precedence: for the first question, an answer under its two-part
        // key is tried before one under its bare id, and that before one under its label.
        for (const QString& legacy : {jobFieldKey(t, *n.field), n.field->id, n.field->label}) {
            std::string key = utf8(legacy);
            // A legacy key equal to the question's own full key carries nothing over.
            if (key == n.key) continue;
            auto found = index.find(key);
            // The index stores the position the new entry is about to take, so legacy_.size() must
            // be read before emplace_back. The key is copied into the index first and moved only
            // afterwards.
            if (found == index.end()) {
                found = index.emplace(key, legacy_.size()).first;
                legacy_.emplace_back(std::move(key), std::vector<int>{});
            }
            // Nodes are walked in ascending order, so each target list is too. If questions 2 and
            // 5 are both labelled "Notes", that key holds [2, 5] and migrate tries 2 first.
            legacy_[found->second].second.push_back(static_cast<int>(i));
        }
    }
}

// Adds the question and then, recursively, its follow-ups, so a parent's index is lower than those
// of its follow-ups. `into` receives the index: the section's list at the top, a branch's list
// below it.
void JobFormPlan::addNode(int templateIndex, int sectionIndex, const JobTemplateField& field, int depth,
                          std::vector<int>& into) {
    // as_const keeps operator[] from detaching the list, which would invalidate the field pointers
    // already stored in nodes.
    const JobTemplate& t = std::as_const(templates_)[templateIndex];
    const JobTemplateSection& s = t.sections[sectionIndex];
    // The position is kept rather than a reference, because the recursive calls grow nodes_ and
    // may move its elements.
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
        n.markdownLabel = utf8((depth > 0 ? QStringLiteral("↳ **") : QStringLiteral("**")) + field.label +
                               QStringLiteral("**\n\n"));
        if (field.type == u"table") {
            n.headings = tableHeadings(field);
            QStringList escaped;
            // Headings are escaped because a bare "|" in one would start an extra column.
            for (const QString& h : n.headings) escaped.append(markdownTableCell(h));
            const auto row = [](const QStringList& cells) {
                return QStringLiteral("| ") + cells.join(QStringLiteral(" | ")) + QStringLiteral(" |\n");
            };
            // For the default headings this gives "| Item | Notes |" and "| --- | --- |", each on
            // its own line.
            n.markdownHead = utf8(row(escaped) + row(QStringList(escaped.size(), QStringLiteral("---"))));
            n.markdownEmptyRow = utf8(row(QStringList(escaped.size(), QString())));
            n.cellPrefix = utf8(field.id + QStringLiteral(":cell:"));
            // A negative row count becomes 0; gatherCells casts this to an unsigned size, where a
            // negative number would ask for an enormous table.
            n.rows = std::max<qint64>(0, field.rowCount);
        }
        nodes_.push_back(std::move(n));
    }
    // The order of branchAnswers decides the order of the branches. The first non-empty follow-up
    // list for an answer is taken, and answers without follow-ups get no branch.
    for (const QString& answer : field.branchAnswers()) {
        for (const auto& [branch, followUps] : field.followUps) {
            if (branch != answer || followUps.isEmpty()) continue;
            std::vector<int> children;
            for (const JobTemplateField& f : followUps)
                addNode(templateIndex, sectionIndex, f, depth + 1, children);
            // The node is looked up again by position now that the recursion is over, and only
            // then is the finished child list attached.
            nodes_[static_cast<std::size_t>(at)].branches.push_back(
                {answer, utf8(answer), std::move(children)});
            break;
        }
    }
}

// A cheap test that lets evaluate skip copying the answer map. The legacy index is built only if
// some key is not a full key.
bool JobFormPlan::needsMigration(const json::object& answers) const {
    // Most maps hold full keys only, and then nothing can be carried over.
    bool onlyFullKeys = true;
    for (const auto& entry : answers)
        if (!keyIndex_.contains(std::string_view(entry.key()))) {
            onlyFullKeys = false;
            break;
        }
    if (onlyFullKeys) return false;
    buildLegacyKeys();
    if (legacy_.empty()) return false;
    // Walk the answers rather than the legacy keys: a form has several legacy keys per
    // question, and most answers sit under full keys.
    for (const auto& entry : answers) {
        const auto found = legacyIndex_.find(std::string_view(entry.key()));
        if (found == legacyIndex_.end()) continue;
        // One target without an entry is enough, since migrate would fill it. A full key that is
        // present counts as taken even when its value is blank.
        for (int target : legacy_[found->second].second)
            if (!answers.contains(nodes_[static_cast<std::size_t>(target)].key)) return true;
    }
    return false;
}

void JobFormPlan::migrate(json::object& answers) const {
    buildLegacyKeys();
    // Goes in legacy_ order, so a question filled through an earlier key already has its full key
    // when a later one is reached, and the later answer does not replace it.
    for (const auto& [legacyKey, targets] : legacy_) {
        const json::value* value = answers.if_contains(legacyKey);
        if (!value) continue;
        for (int target : targets) {
            const std::string& key = nodes_[static_cast<std::size_t>(target)].key;
            if (answers.contains(key)) continue;
            // Copied before answers[key] runs: inserting may move the map's storage and leave
            // `value` dangling.
            json::value copy = *value;
            answers[key] = std::move(copy);
            // One legacy answer fills one question; without this break a shared label would spread
            // the same text over all of them.
            break;
        }
    }
}

// The working state of a single evaluate call. It holds references and pointers into the plan, the
// answers and the result, so it must not outlive that call.
struct JobFormPlan::Walk {
    const JobFormPlan& plan;
    const json::object& answers;
    int parts;
    Evaluation& out;
    // Both counters are raised only when Progress is asked for; visible counts a table as one
    // question.
    int visible = 0;
    int answered = 0;
    std::string* md = nullptr;
    // Each question's answer, found in one pass over the answers.
    std::vector<const json::value*> byNode;
    // The current table's cells, row by row; reused from table to table.
    std::vector<const json::value*> cells;

    // Handles one question, then descends into the chosen branch. Follow-ups of other branches are
    // not reached from here, so they are neither counted, checked nor written.
    void visit(int index) {
        const Node& n = plan.nodes_[static_cast<std::size_t>(index)];
        const JobTemplateField& f = *n.field;
        const json::value* answer = byNode[static_cast<std::size_t>(index)];
        const bool table = f.type == u"table";
        const bool checkbox = f.type == u"checkbox";

        if (parts & Visible) out.visible.append({n.templateIndex, n.sectionIndex, &f, n.qkey, n.depth});
        // Must come before tableChecks and markdown, which both read `cells`. The buffer is
        // shared, so it has to be used before the next table is visited.
        if (table && (parts & (Progress | Issues | Markdown))) {
            gatherCells(n, answer);
            if (parts & (Progress | Issues)) tableChecks(n, answer);
        }
        if (!table && (parts & Progress)) {
            ++visible;
            // An unticked checkbox stores false, which is an answer, so it counts here just as a
            // ticked one does.
            if (checkbox ? answer != nullptr : filledText(answer)) ++answered;
        }
        if (!table && (parts & Issues)) {
            // An optional question passes at once. A required checkbox asks for a choice, not for
            // a tick: false satisfies it.
            const bool given = !f.required || (checkbox ? answer && answer->is_bool() : filledText(answer));
            if (!given) {
                // Applies to optional dropdowns too, so text that is no longer among the options
                // is reported, while a blank optional one passes.
                out.issues.append({n.qkey, f.label + QStringLiteral(": a response is required.")});
            } else if (f.type == u"dropdown" && filledText(answer) &&
                       !f.options.contains(json_read::toQString(answer->get_string()))) {
                out.issues.append({n.qkey, f.label + QStringLiteral(": choose a valid option.")});
            }
        }
        // Written before the follow-ups are visited, so a parent's text stands above theirs.
        if (md) markdown(n, answer);

        if (n.branches.empty() || !answer) return;
        for (const Node::Branch& b : n.branches) {
            bool chosen = false;
            // Dropdown text is compared as UTF-8 with the stored bytes, exactly and without
            // trimming, which avoids decoding the answer on every walk.
            if (checkbox)
                chosen = answer->is_bool() && b.answer == (answer->get_bool() ? kYes : kNo);
            else if (f.type == u"dropdown")
                chosen = answer->is_string() && std::string_view(answer->get_string()) == b.answerUtf8;
            if (!chosen) continue;
            for (int child : b.followUps) visit(child);
            return;
        }
    }

    // Each cell of the table's rows: from a cell map by its key, from an older list of rows
    // by its position.
    void gatherCells(const Node& n, const json::value* answer) {
        const auto columns = static_cast<std::size_t>(n.headings.size());
        // assign also clears pointers left from the previous table. Cells lie row by row: in a
        // table of 3 columns, row 2, column 1 is at 2 * 3 + 1 = 7.
        cells.assign(static_cast<std::size_t>(n.rows) * columns, nullptr);
        if (!answer) return;
        if (answer->is_object()) {
            // Walks the entries present and parses their keys, rather than building a key for each
            // cell. Entries outside the table are passed over.
            for (const auto& entry : answer->get_object()) {
                const auto [row, column] = parseCellKey(entry.key(), n.cellPrefix);
                if (row >= 0 && row < n.rows && column >= 0 && static_cast<std::size_t>(column) < columns)
                    cells[static_cast<std::size_t>(row) * columns + static_cast<std::size_t>(column)] =
                        &entry.value();
            }
        } else if (answer->is_array()) {
            // Turns the flat position back into row and column: with 3 columns, 7 gives row 2 and
            // column 1. The test on columns comes first and guards the division.
            for (std::size_t i = 0; columns > 0 && i < cells.size(); ++i)
                cells[i] =
                    cellOf(answer, {}, static_cast<qint64>(i / columns), static_cast<int>(i % columns));
        }
    }

    // The row and column of a cell key written as tableCellId writes it (prefix, row, ":",
    // column, both in plain decimal); (-1, -1) for any other key.
    static std::pair<qint64, qint64> parseCellKey(std::string_view key, std::string_view prefix) {
        // With the prefix "f1:cell:", the key "f1:cell:3:1" leaves "3:1" and gives (3, 1).
        constexpr std::pair<qint64, qint64> none{-1, -1};
        if (key.substr(0, prefix.size()) != prefix) return none;
        key.remove_prefix(prefix.size());
        const auto number = [&](std::string_view digits) -> qint64 {
            // Twelve digits stay far below the qint64 limit, so the sum cannot overflow. Leading
            // zeros are refused so that "03" cannot pass as a second key for row 3; a plain "0" is
            // allowed.
            if (digits.empty() || digits.size() > 12 || (digits.size() > 1 && digits[0] == '0')) return -1;
            qint64 value = 0;
            for (char c : digits) {
                if (c < '0' || c > '9') return -1;
                value = value * 10 + (c - '0');
            }
            return value;
        };
        const auto colon = key.find(':');
        if (colon == std::string_view::npos) return none;
        const qint64 row = number(key.substr(0, colon));
        // Everything after the first colon must be digits, so "3:1:2" fails on its second colon.
        const qint64 column = number(key.substr(colon + 1));
        if (row < 0 || column < 0) return none;
        return {row, column};
    }

    void tableChecks(const Node& n, const json::value* answer) {
        const auto columns = static_cast<std::size_t>(n.headings.size());
        bool anyFilledRow = false;
        bool partial = false;
        // A row is partial when it has both a filled and an empty cell. With two columns, "a" and
        // "" is partial, while two blanks are simply an unused row.
        for (std::size_t row = 0; columns > 0 && row * columns < cells.size(); ++row) {
            bool rowFilled = false;
            bool rowHasEmpty = false;
            for (std::size_t column = 0; column < columns; ++column) {
                const bool filled = cellFilled(cells[row * columns + column]);
                rowFilled = rowFilled || filled;
                rowHasEmpty = rowHasEmpty || !filled;
            }
            anyFilledRow = anyFilledRow || rowFilled;
            partial = partial || (rowFilled && rowHasEmpty);
        }
        if (parts & Progress) {
            ++visible;
            // Any text in the answer counts, also in a cell outside the table's rows.
            bool anyCell = false;
            // Reads the answer itself, not `cells`. A required table with text only outside its
            // rows can therefore count as answered and still be reported below as having no filled
            // row.
            if (answer && answer->is_object()) {
                for (const auto& cell : answer->get_object())
                    if ((anyCell = cellFilled(&cell.value()))) break;
            } else if (answer && answer->is_array()) {
                for (const auto& row : answer->get_array())
                    if (row.is_array())
                        for (const auto& cell : row.get_array()) anyCell = anyCell || cellFilled(&cell);
            }
            if (anyCell) ++answered;
        }
        if (parts & Issues) {
            const JobTemplateField& f = *n.field;
            // At most one problem per table. The row check applies to required tables only, the
            // partial-row check to optional ones as well.
            if (f.required && !anyFilledRow)
                out.issues.append({n.qkey, f.label + QStringLiteral(": complete at least one table row.")});
            else if (partial)
                out.issues.append(
                    {n.qkey, f.label + QStringLiteral(": finish or clear partially completed rows.")});
        }
    }

    void markdown(const Node& n, const json::value* answer) {
        std::string& out = *md;
        const JobTemplateField& f = *n.field;
        out += n.markdownLabel;
        if (f.type == u"table") {
            out += n.markdownHead;
            const auto columns = static_cast<std::size_t>(n.headings.size());
            bool any = false;
            for (std::size_t row = 0; columns > 0 && row * columns < cells.size(); ++row) {
                const auto first = cells.begin() + static_cast<std::ptrdiff_t>(row * columns);
                // Blank rows are left out of the document, so filled rows close up and may not
                // stand at their original positions.
                if (std::none_of(first, first + static_cast<std::ptrdiff_t>(columns), cellFilled)) continue;
                any = true;
                out += "| ";
                for (std::size_t column = 0; column < columns; ++column) {
                    if (column > 0) out += " | ";
                    appendCell(out, cells[row * columns + column]);
                }
                out += " |\n";
            }
            // Keeps a body row in the table when nothing is filled in.
            if (!any) out += n.markdownEmptyRow;
            out += '\n';
        } else if (f.type == u"checkbox") {
            // Anything but a bool shows both boxes empty, so an unanswered question can be told
            // from a "No".
            if (!answer || !answer->is_bool())
                out += "☐ Yes    ☐ No";
            else if (answer->get_bool())
                out += "☒ Yes    ☐ No";
            else
                out += "☐ Yes    ☒ No";
            out += "\n\n";
        } else {
            // A failed fast path has appended nothing, so the general path can write the value
            // without repeating any of it.
            if (!appendPlainTrimmed(out, textAnswer(answer), false))
                out += utf8(filledTemplateValueText(f, answer));
            out += "\n\n";
        }
    }

    // Appends trimmed text as it stands, a table cell escaped on the way; false when it needs
    // the general path: absent, blank, or starting or ending beyond ASCII, where a Unicode
    // space may need trimming. The bytes escaped never occur inside a multi-byte character.
    static bool appendPlainTrimmed(std::string& out, const json::string* text, bool cell) {
        if (!text) return false;
        const char* begin = text->data();
        const char* end = begin + text->size();
        while (begin != end && isAsciiSpace(static_cast<unsigned char>(*begin))) ++begin;
        while (end != begin && isAsciiSpace(static_cast<unsigned char>(end[-1]))) --end;
        // Tested after the ASCII trim and before the first append, so a false result leaves `out`
        // untouched.
        if (begin == end || static_cast<unsigned char>(*begin) >= 0x80 ||
            static_cast<unsigned char>(end[-1]) >= 0x80)
            return false;
        if (!cell) {
            out.append(begin, end);
            return true;
        }
        // Copies whole runs between special characters; `from` marks where the pending run begins.
        // "a|b" becomes "a\|b".
        const char* from = begin;
        for (const char* c = begin; c != end; ++c) {
            if (*c != '|' && *c != '\n' && *c != '\r') continue;
            out.append(from, c);
            if (*c == '|') {
                out += "\\|";
            } else {
                out += ' ';
                // A CR and LF pair is skipped as one, so a line break of either style leaves a
                // single space and keeps the row on one line.
                if (*c == '\r' && c + 1 != end && c[1] == '\n') ++c;
            }
            from = c + 1;
        }
        out.append(from, end);
        return true;
    }

    // Missing cells, numbers and bools take the general path, as does text the fast path turns
    // down.
    static void appendCell(std::string& out, const json::value* cell) {
        if (cell && cell->is_string() && appendPlainTrimmed(out, &cell->get_string(), true)) return;
        out += utf8(markdownTableCell(cellText(cell)));
    }
};

JobFormPlan::Evaluation JobFormPlan::evaluate(const json::object& given, int parts, const JobItem* job,
                                              bool carryOver) const {
    Evaluation out;
    std::optional<json::object> migrated;
    // Migration works on a copy, made only when something would be carried over; otherwise the
    // caller's map is read directly.
    if (carryOver && needsMigration(given)) {
        migrated.emplace(given);
        migrate(*migrated);
    }
    // byNode and `cells` point into this map, so it must stay alive and unchanged until the walk
    // ends.
    const json::object& answers = migrated ? *migrated : given;
    Walk walk{*this, answers, parts, out, 0, 0, nullptr, {}, {}};
    walk.byNode.assign(nodes_.size(), nullptr);
    // Entries whose key belongs to no question are skipped, and questions without an entry keep
    // the null set above.
    for (const auto& entry : answers) {
        const auto found = keyIndex_.find(std::string_view(entry.key()));
        if (found != keyIndex_.end()) walk.byNode[static_cast<std::size_t>(found->second)] = &entry.value();
    }
    if (parts & Visible) out.visible.reserve(static_cast<qsizetype>(nodes_.size()));
    std::string md;
    if (parts & Markdown) {
        md.reserve(nodes_.size() * 200 + 256);
        walk.md = &md;
    }
    const QList<JobTemplate>& all = templates_;
    bool firstChunk = true;
    for (std::size_t ti = 0; ti < sections_.size(); ++ti) {
        const JobTemplate& t = all[static_cast<qsizetype>(ti)];
        for (std::size_t si = 0; si < sections_[ti].size(); ++si) {
            std::size_t chunkStart = 0;
            if (parts & Markdown) {
                // A chunk is one section; the form feed separates it from the one before, so none
                // leads the text or ends it.
                if (!firstChunk) md += "\n\f\n";
                chunkStart = md.size();
                QString head;
                // The job's description stands once, above the first section, while the template's
                // name and description are repeated for each of its sections.
                if (firstChunk && job && !job->description.trimmed().isEmpty())
                    head += job->description.trimmed() + QStringLiteral("\n\n");
                head += QStringLiteral("## ") + t.name + QStringLiteral("\n\n");
                if (!t.description.trimmed().isEmpty())
                    head += t.description.trimmed() + QStringLiteral("\n\n");
                head += QStringLiteral("### ") + t.sections[static_cast<qsizetype>(si)].title +
                        QStringLiteral("\n\n");
                md += utf8(head);
            }
            firstChunk = false;
            for (int index : sections_[ti][si]) walk.visit(index);
            // Each question ends with a blank line, so the last one's is trimmed here, before the
            // next separator is added.
            if (parts & Markdown) trimChunkEnd(md, chunkStart);
        }
    }
    if (parts & Markdown) out.markdown = QString::fromUtf8(md.data(), static_cast<qsizetype>(md.size()));
    // Rounds to the nearest whole number in integers, halves upward: 2 of 3 gives (400 + 3) / 6 =
    // 67, and 1 of 8 gives (200 + 8) / 16 = 13. The test for 0 avoids dividing by zero when no
    // question shows.
    if (parts & Progress)
        out.progress = walk.visible == 0 ? 0 : (walk.answered * 200 + walk.visible) / (walk.visible * 2);
    return out;
}
