/*
 * Turns HTML text into a tree of HtmlNode objects and answers look-ups on it. parseHtmlFragment
 * lets gumbo parse the UTF-8 bytes; convert and convertChildren then call each other down gumbo's
 * tree, copying names, attributes and text into nodes that own their children. Gumbo's output is
 * destroyed before the result is returned, so nothing in the finished tree may point into it. The
 * look-ups hand out plain pointers to nodes the tree still owns; they are valid only while those
 * nodes stay in it.
 */
#include "documents/html_fragment.h"

#include <QRegularExpression>

#include <gumbo.h>

namespace {

// Documents arrive from other people, and every walk of the tree below recurses once per
// level; an element deeper than this is kept only as its text, so no nesting can exhaust
// the stack.
constexpr int kMaxDepth = 256;

// A piece is a slice of the source without a closing zero, so its length has to be passed along.
QString pieceText(const GumboStringPiece& piece) {
    return QString::fromUtf8(piece.data, static_cast<qsizetype>(piece.length));
}

QString tagName(const GumboElement& element) {
    // One shared name per known tag, so the thousands of elements of a long document do not
    // each make their own copy.
    static const QList<QString> known = [] {
        QList<QString> names;
        // Filled in enum order, so that a tag's numeric value is its index; skipping a tag here
        // would shift the names of those after it.
        for (int tag = 0; tag < GUMBO_TAG_LAST; ++tag)
            names.append(QString::fromLatin1(gumbo_normalized_tagname(static_cast<GumboTag>(tag))));
        return names;
    }();
    if (element.tag != GUMBO_TAG_UNKNOWN && element.tag >= 0 && element.tag < known.size())
        return known[element.tag];
    // An element outside gumbo's tag list keeps its name only in the source text. Gumbo trims this
    // copy of the piece to the bare name, so a start tag written as My-Box with attributes becomes
    // `My-Box` and is then lowered to `my-box`.
    GumboStringPiece original = element.original_tag;
    gumbo_tag_from_original_text(&original);
    return pieceText(original).toLower();
}

// The text below `node`, in document order, gathered without recursion.
QString flattenedText(const GumboNode& node) {
    QByteArray text;
    std::vector<const GumboNode*> pending{&node};
    while (!pending.empty()) {
        const GumboNode* next = pending.back();
        pending.pop_back();
        switch (next->type) {
            case GUMBO_NODE_ELEMENT:
            case GUMBO_NODE_TEMPLATE: {
                const GumboVector& children = next->v.element.children;
                // Pushed last to first because the back is taken next: children a, b, c go in as
                // c, b, a and come out as a, b, c, each followed by its own content before its
                // next sibling.
                for (unsigned i = children.length; i > 0; --i)
                    pending.push_back(static_cast<const GumboNode*>(children.data[i - 1]));
                break;
            }
            case GUMBO_NODE_TEXT:
            case GUMBO_NODE_WHITESPACE:
            case GUMBO_NODE_CDATA:
                text += next->v.text.text;
                break;
            default:
                break;
        }
    }
    return QString::fromUtf8(text);
}

void convertChildren(const GumboVector& from, HtmlNode& into, int depth);

std::unique_ptr<HtmlNode> convert(const GumboNode& node, HtmlNode* parent, int depth) {
    auto out = std::make_unique<HtmlNode>();
    out->parent = parent;
    switch (node.type) {
        case GUMBO_NODE_ELEMENT:
        case GUMBO_NODE_TEMPLATE: {
            // The fragment's top nodes have depth 1, so elements nest at most 255 levels below the
            // root; one at depth 256 becomes a text node and loses its tag, attributes and inner
            // structure. `collect` and the destruction of the tree recurse as well and rely on
            // this limit.
            if (depth >= kMaxDepth) {
                out->kind = HtmlNode::Kind::Text;
                out->text = flattenedText(node);
                break;
            }
            const GumboElement& element = node.v.element;
            out->kind = HtmlNode::Kind::Element;
            out->tag = tagName(element);
            for (unsigned i = 0; i < element.attributes.length; ++i) {
                const auto* attribute = static_cast<const GumboAttribute*>(element.attributes.data[i]);
                out->attributes.append(
                    {QString::fromUtf8(attribute->name), QString::fromUtf8(attribute->value)});
            }
            convertChildren(element.children, *out, depth + 1);
            break;
        }
        case GUMBO_NODE_TEXT:
        case GUMBO_NODE_WHITESPACE:
        case GUMBO_NODE_CDATA:
            out->kind = HtmlNode::Kind::Text;
            out->text = QString::fromUtf8(node.v.text.text);
            break;
        case GUMBO_NODE_COMMENT:
            out->kind = HtmlNode::Kind::Comment;
            out->text = QString::fromUtf8(node.v.text.text);
            break;
        default:
            out->kind = HtmlNode::Kind::Other;
            break;
    }
    return out;
}

void convertChildren(const GumboVector& from, HtmlNode& into, int depth) {
    into.children.reserve(from.length);
    // `into` is stored as the parent of each child, so it must keep its address. Nodes live on the
    // heap behind unique_ptr, so moving the pointers does not move them.
    for (unsigned i = 0; i < from.length; ++i)
        into.children.push_back(convert(*static_cast<const GumboNode*>(from.data[i]), &into, depth));
}

void collect(const HtmlNode& node, QStringView name, QList<HtmlNode*>& out, bool firstOnly) {
    for (const auto& child : node.children) {
        // With `firstOnly`, `out` doubles as the stop signal: after a hit, the call for that child
        // and the loops of its callers return here. The list must therefore start empty.
        if (firstOnly && !out.isEmpty()) return;
        if (child->isElement(name)) out.append(child.get());
        collect(*child, name, out, firstOnly);
    }
}

}  // namespace

