/*
 * Draws a recessed settings row: a wrapped white name, an optional dim note below it, and a space
 * on the right for a control the caller draws. `layout` sizes the row from the texts and the
 * control's size. `paint` draws only the well and the texts, so the caller draws its control at
 * the `control` rect from the same `layout` call.
 */
#include "kit/phone/SettingRow.hpp"

#include <algorithm>

#include "kit/phone/RecessedField.hpp"
#include "kit/visuals/model/Tokens.hpp"
#include "kit/visuals/views/drawing/Fonts.hpp"
#include "kit/visuals/views/drawing/Painting.hpp"

namespace quorvel {

WrappedText SettingRow::nameBlock() const {
    return {QString::fromStdString(name), Fonts::mono(false, nameSize), drawing::toQColor(Tokens::mascotWhite),
            Qt::AlignLeft};
}

WrappedText SettingRow::noteBlock() const {
    // An absent note becomes empty text; it is measured and painted only when `hasNote()` holds.
    return {QString::fromStdString(note.value_or("")), Fonts::mono(false, noteSize), drawing::toQColor(Tokens::dim),
            Qt::AlignLeft};
}

SettingRow::Layout SettingRow::layout(double width, const QSizeF& control) const {
    // Text | spacing | gap | spacing | control; the texts take what is left.
    const double textWidth = std::max(1.0, width - 2 * horizontalPadding - 2 * spacing - minimumGap - control.width());
    const double nameHeight = nameBlock().height(textWidth);
    const double noteHeight = hasNote() ? noteBlock().height(textWidth) : 0;
    const double textHeight = nameHeight + (hasNote() ? noteSpacing + noteHeight : 0);
    Layout layout;
    // The taller of the text block and the control, plus padding above and below, and never less
    // than `minimumHeight`.
    layout.height = std::max(minimumHeight, std::max(textHeight, control.height()) + 2 * verticalPadding);
    // The text block and the control are each centred vertically on their own in the row's height.
    const double textTop = (layout.height - textHeight) / 2;
    layout.name = {horizontalPadding, textTop, textWidth, nameHeight};
    if (hasNote()) layout.note = {horizontalPadding, layout.name.bottom() + noteSpacing, textWidth, noteHeight};
    // The control's right edge sits on the right padding.
    layout.control = {width - horizontalPadding - control.width(), (layout.height - control.height()) / 2,
                      control.width(), control.height()};
    return layout;
}

void SettingRow::paint(QPainter& painter, const QRectF& frame, const QSizeF& control) const {
    RecessedField::paint(painter, frame);
    const Layout parts = layout(frame.width(), control);
    nameBlock().paint(painter, parts.name.translated(frame.topLeft()));
    if (hasNote()) noteBlock().paint(painter, parts.note.translated(frame.topLeft()));
}

}  // namespace quorvel
