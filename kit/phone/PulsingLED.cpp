/*
 * Blinks a lamp in two ways: `litAfter` tells from elapsed time alone whether the lamp is on, and
 * `PulsingLEDBlinker` flips a flag on a timer every half period and signals each change.
 */
#include "kit/phone/PulsingLED.hpp"

#include <cmath>

#include "kit/visuals/views/drawing/LED.hpp"

namespace quorvel {

bool PulsingLED::litAfter(double seconds) {
    // Dark through the first half period, and for NaN or infinite input.
    if (!std::isfinite(seconds) || seconds < halfPeriodSeconds) return false;
    const double halves = std::floor(seconds / halfPeriodSeconds);
    // Lit in odd half periods: 1.5 half periods floors to 1 and is lit; 2.2 floors to 2 and is
    // dark.
    return std::fmod(halves, 2.0) == 1.0;
}

void PulsingLED::paint(QPainter& painter, const QRectF& frame) const { LED{lit, color, size}.paint(painter, frame); }

PulsingLEDBlinker::PulsingLEDBlinker(QObject* parent) : QObject(parent) {
    timer_.setInterval(static_cast<int>(PulsingLED::halfPeriodSeconds * 1000));
    timer_.setTimerType(Qt::PreciseTimer);
    connect(&timer_, &QTimer::timeout, this, [this] {
        lit_ = !lit_;
        emit litChanged(lit_);
    });
}

void PulsingLEDBlinker::start() {
    // Every start begins dark, so the first timeout lights the lamp after one half period, the
    // same as `litAfter`.
    lit_ = false;
    timer_.start();
}

void PulsingLEDBlinker::stop() { timer_.stop(); }

}  // namespace quorvel
