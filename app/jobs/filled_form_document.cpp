#include "jobs/filled_form_document.h"

#include "jobs/form_answers.h"
#include "records/json_read.h"

namespace json = boost::json;

QString filledTemplateMarkdown(const JobItem& job, const QList<JobTemplate>& templates,
                               const json::object& answers) {
    QList<JobTemplate> stable;
    stable.reserve(templates.size());
    for (const JobTemplate& t : templates) stable.append(t.withStableIds());
    return JobFormPlan(std::move(stable)).evaluate(answers, JobFormPlan::Markdown, &job).markdown;
}

QString filledTemplateValueText(const JobTemplateField& field, const json::value* answer) {
    static const QString notCompleted = QStringLiteral("Not completed");
    if (field.type == u"checkbox") {
        // An answer of another kind than yes/no was never given through this form.
        if (!answer || !answer->is_bool()) return notCompleted;
        return answer->get_bool() ? QStringLiteral("Yes") : QStringLiteral("No");
    }
    if (!answer || !answer->is_string()) return notCompleted;
    const QString text = json_read::toQString(answer->get_string()).trimmed();
    return text.isEmpty() ? notCompleted : text;
}

QString markdownTableCell(const QString& text) {
    // One pass: long forms write hundreds of cells on every change.
    QString cell;
    cell.reserve(text.size() + 4);
    const QChar* c = text.constData();
    const QChar* end = c + text.size();
    for (; c != end; ++c) {
        switch (c->unicode()) {
            case u'|':
                cell += QStringLiteral("\\|");
                break;
            case u'\r':
                // A carriage return would end the table row as surely as a line feed.
                cell += u' ';
                if (c + 1 != end && c[1] == u'\n') ++c;
                break;
            case u'\n':
                cell += u' ';
                break;
            default:
                cell += *c;
        }
    }
    return cell.trimmed();
}
