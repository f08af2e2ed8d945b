/*
 * Turns arbitrary text into a single displayable line, measures it, and fits it into a width. It
 * gets there by first shrinking the line and then eliding it. fitLine does the measuring and
 * deciding. drawTextLine calls fitLine, places the fitted size inside the frame by the alignment
 * flags, and paints at a scaled baseline. naturalWidth, naturalSize and textPath all pass through
 * singleLine, so what is measured matches what is drawn. No state is shared: each function builds
 * its own tracked font.
 */
#include "kit/visuals/views/drawing/TextLine.hpp"

#include <algorithm>
#include <cmath>

#include <QFontMetricsF>
#include <QPainter>

namespace quorvel::drawing {

namespace {

// Tab, CR and LF fall under Other_Control. The line and paragraph separators are listed by code
// point because their category is not Other_Control.
bool breaksOrControls(QChar character) {
    const char16_t code = character.unicode();
    return code == 0x85 || code == 0x2028 || code == 0x2029 || character.category() == QChar::Other_Control;
}

QFont styledFont(const TextStyle& style) { return trackedFont(style.font, style.tracking); }

// NaN and negative widths become 0. Positive infinity passes through unchanged.
double validWidth(double width) {
    if (std::isnan(width)) return 0;
    return std::max(0.0, width);
}

}  // namespace

QString singleLine(const QString& text) {
    QString line;
    line.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar character = text[i];
        // The CR of a CR LF pair is dropped and the LF becomes the space, so "a\r\nb" gives "a b",
        // not "a  b".
        if (character == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') continue;  // CR LF is one break
        line.append(breaksOrControls(character) ? QChar(u' ') : character);
    }
    return line;
}

QFont trackedFont(QFont font, double tracking) {
    // A NaN or infinite tracking value falls back to no extra spacing.
    font.setLetterSpacing(QFont::AbsoluteSpacing, std::isfinite(tracking) ? tracking : 0.0);
    font.setHintingPreference(QFont::PreferNoHinting);
    font.setKerning(true);
    return font;
}

double lineHeight(const QFont& font) {
    const QFontMetricsF metrics(font);
    // Leading is not included, so stacked lines would touch.
    return metrics.ascent() + metrics.descent();
}

double naturalWidth(const QString& text, const TextStyle& style) {
    return QFontMetricsF(styledFont(style)).horizontalAdvance(singleLine(text));
}

QSizeF naturalSize(const QString& text, const TextStyle& style) {
    return {naturalWidth(text, style), lineHeight(styledFont(style))};
}

FittedLine fitLine(const QString& text, const TextStyle& style, double width) {
    const QFont font = styledFont(style);
    const QFontMetricsF metrics(font);
    const QString line = singleLine(text);
    const double natural = metrics.horizontalAdvance(line);
    const double height = metrics.ascent() + metrics.descent();
    FittedLine fitted{line, 1.0, {natural, height}};
    // An infinite width of either sign returns full size. A NaN width falls through and is treated
    // as 0.
    if (std::isinf(width) || natural <= validWidth(width)) return fitted;
    width = validWidth(width);
    // A non-finite minimum becomes 1, which elides without shrinking. Other values are held to
    // 0.01–1.
    const double minimum = std::isfinite(style.minimumScale) ? std::clamp(style.minimumScale, 0.01, 1.0) : 1.0;
    // Example: natural 200 into width 150 gives needed 0.75, and with minimum 0.7 the line is
    // drawn at 0.75, 150 wide. Into width 100, needed is 0.5, which is below 0.7, so the text is
    // elided instead.
    const double needed = natural > 0 ? width / natural : 1.0;
    if (needed >= minimum) {
        fitted.scale = needed;
        fitted.size = {width, height * needed};
        return fitted;
    }
    fitted.scale = minimum;
    // The text is elided in unscaled units against width / minimum, because it is later drawn
    // scaled by minimum. For width 100 that is about 142.9.
    fitted.text = metrics.elidedText(line, Qt::ElideRight, width / minimum);
    fitted.size = {metrics.horizontalAdvance(fitted.text) * minimum, height * minimum};
    return fitted;
}

FittedLine drawTextLine(QPainter& painter, const QRectF& frame, const QString& text, const TextStyle& style) {
    const FittedLine fitted = fitLine(text, style, frame.width());
    if (fitted.text.isEmpty()) return fitted;
    const QFont font = styledFont(style);
    const QFontMetricsF metrics(font);
    // Centred by default. AlignLeft or AlignRight override it, and AlignRight wins if both are
    // set.
    double x = frame.left() + (frame.width() - fitted.size.width()) / 2;
    if (style.alignment & Qt::AlignLeft) x = frame.left();
    if (style.alignment & Qt::AlignRight) x = frame.right() - fitted.size.width();
    // A line taller than the frame gives a top above frame.top(), so it overflows equally above
    // and below.
    double top = frame.top() + (frame.height() - fitted.size.height()) / 2;
    if (style.alignment & Qt::AlignTop) top = frame.top();
    if (style.alignment & Qt::AlignBottom) top = frame.bottom() - fitted.size.height();
    painter.save();
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    // Translate to the scaled baseline first, then scale, so the glyphs shrink about their
    // baseline origin.
    painter.translate(x, top + metrics.ascent() * fitted.scale);
    painter.scale(fitted.scale, fitted.scale);
    painter.setFont(font);
    painter.setPen(style.color);
    // A point and a string: drawn as plain text, never clipped to the frame.
    painter.drawText(QPointF(0, 0), fitted.text);
    painter.restore();
    return fitted;
}

// The font is used as passed, so any letter spacing comes only from the caller, for example via
// trackedFont.
QPainterPath textPath(const QString& text, const QFont& font, const QPointF& baseline) {
    QPainterPath path;
    path.addText(baseline, font, singleLine(text));
    return path;
}

}  // namespace quorvel::drawing
