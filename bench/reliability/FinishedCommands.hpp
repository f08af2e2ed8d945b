#pragma once
// The failed shell commands the reliability benchmarks post and spool, and how the app's
// finished list tells which of them it handled, in which order. Any thread.
#include <string>
#include <vector>

namespace quorvel::bench {

/// A failed shell command: every one is a finished run, saved as it is handled, so the app
/// falls behind a fast poster and handling order shows in the titles.
std::string failedCommand(int index, double receivedAt);

/// The command numbers of the finished list, newest first.
std::vector<int> finishedCommands(const std::string& appSupport);

/// Of commands 0 to `events` - 1, handled once each in order, the list keeps the newest fifty:
/// how many of those it lacks or holds out of order.
int lostOrOutOfOrder(const std::vector<int>& kept, int events);

/// `files` failed commands in the spool folder of `home`, a millisecond apart; the folder.
std::string fillSpool(const std::string& home, int files);

/// Starts the app again over `home` and waits until its spool folder is empty.
void restartAndDrain(const std::string& program, const std::string& home, const std::string& runtime);

}  // namespace quorvel::bench
