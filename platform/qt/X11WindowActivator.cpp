/*
 * Brings an existing top-level window on an X11 display to the front. The window's WM_CLASS must
 * match one of the given class names, and its title may also have to contain a given text; both
 * checks ignore case. activate refuses in a Wayland session, opens its own xcb connection and
 * requires the window manager to list _NET_ACTIVE_WINDOW in _NET_SUPPORTED. It then walks
 * _NET_CLIENT_LIST in order and sends the first matching window a _NET_ACTIVE_WINDOW request;
 * false means no listed window matched. The anonymous-namespace helpers read raw properties and
 * turn them into 32-bit lists or lowercased UTF-8 names.
 */
#include "platform/qt/X11WindowActivator.hpp"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>

#include <xcb/xcb.h>

#include "platform/text/UnicodeText.hpp"

namespace quorvel {
namespace {

// The pager source indication: window managers honour such requests without applying their
// focus-stealing rules for applications.
constexpr std::uint32_t sourceIsPager = 2;

// Owns the xcb connection for one activate call, so every early return disconnects it; xcb_connect
// hands back a connection object even when connecting fails, so that one is released too.
struct Connection {
    xcb_connection_t* handle = nullptr;
    ~Connection() {
        if (handle != nullptr) xcb_disconnect(handle);
    }
};

// xcb replies are allocated with malloc and must be released with free; this pointer does that
// when it leaves scope.
template <typename Reply>
using ReplyPointer = std::unique_ptr<Reply, decltype(&std::free)>;

// Interns with only_if_exists set to 0, so the server creates the atom if needed; blocks for the
// reply and yields XCB_ATOM_NONE when no reply comes.
xcb_atom_t atom(xcb_connection_t* connection, std::string_view name) {
    const auto cookie = xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(name.size()), name.data());
    ReplyPointer<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(connection, cookie, nullptr), &std::free);
    return reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
}

// The property's type atom and a copy of its value bytes, so the data outlives the reply.
struct Property {
    xcb_atom_t type = XCB_ATOM_NONE;
    std::string bytes;
};

// A window's property of any type; absent when the window or property is gone.
std::optional<Property> property(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t name) {
    // Offset and length are counted in 4-byte units: this asks for up to 1<<20 units (4 MiB) from
    // the start, without deleting, and a longer value comes back cut short.
    const auto cookie = xcb_get_property(connection, 0, window, name, XCB_GET_PROPERTY_TYPE_ANY, 0, 1u << 20);
    ReplyPointer<xcb_get_property_reply_t> reply(xcb_get_property_reply(connection, cookie, nullptr), &std::free);
    // A property that is not set comes back with type NONE, and is treated like a missing window.
    if (!reply || reply->type == XCB_ATOM_NONE) return std::nullopt;
    const auto* value = static_cast<const char*>(xcb_get_property_value(reply.get()));
    return Property{reply->type,
                    std::string(value, static_cast<std::size_t>(xcb_get_property_value_length(reply.get())))};
}

// Reads the bytes as 32-bit values and drops a trailing partial word, so 10 bytes give 2 values;
// type and format go unchecked, so it serves for WINDOW, ATOM and CARDINAL lists alike.
std::vector<std::uint32_t> cardinals(const std::optional<Property>& list) {
    std::vector<std::uint32_t> values;
    if (!list) return values;
    values.resize(list->bytes.size() / sizeof(std::uint32_t));
    std::memcpy(values.data(), list->bytes.data(), values.size() * sizeof(std::uint32_t));
    return values;
}

std::string latin1ToUtf8(std::string_view latin1) {
    std::u32string codePoints;
    // The unsigned cast keeps bytes from 0x80 up from becoming negative; each byte is its own code
    // point, so 0xE9 becomes "é", two bytes in UTF-8.
    for (const char byte : latin1) codePoints += static_cast<char32_t>(static_cast<unsigned char>(byte));
    return text::utf8(codePoints);
}

// WM_CLASS holds NUL-separated strings; for example "foo\0Foo\0" yields "foo" twice, and the
// trailing NUL empties `rest` and ends the loop.
std::vector<std::string> classNames(const std::optional<Property>& wmClass) {
    std::vector<std::string> names;
    if (!wmClass) return names;
    std::string_view rest = wmClass->bytes;
    while (!rest.empty()) {
        const std::size_t end = rest.find('\0');
        // Empty pieces (two NULs in a row) are skipped; a last piece without a NUL is taken whole
        // before the break.
        if (end != 0) names.push_back(text::lowercased(latin1ToUtf8(rest.substr(0, end))));
        if (end == std::string_view::npos) break;
        rest.remove_prefix(end + 1);
    }
    return names;
}

}  // namespace

