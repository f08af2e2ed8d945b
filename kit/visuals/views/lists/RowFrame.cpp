/*
 * Paints the recessed well that list rows sit in, with a coloured outline, and hands the padded
 * content rectangle to a callback for the row's own drawing. BlankRow and EmptyRow are built on it
 * with an ink outline: one draws nothing inside, the other draws its text.
 */
#include "kit/visuals/views/lists/RowFrame.hpp"

#include <QPainter>

#include "kit/visuals/model/Tokens.hpp"
#include "kit/visuals/views/drawing/Fonts.hpp"
#include "kit/visuals/views/drawing/Painting.hpp"
#include "kit/visuals/views/drawing/RecessedSurface.hpp"
#include "kit/visuals/views/drawing/TextLine.hpp"

namespace quorvel {

QRectF RowFrame::contentRect(const QRectF& frame) {
    // In a 54-point row, the content area is 38 points tall and 24 points narrower than the row.
    return frame.adjusted(horizontalPadding, verticalPadding, -horizontalPadding, -verticalPadding);
}

void RowFrame::paint(QPainter& painter, const QRectF& frame,
                     const std::function<void(QPainter&, const QRectF&)>& content) const {
    RecessedSurface::paint(painter, frame, outline, [&](QPainter& onSurface) {
        // Without a content callback, only the surface and its outline are drawn.
        if (content) content(onSurface, contentRect(frame));
    });
}

void BlankRow::paint(QPainter& painter, const QRectF& frame) const { RowFrame{Tokens::ink}.paint(painter, frame); }

void EmptyRow::paint(QPainter& painter, const QRectF& frame) const {
    // The text is drawn with the painter `RecessedSurface` passes in, in dim 13-point mono,
    // left-aligned and centred vertically.
    RowFrame{Tokens::ink}.paint(painter, frame, [this](QPainter& p, const QRectF& content) {
        const drawing::TextStyle style{Fonts::mono(false, 13), 0, drawing::toQColor(Tokens::dim),
                                       Qt::AlignLeft | Qt::AlignVCenter, 1};
        drawing::drawTextLine(p, content, text, style);
    });
}

}  // namespace quorvel
