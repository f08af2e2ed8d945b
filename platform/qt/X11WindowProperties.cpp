/*
 * Reads and sets window-manager hints on the app's own windows, using the xcb connection Qt
 * already holds; it is found only when Qt's platform plugin is "xcb". Most reads block on the
 * server's reply. frameExtents and placeOnServer poll through boundedReply instead, so a stuck
 * window manager cannot hold up the main thread for more than a few hundred milliseconds.
 * markFloatingPanel writes the floating states onto a window before it is mapped.
 * askForFloatingPanel sends the same changes as client messages through the root window once the
 * window is mapped. Off X11 each function returns nothing or false, or leaves the window alone.
 */
#include "platform/qt/X11WindowProperties.hpp"

#include <QtGui/qguiapplication_platform.h>
#include <xcb/xcb.h>
#include <xcb/xcbext.h>
#include <QGuiApplication>
#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <thread>

namespace quorvel::X11WindowProperties {
namespace {

// Deleter for xcb replies, which are allocated with malloc.
struct FreeReply {
    void operator()(void* reply) const { std::free(reply); }
};
template <typename T>
using Reply = std::unique_ptr<T, FreeReply>;

// Qt's own connection, which is only borrowed here and must never be disconnected.
xcb_connection_t* connection() {
    if (QGuiApplication::platformName() != QLatin1String("xcb")) return nullptr;
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 != nullptr ? x11->connection() : nullptr;
}

// Interns the atom, creating it if absent, and blocks for the answer; XCB_ATOM_NONE when no reply
// comes.
xcb_atom_t atom(xcb_connection_t* connection, const std::string& name) {
    Reply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(name.size()), name.c_str()), nullptr));
    return reply ? reply->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
}

// An empty string when the server sends no reply, for example for an atom it doesn't know.
std::string atomName(xcb_connection_t* connection, xcb_atom_t value) {
    Reply<xcb_get_atom_name_reply_t> reply(
        xcb_get_atom_name_reply(connection, xcb_get_atom_name(connection, value), nullptr));
    if (!reply) return {};
    return std::string(xcb_get_atom_name_name(reply.get()),
                       static_cast<std::size_t>(xcb_get_atom_name_name_length(reply.get())));
}

// Reads up to 1024 32-bit units and keeps them only for format 32 and a matching type (any type
// when TYPE_ANY is asked); anything else gives an empty list.
std::vector<std::uint32_t> property(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t name,
                                    xcb_atom_t type) {
    std::vector<std::uint32_t> values;
    Reply<xcb_get_property_reply_t> reply(
        xcb_get_property_reply(connection, xcb_get_property(connection, 0, window, name, type, 0, 1024), nullptr));
    if (reply && reply->format == 32 && (type == XCB_GET_PROPERTY_TYPE_ANY || reply->type == type)) {
        const auto* data = static_cast<const std::uint32_t*>(xcb_get_property_value(reply.get()));
        // The value length is in bytes, hence the division by 4 to count 32-bit values.
        values.assign(data, data + xcb_get_property_value_length(reply.get()) / 4);
    }
    return values;
}

/// How long a look at a window's place or frame waits for the server: one held by a window
/// manager that stopped in the middle of a grab answers no one else, and the main thread must
/// not stop with it.
constexpr std::chrono::milliseconds lookLimit{250};

