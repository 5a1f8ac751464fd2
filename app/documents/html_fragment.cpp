#include "documents/html_fragment.h"

#include <QRegularExpression>

#include <gumbo.h>

#include <algorithm>
#include <cstdlib>
#include <utility>
#include <vector>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define BRELT_HTML_ARENA_ASAN 1
#endif
#endif
#if !defined(BRELT_HTML_ARENA_ASAN) && defined(__SANITIZE_ADDRESS__)
#define BRELT_HTML_ARENA_ASAN 1
#endif
#ifdef BRELT_HTML_ARENA_ASAN
#include <sanitizer/asan_interface.h>
#endif

namespace {

// The parser makes and frees several small blocks for every tag, attribute and piece of text
// (tokens, growing buffers, nodes), and all of them are dropped together once the tree has
// been converted. One parse therefore takes its memory from large blocks of its own, released
// at once, instead of a call to the system allocator for each.
class ParseArena {
public:
    // A failed request answers nullptr, as the system allocator would.
    ParseArena() = default;
    ParseArena(const ParseArena&) = delete;
    ParseArena& operator=(const ParseArena&) = delete;
    ~ParseArena() {
        for (const auto& [block, size] : blocks_) {
            unpoison(block, size);
            std::free(block);
        }
    }

    static void* allocate(void* arena, size_t size) { return static_cast<ParseArena*>(arena)->take(size); }
    static void release(void* arena, void* pointer) { static_cast<ParseArena*>(arena)->give(pointer); }

private:
    // Before every piece: its size and whether it came from the system allocator (a large one
    // goes back there when it is freed, so a growing text buffer does not keep its old copies).
    struct Header {
        std::size_t size;
        std::size_t state;
    };
    static constexpr std::size_t kAlign = 16;
    static_assert(sizeof(Header) == kAlign);
    // The blocks start small (most documents are short) and double up to the largest size.
    static constexpr std::size_t kFirstBlock = 4 * 1024;
    static constexpr std::size_t kLastBlock = 64 * 1024;
    static constexpr std::size_t kLarge = kLastBlock / 8;
    // Under AddressSanitizer a poisoned gap follows every piece, so a read past its end or of
    // a freed piece is still reported.
#ifdef BRELT_HTML_ARENA_ASAN
    static constexpr std::size_t kGap = kAlign;
#else
    static constexpr std::size_t kGap = 0;
#endif
    enum : std::size_t { InBlock = 1, OwnBlock = 2, Freed = 3 };

    static void poison(void* at, std::size_t size) {
#ifdef BRELT_HTML_ARENA_ASAN
        ASAN_POISON_MEMORY_REGION(at, size);
#else
        (void)at;
        (void)size;
#endif
    }
    static void unpoison(void* at, std::size_t size) {
#ifdef BRELT_HTML_ARENA_ASAN
        ASAN_UNPOISON_MEMORY_REGION(at, size);
#else
        (void)at;
        (void)size;
#endif
    }

    void* take(std::size_t size) {
        const std::size_t rounded = (size + kAlign - 1) / kAlign * kAlign;
        const std::size_t needed = sizeof(Header) + rounded + kGap;
        if (needed > kLarge) {
            auto* header = static_cast<Header*>(std::malloc(sizeof(Header) + rounded));
            if (!header) return nullptr;
            *header = {size, OwnBlock};
            return header + 1;
        }
        if (blocks_.empty() || used_ + needed > blocks_.back().second) {
            std::size_t size =
                blocks_.empty() ? kFirstBlock : std::min(2 * blocks_.back().second, kLastBlock);
            size = std::max(size, needed);
            auto* block = static_cast<std::byte*>(std::malloc(size));
            if (!block) return nullptr;
            poison(block, size);
            blocks_.emplace_back(block, size);
            used_ = 0;
        }
        std::byte* at = blocks_.back().first + used_;
        used_ += needed;
        unpoison(at, sizeof(Header) + size);
        auto* header = reinterpret_cast<Header*>(at);
        *header = {size, InBlock};
        return header + 1;
    }

    void give(void* pointer) {
        if (!pointer) return;
        Header* header = static_cast<Header*>(pointer) - 1;
        switch (header->state) {
            case OwnBlock:
                std::free(header);
                return;
            case InBlock:
                header->state = Freed;
                poison(pointer, header->size);
                return;
            default:
                // A piece freed twice, or one this parse never gave out: the parser's memory
                // can no longer be trusted.
                std::abort();
        }
    }

    std::vector<std::pair<std::byte*, std::size_t>> blocks_;
    std::size_t used_ = 0;
};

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
    const QByteArray utf8 = html.toUtf8();
    ParseArena arena;
    GumboOptions options = kGumboDefaultOptions;
    options.allocator = &ParseArena::allocate;
    options.deallocator = &ParseArena::release;
    options.userdata = &arena;
    options.fragment_context = GUMBO_TAG_DIV;
    options.fragment_namespace = GUMBO_NAMESPACE_HTML;
    // Nothing reads the parse errors, and each one keeps a copy of the open elements: 20,000
    // unclosed elements would keep 20,000 copies of a stack 20,000 deep (gigabytes).
    options.max_errors = 0;
    GumboOutput* output =
        gumbo_parse_with_options(&options, utf8.constData(), static_cast<size_t>(utf8.size()));
    if (!output) return root;
    if (output->root && output->root->type == GUMBO_NODE_ELEMENT)
        convertChildren(output->root->v.element.children, *root, 1);
    gumbo_destroy_output(&options, output);
    return root;
}
