/*
 * A frameless monospace line edit drawn on a rounded plate. paintEvent fills the plate first, then
 * QLineEdit draws the text, cursor and selection over it on a transparent base. Its width is fixed
 * from the text width plus padding on both sides, and its height hint comes from the font's line
 * height, so rows can size it before it is shown.
 */
#include "app/windows/settings/EntryField.hpp"

#include <QPainter>
#include <QPalette>
#include <cmath>

#include "kit/visuals/model/Tokens.hpp"
#include "kit/visuals/views/drawing/Fonts.hpp"
#include "kit/visuals/views/drawing/Painting.hpp"
#include "kit/visuals/views/drawing/Shape.hpp"

namespace quorvel {

EntryField::EntryField(double textWidth, double fontSize, const QString& placeholder, QWidget* parent)
    : QLineEdit(parent) {
    setFont(Fonts::mono(false, fontSize));
    setPlaceholderText(placeholder);
    setFrame(false);
    // The padding is truncated to whole pixels for the text margins on all four sides.
    const int margin = static_cast<int>(padding);
    setTextMargins(margin, margin, margin, margin);
    QPalette colours = palette();
    // The plate is painted under the text; a style's own square panel must not cover its corners.
    colours.setColor(QPalette::Base, Qt::transparent);
    colours.setColor(QPalette::Text, drawing::toQColor(Tokens::mascotWhite));
    colours.setColor(QPalette::PlaceholderText, drawing::toQColor(Tokens::dim));
    colours.setColor(QPalette::Highlight, drawing::toQColor(Tokens::acid));
    colours.setColor(QPalette::HighlightedText, drawing::toQColor(Tokens::ink));
    setPalette(colours);
    // For a textWidth of 120 the width is 120 plus twice the padding, rounded up to a whole pixel.
    setFixedWidth(static_cast<int>(std::ceil(textWidth + 2 * padding)));
}

void EntryField::makeSecret() {
    setEchoMode(QLineEdit::Password);
    // Besides hiding the echo, this asks input methods not to keep, predict or capitalise what is
    // typed.
    setInputMethodHints(inputMethodHints() | Qt::ImhHiddenText | Qt::ImhSensitiveData | Qt::ImhNoPredictiveText |
                        Qt::ImhNoAutoUppercase);
}

void EntryField::setShownText(const QString& text) {
    // Setting only a different text leaves the cursor and selection alone when nothing changed,
    // since setText moves the cursor to the end.
    if (this->text() != text) setText(text);
}

namespace {

// What a line edit keeps above and below its line inside the text margins.
constexpr int lineMargin = 1;

}  // namespace

QSize EntryField::sizeHint() const {
    // Height is the font's line height, plus 1 pixel above and below, plus the padding top and
    // bottom. Width is QLineEdit's own hint; setFixedWidth holds the real width.
    return {QLineEdit::sizeHint().width(), fontMetrics().height() + 2 * lineMargin + 2 * static_cast<int>(padding)};
}

QSize EntryField::minimumSizeHint() const { return {QLineEdit::minimumSizeHint().width(), sizeHint().height()}; }

void EntryField::paintEvent(QPaintEvent* event) {
    {
        // The painter lives in its own scope so it ends before QLineEdit::paintEvent opens another
        // painter on the same widget.
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing, true);
        painter.fillPath(Shape::continuousRoundedRectangle(cornerRadius).in(QRectF(rect())),
                         drawing::toQColor(Tokens::screen));
    }
    QLineEdit::paintEvent(event);
}

}  // namespace quorvel
