/*
 * Makes, paints and reads back the pictures kept of still layers: clearPicture gives a blank
 * premultiplied image, paintInto maps face points onto its pixels, and inkBounds and
 * everyPixelOpaque inspect the result. putsInk chains the first three on a throwaway picture to
 * learn whether content touches a region at all.
 */
#include "kit/visuals/views/drawing/KeptPicture.hpp"

#include <QPaintDevice>
#include <QPainter>

namespace quorvel::drawing {

// Without a paint device the ratio reads as 1.
double deviceDensity(const QPainter& painter) {
    return painter.device() != nullptr ? painter.device()->devicePixelRatioF() : 1.0;
}

// NaN fails both comparisons, so it is painted straight, like 0, negatives and anything past 8.
bool keepsPicturesAt(double density) { return density > 0 && density <= 8; }

QImage clearPicture(QSize pixels, double density) {
    QImage picture(pixels, QImage::Format_ARGB32_Premultiplied);
    picture.setDevicePixelRatio(density);
    picture.fill(Qt::transparent);
    return picture;
}

void paintInto(QImage& picture, QPointF origin, const QRectF& clip, const std::function<void(QPainter&)>& content) {
    QPainter painter(&picture);
    painter.translate(-origin);
    // Set after the translation, so the clip is in face points too; the painter ends at scope
    // exit, which finishes the picture before the function returns.
    painter.setClipRect(clip);
    content(painter);
}

QRect inkBounds(const QImage& picture) {
    const QImage argb = picture.format() == QImage::Format_ARGB32_Premultiplied
                            ? picture
                            : picture.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QRect bounds;
    for (int y = 0; y < argb.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(argb.constScanLine(y));
        int first = -1, last = -1;
        for (int x = 0; x < argb.width(); ++x) {
            // In premultiplied ARGB only a fully transparent pixel is all zero, so any non-zero
            // word counts as ink.
            if (line[x] != 0) {
                if (first < 0) first = x;
                last = x;
            }
        }
        if (first >= 0) bounds |= QRect(first, y, last - first + 1, 1);
    }
    return bounds;
}

bool everyPixelOpaque(const QImage& picture) {
    const QImage alpha = picture.convertToFormat(QImage::Format_Alpha8);
    // An empty picture has no pixel to fail and counts as opaque.
    for (int y = 0; y < alpha.height(); ++y) {
        const uchar* line = alpha.constScanLine(y);
        for (int x = 0; x < alpha.width(); ++x) {
            if (line[x] != 255) return false;
        }
    }
    return true;
}

bool putsInk(QSize pixels, double density, QPointF origin, const QRectF& clip,
             const std::function<void(QPainter&)>& content) {
    // Returns before content runs, so an empty probe costs nothing.
    if (pixels.isEmpty()) return false;
    QImage probe = clearPicture(pixels, density);
    paintInto(probe, origin, clip, content);
    return !inkBounds(probe).isEmpty();
}

}  // namespace quorvel::drawing
