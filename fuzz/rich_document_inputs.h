#pragma once

// The checks of the rich-document fuzz target, shared with the tests that replay its corpus.
// One input is editor HTML (when it starts with "<") or the Markdown text of an older job, as
// it arrives from another person; the readers of that form run: the fragment parser and its
// look-ups, the plain-text reader, the Markdown path, and the choice of the document the
// editor starts from. A
// problem is a sentence; "" means the input was handled as it should be.

#include "documents/html_fragment.h"
#include "documents/rich_document.h"

#include <QCoreApplication>
#include <QDir>
#include <QString>

#include <QCoro/QCoroTask>

#include <cstddef>
#include <cstdint>
#include <exception>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace brelt::fuzz {

using RichDocumentProblem = std::string;

// The walks over the tree recurse once per level, so the parser must never hand back a tree
// deeper than its own bound (deeper content is kept as text at that level).
inline constexpr int kMaxFragmentLevels = 256;

// Walks the tree without recursion: every child names its parent, and no node lies deeper
// than the bound.
inline RichDocumentProblem checkFragmentTree(const HtmlNode& root) {
    std::vector<std::pair<const HtmlNode*, int>> pending{{&root, 0}};
    while (!pending.empty()) {
        const auto [node, level] = pending.back();
        pending.pop_back();
        if (level > kMaxFragmentLevels) return "the fragment tree is deeper than its bound";
        if (!node->isElement() && !node->children.empty()) return "a text or comment node has children";
        for (const auto& child : node->children) {
            if (child->parent != node) return "a node does not name its parent";
            pending.emplace_back(child.get(), level + 1);
        }
    }
    return {};
}

inline RichDocumentProblem checkPlain(const QString& plain) {
    if (plain.contains(u'\r')) return "the plain text holds a carriage return";
    if (plain.contains(QChar(0x00A0))) return "the plain text holds a no-break space";
    if (plain.contains(QChar(0x200B))) return "the plain text holds a zero-width space";
    if (!plain.isEmpty() && plain.back().isSpace()) return "the plain text ends in white space";
    return {};
}

// Every check reads the one tree, the plain-text reader's included.
inline RichDocumentProblem checkTree(const HtmlNode* tree) {
    if (!tree || !tree->isElement(u"div")) return "the fragment's root is not a div";
    if (RichDocumentProblem problem = checkFragmentTree(*tree); !problem.empty()) return problem;
    // The writer's look-ups walk the whole tree as well.
    const QList<HtmlNode*> rows = tree->descendants(u"tr");
    for (const HtmlNode* row : rows)
        if (!row->isElement(u"tr")) return "a row look-up found another element";
    if (const HtmlNode* picture = tree->firstDescendant(u"img"); picture && !picture->isElement(u"img"))
        return "a picture look-up found another element";
    return checkPlain(richDocumentPlain(*tree));
}

inline RichDocumentProblem checkHtml(const QString& html) { return checkTree(parseHtmlFragment(html).get()); }

inline RichDocumentProblem richDocumentInput(const std::uint8_t* data, std::size_t size) {
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    try {
        // A large input is slow under the sanitizers, so each form of it is parsed once: the
        // input itself (the stored html below, and editor HTML when it starts with "<"), and
        // for Markdown the HTML the editor then reads.
        const bool isHtml = text.trimmed().startsWith(u'<');
        const std::shared_ptr<const HtmlNode> tree = parseHtmlFragment(text);
        if (isHtml)
            if (RichDocumentProblem problem = checkTree(tree.get()); !problem.empty()) return problem;

        // A stored document whose html is the input, against the input as the job's text. The
        // Library folder holds nothing, so no picture is ever read.
        boost::json::object stored;
        stored["html"] = text.toStdString();
        const QString emptyLibrary = QDir::temp().filePath(QStringLiteral("brelt-fuzz-no-library"));
        const boost::json::object chosen =
            QCoro::waitFor(initialRichDocument(stored, text, emptyLibrary, tree));
        const boost::json::value* html = chosen.if_contains("html");
        if (!html || !html->is_string()) return "the starting document has no html";
        const bool rebuilt = chosen != stored;
        if (rebuilt && html->as_string().empty()) return "the rebuilt document is empty";

        if (!isHtml) {
            // An older job's text is Markdown: its HTML is what the editor then reads, the one
            // just rebuilt from it or, when the stored one was kept, the Markdown path's own.
            const QString markdownHtml =
                rebuilt ? QString::fromUtf8(html->as_string().data(), qsizetype(html->as_string().size()))
                        : rich_document_detail::markdownToHtml(text);
            if (RichDocumentProblem problem = checkHtml(markdownHtml); !problem.empty())
                return "Markdown: " + problem;
        }
    } catch (const std::exception& error) {
        return std::string("unexpected failure: ") + error.what();
    }
    return {};
}

}  // namespace brelt::fuzz