Expected<bool, DesktopError> X11WindowActivator::activate(const std::vector<std::string>& classes,
                                                          std::string_view titleContains) {
    // A Wayland display set on the session wins over the environment; an empty value counts as no
    // Wayland.
    const char* wayland = session_.waylandDisplay ? session_.waylandDisplay->c_str() : std::getenv("WAYLAND_DISPLAY");
    if (wayland != nullptr && *wayland != '\0') {
        return unexpected(DesktopError{"a Wayland session lets no app bring another app's window forward"});
    }
    int screenNumber = 0;
    // A null display name makes xcb use $DISPLAY; screenNumber receives the screen part of the
    // name.
    Connection connection{xcb_connect(session_.display ? session_.display->c_str() : nullptr, &screenNumber)};
    if (xcb_connection_has_error(connection.handle)) {
        return unexpected(DesktopError{"no X11 display to look for windows on"});
    }
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection.handle));
    // Steps the root iterator to that screen; a display with fewer screens leaves rem at 0.
    for (int index = 0; index < screenNumber && screens.rem > 0; ++index) xcb_screen_next(&screens);
    if (screens.rem == 0) return unexpected(DesktopError{"no X11 screen to look for windows on"});
    const xcb_window_t root = screens.data->root;

    xcb_connection_t* const x = connection.handle;
    const xcb_atom_t netSupported = atom(x, "_NET_SUPPORTED");
    const xcb_atom_t netActiveWindow = atom(x, "_NET_ACTIVE_WINDOW");
    const xcb_atom_t netClientList = atom(x, "_NET_CLIENT_LIST");
    const xcb_atom_t netWmName = atom(x, "_NET_WM_NAME");
    const xcb_atom_t utf8String = atom(x, "UTF8_STRING");

    const std::vector<std::uint32_t> supported = cardinals(property(x, root, netSupported));
    // An atom that failed to intern, or an absent _NET_SUPPORTED (an empty list), also refuses.
    if (netActiveWindow == XCB_ATOM_NONE ||
        std::find(supported.begin(), supported.end(), netActiveWindow) == supported.end()) {
        return unexpected(DesktopError{"the window manager doesn't let apps bring windows forward"});
    }

    // Both sides are lowercased; class names must match exactly, while the title only has to
    // contain the text.
    std::vector<std::string> wanted;
    for (const std::string& name : classes) wanted.push_back(text::lowercased(name));
    const std::string wantedTitle = text::lowercased(titleContains);

    // Windows are tried in list order, and the first match ends the call.
    for (const xcb_window_t window : cardinals(property(x, root, netClientList))) {
        const std::vector<std::string> names = classNames(property(x, window, XCB_ATOM_WM_CLASS));
        const bool classMatches = std::any_of(names.begin(), names.end(), [&](const std::string& name) {
            return std::find(wanted.begin(), wanted.end(), name) != wanted.end();
        });
        if (!classMatches) continue;
        if (!wantedTitle.empty()) {
            std::optional<Property> title = property(x, window, netWmName);
            // _NET_WM_NAME counts only as UTF8_STRING; otherwise WM_NAME is used, converted only
            // when it is Latin-1 STRING, and any other type is compared as raw bytes.
            if (!title || title->type != utf8String) {
                title = property(x, window, XCB_ATOM_WM_NAME);
                if (title && title->type == XCB_ATOM_STRING) title->bytes = latin1ToUtf8(title->bytes);
            }
            // A window with no title at all is skipped whenever a title is asked for.
            if (!title || text::lowercased(title->bytes).find(wantedTitle) == std::string::npos) continue;
        }

        // The EWMH layout: data32[0] is the source, [1] the timestamp (CURRENT_TIME is 0), [2] the
        // requester's active window, none here; the substructure masks on the root reach the
        // window manager.
        xcb_client_message_event_t request{};
        request.response_type = XCB_CLIENT_MESSAGE;
        request.format = 32;
        request.window = window;
        request.type = netActiveWindow;
        request.data.data32[0] = sourceIsPager;
        request.data.data32[1] = XCB_CURRENT_TIME;
        request.data.data32[2] = XCB_WINDOW_NONE;
        xcb_send_event(x, 0, root, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                       reinterpret_cast<const char*>(&request));
        // A round trip, so the request has reached the server before the connection closes.
        ReplyPointer<xcb_get_input_focus_reply_t> sync(xcb_get_input_focus_reply(x, xcb_get_input_focus(x), nullptr),
                                                       &std::free);
        // The round trip failing means the display connection broke, so the request may never have
        // arrived.
        if (!sync) return unexpected(DesktopError{"the X11 display went away"});
        return true;
    }
    return false;
}

}  // namespace quorvel