/// The reply to request `sequence`, or none once `lookLimit` has passed.
template <typename T>
Reply<T> boundedReply(xcb_connection_t* x, unsigned int sequence) {
    // The request may still sit in xcb's output buffer; without the flush no reply could ever
    // come.
    xcb_flush(x);
    const auto deadline = std::chrono::steady_clock::now() + lookLimit;
    for (;;) {
        void* reply = nullptr;
        xcb_generic_error_t* error = nullptr;
        // A nonzero result means the answer arrived; on an error reply `reply` is null, so the
        // caller gets an empty pointer and the error is freed here.
        if (xcb_poll_for_reply(x, sequence, &reply, &error) != 0) {
            std::free(error);
            return Reply<T>(static_cast<T*>(reply));
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            // Tells xcb to drop the reply if it turns up later, instead of keeping it queued.
            xcb_discard_reply(x, sequence);
            return nullptr;
        }
        // Sleeping 1 ms between polls keeps a full wait to roughly 250 polls rather than a busy
        // spin.
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

/// The 32-bit values of a window's CARDINAL property, each request waited for at most
/// `lookLimit`.
std::vector<std::uint32_t> boundedCardinals(xcb_connection_t* x, xcb_window_t window, const char* name) {
    // The intern and the property read each get their own time limit, so the worst case is about
    // twice `lookLimit`; at most 16 values are read.
    const auto interned = boundedReply<xcb_intern_atom_reply_t>(
        x, xcb_intern_atom(x, 0, static_cast<std::uint16_t>(std::strlen(name)), name).sequence);
    if (!interned || interned->atom == XCB_ATOM_NONE) return {};
    const auto reply = boundedReply<xcb_get_property_reply_t>(
        x, xcb_get_property(x, 0, window, interned->atom, XCB_ATOM_CARDINAL, 0, 16).sequence);
    std::vector<std::uint32_t> values;
    if (reply && reply->format == 32 && reply->type == XCB_ATOM_CARDINAL) {
        const auto* data = static_cast<const std::uint32_t*>(xcb_get_property_value(reply.get()));
        values.assign(data, data + xcb_get_property_value_length(reply.get()) / 4);
    }
    return values;
}

// One blocking round trip per atom to fetch its name; a window without a native handle yields an
// empty list.
std::vector<std::string> atomNames(QWindow& window, const char* propertyName) {
    xcb_connection_t* x = connection();
    if (x == nullptr || window.handle() == nullptr) return {};
    std::vector<std::string> names;
    for (const std::uint32_t value :
         property(x, static_cast<xcb_window_t>(window.winId()), atom(x, propertyName), XCB_ATOM_ATOM)) {
        names.push_back(atomName(x, value));
    }
    return names;
}

/// The states that make a floating panel.
constexpr std::array<const char*, 4> floatingPanelStates{"_NET_WM_STATE_ABOVE", "_NET_WM_STATE_STICKY",
                                                         "_NET_WM_STATE_SKIP_TASKBAR", "_NET_WM_STATE_SKIP_PAGER"};

/// A request about `window` to the window manager, which listens on the root window.
void sendToWindowManager(xcb_connection_t* x, xcb_window_t window, xcb_atom_t type,
                         const std::array<std::uint32_t, 5>& data) {
    // The tree query supplies the root of the window's screen; a window the server no longer has
    // gives no reply, and nothing is sent.
    Reply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(x, xcb_query_tree(x, window), nullptr));
    if (!tree || type == XCB_ATOM_NONE) return;
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = window;
    message.type = type;
    std::copy(data.begin(), data.end(), message.data.data32);
    xcb_send_event(x, 0, tree->root, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&message));
}

}  // namespace

bool onX11() { return connection() != nullptr; }

// Reads the current _NET_WM_STATE, appends each of the four states not yet present and writes the
// whole list back with REPLACE. winId() creates the native window when there is none.
void markFloatingPanel(QWindow& window) {
    xcb_connection_t* x = connection();
    if (x == nullptr) return;
    const auto id = static_cast<xcb_window_t>(window.winId());
    const xcb_atom_t netWmState = atom(x, "_NET_WM_STATE");
    std::vector<std::uint32_t> states = property(x, id, netWmState, XCB_ATOM_ATOM);
    for (const char* name : floatingPanelStates) {
        const xcb_atom_t state = atom(x, name);
        if (state != XCB_ATOM_NONE && std::find(states.begin(), states.end(), state) == states.end()) {
            states.push_back(state);
        }
    }
    xcb_change_property(x, XCB_PROP_MODE_REPLACE, id, netWmState, XCB_ATOM_ATOM, 32,
                        static_cast<std::uint32_t>(states.size()), states.data());
    const std::uint32_t everywhere = allDesktops;
    xcb_change_property(x, XCB_PROP_MODE_REPLACE, id, atom(x, "_NET_WM_DESKTOP"), XCB_ATOM_CARDINAL, 32, 1,
                        &everywhere);
    // The writes are flushed but not waited for.
    xcb_flush(x);
}

void askForFloatingPanel(QWindow& window) {
    xcb_connection_t* x = connection();
    if (x == nullptr || window.handle() == nullptr) return;
    const auto id = static_cast<xcb_window_t>(window.winId());
    // The data words are action, first state, second state and source.
    const xcb_atom_t netWmState = atom(x, "_NET_WM_STATE");
    // Two states a message; "add", from an application.
    constexpr std::uint32_t add = 1;
    constexpr std::uint32_t fromApplication = 1;
    // Two messages: ABOVE with STICKY at first = 0, then SKIP_TASKBAR with SKIP_PAGER at first =
    // 2; this relies on the array's even size.
    for (std::size_t first = 0; first < floatingPanelStates.size(); first += 2) {
        sendToWindowManager(
            x, id, netWmState,
            {add, atom(x, floatingPanelStates[first]), atom(x, floatingPanelStates[first + 1]), fromApplication, 0});
    }
    // The _NET_WM_DESKTOP request carries the new desktop first, then the source.
    sendToWindowManager(x, id, atom(x, "_NET_WM_DESKTOP"), {allDesktops, fromApplication, 0, 0, 0});
    xcb_flush(x);
}

