/*
 * A round bevelled key. It is hit-tested as a circle about the cap's centre, named and explained
 * according to its glyph, and painted as a cap with crossed bars, two stacked bars or a ring.
 * Hovering lightens the cap and the glyph, and for the cross glyph the help text depends on how
 * the window is brought back.
 */
#include "kit/visuals/views/device/HideKey.hpp"

#include <QPainter>
#include <QPainterPath>

#include "kit/visuals/model/Tokens.hpp"
#include "kit/visuals/views/drawing/BevelSurface.hpp"
#include "kit/visuals/views/drawing/Painting.hpp"

namespace quorvel {

bool HideKey::contains(QPointF topLeft, QPointF point) const {
    const QPointF centre = capRect(topLeft).center();
    const double dx = point.x() - centre.x();
    const double dy = point.y() - centre.y();
    const double radius = size / 2;
    // Squared distances avoid a square root; corners of the square cap fall outside. With size 28
    // the radius is 14, and a point (10, 10) from the centre lies about 14.1 away and misses.
    return dx * dx + dy * dy <= radius * radius;
}

QString HideKey::accessibilityLabel(Glyph glyph) {
    switch (glyph) {
        case Glyph::strip: return QStringLiteral("Compact strip");
        case Glyph::device: return QStringLiteral("Full device");
        // The cross breaks out to the shared "Hide" return, which is also what any unlisted value
        // gets.
        case Glyph::cross: break;
    }
    return QStringLiteral("Hide");
}

QString HideKey::help(Glyph glyph, Recall recall) {
    switch (glyph) {
        case Glyph::strip: return QStringLiteral("Swap for the compact strip.");
        case Glyph::device: return QStringLiteral("Swap for the full device.");
        case Glyph::cross: break;
    }
    // recall only matters for the cross; the strip and device glyphs return before it is read.
    return recall == Recall::tray
               ? QStringLiteral("Hide this window. Bring it back from the tray.")
               : QStringLiteral("Hide this window. Bring it back from the launcher, or by running quorvel again.");
}

void HideKey::paint(QPainter& painter, QPointF topLeft) const {
    const QRectF cap = capRect(topLeft);
    // Hovering switches the cap's fill to the pressed panel colour.
    BevelSurface{Shape::circle(),  hovering ? Tokens::panelPressed : Tokens::panel,
                 Tokens::keyDepth, Bevel::raised(capDepth),
                 Tokens::ink,      strokeWidth}
        .paint(painter, cap);

    // save and restore keep antialiasing and the per-bar transforms from reaching the caller's
    // painter.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    const QColor colour = drawing::toQColor(hovering ? Tokens::mascotWhite : Tokens::dim);
    const QPointF centre = cap.center();
    // The bar is centred on the origin so it can be rotated about the cap's centre.
    const QRectF bar(-barLength() / 2, -barThickness / 2, barLength(), barThickness);
    switch (glyph) {
        case Glyph::cross:
            for (const double angle : {45.0, -45.0}) {
                // Each bar gets its own save, translate, rotate and restore, so the second
                // rotation starts from the unrotated state rather than adding to the first.
                painter.save();
                painter.translate(centre);
                painter.rotate(angle);
                painter.fillRect(bar, colour);
                painter.restore();
            }
            break;
        case Glyph::strip:
            // Stacked 3 points apart: the gap between the bars, centred on the cap.
            for (const double offset : {-(barThickness + 3) / 2, (barThickness + 3) / 2}) {
                painter.fillRect(bar.translated(centre + QPointF(0, offset)), colour);
            }
            break;
        case Glyph::device: {
            const double diameter = deviceCircleDiameter();
            const QRectF circle(centre.x() - diameter / 2, centre.y() - diameter / 2, diameter, diameter);
            // A 2-point line inside the circle's edge.
            QPainterPath ring;
            ring.addEllipse(drawing::insetForStroke(circle, 2));
            drawing::strokePath(painter, ring, colour, 2);
            break;
        }
    }
    painter.restore();
}

}  // namespace quorvel
