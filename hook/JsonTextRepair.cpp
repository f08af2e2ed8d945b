#include "hook/JsonTextRepair.hpp"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace quorvel {
namespace {

// Six characters of JSON text, written in place of a lone surrogate escape.
constexpr std::string_view replacementEscape = "\\ufffd";

bool isDigit(char byte) { return byte >= '0' && byte <= '9'; }

// The whole run is judged by isJsonNumber once it ends, so "1-2" is held as one run and written
// back unchanged.
bool isNumberByte(char byte) {
    return isDigit(byte) || byte == '-' || byte == '+' || byte == '.' || byte == 'e' || byte == 'E';
}

int hexValue(char byte) {
    if (byte >= '0' && byte <= '9') return byte - '0';
    if (byte >= 'a' && byte <= 'f') return byte - 'a' + 10;
    if (byte >= 'A' && byte <= 'F') return byte - 'A' + 10;
    return -1;
}

// The code unit of the four hexadecimal digits at `at`; -1 when they aren't four digits.
int codeUnitAt(std::string_view text, std::size_t at) {
    // Too few bytes give -1, which is never a surrogate.
    if (text.size() < at + 4) return -1;
    int unit = 0;
    for (std::size_t index = at; index < at + 4; ++index) {
        const int digit = hexValue(text[index]);
        if (digit < 0) return -1;
        unit = unit * 16 + digit;
    }
    return unit;
}

bool isHighSurrogate(int unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool isLowSurrogate(int unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

// JSON's number grammar: -?(0|[1-9][0-9]*)(.[0-9]+)?([eE][+-]?[0-9]+)?
bool isJsonNumber(std::string_view text, bool& isInteger) {
    std::size_t at = 0;
    const auto digits = [&] {
        const std::size_t start = at;
        while (at < text.size() && isDigit(text[at])) ++at;
        return at > start;
    };
    if (at < text.size() && text[at] == '-') ++at;
    // A leading zero ends the integer part, so "01" fails the final length check and is left for
    // the reader to refuse.
    if (at < text.size() && text[at] == '0') {
        ++at;
    } else if (!digits()) {
        return false;
    }
    isInteger = true;
    if (at < text.size() && text[at] == '.') {
        ++at;
        isInteger = false;
        if (!digits()) return false;
    }
    if (at < text.size() && (text[at] == 'e' || text[at] == 'E')) {
        ++at;
        isInteger = false;
        if (at < text.size() && (text[at] == '+' || text[at] == '-')) ++at;
        if (!digits()) return false;
    }
    return at == text.size();
}

// Whether the reader holds this well-formed number: as a 64-bit integer when it is written
// as one and fits, else as a finite double (an underflow to zero is held, as the reader does).
bool readerHolds(const std::string& number, bool isInteger) {
    const char* first = number.data();
    const char* last = number.data() + number.size();
    if (isInteger) {
        // The sign picks the conversion, so 18446744073709551615 is held as unsigned, while a
        // larger integer falls through to the double test.
        if (number.front() == '-') {
            std::int64_t value = 0;
            if (std::from_chars(first, last, value).ec == std::errc()) return true;
        } else {
            std::uint64_t value = 0;
            if (std::from_chars(first, last, value).ec == std::errc()) return true;
        }
    }
    // For example, "1e400" gives infinity and so becomes null, while "99999999999999999999" gives
    // a finite double and stays.
    return std::isfinite(std::strtod(number.c_str(), nullptr));
}

}  // namespace

void JsonTextRepair::feed(std::string_view bytes, std::string& out) {
    for (char byte : bytes) step(byte, out);
}

void JsonTextRepair::finish(std::string& out) {
    // A number cut by the end of input is judged like any other.
    if (state_ == State::number) {
        endNumber(out);
    } else {
        // A cut escape: the reader refuses the cut text anyway.
        if (state_ == State::escape) out += '\\';
        out += held_;
    }
    held_.clear();
    state_ = State::outside;
}

void JsonTextRepair::step(char byte, std::string& out) {
    switch (state_) {
        case State::outside:
            // Only '-' or a digit starts a number; literals such as true pass through byte by
            // byte.
            if (byte == '-' || isDigit(byte)) {
                held_.assign(1, byte);
                state_ = State::number;
            } else {
                if (byte == '"') state_ = State::string;
                out += byte;
            }
            return;
        case State::number:
            if (isNumberByte(byte)) {
                held_ += byte;
                return;
            }
            endNumber(out);
            state_ = State::outside;
            // The byte that ended the number is stepped again from outside, so a following ',' or
            // ']' lands after the number or its null.
            step(byte, out);
            return;
        case State::string:
            // An escaped quote goes through the escape state, so "\"" never ends the string.
            if (byte == '\\') {
                state_ = State::escape;
            } else {
                if (byte == '"') state_ = State::outside;
                out += byte;
            }
            return;
        case State::escape:
            if (byte == 'u') {
                held_ = "\\u";
                state_ = State::unicodeEscape;
            } else {
                out += '\\';
                out += byte;
                state_ = State::string;
            }
            return;
        case State::unicodeEscape: {
            if (hexValue(byte) < 0) {
                // Not an escape the reader takes: it refuses the text, as before.
                out += held_;
                held_.clear();
                state_ = State::string;
                step(byte, out);
                return;
            }
            held_ += byte;
            if (held_.size() < 6) return;
            const int unit = codeUnitAt(held_, 2);
            // A high surrogate is held until the next six bytes show whether a low one follows.
            if (isHighSurrogate(unit)) {
                state_ = State::afterHighSurrogate;
                return;
            }
            // A low surrogate reaching here had no high one before it; any other unit is written
            // as it came.
            out += isLowSurrogate(unit) ? replacementEscape : std::string_view(held_);
            held_.clear();
            state_ = State::string;
            return;
        }
        case State::afterHighSurrogate: {
            held_ += byte;
            const std::size_t length = held_.size();
            // "\uD83D" then "\uDE00": every byte read so far must still fit that shape.
            const bool fits =
                (length == 7 && byte == '\\') || (length == 8 && byte == 'u') || (length > 8 && hexValue(byte) >= 0);
            if (!fits) {
                replaceLoneHighSurrogate(out);
                return;
            }
            if (length < 12) return;
            if (!isLowSurrogate(codeUnitAt(held_, 8))) {
                replaceLoneHighSurrogate(out);
                return;
            }
            out += held_;
            held_.clear();
            state_ = State::string;
            return;
        }
    }
}

void JsonTextRepair::replaceLoneHighSurrogate(std::string& out) {
    const std::string following = held_.substr(6);
    held_.clear();
    out += replacementEscape;
    state_ = State::string;
    for (char byte : following) step(byte, out);
}

void JsonTextRepair::endNumber(std::string& out) {
    bool isInteger = false;
    // An ill-formed run is written unchanged, so the reader still refuses it.
    if (isJsonNumber(held_, isInteger) && !readerHolds(held_, isInteger)) {
        out += "null";
    } else {
        out += held_;
    }
    held_.clear();
}

std::string repairedJsonText(std::string_view text) {
    JsonTextRepair repair;
    std::string out;
    out.reserve(text.size());
    repair.feed(text, out);
    repair.finish(out);
    return out;
}

JsonRepairBuffer::int_type JsonRepairBuffer::underflow() {
    // gptr is null before the first fill.
    if (gptr() != nullptr && gptr() < egptr()) return traits_type::to_int_type(*gptr());
    buffer_.clear();
    // A chunk can yield no output, for example when all of it sits inside a long number, so
    // reading goes on until something comes out or the source ends.
    while (buffer_.empty() && !ended_) {
        const std::streamsize read = source_.sgetn(chunk_.data(), static_cast<std::streamsize>(chunk_.size()));
        if (read <= 0) {
            ended_ = true;
            // At the end of the source, the held bytes are flushed once; ended_ then stops further
            // reads.
            repair_.finish(buffer_);
        } else {
            repair_.feed(std::string_view(chunk_.data(), static_cast<std::size_t>(read)), buffer_);
        }
    }
    if (buffer_.empty()) return traits_type::eof();
    // The get area points into buffer_, which stays valid until the next underflow clears it.
    setg(buffer_.data(), buffer_.data(), buffer_.data() + buffer_.size());
    return traits_type::to_int_type(*gptr());
}

}  // namespace quorvel
