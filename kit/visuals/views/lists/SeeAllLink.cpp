/*
 * Paints a centred link made of a text label and a chevron glyph after it, both in acid.
 * `chevronRect` places the chevron from the text's natural width, and `paint` works the text
 * rectangle back out from that chevron, so the two never drift apart.
 */
#include "kit/visuals/views/lists/SeeAllLink.hpp"

#include <algorithm>

#include <QPainter>

#include "kit/visuals/model/PixelArt.hpp"
#include "kit/visuals/model/Tokens.hpp"
#include "kit/visuals/views/drawing/Fonts.hpp"
#include "kit/visuals/views/drawing/Painting.hpp"
#include "kit/visuals/views/drawing/PixelMapView.hpp"
#include "kit/visuals/views/drawing/TextLine.hpp"

namespace quorvel {
namespace {

drawing::TextStyle linkStyle() {
    return {Fonts::mono(true, 11), 1.32, drawing::toQColor(Tokens::acid), Qt::AlignLeft | Qt::AlignVCenter, 1};
}

const PixelMapView& chevron() {
    // Built once on first use and then shared: the chevron art at 2 points per cell, with 'X'
    // cells in acid.
    static const PixelMapView view(PixelArt::chevron(), PixelArt::Palette{{'X', Tokens::acid}}, 2);
    return view;
}

}  // namespace

QRectF SeeAllLink::chevronRect(const QRectF& frame) const {
    const QSizeF glyph = chevron().size();
    // The text width is capped at the room left after the chevron and the spacing, so a long label
    // narrows instead of pushing the chevron out of the frame.
    const double textWidth =
        std::min(drawing::naturalWidth(text, linkStyle()), std::max(0.0, frame.width() - glyph.width() - spacing));
    // For example, a frame at left 0 and 200 wide, 100 of text, spacing 6 and a 10-wide glyph give
    // left = (200 - 116) / 2 = 42, so the chevron starts at 148.
    const double left = frame.left() + (frame.width() - textWidth - spacing - glyph.width()) / 2;
    return {left + textWidth + spacing, frame.center().y() - glyph.height() / 2, glyph.width(), glyph.height()};
}

void SeeAllLink::paint(QPainter& painter, const QRectF& frame) const {
    const QRectF glyph = chevronRect(frame);
    // Text and chevron are centred as one: the margin right of the chevron is the text's left.
    const double textLeft = frame.left() + (frame.right() - glyph.right());
    // With the numbers above, textLeft = 0 + (200 - 158) = 42 and the width is 148 - 6 - 42 = 100.
    // The width is clamped at 0 when the frame is too narrow.
    const QRectF textRect(textLeft, frame.top(), std::max(0.0, glyph.left() - spacing - textLeft), frame.height());
    drawing::drawTextLine(painter, textRect, text, linkStyle());
    chevron().paint(painter, glyph.topLeft());
}

}  // namespace quorvel
