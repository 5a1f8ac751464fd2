/*
 * Paints one-colour pictures for Qt Quick: icons made from vector recipes, and image files
 * recoloured through their alpha. An icon name goes through `glyphFor` to a key of the `drawings`
 * table, whose function draws through a `Canvas` into an off-screen layer that is then centred in
 * the item. The solid look depends on order: a recipe fills its bodies first and erases details
 * from them afterwards, because a later fill would paint over the gaps. The setters of both items
 * signal only a value that differs, and that signal schedules the repaint.
 */
#include "shell/kit/workspace_icon.h"

#include <QPainter>
#include <QPainterPath>
#include <QQuickWindow>

#include <algorithm>

#include <cmath>
#include <functional>
#include <map>

namespace {

// Every drawing works on a 24 x 24 grid; strokes use the pen set up by the caller, and
// `fill` says whether closed shapes of the solid variant are filled.
struct Canvas {
    // Borrowed from `paint` for one drawing. Recipes use it directly for parts that must stay
    // unfilled, and wrap any change of mode or brush in save and restore, since the strokes that
    // follow share it.
    QPainter& p;
    bool fill;
    QColor color;

    // Fills first and strokes on top, so a solid icon is exactly as large as its outlined form:
    // the stroke adds half a pen width all round in both. `paint` turns the brush off beforehand,
    // so `drawPath` adds no fill of its own.
    void shape(const QPainterPath& path) const {
        if (fill) p.fillPath(path, color);
        p.drawPath(path);
    }
    void rrect(double x, double y, double w, double h, double r) const {
        QPainterPath path;
        path.addRoundedRect(QRectF(x, y, w, h), r, r);
        shape(path);
    }
    void circle(double cx, double cy, double r) const {
        QPainterPath path;
        path.addEllipse(QPointF(cx, cy), r, r);
        shape(path);
    }
    // Uses the icon colour in both variants, so over a filled body such a line cannot be seen;
    // details lying on a body go through `cut` instead.
    void line(double x1, double y1, double x2, double y2) const {
        p.drawLine(QPointF(x1, y1), QPointF(x2, y2));
    }
    // The outline of a cloud, shared by the cloud icons; `closed` draws its base line too.
    void cloud(bool closed) const {
        // Runs clockwise from the lower left to (17, 18.5), which leaves the base between x 7 and
        // x 17 open unless `closed` is set. It strokes directly instead of calling `shape`, so
        // clouds stay outlines even in the solid variant.
        QPainterPath path;
        path.moveTo(7, 18.5);
        path.cubicTo(2.5, 18.5, 2.5, 12, 7, 12);
        path.cubicTo(7.5, 6, 16, 5, 17.5, 10.5);
        path.cubicTo(22, 10.5, 22, 18.5, 17, 18.5);
        if (closed) path.closeSubpath();
        p.drawPath(path);
    }
    // A sheet of paper with its top right corner cut, shared by the document-like icons.
    void sheet() const { poly({{6, 3.5}, {14, 3.5}, {19, 8.5}, {19, 20.5}, {6, 20.5}}, true); }
    // Only a closed outline goes through `shape` and can be filled; an open one is just stroked,
    // whatever `fill` says.
    void poly(std::initializer_list<QPointF> points, bool closed = false) const {
        QPainterPath path;
        bool first = true;
        for (const QPointF& pt : points) {
            if (first)
                path.moveTo(pt);
            else
                path.lineTo(pt);
            first = false;
        }
        if (closed) {
            path.closeSubpath();
            shape(path);
        } else {
            p.drawPath(path);
        }
    }
    // A line in the background colour of a filled shape, so details stay visible.
    void cut(double x1, double y1, double x2, double y2) const {
        // An outlined icon has nothing to erase, so there the detail is an ordinary stroke and one
        // recipe serves both variants.
        if (!fill) return line(x1, y1, x2, y2);
        QPen saved = p.pen();
        QPen pen = saved;
        pen.setColor(Qt::transparent);
        p.save();
        // Clear mode makes the covered pixels transparent whatever the pen's colour, while the
        // copied pen keeps the width and round caps, so the gap is as wide as a normal stroke. The
        // restore brings back both mode and pen.
        p.setCompositionMode(QPainter::CompositionMode_Clear);
        p.setPen(pen);
        p.drawLine(QPointF(x1, y1), QPointF(x2, y2));
        p.restore();
    }
};

using Drawing = std::function<void(const Canvas&)>;

// Built once, on the first call, and shared by all icons afterwards. The functions keep no state
// of their own and take everything from the `Canvas`, so one entry can serve icons of different
// colours and sizes.
const std::map<QString, Drawing>& drawings() {
    static const std::map<QString, Drawing> table = {
        {"dashboard",
         [](const Canvas& c) {
             c.rrect(3.5, 3.5, 7, 7, 1.5);
             c.rrect(13.5, 3.5, 7, 7, 1.5);
             c.rrect(3.5, 13.5, 7, 7, 1.5);
             c.rrect(13.5, 13.5, 7, 7, 1.5);
         }},
        {"jobs",
         [](const Canvas& c) {
             c.rrect(4.5, 4.5, 15, 16, 2);
             c.p.drawLine(QPointF(9, 3.2), QPointF(15, 3.2));
             c.cut(8.5, 13, 11, 15.5);
             c.cut(11, 15.5, 15.5, 10.5);
         }},
        {"calendar",
         [](const Canvas& c) {
             c.rrect(3.5, 5, 17, 15.5, 2);
             c.line(8, 3, 8, 7);
             c.line(16, 3, 16, 7);
             c.cut(3.5, 10, 20.5, 10);
             // A stroke of almost no length shows as a round dot as wide as the pen, thanks to the
             // round caps set in `paint`. Other recipes make their dots in the same way with a
             // length of 0.1.
             c.cut(8, 14, 8.01, 14);
             c.cut(12, 14, 12.01, 14);
             c.cut(16, 14, 16.01, 14);
         }},
        {"description",
         [](const Canvas& c) {
             c.sheet();
             c.cut(9, 12.5, 16, 12.5);
             c.cut(9, 16, 16, 16);
             c.cut(9, 9, 12, 9);
         }},
        {"bar_chart",
         [](const Canvas& c) {
             // The bars stand on a common base at y 20 (12 + 8, 5 + 15, 9 + 11), so a new height
             // needs a new top as well.
             c.rrect(4.5, 12, 3.5, 8, 1);
             c.rrect(10.25, 5, 3.5, 15, 1);
             c.rrect(16, 9, 3.5, 11, 1);
         }},
        {"people",
         [](const Canvas& c) {
             c.circle(9, 8.5, 3.2);
             QPainterPath body;
             body.moveTo(3, 19.5);
             body.cubicTo(3, 15.5, 6, 14, 9, 14);
             body.cubicTo(12, 14, 15, 15.5, 15, 19.5);
             body.closeSubpath();
             c.shape(body);
             // Qt counts arc angles in sixteenths of a degree, from three o'clock and
             // anticlockwise when positive. This one starts at the top and runs 200 degrees
             // clockwise, leaving the side towards the front figure open.
             c.p.drawArc(QRectF(13.5, 5.3, 6.4, 6.4), 90 * 16, -200 * 16);
             c.line(17.5, 14.3, 17.5, 14.3);
             QPainterPath side;
             side.moveTo(17, 14.2);
             side.cubicTo(19.5, 14.6, 21, 16.2, 21, 19.5);
             c.p.drawPath(side);
         }},
        {"groups",
         [](const Canvas& c) {
             c.circle(12, 8, 3);
             c.circle(5.5, 10, 2.2);
             c.circle(18.5, 10, 2.2);
             QPainterPath mid;
             mid.moveTo(7, 19.5);
             mid.cubicTo(7, 15.5, 9.5, 13.5, 12, 13.5);
             mid.cubicTo(14.5, 13.5, 17, 15.5, 17, 19.5);
             mid.closeSubpath();
             c.shape(mid);
             c.line(2.5, 18.5, 2.5, 17.5);
             c.line(21.5, 18.5, 21.5, 17.5);
         }},
        {"inbox",
         [](const Canvas& c) {
             c.rrect(3.5, 4.5, 17, 15, 2);
             c.cut(3.5, 13.5, 8.5, 13.5);
             c.cut(15.5, 13.5, 20.5, 13.5);
             QPainterPath tray;
             tray.moveTo(8.5, 13.5);
             tray.cubicTo(8.5, 16, 15.5, 16, 15.5, 13.5);
             // `cut` handles straight lines only, so the curved tray edge does the same erasing by
             // hand.
             if (c.fill) {
                 c.p.save();
                 c.p.setCompositionMode(QPainter::CompositionMode_Clear);
                 c.p.drawPath(tray);
                 c.p.restore();
             } else {
                 c.p.drawPath(tray);
             }
         }},
        {"folder",
         [](const Canvas& c) {
             c.poly({{3.5, 6}, {9.5, 6}, {11.5, 8}, {20.5, 8}, {20.5, 19}, {3.5, 19}}, true);
         }},
        {"sparkles",
         [](const Canvas& c) {
             QPainterPath star;
             // Each side curves between two tips with its control point close to the centre (10,
             // 11), which pulls it inwards and gives the star its hollow sides. The smaller star
             // below repeats this around (18, 17.5).
             star.moveTo(10, 3.5);
             star.quadTo(11, 10, 17, 11);
             star.quadTo(11, 12, 10, 18.5);
             star.quadTo(9, 12, 3, 11);
             star.quadTo(9, 10, 10, 3.5);
             c.shape(star);
             QPainterPath small;
             small.moveTo(18, 14);
             small.quadTo(18.5, 17, 21, 17.5);
             small.quadTo(18.5, 18, 18, 21);
             small.quadTo(17.5, 18, 15, 17.5);
             small.quadTo(17.5, 17, 18, 14);
             c.shape(small);
         }},
        {"school",
         [](const Canvas& c) {
             c.poly({{12, 4.5}, {22, 9.5}, {12, 14.5}, {2, 9.5}}, true);
             c.poly({{6, 11.5}, {6, 16}, {12, 19}, {18, 16}, {18, 11.5}});
             c.line(22, 9.5, 22, 15);
         }},
        {"settings",
         [](const Canvas& c) {
             QPainterPath gear;
             const int teeth = 8;
             // Sixteen steps of 22.5 degrees alternate between tooth tips at radius 8.6 and gaps
             // at 6.6. Each step adds two points about 10.2 degrees either side of its angle,
             // which makes a flat edge; the 2 degrees or so left between steps become the steep
             // flanks. Step 0 gives the tooth on the right, from about (20.5, 10.5) to (20.5,
             // 13.5).
             for (int i = 0; i < teeth * 2; ++i) {
                 const double a = i * M_PI / teeth;
                 const double r = (i % 2 == 0) ? 8.6 : 6.6;
                 const double a1 = a - M_PI / teeth / 2.2;
                 const double a2 = a + M_PI / teeth / 2.2;
                 const QPointF p1(12 + r * std::cos(a1), 12 + r * std::sin(a1));
                 const QPointF p2(12 + r * std::cos(a2), 12 + r * std::sin(a2));
                 if (i == 0)
                     gear.moveTo(p1);
                 else
                     gear.lineTo(p1);
                 gear.lineTo(p2);
             }
             gear.closeSubpath();
             c.shape(gear);
             if (c.fill) {
                 c.p.save();
                 c.p.setCompositionMode(QPainter::CompositionMode_Clear);
                 // With a brush the whole disc is erased, not just a ring along its edge. The
                 // colour has no effect in Clear mode, and the pen widens the hole by half its
                 // width.
                 c.p.setBrush(Qt::black);
                 c.p.drawEllipse(QPointF(12, 12), 2.6, 2.6);
                 c.p.restore();
             } else {
                 c.p.drawEllipse(QPointF(12, 12), 2.8, 2.8);
             }
         }},
        {"search",
         [](const Canvas& c) {
             // Drawn directly and not with `circle`, so the lens stays open in the solid variant.
             c.p.drawEllipse(QPointF(10.5, 10.5), 6, 6);
             c.line(15, 15, 20, 20);
         }},
        {"bell",
         [](const Canvas& c) {
             QPainterPath bell;
             bell.moveTo(5, 17);
             bell.lineTo(6.5, 15);
             bell.lineTo(6.5, 10.5);
             bell.cubicTo(6.5, 7, 9, 4.8, 12, 4.8);
             bell.cubicTo(15, 4.8, 17.5, 7, 17.5, 10.5);
             bell.lineTo(17.5, 15);
             bell.lineTo(19, 17);
             bell.closeSubpath();
             c.shape(bell);
             // The lower half of an ellipse, from (14, 19.5) clockwise under the bell to (10,
             // 19.5).
             c.p.drawArc(QRectF(10, 18, 4, 3), 0, -180 * 16);
         }},
        {"menu",
         [](const Canvas& c) {
             c.line(4, 7, 20, 7);
             c.line(4, 12, 20, 12);
             c.line(4, 17, 20, 17);
         }},
        {"menu_open",
         [](const Canvas& c) {
             c.line(4, 7, 15, 7);
             c.line(4, 12, 13, 12);
             c.line(4, 17, 15, 17);
             c.poly({{20, 9}, {17, 12}, {20, 15}});
         }},
        {"arrow_back",
         [](const Canvas& c) {
             c.line(19, 12, 5, 12);
             c.poly({{11, 6}, {5, 12}, {11, 18}});
         }},
        {"arrow_forward",
         [](const Canvas& c) {
             c.line(5, 12, 19, 12);
             c.poly({{13, 6}, {19, 12}, {13, 18}});
         }},
        {"add",
         [](const Canvas& c) {
             c.line(12, 5, 12, 19);
             c.line(5, 12, 19, 12);
         }},
        {"expand_more",
         [](const Canvas& c) {
             c.poly({{7, 10}, {12, 15}, {17, 10}});
         }},
        {"check",
         [](const Canvas& c) {
             c.poly({{5, 12.5}, {10, 17}, {19, 7.5}});
         }},
        {"check_circle",
         [](const Canvas& c) {
             c.circle(12, 12, 8.5);
             c.cut(8, 12.3, 11, 15.2);
             c.cut(11, 15.2, 16.2, 9.5);
         }},
        {"checklist",
         [](const Canvas& c) {
             c.poly({{3.5, 7}, {5.3, 8.8}, {8.5, 5.2}});
             c.line(11.5, 7, 20.5, 7);
             c.poly({{3.5, 15.5}, {5.3, 17.3}, {8.5, 13.7}});
             c.line(11.5, 15.5, 20.5, 15.5);
         }},
        {"verified",
         [](const Canvas& c) {
             c.poly({{12, 3}, {19.5, 6}, {19.5, 11.5}, {12, 21}, {4.5, 11.5}, {4.5, 6}}, true);
             c.cut(8.6, 11.6, 11, 14);
             c.cut(11, 14, 15.6, 9.2);
         }},
        {"download",
         [](const Canvas& c) {
             c.line(12, 4, 12, 15);
             c.poly({{7.5, 10.5}, {12, 15}, {16.5, 10.5}});
             c.poly({{4.5, 15.5}, {4.5, 19.5}, {19.5, 19.5}, {19.5, 15.5}});
         }},
        {"close",
         [](const Canvas& c) {
             c.line(6, 6, 18, 18);
             c.line(18, 6, 6, 18);
         }},
        {"mail",
         [](const Canvas& c) {
             c.rrect(3.5, 5.5, 17, 13, 2);
             c.cut(4.5, 7, 12, 12.5);
             c.cut(12, 12.5, 19.5, 7);
         }},
        {"phone",
         [](const Canvas& c) {
             c.rrect(7, 2.5, 10, 19, 2.5);
             c.cut(10.5, 5.5, 13.5, 5.5);
             c.cut(12, 18.2, 12, 18.3);
         }},
        {"place",
         [](const Canvas& c) {
             QPainterPath pin;
             pin.moveTo(12, 21.5);
             pin.cubicTo(7, 16, 5, 12.5, 5, 9.5);
             pin.cubicTo(5, 5.5, 8.2, 2.8, 12, 2.8);
             pin.cubicTo(15.8, 2.8, 19, 5.5, 19, 9.5);
             pin.cubicTo(19, 12.5, 17, 16, 12, 21.5);
             pin.closeSubpath();
             c.shape(pin);
             if (c.fill) {
                 c.p.save();
                 c.p.setCompositionMode(QPainter::CompositionMode_Clear);
                 c.p.drawEllipse(QPointF(12, 9.5), 2.2, 2.2);
                 c.p.restore();
             } else {
                 c.p.drawEllipse(QPointF(12, 9.5), 2.5, 2.5);
             }
         }},
        {"clock",
         [](const Canvas& c) {
             c.circle(12, 12, 8.5);
             c.cut(12, 7, 12, 12);
             c.cut(12, 12, 15.5, 14);
         }},
        {"info",
         [](const Canvas& c) {
             c.circle(12, 12, 8.5);
             c.cut(12, 11, 12, 16.5);
             c.cut(12, 7.8, 12, 7.9);
         }},
        {"warning",
         [](const Canvas& c) {
             c.poly({{12, 3.8}, {21.2, 19.8}, {2.8, 19.8}}, true);
             c.cut(12, 9.5, 12, 14);
             c.cut(12, 17, 12, 17.1);
         }},
        {"error",
         [](const Canvas& c) {
             c.circle(12, 12, 8.5);
             c.cut(12, 7.5, 12, 13);
             c.cut(12, 16.2, 12, 16.3);
         }},
        {"visibility",
         [](const Canvas& c) {
             QPainterPath eye;
             eye.moveTo(2.5, 12);
             eye.cubicTo(5, 7, 9, 5.5, 12, 5.5);
             eye.cubicTo(15, 5.5, 19, 7, 21.5, 12);
             eye.cubicTo(19, 17, 15, 18.5, 12, 18.5);
             eye.cubicTo(9, 18.5, 5, 17, 2.5, 12);
             // Only stroked, because a filled lid would swallow the pupil, which is drawn in the
             // same colour.
             c.p.drawPath(eye);
             c.p.drawEllipse(QPointF(12, 12), 3, 3);
         }},
        {"visibility_off",
         [](const Canvas& c) {
             // The same outline as in "visibility"; an edit to one has to be repeated in the other
             // to keep the two eyes matching.
             QPainterPath eye;
             eye.moveTo(2.5, 12);
             eye.cubicTo(5, 7, 9, 5.5, 12, 5.5);
             eye.cubicTo(15, 5.5, 19, 7, 21.5, 12);
             eye.cubicTo(19, 17, 15, 18.5, 12, 18.5);
             eye.cubicTo(9, 18.5, 5, 17, 2.5, 12);
             c.p.drawPath(eye);
             c.p.drawEllipse(QPointF(12, 12), 3, 3);
             c.line(4, 4, 20, 20);
         }},
        {"note_edit",
         [](const Canvas& c) {
             c.poly({{12, 4.5}, {4.5, 4.5}, {4.5, 19.5}, {19.5, 19.5}, {19.5, 12}});
             c.poly({{17.5, 3.5}, {20.5, 6.5}, {12, 15}, {8.5, 15.5}, {9, 12}}, true);
         }},
        {"pdf",
         [](const Canvas& c) {
             c.sheet();
             c.cut(9, 14, 16, 14);
             c.cut(9, 17, 13, 17);
         }},
        {"document",
         [](const Canvas& c) {
             c.sheet();
             c.cut(9, 11, 16, 11);
             c.cut(9, 14, 16, 14);
             c.cut(9, 17, 16, 17);
         }},
        {"image",
         [](const Canvas& c) {
             c.rrect(3.5, 4.5, 17, 15, 2);
             c.cut(6.5, 17, 10.5, 12);
             c.cut(10.5, 12, 13.5, 15);
             c.cut(13.5, 15, 15.5, 13);
             c.cut(15.5, 13, 18, 17);
             c.cut(15.5, 8.5, 15.6, 8.5);
         }},
        {"file",
         [](const Canvas& c) {
             c.sheet();
             c.poly({{14, 3.5}, {14, 8.5}, {19, 8.5}});
         }},
        {"keyboard",
         [](const Canvas& c) {
             c.rrect(2.5, 6, 19, 12, 2);
             for (double x : {6.0, 9.5, 13.0, 16.5}) c.cut(x, 10, x + 0.1, 10);
             c.cut(8, 14.5, 16, 14.5);
         }},
        {"restart",
         [](const Canvas& c) {
             // Starts just left of the top at 100 degrees and runs 300 degrees anticlockwise to
             // 40, leaving a gap of 60 degrees. The arrow head below sits at the starting end, so
             // a new start angle means moving it too.
             c.p.drawArc(QRectF(5, 5, 14, 14), 100 * 16, 300 * 16);
             c.poly({{8.5, 3.5}, {10.8, 5.6}, {8.5, 8}});
         }},
        {"chat",
         [](const Canvas& c) {
             c.poly({{4, 5}, {20, 5}, {20, 16}, {10, 16}, {5.5, 19.5}, {6, 16}, {4, 16}}, true);
         }},
        {"link",
         [](const Canvas& c) {
             // A corner radius of 3 is half the height of 6, which makes each link a pill. The two
             // overlap by one unit, from x 11.5 to 12.5.
             c.rrect(2.5, 9, 10, 6, 3);
             c.rrect(11.5, 9, 10, 6, 3);
             c.line(8, 12, 16, 12);
         }},
        {"person_add",
         [](const Canvas& c) {
             c.circle(10, 8, 3.5);
             // Just the upper half of the ellipse is drawn, as shoulders that end at y 19; being
             // an arc, it stays unfilled.
             c.p.drawArc(QRectF(3.5, 13.5, 13, 11), 0, 180 * 16);
             c.line(19, 6, 19, 12);
             c.line(16, 9, 22, 9);
         }},
        {"filter",
         [](const Canvas& c) {
             c.poly({{4, 5}, {20, 5}, {14, 12.5}, {14, 19}, {10, 17}, {10, 12.5}}, true);
         }},
        {"sort",
         [](const Canvas& c) {
             c.line(4, 7, 20, 7);
             c.line(4, 12, 15, 12);
             c.line(4, 17, 10, 17);
         }},
        {"done_all",
         [](const Canvas& c) {
             c.poly({{2.5, 12.5}, {6.5, 16.5}, {14, 8}});
             c.poly({{9.5, 15.5}, {10.5, 16.5}, {21.5, 6}});
         }},
        {"more_vert",
         [](const Canvas& c) {
             // Filled without an outline, so the dots are solid in both variants and do not grow
             // with the pen width.
             for (double y : {6.0, 12.0, 18.0}) {
                 QPainterPath dot;
                 dot.addEllipse(QPointF(12, y), 1.3, 1.3);
                 c.p.fillPath(dot, c.color);
             }
         }},
        {"hourglass",
         [](const Canvas& c) {
             c.line(6, 3.5, 18, 3.5);
             c.line(6, 20.5, 18, 20.5);
             // The two sides mirror each other about x 12 (7.5 and 16.5) and meet in the middle.
             // They are open lines, so the glass is never filled.
             c.poly({{7.5, 3.5}, {7.5, 7}, {12, 12}, {7.5, 17}, {7.5, 20.5}});
             c.poly({{16.5, 3.5}, {16.5, 7}, {12, 12}, {16.5, 17}, {16.5, 20.5}});
         }},
        {"sync_off",
         [](const Canvas& c) {
             // Two arcs of 120 degrees, 30 to 150 and 210 to 330, leave equal gaps of 60 degrees
             // on the right and left.
             c.p.drawArc(QRectF(5, 5, 14, 14), 30 * 16, 120 * 16);
             c.p.drawArc(QRectF(5, 5, 14, 14), 210 * 16, 120 * 16);
             c.line(4, 4, 20, 20);
         }},
        {"cloud_off",
         [](const Canvas& c) {
             c.cloud(true);
             c.line(4, 4, 20, 20);
         }},
        {"search_off",
         [](const Canvas& c) {
             c.p.drawEllipse(QPointF(10.5, 10.5), 6, 6);
             c.line(15, 15, 20, 20);
             c.line(8, 8, 13, 13);
             c.line(13, 8, 8, 13);
         }},
        {"send",
         [](const Canvas& c) {
             c.poly({{4, 4.5}, {20.5, 12}, {4, 19.5}, {6.5, 12}}, true);
             c.cut(6.5, 12, 12.5, 12);
         }},
        {"delete",
         [](const Canvas& c) {
             c.line(4.5, 6.5, 19.5, 6.5);
             c.poly({{9.5, 6.5}, {9.5, 4}, {14.5, 4}, {14.5, 6.5}});
             c.poly({{6.5, 6.5}, {7.5, 20}, {16.5, 20}, {17.5, 6.5}}, true);
             c.cut(10.5, 10, 10.5, 16.5);
             c.cut(13.5, 10, 13.5, 16.5);
         }},
        {"chevron_right",
         [](const Canvas& c) {
             c.poly({{10, 7}, {15, 12}, {10, 17}});
         }},
        {"cloud_upload",
         [](const Canvas& c) {
             // The base stays open so that the arrow's shaft, which reaches down to y 19, passes
             // through the gap instead of crossing a line.
             c.cloud(false);
             c.line(12, 11, 12, 19);
             c.poly({{9, 14}, {12, 11}, {15, 14}});
         }},
        {"assignment_turned_in",
         [](const Canvas& c) {
             c.rrect(5.5, 5, 13, 16, 1.5);
             c.rrect(9, 3, 6, 3.5, 1);
             c.cut(8.5, 13.5, 11, 16);
             c.cut(11, 16, 15.5, 11);
         }},
        {"shield",
         [](const Canvas& c) {
             c.poly({{12, 3.5}, {19, 6.5}, {19, 11.5}, {12, 20.5}, {5, 11.5}, {5, 6.5}}, true);
         }},
    };
    return table;
}

}  // namespace

