/*
 * Paints the app icon. A continuous rounded plate is filled with the chassis colour, grain is
 * clipped to its outline, and an optional ink border is stroked inside the plate. Then a happy
 * mascot is drawn centred on the plate and lifted upward.
 */
#include "kit/visuals/views/mascot/AppIconView.hpp"

#include <QPainter>
#include <QPainterPath>

#include "kit/visuals/model/Tokens.hpp"
#include "kit/visuals/views/drawing/Grain.hpp"
#include "kit/visuals/views/drawing/Painting.hpp"
#include "kit/visuals/views/drawing/Shape.hpp"
#include "kit/visuals/views/mascot/MascotView.hpp"

namespace quorvel {

QRectF AppIconView::plate() const {
    // When `mac` is true, the plate is 824 on a side and centred in the canvas: a canvas of 1024
    // gives a margin of 100. Otherwise the plate fills the canvas.
    const double side = mac ? 824 : canvas;
    const double margin = (canvas - side) / 2;
    return {margin, margin, side, side};
}

void AppIconView::paint(QPainter& painter) const {
    const QRectF area = plate();
    const QPainterPath outline = Shape::continuousRoundedRectangle(cornerRadius()).in(area);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.fillPath(outline, drawing::toQColor(Tokens::chassis));
    // The nested save limits the clip to the grain; it is restored before the border is stroked.
    painter.save();
    painter.setClipPath(outline, Qt::IntersectClip);
    Grain{0.12}.paint(painter, area);
    painter.restore();
    if (borderWidth() > 0) {
        // The radius shrinks by half the stroke and the rectangle is inset for the stroke, so the
        // whole border lies inside the plate.
        const QPainterPath border = Shape::continuousRoundedRectangle(cornerRadius() - borderWidth() / 2)
                                        .in(drawing::insetForStroke(area, borderWidth()));
        drawing::strokePath(painter, border, drawing::toQColor(Tokens::ink), borderWidth());
    }
    // The painter is restored before the mascot, so the mascot is drawn with the caller's render
    // hints and no plate clip.
    painter.restore();

    const MascotView mascot{PixelArt::Face::happy, mascotScale(), false, 0, false};
    const QSizeF side = mascot.size();
    mascot.paint(painter,
                 QPointF(area.center().x() - side.width() / 2, area.center().y() - side.height() / 2 - mascotLift()));
}

}  // namespace quorvel
