/*
 * Draws a completion marker centred in its frame: a hollow ring in the secondary colour while not
 * done, and a green disc with a white rounded tick once done.
 */
#include "kit/phone/CheckCircle.hpp"

#include <QPainter>
#include <QPainterPath>
#include <algorithm>

#include "kit/visuals/model/Tokens.hpp"
#include "kit/visuals/views/drawing/Painting.hpp"

namespace quorvel {

QColor CheckCircle::doneColor() { return drawing::toQColor(Tokens::green); }

void CheckCircle::paint(QPainter& painter, const QRectF& frame) const {
    const double side = std::min(frame.width(), frame.height());
    // A frame with no positive side draws nothing.
    if (side <= 0) return;
    QRectF circle(0, 0, side, side);
    circle.moveCenter(frame.center());
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    if (!done) {
        painter.setPen(QPen(secondary, ringWidth));
        painter.setBrush(Qt::NoBrush);
        // Insetting by half the pen width keeps the whole stroke inside the square.
        const double half = ringWidth / 2;
        painter.drawEllipse(circle.adjusted(half, half, -half, -half));
        painter.restore();
        return;
    }
    painter.setPen(Qt::NoPen);
    painter.setBrush(doneColor());
    painter.drawEllipse(circle);
    QPainterPath tick;
    // Tick points are fractions of the side, so the mark scales with the circle; the pen is 11 %
    // of the side but never under 1.5 points.
    tick.moveTo(circle.left() + side * 0.28, circle.top() + side * 0.52);
    tick.lineTo(circle.left() + side * 0.44, circle.top() + side * 0.68);
    tick.lineTo(circle.left() + side * 0.73, circle.top() + side * 0.35);
    QPen pen(drawing::toQColor(Tokens::white), std::max(1.5, side * 0.11), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(tick);
    painter.restore();
}

}  // namespace quorvel
