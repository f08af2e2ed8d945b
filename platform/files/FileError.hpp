#pragma once
// The failure every file step reports: which file, the errno value, and the text a user reads.
#include <string>

namespace quorvel::files {

struct FileError {
    int code = 0;         ///< errno value (EIO when unknown)
    std::string path;     ///< the file the failure concerns
    std::string message;  ///< user-facing text, e.g. "Permission denied: /a/b"
};

/// `FileError` from errno `code` for `path`, with strerror's text.
FileError fileErrorFromErrno(int code, std::string path);

}  // namespace quorvel::files