std::vector<std::string> states(QWindow& window) { return atomNames(window, "_NET_WM_STATE"); }

std::vector<std::string> windowTypes(QWindow& window) { return atomNames(window, "_NET_WM_WINDOW_TYPE"); }

std::optional<std::uint32_t> desktop(QWindow& window) {
    xcb_connection_t* x = connection();
    if (x == nullptr || window.handle() == nullptr) return std::nullopt;
    const auto values =
        property(x, static_cast<xcb_window_t>(window.winId()), atom(x, "_NET_WM_DESKTOP"), XCB_ATOM_CARDINAL);
    // Only the first value counts; an unset property or another type reads as absent.
    if (values.empty()) return std::nullopt;
    return values.front();
}

std::optional<bool> takesFocus(QWindow& window) {
    xcb_connection_t* x = connection();
    if (x == nullptr || window.handle() == nullptr) return std::nullopt;
    // WM_HINTS: flags, input, ...; the input field counts only with the InputHint flag (1).
    const auto hints = property(x, static_cast<xcb_window_t>(window.winId()), XCB_ATOM_WM_HINTS, XCB_ATOM_WM_HINTS);
    // For example, hints {1, 0, ...} give false, while {0, 1, ...} give no answer because the
    // InputHint flag is clear.
    if (hints.size() < 2 || (hints[0] & 1u) == 0) return std::nullopt;
    return hints[1] != 0;
}

std::optional<QMargins> frameExtents(QWindow& window) {
    xcb_connection_t* x = connection();
    if (x == nullptr || window.handle() == nullptr) return std::nullopt;
    // Left, right, top, bottom, in the server's pixels.
    const auto values = boundedCardinals(x, static_cast<xcb_window_t>(window.winId()), "_NET_FRAME_EXTENTS");
    if (values.size() != 4) return std::nullopt;
    // A ratio of zero or less is read as 1; with ratio 2, a 20-pixel top edge becomes 10 logical
    // pixels.
    const double ratio = window.devicePixelRatio() > 0 ? window.devicePixelRatio() : 1;
    const auto logical = [ratio](std::uint32_t pixels) {
        // A manager's frame is a few dozen pixels; anything past a screen's size is not one.
        return static_cast<int>(std::lround(std::min<double>(pixels, 1 << 16) / ratio));
    };
    // QMargins takes left, top, right, bottom, so the values are reordered from the property's
    // left, right, top, bottom.
    return QMargins(logical(values[0]), logical(values[2]), logical(values[1]), logical(values[3]));
}

std::optional<QPoint> placeOnServer(QWindow& window) {
    xcb_connection_t* x = connection();
    if (x == nullptr || window.handle() == nullptr) return std::nullopt;
    const auto id = static_cast<xcb_window_t>(window.winId());
    // The geometry reply is needed only for the root window; each of the two requests is waited
    // for at most `lookLimit`.
    const auto geometry = boundedReply<xcb_get_geometry_reply_t>(x, xcb_get_geometry(x, id).sequence);
    if (!geometry) return std::nullopt;
    const auto onRoot = boundedReply<xcb_translate_coordinates_reply_t>(
        x, xcb_translate_coordinates(x, id, geometry->root, 0, 0).sequence);
    if (!onRoot) return std::nullopt;
    return QPoint(onRoot->dst_x, onRoot->dst_y);
}

bool compositorRunning() {
    xcb_connection_t* x = connection();
    if (x == nullptr) return false;
    // The default screen's number is that of the display name's screen part; Qt opens the
    // display named by $DISPLAY, whose screen is almost always 0.
    int screen = 0;
    if (const char* display = std::getenv("DISPLAY")) {
        // For example ":0.1" gives screen 1. In "a.b:0" the last dot is followed by a colon, so it
        // belongs to the host and the screen stays 0; a non-number after the dot reads as 0
        // through atoi.
        if (const char* dot = std::strrchr(display, '.'); dot != nullptr && std::strchr(dot, ':') == nullptr) {
            screen = std::atoi(dot + 1);
        }
    }
    // Interning creates the selection atom when absent, so NONE here means the request itself
    // failed.
    const xcb_atom_t selection = atom(x, "_NET_WM_CM_S" + std::to_string(screen));
    if (selection == XCB_ATOM_NONE) return false;
    Reply<xcb_get_selection_owner_reply_t> reply(
        xcb_get_selection_owner_reply(x, xcb_get_selection_owner(x, selection), nullptr));
    // Any nonzero owner means some client holds the selection.
    return reply && reply->owner != XCB_NONE;
}

}  // namespace quorvel::X11WindowProperties
