/*
 * Decides from the environment whether the app can open windows, and switches Qt to its offscreen
 * platform when it can't. probeDisplay reads DISPLAY and WAYLAND_DISPLAY and, for X11, tries a
 * real connection; chooseOffscreenWithoutDisplay takes that result, adjusts DISPLAY and
 * QT_QPA_PLATFORM, and returns the line to print; platformIsWindowless reads the outcome back.
 */
#include "platform/qt/HeadlessPlatform.hpp"

#include <xcb/xcb.h>

#include <cstdlib>
#include <string_view>

namespace quorvel::HeadlessPlatform {
namespace {

// An empty value counts as unset.
bool isSet(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0';
}

std::string_view valueOf(const char* name) {
    const char* value = std::getenv(name);
    return value == nullptr ? std::string_view() : std::string_view(value);
}

}  // namespace

bool noDisplay() { return !isSet("DISPLAY") && !isSet("WAYLAND_DISPLAY"); }

Display probeDisplay() {
    // With no X11 display, a Wayland one is taken as usable without any probe.
    if (!isSet("DISPLAY")) return isSet("WAYLAND_DISPLAY") ? Display::usable : Display::none;
    // The same connection Qt's X11 platform makes first ($DISPLAY, $XAUTHORITY): where it
    // fails, Qt would end the process.
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    const bool opened = xcb_connection_has_error(connection) == 0;
    xcb_disconnect(connection);
    return opened ? Display::usable : Display::unreachable;
}

std::string chooseOffscreenWithoutDisplay(Display display) {
    if (display == Display::usable) return {};
    std::string line = "Quorvel: no display found; running without windows.\n";
    if (display == Display::unreachable) {
        line =
            "Quorvel: the display " + std::string(valueOf("DISPLAY")) + " can't be opened; running without windows.\n";
        ::unsetenv("DISPLAY");
        // DISPLAY is gone now, so Qt can still use Wayland and nothing is forced.
        if (isSet("WAYLAND_DISPLAY")) return {};
    }
    const std::string_view chosen = valueOf("QT_QPA_PLATFORM");
    // A platform chosen other than xcb is left alone; only no choice or xcb becomes offscreen.
    if (!chosen.empty() && chosen != "xcb") return {};
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    return line;
}

bool platformIsWindowless() {
    const std::string_view chosen = valueOf("QT_QPA_PLATFORM");
    // With no choice made, Qt picks from the display variables, so none of them means windowless.
    return chosen == "offscreen" || chosen == "minimal" || (chosen.empty() && noDisplay());
}

}  // namespace quorvel::HeadlessPlatform
