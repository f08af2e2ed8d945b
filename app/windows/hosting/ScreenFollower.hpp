#pragma once
// Tells its owner when a window's screen is no longer what the window was fitted to: the
// window went onto another screen, or its screen changed size, available area (a panel came
// or went) or scale. Changes that arrive together are told once, after the events of the
// moment are handled, so the window is refitted to where it ended up. Main thread; the window
// must outlive the follower.
#include <QObject>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QWindow>
#include <functional>

namespace quorvel {

class ScreenFollower final : public QObject {
public:
    ScreenFollower(QWindow& window, std::function<void()> changed);

private:
    void follow(QScreen* screen);

    std::function<void()> changed_;
    QPointer<QScreen> screen_;
    QTimer pending_;
};

}  // namespace quorvel
