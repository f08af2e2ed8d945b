/*
 * Draws a box seen at an angle, with a front face at the lower left and a top and right side
 * receding up and right by `depthX` and `depthY`, together with its blurred floor shadow and the
 * flat casing that fills a face. `totalSize`, `frame` and `faceRect` place the face inside the
 * outer margins, `silhouette` and `topFace` trace the outline, and `paint` fills, grains and
 * strokes that outline. `floorShadowImage` keeps one blurred ellipse per width in a cache shared
 * by all callers under a mutex. `Casing` paints the face itself with edge bands, grain and a
 * border held inside the face.
 */
#include "kit/visuals/views/device/ObliqueShell.hpp"

#include <QImage>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <map>
#include <mutex>

#include "kit/visuals/model/Tokens.hpp"
#include "kit/visuals/views/drawing/Grain.hpp"
#include "kit/visuals/views/drawing/Painting.hpp"
#include "kit/visuals/views/drawing/Shadow.hpp"

namespace quorvel {
// The face plus the depth, padded by the four outer margins; for a 100 by 50 face with a depth of
// 8 by 6, the inner part is 108 by 56.
QSizeF ObliqueShell::totalSize(QSizeF face) const {
    return {outerLeading + face.width() + depthX + outerTrailing, outerTop + face.height() + depthY + outerBottom};
}

// The box's bounds without the margins; the depth is added to the right and at the top, so the
// face occupies the frame's lower-left corner.
QRectF ObliqueShell::frame(QSizeF face) const {
    return {outerLeading, outerTop, face.width() + depthX, face.height() + depthY};
}

// Moved down by `depthY` so the top side fits above the face, which shares the frame's left edge.
QRectF ObliqueShell::faceRect(QSizeF face) const { return {QPointF(outerLeading, outerTop + depthY), face}; }

namespace {

// Joins the corners in order and closes the path; the first element is dereferenced, so the list
// must not be empty.
QPainterPath closedOutline(std::initializer_list<QPointF> corners) {
    QPainterPath path;
    path.moveTo(*corners.begin());
    for (auto corner = corners.begin() + 1; corner != corners.end(); ++corner) path.lineTo(*corner);
    path.closeSubpath();
    return path;
}

}  // namespace

// A hexagon: the frame's rectangle with its top-left and bottom-right corners cut off diagonally
// by the depth, which is the outline of the front, top and right sides together.
QPainterPath ObliqueShell::silhouette(const QRectF& frame) const {
    const double x = frame.left();
    const double y = frame.top();
    const double w = frame.width();
    const double h = frame.height();
    return closedOutline(
        {{x, y + depthY}, {x + depthX, y}, {x + w, y}, {x + w, y + h - depthY}, {x + w - depthX, y + h}, {x, y + h}});
}

// The parallelogram between the front's top edge at `y + depthY` and the back edge at `y`, shifted
// right by `depthX`.
QPainterPath ObliqueShell::topFace(const QRectF& frame) const {
    const double x = frame.left();
    const double y = frame.top();
    const double w = frame.width();
    return closedOutline({{x, y + depthY}, {x + depthX, y}, {x + w, y}, {x + w - depthX, y + depthY}});
}

void ObliqueShell::paint(QPainter& painter, const QRectF& frame) const {
    const QPainterPath outline = silhouette(frame);
    const QPainterPath top = topFace(frame);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    // The whole outline gets the side colour first, and the top face is then painted over it, so
    // only the right side keeps the side colour around the front.
    painter.fillPath(outline, drawing::toQColor(Tokens::side));
    painter.fillPath(top, drawing::toQColor(Tokens::top));

    painter.save();
    // The grain is clipped to the top face, because it fills the face's bounding rectangle, which
    // also covers parts of the sides.
    painter.setClipPath(top, Qt::IntersectClip);
    Grain{0.1}.paint(painter, top.boundingRect());
    painter.restore();

    // The edge between the top and the right side, from the front's top-right corner up to the
    // frame's top-right corner.
    QPainterPath crease;
    crease.moveTo(frame.right() - depthX, frame.top() + depthY);
    crease.lineTo(frame.right(), frame.top());
    drawing::strokePath(painter, crease, drawing::toQColor(Tokens::ink), 1.5);

    // The outline is stroked last, over both fills, with round joins so the six corners do not
    // form mitre spikes.
    QPen pen = drawing::strokePen(drawing::toQColor(Tokens::ink), 3);
    pen.setJoinStyle(Qt::RoundJoin);
    painter.strokePath(outline, pen);
    painter.restore();
}

// The blurred shadow ellipse for a `width`-point box, held at half a pixel per point and cached by
// its exact width.
QImage ObliqueShell::floorShadowImage(double width) {
    // The shadow has no edge to keep sharp, so it is blurred at half a pixel per point and
    // drawn magnified: a sixteenth of the work of blurring it at a 2x screen's density.
    constexpr double pixelsPerPoint = 0.5;
    constexpr double radius = 6;
    // Both statics are shared by every caller, and the lock is held for the whole lookup and
    // build, so two threads asking for the same new width build it only once.
    static std::mutex lock;
    static std::map<double, QImage> cache;
    std::lock_guard guard(lock);
    if (const auto found = cache.find(width); found != cache.end()) return found->second;

    // Room around the ellipse for the blur to spread into, measured in pixels at the half-density
    // radius of 3.
    const int margin = drawing::blurSpread(radius * pixelsPerPoint);
    // A negative width gives a zero-width ellipse; for a width of 200 points, the ellipse is 100
    // pixels across.
    const QSizeF ellipse(std::max(0.0, width) * pixelsPerPoint, floorShadowHeight * pixelsPerPoint);
    QImage image(static_cast<int>(std::ceil(ellipse.width())) + 2 * margin,
                 static_cast<int>(std::ceil(ellipse.height())) + 2 * margin, QImage::Format_ARGB32_Premultiplied);
    // A failed or empty image is returned uncached, and `paintFloorShadow` skips it.
    if (image.isNull()) return image;
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing, true);
        painter.setPen(Qt::NoPen);
        painter.setBrush(drawing::toQColor(Tokens::black, 0.25));
        painter.drawEllipse(QRectF(QPointF(margin, margin), ellipse));
    }
    drawing::blurAlpha(image, radius * pixelsPerPoint);
    // A ratio of 0.5 makes each pixel span two points when drawn, so the image is drawn at twice
    // its pixel size.
    image.setDevicePixelRatio(pixelsPerPoint);
    // `emplace` runs only after the earlier lookup failed under the same lock, so it always
    // inserts.
    cache.emplace(width, image);
    return image;
}

