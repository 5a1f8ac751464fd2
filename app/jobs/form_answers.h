#pragma once

// A job's form answers: how `JobItem.values` is keyed, which templates a job is filled from,
// how answers stored under older keys are carried over, which questions show for the current
// answers, the form's problems, how far it is filled, and the three-way merge that keeps
// answers written elsewhere while a form editor was open. Pure functions: none changes a job.
//
// Answers by question type: a checkbox holds a bool, a table a map from cell key to text
// (older data: a list of rows, each a list of cells), every other type a text. An answer of
// the wrong kind reads as unanswered.

#include "records/job_records.h"
#include "records/template_records.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <boost/json/object.hpp>
#include <boost/json/value.hpp>

#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

class PellivaneState;

// ---- Keys ----------------------------------------------------------------------------------

// template id ":" section id ":" field id; without a section: template id ":" field id.
// Follow-ups are keyed like the top-level questions of their section.
QString jobFieldKey(const JobTemplate& tpl, const JobTemplateField& field);
QString jobFieldKey(const JobTemplate& tpl, const JobTemplateField& field, const JobTemplateSection& section);
// The same key in the answer map's own encoding.
std::string jobFieldKeyUtf8(const JobTemplate& tpl, const JobTemplateSection& section,
                            const JobTemplateField& field);
// The stored answer of a question under its full key; null when there is none.
const boost::json::value* jobFieldValue(const boost::json::object& answers, const JobTemplate& tpl,
                                        const JobTemplateSection& section, const JobTemplateField& field);

// ---- Tables --------------------------------------------------------------------------------

// A table's headings: its columns, or "Item" and "Notes" when it has none. The form, the
// validation, the document and the preview all use these, so all agree on the column count.
QStringList tableHeadings(const JobTemplateField& field);
int tableColumnCount(const JobTemplateField& field);
// field id ":cell:" row ":" column, both from 0.
QString tableCellId(const JobTemplateField& field, qint64 row, int column);
// The text of one cell ("" when absent), from a cell map or an older list of rows.
QString tableCellValue(const JobTemplateField& field, const boost::json::value* answer, qint64 row,
                       int column);
// Every cell of the table, empty ones as "", so an older list of rows is rewritten whole.
boost::json::object tableAnswerMap(const JobTemplateField& field, const boost::json::value* answer);

// ---- Templates and legacy keys -------------------------------------------------------------

// The templates a job is filled from: its snapshots, or else the stored templates named by its
// templateIds in the stored list's order; each with stable ids.
QList<JobTemplate> jobTemplatesFor(const PellivaneState& state, const JobItem& job);
QList<JobTemplate> jobTemplatesFor(const QList<JobTemplate>& stored, const JobItem& job);
// Fills empty full keys from answers found under a question's two-part key, bare field id or
// label. An answer under a key that several questions share fills only the first of them
// still empty; an answer under a full key is never overwritten; legacy entries stay.
void migrateJobTemplateValues(boost::json::object& answers, const QList<JobTemplate>& templates);

// ---- Visibility, validation, progress ------------------------------------------------------

// The branch an answer selects: "Yes"/"No" for a checkbox with a bool, the answer's text for a
// dropdown with a text answer; none otherwise.
std::optional<QString> selectedTemplateBranch(const JobTemplateField& field,
                                              const boost::json::value* answer);
// The questions of a section shown for the answers, follow-ups of chosen branches included.
QList<JobTemplateField> visibleSectionFields(const JobTemplate& tpl, const JobTemplateSection& section,
                                             const boost::json::object& answers);

struct JobFormIssue {
    QString key;      // the question's full answer key
    QString message;  // the label as stored, then the problem
    bool operator==(const JobFormIssue&) const = default;
};
// The form's problems in form order; empty when the form is complete. Reads legacy keys.
QList<JobFormIssue> jobFormIssues(const QList<JobTemplate>& templates, const boost::json::object& answers);
// A whole percentage of the visible questions answered (0 without questions).
int jobTemplateProgress(const JobItem& job, const QList<JobTemplate>& templates);
// The same for a form editor's answers, already carried over from legacy keys.
int jobTemplateProgress(const boost::json::object& answers, const QList<JobTemplate>& templates);

// ---- Editors -------------------------------------------------------------------------------

// A deep copy that shares nothing with the given map.
boost::json::object copyEditorAnswers(const boost::json::object& answers);
// The form editor's three-way merge: `stored` as the workspace holds it now, `base` as the
// editor last saved or loaded it, `edited` as the editor holds it. Keys the editor did not
// touch keep the stored value, keys it deleted go, table cells merge one by one, a new empty
// text does not overwrite a stored value, and keys only `stored` has survive.
boost::json::object mergeEditorAnswers(const boost::json::object& stored, const boost::json::object& base,
                                       const boost::json::object& edited);
