/*
 * Tests TerminalFinder, which brings forward the terminal a session runs in. Static helpers map a
 * program name to an application id, build a window script for two of those ids, and take a folder
 * name from a working directory. bringForward uses them with a WindowActivator and an
 * ApplicationLauncher, both fakes here over one shared FakeDesktop. FakeDesktop holds the windows
 * and installed entries the fakes consult, and records every activation and launch attempt and
 * what was raised or opened.
 */
#include "app/desktop/TerminalFinder.hpp"

#include <gtest/gtest.h>

#include <functional>

#include "tests/support/DesktopServiceLog.hpp"

namespace quorvel {
namespace {

using testing::DesktopServiceLog;

TEST(TerminalFinderTest, ProgramNamesMapToApplicationsWhateverTheirCase) {
    // Names match whole and ignoring case. A partial name, a leading space, an empty name or no
    // name gives no id.
    const std::vector<std::pair<std::optional<std::string>, std::optional<std::string>>> cases = {
        {"Apple_Terminal", "com.apple.Terminal"},
        {"iTerm.app", "com.googlecode.iterm2"},
        {"ITERM.APP", "com.googlecode.iterm2"},
        {"iterm.app", "com.googlecode.iterm2"},
        {"WarpTerminal", "dev.warp.Warp-Stable"},
        {"vscode", "com.microsoft.VSCode"},
        {"cursor", "com.todesktop.230313mzl4w4u92"},
        {"ghostty", "com.mitchellh.ghostty"},
        {"Hyper", "co.zeit.hyper"},
        {"kitty", "net.kovidgoyal.kitty"},
        {"Alacritty", "org.alacritty"},
        {"WezTerm", "com.github.wez.wezterm"},
        {"Tabby", "org.tabby"},
        {"gnome-terminal", "org.gnome.Terminal"},
        {"konsole", "org.kde.konsole"},
        {"xfce4-terminal", "org.xfce.terminal"},
        {"tilix", "com.gexperts.Tilix"},
        {"terminator", "terminator"},
        {"mate-terminal", "org.mate.terminal"},
        {"lxterminal", "lxterminal"},
        {"XTerm", "xterm"},
        {"tmux", std::nullopt},
        {"iterm", std::nullopt},
        {" kitty", std::nullopt},
        {"", std::nullopt},
        {std::nullopt, std::nullopt},
    };
    for (const auto& [program, bundle] : cases) {
        EXPECT_EQ(TerminalFinder::bundleIdentifier(program), bundle) << program.value_or("(none)");
    }
}

TEST(TerminalFinderTest, WindowScriptsAreExactForTerminalAndITerm) {
    // The scripts are compared exactly, whitespace included. This one raises the first window
    // whose name contains the folder name.
    EXPECT_EQ(TerminalFinder::windowScript("com.apple.Terminal", "site"),
              "tell application \"Terminal\"\n"
              "    repeat with w in windows\n"
              "        if name of w contains \"site\" then\n"
              "            set index of w to 1\n"
              "            exit repeat\n"
              "        end if\n"
              "    end repeat\n"
              "end tell");
    // For this id the search goes through each tab's current session, and selects both the tab and
    // its window.
    EXPECT_EQ(TerminalFinder::windowScript("com.googlecode.iterm2", "site"),
              "tell application \"iTerm\"\n"
              "    repeat with w in windows\n"
              "        repeat with t in tabs of w\n"
              "            if name of current session of t contains \"site\" then\n"
              "                select t\n"
              "                select w\n"
              "                exit repeat\n"
              "            end if\n"
              "        end repeat\n"
              "    end repeat\n"
              "end tell");
    // Every other id has no script, including the first id in lower case, so the id match here is
    // case-sensitive.
    for (const char* other : {"com.microsoft.VSCode", "net.kovidgoyal.kitty", "com.apple.terminal", ""}) {
        EXPECT_EQ(TerminalFinder::windowScript(other, "site"), std::nullopt) << other;
    }
}

TEST(TerminalFinderTest, WindowScriptEscapesQuotesAndBackslashesInTheFolderName) {
    // In this raw string the folder name holds literal double quotes and a single backslash.
    const auto script = TerminalFinder::windowScript("com.apple.Terminal", R"(my "app"\v2)");
    ASSERT_TRUE(script);
    // Each quote gets a backslash in front of it and the backslash is doubled, so the script's
    // string literal spells the name intact.
    EXPECT_NE(script->find(R"(contains "my \"app\"\\v2" then)"), std::string::npos) << *script;
}

TEST(TerminalFinderTest, FolderNameIsTheLastPathComponent) {
    // Trailing slashes are ignored, the root stays "/" (also for "//"), and an absent or empty
    // directory gives an empty name.
    const std::vector<std::pair<std::optional<std::string>, std::string>> cases = {
        {std::nullopt, ""},
        {"", ""},
        {"/", "/"},
        {"//", "/"},
        {"/a/b/site", "site"},
        {"/a/b/site/", "site"},
        {"site", "site"},
        {"/a/my site", "my site"},
    };
    for (const auto& [cwd, folder] : cases)
        EXPECT_EQ(TerminalFinder::folderName(cwd), folder) << cwd.value_or("(none)");
}

// The desktop as the finder sees it: windows (class, title) and installed entries.
struct FakeDesktop {
    struct Window {
        std::string windowClass;
        std::string title;
    };
    struct Activation {
        std::vector<std::string> classes;
        std::string title;
        bool operator==(const Activation&) const = default;
    };
    std::vector<Window> windows;
    std::vector<std::string> installed;
    // When set, every activation fails with this message.
    std::optional<std::string> failure;
    std::vector<Activation> activations;
    // The first window that matched both a listed class and the title text.
    std::optional<Window> activated;
    // Every id the launcher was asked to open, in order, including ids that are not installed.
    std::vector<std::string> openAttempts;
    std::optional<std::string> opened;
};

class FakeWindowActivator final : public WindowActivator {
public:
    explicit FakeWindowActivator(FakeDesktop& desktop) : desktop_(desktop) {}
    Expected<bool, DesktopError> activate(const std::vector<std::string>& classes,
                                          std::string_view titleContains) override {
        // The request is recorded before any failure, so the tests can see what was asked even
        // when the lookup fails.
        desktop_.activations.push_back({classes, std::string(titleContains)});
        if (desktop_.failure) return unexpected(DesktopError{*desktop_.failure});
        for (const auto& window : desktop_.windows) {
            if (std::find(classes.begin(), classes.end(), window.windowClass) == classes.end()) continue;
            // An empty title text is found in every title, so an empty text matches any window of
            // the class.
            if (window.title.find(titleContains) == std::string::npos) continue;
            desktop_.activated = window;
            return true;
        }
        // No matching window is reported as false, not as an error.
        return false;
    }

private:
    FakeDesktop& desktop_;
};

class FakeLauncher final : public ApplicationLauncher {
public:
    explicit FakeLauncher(FakeDesktop& desktop) : desktop_(desktop) {}
    // Only ids listed in installed open, but every attempt is recorded.
    bool open(std::string_view id) override {
        desktop_.openAttempts.emplace_back(id);
        if (std::find(desktop_.installed.begin(), desktop_.installed.end(), id) == desktop_.installed.end())
            return false;
        desktop_.opened = std::string(id);
        return true;
    }

private:
    FakeDesktop& desktop_;
};

class TerminalFinderBringForwardTest : public ::testing::Test {
protected:
    void bringForward(const std::optional<std::string>& program, const std::optional<std::string>& cwd) {
        // Each call builds a new finder over the shared desktop, so anything carried between calls
        // lives only in desktop.
        TerminalFinder finder(std::make_unique<FakeWindowActivator>(desktop), std::make_unique<FakeLauncher>(desktop));
        finder.bringForward(program, cwd);
    }

    DesktopServiceLog log;
    FakeDesktop desktop;
};

TEST_F(TerminalFinderBringForwardTest, RaisesTheWindowThatNamesTheFolder) {
    desktop.windows = {{"kitty", "~/other"}, {"kitty", "u@h: ~/code/site"}};
    bringForward("kitty", "/home/u/code/site");
    ASSERT_TRUE(desktop.activated);
    EXPECT_EQ(desktop.activated->title, "u@h: ~/code/site");
    // One activation was enough: it asked for the class with the folder name as the title text.
    EXPECT_EQ(desktop.activations, (std::vector<FakeDesktop::Activation>{{{"kitty"}, "site"}}));
    EXPECT_TRUE(desktop.openAttempts.empty());
    EXPECT_TRUE(log.lines("Terminal").empty());
}

TEST_F(TerminalFinderBringForwardTest, WithoutAMatchingTitleAnyWindowOfTheTerminalComesForward) {
    desktop.windows = {{"alacritty", "htop"}};
    // The program name is capitalized while the window class is lower-case, yet the window is
    // still found.
    bringForward("Alacritty", "/home/u/site");
    ASSERT_TRUE(desktop.activated);
    EXPECT_EQ(desktop.activated->title, "htop");
    // The folder name matched no title, so a second activation followed and raised the only window
    // of the class.
    EXPECT_EQ(desktop.activations.size(), 2u);
    EXPECT_TRUE(desktop.openAttempts.empty());
}

TEST_F(TerminalFinderBringForwardTest, WithoutAFolderNoTitleIsSearchedAndTheRootStillWorks) {
    desktop.windows = {{"kitty", "anything"}};
    bringForward("kitty", std::nullopt);
    // With no working directory there is one activation, and its empty title text matches any
    // window.
    EXPECT_EQ(desktop.activations, (std::vector<FakeDesktop::Activation>{{{"kitty"}, ""}}));
    ASSERT_TRUE(desktop.activated);

    desktop.activations.clear();
    bringForward("kitty", "/");
    // The root's folder name is "/", and that is searched for as the title text.
    EXPECT_EQ(desktop.activations.front().title, "/");
}

TEST_F(TerminalFinderBringForwardTest, ATerminalThatIsNotRunningIsStartedFromTheFirstInstalledEntry) {
    desktop.installed = {"code_code.desktop"};
    bringForward("vscode", "/home/u/site");
    // No window matches, so installed entries are tried in order until one opens: the first id is
    // missing, the second opens.
    EXPECT_EQ(desktop.openAttempts, (std::vector<std::string>{"code.desktop", "code_code.desktop"}));
    EXPECT_EQ(desktop.opened, "code_code.desktop");
    EXPECT_TRUE(log.lines("Terminal").empty());
}

TEST_F(TerminalFinderBringForwardTest, LinuxTerminalsNamedByTheirOwnVariablesAreRaisedOrStarted) {
    // GNOME Terminal's windows belong to its server process and are classed after it.
    desktop.windows = {{"gnome-terminal-server", "u@h: ~/code/site"}};
    bringForward("gnome-terminal", "/home/u/code/site");
    ASSERT_TRUE(desktop.activated);
    EXPECT_EQ(desktop.activated->title, "u@h: ~/code/site");

    for (const char* program :
         {"konsole", "xfce4-terminal", "tilix", "terminator", "mate-terminal", "lxterminal", "xterm"}) {
        // The desktop is reset between programs, so one program's window can't satisfy the next.
        desktop = {};
        desktop.windows = {{program, "site : bash"}};
        bringForward(program, "/home/u/site");
        EXPECT_TRUE(desktop.activated) << program;
    }

    desktop = {};
    // With no window present, the installed entry is opened.
    desktop.installed = {"org.xfce.terminal.desktop"};
    bringForward("xfce4-terminal", "/home/u/site");
    EXPECT_EQ(desktop.opened, "org.xfce.terminal.desktop");
    EXPECT_TRUE(log.lines("Terminal").empty());
}

TEST_F(TerminalFinderBringForwardTest, ATerminalNeitherRunningNorInstalledIsLeftSilently) {
    // Nothing is running and nothing is installed, so nothing opens and nothing is logged.
    bringForward("ghostty", "/home/u/site");
    EXPECT_EQ(desktop.opened, std::nullopt);
    EXPECT_TRUE(log.lines("Terminal").empty());
}

TEST_F(TerminalFinderBringForwardTest, UnknownTerminalsAreLoggedAndLeftAlone) {
    bringForward("tmux", "/home/u/site");
    bringForward(std::nullopt, "/home/u/site");
    EXPECT_TRUE(desktop.activations.empty());
    EXPECT_TRUE(desktop.openAttempts.empty());
    // A missing program is logged as nil.
    EXPECT_EQ(log.lines("Terminal"), (std::vector<std::string>{
                                         "info Unknown terminal tmux; nothing to bring forward",
                                         "info Unknown terminal nil; nothing to bring forward",
                                     }));
}

TEST_F(TerminalFinderBringForwardTest, MacOnlyTerminalsDoNothing) {
    bringForward("Apple_Terminal", "/Users/u/site");
    bringForward("iTerm.app", "/Users/u/site");
    // These two ids make no activation and no launch attempt here, and they log nothing.
    EXPECT_TRUE(desktop.activations.empty());
    EXPECT_TRUE(desktop.openAttempts.empty());
    EXPECT_TRUE(log.lines("Terminal").empty());
}

TEST_F(TerminalFinderBringForwardTest, WindowsThatCantBeLookedAtAreLoggedAndNothingIsStarted) {
    // A failed window lookup is logged and stops bringForward before the launcher, so even an
    // installed entry stays unopened.
    desktop.failure = "no X11 display to look for windows on";
    desktop.installed = {"kitty.desktop"};
    bringForward("kitty", "/home/u/site");
    EXPECT_TRUE(desktop.openAttempts.empty());
    EXPECT_EQ(log.lines("Terminal"),
              (std::vector<std::string>{"info Window match skipped: no X11 display to look for windows on"}));
}

}  // namespace
}  // namespace quorvel
