/*
 * Builds two HTML documents from a learning path, a guide and a workbook, and turns such HTML into
 * PDF bytes or a page count. The two HTML functions only join strings and walk the path's steps in
 * the same order, so step numbers in one match section numbers in the other. The PDF side takes
 * finished HTML: setUp fixes the page, layOut breaks the text into pages, and print writes them.
 * fixVariableParts runs last, on the complete bytes, to remove what differs between two runs on
 * the same input. Nothing is kept between calls.
 */
#include "training/training_documents.h"

#include <QBuffer>
#include <QFont>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>
#include <QRegularExpression>
#include <QAbstractTextDocumentLayout>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

namespace {

// Text from the path goes through here exactly once on its way into the HTML. Skipping it would
// let a "<" or "&" act as markup; doing it twice would print "&amp;" as visible text.
QString esc(const QString& text) { return text.toHtmlEscaped(); }

// Read with fromLatin1, so it has to stay plain ASCII. It is prepended to both documents and
// reaches the text engine through setHtml.
const char* kStyle =
    "<style>"
    "h1 { font-size: 20pt; color: #1f3a33; margin-bottom: 4px; }"
    "h2 { font-size: 14pt; color: #1f3a33; margin-top: 18px; margin-bottom: 6px; }"
    "h3 { font-size: 11pt; margin-top: 12px; margin-bottom: 4px; }"
    "p { font-size: 10pt; margin-top: 0px; margin-bottom: 8px; }"
    "li { font-size: 10pt; margin-bottom: 4px; }"
    "td { font-size: 10pt; }"
    ".muted { color: #55605c; }"
    ".note { font-size: 9pt; color: #55605c; }"
    "</style>";

// Plain text, not HTML: each use escapes it, so a tag written here would be printed as it stands.
// It is also read as Latin-1, which rules out characters such as a long dash.
constexpr auto kNotCertificate =
    "This is an introductory learning document, not a certificate. Reading it does not qualify you or "
    "authorise you "
    "to carry out work. Brelt does not issue certificates; external providers do.";
constexpr auto kChecked =
    "Sources checked 9 September 2026. Provider links are independent options, not an endorsement, "
    "partnership or "
    "guarantee. Course fees, availability and requirements can change.";

// An address is a link to itself, so a reader opens it with a click instead of retyping it.
QString addressLink(const QString& address) {
    // One arg call fills both %1 markers. Escaping also covers double quotes, so an address cannot
    // end the href attribute early.
    return QStringLiteral("<a href=\"%1\">%1</a>").arg(esc(address));
}

QString sourceLine(const TrainingSource& source) {
    // All values go into a single arg call, which does not scan inserted text for markers. With
    // chained calls, a "%20" inside an address could be taken for a marker and be replaced by a
    // later value.
    return QStringLiteral("<li><b>%1</b> (%2)<br/><span class=\"muted\">%3</span></li>")
        .arg(esc(source.title), esc(source.publisher), addressLink(source.address));
}

// A table of one cell supplies the frame. The inner text is inserted as HTML, so the caller
// escapes its own values first.
QString boxed(const QString& inner) {
    return QStringLiteral(
               "<table width=\"100%\" border=\"1\" cellspacing=\"0\" cellpadding=\"8\" "
               "style=\"border-color: #b9c4bf; border-style: solid;\"><tr><td>%1</td></tr></table>")
        .arg(inner);
}

}  // namespace

