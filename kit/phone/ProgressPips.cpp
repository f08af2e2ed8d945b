/*
 * Draws a row of acid LED pips for step-by-step progress: one pip per step of `total`, capped at
 * `maximumPips`, lit from the first pip up to `step`.
 */
#include "kit/phone/ProgressPips.hpp"

#include <algorithm>

#include "kit/visuals/model/Tokens.hpp"
#include "kit/visuals/views/drawing/LED.hpp"

namespace quorvel {

// A negative `total` gives no pips, and a total above the cap gives `maximumPips`.
long long ProgressPips::pipCount() const { return std::clamp(total, 0LL, maximumPips); }

// Pips count from 1: with step 3 of 5, pips 1 to 3 are lit and 4 and 5 are dark.
bool ProgressPips::lit(long long index) const { return index >= 1 && index <= pipCount() && index <= step; }

QSizeF ProgressPips::size() const {
    const long long count = pipCount();
    // With no pips there is no trailing spacing to count, so the size is zero.
    if (count == 0) return {0, 0};
    return {static_cast<double>(count) * pipSize + static_cast<double>(count - 1) * spacing, pipSize};
}

void ProgressPips::paint(QPainter& painter, const QPointF& topLeft) const {
    for (long long index = 1; index <= pipCount(); ++index) {
        const double left = topLeft.x() + static_cast<double>(index - 1) * (pipSize + spacing);
        LED{lit(index), Tokens::acid, pipSize}.paint(painter, QRectF(left, topLeft.y(), pipSize, pipSize));
    }
}

std::string ProgressPips::accessibilityLabel() const {
    // Reads the uncapped `total`, so the label can name more steps than there are pips drawn.
    return "step " + std::to_string(step) + " of " + std::to_string(total);
}

}  // namespace quorvel
