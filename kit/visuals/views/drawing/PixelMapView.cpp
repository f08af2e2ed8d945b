/*
 * Lays out a text pixel map as square cells: the constructor fixes a whole-number scale, the cell
 * counts and origin give size and cellRect, and paint fills each cell the palette colours from a
 * snapped corner with antialiasing off.
 */
#include "kit/visuals/views/drawing/PixelMapView.hpp"

#include <algorithm>
#include <cmath>

#include <QPainter>

#include "kit/visuals/views/drawing/Painting.hpp"

namespace quorvel {

double wholeCellScale(double scale) {
    if (!std::isfinite(scale) || scale <= 0) return 0;
    // std::round goes half away from zero: 2.5 becomes 3, while 0.4 becomes 0 and so draws
    // nothing.
    return std::round(scale);
}

PixelMapView::PixelMapView(PixelArt::PixelMap map, PixelArt::Palette palette, double scale, PixelArt::Cell origin)
    : map(std::move(map)), palette(std::move(palette)), scale(wholeCellScale(scale)), origin(origin) {}

int PixelMapView::widthInCells() const {
    std::size_t longest = 0;
    // Rows may differ in length; the longest sets the width.
    for (const std::string& row : map) longest = std::max(longest, row.size());
    return static_cast<int>(longest);
}

int PixelMapView::heightInCells() const { return static_cast<int>(map.size()); }

QSizeF PixelMapView::size() const {
    // In floating point: an origin near the integer limits must not overflow.
    return {std::max(0.0, scale * (static_cast<double>(widthInCells()) + origin.x)),
            std::max(0.0, scale * (static_cast<double>(heightInCells()) + origin.y))};
}

QRectF PixelMapView::cellRect(int column, int row) const {
    return {scale * (static_cast<double>(column) + origin.x), scale * (static_cast<double>(row) + origin.y), scale,
            scale};
}

void PixelMapView::paint(QPainter& painter, const QRectF& frame) const {
    const QSizeF box = size();
    paint(painter, QPointF(frame.center().x() - box.width() / 2, frame.center().y() - box.height() / 2));
}

void PixelMapView::paint(QPainter& painter, const QPointF& topLeft) const {
    if (scale <= 0) return;
    // Snapping the corner once moves every cell by the same amount, so the map keeps its shape
    // while its corner sits on a device pixel.
    const QPointF corner = drawing::snappedToDevicePixels(painter, topLeft);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    PixelArt::forEachColouredCell(map, palette, [&](int column, int row, const Color& colour) {
        painter.fillRect(cellRect(column, row).translated(corner), drawing::toQColor(colour));
    });
    painter.restore();
}

}  // namespace quorvel