// Places the cached shadow under the frame, inset on both sides and dropped by `floorShadowDrop`
// below the frame's bottom.
void ObliqueShell::paintFloorShadow(QPainter& painter, const QRectF& frame) {
    const double width = frame.width() - 2 * floorShadowInset;
    // A negated comparison, so a NaN width is rejected along with zero and negative widths.
    if (!(width > 0)) return;
    const QImage shadow = floorShadowImage(width);
    if (shadow.isNull()) return;
    // The blur margin converted back to points: the image height in points minus the ellipse
    // height, halved; this includes any rounding from `ceil`.
    const double margin = (shadow.height() / shadow.devicePixelRatio() - floorShadowHeight) / 2;
    // Where the ellipse itself should land; the image is then moved up and left by the margin
    // around it.
    const QPointF ellipseTopLeft(frame.left() + floorShadowInset, frame.bottom() - floorShadowHeight + floorShadowDrop);
    painter.save();
    // Smooth filtering, because the half-density image is magnified twofold.
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    painter.drawImage(ellipseTopLeft - QPointF(margin, margin), shadow);
    painter.restore();
}

namespace {

// A hard inner shadow of a rectangle is the rectangle less itself moved by the offset: a band
// along two edges. Painted as such, it costs two fills instead of a layer the casing's size.
void paintRectangleInnerShadow(QPainter& painter, const QRectF& rect, const QColor& colour, QPointF offset) {
    // Offsets larger than the rectangle are clamped, so the bands at most fill it.
    const double dx = std::min(std::abs(offset.x()), rect.width());
    const double dy = std::min(std::abs(offset.y()), rect.height());
    const QRectF across = offset.y() >= 0 ? QRectF(rect.left(), rect.top(), rect.width(), dy)
                                          : QRectF(rect.left(), rect.bottom() - dy, rect.width(), dy);
    // The side band starts below a top band or stops above a bottom band, so the corner is filled
    // once and a translucent colour is not doubled there; with an offset of (2, 2), that gives a
    // 2-point band across the top and a 2-point band down the left below it.
    const double sideTop = offset.y() >= 0 ? across.bottom() : rect.top();
    const QRectF side = offset.x() >= 0 ? QRectF(rect.left(), sideTop, dx, rect.height() - dy)
                                        : QRectF(rect.right() - dx, sideTop, dx, rect.height() - dy);
    painter.fillRect(across, colour);
    painter.fillRect(side, colour);
}

}  // namespace

// The chassis fill, then a faint light band along the top and left edges and a darker band along
// the bottom (4 points) and right (3 points), then grain over everything, in that order.
void Casing::paint(QPainter& painter, const QRectF& face) {
    painter.fillRect(face, drawing::toQColor(Tokens::chassis));
    paintRectangleInnerShadow(painter, face, drawing::toQColor(Tokens::white, 0.14), QPointF(2, 2));
    paintRectangleInnerShadow(painter, face, drawing::toQColor(Tokens::black, 0.5), QPointF(-3, -4));
    Grain{grainOpacity}.paint(painter, face);
}

// The rectangle is inset by `insetForStroke` for `borderWidth`, so the stroke that `strokePath`
// draws along it covers a band inside `face`.
void Casing::paintBorder(QPainter& painter, const QRectF& face) {
    QPainterPath border;
    border.addRect(drawing::insetForStroke(face, borderWidth));
    drawing::strokePath(painter, border, drawing::toQColor(Tokens::ink), borderWidth);
}

}  // namespace quorvel
