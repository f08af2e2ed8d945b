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

}  // namespace quorvel::WindowFrame
