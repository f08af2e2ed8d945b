/*
 * Shows a run's elapsed time in a large pixel font. An ended run shows a short duration from start
 * to end, a frozen elapsed value shows that duration, and otherwise a counting clock runs up to
 * now. Live text is drawn as tabular digits scaled down as a whole to fit, while other text goes
 * through the line drawer with its minimum scale.
 */
#include "kit/phone/BigTime.hpp"

#include <QFontMetricsF>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <limits>

#include "kit/engine/Durations.hpp"
#include "kit/phone/TabularText.hpp"
#include "kit/visuals/model/Tokens.hpp"
#include "kit/visuals/views/drawing/Fonts.hpp"
#include "kit/visuals/views/drawing/Painting.hpp"
#include "kit/visuals/views/drawing/TextLine.hpp"

namespace quorvel {

// NaN, negative and zero differences all give 0; example: start 100, end 90 gives 0.
double BigTime::elapsedSeconds(double fromUnix, double toUnix) {
    const double difference = toUnix - fromUnix;
    if (std::isnan(difference) || difference <= 0) return 0;
    // std::min turns an infinite difference into the largest finite double.
    return std::min(difference, std::numeric_limits<double>::max());
}

QString BigTime::text(Instant now) const {
    if (state.endedAtUnix) {
        return QString::fromStdString(Durations::shortText(elapsedSeconds(state.startedAtUnix, *state.endedAtUnix)));
    }
    if (frozenElapsed) return QString::fromStdString(Durations::shortText(*frozenElapsed));
    return QString::fromStdString(Durations::clock(elapsedSeconds(state.startedAtUnix, now.unixSeconds())));
}

Color BigTime::color() const { return state.endedAtUnix ? Tokens::mascotWhite : Tokens::acid; }

QFont BigTime::font() const { return Fonts::pixel(size); }

QSizeF BigTime::naturalSize(Instant now) const {
    const QFont face = font();
    const double height = drawing::lineHeight(face);
    if (isLive()) return {TabularText{text(now), face, {}}.width(), height};
    return {QFontMetricsF(face).horizontalAdvance(drawing::singleLine(text(now))), height};
}

// Returns 1 when the text fits or its natural width is not positive, the negated test also
// catching NaN. Otherwise it shrinks proportionally but never below minimumScale; example: natural
// 200 in width 150 gives 0.75.
double BigTime::scaleFor(double width, Instant now) const {
    const double natural = naturalSize(now).width();
    if (!(natural > width) || natural <= 0) return 1;
    return std::max(minimumScale, std::max(0.0, width) / natural);
}

void BigTime::paint(QPainter& painter, const QRectF& frame, Instant now) const {
    const QColor ink = drawing::toQColor(color());
    if (!isLive()) {
        drawing::TextStyle style;
        style.font = font();
        style.color = ink;
        style.alignment = Qt::AlignRight | Qt::AlignTop;
        style.minimumScale = minimumScale;
        drawing::drawTextLine(painter, frame, text(now), style);
        return;
    }
    // The counting clock keeps its digit cells: it shrinks as a whole, never cut.
    const QSizeF natural = naturalSize(now);
    const double scale = scaleFor(frame.width(), now);
    // save and restore keep the translate and scale from reaching later drawing.
    painter.save();
    // Anchors the scaled text to the frame's right edge: with natural width 200 and scale 0.75 the
    // origin sits 150 points left of it.
    painter.translate(frame.right() - natural.width() * scale, frame.top());
    painter.scale(scale, scale);
    TabularText{text(now), font(), ink}.paint(painter, QRectF(QPointF(0, 0), natural));
    painter.restore();
}

}  // namespace quorvel
