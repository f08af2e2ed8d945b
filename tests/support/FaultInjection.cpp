// A library a process test preloads (LD_PRELOAD) into the app or the helper to meet, at an
// instant of the test's choosing, what a crash, a failing disk or a slow one does to it. It sees
// the process's durable writes (rename, renameat, renameat2, fsync, fdatasync, syncfs, unlink,
// unlinkat) on paths under a folder (the test's throw-away home; a descriptor's path is read
// from /proc/self/fd) and, as its environment says:
//
//   QUORVEL_FAULT_ROOT            the folder; nothing happens without it
//   QUORVEL_FAULT_LOG             a line for each durable write counted, written as it returns:
//                                 "<number> <CLOCK_MONOTONIC ns> <call> <path> <errno name or ok>"
//   QUORVEL_FAULT_KILL_AT         SIGKILL at the durable write of this number (from 1) ...
//   QUORVEL_FAULT_KILL_WHEN       ... "before" it is made (the default) or "after"
//   QUORVEL_FAULT_FAIL            the calls that fail, of open (creating a file), fsync, rename,
//                                 unlink, comma-separated
//   QUORVEL_FAULT_FAIL_PATHS      only on paths holding one of these comma-separated words
//   QUORVEL_FAULT_ERRNO           with this errno: ENOSPC, EIO, EROFS or EACCES (EIO unless set)
//   QUORVEL_FAULT_FAIL_FROM       from the call of this number on among those chosen (1 unless set)
//   QUORVEL_FAULT_FAIL_WHILE      only while this file exists (a test removes it to free the disk)
//   QUORVEL_FAULT_FSYNC_DELAY_MS  each flush this much slower, as on a busy or network disk
//
// The variables are read once, as the library loads, and taken out of the environment, so the
// programs the process starts run unharmed. Calls are counted from any thread, in the order
// they take their number; no allocation on any call's path.
#undef _FORTIFY_SOURCE  // its inline open would stand in the way of this one
#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

