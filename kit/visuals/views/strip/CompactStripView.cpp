/*
 * The compact strip: an oblique shell around a casing face. On the face sit a left rack ear, a
 * logo column with the mascot over the word, the strip screen, SEEN IT and EDIT keys, and a right
 * rack ear with hide and expand keys. `layout` is a fixed geometry built from constants. `hitTest`
 * maps points onto it, and `hover`, `press`, `drag` and `release` update the caller's State;
 * `release` runs the target through `activate`. `paint` draws everything, or only the casing,
 * screen and border when the clip lies inside `screenArea`.
 */
#include "kit/visuals/views/strip/CompactStripView.hpp"

#include <QPainter>
#include <algorithm>
#include <memory>

#include "kit/engine/CopyBook.hpp"
#include "kit/visuals/model/Tokens.hpp"
#include "kit/visuals/views/drawing/Fonts.hpp"
#include "kit/visuals/views/drawing/Layer.hpp"
#include "kit/visuals/views/drawing/Painting.hpp"
#include "kit/visuals/views/drawing/TextLine.hpp"
#include "kit/visuals/views/mascot/MascotView.hpp"
#include "kit/visuals/views/strip/StripScreen.hpp"

namespace quorvel {
namespace {

const QString logoText = QStringLiteral("QUORVEL");
// Built with an explicit size from CopyBook's string_view, so no terminating null is needed.
const QString seenItLegend =
    QString::fromUtf8(CopyBook::seenIt.data(), static_cast<qsizetype>(CopyBook::seenIt.size()));
const QString editLegend = QStringLiteral("EDIT");

drawing::TextStyle logoStyle() {
    drawing::TextStyle style;
    style.font = Fonts::pixel(CompactStripView::logoSize);
    style.color = drawing::toQColor(Tokens::acid);
    return style;
}

MascotView logoMascot() {
    return MascotView{PixelArt::Face::happy, CompactStripView::logoMascotScale, false, 0, false};
}

}  // namespace

CompactStripView::CompactStripView(DeviceDisplay display, Actions actions, std::optional<double> frozenAt,
                                   FaceMoment moment, State state)
    : display(std::move(display)),
      actions(std::move(actions)),
      frozenAt(frozenAt),
      moment(moment),
      state(std::move(state)) {}

// The shell's total size around a face of fixed width and height.
QSizeF CompactStripView::size() { return shell.totalSize(QSizeF(faceWidth, faceHeight)); }

CompactStripView::Layout CompactStripView::layout() {
    Layout result;
    const QSizeF faceSize(faceWidth, faceHeight);
    result.shell = shell.frame(faceSize);
    result.face = shell.faceRect(faceSize);
    // The row is the face inset by `padding`, and every part is centred vertically on it.
    const QRectF row = result.face.adjusted(padding, padding, -padding, -padding);
    // Gives a rectangle of `size` whose left edge is `x`, centred vertically on the row.
    auto centredAt = [&](double x, QSizeF size) {
        return QRectF(QPointF(x, row.center().y() - size.height() / 2), size);
    };

    result.leftEar = RackEar{}.layout(centredAt(row.left(), RackEar::size()).topLeft());

    const QSizeF mascotSize = logoMascot().size();
    // The column is as wide as the wider of the mascot and the logo word, and the mascot is
    // centred within it.
    const double logoWidth = std::max(mascotSize.width(), drawing::naturalWidth(logoText, logoStyle()));
    const QRectF logoColumn = centredAt(result.leftEar.plate.right() + spacing,
                                        QSizeF(logoWidth, mascotSize.height() + logoSpacing + logoHeight));
    result.logoMascot = QRectF(QPointF(logoColumn.center().x() - mascotSize.width() / 2, logoColumn.top()), mascotSize);
    result.logo = QRectF(logoColumn.left(), result.logoMascot.bottom() + logoSpacing, logoWidth, logoHeight);

    // The right ear sits flush against the row's right edge.
    const QRectF rightEar = centredAt(row.right() - RackEar::width, RackEar::size());
    // Laid out with fixed arguments that ignore actions and hover, so the geometry is the same in
    // every state.
    result.rightEar = RackEar{true, true, std::nullopt}.layout(rightEar.topLeft());

    // The keys column sits `spacing` to the left of the right ear.
    const double keysLeft = rightEar.left() - spacing - keysWidth;
    const double keyHeight = KeyStyle(KeyStyle::Look::acid, KeyStyle::Size::compact).height(false);
    // The two stacked keys and the gap between them are centred on the row as one block.
    const double keysTop = row.center().y() - (2 * keyHeight + keySpacing) / 2;
    result.seenIt = QRectF(keysLeft, keysTop, keysWidth, keyHeight);
    result.edit = QRectF(keysLeft, result.seenIt.bottom() + keySpacing, keysWidth, keyHeight);

    const double screenLeft = logoColumn.right() + spacing;
    // The screen takes all the width between the logo column and the keys, clamped at 0.
    result.screen = centredAt(screenLeft, QSizeF(std::max(0.0, keysLeft - spacing - screenLeft), StripScreen::height));
    return result;
}

KeyStyle CompactStripView::seenItStyle() const {
    return KeyStyle(display.broke ? KeyStyle::Look::broke : KeyStyle::Look::acid, KeyStyle::Size::compact);
}

KeyStyle CompactStripView::editStyle() { return KeyStyle(KeyStyle::Look::panel, KeyStyle::Size::compact); }

RackEar CompactStripView::rightEar() const {
    std::optional<RackEar::Key> hovered;
    // Only the ear's own targets count as hovered for the ear; hovering a key leaves this empty.
    if (state.hovered == StripTarget::hide) hovered = RackEar::Key::hide;
    if (state.hovered == StripTarget::expand) hovered = RackEar::Key::expand;
    // The expand key is enabled only when an expand action is set.
    return RackEar{true, static_cast<bool>(actions.onExpand), hovered};
}

std::optional<StripTarget> CompactStripView::hitTest(QPointF point) const {
    const Layout parts = layout();
    const RackEar ear = rightEar();
    // The ear is laid out again at the same plate position with its real arguments, so hit areas
    // match what is painted.
    const RackEar::Layout earParts = ear.layout(parts.rightEar.plate.topLeft());
    // The ear's keys are tested first.
    if (const auto key = ear.keyAt(earParts, point)) {
        return *key == RackEar::Key::hide ? StripTarget::hide : StripTarget::expand;
    }
    // SEEN IT can be hit only when the display is acknowledgeable, so a disabled key ignores
    // clicks.
    if (display.acknowledgeable && parts.seenIt.contains(point)) return StripTarget::seenIt;
    if (parts.edit.contains(point)) return StripTarget::edit;
    return std::nullopt;
}

QString CompactStripView::toolTip(QPointF point, HideKey::Recall recall) const {
    // A miss falls back to `edit`, which gives no tooltip, just as the two keys do.
    switch (hitTest(point).value_or(StripTarget::edit)) {
        case StripTarget::hide: return HideKey::help(HideKey::Glyph::cross, recall);
        case StripTarget::expand: return HideKey::help(HideKey::Glyph::device, recall);
        default: return {};
    }
}

void CompactStripView::hover(std::optional<QPointF> point, State& state) const {
    state.hovered = point ? hitTest(*point) : std::nullopt;
}

void CompactStripView::press(QPointF point, State& state) const { state.press.press(hitTest(point)); }

void CompactStripView::drag(QPointF point, State& state) const { state.press.move(hitTest(point)); }

void CompactStripView::release(QPointF point, State& state) const {
    // Runs whatever target the press tracker hands back on release; the tracker decides whether
    // the release still counts.
    if (const auto target = state.press.release(hitTest(point))) activate(*target);
}

std::vector<AccessibleControl> CompactStripView::accessibleControls(State&) const {
    const Layout parts = layout();
    // Each control's press callback holds a shared copy of this view, so it stays valid after this
    // object is gone.
    const auto shown = std::make_shared<const CompactStripView>(*this);
    std::vector<AccessibleControl> all;
    const auto add = [&](QString name, const QRectF& rect, StripTarget target, bool enabled = true) {
        AccessibleControl control{std::move(name), QAccessible::Button, {}, rect};
        control.enabled = enabled;
        // A disabled control is given no press action.
        if (enabled) control.press = [shown, target] { shown->activate(target); };
        all.push_back(std::move(control));
    };
    add(seenItLegend, parts.seenIt, StripTarget::seenIt, display.acknowledgeable);
    add(editLegend, parts.edit, StripTarget::edit);
    add(HideKey::accessibilityLabel(HideKey::Glyph::cross), parts.rightEar.top, StripTarget::hide);
    // The expand control is listed only when an expand action is set.
    if (actions.onExpand)
        add(HideKey::accessibilityLabel(HideKey::Glyph::device), parts.rightEar.bottom, StripTarget::expand);
    return all;
}

void CompactStripView::activate(StripTarget target) const {
    const std::function<void()>* action = nullptr;
    switch (target) {
        // Matches `hitTest`: SEEN IT does nothing while the display is not acknowledgeable.
        case StripTarget::seenIt: action = display.acknowledgeable ? &actions.onEject : nullptr; break;
        case StripTarget::edit: action = &actions.onEdit; break;
        case StripTarget::hide: action = &actions.onHide; break;
        case StripTarget::expand: action = &actions.onExpand; break;
    }
    // An empty std::function is skipped rather than called.
    if (action && *action) (*action)();
}

QRect CompactStripView::screenArea() {
    // Computed once, since the layout never changes: the screen grown by 2 points on every side
    // and rounded out to whole pixels.
    static const QRect area = layout().screen.adjusted(-2, -2, 2, 2).toAlignedRect();
    return area;
}

void CompactStripView::paint(QPainter& painter) const {
    const Layout parts = layout();
    const StripScreen screen{display, clock(), moment.reduceMotion, moment.time, moment.faceFade};
    // The screen lies straight on the casing, 2 points in from the area.
    if (painter.hasClipping() && QRectF(screenArea()).contains(painter.clipBoundingRect())) {
        Casing::paint(painter, parts.face);
        screen.paint(painter, screen.layout(parts.screen));
        Casing::paintBorder(painter, parts.face);
        return;
    }
    ObliqueShell::paintFloorShadow(painter, parts.shell);
    shell.paint(painter, parts.shell);
    Casing::paint(painter, parts.face);

    leftEar().paint(painter, parts.leftEar);
    logoMascot().paint(painter, parts.logoMascot.topLeft());
    drawing::drawTextLine(painter, parts.logo, logoText, logoStyle());

    screen.paint(painter, screen.layout(parts.screen));

    // The target the press tracker shows as held draws in its pressed look.
    const auto held = state.press.shownPressed();
    const KeyStyle seenIt = seenItStyle();
    // Drawn in an opacity layer padded by 2 points, so a disabled key dims as a whole, edges
    // included.
    drawing::paintWithOpacity(painter, parts.seenIt.adjusted(-2, -2, 2, 2),
                              display.acknowledgeable ? 1.0 : disabledOpacity, [&](QPainter& layer) {
                                  seenIt.paint(layer, parts.seenIt, seenItLegend,
                                               display.acknowledgeable && held == StripTarget::seenIt);
                              });
    editStyle().paint(painter, parts.edit, editLegend, held == StripTarget::edit);

    const RackEar ear = rightEar();
    ear.paint(painter, ear.layout(parts.rightEar.plate.topLeft()));
    // The border is painted last, over everything else on the face.
    Casing::paintBorder(painter, parts.face);
}

}  // namespace quorvel
