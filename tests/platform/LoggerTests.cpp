/*
 * Tests the logger's file sink, which is turned on by the QUORVEL_LOG_FILE environment variable.
 * Each line holds the level, the subsystem, the category in brackets and then the message. Long
 * messages arrive whole, and a line break inside a message is escaped. Several processes appending
 * to one file never split each other's lines. Level names are checked on their own.
 */
#include "platform/logging/Logger.hpp"

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <cstdlib>

#include <gtest/gtest.h>

#include "platform/files/Files.hpp"
#include "platform/text/UnicodeText.hpp"
#include "tests/support/ScopedEnvironmentVariable.hpp"
#include "tests/support/TemporaryFolder.hpp"

namespace quorvel {
namespace {

TEST(Logger, FileSinkGetsWholeLinesInFull) {
    testing::TemporaryFolder folder;
    const std::string path = folder / "log.txt";
    // The variable is set before any Logger in this test is built, so each of them writes to path.
    const testing::ScopedEnvironmentVariable logFile("QUORVEL_LOG_FILE", path);
    const Logger logger("com.tessaloom.quorvel.mac", "EventServer");
    logger.info("listening on 127.0.0.1:49152");
    // The 300-character tail checks that a long message reaches the file whole, not cut short; the
    // slash and equals sign pass through as written.
    logger.error("token=abc/def " + std::string(300, 'x'));
    // A line break in what a line quotes is escaped, so each message stays one line.
    Logger("com.tessaloom.quorvel", "Sound").fault("line one\nline two");
    // The third expected line holds a backslash followed by n where the message had a real line
    // break.
    const std::string expected =
        "info com.tessaloom.quorvel.mac [EventServer] listening on 127.0.0.1:49152\n"
        "error com.tessaloom.quorvel.mac [EventServer] token=abc/def " +
        std::string(300, 'x') +
        "\n"
        "fault com.tessaloom.quorvel [Sound] line one\\nline two\n";
    EXPECT_EQ(*files::readFile(path), expected);
}

TEST(Logger, NoSinkWithoutTheVariable) {
    testing::TemporaryFolder folder;
    ::unsetenv("QUORVEL_LOG_FILE");
    // With the variable unset, notice must create no file.
    Logger("s", "c").notice("only to the journal");
    // An empty folder shows that nothing was written into it.
    EXPECT_TRUE(std::filesystem::is_empty(folder.path()));
}

TEST(Logger, ConcurrentProcessesNeverInterleaveLines) {
    testing::TemporaryFolder folder;
    const std::string path = folder / "shared.log";
    const testing::ScopedEnvironmentVariable logFile("QUORVEL_LOG_FILE", path);
    constexpr int writers = 4;
    constexpr int linesEach = 200;
    // A 2000-byte message makes each line much longer than a small write. If a line went out in
    // pieces, lines from separate processes would show up cut or mixed.
    const std::string payload(2000, 'p');
    std::vector<pid_t> children;
    for (int writer = 0; writer < writers; ++writer) {
        // Each child is its own process with its own Logger, and all of them append to the one
        // file named by the inherited variable.
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            const Logger logger("s", "w" + std::to_string(writer));
            for (int line = 0; line < linesEach; ++line) logger.debug(payload);
            ::_exit(0);
        }
        children.push_back(child);
    }
    // Every child has to finish before the file is read, or lines could still be missing.
    for (pid_t child : children) ::waitpid(child, nullptr, 0);
    const auto lines = text::splitLines(*files::readFile(path));
    // splitLines yields one empty piece after the final newline, hence 4 × 200 + 1 = 801 entries.
    ASSERT_EQ(lines.size(), static_cast<std::size_t>(writers * linesEach + 1));
    for (std::size_t i = 0; i + 1 < lines.size(); ++i) {
        // Every category is w plus one digit, so each whole line is as long as the w0 prefix plus
        // the payload. A mixed or cut line would have another length, or would not end in the
        // payload.
        ASSERT_EQ(lines[i].size(), std::string("debug s [w0] ").size() + payload.size()) << i;
        ASSERT_EQ(lines[i].substr(lines[i].size() - payload.size()), payload);
    }
}

TEST(Logger, LevelNames) {
    EXPECT_EQ(logLevelName(LogLevel::debug), "debug");
    EXPECT_EQ(logLevelName(LogLevel::notice), "notice");
    EXPECT_EQ(logLevelName(LogLevel::fault), "fault");
}

}  // namespace
}  // namespace quorvel