WorkspaceIcon::WorkspaceIcon(QQuickItem* parent) : QQuickPaintedItem(parent) {
    setAntialiasing(true);
    // The size used when a view sets none; one grid unit is then 18 / 24 = 0.75 of a logical
    // pixel.
    setImplicitWidth(18);
    setImplicitHeight(18);
    // The setters share this one signal, so a further property that affects the picture needs only
    // to emit it to be repainted.
    connect(this, &WorkspaceIcon::appearanceChanged, this, [this] { update(); });
}

void WorkspaceIcon::setName(const QString& v) {
    if (name_ == v) return;
    name_ = v;
    emit appearanceChanged();
}

void WorkspaceIcon::setColor(const QColor& v) {
    if (color_ == v) return;
    color_ = v;
    emit appearanceChanged();
}

void WorkspaceIcon::setFilled(bool v) {
    if (filled_ == v) return;
    filled_ = v;
    emit appearanceChanged();
}

// The picture has just two stroke widths, chosen in `paint` at 500, so going from 400 to 450
// repaints the same image while 400 to 500 thickens the lines.
void WorkspaceIcon::setWeight(double v) {
    if (weight_ == v) return;
    weight_ = v;
    emit appearanceChanged();
}

// Looks up once and does not follow the result further: "task" becomes "check_circle", while a
// name that is not in the table, such as "bell", comes back unchanged. Each glyph named on the
// right has to be a key of `drawings`, or the icon falls back to the dot in `paint`.
QString WorkspaceIcon::glyphFor(const QString& name) {
    // What the page logic calls an icon (by what it means) and the glyph that draws it.
    static const std::map<QString, QString> meanings = {
        {"alarm-add", "calendar"},
        {"briefcase", "jobs"},
        {"dashboard-custom", "dashboard"},
        {"event-available", "calendar"},
        {"forum", "inbox"},
        {"grid", "description"},
        {"group", "groups"},
        {"person", "people"},
        {"priority-high", "error"},
        {"rate-review", "description"},
        {"sparkle", "sparkles"},
        {"task", "check_circle"},
    };
    const auto it = meanings.find(name);
    return it == meanings.end() ? name : it->second;
}

