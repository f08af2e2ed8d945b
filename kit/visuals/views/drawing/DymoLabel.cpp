/*
 * Measures and paints one label, either straight into the painter or through a picture cache.
 * paint() renders paintLabel() once into a pixel-aligned layer when the device is only scaled or
 * moved, then reuses that picture from one shared 8 MiB cache. layoutSize() and paintLabel() share
 * letterFont() and shownText(), so the measured text and the drawn text always agree.
 */
#include "kit/visuals/views/drawing/DymoLabel.hpp"

#include <cmath>
#include <cstdint>
#include <optional>

#include <QFontMetricsF>
#include <QPainter>

#include "kit/visuals/model/Tokens.hpp"
#include "kit/visuals/views/drawing/Fonts.hpp"
#include "kit/visuals/views/drawing/Grain.hpp"
#include "kit/visuals/views/drawing/ImageCache.hpp"
#include "kit/visuals/views/drawing/Layer.hpp"
#include "kit/visuals/views/drawing/Painting.hpp"
#include "kit/visuals/views/drawing/Shadow.hpp"
#include "kit/visuals/views/drawing/Shape.hpp"
#include "kit/visuals/views/drawing/TextLine.hpp"

namespace quorvel {

namespace {

using drawing::black;
using drawing::white;

// Tracking scales with the size: at 12 points the letters are spaced by 12 x 0.16 = 1.92. A NaN or
// infinite size gets no tracking instead of a non-finite spacing.
QFont letterFont(double size) {
    const double tracking = std::isfinite(size) ? size * DymoLabel::trackingPerPoint : 0.0;
    return drawing::trackedFont(Fonts::mono(true, size), tracking);
}

QString shownText(const std::string& text) { return drawing::singleLine(QString::fromStdString(text)); }

// One cache serves every label in the process, 8 MiB in all. Under ImageCache's quarter-budget
// rule, a single picture over 2 MiB is redrawn each time instead of kept.
drawing::ImageCache& pictures() {
    static drawing::ImageCache shared(8u * 1024 * 1024);
    return shared;
}

}  // namespace

// The hash depends only on the bytes, so the same text gets the same tilt on every run. At the
// ends, hash mod 10000 of 0 gives -1.5 and 9999 gives +1.5; 5000 gives about 0.00015, which rounds
// to 0.
double DymoLabel::tilt(std::string_view text) {
    std::uint32_t hash = 2166136261u;
    for (const char byte : text) {
        hash ^= static_cast<std::uint8_t>(byte);
        hash *= 16777619u;
    }
    const double spread = static_cast<double>(hash % 10000) / 9999.0 * 3.0 - 1.5;
    return std::round(spread * 100.0) / 100.0;
}

double DymoLabel::angle() const {
    if (fixedTilt) return std::isfinite(*fixedTilt) ? *fixedTilt : 0.0;
    return tilt(text);
}

Color DymoLabel::tapeColor(Tape tape) { return tape == Tape::acid ? Tokens::acid : Tokens::inkTape; }
Color DymoLabel::letterColor(Tape tape) { return tape == Tape::acid ? Tokens::acidTapeText : Tokens::inkTapeText; }

QSizeF DymoLabel::layoutSize() const {
    const QFontMetricsF metrics(letterFont(size));
    return {metrics.horizontalAdvance(shownText(text)) + 2 * horizontalPadding,
            metrics.ascent() + metrics.descent() + 2 * verticalPadding};
}

void DymoLabel::paint(QPainter& painter, const QRectF& frame) const {
    const QPointF centre = frame.center();
    const QSizeF box = layoutSize();
    // The tape's shadow reaches 1 point right and 2 down (plus its blur); the tilt turns it all.
    const QRectF unrotated(centre.x() - box.width() / 2 - 2, centre.y() - box.height() / 2 - 2, box.width() + 5,
                           box.height() + 6);
    // Rotating the padded box about the centre and mapping it gives the upright rectangle that
    // holds the whole turned label and its shadow. That rectangle sizes the layer.
    const QRectF bounds = QTransform()
                              .translate(centre.x(), centre.y())
                              .rotate(angle())
                              .translate(-centre.x(), -centre.y())
                              .mapRect(unrotated);
    // On a rotated, sheared or projected device a cached bitmap would not line up with the pixels,
    // so the label is painted directly each time.
    if (painter.deviceTransform().type() > QTransform::TxScale) {
        paintLabel(painter, centre);
        return;
    }
    // A label is drawn the same every time: keep the picture, lined up with the device pixels.
    drawing::Layer layer = drawing::makeLayer(painter, bounds);
    if (layer.isNull()) return;
    // The key holds everything that changes the pixels. The centre's offset from the layer's
    // corner adds the sub-pixel placement, so a label moved by a fraction of a pixel gets its own
    // picture.
    const std::uint64_t key = drawing::CacheKey()
                                  .add(std::string_view(text))
                                  .add(tape == Tape::acid)
                                  .add(size)
                                  .add(angle())
                                  .add(drawing::devicePixelsPerPoint(painter))
                                  .add(centre.x() - layer.rect.left())
                                  .add(centre.y() - layer.rect.top())
                                  .value();
    if (std::optional<QImage> cached = pictures().find(key)) {
        layer.image = *cached;
    } else {
        QPainter layerPainter;
        layer.beginPainting(layerPainter);
        paintLabel(layerPainter, centre);
        layerPainter.end();
        pictures().store(key, layer.image);
    }
    layer.drawInto(painter);
}

// Order matters: the drop shadow goes under the tape fill, the highlight and grain go over it, and
// the letters come last so nothing covers them.
void DymoLabel::paintLabel(QPainter& painter, const QPointF& centre) const {
    const QSizeF box = layoutSize();
    const QRectF label(centre.x() - box.width() / 2, centre.y() - box.height() / 2, box.width(), box.height());
    const QFont font = letterFont(size);
    const QFontMetricsF metrics(font);

    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.translate(centre);
    painter.rotate(angle());
    painter.translate(-centre);

    const QPainterPath tape = Shape::continuousRoundedRectangle(cornerRadius).in(label);
    drawing::drawShadow(painter, tape, {black(0.55), 0.5, {1, 2}});
    painter.fillPath(tape, drawing::toQColor(tapeColor(this->tape)));
    drawing::drawInnerShadow(painter, tape, {white(0.22), 0, {0, 1}});
    painter.save();
    painter.setClipPath(tape, Qt::IntersectClip);
    Grain{0.1}.paint(painter, label);
    painter.restore();

    const QPointF baseline(label.left() + horizontalPadding, label.top() + verticalPadding + metrics.ascent());
    const QPainterPath letters = drawing::textPath(shownText(text), font, baseline);
    // A half-black copy one point lower, then the coloured letters, then a white edge from above
    // make the letters look raised off the tape.
    painter.fillPath(letters.translated(0, 1), black(0.5));
    painter.fillPath(letters, drawing::toQColor(letterColor(this->tape)));
    drawing::drawInnerShadow(painter, letters, {white(0.45), 0, {0, -1}});
    painter.restore();
}

}  // namespace quorvel
