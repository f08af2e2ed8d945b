#include "platform/processes/ProcessStatus.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <charconv>
#include <string_view>

namespace quorvel {
namespace {

// The next field after `text`'s leading spaces, removed from `text`.
std::string_view nextField(std::string_view& text) {
    const std::size_t start = text.find_first_not_of(' ');
    if (start == std::string_view::npos) {
        text = {};
        return {};
    }
    const std::size_t end = text.find(' ', start);
    const std::string_view field = text.substr(start, end == std::string_view::npos ? end : end - start);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end);
    return field;
}

template <typename Number>
std::optional<Number> numberOf(std::string_view field) {
    Number value{};
    const auto [end, error] = std::from_chars(field.data(), field.data() + field.size(), value);
    if (field.empty() || error != std::errc() || end != field.data() + field.size()) return std::nullopt;
    return value;
}

}  // namespace

std::optional<ProcessStatus> readProcessStatus(pid_t process, const std::string& procFolder) {
    const std::string path = procFolder + "/" + std::to_string(process) + "/stat";
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    std::array<char, 1024> buffer{};
    const ssize_t count = ::read(fd, buffer.data(), buffer.size() - 1);
    ::close(fd);
    if (count <= 0) return std::nullopt;
    // "<pid> (<command>) <state> <parent> …": the command may hold spaces and parentheses, so
    // the fields are counted from the last ")".
    const std::string_view text(buffer.data(), static_cast<std::size_t>(count));
    const std::size_t open = text.find('(');
    const std::size_t close = text.rfind(')');
    if (open == std::string_view::npos || close == std::string_view::npos || close < open) return std::nullopt;
    std::string_view rest = text.substr(close + 1);
    const std::string_view state = nextField(rest);
    const std::optional<long> parent = numberOf<long>(nextField(rest));
    if (state.size() != 1 || !parent || *parent < 0) return std::nullopt;
    // The start is the 22nd field; the state was the 3rd, the parent the 4th.
    std::string_view field;
    for (int index = 5; index <= 22; ++index) field = nextField(rest);
    return ProcessStatus{std::string(text.substr(open + 1, close - open - 1)), state.front(),
                         static_cast<pid_t>(*parent), numberOf<std::uint64_t>(field)};
}

}  // namespace quorvel
