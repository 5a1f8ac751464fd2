/*
 * Draws the Training page's line icons from code and maps icon keys to glyph names. A table holds
 * one drawing function per glyph name, each working on a 24 x 24 grid. The item's paint() centres
 * and scales that grid, sets up the pen, and looks the current name up in the table; setName() and
 * setColor() schedule the repaint that leads there. trainingIcon() is a separate step that turns a
 * path's icon key into a name to be set on the item, with "cap" for a key it does not list.
 */
#include "training/training_icon.h"

#include <QPainter>
#include <QPainterPath>

#include <functional>
#include <map>

namespace {

using Drawing = std::function<void(QPainter&)>;

// Strokes straight lines through the points in order. With `closed`, closeSubpath() adds the last
// edge and makes the start a proper join; repeating the first point by hand would leave two line
// caps there instead.
void poly(QPainter& p, std::initializer_list<QPointF> points, bool closed = false) {
    QPainterPath path;
    bool first = true;
    for (const QPointF& pt : points) {
        if (first)
            path.moveTo(pt);
        else
            path.lineTo(pt);
        // The first point may only move the pen: a lineTo() on a fresh path would start from (0,
        // 0) and add a stray line from the grid's corner.
        first = false;
    }
    if (closed) path.closeSubpath();
    p.drawPath(path);
}

// Every drawing works on a 24 x 24 grid with the pen set up by the caller.
const std::map<QString, Drawing>& drawings() {
    // Built once, on first use, and constant afterwards, so paint() and knows() look at the same
    // set of names. A new glyph needs an entry here and nothing else, provided it stays within the
    // grid and allows for half the pen width, 0.85, outside its points.
    static const std::map<QString, Drawing> table = {
        {"flame",
         [](QPainter& p) {
             // Outline and inner tongue both start and end at (12, 21), so the curves close by
             // themselves and meet at the base.
             QPainterPath f;
             f.moveTo(12, 21);
             f.cubicTo(7.5, 21, 5, 18, 5, 14.5);
             f.cubicTo(5, 10.5, 8.5, 8.5, 9, 4.5);
             f.cubicTo(11.5, 6, 13, 8.5, 12.8, 11);
             f.cubicTo(14, 10.2, 14.8, 9, 15, 7.5);
             f.cubicTo(17.5, 9.5, 19, 12, 19, 14.5);
             f.cubicTo(19, 18, 16.5, 21, 12, 21);
             p.drawPath(f);
             QPainterPath inner;
             inner.moveTo(12, 21);
             inner.cubicTo(10, 21, 9, 19.5, 9, 18);
             inner.cubicTo(9, 16, 11, 15, 11.5, 13.5);
             inner.cubicTo(13.5, 14.5, 15, 16.2, 15, 18);
             inner.cubicTo(15, 19.5, 14, 21, 12, 21);
             p.drawPath(inner);
         }},
        {"checklist",
         [](QPainter& p) {
             p.drawRoundedRect(QRectF(4.5, 3.5, 15, 17), 2, 2);
             poly(p, {{7.5, 8.5}, {8.7, 9.7}, {10.8, 7.5}});
             p.drawLine(QPointF(12.5, 8.5), QPointF(16.5, 8.5));
             poly(p, {{7.5, 14}, {8.7, 15.2}, {10.8, 13}});
             p.drawLine(QPointF(12.5, 14), QPointF(16.5, 14));
         }},
        {"folder_lines",
         [](QPainter& p) {
             poly(p, {{3.5, 6.5}, {9, 6.5}, {10.8, 8.5}, {20.5, 8.5}, {20.5, 19.5}, {3.5, 19.5}}, true);
             p.drawLine(QPointF(7.5, 12.5), QPointF(16.5, 12.5));
             p.drawLine(QPointF(7.5, 15.8), QPointF(14, 15.8));
         }},
        {"warning",
         [](QPainter& p) {
             poly(p, {{12, 3.8}, {21, 19.5}, {3, 19.5}}, true);
             p.drawLine(QPointF(12, 9.5), QPointF(12, 14));
             // A point is drawn with the pen's round cap, which makes it a dot 1.7 units across.
             p.drawPoint(QPointF(12, 16.8));
         }},
        {"flask",
         [](QPainter& p) {
             // The outline stays open at the neck; the wider line at y 3.5 closes it as the rim.
             // The level line at y 14.5 starts at x 7 because the sloping wall is at about 6.7
             // there: 9.5 - 5 x 5/9.
             poly(p, {{9.5, 3.5},
                      {9.5, 9.5},
                      {4.5, 18.5},
                      {5.5, 20.5},
                      {18.5, 20.5},
                      {19.5, 18.5},
                      {14.5, 9.5},
                      {14.5, 3.5}});
             p.drawLine(QPointF(8, 3.5), QPointF(16, 3.5));
             p.drawLine(QPointF(7, 14.5), QPointF(17, 14.5));
         }},
        {"box",
         [](QPainter& p) {
             p.drawRoundedRect(QRectF(3.5, 4.5, 17, 4.5), 1, 1);
             // Open at the top, since the lid's lower edge at y 9 (4.5 + 4.5) already draws that
             // side.
             poly(p, {{5, 9}, {5, 19.5}, {19, 19.5}, {19, 9}});
             p.drawLine(QPointF(10, 12.5), QPointF(14, 12.5));
         }},
        {"stairs",
         [](QPainter& p) {
             poly(p, {{3.5, 20.5},
                      {3.5, 16},
                      {8, 16},
                      {8, 11.5},
                      {12.5, 11.5},
                      {12.5, 7},
                      {17, 7},
                      {17, 3.5},
                      {20.5, 3.5}});
             p.drawLine(QPointF(3.5, 20.5), QPointF(20.5, 20.5));
         }},
        {"cap",
         [](QPainter& p) {
             poly(p, {{2.5, 9.5}, {12, 5}, {21.5, 9.5}, {12, 14}}, true);
             // Starts just below the board: its lower left edge is at about y 11.4 where x is 6.5,
             // so 11.8 keeps the two strokes joined without crossing the board.
             QPainterPath gown;
             gown.moveTo(6.5, 11.8);
             gown.lineTo(6.5, 16);
             gown.cubicTo(8.5, 18.5, 15.5, 18.5, 17.5, 16);
             gown.lineTo(17.5, 11.8);
             p.drawPath(gown);
             p.drawLine(QPointF(21.5, 9.5), QPointF(21.5, 15));
         }},
        {"play",
         [](QPainter& p) {
             poly(p, {{8, 5}, {19, 12}, {8, 19}}, true);
         }},
        {"open_in_new",
         [](QPainter& p) {
             // The frame leaves out its upper right corner, from (10.5, 4.5) to (19.5, 13.5), to
             // make room for the arrow.
             poly(p, {{10.5, 4.5}, {4.5, 4.5}, {4.5, 19.5}, {19.5, 19.5}, {19.5, 13.5}});
             poly(p, {{14, 4.5}, {19.5, 4.5}, {19.5, 10}});
             p.drawLine(QPointF(19.5, 4.5), QPointF(11, 13));
         }},
        {"arrow_outward",
         [](QPainter& p) {
             p.drawLine(QPointF(6.5, 17.5), QPointF(17.5, 6.5));
             poly(p, {{8.5, 6.5}, {17.5, 6.5}, {17.5, 15.5}});
         }},
        {"books",
         [](QPainter& p) {
             p.drawRect(QRectF(4, 5, 4, 15));
             p.drawRect(QRectF(8, 7, 4, 13));
             poly(p, {{13.2, 8.2}, {17, 7.2}, {20.5, 19.2}, {16.7, 20.2}}, true);
         }},
        {"speech",
         [](QPainter& p) {
             QPainterPath b;
             b.addRoundedRect(QRectF(3.5, 4.5, 17, 12), 3, 3);
             p.drawPath(b);
             // Both ends of the tail lie on the bubble's bottom edge, y 16.5 (4.5 + 12), which
             // therefore closes it.
             poly(p, {{8, 16.5}, {7, 20.5}, {12, 16.5}});
         }},
        {"shield",
         [](QPainter& p) {
             QPainterPath s;
             s.moveTo(12, 3.5);
             s.lineTo(19.5, 6.5);
             s.cubicTo(19.5, 13, 17, 18, 12, 20.5);
             s.cubicTo(7, 18, 4.5, 13, 4.5, 6.5);
             // Draws the missing upper left edge from (4.5, 6.5) back to (12, 3.5), mirroring the
             // first line about x 12.
             s.closeSubpath();
             p.drawPath(s);
         }},
        {"numbered_list",
         [](QPainter& p) {
             p.drawLine(QPointF(10, 7), QPointF(20, 7));
             p.drawLine(QPointF(10, 12), QPointF(20, 12));
             p.drawLine(QPointF(10, 17), QPointF(20, 17));
             p.drawLine(QPointF(5, 5.5), QPointF(5, 8.5));
             // The digits are strokes, not text, so they need no font and scale with the rest.
             poly(p, {{4, 11}, {6, 11}, {4, 13.5}, {6.2, 13.5}});
             poly(p, {{4, 15.8}, {6, 15.8}, {5, 17}, {6, 18.2}, {4, 18.2}});
         }},
        {"search_off",
         [](QPainter& p) {
             p.drawEllipse(QPointF(10, 10), 5.5, 5.5);
             // The handle begins at the rim: on the diagonal the circle reaches 10 + 5.5 x 0.707,
             // about 13.9.
             p.drawLine(QPointF(14, 14), QPointF(20, 20));
             p.drawLine(QPointF(3.5, 3.5), QPointF(20.5, 20.5));
         }},
        {"more_vert",
         [](QPainter& p) {
             // The dots are filled, unlike the other glyphs, which rely on the caller's empty
             // brush. The change does not leak because paint() restores the painter afterwards.
             p.setBrush(p.pen().color());
             p.drawEllipse(QPointF(12, 6), 1.2, 1.2);
             p.drawEllipse(QPointF(12, 12), 1.2, 1.2);
             p.drawEllipse(QPointF(12, 18), 1.2, 1.2);
         }},
        {"circle", [](QPainter& p) { p.drawEllipse(QPointF(12, 12), 8, 8); }},
        {"check_circle",
         [](QPainter& p) {
             // The same ring as "circle", so switching between the two names adds or removes the
             // tick without moving the outline.
             p.drawEllipse(QPointF(12, 12), 8, 8);
             poly(p, {{8.3, 12.2}, {10.9, 14.8}, {15.8, 9.6}});
         }},
        {"workbook",
         [](QPainter& p) {
             p.drawRoundedRect(QRectF(5, 3.5, 14, 17), 1.5, 1.5);
             p.drawLine(QPointF(8.5, 3.5), QPointF(8.5, 20.5));
             p.drawLine(QPointF(11.5, 8.5), QPointF(16, 8.5));
             p.drawLine(QPointF(11.5, 12), QPointF(16, 12));
         }},
    };
    return table;
}

}  // namespace

