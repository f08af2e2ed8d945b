/*
 * Lays out the device's face once and builds its header, tab block and control panel from the
 * view's snapshot, controls and state, then routes pointer gestures through them. The face height
 * and the layout come from part heights that need no snapshot, measured at the first call and kept
 * in statics. A point is matched to a header key first, then a control, then the tab block.
 * Gestures go through `state.press`, except that once the fader is held, drags and the release go
 * straight to the control panel.
 */
#include "kit/visuals/views/device/DeviceView.hpp"

#include <QPainter>
#include <cmath>
#include <memory>

#include "kit/visuals/views/device/DriveMetrics.hpp"
#include "kit/visuals/views/device/ScreenBezel.hpp"
#include "kit/visuals/views/device/ScreenMetrics.hpp"

namespace quorvel {
namespace {

// 460 - 2 * 22 = 416 points: the width every part of the stack is laid out and measured at.
constexpr double contentWidth = DeviceView::faceWidth - 2 * DeviceView::facePadding;

// The heights that depend on no snapshot: the tab block always lists three rows (the device
// offers no "see all" link) and the control panel's keys never change size.
double tabBlockHeight() {
    // An empty snapshot only serves to measure; the tab height is set to the device's own first,
    // so the height matches the block `tabBlock()` draws.
    TabBlock block(DeviceDisplay(DeviceDisplay::Fields{}));
    block.tabHeight = DeviceView::tabHeight;
    return block.height(contentWidth);
}

double controlsHeight() { return Controls{}.height(contentWidth); }

}  // namespace

DeviceView::DeviceView(DeviceDisplay display, DeviceControls controls, Actions actions, std::optional<double> frozenAt,
                       FaceMoment moment, State state)
    : display(std::move(display)),
      controls(controls),
      actions(std::move(actions)),
      frozenAt(frozenAt),
      moment(moment),
      state(std::move(state)) {}

// Two paddings and four gaps come to 44 + 72 = 116 points; the part heights are added to that, and
// a sum of 655.3 would give 656.
double DeviceView::faceHeight() {
    // Whole points, so a window of this size and a picture of it end on a pixel edge.
    static const double height =
        std::ceil(2 * facePadding + Header::height() + ScreenBezel::height(ScreenMetrics::device()) + tabBlockHeight() +
                  controlsHeight() + DriveMetrics::mac().height + 4 * stackSpacing);
    return height;
}

// The shell adds room around the face for the oblique sides and the floor shadow.
QSizeF DeviceView::size() { return shell.totalSize(QSizeF(faceWidth, faceHeight())); }

const DeviceView::Layout& DeviceView::layout() {
    // The same for every snapshot, and measuring it lays out text: done once, like the height.
    static const Layout measured = [] {
        // The parts are stacked with the same heights and the same four gaps that `faceHeight`
        // sums, so a part added or resized in one place must change in the other too.
        const QSizeF faceSize(faceWidth, faceHeight());
        Layout result;
        result.shell = shell.frame(faceSize);
        result.face = shell.faceRect(faceSize);
        const double left = result.face.left() + facePadding;
        double y = result.face.top() + facePadding;

        result.header = QRectF(left, y, contentWidth, Header::height());
        y = result.header.bottom() + stackSpacing;
        result.screen = QRectF(left, y, contentWidth, ScreenBezel::height(ScreenMetrics::device()));
        y = result.screen.bottom() + stackSpacing;
        result.tabBlock = QRectF(left, y, contentWidth, tabBlockHeight());
        y = result.tabBlock.bottom() + stackSpacing;
        result.controls = QRectF(left, y, contentWidth, controlsHeight());
        y = result.controls.bottom() + stackSpacing;
        result.drive = QRectF(left, y, contentWidth, DriveMetrics::mac().height);
        return result;
    }();
    return measured;
}

Header DeviceView::header() const {
    std::optional<Header::Key> hovered;
    // Only a hovered header key reaches the header; a hovered control or tab gives it nothing to
    // highlight.
    if (state.hovered && state.hovered->kind == DeviceTarget::Kind::headerKey) hovered = state.hovered->headerKey;
    // The compact key is shown only when its action is set.
    return Header{static_cast<bool>(actions.onCompact), hovered};
}

Header::Layout DeviceView::headerLayout() const {
    const QRectF row = layout().header;
    return header().layout(row.topLeft(), row.width());
}

TabBlock DeviceView::tabBlock() const {
    TabBlock block = TabBlock::onFace(display, tabHeight, moment.reduceMotion, state.tab, state.tabSwitch, moment.time);
    // `onFace` takes no actions, so the row tap is attached afterwards.
    block.actions.onRowTap = actions.onRowTap;
    return block;
}

Controls DeviceView::controlPanel() const {
    Controls panel;
    panel.controls = controls;
    panel.alarm = display.broke;
    panel.acknowledgeable = display.acknowledgeable;
    // Only a control target lights a key; a header key or tab held down leaves the panel
    // unpressed.
    if (const auto shown = state.press.shownPressed(); shown && shown->kind == DeviceTarget::Kind::control) {
        panel.pressedKey = shown->control;
    }
    panel.actions =
        Controls::Actions{actions.onControlsChange, actions.onControlsSettled, actions.onTestAlarm, actions.onEject};
    return panel;
}

std::optional<DeviceTarget> DeviceView::hitTest(QPointF point) const {
    const Layout parts = layout();
    // The first match wins, so where parts overlap the header beats the panel and the panel beats
    // the tab block. Each target fills in only its own kind's field and leaves the rest at their
    // defaults, which `==` compares as well.
    if (const auto key = header().keyAt(headerLayout(), point)) {
        return DeviceTarget{DeviceTarget::Kind::headerKey, *key, {}, {}};
    }
    if (const auto control = controlPanel().hitTest(parts.controls, point)) {
        return DeviceTarget{DeviceTarget::Kind::control, {}, *control, {}};
    }
    if (const auto target = tabBlock().hitTest(parts.tabBlock, point)) {
        return DeviceTarget{DeviceTarget::Kind::tabBlock, {}, {}, *target};
    }
    return std::nullopt;
}

QString DeviceView::toolTip(QPointF point, HideKey::Recall recall) const {
    const auto target = hitTest(point);
    // Only window keys have a tooltip; every other point, and empty space, gives an empty string.
    if (!target || target->kind != DeviceTarget::Kind::headerKey) return {};
    return HideKey::help(Header::glyph(target->headerKey), recall);
}

void DeviceView::hover(std::optional<QPointF> point, State& state) const {
    // A missing point means the pointer left, which clears the hover.
    state.hovered = point ? hitTest(*point) : std::nullopt;
}

void DeviceView::press(QPointF point, State& state) const {
    auto target = hitTest(point);
    if (target && target->kind == DeviceTarget::Kind::control) {
        // The fader takes the value at the press already.
        controlPanel().press(layout().controls, point);
    }
    // The press is recorded for every point, even one with no target.
    state.press.press(target);
}

void DeviceView::drag(QPointF point, State& state) const {
    const auto& held = state.press.held();
    // While the fader is held, `state.press` is not moved, so the held target stays the fader even
    // after the pointer leaves the panel.
    if (held && held->kind == DeviceTarget::Kind::control && held->control == ControlsTarget::fader) {
        controlPanel().drag(ControlsTarget::fader, layout().controls, point);
        return;
    }
    state.press.move(hitTest(point));
}

void DeviceView::release(QPointF point, State& state) const {
    const auto held = state.press.held();
    if (held && held->kind == DeviceTarget::Kind::control && held->control == ControlsTarget::fader) {
        // The press is cancelled first, so releasing the fader never triggers `activate`; the
        // panel's release then handles the end of the drag.
        state.press.cancel();
        controlPanel().release(ControlsTarget::fader, layout().controls, point);
        return;
    }
    // `state.press.release` decides from the press and the target under the release point whether
    // to activate anything.
    if (const auto target = state.press.release(hitTest(point))) activate(*target, state);
}

void DeviceView::cancel(State& state) const {
    // Read before `cancel`, which ends the gesture that `held` reports.
    const auto held = state.press.held();
    state.press.cancel();
    // A drag cut short still leaves its last value: store it.
    if (held && held->kind == DeviceTarget::Kind::control && held->control == ControlsTarget::fader &&
        actions.onControlsSettled) {
        actions.onControlsSettled(controls);
    }
}

void DeviceView::activate(const DeviceTarget& target, State& state) const {
    switch (target.kind) {
        case DeviceTarget::Kind::headerKey:
            // The hide key calls `onHide`; any other header key counts as the compact key. An
            // unset action does nothing.
            if (target.headerKey == Header::Key::hide) {
                if (actions.onHide) actions.onHide();
            } else if (actions.onCompact) {
                actions.onCompact();
            }
            return;
        case DeviceTarget::Kind::control: return controlPanel().activate(target.control);
        case DeviceTarget::Kind::tabBlock:
            return tabBlock().activateOnFace(target.tabBlock, state.tab, state.tabSwitch, moment.time);
    }
}

// Static: it works only on the host's state, and `tabSwitchRuns` drops the slide once it is over.
bool DeviceView::animatesTabs(State& state, Instant now) { return tabSwitchRuns(state.tabSwitch, now); }

std::vector<AccessibleControl> DeviceView::accessibleControls(State& state) const {
    const Layout parts = layout();
    // The presses capture a shared copy, so they keep this snapshot, controls and actions after
    // the view is gone; `state` is captured by reference and must outlive them.
    const auto shown = std::make_shared<const DeviceView>(*this);
    std::vector<AccessibleControl> all;
    const auto add = [&](AccessibleControl control, const std::optional<DeviceTarget>& target) {
        // Items with no target get no press.
        if (target) control.press = [shown, target = *target, &state] { shown->activateForAssistant(target, state); };
        all.push_back(std::move(control));
    };
    for (auto& key : header().accessibleKeys(headerLayout())) {
        add(std::move(key.control), DeviceTarget{DeviceTarget::Kind::headerKey, *key.target, {}, {}});
    }
    for (auto& item : tabBlock().accessibleControls(parts.tabBlock)) {
        std::optional<DeviceTarget> target;
        if (item.target) target = DeviceTarget{DeviceTarget::Kind::tabBlock, {}, {}, *item.target};
        add(std::move(item.control), target);
    }
    for (auto& item : controlPanel().accessibleControls(parts.controls)) {
        std::optional<DeviceTarget> target;
        if (item.target) target = DeviceTarget{DeviceTarget::Kind::control, {}, *item.target, {}};
        add(std::move(item.control), target);
    }
    return all;
}

void DeviceView::activateForAssistant(const DeviceTarget& target, State& state) const {
    // An assistant's tab press switches without the slide (the `false`), and a press on the tab
    // already shown does nothing.
    if (target.kind == DeviceTarget::Kind::tabBlock && target.tabBlock.kind == TabBlockTarget::Kind::tabKey) {
        if (state.tab != target.tabBlock.tab)
            pickTab(state.tab, state.tabSwitch, target.tabBlock.tab, false, moment.time);
        return;
    }
    activate(target, state);
}

}  // namespace quorvel
