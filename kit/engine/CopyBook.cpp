/*
 * Turns a session's state into the texts the user sees: a two-line headline, a short chip, a
 * detail line and a row's title and detail. The detail and row texts are built from optional parts
 * passed to `joined`, which drops absent or empty parts, so a missing project, title or exit code
 * leaves no stray separator. Elapsed time comes from the run's start and the caller's `now`, so a
 * running state's text changes as `now` moves.
 */
#include "kit/engine/CopyBook.hpp"

#include "kit/engine/Durations.hpp"

namespace quorvel::CopyBook {
namespace {

// The same running state gives new text at each call with a later `now`; the formatting itself is
// left to Durations::shortText.
std::string elapsedSince(const Run& run, Instant now) { return Durations::shortText(now.secondsSince(run.startedAt)); }

std::optional<std::string> exitText(const std::optional<std::int64_t>& exitCode) {
    if (!exitCode) return std::nullopt;
    // An exit code of 127 gives "exit 127"; no exit code gives an absent part, which `joined`
    // leaves out.
    return "exit " + std::to_string(*exitCode);
}

std::optional<std::string> durationText(const std::optional<double>& duration) {
    if (!duration) return std::nullopt;
    return Durations::shortText(*duration);
}

}  // namespace

Headline headline(const SessionState& state) {
    switch (state.kind()) {
        case SessionState::Kind::idle: return {"ALL QUIET.", "NO BABYSITTING."};
        case SessionState::Kind::running: return {"GRINDING.", "GO MAKE A TEA."};
        case SessionState::Kind::longRun: return {"STILL", "GRINDING."};
        case SessionState::Kind::done: return {"DONE.", "GO LOOK."};
        case SessionState::Kind::needsYou: return {"OI.", "NEEDS YOU."};
        case SessionState::Kind::broke: return {"IT BROKE.", "GO FIX."};
        case SessionState::Kind::crashed: return {"CRASHED.", "NOT YOUR FAULT."};
    }
    // Reached only when the kind holds a value outside the listed enumerators; it gives idle's
    // headline.
    return {"ALL QUIET.", "NO BABYSITTING."};
}

std::string stateChip(const SessionState& state) {
    switch (state.kind()) {
        case SessionState::Kind::idle: return "";
        case SessionState::Kind::running:
        case SessionState::Kind::longRun: return "GRINDING";
        case SessionState::Kind::done: return "DONE";
        case SessionState::Kind::needsYou: return "NEEDS YOU";
        case SessionState::Kind::broke: return "IT BROKE";
        case SessionState::Kind::crashed: return "CRASHED";
    }
    return "";
}

// The project always leads. For example, Broke with project "api", command "make" and exit code 2
// gives "api · make · exit 2". Idle gives absent here, while a state whose parts are all empty
// gives "" rather than absent.
std::optional<std::string> detail(const SessionState& state, Instant now, const std::optional<std::string>& project) {
    if (const auto* running = state.as<SessionState::Running>()) {
        return joined({project, running->run.title, elapsedSince(running->run, now)});
    }
    if (const auto* longRun = state.as<SessionState::LongRun>()) {
        return joined({project, elapsedSince(longRun->run, now) + " and counting"});
    }
    if (const auto* done = state.as<SessionState::Done>()) {
        return joined({project, done->title, durationText(done->duration), done->note});
    }
    if (const auto* needsYou = state.as<SessionState::NeedsYou>()) {
        return joined({project, needsYou->message});
    }
    if (const auto* broke = state.as<SessionState::Broke>()) {
        return joined({project, broke->command, exitText(broke->exitCode)});
    }
    if (const auto* crashed = state.as<SessionState::Crashed>()) {
        return joined({project, crashed->reason});
    }
    return std::nullopt;
}

RowText rowText(const SessionState& state, Instant now) {
    if (const auto* running = state.as<SessionState::Running>()) {
        return {running->run.title, elapsedSince(running->run, now)};
    }
    if (const auto* longRun = state.as<SessionState::LongRun>()) {
        // Unlike `detail`, a row leaves the project out; a Done state without a title gets an
        // empty title.
        return {longRun->run.title, elapsedSince(longRun->run, now) + " and counting"};
    }
    if (const auto* done = state.as<SessionState::Done>()) {
        return {done->title.value_or(""), joined({durationText(done->duration), done->note})};
    }
    if (const auto* needsYou = state.as<SessionState::NeedsYou>()) return {needsYou->message, std::nullopt};
    if (const auto* broke = state.as<SessionState::Broke>()) return {broke->command, exitText(broke->exitCode)};
    if (const auto* crashed = state.as<SessionState::Crashed>()) return {crashed->reason, std::nullopt};
    return {"", std::nullopt};
}

// Several error types share one reason (two give "Logged out", two "Account problem"); an absent
// or unrecognised type gives crashFallback.
std::string crashReason(const std::optional<std::string>& errorType) {
    if (!errorType) return std::string(crashFallback);
    const std::string& type = *errorType;
    if (type == "rate_limit") return "Rate limited";
    if (type == "overloaded") return "Claude is overloaded";
    if (type == "authentication_failed" || type == "oauth_org_not_allowed") return "Logged out";
    if (type == "billing_error" || type == "account_on_hold") return "Account problem";
    if (type == "server_error") return "Server error";
    if (type == "max_output_tokens") return "Reply too long";
    return std::string(crashFallback);
}

std::string watching(std::int64_t count) {
    // Only a count of exactly 1 is singular, so 0 gives "watching 0 terminals".
    return "watching " + std::to_string(count) + " terminal" + (count == 1 ? "" : "s");
}

std::string moreSessions(std::size_t count) { return "AND " + std::to_string(count) + " MORE."; }

// The separator goes only between kept parts. For example, {absent, "a", "", "b"} gives "a · b".
std::string joined(const std::vector<std::optional<std::string>>& parts) {
    std::string result;
    for (const auto& part : parts) {
        if (!part || part->empty()) continue;
        if (!result.empty()) result += separator;
        result += *part;
    }
    return result;
}

}  // namespace quorvel::CopyBook
