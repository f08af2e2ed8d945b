/*
 * Paints the phone's dark well by handing the frame to `RecessedSurface` with the ink colour.
 */
#include "kit/phone/RecessedField.hpp"

#include "kit/visuals/model/Tokens.hpp"
#include "kit/visuals/views/drawing/RecessedSurface.hpp"

namespace quorvel {

void RecessedField::paint(QPainter& painter, const QRectF& frame) {
    RecessedSurface::paint(painter, frame, Tokens::ink);
}

}  // namespace quorvel
