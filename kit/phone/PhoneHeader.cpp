/*
 * Lays out and paints the phone's header strip: the happy mascot at the left edge, a block with
 * the pixel-font logo over the model's dymo label beside it, and a row of recessed grille slots
 * flush with the right edge. `layout` works out every rect from a top-left and a width, each part
 * centred vertically in the fixed strip `height`. `paint` only draws into the rects it is given,
 * so a caller runs `layout` first and passes its result.
 */
#include "kit/phone/PhoneHeader.hpp"

#include <QPainter>
#include <algorithm>

#include "generated/AppVersion.hpp"
#include "kit/visuals/model/Tokens.hpp"
#include "kit/visuals/views/drawing/BevelSurface.hpp"
#include "kit/visuals/views/drawing/DymoLabel.hpp"
#include "kit/visuals/views/drawing/Fonts.hpp"
#include "kit/visuals/views/drawing/Painting.hpp"
#include "kit/visuals/views/drawing/TextLine.hpp"
#include "kit/visuals/views/mascot/MascotView.hpp"

namespace quorvel {
namespace {

const QString logoText = QStringLiteral("QUORVEL");

// Straight, unlike the device's label: the phone header is drawn square to the screen.
DymoLabel modelLabel() { return DymoLabel{Quorvel::modelLabel(), DymoLabel::Tape::ink, PhoneHeader::labelSize, 0.0}; }

drawing::TextStyle logoStyle() {
    drawing::TextStyle style;
    style.font = Fonts::pixel(PhoneHeader::logoSize);
    style.color = drawing::toQColor(Tokens::acid);
    style.alignment = Qt::AlignLeft | Qt::AlignVCenter;
    return style;
}

MascotView mascot() { return MascotView{PixelArt::Face::happy, PhoneHeader::mascotScale, false, 0, false}; }

}  // namespace

PhoneHeader::Layout PhoneHeader::layout(QPointF topLeft, double width) {
    // Places a part of `size` at `x`, centred vertically in the strip measured from `topLeft.y()`,
    // whatever the part's own height.
    auto centred = [&](double x, QSizeF size) {
        return QRectF(QPointF(x, topLeft.y() + (height - size.height()) / 2), size);
    };
    Layout result;
    result.mascot = centred(topLeft.x(), mascot().size());

    const QSizeF labelSize = modelLabel().layoutSize();
    // The wider of the logo text and the label sets the block's width, so both share one left edge
    // and neither is cut.
    const double blockWidth = std::max(drawing::naturalWidth(logoText, logoStyle()), labelSize.width());
    const QRectF block =
        centred(result.mascot.right() + spacing, QSizeF(blockWidth, logoHeight + logoToLabel + labelSize.height()));
    result.logo = QRectF(block.topLeft(), QSizeF(blockWidth, logoHeight));
    result.label = QRectF(QPointF(block.left(), block.top() + logoHeight + logoToLabel), labelSize);

    // N slots take N widths and N − 1 gaps, with no gap after the last slot.
    const double grilleWidth = grilleSlots * slotWidth + (grilleSlots - 1) * slotSpacing;
    // The grille's right edge sits on the strip's right edge, `width` from `topLeft.x()`.
    result.grille = centred(topLeft.x() + width - grilleWidth, QSizeF(grilleWidth, slotHeight));
    return result;
}

void PhoneHeader::paint(QPainter& painter, const Layout& layout) {
    mascot().paint(painter, layout.mascot.topLeft());
    drawing::drawTextLine(painter, layout.logo, logoText, logoStyle());
    modelLabel().paint(painter, layout.label);

    const BevelSurface slot{Shape::continuousRoundedRectangle(slotRadius),
                            Tokens::slot,
                            Tokens::keyDepth,
                            Bevel::recessed(),
                            std::nullopt,
                            2};
    // Each slot is offset from the grille's left by one slot width plus one gap per slot before
    // it.
    for (int index = 0; index < grilleSlots; ++index) {
        slot.paint(painter, QRectF(layout.grille.left() + index * (slotWidth + slotSpacing), layout.grille.top(),
                                   slotWidth, slotHeight));
    }
}

}  // namespace quorvel
