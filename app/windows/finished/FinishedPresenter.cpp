/*
 * Holds a snapshot of the finished runs with the time it was taken, and which run's log is open,
 * if any. A change in the source replaces the snapshot and carries the open log over to the same
 * run in the new list. Each change to what the window shows emits changed.
 */
#include "app/windows/finished/FinishedPresenter.hpp"

#include <algorithm>

#include "app/stores/FinishedStore.hpp"

namespace quorvel {

FinishedPresenter::FinishedPresenter(FinishedSource& source, std::shared_ptr<const Clock> clock, QObject* parent)
    : QObject(parent), source_(source), clock_(std::move(clock)), runs_(source.finished()), now_(clock_->now()) {
    connect(&source_, &FinishedSource::changed, this, &FinishedPresenter::sourceChanged);
}

std::string FinishedPresenter::caption() const {
    return std::to_string(runs_.size()) + " entries, last " + std::to_string(FinishedStore::keptRuns) + " kept";
}

std::optional<std::string> FinishedPresenter::logFor(std::size_t index) const {
    // Text comes back only for the open run, so closed rows never get log text.
    if (openLog_ != index || index >= runs_.size()) return std::nullopt;
    return runs_[index].log;
}

void FinishedPresenter::windowShown() {
    now_ = clock_->now();
    emit changed();
}

void FinishedPresenter::toggleLog(std::size_t index) {
    if (index >= runs_.size()) return;
    // Tapping the open row closes it; tapping another row moves the single open log there.
    openLog_ = openLog_ == index ? std::nullopt : std::optional<std::size_t>(index);
    emit changed();
}

void FinishedPresenter::clear() { source_.clearFinished(); }

std::optional<std::size_t> FinishedPresenter::follow(const std::vector<FinishedRun>& before, std::size_t open,
                                                     const std::vector<FinishedRun>& after) {
    // Example: before [A,B,C] with B open (1), after [X,A,B]. Shift 0 fails, shift 1 overlaps
    // [A,B], which match, and 1 < 2 gives 2. With after [X,Y,A], the first match is at shift 2 and
    // covers only A, so B counts as cut off.
    if (open >= before.size()) return std::nullopt;
    // The list grows at the top and is cut at the end: find the smallest shift by which
    // `after` carries on with what `before` held, as far as both go.
    for (std::size_t shift = 0; shift < after.size(); ++shift) {
        const std::size_t overlap = std::min(before.size(), after.size() - shift);
        if (overlap == 0) break;
        if (!std::equal(before.begin(), before.begin() + static_cast<std::ptrdiff_t>(overlap),
                        after.begin() + static_cast<std::ptrdiff_t>(shift))) {
            continue;
        }
        if (open < overlap) return open + shift;
        return std::nullopt;  // cut off at the end
    }
    // When no shift fits, the open run is looked up by value in the new list, and the first equal
    // run wins.
    const auto same = std::find(after.begin(), after.end(), before[open]);
    if (same == after.end()) return std::nullopt;
    return static_cast<std::size_t>(same - after.begin());
}

void FinishedPresenter::sourceChanged() {
    // An unchanged list emits nothing and keeps the earlier time.
    if (source_.finished() == runs_) return;
    std::vector<FinishedRun> after = source_.finished();
    if (openLog_) openLog_ = follow(runs_, *openLog_, after);
    runs_ = std::move(after);
    now_ = clock_->now();
    emit changed();
}

}  // namespace quorvel
