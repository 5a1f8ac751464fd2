#pragma once

// Inside the .docx writer: the state of one build and the small conversions it uses. Only
// the writer and its tests include this header; everyone else calls buildWordDocument.

#include "documents/html_fragment.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QPair>
#include <QString>
#include <QStringList>

#include <boost/json.hpp>

#include <optional>

class WordWriter {
public:
    // Ordered run properties: a key keeps the place of its first insertion.
    using RunProperties = QList<QPair<QString, QString>>;
    using Css = QList<QPair<QString, QString>>;

    explicit WordWriter(boost::json::object settings);

    QByteArray build(const QStringList& pages);

    QString blocks(const QList<HtmlNode*>& nodes);
    QString paragraph(HtmlNode* node, const QString& extra = {});
    QString runs(HtmlNode* node, const RunProperties& inherited = {});
    QString image(HtmlNode* img);
    double contentWidth() const { return contentWidth_; }
    void file(const QString& name, const QString& text);
    // Deflates the entries into a ZIP file in the order given, each with one fixed time stamp.
    static QByteArray zip(const QList<QPair<QString, QByteArray>>& entries);

    // XML text: escapes &, <, >, " and drops what XML 1.0 forbids.
    static QString x(const QString& value);
    static QString tag(const QString& name, const QString& value);
    // The inline style of an element as ordered (name, value) pairs; a later duplicate
    // replaces the earlier value.
    static Css css(const HtmlNode* element);
    static std::optional<QString> cssValue(const Css& css, const QString& name);
    static double number(const std::optional<QString>& text, double fallback);
    static double points(const std::optional<QString>& text, double fallback);
    static std::optional<QString> colour(const QString& text);

private:
    QString table(HtmlNode* table);
    QString stash(const QString& page);
    QString unstash(const QString& text) const;
    void unstashTree(HtmlNode* node);
    std::optional<QPair<QString, QByteArray>> stashedPicture(const QString& src) const;
    double setting(const char* key, double fallback, bool mustBeNumber) const;
    int columns() const;

    boost::json::object settings_;
    QList<QPair<QString, QByteArray>> archive_;
    QStringList relationships_;
    QStringList imageExtensions_;
    int imageCount_ = 0;
    QList<QPair<QString, QByteArray>> stashed_;  // picture types and payloads of the page being converted
    double contentWidth_ = 0;
};
