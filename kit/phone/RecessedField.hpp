#pragma once
// The dark well the phone screens and settings rows sit in: the drawing kit's recessed
// surface (`RecessedSurface`) with an ink border.
#include <QRectF>

class QPainter;

namespace quorvel {

struct RecessedField {
    /// Paints the well filling `frame`; the content goes on top afterwards.
    static void paint(QPainter& painter, const QRectF& frame);
};

}  // namespace quorvel
