#pragma once

// The line icons of the Training page that the workspace's set does not have: the path
// icons (flame, checklist, ruled folder, warning, flask, box, stairs, graduation cap) and the
// page's small glyphs.

#include <QColor>
#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

// The glyph of a path's icon key; keys are compared exactly, and any other key gives "cap".
QString trainingIcon(const QString& iconKey);

class TrainingIcon : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString name READ name WRITE setName NOTIFY appearanceChanged)
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY appearanceChanged)

public:
    explicit TrainingIcon(QQuickItem* parent = nullptr);

    QString name() const { return name_; }
    void setName(const QString& v);
    QColor color() const { return color_; }
    void setColor(const QColor& v);
    void paint(QPainter* painter) override;

    // Whether a glyph has a drawing.
    static bool knows(const QString& name);

signals:
    void appearanceChanged();

private:
    QString name_;
    QColor color_ = Qt::black;
};

// trainingIcon for views.
class TrainingIcons : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    using QObject::QObject;
    Q_INVOKABLE QString forKey(const QString& iconKey) const { return trainingIcon(iconKey); }
};
