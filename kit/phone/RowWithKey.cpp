/*
 * Draws a recessed row with two left-aligned lines, a white name over a dim second line, and a
 * small key at its right end. `layout` places the three parts in row coordinates for a given
 * width. `paintBody` and `paint` shift them by the frame's top-left when drawing, while `tap`
 * tests a point in the same unshifted row coordinates against the key before calling `action`.
 */
#include "kit/phone/RowWithKey.hpp"

#include <algorithm>

#include "kit/phone/RecessedField.hpp"
#include "kit/visuals/model/Tokens.hpp"
#include "kit/visuals/views/drawing/Fonts.hpp"
#include "kit/visuals/views/drawing/Painting.hpp"
#include "kit/visuals/views/drawing/TextLine.hpp"

namespace quorvel {
namespace {

drawing::TextStyle lineStyle(double size, const Color& color) {
    drawing::TextStyle style;
    style.font = Fonts::mono(false, size);
    style.color = drawing::toQColor(color);
    style.alignment = Qt::AlignLeft | Qt::AlignVCenter;
    return style;
}

}  // namespace

RowWithKey::Layout RowWithKey::layout(double width) const {
    const QSizeF key = SmallKeyStyle::size(QString::fromStdString(keyLabel));
    // Right-aligned inside the padding, but never further left than the left padding when the row
    // is narrower than the key.
    const double keyLeft = std::max(horizontalPadding, width - horizontalPadding - key.width());
    const double nameHeight = drawing::lineHeight(Fonts::mono(false, nameSize));
    const double line2Height = drawing::lineHeight(Fonts::mono(false, line2Size));
    // Both lines and the spacing between them form one block, centred vertically in the row
    // height.
    const double textTop = (height - (nameHeight + lineSpacing + line2Height)) / 2;
    // The text stops two spacings plus the minimum gap short of the key, and shrinks to zero width
    // rather than going negative on a crowded row.
    const double textWidth = std::max(0.0, keyLeft - 2 * spacing - minimumGap - horizontalPadding);
    Layout layout;
    layout.name = {horizontalPadding, textTop, textWidth, nameHeight};
    layout.line2 = {horizontalPadding, textTop + nameHeight + lineSpacing, textWidth, line2Height};
    layout.key = {keyLeft, (height - key.height()) / 2, key.width(), key.height()};
    return layout;
}

// Draws the well and both lines but not the key; `paint` adds the key on top.
void RowWithKey::paintBody(QPainter& painter, const QRectF& frame) const {
    RecessedField::paint(painter, frame);
    const Layout parts = layout(frame.width());
    drawing::drawTextLine(painter, parts.name.translated(frame.topLeft()), QString::fromStdString(name),
                          lineStyle(nameSize, Tokens::mascotWhite));
    drawing::drawTextLine(painter, parts.line2.translated(frame.topLeft()), QString::fromStdString(line2),
                          lineStyle(line2Size, Tokens::dim));
}

void RowWithKey::paint(QPainter& painter, const QRectF& frame, bool keyPressed) const {
    paintBody(painter, frame);
    const Layout parts = layout(frame.width());
    SmallKeyStyle{keyStyle}.paint(painter, parts.key.translated(frame.topLeft()), QString::fromStdString(keyLabel),
                                  keyPressed);
}

bool RowWithKey::tap(const QPointF& point, double width) const {
    // The point must already be in row coordinates; a hit counts as handled even when no `action`
    // is set.
    if (!layout(width).key.contains(point)) return false;
    if (action) action();
    return true;
}

}  // namespace quorvel
