/*
 * Maps a target name to a scene through a table of rows, each holding a pattern, a match kind and
 * a builder. scene takes the first row that matches in table order and hands its builder the text
 * left after the pattern. A name that no row matches gets the design sheet. scale is 1 for names
 * starting with "icon-" and 2 for every other name.
 */
#include "app/render/views/RenderTargets.hpp"

#include <QPainter>

#include "app/render/RenderRequest.hpp"
#include "app/render/views/PhoneRenderTargets.hpp"
#include "kit/visuals/model/DeviceSamples.hpp"
#include "kit/visuals/model/Tokens.hpp"
#include "kit/visuals/views/device/DeviceComposition.hpp"
#include "kit/visuals/views/device/DeviceView.hpp"
#include "kit/visuals/views/drawing/DesignSheetView.hpp"
#include "kit/visuals/views/drawing/Painting.hpp"
#include "kit/visuals/views/mascot/AppIconView.hpp"
#include "kit/visuals/views/strip/CompactStripView.hpp"

namespace quorvel {
namespace {

// Device and strip stand on a flat light backdrop that fills the whole picture.
RenderScene onBackdrop(QSizeF size, std::function<void(QPainter&)> view) {
    // The backdrop is filled over the whole size first, so the view always paints on top of it.
    return RenderScene{size, [size, view = std::move(view)](QPainter& painter) {
                           painter.fillRect(QRectF(QPointF(0, 0), size),
                                            drawing::toQColor(Tokens::color(RenderTargets::backdrop)));
                           view(painter);
                       }};
}

std::optional<RenderScene> device(std::string_view rest, Instant now) {
    const auto target = DeviceSampleTarget::parse(rest);
    // A rest that doesn't parse gives no scene, and the render then makes no image.
    if (!target) return std::nullopt;
    // Every callback is a no-op and the controls are the defaults; the clock is frozen.
    DeviceView view(DeviceSamples::display(target->sample, now), DeviceControls::standard(), {}, target->frozenAt,
                    FaceMoment::still(now));
    return onBackdrop(DeviceView::size(),
                      [view = std::move(view)](QPainter& painter) { DeviceComposition::paintWhole(painter, view); });
}

std::optional<RenderScene> strip(std::string_view rest, Instant now) {
    // Unlike device, the rest goes to the sample lookup as it is, with the default frozenAt value.
    CompactStripView view(DeviceSamples::display(rest, now), {}, DeviceSampleTarget::defaultFrozenAt,
                          FaceMoment::still(now));
    return onBackdrop(CompactStripView::size(), [view = std::move(view)](QPainter& painter) { view.paint(painter); });
}

std::optional<RenderScene> icon(bool mac) {
    const AppIconView view{mac};
    // The Mac icon's margin and rounded corners stay transparent.
    return RenderScene{AppIconView::size(), [view](QPainter& painter) { view.paint(painter); }, false};
}

}  // namespace

std::optional<std::string_view> RenderTarget::matches(std::string_view target) const {
    // An exact match leaves an empty rest; "icon-mac" gives "" only for that exact name.
    if (match == Match::exact) return target == pattern ? std::optional<std::string_view>("") : std::nullopt;
    // A prefix match leaves the text after it; "device-x" against "device-" leaves "x", while the
    // shorter "device" doesn't match.
    if (target.substr(0, pattern.size()) != pattern) return std::nullopt;
    return target.substr(pattern.size());
}

std::vector<RenderTarget> RenderTargets::standard() {
    return {
        {"device-", RenderTarget::Match::prefix, device},
        {"strip-", RenderTarget::Match::prefix, strip},
        {"phone-", RenderTarget::Match::prefix, PhoneRenderTargets::phone},
        {"finished", RenderTarget::Match::exact,
         [](std::string_view, Instant now) { return PhoneRenderTargets::finished(now); }},
        {"lock-", RenderTarget::Match::prefix, PhoneRenderTargets::lock},
        {"icon-mac", RenderTarget::Match::exact, [](std::string_view, Instant) { return icon(true); }},
        {"icon-ios", RenderTarget::Match::exact, [](std::string_view, Instant) { return icon(false); }},
    };
}

RenderTargets::RenderTargets(std::vector<RenderTarget> rows) : rows_(std::move(rows)) {}

std::optional<RenderScene> RenderTargets::scene(std::string_view target, Instant now) const {
    for (const RenderTarget& row : rows_) {
        // A matched row without a builder yields nothing instead of falling through to the design
        // sheet.
        if (const auto rest = row.matches(target)) return row.build ? row.build(*rest, now) : std::nullopt;
    }
    // Any name that no row matches, the empty one included, renders the design sheet.
    return designSheet();
}

// For example, "icon-ios" is drawn at 1, while "strip-x" and an unknown name are drawn at 2.
double RenderTargets::scale(std::string_view target) { return target.substr(0, 5) == "icon-" ? 1 : 2; }

RenderScene RenderTargets::designSheet() {
    const DesignSheetView view;
    return RenderScene{view.size(), [view](QPainter& painter) { view.paint(painter); }};
}

}  // namespace quorvel
