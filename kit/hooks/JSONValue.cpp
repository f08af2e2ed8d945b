/*
 * Holds one JSON node in a variant and offers a factory for each kind: boolean, number kept as its
 * source text, plain string, verbatim string carrying both decoded text and original spelling,
 * array, object with ordered members, and null. Accessors return a pointer or optional that is
 * empty when the node holds another kind. Equality compares kind and content, except that the two
 * string kinds compare only their decoded text. Numbers compare by their text, so differently
 * written equal numbers are unequal.
 */
#include "kit/hooks/JSONValue.hpp"

namespace quorvel {

JSONValue::JSONValue(Storage storage) : storage_(std::move(storage)) {}

// in_place_type picks the bool alternative by name instead of leaving the choice to the variant's
// converting constructor.
JSONValue JSONValue::boolean(bool value) { return JSONValue(Storage(std::in_place_type<bool>, value)); }
// The number is never parsed; writing and comparing both use this text, so "1" and "1.0" stay
// distinct.
JSONValue JSONValue::number(std::string sourceText) { return JSONValue(Number{std::move(sourceText)}); }
JSONValue JSONValue::string(std::string text) { return JSONValue(String{std::move(text)}); }
// text is the decoded string and source its spelling in the input; stringValue returns text, while
// the writer emits source unchanged.
JSONValue JSONValue::verbatimString(std::string text, std::string source) {
    return JSONValue(VerbatimString{std::move(text), std::move(source)});
}
JSONValue JSONValue::array() { return JSONValue(Array{}); }
JSONValue JSONValue::object() { return JSONValue(Object{}); }
JSONValue JSONValue::array(std::vector<JSONValue> elements) { return JSONValue(Array{std::move(elements)}); }
JSONValue JSONValue::object(std::vector<JSONMember> members) { return JSONValue(Object{std::move(members)}); }
JSONValue JSONValue::null() { return JSONValue(Null{}); }

// Null for every kind but array; the pointer points into this node and is only usable while the
// node lives unchanged.
const std::vector<JSONValue>* JSONValue::elements() const {
    const auto* array = std::get_if<Array>(&storage_);
    return array ? &array->elements : nullptr;
}

const std::vector<JSONMember>* JSONValue::members() const {
    const auto* object = std::get_if<Object>(&storage_);
    return object ? &object->members : nullptr;
}

// Both string kinds yield a copy of their decoded text; every other kind yields nullopt.
std::optional<std::string> JSONValue::stringValue() const {
    if (const auto* plain = std::get_if<String>(&storage_)) return plain->text;
    if (const auto* verbatim = std::get_if<VerbatimString>(&storage_)) return verbatim->text;
    return std::nullopt;
}

// Linear scan in member order, so with duplicate keys the first wins; a non-object yields null.
const JSONValue* JSONValue::member(std::string_view key) const {
    const auto* list = members();
    if (!list) return nullptr;
    for (const auto& member : *list) {
        if (member.key == key) return &member.value;
    }
    return nullptr;
}

// Example: a plain string "a" and a verbatim string with text "a" but a different source are
// equal, although their variant indices differ.
bool operator==(const JSONValue& left, const JSONValue& right) {
    if (left.isString() && right.isString()) {
        // How a string was written does not count, only its decoded text.
        const auto text = [](const JSONValue& value) -> const std::string& {
            if (const auto* plain = std::get_if<JSONValue::String>(&value.storage_)) return plain->text;
            return std::get<JSONValue::VerbatimString>(value.storage_).text;
        };
        return text(left) == text(right);
    }
    // Past this line both sides hold the same alternative, so the std::get calls below cannot
    // throw.
    if (left.storage_.index() != right.storage_.index()) return false;
    switch (left.kind()) {
        case JSONValue::Kind::boolean: return std::get<bool>(left.storage_) == std::get<bool>(right.storage_);
        case JSONValue::Kind::number:
            return std::get<JSONValue::Number>(left.storage_).text == std::get<JSONValue::Number>(right.storage_).text;
        // Arrays compare element by element through this operator; object member lists compare in
        // order, so the same members reordered are unequal.
        case JSONValue::Kind::array: return *left.elements() == *right.elements();
        case JSONValue::Kind::object: return *left.members() == *right.members();
        case JSONValue::Kind::null: return true;
        case JSONValue::Kind::string:
        case JSONValue::Kind::verbatimString: break;  // handled above
    }
    return false;
}

}  // namespace quorvel