QString trainingGuideHtml(const TrainingPath& path) {
    QString h = QString::fromLatin1(kStyle);
    h += QStringLiteral("<h1>%1</h1>").arg(esc(path.title));
    h += QStringLiteral("<p class=\"muted\">Brelt learning &amp; course guide · %1</p>").arg(esc(path.topic));
    h += QStringLiteral("<p>%1</p>").arg(esc(path.summary));
    h += QStringLiteral("<p><b>Who it is for:</b> %1</p>").arg(esc(path.audience));
    h += QStringLiteral("<p><b>Where it applies:</b> %1</p>").arg(esc(path.jurisdiction));
    h += boxed(
        QStringLiteral("<p><b>Not a certificate.</b> %1</p>").arg(esc(QString::fromLatin1(kNotCertificate))));
    h += QStringLiteral("<h2>What you will be able to do</h2><ul>");
    for (const QString& outcome : path.outcomes) h += QStringLiteral("<li>%1</li>").arg(esc(outcome));
    h += QStringLiteral("</ul>");
    h += QStringLiteral("<h2>Know the limits</h2><p>%1</p>").arg(esc(path.limits));

    for (int i = 0; i < path.steps.size(); ++i) {
        const TrainingStep& step = path.steps[i];
        // The numbers are filled in first and the title last, because chained arg calls scan
        // earlier insertions again: a "%3" in a title inserted sooner would be replaced. The first
        // of five steps reads "Step 1 of 5". The break in the style starts each step on a new
        // page.
        h += QStringLiteral("<h2 style=\"page-break-before: always;\">Step %1 of %2 · %3</h2>")
                 .arg(i + 1)
                 .arg(path.steps.size())
                 .arg(esc(step.shortTitle));
        h += QStringLiteral("<h3>%1</h3>").arg(esc(step.title));
        for (const QString& paragraph : step.paragraphs) h += QStringLiteral("<p>%1</p>").arg(esc(paragraph));
        h += QStringLiteral("<h3>Try this next</h3><ol>");
        for (const QString& item : step.tryThis) h += QStringLiteral("<li>%1</li>").arg(esc(item));
        h += QStringLiteral("</ol>");
        h += QStringLiteral("<h3>Pause &amp; reflect</h3><p>%1</p>").arg(esc(step.reflection));
        h += QStringLiteral("<h3>Official guidance for this step</h3><ul>");
        for (const TrainingSource& source : path.sourcesFor(step)) h += sourceLine(source);
        h += QStringLiteral("</ul>");
        // The number is the step's position plus one, the same sum trainingWorkbookHtml uses for
        // its section headings. Both loops have to keep the order of path.steps or this reference
        // points to the wrong section.
        h +=
            QStringLiteral("<p class=\"note\">Use section %1 of the workbook for your notes.</p>").arg(i + 1);
    }

    h += QStringLiteral("<h2 style=\"page-break-before: always;\">External training options</h2>");
    h += QStringLiteral(
        "<p>Compare the course scope and outcome before you book. Registration, assessment, fees and any "
        "certificate "
        "are handled by the provider, not Brelt.</p>");
    for (const TrainingProvider& provider : path.providers) {
        h += QStringLiteral("<h3>%1 · %2</h3>").arg(esc(provider.course), esc(provider.organisation));
        h += QStringLiteral("<p>%1</p><p><i>%2</i></p><p class=\"muted\">%3</p>")
                 .arg(esc(provider.description), esc(provider.award), addressLink(provider.address));
    }
    h += QStringLiteral("<h2>All sources</h2><ul>");
    for (const TrainingSource& source : path.sources) h += sourceLine(source);
    h += QStringLiteral("</ul>");
    h += QStringLiteral("<p class=\"note\">%1</p>").arg(esc(QString::fromLatin1(kChecked)));
    h += QStringLiteral("<p class=\"note\">%1</p>").arg(esc(QString::fromLatin1(kNotCertificate)));
    return h;
}

