/*
 * Lays out and draws a token field: the lowercased token, or the placeholder when there is no
 * token, set in the mono font and broken between grapheme clusters into lines. When the text needs
 * more lines than lineLimit allows, shownLines keeps as many characters as still fit around a
 * middle ellipsis. Both height and paint pass shownLines the frame width less twice
 * horizontalPadding, so the measured height matches the lines drawn.
 */
#include "kit/phone/TokenField.hpp"

#include <QFontMetricsF>
#include <QPainter>
#include <QTextBoundaryFinder>
#include <algorithm>

#include "kit/phone/RecessedField.hpp"
#include "kit/visuals/model/Tokens.hpp"
#include "kit/visuals/views/drawing/Fonts.hpp"
#include "kit/visuals/views/drawing/Painting.hpp"
#include "kit/visuals/views/drawing/TextLine.hpp"

namespace quorvel {
namespace {

constexpr char16_t ellipsis = u'\u2026';

// The characters of `text` as the reader sees them (grapheme clusters), so no line break or
// cut ever splits one.
std::vector<QString> characters(const QString& text) {
    std::vector<QString> pieces;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype start = 0;
    for (qsizetype end = finder.toNextBoundary(); end != -1; end = finder.toNextBoundary()) {
        // Each piece runs from the previous boundary to this one; an empty span is skipped.
        if (end > start) pieces.push_back(text.mid(start, end - start));
        start = end;
    }
    return pieces;
}

// `pieces` broken into lines of at most `width` points, breaking between any two characters (a
// token has no spaces worth keeping whole).
std::vector<QString> brokenAnywhere(const std::vector<QString>& pieces, const QFontMetricsF& metrics, double width) {
    std::vector<QString> lines;
    QString line;
    for (const QString& piece : pieces) {
        // A piece joins the current line unless that would pass the width, and a line never starts
        // empty, so one piece wider than the width still gets a line of its own.
        if (!line.isEmpty() && metrics.horizontalAdvance(line + piece) > width) {
            lines.push_back(line);
            line.clear();
        }
        line += piece;
    }
    // Empty text still yields one empty line, so callers always get at least one line.
    if (!line.isEmpty() || lines.empty()) lines.push_back(line);
    return lines;
}

// `kept` characters of `pieces` split around an ellipsis: the longer half first.
std::vector<QString> cutInTheMiddle(const std::vector<QString>& pieces, std::size_t kept) {
    // Example: kept 5 gives head 3 and tail 2, so the pieces of "abcdefgh" become a, b, c, …, g,
    // h; kept 0 leaves the ellipsis alone.
    const std::size_t head = (kept + 1) / 2;
    const std::size_t tail = kept - head;
    std::vector<QString> cut(pieces.begin(), pieces.begin() + static_cast<std::ptrdiff_t>(head));
    cut.push_back(QString(QChar(ellipsis)));
    cut.insert(cut.end(), pieces.end() - static_cast<std::ptrdiff_t>(tail), pieces.end());
    return cut;
}

}  // namespace

// A limit of zero or below counts as one line.
int TokenField::lineLimit() const { return std::max(1, lines); }

QString TokenField::shownText() const {
    if (token) return drawing::singleLine(QString::fromStdString(*token).toLower());
    return drawing::singleLine(QString::fromStdString(placeholder));
}

std::vector<QString> TokenField::shownLines(double textWidth) const {
    const QFontMetricsF metrics(Fonts::mono(false, textSize));
    const double width = std::max(1.0, textWidth);
    const std::vector<QString> pieces = characters(shownText());
    std::vector<QString> whole = brokenAnywhere(pieces, metrics, width);
    if (static_cast<int>(whole.size()) <= lineLimit()) return whole;
    // The most characters that still fit with the cut; found by halving.
    std::size_t fits = 0;
    std::size_t low = 1;
    // Reached only with at least two lines, hence at least two pieces, so high starts at one or
    // more and at least one character is always dropped.
    std::size_t high = pieces.size() - 1;
    while (low <= high) {
        const std::size_t middle = low + (high - low) / 2;
        // Halving assumes that keeping more characters never needs fewer lines; fits stays 0 when
        // even one character beside the ellipsis overflows.
        if (static_cast<int>(brokenAnywhere(cutInTheMiddle(pieces, middle), metrics, width).size()) <= lineLimit()) {
            fits = middle;
            low = middle + 1;
        } else {
            high = middle - 1;
        }
    }
    return brokenAnywhere(cutInTheMiddle(pieces, fits), metrics, width);
}

double TokenField::height(double width) const {
    const double lineHeight = QFontMetricsF(Fonts::mono(false, textSize)).height();
    const auto shown = shownLines(width - 2 * horizontalPadding);
    return 2 * verticalPadding + lineHeight * static_cast<double>(shown.size());
}

void TokenField::paint(QPainter& painter, const QRectF& frame) const {
    RecessedField::paint(painter, frame);
    const QFont font = Fonts::mono(false, textSize);
    const QFontMetricsF metrics(font);
    const QRectF column = frame.adjusted(horizontalPadding, verticalPadding, -horizontalPadding, -verticalPadding);
    painter.save();
    painter.setFont(font);
    painter.setPen(drawing::toQColor(showsToken() ? Tokens::mascotWhite : Tokens::dim));
    // The first baseline sits one ascent below the column top, and each step is the font height
    // that height() counts per line.
    double baseline = column.top() + metrics.ascent();
    for (const QString& line : shownLines(column.width())) {
        painter.drawText(QPointF(column.left(), baseline), line);
        baseline += metrics.height();
    }
    painter.restore();
}

}  // namespace quorvel
