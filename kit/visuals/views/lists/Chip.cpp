/*
 * Draws a small raised rounded label, acid-coloured when `ok` is set and broke-coloured otherwise,
 * with 11-point mono ink text centred on its face. `size()` measures the text and adds padding,
 * and `faceRect()` takes that size less the bottom padding. `paint()` draws into `faceRect()`, so
 * the drawn face always follows the measured text.
 */
#include "kit/visuals/views/lists/Chip.hpp"

#include <QPainter>

#include "kit/visuals/model/Tokens.hpp"
#include "kit/visuals/views/drawing/BevelSurface.hpp"
#include "kit/visuals/views/drawing/Fonts.hpp"
#include "kit/visuals/views/drawing/Painting.hpp"
#include "kit/visuals/views/drawing/TextLine.hpp"

namespace quorvel {
namespace {

// Shared by `size()` and `paint()`, so the measured text is the text that gets drawn.
drawing::TextStyle chipStyle() {
    return {Fonts::mono(true, 11), 0, drawing::toQColor(Tokens::ink), Qt::AlignCenter, 1};
}

}  // namespace

QSizeF Chip::size() const {
    const QSizeF text = drawing::naturalSize(this->text, chipStyle());
    // For text measuring 40×14, the chip is 40 + 2 * horizontalPadding wide and 14 + bottomPadding
    // tall.
    return {text.width() + 2 * horizontalPadding, text.height() + bottomPadding};
}

QRectF Chip::faceRect(QPointF topLeft) const {
    const QSizeF laidOut = size();
    // The face leaves out the bottomPadding strip under it, which `size()` still reserves.
    return {topLeft, QSizeF(laidOut.width(), laidOut.height() - bottomPadding)};
}

void Chip::paint(QPainter& painter, QPointF topLeft) const {
    const QRectF face = faceRect(topLeft);
    BevelSurface{Shape::continuousRoundedRectangle(3),
                 ok ? Tokens::acid : Tokens::broke,
                 ok ? Tokens::acidDeep : Tokens::brokeDeep,
                 Bevel::raised(depth),
                 Tokens::ink,
                 1.5}
        .paint(painter, face);
    drawing::drawTextLine(painter, face, text, chipStyle());
}

}  // namespace quorvel
