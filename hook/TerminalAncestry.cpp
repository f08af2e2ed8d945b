#include "hook/TerminalAncestry.hpp"

#include <array>
#include <string_view>

#include "platform/processes/ProcessStatus.hpp"

namespace quorvel {
namespace {

struct AncestorName {
    /// The command name as the kernel keeps it: at most 15 bytes, so cut short.
    std::string_view command;
    /// The terminal's program name; empty for a program that stands between the agent and
    /// any terminal window.
    std::string_view terminal;
};

constexpr std::array<AncestorName, 21> ancestorNames{{
    {"xfce4-terminal", "xfce4-terminal"},
    {"gnome-terminal-", "gnome-terminal"},  // gnome-terminal-server
    {"konsole", "konsole"},
    {"tilix", "tilix"},
    {"terminator", "terminator"},
    {"mate-terminal", "mate-terminal"},
    {"lxterminal", "lxterminal"},
    {"xterm", "xterm"},
    {"kitty", "kitty"},
    {"alacritty", "alacritty"},
    {"wezterm-gui", "wezterm"},
    {"ghostty", "ghostty"},
    // The agent's shell belongs to a multiplexer's server or a remote login, not to the
    // terminal that may lie above it.
    {"tmux: server", {}},
    {"tmux", {}},
    {"screen", {}},
    {"SCREEN", {}},
    {"zellij", {}},
    {"sshd", {}},
    {"dropbear", {}},
    {"mosh-server", {}},
    {"systemd", {}},
}};

}  // namespace

std::optional<std::string> terminalOfAncestry(pid_t process, const std::string& procFolder) {
    for (int step = 0; step < terminalAncestryStepLimit && process > 1; ++step) {
        const std::optional<ProcessStatus> status = readProcessStatus(process, procFolder);
        if (!status) return std::nullopt;
        for (const AncestorName& name : ancestorNames) {
            if (status->command != name.command) continue;
            if (name.terminal.empty()) return std::nullopt;
            return std::string(name.terminal);
        }
        process = status->parent;
    }
    return std::nullopt;
}

}  // namespace quorvel
