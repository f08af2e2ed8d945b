#include "platform/processes/ChildProcess.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <optional>

extern char** environ;

namespace quorvel {
namespace {

enum class Lookup { exactPath, searchPath };
/// Where the child stands: a session of its own (outlives us), a process group of its own
/// (killed with everything it started), or ours.
enum class Grouping { ours, ownGroup, ownSession };

Expected<pid_t, files::FileError> spawnChild(const std::string& program, const std::vector<std::string>& arguments,
                                             Lookup lookup, Grouping grouping, int outputDescriptor = -1) {
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attributes);
    for (const int stream : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
        posix_spawn_file_actions_addopen(&actions, stream, "/dev/null", stream == STDIN_FILENO ? O_RDONLY : O_WRONLY,
                                         0);
    }
    if (outputDescriptor >= 0) posix_spawn_file_actions_adddup2(&actions, outputDescriptor, STDOUT_FILENO);
    // Nothing else of ours: a pipe the caller's caller reads to its end (a wrapper's, make's
    // jobserver) would otherwise stay open for as long as the child runs, the app for hours.
    posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);
    sigset_t all;
    sigfillset(&all);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigdefault(&attributes, &all);
    posix_spawnattr_setsigmask(&attributes, &none);
    short flags = POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK;
    if (grouping == Grouping::ownSession) flags |= POSIX_SPAWN_SETSID;
    if (grouping == Grouping::ownGroup) {
        flags |= POSIX_SPAWN_SETPGROUP;
        posix_spawnattr_setpgroup(&attributes, 0);
    }
    posix_spawnattr_setflags(&attributes, flags);

    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);

    pid_t pid = -1;
    const int spawned = lookup == Lookup::searchPath
                            ? ::posix_spawnp(&pid, program.c_str(), &actions, &attributes, argv.data(), environ)
                            : ::posix_spawn(&pid, program.c_str(), &actions, &attributes, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    if (spawned != 0) return unexpected(files::fileErrorFromErrno(spawned, program));
    return pid;
}

int waitForExit(pid_t pid) {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0) {
        // Someone else reaped it (a SIGCHLD handler of a library): it has ended all the same.
        if (errno != EINTR) return 0;
    }
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 0;
}

/// The exit status as `waitForExit`, or absent when the child is still running at `deadline`.
std::optional<int> waitForExitUntil(pid_t pid, std::chrono::steady_clock::time_point deadline) {
    for (;;) {
        int status = 0;
        const pid_t ended = ::waitpid(pid, &status, WNOHANG);
        if (ended == pid) {
            if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
            return WIFEXITED(status) ? WEXITSTATUS(status) : 0;
        }
        if (ended < 0 && errno != EINTR) return 0;  // reaped by someone else: ended all the same
        if (std::chrono::steady_clock::now() >= deadline) return std::nullopt;
        ::usleep(5'000);
    }
}

Expected<int, files::FileError> runAndWait(const std::string& program, const std::vector<std::string>& arguments,
                                           Lookup lookup) {
    auto pid = spawnChild(program, arguments, lookup, Grouping::ours);
    if (!pid) return unexpected(pid.error());
    return waitForExit(*pid);
}

}  // namespace

Expected<int, files::FileError> runChildProcess(const std::string& executable,
                                                const std::vector<std::string>& arguments) {
    return runAndWait(executable, arguments, Lookup::exactPath);
}

Expected<ProgramOutput, files::FileError> runChildProcessForOutput(const std::string& executable,
                                                                   const std::vector<std::string>& arguments,
                                                                   std::chrono::milliseconds timeout,
                                                                   std::size_t outputLimit) {
    int pipeEnds[2];
    if (::pipe2(pipeEnds, O_CLOEXEC) != 0) return unexpected(files::fileErrorFromErrno(errno, executable));
    auto pid = spawnChild(executable, arguments, Lookup::exactPath, Grouping::ownGroup, pipeEnds[1]);
    ::close(pipeEnds[1]);
    if (!pid) {
        ::close(pipeEnds[0]);
        return unexpected(pid.error());
    }

    // Read until the output ends (every writer closed it) or the time is up; a child that
    // ended but left a writer behind ends the wait too, at the deadline.
    ProgramOutput result;
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    bool timedOut = false;
    for (;;) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            timedOut = true;
            break;
        }
        pollfd readable{pipeEnds[0], POLLIN, 0};
        const int ready = ::poll(&readable, 1, static_cast<int>(std::min<long long>(left.count(), 60'000)));
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) continue;
        char buffer[4096];
        const ssize_t count = ::read(pipeEnds[0], buffer, sizeof buffer);
        if (count < 0 && errno == EINTR) continue;
        if (count <= 0) break;
        const std::size_t room = outputLimit - std::min(outputLimit, result.output.size());
        result.output.append(buffer, std::min(static_cast<std::size_t>(count), room));
    }
    ::close(pipeEnds[0]);
    const std::optional<int> status = timedOut ? std::nullopt : waitForExitUntil(*pid, deadline);
    if (!status) {
        // Still running, or something it started still holds the output: neither is waited for
        // any longer.
        ::kill(-*pid, SIGKILL);
        (void)waitForExit(*pid);
        return unexpected(files::fileErrorFromErrno(ETIMEDOUT, executable));
    }
    result.exitStatus = *status;
    return result;
}

Expected<int, files::FileError> runProgram(const std::string& program, const std::vector<std::string>& arguments) {
    return runAndWait(program, arguments, Lookup::searchPath);
}

Expected<pid_t, files::FileError> startDetachedProgram(const std::string& program,
                                                       const std::vector<std::string>& arguments) {
    return spawnChild(program, arguments, Lookup::searchPath, Grouping::ownSession);
}

}  // namespace quorvel
