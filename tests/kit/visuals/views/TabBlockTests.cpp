/*
 * Checks the two-tab list block that sits below the device screen. Each test builds a block from a
 * named device sample at a fixed time in UTC, then reads its layout, link text, hit testing and
 * painting at a width of 416. Taps go through hitTest followed by activate, which calls the
 * callbacks in the block's actions; a test records those calls to check them. The last part covers
 * the timed slide between tabs and the tab key's own shape.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include <QImage>
#include <QPainter>

#include "kit/visuals/model/DeviceSamples.hpp"
#include "kit/visuals/views/device/TabBlock.hpp"
#include "kit/visuals/views/device/TabKey.hpp"

namespace quorvel {
namespace {

constexpr double width = 416;
const Instant now = Instant::fromUnixSeconds(1'800'000'000);
// A fixed calendar keeps any dates the block formats the same from machine to machine.
const Calendar utc{"gregorian", "UTC", "en_US"};

// Builds a block from a sample, selects a tab and sets the fixed calendar. No actions are set, so
// links and taps stay inert until a test adds them.
TabBlock blockFor(const std::string& sample, ListTab tab = ListTab::running) {
    TabBlock block(DeviceSamples::display(sample, now));
    block.tab = tab;
    block.calendar = utc;
    return block;
}

// Reduces a layout to its row kinds, so a test can compare just the row sequence.
std::vector<TabBlock::RowKind> kinds(const TabBlock::Layout& layout) {
    std::vector<TabBlock::RowKind> result;
    for (const auto& row : layout.rows) result.push_back(row.kind);
    return result;
}

using Kind = TabBlock::RowKind;

// Raw values match case exactly, so "Finished" and the empty string are rejected.
TEST(ListTab, RawValuesRoundTripExactly) {
    EXPECT_EQ(rawValue(ListTab::running), "running");
    EXPECT_EQ(listTabFromRawValue("finished"), ListTab::finished);
    EXPECT_EQ(listTabFromRawValue("Finished"), std::nullopt);
    EXPECT_EQ(listTabFromRawValue(""), std::nullopt);
    EXPECT_EQ(allListTabs.front(), ListTab::running);
}

// The list always shows three rows. Missing rows are filled with blank ones, and an empty list
// shows one "empty" row first.
TEST(TabBlock, ShortListsAreFilledWithBlankRowsToThree) {
    TabBlock block = blockFor("idle");
    EXPECT_EQ(kinds(block.layout(width)), (std::vector<Kind>{Kind::empty, Kind::blank, Kind::blank}));

    block.display.finished.clear();
    block.display.finishedCount = 0;
    EXPECT_EQ(kinds(block.layout(width, ListTab::finished)),
              (std::vector<Kind>{Kind::empty, Kind::blank, Kind::blank}));

    TabBlock one = blockFor("running");
    one.display.running.resize(1);
    // Resizing the running list to one row leaves two blanks below it.
    EXPECT_EQ(kinds(one.layout(width)), (std::vector<Kind>{Kind::running, Kind::blank, Kind::blank}));
    EXPECT_EQ(kinds(blockFor("running").layout(width)),
              (std::vector<Kind>{Kind::running, Kind::running, Kind::running}));

    // Tab row 32, then three rows of 54 six points apart: the block never changes height.
    EXPECT_DOUBLE_EQ(block.height(width), 32 + 6 + 3 * 54 + 2 * 6);
    EXPECT_DOUBLE_EQ(one.height(width), block.height(width));
}

// A link appears only when onSeeAll is set and the count is more than the rows shown. Running
// shows its count; finished does not.
TEST(TabBlock, LinkShowsOnlyWhenTheOwnerOffersOneAndTheDisplayHoldsMore) {
    std::vector<ListTab> followed;
    TabBlock block = blockFor("running");
    block.display.runningCount = 5;
    // With no onSeeAll callback, a count of 5 still gives no link.
    EXPECT_EQ(block.linkText(ListTab::running), std::nullopt);  // no onSeeAll: never a link
    EXPECT_FALSE(block.layout(width).link);

    block.actions.onSeeAll = [&](ListTab tab) { followed.push_back(tab); };
    EXPECT_EQ(block.linkText(ListTab::running), "SEE ALL 5 RUNNING");
    const auto layout = block.layout(width);
    ASSERT_TRUE(layout.link);
    // The three rows take 174 points (3·54 + 2·6). The link adds a 6-point gap and 36 points, so
    // the total is 254.
    EXPECT_DOUBLE_EQ(layout.size.height(), 32 + 6 + 174 + 6 + 36);
    const QRectF frame(0, 0, width, layout.size.height());
    // The hit tests the link's centre in a frame at the origin, so no offset has to be added.
    const auto hit = block.hitTest(frame, layout.link->center());
    ASSERT_TRUE(hit);
    block.activate(*hit);
    EXPECT_EQ(followed, std::vector<ListTab>{ListTab::running});

    // A count of 3 equals the three rows already shown, so the link disappears.
    block.display.runningCount = 3;
    EXPECT_EQ(block.linkText(ListTab::running), std::nullopt);

    block.display.finishedCount = 12;
    // The finished link gives no count, even for 12.
    EXPECT_EQ(block.linkText(ListTab::finished), "SEE ALL FINISHED");
    block.display.finished.clear();
    block.display.finishedCount = 0;
    EXPECT_EQ(block.linkText(ListTab::finished), std::nullopt);
}

// The frame is moved to (30, 40), but layout rows are local, so each centre is shifted by the
// frame's corner before hit testing.
TEST(TabBlock, RowTapsReportTheTappedSessionAndFinishedRowsTakeNone) {
    std::vector<std::string> tapped;
    TabBlock block = blockFor("needsyou");
    block.actions.onRowTap = [&](const std::string& id) { tapped.push_back(id); };
    const QRectF frame(30, 40, width, block.height(width));
    const auto layout = block.layout(width);
    for (const auto& row : layout.rows) {
        if (const auto hit = block.hitTest(frame, row.frame.center() + frame.topLeft())) block.activate(*hit);
    }
    // The needsyou sample's rows report their session ids in order.
    EXPECT_EQ(tapped, (std::vector<std::string>{"a", "b", "c"}));

    // On the finished tab, no row answers a tap.
    block.tab = ListTab::finished;
    for (const auto& row : block.layout(width).rows) {
        EXPECT_EQ(block.hitTest(frame, row.frame.center() + frame.topLeft()), std::nullopt);
    }
}

// onSelect only records calls, so the block's tab stays running the whole time and the finished
// key can be tapped twice.
TEST(TabBlock, SwitchingTabsAnimatesUnlessMotionIsReducedAndIgnoresTheSelectedTab) {
    std::vector<std::pair<ListTab, bool>> selected;
    TabBlock block = blockFor("running");
    block.actions.onSelect = [&](ListTab tab, bool animated) { selected.emplace_back(tab, animated); };
    const QRectF frame(0, 0, width, block.height(width));
    const auto layout = block.layout(width);

    // Tapping the tab already selected reports nothing.
    block.activate(*block.hitTest(frame, layout.runningKey.center()));
    EXPECT_TRUE(selected.empty());
    block.activate(*block.hitTest(frame, layout.finishedKey.center()));
    block.reduceMotion = true;
    block.activate(*block.hitTest(frame, layout.finishedKey.center()));
    // The first switch is animated; the second, under reduce motion, is not.
    EXPECT_EQ(selected, (std::vector<std::pair<ListTab, bool>>{{ListTab::finished, true}, {ListTab::finished, false}}));
}

// The slide takes 0.18 seconds, and at 0.09 the eased progress is 0.5. Outside that span there is
// no transition.
TEST(TabBlock, TheSlideMovesTheListsTowardOppositeEdgesAndEnds) {
    const TabSwitch toFinished{ListTab::running, ListTab::finished, now};
    const auto halfway = toFinished.at(now.adding(0.09));
    ASSERT_TRUE(halfway);
    EXPECT_NEAR(halfway->eased(), 0.5, 1e-5);
    EXPECT_NEAR(halfway->incomingOffset(), 0.5, 1e-5);
    // Toward finished, the incoming list comes from the right and the outgoing one leaves to the
    // left, half a width each at the midpoint.
    EXPECT_NEAR(halfway->outgoingOffset(), -0.5, 1e-5);
    EXPECT_EQ(toFinished.at(now.adding(0.18)), std::nullopt);
    EXPECT_EQ(toFinished.at(now.adding(-1)), std::nullopt);

    const TabTransition toRunning{ListTab::finished, ListTab::running, 0};
    // Toward running at progress 0, the incoming list sits a full width to the left and the
    // outgoing one has not moved.
    EXPECT_DOUBLE_EQ(toRunning.incomingOffset(), -1);
    EXPECT_DOUBLE_EQ(toRunning.outgoingOffset(), 0);
    // A NaN progress eases to 1, so a broken value lands on the finished state.
    EXPECT_DOUBLE_EQ((TabTransition{ListTab::running, ListTab::finished, std::nan("")}.eased()), 1);
}

TEST(TabKey, UnselectedKeyIsThreePointsShorterWithTheSameTop) {
    const QRectF frame(0, 0, 205, 32);
    const TabKey selected{ListTab::running, 2, true, 32, {}};
    const TabKey other{ListTab::finished, 7, false, 32, {}};
    EXPECT_EQ(selected.faceRect(frame), frame);
    // The unselected key keeps its top and is 29 points tall, three less than 32.
    EXPECT_EQ(other.faceRect(frame), QRectF(0, 0, 205, 29));
    EXPECT_EQ(selected.accessibilityLabel(), "RUNNING, 2");
    EXPECT_EQ(other.legend(), "FINISHED");

    const auto layout = blockFor("running").layout(width);
    EXPECT_EQ(layout.runningKey.height(), layout.finishedKey.height());
    // Two keys with a 6-point gap share 416 points, so each is (416 − 6)/2 = 205 wide.
    EXPECT_DOUBLE_EQ(layout.runningKey.width(), (width - 6) / 2);
}

// Paints every sample on each tab, partway (0.4) through a slide in from the other tab. The image
// is cleared before each paint.
TEST(TabBlock, PaintsEverySampleOnBothTabsAndMidSlide) {
    QImage image(static_cast<int>(width), 300, QImage::Format_ARGB32_Premultiplied);
    for (const std::string_view name : DeviceSamples::names) {
        for (const ListTab tab : allListTabs) {
            TabBlock block = blockFor(std::string(name), tab);
            block.transition = TabTransition{tab == ListTab::running ? ListTab::finished : ListTab::running, tab, 0.4};
            image.fill(Qt::transparent);
            QPainter painter(&image);
            block.paint(painter, QRectF(0, 0, width, block.height(width)));
            painter.end();
            // The selected tab key is drawn.
            const QRectF key =
                tab == ListTab::running ? block.layout(width).runningKey : block.layout(width).finishedKey;
            // Some opacity at the selected key's centre shows it was drawn despite the slide.
            EXPECT_GT(image.pixelColor(key.center().toPoint()).alpha(), 0) << name;
        }
    }
}

}  // namespace
}  // namespace quorvel
