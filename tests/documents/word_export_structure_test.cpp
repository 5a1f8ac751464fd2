/*
 * Builds a whole Word export from a small report and checks it the way an HTML reader would see
 * it. The test parses the exported bytes with gumbo, collect flattens the tree into a list of
 * paths, and that list is compared with the expected one in document order. firstOf and textOf
 * then pick single nodes out of the same tree to check decoded text and a link address. The nodes
 * belong to the parser output, so it is destroyed after the last lookup.
 */
#include <gtest/gtest.h>

#include <gumbo.h>

#include <QDate>
#include <QStringList>

#include "documents/word_export.h"

namespace {

// The elements of a parsed document as "tag.class" paths, depth first.
void collect(const GumboNode* node, const QString& path, QStringList& out) {
    // Text, whitespace and comment nodes add no path, so line breaks in the exported source don't
    // affect the comparison.
    if (node->type != GUMBO_NODE_ELEMENT) return;
    QString name = QString::fromUtf8(gumbo_normalized_tagname(node->v.element.tag));
    // The class value is appended whole, so a div with class document-header becomes
    // "div.document-header", and one without a class stays "div".
    if (const GumboAttribute* cls = gumbo_get_attribute(&node->v.element.attributes, "class"))
        name += "." + QString::fromUtf8(cls->value);
    const QString here = path.isEmpty() ? name : path + "/" + name;
    // The parent is added before its children, which gives the list its document order. Repeated
    // siblings each add an entry, so two header cells give the same path twice.
    out << here;
    const GumboVector& children = node->v.element.children;
    for (unsigned i = 0; i < children.length; ++i)
        collect(static_cast<GumboNode*>(children.data[i]), here, out);
}

// Joins the text of all descendants with no separator. Gumbo has already decoded character
// references, so the result holds "<" where the source has "&lt;".
QString textOf(const GumboNode* node) {
    if (node->type == GUMBO_NODE_TEXT) return QString::fromUtf8(node->v.text.text);
    if (node->type != GUMBO_NODE_ELEMENT) return {};
    QString text;
    const GumboVector& children = node->v.element.children;
    for (unsigned i = 0; i < children.length; ++i) text += textOf(static_cast<GumboNode*>(children.data[i]));
    return text;
}

// Searches depth first and returns the first match in document order, the starting node included,
// or null when there is none. The pointer is valid only until the parser output is destroyed.
const GumboNode* firstOf(const GumboNode* node, GumboTag tag) {
    if (node->type != GUMBO_NODE_ELEMENT) return nullptr;
    if (node->v.element.tag == tag) return node;
    const GumboVector& children = node->v.element.children;
    for (unsigned i = 0; i < children.length; ++i)
        if (const GumboNode* hit = firstOf(static_cast<GumboNode*>(children.data[i]), tag)) return hit;
    return nullptr;
}

TEST(WordExportStructure, ExportedReportParsesAsTheExpectedDocument) {
    const QString report = QStringLiteral(
        "# Brelt progress report\n\n**Created:** Wed 11 Mar\n\n## Work summary\n\n- 1 completed Jobs\n"
        "| Job | Due |\n|---|---|\n| Fire <door> | Thu 12 Mar |\n\fSecond page with "
        "[link](https://x.example/a_b_c)");
    // The bytes need a name of their own because gumbo nodes keep pointers into the parsed buffer,
    // which must outlive the output.
    const QByteArray bytes = buildWordDocument(QStringLiteral("Brelt progress report"), report,
                                               WordExportOptions{}, QDate(2026, 3, 11))
                                 .toUtf8();
    GumboOutput* output = gumbo_parse_with_options(&kGumboDefaultOptions, bytes.constData(), bytes.size());
    QStringList paths;
    collect(output->root, QString(), paths);

    const QStringList expected = {"html",
                                  "html/head",
                                  "html/head/meta",
                                  "html/head/title",
                                  "html/head/style",
                                  "html/body",
                                  "html/body/div.document-header",
                                  "html/body/h1",
                                  "html/body/p.export-date",
                                  "html/body/h1",
                                  "html/body/p",
                                  "html/body/p",
                                  "html/body/p",
                                  "html/body/h2",
                                  "html/body/p",
                                  "html/body/p",
                                  "html/body/table",
                                  "html/body/table/thead",
                                  "html/body/table/thead/tr",
                                  "html/body/table/thead/tr/th",
                                  "html/body/table/thead/tr/th",
                                  "html/body/table/tbody",
                                  "html/body/table/tbody/tr",
                                  "html/body/table/tbody/tr/td",
                                  "html/body/table/tbody/tr/td",
                                  "html/body/div",
                                  "html/body/p",
                                  "html/body/p/a",
                                  "html/body/div.document-footer",
                                  "html/body/div.document-footer/span"};
    // Inline marks inside paragraphs are checked by text below.
    QStringList blocks;
    // Drops paths such as "html/body/p/strong", which the bold "Created:" label produces, so the
    // expected list holds blocks and the link only.
    for (const QString& p : paths)
        if (!p.endsWith("/strong")) blocks << p;
    EXPECT_EQ(blocks, expected);

    const GumboNode* anchor = firstOf(output->root, GUMBO_TAG_A);
    ASSERT_NE(anchor, nullptr);
    EXPECT_STREQ(gumbo_get_attribute(&anchor->v.element.attributes, "href")->value,
                 "https://x.example/a_b_c");
    // Header cells are th elements, so the first td is the first cell of the body row.
    const GumboNode* td = firstOf(output->root, GUMBO_TAG_TD);
    EXPECT_EQ(textOf(td), QStringLiteral("Fire <door>"));
    EXPECT_EQ(textOf(firstOf(output->root, GUMBO_TAG_TITLE)), QStringLiteral("Brelt progress report"));
    gumbo_destroy_output(&kGumboDefaultOptions, output);
}

}  // namespace
