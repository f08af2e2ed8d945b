/*
 * Group opacity in three steps: makeLayer sizes a transparent image for bounds at the painter's
 * density, beginPainting points a painter at it in the caller's coordinates, and drawInto
 * composites it back. paintedLayer runs these for a content callback; paintWithOpacity skips the
 * layer when opacity needs none.
 */
#include "kit/visuals/views/drawing/Layer.hpp"

#include <algorithm>
#include <cmath>

#include <QPainter>

#include "kit/visuals/views/drawing/Painting.hpp"

namespace quorvel::drawing {

namespace {

constexpr double maximumLayerSide = 16384;

bool finiteRect(const QRectF& rect) {
    return std::isfinite(rect.x()) && std::isfinite(rect.y()) && std::isfinite(rect.width()) &&
           std::isfinite(rect.height());
}

}  // namespace

Layer makeLayer(const QPainter& painter, const QRectF& bounds) {
    Layer layer;
    // A default layer has a null image, so each early return here reads as isNull.
    if (!finiteRect(bounds) || bounds.width() <= 0 || bounds.height() <= 0) return layer;
    const QTransform& transform = painter.deviceTransform();
    const double density = devicePixelsPerPoint(painter);
    QRectF rect = bounds;
    double width = std::ceil(bounds.width() * density);
    double height = std::ceil(bounds.height() * density);
    bool invertible = false;
    const QTransform inverse = transform.inverted(&invertible);
    // Only a translate-and-scale transform can be aligned; rotated or sheared ones keep the
    // unaligned pixel size.
    if (transform.type() <= QTransform::TxScale && invertible) {
        // Line the layer up with the device pixels so hard edges stay hard.
        const QRectF device = transform.mapRect(bounds);
        // Example: bounds from 0.3 to 10.7 under a scale of 2 cover device 0.6 to 21.4, rounded
        // out to 0 to 22, giving 22 pixels and a rect of 0 to 11.
        const QRectF aligned(QPointF(std::floor(device.left()), std::floor(device.top())),
                             QPointF(std::ceil(device.right()), std::ceil(device.bottom())));
        rect = inverse.mapRect(aligned);
        width = aligned.width();
        height = aligned.height();
    }
    // Written negated so NaN sizes fail too.
    if (!(width >= 1 && height >= 1 && width <= maximumLayerSide && height <= maximumLayerSide)) return layer;
    layer.image = QImage(static_cast<int>(width), static_cast<int>(height), QImage::Format_ARGB32_Premultiplied);
    if (layer.image.isNull()) return layer;
    layer.image.setDevicePixelRatio(density);
    // A new QImage holds undefined pixels, so it is cleared before use.
    layer.image.fill(Qt::transparent);
    layer.rect = rect;
    return layer;
}

void Layer::beginPainting(QPainter& layerPainter) {
    layerPainter.begin(&image);
    layerPainter.setRenderHint(QPainter::Antialiasing, true);
    layerPainter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    // The device pixel ratio maps points to pixels; this maps the caller's points onto the layer.
    const double density = image.devicePixelRatio();
    // This ratio stretches rect exactly over the image's pixels, and translating afterwards puts
    // rect's top-left at the image origin; the caller must end the painter.
    layerPainter.scale(rect.width() * density / image.width(), rect.height() * density / image.height());
    layerPainter.translate(-rect.topLeft());
}

void Layer::drawInto(QPainter& painter, double opacity) const {
    if (image.isNull() || !(opacity > 0)) return;
    painter.save();
    // Multiplies into the painter's existing opacity, capped at 1; NaN and 0 already returned
    // above.
    painter.setOpacity(painter.opacity() * std::min(opacity, 1.0));
    // A layer lined up with the device pixels is copied; only a rotated one needs filtering.
    painter.setRenderHint(QPainter::SmoothPixmapTransform, painter.deviceTransform().type() > QTransform::TxScale);
    painter.drawImage(rect, image);
    painter.restore();
}

Layer paintedLayer(const QPainter& painter, const QRectF& bounds, const std::function<void(QPainter&)>& content) {
    Layer layer = makeLayer(painter, bounds);
    if (layer.isNull()) return layer;
    QPainter layerPainter;
    layer.beginPainting(layerPainter);
    content(layerPainter);
    layerPainter.end();
    return layer;
}

void paintWithOpacity(QPainter& painter, const QRectF& bounds, double opacity,
                      const std::function<void(QPainter&)>& content) {
    if (!(opacity > 0)) return;
    // No layer is needed at full opacity; save and restore keep the content's state changes from
    // leaking out.
    if (opacity >= 1) {
        painter.save();
        content(painter);
        painter.restore();
        return;
    }
    paintedLayer(painter, bounds, content).drawInto(painter, opacity);
}

}  // namespace quorvel::drawing
