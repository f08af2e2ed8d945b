/*
 * Computes the header row's height and where each item stands, hit-tests and names its window
 * keys, and paints the row. Every item is centred vertically in a row as tall as its tallest part.
 * The mascot and the logo-over-label block run from the leading edge. The hide key, the optional
 * compact key and the grille run back from the trailing edge. keyAt, accessibleKeys and paint read
 * their positions from the Layout, and compact-key entries appear only where the layout has one.
 */
#include "kit/visuals/views/device/Header.hpp"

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

// A new label value is built on each call; height, layout and paint each ask for their own.
DymoLabel modelLabel() {
    return DymoLabel{Quorvel::modelLabel(), DymoLabel::Tape::ink, Header::labelSize, std::nullopt};
}

drawing::TextStyle logoStyle() {
    drawing::TextStyle style;
    style.font = Fonts::pixel(Header::logoSize);
    style.color = drawing::toQColor(Tokens::acid);
    style.alignment = Qt::AlignLeft | Qt::AlignVCenter;
    return style;
}

// A still, happy face at scale 4, the size that height and layout measure.
MascotView mascot() { return MascotView{PixelArt::Face::happy, Header::mascotScale, false, 0, false}; }

HideKey key(Header::Key which, const std::optional<Header::Key>& hovered) {
    // Comparing the optional with a key is false when nothing is hovered.
    return HideKey{Header::keySize, Header::glyph(which), hovered == which};
}

}  // namespace

double Header::height() {
    // The logo block is 52 + 4 + the label's height.
    const double logoBlock = logoHeight + logoToLabel + modelLabel().layoutSize().height();
    return std::max({logoBlock, mascot().size().height(), slotHeight, keySize + HideKey::bottomPadding});
}

Header::Layout Header::layout(QPointF topLeft, double width) const {
    const double rowHeight = height();
    // Centres a box in the row: in a 60-point row, a 32-point box starts 14 points below topLeft.
    auto centred = [&](double x, QSizeF size) {
        return QRectF(QPointF(x, topLeft.y() + (rowHeight - size.height()) / 2), size);
    };
    Layout result;
    result.mascot = centred(topLeft.x(), mascot().size());

    const QSizeF labelSize = modelLabel().layoutSize();
    const double logoWidth = drawing::naturalWidth(logoText, logoStyle());
    const double blockWidth = std::max(logoWidth, labelSize.width());
    const double blockHeight = logoHeight + logoToLabel + labelSize.height();
    // The block starts one spacing (14) right of the mascot and is as wide as the wider of logo
    // and label.
    const QRectF block = centred(result.mascot.right() + spacing, QSizeF(blockWidth, blockHeight));
    result.logo = QRectF(block.topLeft(), QSizeF(blockWidth, logoHeight));
    result.label = QRectF(QPointF(block.left(), block.top() + logoHeight + logoToLabel), labelSize);

    // From the trailing edge back: hide key, compact key, grille.
    const QSizeF keyBox(keySize, keySize + HideKey::bottomPadding);
    // x tracks the left edge of the item just placed, moving leftward.
    double x = topLeft.x() + width - keyBox.width();
    result.hideKey = centred(x, keyBox);
    if (hasCompactKey) {
        x -= spacing + keyBox.width();
        result.compactKey = centred(x, keyBox);
    }
    // 6 slots of 6 with 5 gaps of 6 give 66 points.
    const double grilleWidth = grilleSlots * slotWidth + (grilleSlots - 1) * slotSpacing;
    x -= spacing + grilleWidth;
    result.grille = centred(x, QSizeF(grilleWidth, slotHeight));
    return result;
}

std::optional<Header::Key> Header::keyAt(const Layout& layout, QPointF point) const {
    // Hit testing ignores hover, which has no effect on the cap's circle; the hide key is tried
    // first.
    if (key(Key::hide, std::nullopt).contains(layout.hideKey.topLeft(), point)) return Key::hide;
    if (layout.compactKey && key(Key::compact, std::nullopt).contains(layout.compactKey->topLeft(), point)) {
        return Key::compact;
    }
    return std::nullopt;
}

std::vector<AccessibleTarget<Header::Key>> Header::accessibleKeys(const Layout& layout) const {
    std::vector<AccessibleTarget<Key>> keys;
    const auto add = [&](Key which, const QRectF& box) {
        keys.push_back({{HideKey::accessibilityLabel(glyph(which)), QAccessible::Button, {}, box}, which});
    };
    // The compact key is listed before hide, in their left-to-right order.
    if (layout.compactKey) add(Key::compact, *layout.compactKey);
    add(Key::hide, layout.hideKey);
    return keys;
}

void Header::paint(QPainter& painter, const Layout& layout) const {
    mascot().paint(painter, layout.mascot.topLeft());
    drawing::drawTextLine(painter, layout.logo, logoText, logoStyle());
    modelLabel().paint(painter, layout.label);

    const BevelSurface slot{
        Shape::continuousRoundedRectangle(3), Tokens::slot, Tokens::keyDepth, Bevel::recessed(), std::nullopt, 2};
    for (int index = 0; index < grilleSlots; ++index) {
        // Slots step by slotWidth + slotSpacing, 12 points apart.
        slot.paint(painter, QRectF(layout.grille.left() + index * (slotWidth + slotSpacing), layout.grille.top(),
                                   slotWidth, slotHeight));
    }
    // Keys are painted last, over everything else in the row.
    if (layout.compactKey) key(Key::compact, hovered).paint(painter, layout.compactKey->topLeft());
    key(Key::hide, hovered).paint(painter, layout.hideKey.topLeft());
}

}  // namespace quorvel
