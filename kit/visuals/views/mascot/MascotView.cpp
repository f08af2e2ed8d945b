/*
 * Draws the mascot straight through PixelMapView, with no bitmap cache and no glow. The body is
 * drawn at a whole-cell size, then the face cells are drawn clipped to the 10 by 7 screen and
 * moved sideways by `faceShift`.
 */
#include "kit/visuals/views/mascot/MascotView.hpp"

#include <algorithm>

#include <QPainter>

#include "kit/visuals/views/drawing/Painting.hpp"
#include "kit/visuals/views/drawing/PixelMapView.hpp"

namespace quorvel {

namespace {

constexpr int bodyCells = 16;

}  // namespace

double MascotView::cellSize() const { return wholeCellScale(scale); }

// Square, at 16 cells a side.
QSizeF MascotView::size() const { return {bodyCells * cellSize(), bodyCells * cellSize()}; }

void MascotView::paint(QPainter& painter, const QPointF& topLeft) const {
    const double cell = cellSize();
    // A zero or negative cell size draws nothing.
    if (cell <= 0) return;
    const QPointF corner = drawing::snappedToDevicePixels(painter, topLeft);
    // The corner is snapped so every cell edge falls on a device pixel.
    PixelMapView(PixelArt::body(), PixelArt::bodyPalette(broke, onScreen), cell).paint(painter, corner);

    const auto& faces = PixelArt::faces();
    const auto found = faces.find(face);
    // A face with no art leaves the body without a face.
    if (found == faces.end()) return;
    // Past the screen's width a shift shows nothing more; clamping keeps the cell sums in range.
    const int shift = std::clamp(faceShift, -bodyCells, bodyCells);
    painter.save();
    // IntersectClip narrows any clip the caller already set rather than replacing it.
    painter.setClipRect(QRectF(corner.x() + PixelArt::screenOrigin.x * cell,
                               corner.y() + PixelArt::screenOrigin.y * cell, 10 * cell, 7 * cell),
                        Qt::IntersectClip);
    PixelMapView(found->second, PixelArt::facePalette(broke), cell,
                 {PixelArt::screenOrigin.x + shift, PixelArt::screenOrigin.y})
        .paint(painter, corner);
    painter.restore();
}

std::string MascotView::accessibilityLabel() const {
    // The same wording as AnimatedMascot's label, built as a std::string.
    return "Quorvel mascot, " + std::string(PixelArt::rawValue(face)) + " face";
}

}  // namespace quorvel
