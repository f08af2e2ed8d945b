/*
 * Strokes an acid outline around a face, pushed out by the gap plus half the stroke so the line's
 * inner edge sits gap points away, with the radius grown alike.
 */
#include "kit/phone/FocusRing.hpp"

#include "kit/visuals/model/Tokens.hpp"
#include "kit/visuals/views/drawing/Painting.hpp"
#include "kit/visuals/views/drawing/Shape.hpp"

namespace quorvel {

void FocusRing::paint(QPainter& painter, const QRectF& face, double cornerRadius) {
    const double grow = gap + width / 2;
    drawing::strokePath(
        painter, Shape::continuousRoundedRectangle(cornerRadius + grow).in(face.adjusted(-grow, -grow, grow, grow)),
        drawing::toQColor(Tokens::acid), width);
}

}  // namespace quorvel
