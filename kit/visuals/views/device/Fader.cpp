/*
 * Maps a 0 to 1 volume value to a knob position on a vertical track and back, and formats it as a
 * percent for the readout and for assistive tools. Pointer presses, drags, releases and key steps
 * are reported through the optional callbacks in `actions`. Each handler passes a new value out
 * and leaves `value` unchanged. Painting draws a recessed track, tick marks and a raised knob with
 * a grip bar.
 */
#include "kit/visuals/views/device/Fader.hpp"

#include <algorithm>
#include <cmath>

#include <QPainter>

#include "kit/visuals/model/Tokens.hpp"
#include "kit/visuals/views/drawing/BevelSurface.hpp"
#include "kit/visuals/views/drawing/Painting.hpp"

namespace quorvel {
namespace {

double clampedUnit(double value) {
    // NaN fails `value >= 0` and so becomes 0; -0.2 gives 0, 1.5 gives 1, 0.4 stays 0.4.
    if (!(value >= 0)) return 0;  // negative or not a number
    return std::min(value, 1.0);
}

}  // namespace

// Value 1 puts the knob's top at 0 and value 0 puts it at knobTravel; x is always 3.
QRectF Fader::knobRect(double value) { return {3, knobTravel * (1 - clampedUnit(value)), knobWidth, knobHeight}; }

// Inverts knobRect at the knob's centre: y = knobHeight/2 gives 1, y = knobHeight/2 + knobTravel
// gives 0, and points beyond either end clamp.
double Fader::valueAt(double y) { return clampedUnit(1 - (y - knobHeight / 2) / knobTravel); }

// lround rounds halves away from zero: 0.125 gives lround(12.5) = 13.
int Fader::percent(double value) { return static_cast<int>(std::lround(clampedUnit(value) * 100)); }

QString Fader::readout(double value) { return QStringLiteral("VOL %1").arg(percent(value)); }

QString Fader::accessibilityLabel() { return QStringLiteral("Volume"); }

QString Fader::accessibilityValue(double value) { return QStringLiteral("%1 percent").arg(percent(value)); }

// The step starts from the clamped value and stops at 1, so a stray 1.4 steps to 1 rather than
// past it.
double Fader::incremented(double value) { return std::min(clampedUnit(value) + stepSize, 1.0); }

double Fader::decremented(double value) { return std::max(clampedUnit(value) - stepSize, 0.0); }

bool Fader::contains(QPointF point) { return QRectF(0, 0, width, height).contains(point); }

// The drag start is reported before the first value, which is the value under the press point.
void Fader::press(QPointF point) const {
    if (actions.onDragBegan) actions.onDragBegan();
    drag(point);
}

void Fader::drag(QPointF point) const {
    if (actions.onDragChanged) actions.onDragChanged(valueAt(point.y()));
}

void Fader::release(QPointF point) const {
    if (actions.onDragEnded) actions.onDragEnded(valueAt(point.y()));
}

// Steps start from the current `value`; without onStep nothing happens.
void Fader::increment() const {
    if (actions.onStep) actions.onStep(incremented(value));
}

void Fader::decrement() const {
    if (actions.onStep) actions.onStep(decremented(value));
}

void Fader::paint(QPainter& painter, QPointF origin) const {
    const BevelSurface track{
        Shape::continuousRoundedRectangle(5), Tokens::well, Tokens::keyDepth, Bevel::recessed(), std::nullopt, 2};
    track.paint(painter, trackRect().translated(origin));

    const QColor tickColor = drawing::toQColor(Tokens::dim);
    for (int index = 0; index < tickCount; ++index) {
        painter.fillRect(tickRect(index).translated(origin), tickColor);
    }

    const QRectF knob = knobRect(value).translated(origin);
    const BevelSurface knobSurface{
        Shape::continuousRoundedRectangle(5), Tokens::acid, Tokens::acidDeep, Bevel::raised(5), Tokens::ink, 2};
    knobSurface.paint(painter, knob);
    // A 26 by 2 bar centred on the knob.
    const QRectF grip(knob.center() - QPointF(13, 1), QSizeF(26, 2));
    painter.fillRect(grip, drawing::toQColor(Tokens::ink));
}

}  // namespace quorvel
