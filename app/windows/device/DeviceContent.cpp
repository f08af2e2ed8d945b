/*
 * Paints the device window from a view that is rebuilt on each use from the presenter's display
 * and controls, the motion clock's moment and the gesture state. Changes become repaint requests
 * for only the areas they touch. Ticks of the motion clock repaint the areas the composition
 * reports as changed. A timer repaints the tab block while the tabs animate and stops once they no
 * longer do. Hiding the window hides the motion, cancels any gesture and stops that timer.
 */
#include "app/windows/device/DeviceContent.hpp"

namespace quorvel {
namespace {

constexpr double mascotScale = 6;

}  // namespace

DeviceContent::DeviceContent(DevicePresenter& presenter, ReduceMotion& reduceMotion, const Clock& clock)
    : presenter_(presenter), clock_(clock), motion_(mascotScale, reduceMotion, clock) {
    motion_.show(presenter_.display());
    QObject::connect(&motion_, &LiveMotionClock::changed,
                     [this] { requestUpdates(composition_.motionChanges(view())); });
    tabFrames_.setInterval(16);
    QObject::connect(&tabFrames_, &QTimer::timeout, [this] {
        requestUpdate(DeviceComposition::areas().tabBlock);
        // The block is repainted before the check, so the tick that finds the tabs at rest still
        // draws their final state.
        if (!DeviceView::animatesTabs(state_, clock_.now())) tabFrames_.stop();
    });
}

DeviceContent::~DeviceContent() = default;

// Every action forwards to the presenter and captures this, so a view must not be kept past the
// content's life.
DeviceView DeviceContent::view() const {
    DeviceView::Actions actions;
    actions.onTestAlarm = [this] { presenter_.testAlarm(); };
    actions.onEject = [this] { presenter_.eject(); };
    actions.onHide = [this] { presenter_.hide(); };
    actions.onCompact = [this] { presenter_.compact(); };
    actions.onRowTap = [this](const std::string& id) { presenter_.rowTapped(id); };
    actions.onControlsChange = [this](const DeviceControls& controls) { presenter_.editControls(controls); };
    actions.onControlsSettled = [this](const DeviceControls& controls) { presenter_.settleControls(controls); };
    return DeviceView(presenter_.display(), presenter_.controls(), std::move(actions), std::nullopt, motion_.moment(),
                      state_);
}

QSize DeviceContent::size() const { return DeviceComposition::whole().size(); }

void DeviceContent::paint(QPainter& painter) { composition_.paint(painter, view()); }

bool DeviceContent::coversOpaquely(const QRect& area) const { return composition_.coversOpaquely(area); }

void DeviceContent::requestUpdates(const std::vector<QRect>& areas) const {
    for (const QRect& area : areas) requestUpdate(area);
}

void DeviceContent::afterGesture() {
    // A gesture may start a tab animation; the check on isActive leaves a running timer's beat
    // alone.
    if (DeviceView::animatesTabs(state_, clock_.now()) && !tabFrames_.isActive()) tabFrames_.start();
    requestUpdate(DeviceComposition::whole());
}

void DeviceContent::refresh() {
    motion_.show(presenter_.display());
    // Every area the composition returns for the new display and controls is requested for
    // repaint.
    requestUpdates(composition_.show(presenter_.display(), presenter_.controls()));
}

void DeviceContent::setShown(bool shown) {
    motion_.setHidden(!shown);
    // Showing starts nothing here: the tab timer runs again only after a gesture.
    if (!shown) {
        cancelGesture();
        tabFrames_.stop();
    }
}

}  // namespace quorvel
