#include "app/windows/hosting/HostedWindow.hpp"

#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>
#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>
#include <vector>

#include "app/windows/hosting/ScreenFrames.hpp"
#include "app/windows/hosting/WindowPlacement.hpp"
#include "platform/qt/WindowFrame.hpp"

namespace quorvel {

using ScreenFrames::mainVisibleFrame;
using ScreenFrames::visibleFrames;

// Two moments the window is fitted again. The window manager frames a window only as it maps
// it, so a title bar the first fit could not know of may push the frame past the screen's
// edge: the window is fitted again as it appears after each show, until its frame is known.
// And a view that keeps its ideal height grows or shrinks with what it shows (a line appears,
// a button's words change): the window follows once the view's layout has settled.
class HostedWindow::Refit final : public QObject {
public:
    explicit Refit(HostedWindow& host) : host_(host) {
        contentTimer_.setSingleShot(true);
        contentTimer_.setInterval(0);
        connect(&contentTimer_, &QTimer::timeout, this, [this] { host_.fitContent(); });
        unsettledTimer_.setSingleShot(true);
        unsettledTimer_.setInterval(unsettledRetryMilliseconds);
        connect(&unsettledTimer_, &QTimer::timeout, this, [this] { fitToFrame(); });
    }
    void armForFrame() {
        armed_ = true;
        unsettledRetries_ = 0;
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::LayoutRequest && watched == host_.content_) {
            contentTimer_.start();
        } else if (event->type() == QEvent::Expose || event->type() == QEvent::Move) {
            fitToFrame();
        }
        return QObject::eventFilter(watched, event);
    }

private:
    /// Qt's place for a window can trail the server's for a while after it appears; an answer
    /// that moves the window sends another event, one that only confirms it sends none, so the
    /// place is looked at again on this beat, this many times at most.
    static constexpr int unsettledRetryMilliseconds = 50;
    static constexpr int unsettledRetriesAtMost = 40;

    void fitToFrame() {
        QWidget* window = host_.window_.get();
        if (!armed_ || window == nullptr || window->windowHandle() == nullptr || !window->windowHandle()->isExposed()) {
            return;
        }
        // The manager may tell the frame's size after the window first appears (as it moves
        // it into the frame): until a frame is known, each of these fits again; not after, so
        // that no fit chases a place the manager and Qt still trade. A frame not yet around the
        // window (Qt's guess while the manager reparents it: 1x1 at the corner), or a place of
        // Qt's that the server does not have, would place it by nothing real: it waits.
        const QRect frame = WindowFrame::of(*window);
        const QRect inner = window->geometry();
        if (!frame.contains(inner) || !WindowFrame::settled(*window)) {
            if (unsettledRetries_ < unsettledRetriesAtMost) {
                ++unsettledRetries_;
                unsettledTimer_.start();
            }
            return;
        }
        if (frame != inner) armed_ = false;
        host_.fitOnScreen();
    }

    HostedWindow& host_;
    bool armed_ = false;
    int unsettledRetries_ = 0;
    QTimer contentTimer_;
    QTimer unsettledTimer_;
};

namespace {

const QScreen* screenOf(const QWidget& window) {
    // The screen the window system has put the window on: a window taller than its screen has
    // its middle below it.
    if (const QWindow* handle = window.windowHandle(); handle != nullptr && handle->screen() != nullptr) {
        return handle->screen();
    }
    if (const QScreen* screen = QGuiApplication::screenAt(WindowFrame::of(window).center())) return screen;
    return QGuiApplication::primaryScreen();
}

}  // namespace

HostedWindow::HostedWindow(std::string title, std::string autosaveName, Make make, KeyValueStore& defaults,
                           WindowKeys::MenuCommand menuCommand)
    : title_(std::move(title)),
      autosaveName_(std::move(autosaveName)),
      make_(std::move(make)),
      defaults_(defaults),
      menuCommand_(std::move(menuCommand)) {}

HostedWindow::~HostedWindow() {
    screenFollower_.reset();
    // The frame is saved on the way out, while the window still exists.
    frameAutosave_.reset();
    if (content_ != nullptr && refit_) content_->removeEventFilter(refit_.get());
    refit_.reset();
}

