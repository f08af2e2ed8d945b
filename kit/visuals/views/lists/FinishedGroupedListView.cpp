/*
 * Lays out and paints finished runs as day sections, each a dymo heading over a stack of rows. The
 * constructor groups the runs once, so later changes to the runs need a new view. `layout()` turns
 * the groups into rectangles starting at y 0 in list-local coordinates. `height()` and `paint()`
 * both rebuild that layout from the same width, so measuring and drawing agree.
 */
#include "kit/visuals/views/lists/FinishedGroupedListView.hpp"

#include <QPainter>

#include "kit/visuals/views/drawing/DymoLabel.hpp"
#include "kit/visuals/views/lists/FinishedRowView.hpp"
#include "kit/visuals/views/lists/RowFrame.hpp"
#include "kit/visuals/views/lists/RowStack.hpp"

namespace quorvel {
namespace {

// Built anew for both layout and paint; its layout size sets the heading rectangle, so the two
// must stay the same.
DymoLabel heading(const FinishedRun::DayGroup& group) {
    return DymoLabel{group.label, DymoLabel::Tape::ink, FinishedGroupedListView::headingSize, 0.0};
}

}  // namespace

FinishedGroupedListView::FinishedGroupedListView(const std::vector<FinishedRun>& runs, Instant now, Calendar calendar)
    : groups(FinishedRun::groupedByDay(runs, now, calendar)), now(now), calendar(std::move(calendar)) {}

std::vector<FinishedGroupedListView::Section> FinishedGroupedListView::layout(double width) const {
    std::vector<Section> sections;
    double y = 0;
    for (const auto& group : groups) {
        // The 16-point gap goes only between sections, never above the first one.
        if (!sections.empty()) y += sectionSpacing;
        Section section;
        section.heading = QRectF(QPointF(0, y), heading(group).layoutSize());
        y = section.heading.bottom() + spacing;
        // Example: with a 14-point heading at y 0, the rows start at y 20. The next section then
        // starts 16 points below the last row's bottom.
        section.rows = stackedRowFrames(group.runs.size(), width, spacing, y);
        if (!section.rows.empty()) y = section.rows.back().bottom();
        else y = section.heading.bottom();
        sections.push_back(std::move(section));
    }
    return sections;
}

double FinishedGroupedListView::height(double width) const {
    const auto sections = layout(width);
    // With no groups there is nothing to draw, so the height is 0.
    if (sections.empty()) return 0;
    const Section& last = sections.back();
    return last.rows.empty() ? last.heading.bottom() : last.rows.back().bottom();
}

void FinishedGroupedListView::paint(QPainter& painter, const QRectF& frame) const {
    const auto sections = layout(frame.width());
    painter.save();
    // Layout rectangles are local, so the painter is moved to the frame's corner; the restore
    // below undoes this.
    painter.translate(frame.topLeft());
    for (std::size_t group = 0; group < sections.size(); ++group) {
        const Section& section = sections[group];
        // Sections and groups share an index because `layout()` pushes one section per group, in
        // order. Anything outside the clip is skipped.
        if (isInsideClip(painter, section.heading)) heading(groups[group]).paint(painter, section.heading);
        for (std::size_t row = 0; row < section.rows.size(); ++row) {
            if (!isInsideClip(painter, section.rows[row])) continue;
            FinishedRowView{groups[group].runs[row], now, calendar}.paint(painter, section.rows[row]);
        }
    }
    painter.restore();
}

}  // namespace quorvel
