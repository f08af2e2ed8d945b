/*
 * Maps a progress value u to eased progress. The curve kinds solve the Bézier's x(s) = u for the
 * curve parameter s and return y(s), so the output keeps 0 at u = 0 and 1 at u = 1.
 */
#include "kit/visuals/model/Easing.hpp"

#include <cmath>

namespace quorvel {
namespace {

// A cubic Bézier through (0, 0), (x1, 0), (x2, 1), (1, 1): the classic ease curves.
struct EaseCurve {
    double x1;
    double x2;

    // The Bernstein form of the x coordinate, with x0 = 0 and x3 = 1.
    double x(double s) const {
        const double r = 1 - s;
        return 3 * x1 * s * r * r + 3 * x2 * s * s * r + s * s * s;
    }
    double y(double s) const { return 3 * s * s * (1 - s) + s * s * s; }
    // dx/ds, the derivative that Newton's method uses.
    double slope(double s) const {
        const double r = 1 - s;
        return 3 * x1 * r * r + 6 * r * s * (x2 - x1) + 3 * (1 - x2) * s * s;
    }

    // Input outside [0, 1] is clamped to the end values.
    double at(double u) const {
        if (u <= 0) return 0;
        if (u >= 1) return 1;
        constexpr double tolerance = 1e-6;
        // Newton's method converges in a few steps on these curves; bisection is the fallback
        // when the slope goes flat.
        double s = u;
        // If Newton's method does not get within tolerance in 8 steps, the bisection below
        // restarts from s = u over [0, 1] and halves the interval up to 40 times. This relies on x
        // rising with s.
        for (int step = 0; step < 8; ++step) {
            const double error = x(s) - u;
            if (std::fabs(error) < tolerance) return y(s);
            const double d = slope(s);
            if (std::fabs(d) < tolerance) break;
            s -= error / d;
        }
        double lower = 0;
        double upper = 1;
        s = u;
        for (int step = 0; step < 40; ++step) {
            const double value = x(s);
            if (std::fabs(value - u) < tolerance) return y(s);
            if (value < u) {
                lower = s;
            } else {
                upper = s;
            }
            s = (lower + upper) * 0.5;
        }
        return y(s);
    }
};

}  // namespace

double apply(Easing easing, double u) {
    switch (easing) {
        case Easing::linear: return u;
        // hold returns 0 for every u.
        case Easing::hold: return 0;
        // These control x values are the standard CSS ease-in, ease-out and ease-in-out curves.
        case Easing::easeIn: return EaseCurve{0.42, 1.0}.at(u);
        case Easing::easeOut: return EaseCurve{0.0, 0.58}.at(u);
        case Easing::easeInOut: return EaseCurve{0.42, 0.58}.at(u);
    }
    return u;
}

}  // namespace quorvel
