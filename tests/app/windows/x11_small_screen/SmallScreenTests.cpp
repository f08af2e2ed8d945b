// The app's windows on a laptop's 1366x768 screen with a window manager (openbox, EWMH): the
// device and the settings window lie inside the screen's available area, frames as the X
// server has them.
#include "tests/app/windows/LiveInputTestbed.hpp"

namespace quorvel {
namespace {

using namespace live_input;

// How long a fit may take once the window is on screen: the window manager's frame, then the
// window's own move. It takes a fraction of it; one that takes seconds shows the window cut off
// or off the screen meanwhile, and fails.
constexpr int fitMilliseconds = 1000;

class SmallScreenTest : public LiveInputTest {
protected:
    void SetUp() override {
        if (!needs(Display::windowManager, QSize(1366, 768))) GTEST_SKIP() << "needs a 1366x768 display with openbox";
    }
};

TEST_F(SmallScreenTest, TheDeviceIsDrawnSmallerToFitTheScreenWholeAndItsKeysStillWork) {
    AppModel& model = testbed.make();
    ASSERT_TRUE(waitUntil([&] { return mapped(device()); }, 15000));
    const QSize own = device()->content().size();
    ASSERT_GT(own.height(), available().height()) << "the device at its own size is taller than this screen";
    // Whole on the screen, the floppy drive at its foot included.
    ASSERT_TRUE(waitUntil([&] { return available().contains(frameOnScreen(device())); }, fitMilliseconds))
        << frameOnScreen(device()).top() << ".." << frameOnScreen(device()).bottom();
    EXPECT_EQ(device()->height(), available().height());
    EXPECT_LT(device()->contentScale(), 1);
    EXPECT_NEAR(device()->width(), own.width() * device()->contentScale(), 1);
    EXPECT_NEAR(frameOnScreen(device()).center().x(), available().center().x(), 2);

    // A click where the scaled key is drawn reaches it.
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(device());
    ASSERT_NE(face, nullptr);
    QAccessibleInterface* alarm = nullptr;
    for (int index = 0; index < face->childCount(); ++index) {
        if (face->child(index)->text(QAccessible::Name) == QStringLiteral("TEST THE ALARM")) alarm = face->child(index);
    }
    ASSERT_NE(alarm, nullptr);
    EXPECT_TRUE(device()->geometry().contains(alarm->rect()));
    click(alarm->rect().center());
    EXPECT_TRUE(waitUntil([&] { return model.device().alarmTestStep() == std::optional<int>(0); }));

    // Remembered at its scaled size, and shown again at the same place and scale.
    const QRect frame = frameOnScreen(device());
    testbed.windows->setDeviceVisible(false);
    ASSERT_EQ(WindowFrameAutosave::savedFrame(*testbed.defaults, "QuorvelDeviceWindow"), std::optional<QRect>(frame));
    testbed.windows->setDeviceVisible(true);
    ASSERT_TRUE(waitUntil([&] { return mapped(device()); }));
    EXPECT_EQ(frameOnScreen(device()), frame);
}

TEST_F(SmallScreenTest, ADevicePutPartlyOffTheScreenStaysWhereTheUserPutIt) {
    testbed.make();
    ASSERT_TRUE(waitUntil([&] { return mapped(device()); }, 15000));
    // Tucked at the right edge, a third of it past the screen.
    const QPoint tucked(available().right() - device()->width() * 2 / 3, available().top() + 10);
    device()->move(tucked);
    ASSERT_TRUE(waitUntil([&] { return frameOnScreen(device()).topLeft() == tucked; }));
    testbed.windows->setDeviceVisible(false);
    testbed.windows->setDeviceVisible(true);
    ASSERT_TRUE(waitUntil([&] { return mapped(device()); }));
    runEvents(300);
    EXPECT_EQ(frameOnScreen(device()).topLeft(), tucked);
    testbed.windows->setStripVisible(true);
    testbed.windows->setDeviceVisible(false);
    testbed.windows->setDeviceVisible(true);
    testbed.windows->setStripVisible(false);
    ASSERT_TRUE(waitUntil([&] { return mapped(device()); }));
    runEvents(300);
    EXPECT_EQ(frameOnScreen(device()).topLeft(), tucked) << "nor after the strip took its turn";

    // Pushed past the inset: back in the middle of the screen.
    device()->move(available().right() - 30, available().top() + 10);
    ASSERT_TRUE(waitUntil([&] { return device()->x() > available().right() - 40; }));
    testbed.windows->setDeviceVisible(false);
    testbed.windows->setDeviceVisible(true);
    ASSERT_TRUE(waitUntil([&] { return mapped(device()); }));
    EXPECT_TRUE(waitUntil([&] { return available().contains(frameOnScreen(device())); }, fitMilliseconds));
}

TEST_F(SmallScreenTest, TheSettingsWindowFitsTheScreenAndScrollsToItsLastRow) {
    testbed.make();
    testbed.windows->settingsWindow().show();
    QWidget* window = hosted(testbed.windows->settingsWindow());
    ASSERT_TRUE(waitUntil([&] { return mapped(window); }));
    // Framed by the window manager, then fitted again.
    ASSERT_TRUE(waitUntil([&] { return available().contains(frameOnScreen(window)); }, fitMilliseconds))
        << "frame " << frameOnScreen(window).top() << ".." << frameOnScreen(window).bottom() << " in "
        << available().top() << ".." << available().bottom();
    EXPECT_GT(frameOnScreen(window).height(), window->height()) << "the title bar counts";
    EXPECT_GE(window->height(), SettingsView::minimumHeight);
    EXPECT_LT(window->height(), SettingsView::idealHeight);
    EXPECT_EQ(window->width(), SettingsView::width);
    EXPECT_EQ(window->maximumHeight(), QWIDGETSIZE_MAX) << "no maximum height";
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Quorvel settings"));

    auto* view = window->findChild<SettingsView*>();
    ASSERT_NE(view, nullptr);
    QScrollBar* scroll = view->scrollArea()->verticalScrollBar();
    ASSERT_GT(scroll->maximum(), 0);
    scroll->setValue(scroll->maximum());
    QWidget* lastRow = view->closingNote();
    const QPoint rowBottom = lastRow->mapTo(window, QPoint(0, lastRow->height()));
    EXPECT_LE(rowBottom.y(), window->height()) << "the last row is in reach";

    // Shown again from a remembered place off the bottom: back inside.
    window->close();
    ASSERT_TRUE(waitUntil([&] { return !window->isVisible(); }));
    window->move(available().left() + 30, available().bottom() + 10);
    testbed.windows->settingsWindow().show();
    ASSERT_TRUE(waitUntil([&] { return mapped(window); }));
    EXPECT_TRUE(waitUntil([&] { return available().contains(frameOnScreen(window)); }, fitMilliseconds))
        << "frame " << frameOnScreen(window).left() << "," << frameOnScreen(window).top() << " "
        << frameOnScreen(window).width() << "x" << frameOnScreen(window).height();
}

}  // namespace
}  // namespace quorvel
