/*
 * Draws one list tab key, RUNNING or FINISHED with its count, as a bevelled key that is raised
 * when not selected and pressed and lit in acid when selected. paint takes the face from faceRect,
 * paints the surface, then centres the legend and count side by side, with a dark copy of the
 * legend one point below it.
 */
#include "kit/visuals/views/device/TabKey.hpp"

#include <QPainter>

#include "kit/visuals/model/Tokens.hpp"
#include "kit/visuals/views/drawing/BevelSurface.hpp"
#include "kit/visuals/views/drawing/Fonts.hpp"
#include "kit/visuals/views/drawing/Painting.hpp"
#include "kit/visuals/views/drawing/TextLine.hpp"

namespace quorvel {

// A raised key's depth layer is painted raisedDepth points below the face, so the face gives up
// that much height to keep the depth inside the frame; a selected key is pressed and uses the
// whole frame.
QRectF TabKey::faceRect(const QRectF& frame) const {
    if (selected) return frame;
    return {frame.left(), frame.top(), frame.width(), std::max(0.0, frame.height() - raisedDepth)};
}

QString TabKey::legend() const {
    return tab == ListTab::finished ? QStringLiteral("FINISHED") : QStringLiteral("RUNNING");
}

// Reads, for example, "RUNNING, 3".
QString TabKey::accessibilityLabel() const { return legend() + QStringLiteral(", ") + QString::number(count); }

void TabKey::paint(QPainter& painter, const QRectF& frame) const {
    const QRectF face = faceRect(frame);
    const BevelSurface surface{Shape::continuousRoundedRectangle(cornerRadius),
                               selected ? Tokens::inkTape : Tokens::panel,
                               Tokens::keyDepth,
                               selected ? Bevel::pressed() : Bevel::raised(raisedDepth),
                               std::nullopt,
                               2};
    surface.paint(painter, face);

    drawing::TextStyle name{Fonts::mono(true, 12), 1.68, drawing::toQColor(selected ? Tokens::acid : Tokens::keyLegend),
                            Qt::AlignLeft | Qt::AlignVCenter, 1};
    drawing::TextStyle number{Fonts::pixel(20), 0.8, drawing::toQColor(selected ? Tokens::acid : Tokens::dim),
                              Qt::AlignLeft | Qt::AlignVCenter, 1};
    const QString countText = QString::number(count);
    const double nameWidth = drawing::naturalWidth(legend(), name);
    const double numberWidth = drawing::naturalWidth(countText, number);
    // A count too wide for the key takes what room the name leaves; the name is cut last.
    const double available = std::max(0.0, face.width());
    // Example: on a 200-wide face, a legend of 80, spacing of 6 and count of 20 give total 106 and
    // left at face.left() + 47; on a 100-wide face, total is 100, so the legend gets 74 and the
    // count 20.
    const double total = std::min(available, nameWidth + spacing + numberWidth);
    const double left = face.left() + (face.width() - total) / 2;
    const double shownName = std::min(nameWidth, std::max(0.0, total - spacing - numberWidth));
    const QRectF nameRect(left, face.top(), shownName, face.height());
    const QRectF numberRect(nameRect.right() + spacing, face.top(),
                            std::max(0.0, left + total - nameRect.right() - spacing), face.height());

    drawing::TextStyle shadow = name;
    shadow.color = QColor(0, 0, 0, selected ? 128 : 102);
    drawing::drawTextLine(painter, nameRect.translated(0, 1), legend(), shadow);
    drawing::drawTextLine(painter, nameRect, legend(), name);
    drawing::drawTextLine(painter, numberRect, countText, number);
}

}  // namespace quorvel
