/*
 * Lays out and paints a single-line detail: a main text followed by an optional suffix, both in
 * the dim monospace style and fitted to the frame's width. layout decides each part's width and
 * fitted text, and paint draws only what a Layout holds, so the layout must be computed first and
 * passed in.
 */
#include "kit/visuals/views/device/DetailLine.hpp"

#include <QPainter>
#include <algorithm>

#include "kit/visuals/model/Tokens.hpp"
#include "kit/visuals/views/drawing/Fonts.hpp"
#include "kit/visuals/views/drawing/Painting.hpp"
#include "kit/visuals/views/drawing/TextLine.hpp"

namespace quorvel {
namespace {

drawing::TextStyle style(double size) {
    drawing::TextStyle style;
    style.font = Fonts::mono(false, size);
    style.color = drawing::toQColor(Tokens::dim);
    style.alignment = Qt::AlignLeft | Qt::AlignVCenter;
    style.minimumScale = 1;
    return style;
}

}  // namespace

QString DetailLine::suffixText() const {
    // An absent or empty suffix gives no text. The separator is added only when a main part
    // precedes the suffix.
    if (!suffix || suffix->empty()) return {};
    const QString text = QString::fromStdString(*suffix);
    return main.empty() ? text : QStringLiteral(" · ") + text;
}

double DetailLine::height(double size) { return drawing::lineHeight(Fonts::mono(false, size)); }

DetailLine::Layout DetailLine::layout(const QRectF& frame) const {
    const drawing::TextStyle lineStyle = style(size);
    const QString mainText = drawing::singleLine(QString::fromStdString(main));
    const QString suffix = drawing::singleLine(suffixText());
    const double available = std::max(0.0, frame.width());
    // The main part keeps at least 5 × size points whenever it has text. For example, size 10
    // holds 50 points back from the suffix.
    const double mainMinimum = mainText.isEmpty() ? 0 : 5 * size;

    // The suffix is laid out first (it has the higher priority), with what the main part's
    // minimum leaves; the main part then takes the rest.
    const drawing::FittedLine fittedSuffix =
        drawing::fitLine(suffix, lineStyle, std::max(0.0, available - mainMinimum));
    const double suffixWidth = suffix.isEmpty() ? 0 : fittedSuffix.size.width();
    const drawing::FittedLine fittedMain =
        drawing::fitLine(mainText, lineStyle, std::max(mainMinimum, available - suffixWidth));
    const double mainWidth = mainText.isEmpty() ? 0 : std::max(fittedMain.size.width(), 0.0);

    Layout result;
    result.mainText = fittedMain.text;
    result.mainRect = QRectF(frame.left(), frame.top(), mainWidth, frame.height());
    result.suffixText = suffix.isEmpty() ? QString() : fittedSuffix.text;
    // The suffix starts where the main part ends, so an empty main part puts it at the frame's
    // left edge.
    result.suffixRect = QRectF(result.mainRect.right(), frame.top(), suffixWidth, frame.height());
    return result;
}

void DetailLine::paint(QPainter& painter, const Layout& layout) const {
    const drawing::TextStyle lineStyle = style(size);
    // Each part is already fitted; give the drawing a little slack so rounding never re-cuts it.
    if (!layout.mainText.isEmpty()) {
        drawing::drawTextLine(painter, layout.mainRect.adjusted(0, 0, 0.5, 0), layout.mainText, lineStyle);
    }
    if (!layout.suffixText.isEmpty()) {
        drawing::drawTextLine(painter, layout.suffixRect.adjusted(0, 0, 0.5, 0), layout.suffixText, lineStyle);
    }
}

}  // namespace quorvel
