/*
 * Lays out, paints and hit-tests the finished runs as 54-point rows. A row is followed by a log
 * panel when `logFor` gives a log for its index. `layout()` is the single source of positions:
 * `height()`, `hitTest()` and `paint()` each rebuild it from the frame's width. Taps go through
 * `isTappable()`, so `hitTest()` and `activate()` agree on which rows respond.
 */
#include "kit/visuals/views/lists/FinishedListView.hpp"

#include <QPainter>

#include "kit/visuals/views/device/TabBlock.hpp"
#include "kit/visuals/views/lists/FinishedRowView.hpp"
#include "kit/visuals/views/lists/LogPanel.hpp"
#include "kit/visuals/views/lists/RowFrame.hpp"
#include "kit/visuals/views/lists/RowStack.hpp"

namespace quorvel {
namespace {

std::optional<std::string> logAt(const FinishedListView& list, std::size_t index) {
    // With no `logFor` set, no run gets a log panel.
    return list.logFor ? list.logFor(index) : std::nullopt;
}

}  // namespace

std::vector<FinishedListView::Entry> FinishedListView::layout(double width) const {
    std::vector<Entry> entries;
    if (runs.empty()) {
        // An empty list still has one row-high entry with no index; `paint()` fills it with the
        // empty-list text.
        entries.push_back(Entry{std::nullopt, QRectF(0, 0, width, RowFrame::height), std::nullopt});
        return entries;
    }
    double y = 0;
    for (std::size_t index = 0; index < runs.size(); ++index) {
        // With no logs, row i starts at i * (54 + spacing).
        if (index > 0) y += spacing;
        Entry entry{index, QRectF(0, y, width, RowFrame::height), std::nullopt};
        y += RowFrame::height;
        if (const auto log = logAt(*this, index)) {
            // The panel's height does not depend on scrolling, so scroll 0 is enough to measure
            // it. The height is capped by `LogPanel::height`.
            const double panelHeight = LogPanel{QString::fromStdString(*log), 0}.height(width);
            y += spacing;
            entry.log = QRectF(0, y, width, panelHeight);
            y += panelHeight;
        }
        entries.push_back(entry);
    }
    return entries;
}

double FinishedListView::height(double width) const {
    const auto entries = layout(width);
    // `layout()` always returns at least one entry, so an empty list is 54 points tall.
    const Entry& last = entries.back();
    return last.log ? last.log->bottom() : last.row.bottom();
}

bool FinishedListView::isTappable(std::size_t index) const {
    // A row responds only when there is a tap handler, the index is in range and the run itself
    // carries a log.
    return onRowTap && index < runs.size() && runs[index].log.has_value();
}

std::optional<FinishedListView::Hit> FinishedListView::hitTest(const QRectF& frame, QPointF point) const {
    const QPointF local = point - frame.topLeft();
    for (const Entry& entry : layout(frame.width())) {
        if (!entry.index) continue;
        // A point on a log panel hits that run even when its row is not tappable; the flag marks a
        // hit on the panel. The empty-list entry never hits.
        if (entry.log && entry.log->contains(local)) return Hit{*entry.index, true};
        if (entry.row.contains(local) && isTappable(*entry.index)) return Hit{*entry.index, false};
    }
    return std::nullopt;
}

void FinishedListView::activate(std::size_t index) const {
    if (isTappable(index)) onRowTap(index);
}

void FinishedListView::paint(QPainter& painter, const QRectF& frame) const {
    painter.save();
    painter.translate(frame.topLeft());
    for (const Entry& entry : layout(frame.width())) {
        if (!entry.index) {
            EmptyRow{QString::fromUtf8(TabBlock::emptyFinishedText)}.paint(painter, entry.row);
            continue;
        }
        if (isInsideClip(painter, entry.row)) {
            FinishedRowView{runs[*entry.index], now, calendar}.paint(painter, entry.row);
        }
        if (entry.log && isInsideClip(painter, *entry.log)) {
            // Without `logScrollFor` the panel rests at its top; `LogPanel` clamps whatever offset
            // it is given.
            const double scroll = logScrollFor ? logScrollFor(*entry.index) : 0;
            LogPanel{QString::fromStdString(logAt(*this, *entry.index).value_or("")), scroll}.paint(painter,
                                                                                                    *entry.log);
        }
    }
    painter.restore();
}

}  // namespace quorvel
