/*
 * A round back key that paints a raised bevelled circle with a mirrored pixel chevron and runs its
 * action when a tap lands inside the circle.
 */
#include "kit/phone/BackKey.hpp"

#include <algorithm>

#include "kit/visuals/model/Tokens.hpp"
#include "kit/visuals/views/drawing/BevelSurface.hpp"
#include "kit/visuals/views/drawing/PixelMapView.hpp"

namespace quorvel {

// Reverses each row of the shared chevron map, mirroring it left to right.
PixelArt::PixelMap BackKey::leftChevron() {
    PixelArt::PixelMap rows = PixelArt::chevron();
    for (std::string& row : rows) std::reverse(row.begin(), row.end());
    return rows;
}

// The point is in key-local coordinates with the origin at the top-left; the test is inclusive, so
// a point on the rim counts as a hit.
bool BackKey::hits(const QPointF& point) {
    const QPointF centre(diameter / 2, diameter / 2);
    const QPointF offset = point - centre;
    return offset.x() * offset.x() + offset.y() * offset.y() <= (diameter / 2) * (diameter / 2);
}

void BackKey::paint(QPainter& painter, const QPointF& topLeft) const {
    const QRectF circle(topLeft, QSizeF(diameter, diameter));
    BevelSurface{Shape::circle(), Tokens::panel, Tokens::keyDepth, Bevel::raised(depth), Tokens::ink, strokeWidth}
        .paint(painter, circle);
    PixelMapView(leftChevron(), {{'X', Tokens::acid}}, chevronScale).paint(painter, circle);
}

bool BackKey::tap(const QPointF& point) const {
    if (!hits(point)) return false;
    // A hit counts as handled even when no action is set.
    if (action) action();
    return true;
}

}  // namespace quorvel