void HostedWindow::makeWindow() {
    // Titled, closable and minimisable; never maximised.
    window_ = std::make_unique<QWidget>(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                                                     Qt::WindowCloseButtonHint | Qt::WindowMinimizeButtonHint);
    window_->setWindowTitle(QString::fromStdString(title_));
    auto* layout = new QVBoxLayout(window_.get());
    layout->setContentsMargins(0, 0, 0, 0);
    std::unique_ptr<QWidget> root = make_ ? make_() : nullptr;
    if (!root) root = std::make_unique<QWidget>();
    content_ = root.get();
    viewMinimum_ = content_->minimumSize();
    keepsIdealHeight_ = viewMinimum_.height() <= 0;
    if (keepsIdealHeight_) {
        // Its height is the view's, up to the screen's; past that it scrolls.
        scroll_ = new QScrollArea;
        scroll_->setFrameShape(QFrame::NoFrame);
        scroll_->setWidgetResizable(true);
        scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        scroll_->setWidget(root.release());
        layout->addWidget(scroll_);
        fitContent();
    } else {
        const QSize ideal = idealSize();
        window_->setFixedWidth(ideal.width());
        window_->setMinimumHeight(content_->minimumHeight());
        window_->setMaximumHeight(content_->maximumHeight());
        window_->resize(ideal.width(),
                        std::clamp(ideal.height(), content_->minimumHeight(), content_->maximumHeight()));
        layout->addWidget(root.release());
    }
    WindowKeys::install(*window_, menuCommand_, [this] { window_->close(); });

    frameAutosave_ = std::make_unique<WindowFrameAutosave>(*window_, defaults_, autosaveName_);
    firstPlace_ = !frameAutosave_->restore();
    if (firstPlace_) {
        if (const QScreen* screen = QGuiApplication::primaryScreen()) {
            QRect centred(QPoint(), window_->size());
            centred.moveCenter(screen->availableGeometry().center());
            window_->move(centred.topLeft());
        }
    }
    refit_ = std::make_unique<Refit>(*this);
    content_->installEventFilter(refit_.get());
    window_->winId();
    if (QWindow* handle = window_->windowHandle()) {
        handle->installEventFilter(refit_.get());
        screenFollower_ = std::make_unique<ScreenFollower>(*handle, [this] { followScreen(); });
    }
}

QSize HostedWindow::idealSize() const {
    QSize hint = content_->sizeHint();
    if (!hint.isValid()) hint = QSize(0, 0);
    hint = hint.expandedTo(viewMinimum_).boundedTo(content_->maximumSize());
    // Wrapped text needs the height its lines take at the view's width, which a plain size
    // hint guesses at another width.
    if (keepsIdealHeight_ && content_->hasHeightForWidth()) {
        const int height = content_->heightForWidth(hint.width());
        if (height > 0) hint.setHeight(std::clamp(height, viewMinimum_.height(), content_->maximumHeight()));
    }
    return hint.expandedTo(QSize(1, 1));
}

QMargins HostedWindow::frameMargins() const {
    const QRect frame = WindowFrame::of(*window_);
    const QRect inner = window_->geometry();
    return {inner.left() - frame.left(), inner.top() - frame.top(), frame.right() - inner.right(),
            frame.bottom() - inner.bottom()};
}

QSize HostedWindow::roomOnScreen(const QMargins& frame) const {
    const QScreen* screen = screenOf(*window_);
    if (screen == nullptr) return {QWIDGETSIZE_MAX, QWIDGETSIZE_MAX};
    const QSize frameExtra(frame.left() + frame.right(), frame.top() + frame.bottom());
    return (screen->availableGeometry().size() - frameExtra).expandedTo(QSize(1, 1));
}

void HostedWindow::yieldToScreen(QSize room) {
    if (keepsIdealHeight_) room.setWidth(room.width() - scroll_->verticalScrollBar()->sizeHint().width());
    const QSize minimum = viewMinimum_.boundedTo(room.expandedTo(QSize(1, 1)));
    if (content_->minimumSize() != minimum) content_->setMinimumSize(minimum);
}

