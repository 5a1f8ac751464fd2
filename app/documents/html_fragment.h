#pragma once

// A small node tree of an HTML fragment, parsed as the content of a `div` the way a browser
// parses it. The document writer and the plain-text reader walk it; its look-ups are the
// few queries they need (rows and pictures below an element).

#include <QList>
#include <QPair>
#include <QString>

#include <memory>
#include <vector>

struct HtmlNode {
    enum class Kind { Element, Text, Comment, Other };

    Kind kind = Kind::Other;
    QString tag;  // lower-case, elements only
    QList<QPair<QString, QString>> attributes;
    QString text;  // text and comment nodes
    std::vector<std::unique_ptr<HtmlNode>> children;
    HtmlNode* parent = nullptr;

    bool isElement() const { return kind == Kind::Element; }
    bool isElement(QStringView name) const { return kind == Kind::Element && tag == name; }
    bool hasAttribute(QStringView name) const;
    QString attribute(QStringView name) const;
    void setAttribute(const QString& name, const QString& value);
    bool hasClass(QStringView name) const;

    // The parent when it is an element (the fragment's own root counts as a `div`).
    HtmlNode* parentElement() const;
    QList<HtmlNode*> childNodes() const;
    QList<HtmlNode*> childElements() const;
    // Every element with this tag name below this node, in document order.
    QList<HtmlNode*> descendants(QStringView name) const;
    // The first element with this tag name below this node, or null.
    HtmlNode* firstDescendant(QStringView name) const;
};

// Parses `html` as a fragment. The result is a `div` element holding the fragment's nodes.
std::unique_ptr<HtmlNode> parseHtmlFragment(const QString& html);
