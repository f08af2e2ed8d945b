/*
 * Draws a toggle pad, which is a bevelled rounded key with an LED over a one-line label, raised
 * when off and pressed with a brighter label when on, and flips its state through the `setOn`
 * callback. `height` and `faceRect` use the same padding constants, so the face is the pad's full
 * height less `bottomPadding`.
 */
#include "kit/visuals/views/device/Pad.hpp"

#include <QPainter>

#include "kit/visuals/model/Tokens.hpp"
#include "kit/visuals/views/drawing/BevelSurface.hpp"
#include "kit/visuals/views/drawing/Fonts.hpp"
#include "kit/visuals/views/drawing/LED.hpp"
#include "kit/visuals/views/drawing/Painting.hpp"
#include "kit/visuals/views/drawing/TextLine.hpp"

namespace quorvel {

namespace {

// The line height of the tracked legend font, used both for the pad's height and for the legend's
// rectangle.
double legendHeight() {
    return drawing::lineHeight(drawing::trackedFont(Fonts::mono(true, Pad::legendSize), Pad::tracking));
}

}  // namespace

// Vertical padding above and below, the LED, the gap, the legend and the room under the face.
double Pad::height() { return 2 * verticalPadding + ledSize + spacing + legendHeight() + bottomPadding; }

// The face keeps the frame's width but not its height: it is `height()` less `bottomPadding`,
// whatever the frame's height.
QRectF Pad::faceRect(const QRectF& frame) {
    return {frame.left(), frame.top(), frame.width(), height() - bottomPadding};
}

void Pad::toggle() const {
    // Does nothing without a callback; otherwise it asks for the opposite of the current `on`.
    if (setOn) setOn(!on);
}

void Pad::paint(QPainter& painter, const QRectF& frame) const {
    const QRectF face = faceRect(frame);
    BevelSurface{Shape::continuousRoundedRectangle(cornerRadius),
                 on ? Tokens::panelPressed : Tokens::panel,
                 Tokens::keyDepth,
                 on ? Bevel::pressed() : Bevel::raised(raisedDepth),
                 Tokens::ink,
                 strokeWidth}
        .paint(painter, face);
    // The content box is inset by the padding; the LED sits at its top, centred horizontally.
    const QRectF content = face.adjusted(horizontalPadding, verticalPadding, -horizontalPadding, -verticalPadding);
    LED{on, Tokens::acid, ledSize}.paint(painter,
                                         QRectF(content.center().x() - ledSize / 2, content.top(), ledSize, ledSize));
    // The legend may shrink to `minimumScale` to fit a long label into the content width.
    const drawing::TextStyle legend{Fonts::mono(true, legendSize), tracking,
                                    drawing::toQColor(on ? Tokens::mascotWhite : Tokens::dim), Qt::AlignCenter,
                                    minimumScale};
    drawing::drawTextLine(painter,
                          QRectF(content.left(), content.top() + ledSize + spacing, content.width(), legendHeight()),
                          label, legend);
}

}  // namespace quorvel