void HostedWindow::fitContent() {
    if (window_ && keepsIdealHeight_) fitContent(frameMargins());
}

void HostedWindow::fitContent(const QMargins& frameAround) {
    const QScreen* screen = screenOf(*window_);
    const bool wasInside =
        screen != nullptr && screen->availableGeometry().contains(window_->geometry().marginsAdded(frameAround));
    const QSize ideal = idealSize();
    const QSize room = roomOnScreen(frameAround);
    yieldToScreen(room);
    const bool scrolls = ideal.height() > room.height();
    const int width = ideal.width() + (scrolls ? scroll_->verticalScrollBar()->sizeHint().width() : 0);
    const QSize fitted(std::min(width, room.width()), scrolls ? room.height() : ideal.height());
    if (fitted == window_->size() && window_->minimumSize() == window_->maximumSize()) return;
    window_->setFixedSize(fitted);
    // A window that lay inside the screen still does once it has grown.
    if (wasInside && window_->isVisible()) {
        const QRectF frame(window_->geometry().marginsAdded(frameAround));
        const QPointF place = WindowPlacement::inside(frame, QRectF(screen->availableGeometry()));
        if (place != frame.topLeft()) placeFrameAt(place, frameAround);
    }
}

void HostedWindow::fitOnScreen() {
    const QScreen* screen = screenOf(*window_);
    if (screen == nullptr) return;
    // Read once: the manager's frame does not change while the window is fitted.
    const QMargins frameAround = frameMargins();
    if (keepsIdealHeight_) {
        fitContent(frameAround);
    } else {
        // The user's height stands between the view's minimum and maximum, as far as the
        // screen has room for them.
        const QSize room = roomOnScreen(frameAround);
        yieldToScreen(room);
        const int lowest = std::min(viewMinimum_.height(), room.height());
        const int highest = std::max(std::min(content_->maximumHeight(), room.height()), lowest);
        window_->setMinimumHeight(lowest);
        window_->setFixedWidth(std::min(idealSize().width(), room.width()));
        const int height = std::clamp(window_->height(), lowest, highest);
        if (height != window_->height()) window_->resize(window_->width(), height);
    }
    const QRectF frame(window_->geometry().marginsAdded(frameAround));
    // A first place lies inside the screen; a place the user chose is kept while the window
    // still meets a screen, as the device's is.
    const std::optional<QPointF> place =
        firstPlace_ ? std::optional<QPointF>(WindowPlacement::inside(frame, QRectF(screen->availableGeometry())))
                    : WindowPlacement::deviceShowPlace(frame, visibleFrames(), mainVisibleFrame());
    if (place && *place != frame.topLeft()) placeFrameAt(*place, frameAround);
}

void HostedWindow::placeFrameAt(QPointF place, const QMargins& frameAround) {
    // Placed by the window itself, at its frame's offset as the manager declares it: moving
    // the frame through Qt converts by the frame Qt last worked out, which can be one the
    // manager had not finished, and so lands a title bar's height off.
    const QPoint corner(static_cast<int>(std::lround(place.x())), static_cast<int>(std::lround(place.y())));
    window_->setGeometry(QRect(corner + QPoint(frameAround.left(), frameAround.top()), window_->size()));
}

void HostedWindow::followScreen() {
    if (!window_ || !window_->isVisible()) return;
    // Where the user put it stands; only its size and a top edge off the screen change.
    firstPlace_ = false;
    fitOnScreen();
}

void HostedWindow::show() {
    if (window_) {
        firstPlace_ = false;
    } else {
        makeWindow();
    }
    window_->setWindowState(window_->windowState() & ~Qt::WindowMinimized);
    fitOnScreen();
    refit_->armForFrame();
    window_->show();
    // Without a display there is nothing to bring forward (and Qt would complain).
    if (QGuiApplication::platformName() == QLatin1String("offscreen")) return;
    window_->raise();
    window_->activateWindow();
}

void HostedWindow::hide() {
    if (window_) window_->hide();
}

}  // namespace quorvel
