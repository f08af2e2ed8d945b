/*
 * Implements the tab block from its header around one `layout(width, shown)`: hit testing, the
 * accessibility list and painting all work from the same rectangles, so they agree. What is shown
 * depends only on the fields: the display, `tab`, `transition` and `actions`. `activate` passes a
 * target to `select` or to the actions, and `onFace` and `activateOnFace` let a face keep the
 * selected tab and the running switch outside the block.
 */
#include "kit/visuals/views/device/TabBlock.hpp"

#include <algorithm>

#include <QPainter>

#include "kit/visuals/views/device/TabKey.hpp"
#include "kit/visuals/views/lists/FinishedRowView.hpp"
#include "kit/visuals/views/lists/RowFrame.hpp"
#include "kit/visuals/views/lists/RunningRowView.hpp"
#include "kit/visuals/views/lists/SeeAllLink.hpp"

namespace quorvel {
namespace {

// The entries the display holds for that tab, which can be fewer than the tab's count.
std::size_t entryCount(const DeviceDisplay& display, ListTab shown) {
    return shown == ListTab::running ? display.running.size() : display.finished.size();
}

}  // namespace

TabKey TabBlock::tabKey(ListTab key) const {
    // The key shows the tab's full count, not the number of rows listed, and is selected when it
    // matches `tab`.
    return TabKey{
        key, key == ListTab::running ? display.runningCount : display.finishedCount, key == tab, tabHeight, {}};
}

QString TabBlock::emptyText(ListTab shown) {
    return QString::fromUtf8(shown == ListTab::running ? emptyRunningText : emptyFinishedText);
}

std::optional<QString> TabBlock::linkText(ListTab shown) const {
    // No `onSeeAll` means no link at all.
    if (!actions.onSeeAll) return std::nullopt;
    const auto listed = static_cast<std::int64_t>(entryCount(display, shown));
    if (shown == ListTab::running) {
        // The link shows only when the count is larger than the rows listed: 5 running with 3
        // listed gives "SEE ALL 5 RUNNING".
        if (display.runningCount <= listed) return std::nullopt;
        return QStringLiteral("SEE ALL %1 RUNNING").arg(display.runningCount);
    }
    if (listed >= display.finishedCount) return std::nullopt;
    return QStringLiteral("SEE ALL FINISHED");
}

TabBlock::Layout TabBlock::layout(double width, ListTab shown) const {
    Layout result;
    // Two equal keys with one gap between them: a width of 300 gives keys of 147, with the second
    // starting at 153.
    const double keyWidth = std::max(0.0, (width - spacing) / 2);
    result.runningKey = QRectF(0, 0, keyWidth, tabHeight);
    result.finishedKey = QRectF(keyWidth + spacing, 0, keyWidth, tabHeight);

    const double top = tabHeight + spacing;
    double y = top;
    auto addRow = [&](RowKind kind, std::size_t index) {
        // The gap goes between rows, never above the first row.
        if (!result.rows.empty()) y += spacing;
        result.rows.push_back(ListRow{kind, index, QRectF(0, y, width, RowFrame::height)});
        y += RowFrame::height;
    };
    const std::size_t entries = entryCount(display, shown);
    // An empty list gets one row that says so, which counts toward the rows shown.
    if (entries == 0) addRow(RowKind::empty, 0);
    for (std::size_t index = 0; index < entries; ++index) {
        addRow(shown == ListTab::running ? RowKind::running : RowKind::finished, index);
    }
    // Every entry gets its own row, and blanks only pad up to `shownRows`: one entry adds two
    // blanks, no entries give the empty row and two blanks, and five entries add none.
    const std::size_t counted = std::max<std::size_t>(entries, 1);
    for (std::size_t blank = counted; blank < static_cast<std::size_t>(shownRows); ++blank) {
        addRow(RowKind::blank, 0);
    }
    if (linkText(shown)) {
        y += spacing;
        result.link = QRectF(0, y, width, SeeAllLink::height);
        y += SeeAllLink::height;
    }
    // The list area runs from under the keys to the end of the rows or the link, and this is what
    // `paint` clips the slide to.
    result.listArea = QRectF(0, top, width, y - top);
    result.size = QSizeF(width, y);
    return result;
}

std::optional<TabBlockTarget> TabBlock::hitTest(const QRectF& frame, QPointF point) const {
    // The layout of the selected tab, in block coordinates, so the point is moved into the same
    // space.
    const Layout parts = layout(frame.width());
    const QPointF local = point - frame.topLeft();
    using Kind = TabBlockTarget::Kind;
    if (parts.runningKey.contains(local)) return TabBlockTarget{Kind::tabKey, ListTab::running, {}};
    if (parts.finishedKey.contains(local)) return TabBlockTarget{Kind::tabKey, ListTab::finished, {}};
    // Checked in order: keys, then the link, then running rows; finished, empty and blank rows
    // match nothing.
    if (parts.link && parts.link->contains(local)) return TabBlockTarget{Kind::seeAll, tab, {}};
    for (const ListRow& row : parts.rows) {
        if (row.kind == RowKind::running && row.frame.contains(local)) {
            return TabBlockTarget{Kind::runningRow, tab, display.running[row.index].id};
        }
    }
    return std::nullopt;
}

std::vector<AccessibleTarget<TabBlockTarget>> TabBlock::accessibleControls(const QRectF& frame) const {
    const Layout parts = layout(frame.width());
    const QPointF origin = frame.topLeft();
    using Kind = TabBlockTarget::Kind;
    std::vector<AccessibleTarget<TabBlockTarget>> all;
    // Each key is a checkable page tab, checked when it is the selected one.
    for (const ListTab key : allListTabs) {
        const TabKey view = tabKey(key);
        AccessibleControl control{view.accessibilityLabel(),
                                  QAccessible::PageTab,
                                  {},
                                  (key == ListTab::running ? parts.runningKey : parts.finishedKey).translated(origin)};
        control.checkable = true;
        control.checked = view.selected;
        all.push_back({control, TabBlockTarget{Kind::tabKey, key, {}}});
    }
    for (const ListRow& row : parts.rows) {
        const QRectF rowFrame = row.frame.translated(origin);
        switch (row.kind) {
            case RowKind::running: {
                const RunningRow& running = display.running[row.index];
                all.push_back(
                    {{RunningRowView{running, display.now}.lines().listLabel(), QAccessible::Button, {}, rowFrame},
                     TabBlockTarget{Kind::runningRow, tab, running.id}});
                break;
            }
            case RowKind::finished:
                all.push_back({{FinishedRowView{display.finished[row.index], display.now, calendar}.lines().listLabel(),
                                QAccessible::StaticText,
                                {},
                                rowFrame},
                               std::nullopt});
                break;
            case RowKind::empty:
                all.push_back({{emptyText(tab), QAccessible::StaticText, {}, rowFrame}, std::nullopt});
                break;
            // Blank rows are left out of the list.
            case RowKind::blank: break;
        }
    }
    if (parts.link) {
        // The layout's link area alone is not enough; the text must exist too.
        if (const auto text = linkText(tab)) {
            all.push_back({{*text, QAccessible::Link, {}, parts.link->translated(origin)},
                           TabBlockTarget{Kind::seeAll, tab, {}}});
        }
    }
    return all;
}

void TabBlock::select(ListTab picked) const {
    if (picked == tab) return;
    // Animated unless reduce motion is on.
    if (actions.onSelect) actions.onSelect(picked, !reduceMotion);
}

TabBlock TabBlock::onFace(DeviceDisplay display, double tabHeight, bool reduceMotion, ListTab tab,
                          const std::optional<TabSwitch>& running, Instant now) {
    TabBlock block(std::move(display));
    block.tab = tab;
    block.tabHeight = tabHeight;
    block.reduceMotion = reduceMotion;
    // The switch sampled at `now` becomes the transition the block draws.
    if (running) block.transition = running->at(now);
    return block;
}

void TabBlock::activateOnFace(const TabBlockTarget& target, ListTab& tab, std::optional<TabSwitch>& running,
                              Instant now) const {
    // A copy, so replacing `onSelect` leaves this block's actions untouched; the lambda holds
    // `tab` and `running` by reference, so it is used only within this call.
    TabBlock block = *this;
    block.actions.onSelect = [&tab, &running, now](ListTab picked, bool animated) {
        pickTab(tab, running, picked, animated, now);
    };
    block.activate(target);
}

void TabBlock::activate(const TabBlockTarget& target) const {
    switch (target.kind) {
        case TabBlockTarget::Kind::tabKey: return select(target.tab);
        case TabBlockTarget::Kind::runningRow:
            if (actions.onRowTap) actions.onRowTap(target.rowID);
            return;
        case TabBlockTarget::Kind::seeAll:
            // Checked again against the target's tab, so a link that is no longer shown does
            // nothing.
            if (actions.onSeeAll && linkText(target.tab)) actions.onSeeAll(target.tab);
            return;
    }
}

void TabBlock::paint(QPainter& painter, const QRectF& frame) const {
    const Layout parts = layout(frame.width());
    painter.save();
    // From here on, everything is drawn in block coordinates, matching `layout`.
    painter.translate(frame.topLeft());

    for (const ListTab key : allListTabs) {
        tabKey(key).paint(painter, key == ListTab::running ? parts.runningKey : parts.finishedKey);
    }

    painter.save();
    // The clip is there for the slide; the last row's bevel reaches a point below the area.
    painter.setClipRect(parts.listArea.adjusted(0, 0, 0, 2), Qt::IntersectClip);
    // Only a switch between different tabs slides; otherwise the selected list is drawn in place.
    if (transition && transition->from != transition->to) {
        const double width = parts.listArea.width();
        painter.save();
        painter.translate(transition->outgoingOffset() * width, 0);
        // The outgoing list uses its own layout, because its rows can differ from the selected
        // tab's.
        paintList(painter, layout(frame.width(), transition->from), transition->from);
        painter.restore();
        // This translation has no restore of its own, so it shifts the incoming list and is undone
        // by the outer restore.
        painter.translate(transition->incomingOffset() * width, 0);
    }
    paintList(painter, parts, tab);
    painter.restore();
    painter.restore();
}

void TabBlock::paintList(QPainter& painter, const Layout& parts, ListTab shown) const {
    for (const ListRow& row : parts.rows) {
        switch (row.kind) {
            case RowKind::running:
                RunningRowView{display.running[row.index], display.now}.paint(painter, row.frame);
                break;
            case RowKind::finished:
                FinishedRowView{display.finished[row.index], display.now, calendar}.paint(painter, row.frame);
                break;
            case RowKind::empty: EmptyRow{emptyText(shown)}.paint(painter, row.frame); break;
            case RowKind::blank: BlankRow{}.paint(painter, row.frame); break;
        }
    }
    if (parts.link) {
        // The link text is taken for the list being drawn, so each sliding list shows its own
        // link.
        if (const auto text = linkText(shown)) SeeAllLink{*text, {}}.paint(painter, *parts.link);
    }
}

}  // namespace quorvel