QString trainingWorkbookHtml(const TrainingPath& path) {
    QString h = QString::fromLatin1(kStyle);
    h += QStringLiteral("<h1>%1</h1>").arg(esc(path.title));
    h += QStringLiteral("<p class=\"muted\">Brelt practice workbook · prompts, checklists &amp; notes</p>");
    // The sentence names step 5 literally, so it relies on a path having five steps, while the
    // loop below follows the real count.
    h += QStringLiteral(
        "<p>Work through one section for each step of the learning path in Brelt: section 1 belongs to step "
        "1, "
        "section 5 to step 5. The prompts prepare you for conversations and training; they are not "
        "instructions to "
        "perform hazardous work.</p>");
    h += QStringLiteral(
        "<p><b>Name:</b> ____________________________ &nbsp;&nbsp; <b>Date started:</b> "
        "______________</p>");
    h += boxed(QStringLiteral("<p><b>Know the limits.</b> %1</p>").arg(esc(path.limits)));
    h += QStringLiteral("<p class=\"note\">%1</p>").arg(esc(QString::fromLatin1(kNotCertificate)));

    for (int i = 0; i < path.steps.size(); ++i) {
        const TrainingStep& step = path.steps[i];
        h += QStringLiteral("<h2 style=\"page-break-before: always;\">Section %1 · %2</h2>")
                 .arg(i + 1)
                 .arg(esc(step.shortTitle));
        h += QStringLiteral("<h3>%1</h3>").arg(esc(step.title));
        h += QStringLiteral("<h3>Prompts</h3><ol>");
        for (const QString& item : step.tryThis) h += QStringLiteral("<li>%1</li>").arg(esc(item));
        h += QStringLiteral("</ol>");
        h += QStringLiteral("<h3>Checklist</h3>");
        h += QStringLiteral("<table width=\"100%\" border=\"1\" cellspacing=\"0\" cellpadding=\"5\">");
        // The checks are collected as plain text and escaped once, when the rows are written
        // below. A step with two sources gives five rows: one for reading the step, two for the
        // sources and two closing ones.
        QStringList checks = {QStringLiteral("I have read step %1 in Brelt.").arg(i + 1)};
        for (const TrainingSource& source : path.sourcesFor(step))
            checks << QStringLiteral("I have read \"%1\" (%2).").arg(source.title, source.publisher);
        checks << QStringLiteral("I have worked through the prompts above.")
               << QStringLiteral("I know who to ask when something is outside my role.");
        for (const QString& check : checks)
            h += QStringLiteral("<tr><td width=\"8%\" align=\"center\">[&nbsp;&nbsp;]</td><td>%1</td></tr>")
                     .arg(esc(check));
        h += QStringLiteral("</table>");
        h += QStringLiteral("<h3>Pause &amp; reflect</h3><p>%1</p>").arg(esc(step.reflection));
        h += QStringLiteral("<h3>Notes</h3>");
        h += QStringLiteral("<table width=\"100%\" border=\"1\" cellspacing=\"0\" cellpadding=\"5\">");
        for (int line = 0; line < 7; ++line) h += QStringLiteral("<tr><td height=\"26\">&nbsp;</td></tr>");
        h += QStringLiteral("</table>");
    }
    h += QStringLiteral("<p class=\"note\">%1</p>").arg(esc(QString::fromLatin1(kChecked)));
    return h;
}

namespace {

// Links are set letter by letter: the font's ligatures would put one glyph for "fi" or "fl"
// into the page, and an address copied out of it would hold that glyph instead of the letters.
void setLinksUnshaped(QTextDocument& document) {
    // Positions are gathered first and formats changed afterwards, because merging a format can
    // split or join fragments while the iterators still walk them.
    QList<std::pair<int, int>> links;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (fragment.isValid() && fragment.charFormat().isAnchor())
                links.append({fragment.position(), fragment.length()});
        }
    }
    // Only the style strategy is set, so merging it leaves the link's address, colour and size as
    // they were.
    QTextCharFormat plain;
    plain.setFontStyleStrategy(QFont::PreferNoShaping);
    for (const auto& [position, length] : links) {
        QTextCursor cursor(&document);
        // The first call places the cursor and the second drags the selection to the end: a link
        // at 40 with length 25 selects 40 to 65. Formatting moves no characters, so the remaining
        // positions stay valid.
        cursor.setPosition(position);
        cursor.setPosition(position + length, QTextCursor::KeepAnchor);
        cursor.mergeCharFormat(plain);
    }
}

