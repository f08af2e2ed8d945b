#pragma once
// The recessed surface list rows and the phone's fields sit in: a rounded rectangle (radius 6)
// sunk into the panel (inset fill, keyDepth depth, the recessed bevel) with a border 1.5 points
// wide lying wholly inside its edge, drawn over whatever content the surface holds. Main
// thread only, like every painter.
#include <functional>

#include <QRectF>

#include "kit/visuals/model/Color.hpp"

class QPainter;

namespace quorvel {

struct RecessedSurface {
    static constexpr double cornerRadius = 6;
    static constexpr double borderWidth = 1.5;

    /// Paints the surface filling `frame`, then `content` on it (nothing when empty), then the
    /// border in `border` over both.
    static void paint(QPainter& painter, const QRectF& frame, Color border,
                      const std::function<void(QPainter&)>& content = {});
};

}  // namespace quorvel
