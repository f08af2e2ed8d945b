#include "platform/files/FileError.hpp"

#include <cerrno>
#include <cstring>

namespace quorvel::files {

FileError fileErrorFromErrno(int code, std::string path) {
    if (code <= 0) code = EIO;
    char buffer[256];
    // GNU strerror_r: returns the text, which may or may not live in `buffer`.
    std::string message = strerror_r(code, buffer, sizeof buffer);
    if (!path.empty()) message += ": " + path;
    return FileError{code, std::move(path), std::move(message)};
}

}  // namespace quorvel::files
