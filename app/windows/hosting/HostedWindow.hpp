#pragma once
// A view in an ordinary titled window that is made on first use, keeps its place between
// runs and is reused: closing only hides it, and every later show brings back the same
// window with the same view. It answers Esc and Ctrl+W by closing (also where no window
// manager draws a close button) and the menu's keys. Its width is the view's; its height the
// view's ideal one, between the view's minimum and maximum heights; but the window, frame
// and title bar included, is never larger than its screen's available area: there the view's
// own minimum gives way and what doesn't fit scrolls inside the view. A view that sets no
// minimum keeps its ideal height: the window follows it whenever it changes, up to the
// screen's height, and scrolls the view beyond that, so no line is ever cut. Its first place
// lies inside the screen's available area; later shows keep the place the user chose while
// the window still meets a screen (a window taller than its screen gets its top edge back on
// it; one off every screen is centred), again once the window manager has framed it, and
// again whenever it goes onto another screen or its screen changes size or scale. Main
// thread.
#include <QMargins>
#include <QWidget>
#include <functional>
#include <memory>
#include <string>

#include "app/windows/hosting/ScreenFollower.hpp"
#include "app/windows/hosting/WindowHost.hpp"
#include "app/windows/hosting/WindowKeys.hpp"
#include "platform/qt/WindowFrameAutosave.hpp"
#include "platform/stores/KeyValueStore.hpp"

class QScrollArea;

namespace quorvel {

class HostedWindow final : public WindowHost {
public:
    /// Makes the root view; called once, when the window is first made.
    using Make = std::function<std::unique_ptr<QWidget>()>;

    /// No window until the first `show`. The frame is remembered in `defaults` (which must
    /// outlive this object) under `autosaveName`; the menu's keys go to `menuCommand` (may be
    /// empty).
    HostedWindow(std::string title, std::string autosaveName, Make make, KeyValueStore& defaults,
                 WindowKeys::MenuCommand menuCommand = {});
    ~HostedWindow() override;

    /// Makes the window the first time (at its saved place, else centred on the screen, at the
    /// size its view fits), then brings it to the front.
    void show() override;
    /// Takes the window off the screen when it has been made.
    void hide() override;

    /// Null until first shown.
    QWidget* window() const { return window_.get(); }
    const std::string& title() const { return title_; }
    const std::string& autosaveName() const { return autosaveName_; }

private:
    class Refit;

    void makeWindow();
    /// The view's ideal size, within its minimum and maximum.
    QSize idealSize() const;
    /// The window manager's frame around the window, as it declares it now.
    QMargins frameMargins() const;
    /// The size the window may have on its screen, without the frame `frameAround`.
    QSize roomOnScreen(const QMargins& frameAround) const;
    /// Lowers the view's minimum (and a window's own) to `room` where the screen is smaller
    /// than the view asks for; gives it back where it is not.
    void yieldToScreen(QSize room);
    /// Sizes a window whose view keeps its ideal height to that view (scrolling past the
    /// screen's height); keeps a window that lay inside its screen inside.
    void fitContent();
    void fitContent(const QMargins& frameAround);
    /// Fits the window to its screen's available area and places it by the rules above.
    void fitOnScreen();
    /// The window went onto another screen, or its screen changed: fitted as at a show.
    void followScreen();
    /// Moves the window so that the top-left corner of its frame `frameAround` lies at `place`.
    void placeFrameAt(QPointF place, const QMargins& frameAround);

    std::unique_ptr<QWidget> window_;
    std::string title_;
    std::string autosaveName_;
    Make make_;
    KeyValueStore& defaults_;
    WindowKeys::MenuCommand menuCommand_;
    std::unique_ptr<WindowFrameAutosave> frameAutosave_;
    std::unique_ptr<Refit> refit_;
    std::unique_ptr<ScreenFollower> screenFollower_;
    /// The view's own minimum size, before any screen made it give way.
    QSize viewMinimum_;
    /// The view, inside `scroll_` when it keeps its ideal height.
    QWidget* content_ = nullptr;
    QScrollArea* scroll_ = nullptr;
    bool keepsIdealHeight_ = false;
    /// The window has no place of its own yet: it was centred at this, its first, show.
    bool firstPlace_ = false;
};

}  // namespace quorvel
