/*
 * Turns one message's Markdown into HTML with inline styles, by way of a cmark-gfm syntax tree. A
 * first walk measures the nesting and collects raw HTML and images without changing anything. A
 * tree that is too deep ends as escaped plain text; otherwise the collected nodes are swapped for
 * text nodes, the tree is rendered, and plain tags get their styles by string replacement. Images
 * with https addresses are returned beside the HTML, not in it. The parser and the tree are freed
 * on both ways out.
 */
#include "assistant/assistant_reply_markdown.h"

#include <cmark-gfm-core-extensions.h>
#include <cmark-gfm.h>

#include <algorithm>
#include <mutex>

namespace assistant_page {

namespace {

// cmark gives UTF-8 bytes, or null for a node without a literal, which becomes an empty string.
QString literalOf(cmark_node* node) {
    const char* text = cmark_node_get_literal(node);
    return text ? QString::fromUtf8(text) : QString();
}

// The plain text under a node (an image's alt text).
QString plainTextOf(cmark_node* node) {
    QString out;
    cmark_iter* iter = cmark_iter_new(node);
    for (cmark_event_type ev = cmark_iter_next(iter); ev != CMARK_EVENT_DONE; ev = cmark_iter_next(iter)) {
        cmark_node* n = cmark_iter_get_node(iter);
        // The iterator also visits the starting node, which is skipped. Wrappers such as emphasis
        // add nothing themselves, so an alt text "a *b* c" comes out as "a b c".
        if (ev != CMARK_EVENT_ENTER || n == node) continue;
        const cmark_node_type type = cmark_node_get_type(n);
        if (type == CMARK_NODE_TEXT || type == CMARK_NODE_CODE) out += literalOf(n);
        if (type == CMARK_NODE_SOFTBREAK || type == CMARK_NODE_LINEBREAK) out += u' ';
    }
    cmark_iter_free(iter);
    return out;
}

// cmark copies the literal, so the temporary UTF-8 buffer may end with the statement. The caller
// owns the node until it is put into a tree.
cmark_node* textNode(const QString& text) {
    cmark_node* node = cmark_node_new(CMARK_NODE_TEXT);
    cmark_node_set_literal(node, text.toUtf8().constData());
    return node;
}

// These are the kinds for which the cmark iterator sends no EXIT event. The depth count in
// renderAssistantMarkdown relies on that: a container listed here would be subtracted without
// having been added.
bool isLeaf(cmark_node_type type) {
    switch (type) {
        case CMARK_NODE_TEXT:
        case CMARK_NODE_CODE:
        case CMARK_NODE_HTML_INLINE:
        case CMARK_NODE_HTML_BLOCK:
        case CMARK_NODE_CODE_BLOCK:
        case CMARK_NODE_THEMATIC_BREAK:
        case CMARK_NODE_SOFTBREAK:
        case CMARK_NODE_LINEBREAK:
            return true;
        default:
            return false;
    }
}

// The view lays nested quotes and lists out recursively; past this depth a reply is shown as
// its plain text so that no text a model sends can exhaust the window's stack.
constexpr int kMaxNesting = 32;

QString plainMarkup(const QString& text) {
    // Escaping comes first, or the inserted break tags would be escaped too.
    QString escaped = text.toHtmlEscaped();
    escaped.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    escaped.replace(u'\n', QLatin1String("<br />"));
    return QStringLiteral("<p>") + escaped + QStringLiteral("</p>");
}

// cmark_node_replace only unlinks the old node; freeing it also frees its children, so no pointer
// into its subtree may be used afterwards.
void replaceNode(cmark_node* old, cmark_node* replacement) {
    cmark_node_replace(old, replacement);
    cmark_node_free(old);
}

}  // namespace

RenderedMarkdown renderAssistantMarkdown(const QString& text, bool fromUser, const MarkdownColours& colours) {
    // Registration is process-wide, and AssistantScreenState::renderBehind calls this function
    // from a worker, so two first calls may coincide.
    static std::once_flag registered;
    std::call_once(registered, [] { cmark_gfm_core_extensions_ensure_registered(); });
    // The text is the model's (or the person's): raw HTML in it shows as the text it is,
    // never as markup, and single line breaks stay line breaks.
    const int options = CMARK_OPT_HARDBREAKS;
    cmark_parser* parser = cmark_parser_new(options);
    for (const char* name : {"table", "strikethrough", "autolink", "tasklist"})
        if (cmark_syntax_extension* extension = cmark_find_syntax_extension(name))
            cmark_parser_attach_syntax_extension(parser, extension);
    const QByteArray utf8 = text.toUtf8();
    cmark_parser_feed(parser, utf8.constData(), static_cast<size_t>(utf8.size()));
    cmark_node* document = cmark_parser_finish(parser);

    // Collected first: the tree is changed only once the walk is over.
    QList<cmark_node*> html;
    QList<cmark_node*> images;
    // What lies inside an image is its alt text: it goes with the image it describes, and is
    // never changed on its own (an image replaced frees what it holds).
    int depth = 0;
    int deepest = 0;
    int insideImage = 0;
    cmark_iter* iter = cmark_iter_new(document);
    for (cmark_event_type ev = cmark_iter_next(iter); ev != CMARK_EVENT_DONE; ev = cmark_iter_next(iter)) {
        cmark_node* node = cmark_iter_get_node(iter);
        const cmark_node_type type = cmark_node_get_type(node);
        if (ev == CMARK_EVENT_EXIT) {
            --depth;
            if (type == CMARK_NODE_IMAGE) --insideImage;
            continue;
        }
        if (ev != CMARK_EVENT_ENTER) continue;
        // The document itself counts as 1, so "> hi" reaches 3: document, block quote, paragraph.
        // Inline containers such as emphasis and links count as well.
        if (!isLeaf(type)) deepest = std::max(deepest, ++depth);
        switch (type) {
            case CMARK_NODE_HTML_INLINE:
            case CMARK_NODE_HTML_BLOCK:
                if (insideImage == 0) html << node;
                break;
            case CMARK_NODE_IMAGE:
                // Only the outermost image is collected. One nested in its alt text is freed along
                // with it, and a collected pointer to it would dangle.
                if (insideImage++ == 0) images << node;
                break;
            default:
                break;
        }
    }
    cmark_iter_free(iter);

    RenderedMarkdown out;
    // Sizes follow the person's text size, as the rest of the window does.
    const auto px = [&colours](int size) {
        // Rounds to whole pixels: 14 at a scale of 1.25 is 17.5 and gives "18px". A scale of zero
        // or below counts as 1.
        return QString::number(qRound(size * (colours.scale > 0 ? colours.scale : 1.0))) +
               QStringLiteral("px");
    };
    const QString body = px(fromUser ? 13 : 14);
    const auto wrap = [&body](const QString& markup) {
        // The markup is joined on after arg() has run, so a "%1" written in a message is not taken
        // for a placeholder.
        return QStringLiteral("<div style=\"font-size:%1; line-height:152%;\">").arg(body) + markup +
               QStringLiteral("</div>");
    };
    if (deepest > kMaxNesting) {
        cmark_node_free(document);
        cmark_parser_free(parser);
        out.html = wrap(plainMarkup(text));
        return out;
    }
    for (cmark_node* node : images) {
        const char* url = cmark_node_get_url(node);
        const char* title = cmark_node_get_title(node);
        const QString address = url ? QString::fromUtf8(url) : QString();
        const QString alt = plainTextOf(node).trimmed();
        const QString titleText = title ? QString::fromUtf8(title).trimmed() : QString();
        // An image with another kind of address is not listed, but it is still replaced by its alt
        // text below.
        if (address.startsWith(QLatin1String("https://"), Qt::CaseInsensitive)) {
            out.images.append(
                {address, !alt.isEmpty() ? alt : (!titleText.isEmpty() ? titleText : QStringLiteral("Image")),
                 alt.isEmpty() ? QStringLiteral("Image could not be loaded") : alt});
        }
        replaceNode(node, textNode(alt.isEmpty() ? QStringLiteral("Image") : alt));
    }
    for (cmark_node* node : html) {
        const bool block = cmark_node_get_type(node) == CMARK_NODE_HTML_BLOCK;
        QString literal = literalOf(node);
        // A block literal ends in a newline, which would otherwise add an empty last line. Two
        // lines of HTML become one paragraph of two text nodes with a line break between them.
        if (block) {
            while (literal.endsWith(u'\n')) literal.chop(1);
            cmark_node* paragraph = cmark_node_new(CMARK_NODE_PARAGRAPH);
            const QStringList lines = literal.split(u'\n');
            for (qsizetype i = 0; i < lines.size(); ++i) {
                if (i > 0) cmark_node_append_child(paragraph, cmark_node_new(CMARK_NODE_LINEBREAK));
                cmark_node_append_child(paragraph, textNode(lines.at(i)));
            }
            replaceNode(node, paragraph);
        } else {
            replaceNode(node, textNode(literal));
        }
    }

    // Without CMARK_OPT_UNSAFE cmark leaves raw HTML out of its output, so the swap to text nodes
    // has to come before this call. The extension list belongs to the parser, which therefore must
    // still exist here.
    char* rendered = cmark_render_html(document, options, cmark_parser_get_syntax_extensions(parser));
    QString markup = QString::fromUtf8(rendered);
    // The string comes from cmark's default allocator and goes back to the same one.
    cmark_get_default_mem_allocator()->free(rendered);
    cmark_node_free(document);
    cmark_parser_free(parser);

    // The message view's rich text knows inline styles, not style sheets.
    const QString mono =
        QStringLiteral("font-family:Consolas,'Courier New',monospace; font-size:%1;").arg(px(12));
    // The two block quote entries belong together: the first opens a one-row table with a 3-wide
    // coloured cell as the bar, the second closes it. Changing one alone leaves the markup
    // unbalanced.
    const struct {
        const char* from;
        QString to;
    } styles[] = {
        {"<h1>", QStringLiteral("<h1 style=\"font-size:%1; font-weight:900;\">").arg(px(22))},
        {"<h2>", QStringLiteral("<h2 style=\"font-size:%1; font-weight:900;\">").arg(px(18))},
        {"<h3>", QStringLiteral("<h3 style=\"font-size:%1; font-weight:800;\">").arg(px(15))},
        {"<strong>", QStringLiteral("<strong style=\"font-weight:900;\">")},
        {"<code>", QStringLiteral("<code style=\"%1 background-color:%2;\">").arg(mono, colours.shade)},
        {"<pre>", QStringLiteral("<pre style=\"%1 background-color:%2;\">").arg(mono, colours.shade)},
        {"<table>",
         QStringLiteral("<table border=\"1\" cellspacing=\"0\" cellpadding=\"6\" style=\"border-color:%1; "
                        "border-style:solid;\">")
             .arg(colours.border)},
        {"<blockquote>\n",
         QStringLiteral("<table cellspacing=\"0\" cellpadding=\"0\"><tr><td width=\"3\" bgcolor=\"%1\"></td>"
                        "<td style=\"padding-left:10px;\">")
             .arg(colours.accent)},
        {"</blockquote>", QStringLiteral("</td></tr></table>")},
    };
    // Text from the message has its "<" escaped by now, so a typed "<h1>" cannot match; only tags
    // cmark wrote do.
    for (const auto& style : styles) markup.replace(QLatin1String(style.from), style.to);
    out.html = wrap(markup);
    return out;
}

}  // namespace assistant_page
