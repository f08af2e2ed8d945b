/*
 * Paints the sunken fill, then the caller's content, then the border, so the border lies over the
 * content.
 */
#include "kit/visuals/views/drawing/RecessedSurface.hpp"

#include <QPainter>

#include "kit/visuals/model/Tokens.hpp"
#include "kit/visuals/views/drawing/BevelSurface.hpp"
#include "kit/visuals/views/drawing/Painting.hpp"
#include "kit/visuals/views/drawing/Shape.hpp"

namespace quorvel {

void RecessedSurface::paint(QPainter& painter, const QRectF& frame, Color border,
                            const std::function<void(QPainter&)>& content) {
    BevelSurface{Shape::continuousRoundedRectangle(cornerRadius),
                 Tokens::inset,
                 Tokens::keyDepth,
                 Bevel::recessed(),
                 std::nullopt,
                 2}
        .paint(painter, frame);
    if (content) content(painter);
    // The border follows the same corner, shrunk with the inset.
    const QRectF edge = drawing::insetForStroke(frame, borderWidth);
    // Radius 6 less half of 1.5 is 5.25 on an edge inset by 0.75, so the stroke's outer side
    // follows the surface's own corner of 6.
    drawing::strokePath(painter, Shape::continuousRoundedRectangle(cornerRadius - borderWidth / 2).in(edge),
                        drawing::toQColor(border), borderWidth);
}

}  // namespace quorvel