bool HtmlNode::hasAttribute(QStringView name) const {
    for (const auto& attribute : attributes)
        if (attribute.first == name) return true;
    return false;
}

// A missing attribute and one with an empty value both read as empty here; hasAttribute tells them
// apart.
QString HtmlNode::attribute(QStringView name) const {
    for (const auto& attribute : attributes)
        if (attribute.first == name) return attribute.second;
    return {};
}

// An existing attribute keeps its position and only its value changes. Names are compared exactly,
// case included.
void HtmlNode::setAttribute(const QString& name, const QString& value) {
    for (auto& attribute : attributes) {
        if (attribute.first == name) {
            attribute.second = value;
            return;
        }
    }
    attributes.append({name, value});
}

bool HtmlNode::hasClass(QStringView name) const {
    // Class names are separated by ASCII white space, as HTML defines them; read in place,
    // without a pattern or a list.
    const auto asciiSpace = [](QChar c) {
        return c == u' ' || c == u'\t' || c == u'\n' || c == u'\f' || c == u'\r';
    };
    const QString classes = attribute(u"class");
    const QStringView all(classes);
    qsizetype start = 0;
    while (start < all.size()) {
        while (start < all.size() && asciiSpace(all[start])) ++start;
        qsizetype end = start;
        while (end < all.size() && !asciiSpace(all[end])) ++end;
        // For " row  head", `row` is tested at 1 to 4 and `head` at 6 to 10, the end being
        // exclusive. Trailing white space leaves `start` and `end` equal, and the first test keeps
        // that empty run from matching an empty name.
        if (end > start && all.sliced(start, end - start) == name) return true;
        start = end;
    }
    return false;
}

HtmlNode* HtmlNode::parentElement() const { return parent && parent->isElement() ? parent : nullptr; }

QList<HtmlNode*> HtmlNode::childNodes() const {
    QList<HtmlNode*> out;
    out.reserve(static_cast<qsizetype>(children.size()));
    for (const auto& child : children) out.append(child.get());
    return out;
}

QList<HtmlNode*> HtmlNode::childElements() const {
    QList<HtmlNode*> out;
    for (const auto& child : children)
        if (child->isElement()) out.append(child.get());
    return out;
}

QList<HtmlNode*> HtmlNode::descendants(QStringView name) const {
    QList<HtmlNode*> out;
    collect(*this, name, out, false);
    return out;
}

HtmlNode* HtmlNode::firstDescendant(QStringView name) const {
    QList<HtmlNode*> out;
    collect(*this, name, out, true);
    return out.value(0);
}

std::unique_ptr<HtmlNode> parseHtmlFragment(const QString& html) {
    auto root = std::make_unique<HtmlNode>();
    root->kind = HtmlNode::Kind::Element;
    root->tag = QStringLiteral("div");
    // Gumbo's tree points into this buffer (tagName reads `original_tag` from it), so it must
    // outlive the conversion below.
    const QByteArray utf8 = html.toUtf8();
    GumboOptions options = kGumboDefaultOptions;
    options.fragment_context = GUMBO_TAG_DIV;
    options.fragment_namespace = GUMBO_NAMESPACE_HTML;
    // Nothing reads the parse errors, and each one keeps a copy of the open elements: 20,000
    // unclosed elements would keep 20,000 copies of a stack 20,000 deep (gigabytes).
    options.max_errors = 0;
    GumboOutput* output =
        gumbo_parse_with_options(&options, utf8.constData(), static_cast<size_t>(utf8.size()));
    if (!output) return root;
    // Gumbo wraps a fragment's nodes in a root element of its own. Only the children of that
    // wrapper are taken, and they hang from the `div` made above, which counts as depth 0.
    if (output->root && output->root->type == GUMBO_NODE_ELEMENT)
        convertChildren(output->root->v.element.children, *root, 1);
    gumbo_destroy_output(&options, output);
    return root;
}
