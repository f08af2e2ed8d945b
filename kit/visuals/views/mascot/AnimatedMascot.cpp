/*
 * Draws one frame of the mascot for a pose. It rotates the mascot about its centre, shifts it
 * vertically with a soft limit on upward lifts, and, with reduce motion on, can cross-fade from
 * the previous face. A translucent scanline bar can be drawn over it. `fading` returns a copy
 * carrying the fade's current progress, and `paint` hands the body and face to MascotRenderer
 * through a Key.
 */
#include "kit/visuals/views/mascot/AnimatedMascot.hpp"

#include <QPainter>
#include <algorithm>
#include <cmath>

#include "kit/visuals/model/PixelArt.hpp"
#include "kit/visuals/model/Tokens.hpp"
#include "kit/visuals/views/drawing/Painting.hpp"
#include "kit/visuals/views/mascot/MascotRenderer.hpp"

namespace quorvel {

double AnimatedMascot::verticalOffset(double offsetY, double scale, std::optional<double> ceiling) {
    // The offset grows with the scale: scale 6 and offsetY 4 give dy = 2.
    const double dy = scale / 12 * offsetY;
    if (!std::isfinite(dy)) return 0;
    // Only upward (negative) offsets are limited, and only when the ceiling is finite and
    // positive.
    if (!ceiling || dy >= 0 || !(*ceiling > 0) || !std::isfinite(*ceiling)) return dy;
    // tanh keeps the lift strictly under the ceiling while leaving small offsets almost unchanged.
    // For example, a ceiling of 10 and dy = -30 give about -9.95.
    return -*ceiling * std::tanh(-dy / *ceiling);
}

AnimatedMascot AnimatedMascot::fading(const std::optional<FaceFade>& fade, Instant time) const {
    AnimatedMascot result = *this;
    if (fade) {
        // The fade is recorded only while `progress` yields a value at `time`; otherwise the copy
        // keeps whatever `fadingFrom` it already had.
        if (const auto progress = fade->progress(time)) result.fadingFrom = std::pair{fade->from, *progress};
    }
    return result;
}

QRectF AnimatedMascot::scanlineRect(double position, double scale) {
    // A NaN or infinite position counts as 0; any other position is clamped to [0, 1].
    const double s = std::isfinite(position) ? std::clamp(position, 0.0, 1.0) : 0.0;
    const double height = std::max(4 * scale / 12, 1.0);
    // The position moves in 14 steps over a travel of 7 * scale minus the bar height. For example,
    // at scale 12 the height is 4, and s = 0.5 gives y = 36 + 0.5 * 80 = 76.
    const double y = 3 * scale + std::floor(s * 14) / 14 * (7 * scale - height);
    return {3 * scale, y, 10 * scale, height};
}

QString AnimatedMascot::accessibilityLabel() const {
    const std::string_view face = PixelArt::rawValue(pose.face);
    return QStringLiteral("Quorvel mascot, ") + QString::fromUtf8(face.data(), static_cast<qsizetype>(face.size())) +
           QStringLiteral(" face");
}

void AnimatedMascot::paint(QPainter& painter, QPointF topLeft) const {
    painter.save();
    // The painter rotates about the mascot's centre by translating there, rotating and translating
    // back. A non-finite rotation is skipped.
    const QPointF centre = topLeft + QPointF(size().width() / 2, size().height() / 2);
    painter.translate(centre);
    if (std::isfinite(pose.rotation)) painter.rotate(pose.rotation);
    painter.translate(-centre);
    painter.translate(0, verticalOffset(pose.offsetY, scale, ceiling));

    const MascotRenderer::Key key{pose.face, broke, true, pose.faceShift, scale, drawing::devicePixelsPerPoint(painter),
                                  true};
    // The cross-fade happens only with reduce motion on and only when the old face really differs
    // from the new one.
    if (reduceMotion && fadingFrom && fadingFrom->first != pose.face) {
        // A non-finite progress counts as finished (1), so the old face is drawn at zero opacity.
        const double progress = std::isfinite(fadingFrom->second) ? std::clamp(fadingFrom->second, 0.0, 1.0) : 1.0;
        // The new face at full strength under the old one fading out: the body, the same in
        // both, never thins out halfway.
        MascotRenderer::Key old = key;
        old.face = fadingFrom->first;
        MascotRenderer::draw(painter, topLeft, key);
        const double opacity = painter.opacity();
        // The fade multiplies the caller's opacity rather than replacing it, and that opacity is
        // put back once the old face is drawn.
        painter.setOpacity(opacity * (1 - progress));
        MascotRenderer::draw(painter, topLeft, old);
        painter.setOpacity(opacity);
    } else {
        MascotRenderer::draw(painter, topLeft, key);
    }

    if (pose.scanline) {
        // The scanline rectangle is in mascot-local points, so it is moved to `topLeft` before
        // being filled at 35 % acid.
        painter.fillRect(scanlineRect(*pose.scanline, scale).translated(topLeft),
                         drawing::toQColor(Tokens::acid, 0.35));
    }
    painter.restore();
}

}  // namespace quorvel
