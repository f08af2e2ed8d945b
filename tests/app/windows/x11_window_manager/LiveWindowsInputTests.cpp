// The device with a window manager (openbox, EWMH) on a large screen: a quick click leaves it
// where it was, and the hide key says where it comes back from.
#include "tests/app/windows/LiveInputTestbed.hpp"

namespace quorvel {
namespace {

using namespace live_input;

class LiveWindowsInputTest : public LiveInputTest {
protected:
    void SetUp() override {
        if (!needs(Display::windowManager, QSize(1600, 1000))) GTEST_SKIP() << "needs a 1600x1000 display with openbox";
    }
};

TEST_F(LiveWindowsInputTest, AQuickClickOnTheCasingLeavesTheDeviceWhereItWasAndADragMovesIt) {
    testbed.make();
    ASSERT_TRUE(waitUntil([&] { return mapped(device()); }, 15000));
    const QPoint before = device()->pos();
    // A touchpad's tap: pressed and let go within 5 ms. The window must not follow the
    // pointer afterwards.
    click(onCasing());
    pointAt(onCasing() + QPoint(90, 60));
    runEvents(200);
    EXPECT_EQ(device()->pos(), before);

    // Pressed, dragged and let go: the window manager moves the window with the pointer.
    drag(onCasing(), QPoint(-150, -100));
    // The window manager takes the move over a few steps into the drag, from where the pointer
    // is then.
    ASSERT_TRUE(waitUntil([&] {
        const QPoint moved = device()->pos() - before;
        return moved.x() <= -100 && moved.x() >= -150 && moved.y() <= -60 && moved.y() >= -100;
    })) << device()->pos().x() - before.x()
        << "," << device()->pos().y() - before.y();
    const QPoint after = device()->pos();
    pointAt(onCasing() + QPoint(60, 60));
    runEvents(200);
    EXPECT_EQ(device()->pos(), after) << "the move ended with the release";
}

TEST_F(LiveWindowsInputTest, TheHideKeySaysWhereTheWindowComesBackFromWhileAnotherAppIsActive) {
    testbed.make();
    ASSERT_TRUE(waitUntil([&] { return mapped(device()); }, 15000));
    ASSERT_FALSE(device()->isActiveWindow());
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(device());
    ASSERT_NE(face, nullptr);
    QAccessibleInterface* hideKey = nullptr;
    for (int index = 0; index < face->childCount(); ++index) {
        if (face->child(index)->text(QAccessible::Name) == QStringLiteral("Hide")) hideKey = face->child(index);
    }
    ASSERT_NE(hideKey, nullptr);
    const QString fromTray = QStringLiteral("Hide this window. Bring it back from the tray.");
    const QString fromLauncher =
        QStringLiteral("Hide this window. Bring it back from the launcher, or by running quorvel again.");
    for (const bool tray : {true, false}) {
        trayShown = tray;
        const QString help = tray ? fromTray : fromLauncher;
        EXPECT_EQ(hideKey->text(QAccessible::Description), help);
        // Hovered, the key shows its help, though the device is not the active window.
        QToolTip::hideText();
        pointAt(QPoint(0, 0));
        // Two steps onto the key: right after a tooltip went, Qt lets the first pass.
        pointAt(hideKey->rect().center());
        pointAt(hideKey->rect().center() + QPoint(1, 1));
        EXPECT_TRUE(waitUntil([&] { return QToolTip::isVisible() && QToolTip::text() == help; }))
            << QToolTip::text().toStdString();
    }
    QToolTip::hideText();
}

}  // namespace
}  // namespace quorvel
