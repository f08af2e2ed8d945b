/*
 * Lays out, hit-tests and paints one rack ear: a raised plate with a top and a bottom position,
 * each holding a key (hide on top, expand at the bottom) or, when the ear lacks that key, a
 * recessed slot. `layout` fixes the rectangles that `keyAt` and `paint` both read, so one layout
 * is computed and passed to both.
 */
#include "kit/visuals/views/strip/RackEar.hpp"

#include "kit/visuals/model/Tokens.hpp"
#include "kit/visuals/views/drawing/BevelSurface.hpp"

namespace quorvel {
namespace {

// The hide key shows a cross and any other key the device glyph; it looks hovered only when
// `hovered` names this key, so std::nullopt gives the plain key used for measuring and
// hit-testing.
HideKey key(RackEar::Key which, const std::optional<RackEar::Key>& hovered) {
    return HideKey{RackEar::keySize, which == RackEar::Key::hide ? HideKey::Glyph::cross : HideKey::Glyph::device,
                   hovered == which};
}

void paintSlot(QPainter& painter, const QRectF& frame) {
    BevelSurface{Shape::roundedRectangle(4), Tokens::mouth, Tokens::keyDepth, Bevel::recessed(), std::nullopt, 2}.paint(
        painter, frame);
}

}  // namespace

RackEar::Layout RackEar::layout(QPointF topLeft) const {
    Layout result;
    result.plate = QRectF(topLeft, size());
    const double centreX = result.plate.center().x();
    auto item = [&](bool isKey, double y, bool fromBottom) {
        // Both keys are measured from the hide key, so they share one size; an empty position
        // takes the slot's fixed size instead.
        const QSizeF box = isKey ? key(Key::hide, std::nullopt).layoutSize() : QSizeF(slotWidth, slotHeight);
        // The bottom item is anchored by its lower edge, so it grows upward from the padding line.
        const double top = fromBottom ? y - box.height() : y;
        return QRectF(QPointF(centreX - box.width() / 2, top), box);
    };
    result.top = item(hasHide, result.plate.top() + verticalPadding(), false);
    result.bottom = item(hasExpand, result.plate.bottom() - verticalPadding(), true);
    return result;
}

std::optional<RackEar::Key> RackEar::keyAt(const Layout& layout, QPointF point) const {
    // Only a position that holds a key can be hit; a point over a slot gives std::nullopt.
    if (hasHide && key(Key::hide, std::nullopt).contains(layout.top.topLeft(), point)) return Key::hide;
    if (hasExpand && key(Key::expand, std::nullopt).contains(layout.bottom.topLeft(), point)) return Key::expand;
    return std::nullopt;
}

void RackEar::paint(QPainter& painter, const Layout& layout) const {
    BevelSurface{Shape::roundedRectangle(4), Tokens::panel, Tokens::keyDepth, Bevel::raised(2), Tokens::ink, 2}.paint(
        painter, layout.plate);
    if (hasHide) {
        key(Key::hide, hovered).paint(painter, layout.top.topLeft());
    } else {
        paintSlot(painter, layout.top);
    }
    if (hasExpand) {
        key(Key::expand, hovered).paint(painter, layout.bottom.topLeft());
    } else {
        paintSlot(painter, layout.bottom);
    }
}

}  // namespace quorvel
