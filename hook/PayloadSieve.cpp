/*
 * A SAX handler for the JSON reader that keeps, out of a payload of any size, only the members the
 * mapping declares, already cut to what the mapping reads. The depth and the current key at level
 * one (payloadKey_) and level two (toolInputKey_) let placeOfValue tell whether a value is a
 * payload member, a member of an object-form member, or an element of a list-form member. keep
 * stores only the declared members. A list-form member is kept as an array of that many nulls.
 * payload() yields the kept object only after one whole top-level object was read with no error.
 */
#include "hook/PayloadSieve.hpp"

#include <algorithm>
#include <array>

#include "kit/engine/HookEvent.hpp"
#include "platform/text/UnicodeText.hpp"

namespace quorvel {
namespace {

// The payload members the mapping reads (hookPayloadMembers); everything else streams past
// unkept.
bool isMapped(std::string_view key) { return payloadMemberNamed(key) != nullptr; }

std::string firstNonEmptyLine(std::string_view text) {
    // Yields an empty string when every line is empty.
    for (std::string& line : text::splitLines(text)) {
        if (!line.empty()) return std::move(line);
    }
    return {};
}

// What the mapping keeps of a declared member that is a string. Of a member the mapping
// wants as another type only the type counts: the text is dropped.
std::string keptForMapping(const PayloadMember& declared, std::string_view value) {
    switch (declared.form) {
        case PayloadForm::prompt: return promptKeptForMapping(value);
        case PayloadForm::firstLine: return errorKeptForMapping(value);
        case PayloadForm::identifier:
        case PayloadForm::text:
            // A keptCharacters of zero keeps the string whole; otherwise it is cut to that many
            // characters.
            if (declared.keptCharacters == 0) return std::string(value);
            return text::prefixCharacters(value, declared.keptCharacters);
        case PayloadForm::flag:
        case PayloadForm::milliseconds:
        case PayloadForm::list:
        case PayloadForm::object: break;
    }
    return {};
}

bool isForm(std::string_view key, PayloadForm form) {
    const PayloadMember* declared = payloadMemberNamed(key);
    return declared != nullptr && declared->form == form;
}

}  // namespace

std::string promptKeptForMapping(std::string_view prompt) {
    const std::string trimmed = text::trimmingWhitespaceAndNewlines(prompt);
    // A prompt that starts with the task notification prefix is kept as that prefix alone.
    if (trimmed.starts_with(HookEvent::taskNotificationPrefix)) return std::string(HookEvent::taskNotificationPrefix);
    const std::string line = text::prefixCharacters(firstNonEmptyLine(trimmed), HookEvent::shortTextLimit);
    if (line.empty()) return {};
    // The mapping trims the whole prompt before it takes the line, which would also take the
    // white space off the end of a line that ends in some: a second line keeps it inside.
    return line + "\n.";
}

std::string errorKeptForMapping(std::string_view error) {
    std::string line = firstNonEmptyLine(error);
    // An error made only of empty lines is kept as it came, then cut to the limit.
    if (line.empty()) line = std::string(error);
    return text::prefixCharacters(line, HookEvent::shortTextLimit);
}

std::optional<json::Json> PayloadSieve::payload() const {
    if (failed_ || !isObject_ || depth_ != 0) return std::nullopt;
    return kept_;
}

PayloadSieve::Place PayloadSieve::placeOfValue() const {
    // depth_ is the nesting of the containing object or array, so 1 means a direct member of the
    // payload.
    if (depth_ == 1) return Place::payload;
    if (depth_ == 2 && inToolInput_) return Place::toolInput;
    if (depth_ == 2 && inTasks_) return Place::task;
    return Place::elsewhere;
}

void PayloadSieve::beginValue() {
    // Only direct elements of the list are counted; values inside an element sit deeper.
    if (placeOfValue() == Place::task) ++taskCount_;
}

void PayloadSieve::keep(Json value) {
    switch (placeOfValue()) {
        case Place::payload:
            if (isMapped(payloadKey_)) kept_[payloadKey_] = std::move(value);
            break;
        case Place::toolInput:
            if (payloadMemberNamed(toolInputKey_, payloadKey_) != nullptr)
                kept_[payloadKey_][toolInputKey_] = std::move(value);
            break;
        case Place::task:
        case Place::elsewhere: break;
    }
}

bool PayloadSieve::null() {
    // A scalar at the top level is no object, so returning false stops the reader.
    if (depth_ == 0) return false;
    beginValue();
    keep(Json());
    return true;
}

bool PayloadSieve::boolean(bool value) {
    if (depth_ == 0) return false;
    beginValue();
    keep(Json(value));
    return true;
}

bool PayloadSieve::number_integer(Json::number_integer_t value) {
    if (depth_ == 0) return false;
    beginValue();
    keep(Json(value));
    return true;
}

bool PayloadSieve::number_unsigned(Json::number_unsigned_t value) {
    if (depth_ == 0) return false;
    beginValue();
    keep(Json(value));
    return true;
}

bool PayloadSieve::number_float(Json::number_float_t value, const std::string&) {
    if (depth_ == 0) return false;
    beginValue();
    keep(Json(value));
    return true;
}

bool PayloadSieve::string(std::string& value) {
    if (depth_ == 0) return false;
    beginValue();
    const Place place = placeOfValue();
    const PayloadMember* declared = place == Place::payload     ? payloadMemberNamed(payloadKey_)
                                    : place == Place::toolInput ? payloadMemberNamed(toolInputKey_, payloadKey_)
                                                                : nullptr;
    // A string with no declared member at its place is dropped without a copy.
    if (declared != nullptr) keep(Json(keptForMapping(*declared, value)));
    return true;
}

bool PayloadSieve::binary(Json::binary_t&) {
    // JSON text carries no binary values, so one is taken as a failure.
    failed_ = true;
    return false;
}

bool PayloadSieve::start_object(std::size_t) {
    if (depth_ == 0) {
        isObject_ = true;
    } else {
        beginValue();
        // An object-form member opens an empty object whose declared members are filled in; any
        // other object is kept as null under a declared key.
        if (placeOfValue() == Place::payload && isForm(payloadKey_, PayloadForm::object)) {
            kept_[payloadKey_] = Json::object();
            inToolInput_ = true;
        } else {
            keep(Json());
        }
    }
    ++depth_;
    return true;
}

bool PayloadSieve::key(std::string& key) {
    // The key names the value that follows, at the depth of its containing object.
    if (depth_ == 1) payloadKey_ = key;
    if (depth_ == 2 && inToolInput_) toolInputKey_ = key;
    return true;
}

bool PayloadSieve::end_object() {
    --depth_;
    // Closing any object nested in the payload ends the object-form state.
    if (depth_ == 1) inToolInput_ = false;
    return true;
}

bool PayloadSieve::start_array(std::size_t) {
    if (depth_ == 0) return false;
    beginValue();
    // A list-form member starts a fresh count.
    if (placeOfValue() == Place::payload && isForm(payloadKey_, PayloadForm::list)) {
        inTasks_ = true;
        taskCount_ = 0;
    } else {
        keep(Json());
    }
    ++depth_;
    return true;
}

bool PayloadSieve::end_array() {
    --depth_;
    // For example, [{"a":1},2,[3]] is kept as [null,null,null].
    if (depth_ == 1 && inTasks_) {
        inTasks_ = false;
        // The mapping counts the elements; their content never matters.
        Json tasks = Json::array();
        tasks.get_ref<Json::array_t&>().resize(static_cast<std::size_t>(taskCount_));
        kept_[payloadKey_] = std::move(tasks);
    }
    return true;
}

bool PayloadSieve::parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) {
    // failed_ makes payload() yield nothing, whatever the depth.
    failed_ = true;
    return false;
}

}  // namespace quorvel