// Accepts both meanings and glyph names, by the same translation as `paint`, so false means
// exactly that the fallback dot would be drawn.
bool WorkspaceIcon::knows(const QString& name) { return drawings().count(glyphFor(name)) > 0; }

void WorkspaceIcon::paint(QPainter* painter) {
    // The grid is square, so the shorter side sets the scale; an item without any area ends here,
    // before an empty layer is made.
    const double side = std::min(width(), height());
    if (side <= 0) return;
    // Draw into a transparent layer so the solid variant can clear its inner details.
    const qreal dpr = window() ? window()->effectiveDevicePixelRatio() : 1.0;
    // Sized in device pixels to stay sharp on dense screens, and rounded up so a fractional size
    // loses no edge: 18 at a ratio of 1.25 is 22.5, giving 23 pixels.
    QImage layer(QSize(std::ceil(side * dpr), std::ceil(side * dpr)), QImage::Format_ARGB32_Premultiplied);
    // Lets the painter below work in logical units, so its scale depends on `side` alone and the
    // ratio is not applied twice.
    layer.setDevicePixelRatio(dpr);
    layer.fill(Qt::transparent);
    {
        // This painter lives in its own block so that it has finished with the layer before the
        // layer is drawn into the item.
        QPainter p(&layer);
        p.setRenderHint(QPainter::Antialiasing);
        p.scale(side / 24.0, side / 24.0);
        // The width is in grid units and scales with the icon: 1.7 at a side of 18 gives about 1.3
        // logical pixels. Round caps are required, as the recipes rely on them for their dots.
        QPen pen(color_, weight_ >= 500 ? 2.0 : 1.7, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
        p.setPen(pen);
        p.setBrush(Qt::NoBrush);
        const Canvas canvas{p, filled_, color_};
        auto it = drawings().find(glyphFor(name_));
        if (it != drawings().end()) {
            it->second(canvas);
        } else {
            // An unknown or empty name still shows something: a solid dot in the middle, whatever
            // `filled_` says.
            p.setBrush(color_);
            p.drawEllipse(QPointF(12, 12), 3, 3);
        }
    }
    // Centres the square along the longer side: in an item 30 wide and 18 high the icon starts at
    // x 6.
    painter->drawImage(QRectF((width() - side) / 2, (height() - side) / 2, side, side), layer);
}

TintedImage::TintedImage(QQuickItem* parent) : QQuickPaintedItem(parent) {
    setAntialiasing(true);
    connect(this, &TintedImage::appearanceChanged, this, [this] { update(); });
}

void TintedImage::setSource(const QString& v) {
    if (source_ == v) return;
    source_ = v;
    // `QImage` takes resource paths that begin with a colon, not qrc URLs. Dropping three
    // characters keeps that colon: "qrc:/a/b.png" becomes ":/a/b.png". Other strings are passed on
    // as they are.
    QString path = v;
    if (path.startsWith(QLatin1String("qrc:"))) path = path.mid(3);
    // Loaded here, once per new source, and not at each paint. A file that cannot be read leaves a
    // null image, which still signals the change, so the previous picture disappears.
    image_ = QImage(path);
    emit appearanceChanged();
}

void TintedImage::setColor(const QColor& v) {
    if (color_ == v) return;
    color_ = v;
    emit appearanceChanged();
}

void TintedImage::paint(QPainter* painter) {
    if (image_.isNull() || width() <= 0 || height() <= 0) return;
    // Fits the whole image inside the item without distortion: 100 x 50 in an item of 40 x 40
    // becomes 40 x 20, placed 10 from the top.
    const QSizeF fitted = QSizeF(image_.size()).scaled(QSizeF(width(), height()), Qt::KeepAspectRatio);
    const QRectF target((width() - fitted.width()) / 2, (height() - fitted.height()) / 2, fitted.width(),
                        fitted.height());
    // The tint goes onto a separate image so that `image_` keeps its original pixels for the next
    // colour. The format must have an alpha channel, since the step below reads the shape from it.
    QImage tinted = image_.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    {
        QPainter p(&tinted);
        // SourceIn keeps the image's alpha and replaces its colours, so soft edges survive. An
        // image with no transparency therefore turns into a plain rectangle of `color_`.
        p.setCompositionMode(QPainter::CompositionMode_SourceIn);
        p.fillRect(tinted.rect(), color_);
    }
    // The tinted copy still has the file's own size, so it is smoothed as it is scaled to the
    // target.
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    painter->drawImage(target, tinted);
}
