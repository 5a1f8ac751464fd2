#pragma once

// Line icons of the workspace, drawn with the painter so they stay crisp at any scale and
// on every scene-graph backend. `filled` gives the solid variant used for selected items.

#include <QColor>
#include <QImage>
#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

class WorkspaceIcon : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(QString name READ name WRITE setName NOTIFY appearanceChanged)
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY appearanceChanged)
    Q_PROPERTY(bool filled READ filled WRITE setFilled NOTIFY appearanceChanged)
    Q_PROPERTY(double weight READ weight WRITE setWeight NOTIFY appearanceChanged)

public:
    explicit WorkspaceIcon(QQuickItem* parent = nullptr);

    QString name() const { return name_; }
    void setName(const QString& v);
    QColor color() const { return color_; }
    void setColor(const QColor& v);
    bool filled() const { return filled_; }
    void setFilled(bool v);
    double weight() const { return weight_; }
    void setWeight(double v);

    void paint(QPainter* painter) override;

    // Whether a name has a drawing (unknown names draw a small dot).
    static bool knows(const QString& name);
    // The glyph for a name: the page logic names some icons by what they mean ("briefcase",
    // "priority-high"); every other name is a glyph's own.
    static QString glyphFor(const QString& name);

signals:
    void appearanceChanged();

private:
    QString name_;
    QColor color_ = Qt::black;
    bool filled_ = false;
    double weight_ = 400;
};

// An image drawn in one colour: its alpha channel is kept, its colour replaced.
class TintedImage : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(QString source READ source WRITE setSource NOTIFY appearanceChanged)
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY appearanceChanged)

public:
    explicit TintedImage(QQuickItem* parent = nullptr);

    QString source() const { return source_; }
    void setSource(const QString& v);
    QColor color() const { return color_; }
    void setColor(const QColor& v);

    void paint(QPainter* painter) override;

signals:
    void appearanceChanged();

private:
    QString source_;
    QImage image_;
    QColor color_ = Qt::black;
};
