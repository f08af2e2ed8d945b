/*
 * Draws text with every digit in a cell as wide as the font's widest digit, so a changing number
 * keeps its width. `width` and `paint` measure in the same way, and `paint` centres the run
 * horizontally and vertically in its frame.
 */
#include "kit/phone/TabularText.hpp"

#include <QFontMetricsF>
#include <QPainter>
#include <algorithm>

namespace quorvel {

double TabularText::digitCellWidth(const QFont& font) {
    const QFontMetricsF metrics(font);
    double widest = 0;
    for (char16_t digit = u'0'; digit <= u'9'; ++digit)
        widest = std::max(widest, metrics.horizontalAdvance(QChar(digit)));
    return widest;
}

double TabularText::width() const {
    const QFontMetricsF metrics(font);
    const double cell = digitCellWidth(font);
    double total = 0;
    // Digits take the cell width, and every other character takes its own advance.
    for (const QChar character : text) total += character.isDigit() ? cell : metrics.horizontalAdvance(character);
    return total;
}

void TabularText::paint(QPainter& painter, const QRectF& frame) const {
    const QFontMetricsF metrics(font);
    const double cell = digitCellWidth(font);
    double x = frame.center().x() - width() / 2;
    // The baseline is set so the span from ascent to descent is centred on the frame's middle.
    const double baseline = frame.center().y() + (metrics.ascent() - metrics.descent()) / 2;
    painter.save();
    painter.setFont(font);
    painter.setPen(color);
    // Character by character, so surrogate pairs are kept together.
    for (int index = 0; index < text.size(); ++index) {
        int length = 1;
        // A high surrogate at the very end has no partner and is drawn alone.
        if (text[index].isHighSurrogate() && index + 1 < text.size()) length = 2;
        const QString piece = text.mid(index, length);
        const double advance = metrics.horizontalAdvance(piece);
        const bool digit = length == 1 && text[index].isDigit();
        // A digit is centred in its cell: with a cell of 8 and an advance of 6, it is drawn 1
        // point in.
        const double drawnAt = digit ? x + (cell - advance) / 2 : x;
        painter.drawText(QPointF(drawnAt, baseline), piece);
        x += digit ? cell : advance;
        index += length - 1;
    }
    painter.restore();
}

}  // namespace quorvel