// Lays the text out in pages of the writer's printable area, so printing keeps these pages.
void layOut(QTextDocument& document, QPdfWriter& writer, const QString& html) {
    // The family is a request: where it is not installed, Qt substitutes another font, and line
    // and page breaks can shift.
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPointSizeF(10);
    document.setDefaultFont(font);
    // Makes the layout measure fonts at the writer's resolution. At 300 dpi, 10 pt is about 42
    // pixels; measured at screen resolution, the text would not fit the page size set below, which
    // is in the writer's pixels.
    document.documentLayout()->setPaintDevice(&writer);
    document.setHtml(html);
    // Has to follow setHtml, which replaces the whole content and with it the formats set here.
    setLinksUnshaped(document);
    document.setPageSize(writer.pageLayout().paintRectPixels(writer.resolution()).size());
}

// Has to run before layOut, which reads the resolution and page layout from the writer. A4 less 18
// mm on each side leaves 174 by 261 mm, about 2055 by 3083 pixels at 300 dpi.
void setUp(QPdfWriter& writer, const QString& title) {
    writer.setResolution(300);
    writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                                     QMarginsF(18, 18, 18, 18), QPageLayout::Millimeter));
    writer.setTitle(title);
    writer.setCreator(QStringLiteral("Brelt"));
}

// The writer stamps the moment of writing and random identifiers into every file; each is
// overwritten in place with a fixed value of the same length, so the offsets stay valid.
void fixVariableParts(QByteArray& pdf) {
    static const QRegularExpression date(QStringLiteral("D:[0-9]{14}[^)]*"));
    static const QRegularExpression uuid(
        QStringLiteral("[0-9a-fA-F]{8}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{12}"));
    static const QRegularExpression xmpDate(QStringLiteral(
        "[0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9]{2}:[0-9]{2}:[0-9]{2}([.][0-9]+)?(Z|[+-][0-9]{2}:[0-9]{2})?"));
    static const QRegularExpression hexId(QStringLiteral("/ID \\[<([0-9a-fA-F]+)> <([0-9a-fA-F]+)>\\]"));
    // Latin-1 maps each byte to one character and back, so compressed streams survive the round
    // trip and a position in the text equals a byte offset in the file. UTF-8 would break both.
    QString text = QString::fromLatin1(pdf);
    // Group 0 overwrites the whole match; a higher group starts there and runs through the last
    // capture. Letters and digits become the fill and punctuation stays, so "9f-3a" turns into
    // "00-00". The iterator keeps its own copy of the text, and equal lengths keep its positions
    // right for the edited one.
    const auto overwrite = [&](const QRegularExpression& pattern, QChar fill, int group = 0) {
        auto it = pattern.globalMatch(text);
        while (it.hasNext()) {
            const QRegularExpressionMatch m = it.next();
            for (int g = group; g <= (group ? pattern.captureCount() : 0); ++g) {
                QString replacement = m.captured(g);
                for (QChar& c : replacement)
                    if (c.isDigit() || c.isLetter()) c = fill;
                text.replace(m.capturedStart(g), m.capturedLength(g), replacement);
            }
        }
    };
    overwrite(date, QLatin1Char('0'));
    overwrite(uuid, QLatin1Char('0'));
    overwrite(xmpDate, QLatin1Char('0'));
    // Starting at group 1 changes only the two hex strings and leaves the "/ID" key and its
    // brackets readable.
    overwrite(hexId, QLatin1Char('0'), 1);
    pdf = text.toLatin1();
}

}  // namespace

QByteArray trainingPdf(const QString& html, const QString& title) {
    QByteArray bytes;
    {
        // The inner scope destroys document, writer and buffer, in that order, before the bytes
        // are edited. The array is declared outside because the buffer writes straight into it.
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QPdfWriter writer(&buffer);
        setUp(writer, title);
        QTextDocument document;
        layOut(document, writer, html);
        // Relies on the page size set in layOut. Without one, print would paginate a copy with
        // margins and page numbers of its own.
        document.print(&writer);
    }
    fixVariableParts(bytes);
    return bytes;
}

// Lays the text out through the same setUp and layOut as trainingPdf but prints nothing, so the
// count matches the pages that function produces. The scratch buffer is there only because the
// writer needs a device.
int trainingPdfPageCount(const QString& html) {
    QByteArray scratch;
    QBuffer buffer(&scratch);
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    setUp(writer, QString());
    QTextDocument document;
    layOut(document, writer, html);
    return document.pageCount();
}
