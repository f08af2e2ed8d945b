/*
 * Reads argv before the GUI starts and decides whether to print usage, print the version, refuse
 * an unknown option, or start normally. Arguments are scanned in order, and the words that are
 * values of the app's own options or of Qt's are skipped by count. Words without a leading dash
 * are passed over, and "--" ends the scan. Also holds the usage, version and unknown-option texts.
 */
#include "app/instance/CommandLine.hpp"

#include <array>

#include "generated/AppVersion.hpp"

namespace quorvel {
namespace {

struct Option {
    std::string_view name;
    /// Words that follow it; the render-sounds volume is optional and taken only when it is
    /// no option itself.
    int values;
    bool lastValueOptional = false;
};

// The value counts match the usage text: --render takes TARGET and FILE, and --render-sounds takes
// FOLDER and an optional VOLUME.
constexpr std::array<Option, 7> ourOptions{{
    {"--settings", 0},
    {"--finished", 0},
    {"--hooks-on", 0},
    {"--hooks-off", 0},
    {"--background", 0},
    {"--render", 2},
    {"--render-sounds", 2, true},
}};

// What QGuiApplication and QApplication take themselves, with one dash or two, and the
// ones with a value also as "-option=value".
constexpr std::array<Option, 17> qtOptions{{
    {"platform", 1},
    {"platformpluginpath", 1},
    {"platformtheme", 1},
    {"plugin", 1},
    {"qwindowgeometry", 1},
    {"qwindowicon", 1},
    {"qwindowtitle", 1},
    {"display", 1},
    {"geometry", 1},
    {"title", 1},
    {"session", 1},
    {"style", 1},
    {"stylesheet", 1},
    {"reverse", 0},
    {"widgetcount", 0},
    {"nograb", 0},
    {"dograb", 0},
}};

// For "-style=fusion" it strips the dash, splits at "=" and matches "style", which takes a value.
// "--reverse=1" finds nothing, because an "=" form matches only options that take a value.
const Option* qtOption(std::string_view argument) {
    // The caller has already checked that the argument has at least two bytes, so argument[1]
    // exists.
    argument.remove_prefix(argument.size() > 1 && argument[1] == '-' ? 2 : 1);
    const std::size_t equals = argument.find('=');
    const bool withValue = equals != std::string_view::npos;
    if (withValue) argument = argument.substr(0, equals);
    for (const Option& option : qtOptions) {
        if (option.name == argument && (!withValue || option.values == 1)) return &option;
    }
    return nullptr;
}

}  // namespace

CommandLine CommandLine::parse(int argc, const char* const* argv) {
    CommandLine line;
    // Index 0 is the program name. A null entry also ends the scan.
    for (int index = 1; index < argc && argv[index] != nullptr; ++index) {
        const std::string_view argument(argv[index]);
        if (argument == "--") break;
        if (argument.size() < 2 || argument.front() != '-') continue;
        // Options are handled in order, so an unknown option before --help refuses rather than
        // printing usage.
        if (argument == "--help" || argument == "-h") return CommandLine{Action::printUsage, {}};
        if (argument == "--version") return CommandLine{Action::printVersion, {}};
        int skipped = -1;
        for (const Option& option : ourOptions) {
            if (argument != option.name) continue;
            skipped = option.values;
            // For "--render-sounds out --loud", the word two places on starts with '-', so only
            // "out" is skipped and "--loud" is checked as an option of its own. When no word
            // follows at all, the count stays 2 and the loop simply ends.
            if (option.lastValueOptional && index + skipped < argc && argv[index + skipped] != nullptr &&
                argv[index + skipped][0] == '-') {
                --skipped;
            }
        }
        if (skipped < 0) {
            const Option* qt = qtOption(argument);
            if (!qt) return CommandLine{Action::refuse, std::string(argument)};
            // "-style=fusion" carries its own value, so nothing is skipped; "-style fusion" skips
            // one word.
            skipped = argument.find('=') == std::string_view::npos ? qt->values : 0;
        }
        // This may step past argc, and the loop condition then stops the scan.
        index += skipped;
    }
    return line;
}

std::string CommandLine::usage() {
    return "Usage: quorvel [--settings | --finished | --hooks-on | --hooks-off | --background]\n"
           "       quorvel --render TARGET FILE.png\n"
           "       quorvel --render-sounds FOLDER [VOLUME]\n"
           "       quorvel --help | --version\n"
           "\n"
           "Starts Quorvel, or brings the running copy's device window back.\n"
           "\n"
           "Options:\n"
           "  --settings              show the settings window\n"
           "  --finished              show the list of finished runs\n"
           "  --hooks-on              turn the agent's hooks on in ~/.claude/settings.json\n"
           "  --hooks-off             turn the agent's hooks off\n"
           "  --background            start without bringing anything to the front\n"
           "  --render TARGET FILE    draw one view with sample data into a PNG file and exit\n"
           "  --render-sounds FOLDER [VOLUME]\n"
           "                          write the five alert sounds into FOLDER and exit\n"
           "  -h, --help              show this help and exit\n"
           "  --version               show the version and exit\n";
}

std::string CommandLine::versionLine() { return std::string("quorvel ") + Quorvel::appVersion + "\n"; }

std::string CommandLine::unknownOptionLine(std::string_view option) {
    return "quorvel: unknown option '" + std::string(option) + "'\n";
}

}  // namespace quorvel
