#pragma once
// The frame a window manager has put around a top-level widget, title bar included, in logical
// pixels. Qt works a window's frame out at its moves and keeps it: worked out while the
// manager was still framing the window, it stays wrong (a 1x1 frame at the window's corner, or
// one whose title bar lies below the window) until the window next moves. The manager's own
// word (_NET_FRAME_EXTENTS), read now, is taken where there is one; Qt's frame where there is
// not (another platform, no window manager). Main thread.
#include <QRect>

class QWidget;

namespace quorvel::WindowFrame {

/// The frame around `window`'s geometry; the geometry itself for a widget with no native
/// window yet.
QRect of(const QWidget& window);

/// True when Qt's idea of the window's place is the server's: just after a window is mapped
/// or moved, Qt can hold a place the window manager has not put it at (the corner of the
/// frame it is being put into, or a place asked for and not yet answered), and a window placed
/// by that is placed by nothing real. Always true off X11 and for a widget with no native
/// window.
bool settled(const QWidget& window);

}  // namespace quorvel::WindowFrame
