/*
 * Paints an on/off toggle key of fixed size: a bevelled face centred in its frame, drawn sunk in
 * the pressed panel colour while on and raised in the panel colour while off. An acid lamp and the
 * legend sit on the face as one group centred on it, and a focus ring is added on request.
 */
#include "kit/phone/ToggleKey.hpp"

#include "kit/phone/FocusRing.hpp"
#include "kit/visuals/model/Tokens.hpp"
#include "kit/visuals/views/drawing/BevelSurface.hpp"
#include "kit/visuals/views/drawing/Fonts.hpp"
#include "kit/visuals/views/drawing/LED.hpp"
#include "kit/visuals/views/drawing/Painting.hpp"
#include "kit/visuals/views/drawing/TextLine.hpp"

namespace quorvel {

QRectF ToggleKey::faceRect(const QRectF& frame) {
    // The face plus its depth is centred vertically, and the face is `faceWidth` wide and centred
    // horizontally whatever the frame's width.
    const double top = frame.center().y() - (faceHeight + depth) / 2;
    return {frame.center().x() - faceWidth / 2, top, faceWidth, faceHeight};
}

void ToggleKey::paint(QPainter& painter, const QRectF& frame, bool focused) const {
    const QRectF face = faceRect(frame);
    BevelSurface{Shape::continuousRoundedRectangle(cornerRadius),
                 on ? Tokens::panelPressed : Tokens::panel,
                 Tokens::keyDepth,
                 on ? Bevel::pressed() : Bevel::raised(depth),
                 Tokens::ink,
                 strokeWidth}
        .paint(painter, face);

    drawing::TextStyle style;
    style.font = Fonts::mono(true, legendSize);
    style.tracking = legendTracking;
    // The legend is white only while on, matching the lamp, which is lit only then.
    style.color = drawing::toQColor(on ? Tokens::mascotWhite : Tokens::dim);
    style.alignment = Qt::AlignLeft | Qt::AlignVCenter;
    const QString text = QString::fromStdString(legend());
    const double legendWidth = drawing::naturalWidth(text, style);
    // Lamp and legend as one group, centred on the face.
    const double left = face.center().x() - (lampSize + lampSpacing + legendWidth) / 2;
    LED{on, Tokens::acid, lampSize}.paint(painter, QRectF(left, face.center().y() - lampSize / 2, lampSize, lampSize));
    drawing::drawTextLine(painter, QRectF(left + lampSize + lampSpacing, face.top(), legendWidth + 1, face.height()),
                          text, style);
    // The ring is drawn last so it lies over the face.
    if (focused) FocusRing::paint(painter, face, cornerRadius);
}

}  // namespace quorvel
