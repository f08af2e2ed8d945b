/*
 * Paints a log in a recessed rounded panel, wrapped to the panel's width, clipped to its shape and
 * scrolled by an offset. `contentHeight()` lays the text out at the padded width. `height()` caps
 * that at maximumHeight, and `maxScroll()` and `clampedScroll()` give the offset range for that
 * capped height. `paint()` re-wraps the text for the frame it is given, then draws the text, a
 * scroll indicator when the text overflows, and a broke-coloured border on top.
 */
#include "kit/visuals/views/lists/LogPanel.hpp"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>

#include "kit/visuals/model/Tokens.hpp"
#include "kit/visuals/views/drawing/BevelSurface.hpp"
#include "kit/visuals/views/drawing/Fonts.hpp"
#include "kit/visuals/views/drawing/Painting.hpp"
#include "kit/visuals/views/drawing/Shape.hpp"
#include "platform/text/UnicodeText.hpp"

namespace quorvel {
namespace {

QFont logFont() { return Fonts::mono(false, 11); }

/// The text as wrapped paragraphs: every line break starts a new one, so a log reads as it
/// was written; lines too long for the width wrap at word boundaries, or anywhere.
class WrappedText {
public:
    // Each line is laid out in its own QTextLayout, one row at a time, and the rows are positioned
    // one under another. The paragraphs therefore stack, and `draw()` needs only the shared
    // origin.
    WrappedText(const QString& text, double width) {
        const QFont font = logFont();
        QTextOption option;
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        // Tab stops fall every eight space widths of the log font.
        option.setTabStopDistance(QFontMetricsF(font).horizontalAdvance(QLatin1Char(' ')) * 8);
        // A width of zero or less still lays out at 1 point, so a very narrow panel wraps instead
        // of producing no rows.
        const double lineWidth = std::max(1.0, width);
        for (const std::string& line : text::splitLines(text.toStdString())) {
            auto& layout = paragraphs_.emplace_back(std::make_unique<QTextLayout>(QString::fromStdString(line), font));
            layout->setTextOption(option);
            layout->beginLayout();
            for (QTextLine row = layout->createLine(); row.isValid(); row = layout->createLine()) {
                row.setLineWidth(lineWidth);
                row.setPosition(QPointF(0, height_));
                height_ += row.height();
            }
            layout->endLayout();
        }
    }

    double height() const { return height_; }

    void draw(QPainter& painter, QPointF origin) const {
        for (const auto& layout : paragraphs_) layout->draw(&painter, origin);
    }

private:
    // Held by pointer because QTextLayout cannot be copied, and the vector may reallocate as
    // paragraphs are added.
    std::vector<std::unique_ptr<QTextLayout>> paragraphs_;
    double height_ = 0;
};

}  // namespace

double LogPanel::contentHeight(double width) const {
    return WrappedText(text, width - 2 * padding).height() + 2 * padding;
}

double LogPanel::height(double width) const { return std::min(contentHeight(width), maximumHeight); }

double LogPanel::maxScroll(double width) const { return std::max(0.0, contentHeight(width) - maximumHeight); }

double LogPanel::clampedScroll(double width, double offset) const {
    // A negative offset or NaN gives 0. Otherwise the offset is capped, for example at 100 when
    // the content is 300 tall and maximumHeight is 200.
    if (!(offset >= 0)) return 0;
    return std::min(offset, maxScroll(width));
}

QRectF LogPanel::textRect(const QRectF& frame) { return frame.adjusted(padding, padding, -padding, -padding); }

void LogPanel::paint(QPainter& painter, const QRectF& frame) const {
    BevelSurface{Shape::continuousRoundedRectangle(cornerRadius),
                 Tokens::screen,
                 Tokens::keyDepth,
                 Bevel::recessed(),
                 std::nullopt,
                 2}
        .paint(painter, frame);

    // Wraps at the frame's inner width, which is the same width `contentHeight()` uses when it is
    // given the frame's width.
    const WrappedText wrapped(text, frame.width() - 2 * padding);
    const double contentHeight = wrapped.height() + 2 * padding;
    // Clamped against the frame's own height, not maximumHeight. An offset that is not finite
    // counts as 0.
    const double scroll = std::clamp(std::isfinite(scrollOffset) ? scrollOffset : 0.0, 0.0,
                                     std::max(0.0, contentHeight - frame.height()));
    painter.save();
    const QPainterPath inside = Shape::continuousRoundedRectangle(cornerRadius).in(frame);
    // The clip follows the rounded shape, so scrolled text is cut off at the corners as well.
    painter.setClipPath(inside, Qt::IntersectClip);
    painter.setPen(drawing::toQColor(Tokens::mascotWhite));
    wrapped.draw(painter, QPointF(frame.left() + padding, frame.top() + padding - scroll));

    if (contentHeight > frame.height() && frame.height() > 0) {
        // A slim indicator, as the platform's scroll views show while content lies beyond.
        const double track = frame.height() - 8;
        // Example: with a 200-point frame and 400 of content, track = 192 and thumb = 96. At
        // scroll 100 of a 200 travel, the thumb's top sits at frame top + 4 + 96 * 0.5 = top + 52.
        const double thumb = std::max(16.0, track * frame.height() / contentHeight);
        const double travel = contentHeight - frame.height();
        const double y = frame.top() + 4 + (track - thumb) * (travel > 0 ? scroll / travel : 0);
        QPainterPath bar;
        bar.addRoundedRect(QRectF(frame.right() - 7, y, 3, thumb), 1.5, 1.5);
        painter.setRenderHint(QPainter::Antialiasing, true);
        painter.fillPath(bar, drawing::toQColor(Tokens::dim, 0.6));
    }
    painter.restore();

    // The border is stroked after the clip is restored, so it is not clipped. It is inset by the
    // stroke and its radius reduced by half the border width, so it follows the panel's corner.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    const QPainterPath border = Shape::continuousRoundedRectangle(cornerRadius - borderWidth / 2)
                                    .in(drawing::insetForStroke(frame, borderWidth));
    drawing::strokePath(painter, border, drawing::toQColor(Tokens::broke), borderWidth);
    painter.restore();
}

}  // namespace quorvel
