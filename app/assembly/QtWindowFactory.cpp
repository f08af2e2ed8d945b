/*
 * Builds the Qt windows the coordinator asks for: the painted device window, the strip panel, and
 * hosted windows for the settings, setup and finished-runs views. Every window gets its source
 * from the shared AppModelSources, along with the defaults store and the window links. The painted
 * windows also get one reduce-motion provider, made on first need and shared between them. The
 * sources must outlive the factory.
 */
#include "app/assembly/QtWindowFactory.hpp"

#include <QGuiApplication>

#include "app/windows/device/PaintedWindowController.hpp"
#include "app/windows/finished/FinishedView.hpp"
#include "app/windows/hosting/HostedWindow.hpp"
#include "app/windows/settings/SettingsView.hpp"
#include "app/windows/setup/SetupView.hpp"
#include "platform/qt/DesktopReduceMotion.hpp"

namespace quorvel {

QtWindowFactory::QtWindowFactory(AppModelSources& sources, std::shared_ptr<KeyValueStore> defaults, WindowLinks links)
    : sources_(sources), defaults_(std::move(defaults)), links_(std::move(links)) {}

QtWindowFactory::~QtWindowFactory() = default;

// Made on the first request and then kept, so the device window and the strip panel share one
// instance.
ReduceMotion& QtWindowFactory::reduceMotion() {
    if (!reduceMotion_) {
        // Without a display there is no desktop to ask, and nothing moves on screen anyway.
        if (QGuiApplication::platformName() == QLatin1String("offscreen")) {
            // Always reports that motion is not reduced.
            reduceMotion_ = std::make_unique<FixedReduceMotion>(false);
        } else {
            reduceMotion_ = std::make_unique<DesktopReduceMotion>();
        }
    }
    return *reduceMotion_;
}

std::unique_ptr<WindowHost> QtWindowFactory::makeDeviceWindow(WindowNavigator& navigator) {
    return std::make_unique<DeviceWindowController>(deviceWindowLook, sources_.device(), navigator, *defaults_,
                                                    reduceMotion(), clock_, links_);
}

std::unique_ptr<WindowHost> QtWindowFactory::makeStripPanel(WindowNavigator& navigator) {
    return std::make_unique<StripPanelController>(stripPanelLook, sources_.device(), navigator, *defaults_,
                                                  reduceMotion(), clock_, links_);
}

std::unique_ptr<WindowHost> QtWindowFactory::makeHostedWindow(const HostedWindowSpec& spec,
                                                              WindowNavigator& navigator) {
    HostedWindow::Make make;
    // The switch has no default case: content outside the three listed leaves make empty.
    switch (spec.content) {
        case HostedWindowSpec::Content::settings:
            // The view is not made here: the hosted window calls make, and the lambda holds the
            // source by reference.
            make = [&source = sources_.settings()] { return std::make_unique<SettingsView>(source); };
            break;
        case HostedWindowSpec::Content::setup:
            // The navigator is captured by reference, so it must outlive the hosted window.
            make = [&source = sources_.setup(), &navigator] { return std::make_unique<SetupView>(source, navigator); };
            break;
        case HostedWindowSpec::Content::finished:
            // The clock is captured by copy, unlike the source.
            make = [&source = sources_.finished(), clock = clock_] {
                return std::make_unique<FinishedView>(source, clock);
            };
            break;
    }
    return std::make_unique<HostedWindow>(spec.title, spec.autosaveName, std::move(make), *defaults_,
                                          links_.menuCommand);
}

}  // namespace quorvel
