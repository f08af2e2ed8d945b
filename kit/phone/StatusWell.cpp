/*
 * Draws a recessed status strip: an LED lamp on the left, a line of text, and an optional
 * right-aligned bold dim note. `layout` gives rects in strip coordinates for a width, and the text
 * takes whatever the lamp and the note leave. `paint` shifts those rects onto the frame and asks
 * `lampLit` for the time shown, so a pulsing lamp blinks from that time alone without a timer of
 * its own.
 */
#include "kit/phone/StatusWell.hpp"

#include <algorithm>

#include "kit/phone/PulsingLED.hpp"
#include "kit/phone/RecessedField.hpp"
#include "kit/visuals/model/Tokens.hpp"
#include "kit/visuals/views/drawing/Fonts.hpp"
#include "kit/visuals/views/drawing/LED.hpp"
#include "kit/visuals/views/drawing/Painting.hpp"
#include "kit/visuals/views/drawing/TextLine.hpp"

namespace quorvel {
namespace {

drawing::TextStyle textStyle(bool on) {
    drawing::TextStyle style;
    style.font = Fonts::mono(false, StatusWell::textSize);
    // The text is white while `on` and dim otherwise, even while the lamp pulses.
    style.color = drawing::toQColor(on ? Tokens::mascotWhite : Tokens::dim);
    style.alignment = Qt::AlignLeft | Qt::AlignVCenter;
    return style;
}

drawing::TextStyle rightStyle() {
    drawing::TextStyle style;
    style.font = Fonts::mono(true, StatusWell::rightSize);
    style.tracking = StatusWell::rightTracking;
    style.color = drawing::toQColor(Tokens::dim);
    style.alignment = Qt::AlignRight | Qt::AlignVCenter;
    return style;
}

}  // namespace

StatusWell::Layout StatusWell::layout(double width) const {
    Layout layout;
    layout.lamp = {horizontalPadding, (height - lampSize) / 2, lampSize, lampSize};
    // With no right note, the text runs up to the right padding.
    double textRight = width - horizontalPadding;
    if (right) {
        const double rightWidth =
            drawing::naturalWidth(drawing::singleLine(QString::fromStdString(*right)), rightStyle());
        layout.right = {width - horizontalPadding - rightWidth, 0, rightWidth, height};
        // With a note, the text stops two spacings plus the minimum gap short of the note's left
        // edge.
        textRight = layout.right.left() - 2 * spacing - minimumGap;
    }
    const double textLeft = layout.lamp.right() + spacing;
    // The text width drops to zero, not below, when a long note crowds it out.
    layout.text = {textLeft, 0, std::max(0.0, textRight - textLeft), height};
    return layout;
}

// A pulsing strip ignores `on` for the lamp; `on` still picks the text colour.
bool StatusWell::lampLit(double secondsShown) const { return pulsing ? PulsingLED::litAfter(secondsShown) : on; }

void StatusWell::paint(QPainter& painter, const QRectF& frame, double secondsShown) const {
    RecessedField::paint(painter, frame);
    const Layout parts = layout(frame.width());
    LED{lampLit(secondsShown), color, lampSize}.paint(painter, parts.lamp.translated(frame.topLeft()));
    drawing::drawTextLine(painter, parts.text.translated(frame.topLeft()), QString::fromStdString(text), textStyle(on));
    if (right) {
        drawing::drawTextLine(painter, parts.right.translated(frame.topLeft()), QString::fromStdString(*right),
                              rightStyle());
    }
}

// With a note, the label reads as the text, a comma, then the note.
std::string StatusWell::accessibilityLabel() const { return right ? text + ", " + *right : text; }

}  // namespace quorvel
