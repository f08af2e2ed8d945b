/*
 * Lays out and paints a page heading: an acid pixel title, an optional dimmed count after it on
 * the same baseline, and an optional one-line subtitle below. Title and count are measured with
 * the same fonts and flattened text that paint draws, and the accessibility label joins the shown
 * parts with commas.
 */
#include "kit/phone/PageTitle.hpp"

#include <QFontMetricsF>
#include <QPainter>
#include <algorithm>
#include <cmath>

#include "kit/visuals/model/Tokens.hpp"
#include "kit/visuals/views/drawing/Fonts.hpp"
#include "kit/visuals/views/drawing/Painting.hpp"
#include "kit/visuals/views/drawing/TextLine.hpp"

namespace quorvel {
namespace {

drawing::TextStyle subtitleStyle() {
    drawing::TextStyle style;
    style.font = Fonts::mono(false, PageTitle::subtitleSize);
    style.color = drawing::toQColor(Tokens::dim);
    style.alignment = Qt::AlignLeft | Qt::AlignVCenter;
    return style;
}

// Title and count go through drawing::singleLine both when measured and when drawn.
QString plain(const std::string& text) { return drawing::singleLine(QString::fromStdString(text)); }

}  // namespace

std::string PageTitle::countText() const { return count ? std::to_string(*count) : std::string(); }

double PageTitle::rowWidth() const {
    double width = QFontMetricsF(Fonts::pixel(titleSize)).horizontalAdvance(plain(title));
    if (count) width += countSpacing + QFontMetricsF(Fonts::pixel(countSize)).horizontalAdvance(plain(countText()));
    // Rounded up to a whole point so the reported size covers the fractional text width; 120.3
    // becomes 121.
    return std::ceil(width);
}

QRectF PageTitle::subtitleRect() const {
    // Without a subtitle the rect is empty, and size falls back to rowHeight alone.
    if (!subtitle) return {};
    const drawing::TextStyle style = subtitleStyle();
    return {0, rowHeight + subtitleSpacing, std::ceil(drawing::naturalWidth(plain(*subtitle), style)),
            drawing::lineHeight(style.font)};
}

QSizeF PageTitle::size() const {
    const QRectF below = subtitleRect();
    return {std::max(rowWidth(), below.width()), subtitle ? below.bottom() : rowHeight};
}

void PageTitle::paint(QPainter& painter, const QPointF& topLeft, double width) const {
    const QFont titleFont = Fonts::pixel(titleSize);
    const QFontMetricsF titleMetrics(titleFont);
    // The row's line box is the title's; it is centred on the 36-point row.
    const double baseline = topLeft.y() + rowHeight / 2 + (titleMetrics.ascent() - titleMetrics.descent()) / 2;
    painter.save();
    painter.setFont(titleFont);
    painter.setPen(drawing::toQColor(Tokens::acid));
    painter.drawText(QPointF(topLeft.x(), baseline), plain(title));
    if (count) {
        painter.setFont(Fonts::pixel(countSize));
        painter.setPen(drawing::toQColor(Tokens::dim));
        painter.drawText(QPointF(topLeft.x() + titleMetrics.horizontalAdvance(plain(title)) + countSpacing, baseline),
                         plain(countText()));
    }
    painter.restore();
    if (subtitle) {
        QRectF line = subtitleRect().translated(topLeft);
        // A finite width replaces the measured one, floored at zero; otherwise one point is added
        // to the ceiled natural width.
        if (std::isfinite(width)) line.setWidth(std::max(0.0, width));
        else line.setWidth(line.width() + 1);
        drawing::drawTextLine(painter, line, QString::fromStdString(*subtitle), subtitleStyle());
    }
}

std::string PageTitle::accessibilityLabel() const {
    std::string label = title;
    // Example: title "Runs", count 3 and subtitle "today" give "Runs, 3, today".
    if (count) label += ", " + countText();
    if (subtitle) label += ", " + *subtitle;
    return label;
}

}  // namespace quorvel
