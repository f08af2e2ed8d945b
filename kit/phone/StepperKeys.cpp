/*
 * Draws a minus key, a value and a plus key for a 64-bit value kept within [`lower`, `upper`].
 * Each press moves the value one `step`, and overflow is clamped. `layout` puts minus at x = 0,
 * then the value box, then plus, all centred on the height of the taller key. `paint` draws at
 * `topLeft` with the held state of each key supplied by the caller. The value text comes from
 * `format` when one is set, else from `plainNumber`.
 */
#include "kit/phone/StepperKeys.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "kit/phone/SmallKeyStyle.hpp"
#include "kit/phone/TabularText.hpp"
#include "kit/visuals/model/Tokens.hpp"
#include "kit/visuals/views/drawing/Fonts.hpp"
#include "kit/visuals/views/drawing/Painting.hpp"

namespace quorvel {
namespace {

std::int64_t saturatingAdd(std::int64_t a, std::int64_t b) {
    std::int64_t sum = 0;
    // The GCC/Clang builtin reports overflow instead of wrapping; a positive `b` can only overflow
    // upward, so the sum sticks at INT64_MAX, else at INT64_MIN.
    if (!__builtin_add_overflow(a, b, &sum)) return sum;
    return b > 0 ? INT64_MAX : INT64_MIN;
}

std::int64_t saturatingSubtract(std::int64_t a, std::int64_t b) {
    std::int64_t difference = 0;
    if (!__builtin_sub_overflow(a, b, &difference)) return difference;
    // Subtracting a positive `b` can only overflow downward, so the result sticks at INT64_MIN,
    // else at INT64_MAX.
    return b > 0 ? INT64_MIN : INT64_MAX;
}

}  // namespace

// An inverted range, with `lower` above `upper`, disables both keys, and each key is disabled at
// its own bound.
bool StepperKeys::minusEnabled() const { return lower <= upper && value > lower; }

bool StepperKeys::plusEnabled() const { return lower <= upper && value < upper; }

// A value stored outside the range is shown as it is and moves from there one step a press,
// like any other: a press never jumps by more than the step it promises.
std::int64_t StepperKeys::decremented() const {
    if (!minusEnabled()) return value;
    // Value 7, step 5, lower 0 gives 2; value 3 gives max(−2, 0) = 0; value 20 above an upper of
    // 10 gives 15.
    return std::max(saturatingSubtract(value, step), lower);
}

std::int64_t StepperKeys::incremented() const {
    if (!plusEnabled()) return value;
    // Saturation first, so a value near INT64_MAX gives INT64_MAX, which the clamp then brings
    // down to `upper`.
    return std::min(saturatingAdd(value, step), upper);
}

std::string StepperKeys::valueText() const { return format ? format(value) : plainNumber(value); }

StepperKeys::Layout StepperKeys::layout() const {
    const QSizeF minus = SmallKeyStyle::size(QString::fromUtf8(minusLegend));
    const QSizeF plus = SmallKeyStyle::size(QString::fromUtf8(plusLegend));
    const TabularText shown{QString::fromStdString(valueText()), Fonts::pixel(valueSize), {}};
    // Rounded up to a whole point and never narrower than `minimumValueWidth`.
    const double valueWidth = std::max(minimumValueWidth, std::ceil(shown.width()));
    const double height = std::max(minus.height(), plus.height());
    Layout layout;
    layout.minus = {0, (height - minus.height()) / 2, minus.width(), minus.height()};
    layout.value = {layout.minus.right() + spacing, 0, valueWidth, height};
    layout.plus = {layout.value.right() + spacing, (height - plus.height()) / 2, plus.width(), plus.height()};
    layout.size = {layout.plus.right(), height};
    return layout;
}

void StepperKeys::paintValue(QPainter& painter, const QRectF& frame) const {
    TabularText{QString::fromStdString(valueText()), Fonts::pixel(valueSize), drawing::toQColor(Tokens::acid)}.paint(
        painter, frame);
}

void StepperKeys::paint(QPainter& painter, const QPointF& topLeft, bool minusHeld, bool plusHeld) const {
    const Layout parts = layout();
    const SmallKeyStyle key{SmallKeyStyle::Style::panel};
    key.paint(painter, parts.minus.translated(topLeft), QString::fromUtf8(minusLegend), minusHeld);
    paintValue(painter, parts.value.translated(topLeft));
    key.paint(painter, parts.plus.translated(topLeft), QString::fromUtf8(plusLegend), plusHeld);
}

std::string plainNumber(std::int64_t value) { return std::to_string(value); }

std::string hourOfDay(std::int64_t hour) {
    char text[32];
    // Two digits with a leading zero: 7 gives "07:00" and 13 gives "13:00"; the hour is not
    // wrapped at 24.
    std::snprintf(text, sizeof text, "%02lld:00", static_cast<long long>(hour));
    return text;
}

}  // namespace quorvel
