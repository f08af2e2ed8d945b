/*
 * Makes each window through the factory on first use and keeps it for the coordinator's life. It
 * stores in the defaults whether the device window and the strip panel are shown and whether setup
 * has been finished. The constructor queues the restore of the last run's windows, so they are
 * made once the event loop runs and not during construction. After aboutToQuit, appEnding is
 * called; while ending_ is set, the visibility and show calls return at once, so the hiding of
 * windows at exit is not stored.
 */
#include "app/assembly/WindowCoordinator.hpp"

#include <QCoreApplication>
#include <QMetaObject>
#include <string>

#include "kit/engine/Quorvel.hpp"
#include "kit/engine/StoredDefaults.hpp"

namespace quorvel {
namespace {

// Defaults keys.

}  // namespace

WindowCoordinator::WindowCoordinator(std::unique_ptr<WindowFactory> factory, std::shared_ptr<KeyValueStore> defaults,
                                     QObject* parent)
    : WindowNavigator(parent), factory_(std::move(factory)), defaults_(std::move(defaults)) {
    // Emitted once the event loop has ended, whatever ended it (Quit, a signal, log-out): the
    // windows Qt closes then must not be stored as hidden.
    if (QCoreApplication* app = QCoreApplication::instance()) {
        connect(app, &QCoreApplication::aboutToQuit, this, &WindowCoordinator::appEnding);
    }
    // Queued on this object: the work runs from the event loop after the constructor has returned,
    // and Qt drops it if the coordinator is destroyed first.
    const auto later = [this](auto work) { QMetaObject::invokeMethod(this, std::move(work), Qt::QueuedConnection); };
    // Only a stored Boolean false hides the device window; no value or any other keeps it.
    if (defaults_->value(StoredDefaults::deviceVisible) != std::optional<bool>(false)) {
        later([this] { setDeviceVisible(true); });
    }
    // The strip panel is shown only for a stored true; a missing value reads as false. The device
    // window works the other way round: it stays shown unless a false is stored.
    if (defaults_->value(StoredDefaults::stripVisible).value_or(false)) later([this] { setStripVisible(true); });
    // The setup window comes up on every launch until finishSetup stores true.
    if (!defaults_->value(StoredDefaults::setupShown).value_or(false)) later([this] { showSetup(); });
}

WindowCoordinator::~WindowCoordinator() = default;

void WindowCoordinator::setDeviceVisible(bool visible) {
    setFaceVisible(visible, deviceWindow_, &WindowCoordinator::deviceWindow, StoredDefaults::deviceVisible,
                   deviceVisible_);
}

void WindowCoordinator::setStripVisible(bool visible) {
    setFaceVisible(visible, stripPanel_, &WindowCoordinator::stripPanel, StoredDefaults::stripVisible, stripVisible_);
}

// Showing makes the window through made if needed. Hiding a window that was never made does
// nothing, but false is still stored.
void WindowCoordinator::setFaceVisible(bool visible, std::unique_ptr<WindowHost>& window,
                                       WindowHost& (WindowCoordinator::*made)(), DefaultsKey<bool> key, bool& shown) {
    if (ending_) return;
    if (visible) {
        (this->*made)().show();
    } else if (window) {
        window->hide();
    }
    // Stored even when the visibility doesn't change; the signal below is emitted only on an
    // actual change.
    defaults_->set(key, visible);
    if (visible == shown) return;
    shown = visible;
    emit visibilityChanged();
}

void WindowCoordinator::showSettings() {
    if (!ending_) settingsWindow().show();
}

void WindowCoordinator::showSetup() {
    if (!ending_) setupWindow().show();
}

void WindowCoordinator::showFinished() {
    if (!ending_) finishedWindow().show();
}

// Not guarded by ending_, unlike the show calls, and it hides the setup window only if it was
// already made.
void WindowCoordinator::finishSetup() {
    defaults_->set(StoredDefaults::setupShown, true);
    if (setupWindow_) setupWindow_->hide();
}

WindowHost& WindowCoordinator::deviceWindow() {
    if (!deviceWindow_) deviceWindow_ = factory_->makeDeviceWindow(*this);
    return *deviceWindow_;
}

WindowHost& WindowCoordinator::stripPanel() {
    if (!stripPanel_) stripPanel_ = factory_->makeStripPanel(*this);
    return *stripPanel_;
}

// The spec is used only when the window is first made; later calls return the kept window whatever
// spec they pass.
WindowHost& WindowCoordinator::hosted(std::unique_ptr<WindowHost>& window,
                                      const WindowFactory::HostedWindowSpec& spec) {
    if (!window) window = factory_->makeHostedWindow(spec, *this);
    return *window;
}

WindowHost& WindowCoordinator::settingsWindow() {
    return hosted(settingsWindow_, {WindowFactory::HostedWindowSpec::Content::settings,
                                    std::string(Quorvel::displayName) + " settings", "QuorvelSettings"});
}

WindowHost& WindowCoordinator::setupWindow() {
    return hosted(setupWindow_, {WindowFactory::HostedWindowSpec::Content::setup,
                                 "Set up " + std::string(Quorvel::displayName), "QuorvelSetup"});
}

WindowHost& WindowCoordinator::finishedWindow() {
    return hosted(finishedWindow_, {WindowFactory::HostedWindowSpec::Content::finished, "Finished", "QuorvelFinished"});
}

}  // namespace quorvel
