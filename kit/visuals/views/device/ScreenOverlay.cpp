/*
 * Tints the screen glass while a one-shot motion plays: a flash in the acid colour for the done
 * motion, or the alarm colour for any other, then a black dimming that deepens as the pose's
 * `screenOn` falls. Both fills use the glass's rounded shape.
 */
#include "kit/visuals/views/device/ScreenOverlay.hpp"

#include <QPainter>
#include <algorithm>
#include <cmath>

#include "kit/visuals/model/Tokens.hpp"
#include "kit/visuals/views/drawing/Painting.hpp"
#include "kit/visuals/views/drawing/Shape.hpp"

namespace quorvel {
namespace {

// Out-of-range values are clamped to 0..1, and NaN or infinity count as 0.
double unit(double value) { return std::isfinite(value) ? std::clamp(value, 0.0, 1.0) : 0.0; }

}  // namespace

// A `screenOn` of 1 gives no dimming; 0 gives the most, 0.85, and 0.5 gives 0.425.
double ScreenOverlay::dimming() const { return (1 - unit(pose.screenOn)) * 0.85; }

void ScreenOverlay::paint(QPainter& painter, const QRectF& screen) const {
    const QPainterPath glass = Shape::continuousRoundedRectangle(cornerRadius).in(screen);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setPen(Qt::NoPen);
    // Drawn before the dimming, so a dimmed screen also darkens the flash.
    if (const double flash = unit(pose.flash); flash > 0) {
        painter.fillPath(glass, drawing::toQColor(motion == MascotMotion::done ? Tokens::acid : Tokens::broke, flash));
    }
    if (const double dim = dimming(); dim > 0) painter.fillPath(glass, drawing::toQColor(Tokens::black, dim));
    painter.restore();
}

}  // namespace quorvel