QString trainingIcon(const QString& iconKey) {
    // Every value must be a name in drawings(); a name without a drawing would leave the icon
    // blank.
    static const std::map<QString, QString> glyphs = {
        {"fire", "flame"},  {"assessment", "checklist"}, {"risk", "folder_lines"}, {"asbestos", "warning"},
        {"coshh", "flask"}, {"manual", "box"},           {"height", "stairs"},
    };
    const auto it = glyphs.find(iconKey);
    return it != glyphs.end() ? it->second : QStringLiteral("cap");
}

TrainingIcon::TrainingIcon(QQuickItem* parent) : QQuickPaintedItem(parent) { setAntialiasing(true); }

bool TrainingIcon::knows(const QString& name) { return drawings().count(name) > 0; }

void TrainingIcon::setName(const QString& v) {
    // An unchanged value neither signals nor repaints. Both properties share one signal, so a real
    // change of either also makes bindings on the other be read again.
    if (name_ == v) return;
    name_ = v;
    emit appearanceChanged();
    update();
}

void TrainingIcon::setColor(const QColor& v) {
    if (color_ == v) return;
    color_ = v;
    emit appearanceChanged();
    update();
}

void TrainingIcon::paint(QPainter* painter) {
    // The largest centred square is used, so the glyph keeps its proportions. An item of 60 x 48
    // gives side 48, an offset of (6, 0) and a scale of 2.
    const double side = std::min(width(), height());
    if (side <= 0) return;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    // The offset is in item units, so it has to be applied before the scale, which would otherwise
    // multiply it.
    painter->translate((width() - side) / 2, (height() - side) / 2);
    painter->scale(side / 24.0, side / 24.0);
    // The width is in grid units and grows with the icon: 1.7 pixels at side 24, 3.4 at side 48.
    painter->setPen(QPen(color_, 1.7, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter->setBrush(Qt::NoBrush);
    const auto it = drawings().find(name_);
    // An unknown or empty name draws nothing.
    if (it != drawings().end()) it->second(*painter);
    painter->restore();
}
