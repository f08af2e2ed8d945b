#pragma once
// Stand-ins for the user's agent program: shell scripts named "claude" that answer
// "--version" as a given agent would, for the tests of what the app registers for it.
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace quorvel::testing {

/// What the agent's script does when asked its version.
inline std::string agentAnswering(const std::string& version) { return "echo '" + version + " (Claude Code)'"; }

/// Writes an executable script `path` running `body` for "--version" (and ending 1 for
/// anything else), making its folder; gives `path`.
inline std::string writeStandInAgent(const std::string& path, const std::string& body) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    {
        std::ofstream script(path, std::ios::binary | std::ios::trunc);
        script << "#!/bin/sh\nif [ \"$1\" = --version ]; then\n" << body << "\nexit $?\nfi\nexit 1\n";
    }
    ::chmod(path.c_str(), 0755);
    return path;
}

}  // namespace quorvel::testing