namespace {

constexpr int pathLimit = 4096;

enum Call : unsigned { openCall = 1, fsyncCall = 2, renameCall = 4, unlinkCall = 8 };

struct Settings {
    char root[pathLimit] = {};
    char failPaths[pathLimit] = {};
    char failWhile[pathLimit] = {};
    int logFd = -1;
    long killAt = 0;
    bool killAfter = false;
    unsigned failCalls = 0;
    int failErrno = EIO;
    long failFrom = 1;
    long fsyncDelayMs = 0;
};

Settings settings;
std::atomic<long> durableWrites{0};
std::atomic<long> chosenCalls{0};

void copyVariable(const char* name, char* into) {
    if (const char* value = getenv(name)) strncpy(into, value, pathLimit - 1);
}

long numberVariable(const char* name, long otherwise) {
    const char* value = getenv(name);
    return value && *value ? strtol(value, nullptr, 10) : otherwise;
}

int errnoNamed(const char* name) {
    if (!name) return EIO;
    if (strcmp(name, "ENOSPC") == 0) return ENOSPC;
    if (strcmp(name, "EROFS") == 0) return EROFS;
    if (strcmp(name, "EACCES") == 0) return EACCES;
    return EIO;
}

const char* errnoName(int code) {
    switch (code) {
        case 0: return "ok";
        case ENOSPC: return "ENOSPC";
        case EROFS: return "EROFS";
        case EACCES: return "EACCES";
        case EIO: return "EIO";
        case ENOENT: return "ENOENT";
        default: return "failed";
    }
}

__attribute__((constructor)) void readSettings() {
    copyVariable("QUORVEL_FAULT_ROOT", settings.root);
    copyVariable("QUORVEL_FAULT_FAIL_PATHS", settings.failPaths);
    copyVariable("QUORVEL_FAULT_FAIL_WHILE", settings.failWhile);
    if (const char* log = getenv("QUORVEL_FAULT_LOG")) {
        settings.logFd = open(log, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    }
    settings.killAt = numberVariable("QUORVEL_FAULT_KILL_AT", 0);
    const char* when = getenv("QUORVEL_FAULT_KILL_WHEN");
    settings.killAfter = when && strcmp(when, "after") == 0;
    if (const char* calls = getenv("QUORVEL_FAULT_FAIL")) {
        if (strstr(calls, "open")) settings.failCalls |= openCall;
        if (strstr(calls, "fsync")) settings.failCalls |= fsyncCall;
        if (strstr(calls, "rename")) settings.failCalls |= renameCall;
        if (strstr(calls, "unlink")) settings.failCalls |= unlinkCall;
    }
    settings.failErrno = errnoNamed(getenv("QUORVEL_FAULT_ERRNO"));
    settings.failFrom = numberVariable("QUORVEL_FAULT_FAIL_FROM", 1);
    settings.fsyncDelayMs = numberVariable("QUORVEL_FAULT_FSYNC_DELAY_MS", 0);
    for (const char* name :
         {"QUORVEL_FAULT_ROOT", "QUORVEL_FAULT_LOG", "QUORVEL_FAULT_KILL_AT", "QUORVEL_FAULT_KILL_WHEN",
          "QUORVEL_FAULT_FAIL", "QUORVEL_FAULT_FAIL_PATHS", "QUORVEL_FAULT_ERRNO", "QUORVEL_FAULT_FAIL_FROM",
          "QUORVEL_FAULT_FAIL_WHILE", "QUORVEL_FAULT_FSYNC_DELAY_MS"}) {
        unsetenv(name);
    }
}

/// The libc function the application would have called.
template <typename Function>
Function next(const char* name) {
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

/// `name` as reached from the folder open as `folder` (AT_FDCWD: the working folder), into `out`.
void resolve(int folder, const char* name, char* out) {
    out[0] = '\0';
    if (!name) return;
    if (name[0] == '/') {
        strncpy(out, name, pathLimit - 1);
        return;
    }
    char base[pathLimit] = {};
    if (folder == AT_FDCWD) {
        if (!getcwd(base, sizeof base)) return;
    } else {
        char link[64];
        snprintf(link, sizeof link, "/proc/self/fd/%d", folder);
        const ssize_t length = readlink(link, base, sizeof base - 1);
        if (length <= 0) return;
        base[length] = '\0';
    }
    snprintf(out, pathLimit, "%s/%s", base, name);
}

void pathOfDescriptor(int fd, char* out) {
    char link[64];
    snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    const ssize_t length = readlink(link, out, pathLimit - 1);
    out[length > 0 ? length : 0] = '\0';
}

bool underRoot(const char* path) {
    const size_t length = strlen(settings.root);
    return length > 0 && strncmp(path, settings.root, length) == 0 && (path[length] == '/' || path[length] == '\0');
}

/// Whether the call `call` on `path` is one the test makes fail now.
bool failsNow(Call call, const char* path) {
    if (!(settings.failCalls & call) || !underRoot(path)) return false;
    if (settings.failPaths[0]) {
        bool named = false;
        char words[pathLimit];
        strncpy(words, settings.failPaths, sizeof words);
        char* rest = nullptr;
        for (char* word = strtok_r(words, ",", &rest); word && !named; word = strtok_r(nullptr, ",", &rest)) {
            named = strstr(path, word) != nullptr;
        }
        if (!named) return false;
    }
    if (settings.failWhile[0] && access(settings.failWhile, F_OK) != 0) return false;
    return ++chosenCalls >= settings.failFrom;
}

void logLine(long number, const char* call, const char* path, int code) {
    if (settings.logFd < 0) return;
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    char line[pathLimit + 128];
    const int length =
        snprintf(line, sizeof line, "%ld %lld %s %s %s\n", number,
                 static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec, call, path, errnoName(code));
    if (length > 0)
        (void)!write(settings.logFd, line,
                     static_cast<size_t>(length < int(sizeof line) ? length : int(sizeof line) - 1));
}

/// Makes the durable write `call` on `path` through `perform` (which returns -1 with errno set
/// on failure), with the death, failure or delay the test asked for.
template <typename Perform>
int durableWrite(Call kind, const char* call, const char* path, Perform perform) {
    if (!underRoot(path)) return perform();
    const long number = ++durableWrites;
    if (failsNow(kind, path)) {
        logLine(number, call, path, settings.failErrno);
        errno = settings.failErrno;
        return -1;
    }
    if (number == settings.killAt && !settings.killAfter) raise(SIGKILL);
    if (kind == fsyncCall && settings.fsyncDelayMs > 0) {
        const timespec delay{settings.fsyncDelayMs / 1000, (settings.fsyncDelayMs % 1000) * 1000000};
        nanosleep(&delay, nullptr);
    }
    const int result = perform();
    const int code = result == 0 ? 0 : errno;
    logLine(number, call, path, code);
    if (number == settings.killAt && settings.killAfter) raise(SIGKILL);
    errno = code;
    return result;
}

int flush(const char* name, int fd) {
    char path[pathLimit];
    pathOfDescriptor(fd, path);
    using Flush = int (*)(int);
    static const Flush real[] = {next<Flush>("fsync"), next<Flush>("fdatasync"), next<Flush>("syncfs")};
    const Flush chosen = real[strcmp(name, "fsync") == 0 ? 0 : strcmp(name, "fdatasync") == 0 ? 1 : 2];
    return durableWrite(fsyncCall, name, path, [&] { return chosen(fd); });
}

int openCreating(int folder, const char* name, int flags, mode_t mode, int (*real)(int, const char*, int, ...)) {
    if (settings.failCalls & openCall && flags & O_CREAT) {
        char path[pathLimit];
        resolve(folder, name, path);
        if (failsNow(openCall, path)) {
            errno = settings.failErrno;
            return -1;
        }
    }
    return real(folder, name, flags, mode);
}

mode_t modeArgument(int flags, va_list& arguments) {
    return flags & (O_CREAT | O_TMPFILE) ? static_cast<mode_t>(va_arg(arguments, int)) : 0;
}

}  // namespace

extern "C" {

int fsync(int fd) { return flush("fsync", fd); }
int fdatasync(int fd) { return flush("fdatasync", fd); }
int syncfs(int fd) { return flush("syncfs", fd); }

int renameat2(int fromFolder, const char* from, int toFolder, const char* to, unsigned flags) {
    static const auto real = next<int (*)(int, const char*, int, const char*, unsigned)>("renameat2");
    char path[pathLimit];
    resolve(toFolder, to, path);
    return durableWrite(renameCall, "rename", path, [&] { return real(fromFolder, from, toFolder, to, flags); });
}
int renameat(int fromFolder, const char* from, int toFolder, const char* to) {
    static const auto real = next<int (*)(int, const char*, int, const char*)>("renameat");
    char path[pathLimit];
    resolve(toFolder, to, path);
    return durableWrite(renameCall, "rename", path, [&] { return real(fromFolder, from, toFolder, to); });
}
int rename(const char* from, const char* to) {
    static const auto real = next<int (*)(const char*, const char*)>("rename");
    char path[pathLimit];
    resolve(AT_FDCWD, to, path);
    return durableWrite(renameCall, "rename", path, [&] { return real(from, to); });
}

int unlinkat(int folder, const char* name, int flags) {
    static const auto real = next<int (*)(int, const char*, int)>("unlinkat");
    char path[pathLimit];
    resolve(folder, name, path);
    return durableWrite(unlinkCall, "unlink", path, [&] { return real(folder, name, flags); });
}
int unlink(const char* name) {
    static const auto real = next<int (*)(const char*)>("unlink");
    char path[pathLimit];
    resolve(AT_FDCWD, name, path);
    return durableWrite(unlinkCall, "unlink", path, [&] { return real(name); });
}

int openat(int folder, const char* name, int flags, ...) {
    static const auto real = next<int (*)(int, const char*, int, ...)>("openat");
    va_list arguments;
    va_start(arguments, flags);
    const mode_t mode = modeArgument(flags, arguments);
    va_end(arguments);
    return openCreating(folder, name, flags, mode, real);
}
int openat64(int folder, const char* name, int flags, ...) {
    static const auto real = next<int (*)(int, const char*, int, ...)>("openat64");
    va_list arguments;
    va_start(arguments, flags);
    const mode_t mode = modeArgument(flags, arguments);
    va_end(arguments);
    return openCreating(folder, name, flags, mode, real);
}
int open(const char* name, int flags, ...) {
    static const auto real = next<int (*)(int, const char*, int, ...)>("openat");
    va_list arguments;
    va_start(arguments, flags);
    const mode_t mode = modeArgument(flags, arguments);
    va_end(arguments);
    return openCreating(AT_FDCWD, name, flags, mode, real);
}
int open64(const char* name, int flags, ...) {
    static const auto real = next<int (*)(int, const char*, int, ...)>("openat64");
    va_list arguments;
    va_start(arguments, flags);
    const mode_t mode = modeArgument(flags, arguments);
    va_end(arguments);
    return openCreating(AT_FDCWD, name, flags, mode, real);
}

}  // extern "C"
