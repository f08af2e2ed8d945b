/*
 * Finds the agent program and asks it its version under a time limit, turning each outcome into an
 * Answer and a log line. findAgent tries the absolute entries of the search path in order, then
 * two fixed places under the home folder. ask builds on findAgent and moves the answer from
 * noAgent to noVersion to version as each step succeeds. describe reads only the fields that the
 * answer's kind promises.
 */
#include "app/install/AgentVersionProbe.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <utility>

#include "platform/files/Files.hpp"
#include "platform/processes/ChildProcess.hpp"

namespace quorvel {
namespace {

constexpr std::string_view agentProgram = "claude";

/// An executable regular file (a link to one counts).
bool isProgram(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

}  // namespace

AgentVersionProbe::AgentVersionProbe(std::string home, std::optional<std::string> searchPath,
                                     std::chrono::milliseconds timeout)
    : home_(std::move(home)), searchPath_(std::move(searchPath)), timeout_(timeout) {}

std::optional<std::string> AgentVersionProbe::processSearchPath() {
    const char* value = std::getenv("PATH");
    if (value == nullptr) return std::nullopt;
    return std::string(value);
}

std::optional<std::string> AgentVersionProbe::findAgent() const {
    if (searchPath_) {
        std::size_t start = 0;
        // The `<=` lets the entry after the last colon be visited: for "/a:/b" (size 5) the
        // entries are "/a" (end 2), then "/b" (start 3, end 5), and start 6 ends the loop.
        while (start <= searchPath_->size()) {
            std::size_t end = searchPath_->find(':', start);
            if (end == std::string::npos) end = searchPath_->size();
            const std::string folder = searchPath_->substr(start, end - start);
            // An empty entry, or a relative one, would name a folder that depends on where the
            // app happened to start: never the user's agent.
            if (!folder.empty() && folder.front() == '/') {
                const std::string candidate = files::joinPath(folder, agentProgram);
                if (isProgram(candidate)) return candidate;
            }
            start = end + 1;
        }
    }
    // These are tried only when no search path entry holds the agent, and in this order.
    for (const char* relative : {".local/bin/claude", ".claude/local/claude"}) {
        const std::string candidate = files::joinPath(home_, relative);
        if (isProgram(candidate)) return candidate;
    }
    return std::nullopt;
}

AgentVersionProbe::Answer AgentVersionProbe::ask() const {
    Answer answer;
    answer.agent = findAgent();
    if (!answer.agent) return answer;
    // Once a program is found, every early return below reports it as noVersion with a detail.
    answer.kind = Answer::Kind::noVersion;
    auto ran = runChildProcessForOutput(*answer.agent, {"--version"}, timeout_);
    if (!ran) {
        // A timeout gets its own wording; any other failure to run passes on the runner's message.
        answer.detail = ran.error().code == ETIMEDOUT ? "gave no answer in time" : ran.error().message;
        return answer;
    }
    if (ran->exitStatus != 0) {
        answer.detail = "ended with status " + std::to_string(ran->exitStatus);
        return answer;
    }
    answer.version = AgentVersion::parse(ran->output);
    if (!answer.version) {
        answer.detail = "named no version";
        return answer;
    }
    answer.kind = Answer::Kind::version;
    return answer;
}

std::string AgentVersionProbe::describe(const Answer& answer) {
    switch (answer.kind) {
        case Answer::Kind::noAgent: return "No agent found";
        // ask sets version whenever it sets this kind, so the dereference holds for answers built
        // by ask.
        case Answer::Kind::version: return "Agent " + answer.agent.value_or("") + " " + answer.version->text();
        case Answer::Kind::noVersion: return "Agent " + answer.agent.value_or("") + " " + answer.detail;
    }
    // Reached only for a value outside the three kinds.
    return {};
}

}  // namespace quorvel