// The newest stored copy of a job among the personal jobs and every team's jobs (the latest
// updatedAt; on a tie the first found); none when no copy is left.
std::optional<JobItem> currentJobForEditor(const PellivaneState& state, const QString& id);

// ---- Value (price) -------------------------------------------------------------------------

// A value input read as a decimal number, surrounding blanks ignored; none when it is empty,
// not a number, or not finite.
std::optional<double> readJobPrice(const QString& text);
// How an editor shows a price: two decimal places, or empty without one.
QString jobPriceText(const std::optional<double>& price);
// An edited job's price from its value input: a number sets it, an emptied input removes it,
// and unreadable text leaves the job's price as it was.
void applyJobPriceInput(JobItem& job, const QString& text);

// ---- One form, evaluated as a whole ------------------------------------------------------

// The questions of a set of templates laid out once: every question with its full key, its
// follow-ups by branch, a table's cell keys, and the legacy keys that may hold its answer. A
// form editor builds it when it opens (its templates do not change while it is open) and
// evaluates the answers after each change in one walk; the free functions above build one
// per call.
class JobFormPlan {
public:
    // The templates as given (the callers pass them with stable ids).
    explicit JobFormPlan(QList<JobTemplate> templates);
    // The layout points into its own templates, which a copy would not share for certain.
    JobFormPlan(const JobFormPlan&) = delete;
    JobFormPlan& operator=(const JobFormPlan&) = delete;
    JobFormPlan(JobFormPlan&&) = default;
    JobFormPlan& operator=(JobFormPlan&&) = default;

    const QList<JobTemplate>& templates() const { return templates_; }

    // One question shown for the current answers.
    struct VisibleQuestion {
        int templateIndex = 0;
        int sectionIndex = 0;
        const JobTemplateField* field = nullptr;  // points into templates()
        QString key;                              // its full answer key
        int depth = 0;                            // 0 for a section's own question
    };
    // What an editor shows and checks after a change.
    struct Evaluation {
        QList<VisibleQuestion> visible;  // in form order
        QList<JobFormIssue> issues;      // in form order
        int progress = 0;                // whole percentage
        QString markdown;                // filled only when asked for
    };
    enum Part { Visible = 1, Issues = 2, Progress = 4, Markdown = 8, All = 15 };
    // The answers are read through legacy keys (the map itself is not changed) unless
    // `carryOver` is false: a form editor carries them over once when it opens, and then
    // checks exactly what it shows. `job` gives the description at the top of the Markdown.
    Evaluation evaluate(const boost::json::object& answers, int parts = All, const JobItem* job = nullptr,
                        bool carryOver = true) const;

    // Whether some answer sits under a legacy key while a question it would fill is empty.
    bool needsMigration(const boost::json::object& answers) const;
    // Carries legacy answers over in place (see migrateJobTemplateValues).
    void migrate(boost::json::object& answers) const;

    struct TextHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view s) const noexcept { return std::hash<std::string_view>{}(s); }
    };
    // One question of the layout.
    struct Node {
        int templateIndex = 0;
        int sectionIndex = 0;
        const JobTemplateField* field = nullptr;
        std::string key;
        QString qkey;
        int depth = 0;
        // The follow-ups of each branch answer that has some, in branch order, with the
        // answer in the answer map's encoding.
        struct Branch {
            QString answer;
            std::string answerUtf8;
            std::vector<int> followUps;
        };
        std::vector<Branch> branches;
        // A table's headings, its Markdown heading rows and empty row, and its cell keys,
        // row by row.
        QStringList headings;
        // The Markdown written for the question whatever its answer, in UTF-8: its label line,
        // and for a table its heading rows and its row of empty cells.
        std::string markdownLabel;
        std::string markdownHead;
        std::string markdownEmptyRow;
        // A table's cell keys begin with this (its field id and ":cell:"); it has `rows` rows.
        std::string cellPrefix;
        qint64 rows = 0;
    };

private:
    struct Walk;
    void addNode(int templateIndex, int sectionIndex, const JobTemplateField& field, int depth,
                 std::vector<int>& into);

    QList<JobTemplate> templates_;
    std::vector<Node> nodes_;
    // Per template, per section: the indices of the section's own questions.
    std::vector<std::vector<std::vector<int>>> sections_;
    // Fills legacy_ and legacyIndex_ the first time they are needed: most answer maps hold
    // full keys only. (The plan is used on one thread at a time.)
    void buildLegacyKeys() const;
    mutable bool legacyBuilt_ = false;
    // Legacy keys in the order first met, each with the nodes it may fill in that order.
    mutable std::vector<std::pair<std::string, std::vector<int>>> legacy_;
    // Each question's index by its full key.
    std::unordered_map<std::string, int, TextHash, std::equal_to<>> keyIndex_;
    // Where each legacy key sits in legacy_.
    mutable std::unordered_map<std::string, std::size_t, TextHash, std::equal_to<>> legacyIndex_;
};
