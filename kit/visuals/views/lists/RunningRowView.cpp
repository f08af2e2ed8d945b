/*
 * Maps a RunningRow to the RowLines it is drawn with and to an outline colour. The project is the
 * title, the state chip is the trailing label coloured by state, and the elapsed time joined with
 * the row title is the detail.
 */
#include "kit/visuals/views/lists/RunningRowView.hpp"

#include "kit/engine/CopyBook.hpp"
#include "kit/engine/Durations.hpp"
#include "kit/visuals/model/Tokens.hpp"

namespace quorvel {

// A failure outranks needsYou, so a failed row is coloured broke whatever its state kind.
Color stateColor(const RunningRow& row) {
    if (row.isFailure()) return Tokens::broke;
    if (row.state.is(SessionState::Kind::needsYou)) return Tokens::acid;
    return Tokens::mascotWhite;
}

Color RunningRowView::outline() const {
    // A row that is not on screen gets the ink outline, even when it failed.
    if (!row.onScreen) return Tokens::ink;
    return row.isFailure() ? Tokens::broke : Tokens::acid;
}

RowLines RunningRowView::lines() const {
    // A row without a project shows "no terminals" as its title.
    const std::string project = row.project.value_or("no terminals");
    const std::string detail = CopyBook::joined({Durations::shortText(row.elapsed(now)), row.title});
    return RowLines{
        Chip{QStringLiteral("CC"), !row.isFailure()},
        QString::fromStdString(project),
        QString::fromStdString(CopyBook::stateChip(row.state)),
        stateColor(row),
        QString::fromStdString(detail),
    };
}

void RunningRowView::paint(QPainter& painter, const QRectF& frame) const { lines().paint(painter, frame, outline()); }

}  // namespace quorvel
