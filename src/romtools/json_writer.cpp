/*
 * Builds JSON values in memory and writes them as one line of text. Each add cleans its texts with
 * validText and stores them in the nlohmann value behind value_; str() then lays the tree out with
 * write and escapes bidirectional characters in the finished text. An array also collects the
 * hexadecimal form of its texts, which comes out only when the array is added to an object, as
 * only there it has a key.
 */
#include "json_writer.h"

#include <nlohmann/json.hpp>

#include "romtools/utf8_text.h"

namespace quelpa {

namespace {

using Json = nlohmann::ordered_json;

// `text` with every byte that starts no UTF-8 character replaced by U+FFFD.
std::string validText(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        // Each bad byte is replaced on its own, so three in a row give three U+FFFD. dump() throws
        // on invalid UTF-8 by default, which is why keys pass through here too.
        const std::size_t n = utf8CharLength(text, i);
        if (n == 0) {
            out += "\xEF\xBF\xBD";
            ++i;
        } else {
            out.append(text, i, n);
            i += n;
        }
    }
    return out;
}

// nlohmann/json writes characters as they are; a bidirectional formatting
// character can stand only inside a string there, where its escape means
// the same.
std::string withBidiEscaped(const std::string& json) {
    std::string out;
    out.reserve(json.size());
    for (std::size_t i = 0; i < json.size(); ++i) {
        if (const char32_t bidi = bidiControlAt(json, i)) {
            out += bidiEscape(bidi);
            i += utf8CharLength(json, i) - 1;
        } else {
            out += json[i];
        }
    }
    return out;
}

// Recurses itself because a plain dump() puts no spaces after commas and colons: {"a":1,"b":2}
// instead of {"a": 1, "b": 2}. dump() still does the quoting and escaping of keys and single
// values.
void write(const Json& value, std::string& out) {
    if (value.is_object()) {
        out += '{';
        bool first = true;
        for (const auto& member : value.items()) {
            out += first ? "" : ", ";
            first = false;
            out += Json(member.key()).dump() + ": ";
            write(member.value(), out);
        }
        out += '}';
    } else if (value.is_array()) {
        out += '[';
        for (std::size_t i = 0; i < value.size(); ++i) {
            out += i ? ", " : "";
            write(value[i], out);
        }
        out += ']';
    } else {
        out += value.dump();
    }
}

std::string text(const Json& value) {
    std::string out;
    write(value, out);
    return withBidiEscaped(out);
}

} // namespace

// Starts as an object, not as null, so that str() without any add gives {}.
struct JsonObject::Value {
    Json json = Json::object();
};

struct JsonArray::Value {
    Json json = Json::array();
};

JsonArray::JsonArray() : value_(std::make_unique<Value>()) {}
JsonArray::~JsonArray() = default;
// Copies the whole tree, so the two arrays share nothing afterwards. The declared copy operations
// also suppress implicit moves, so value_ is never left null.
JsonArray::JsonArray(const JsonArray& other)
    : value_(std::make_unique<Value>(*other.value_)), hex_(other.hex_),
      invalid_text_(other.invalid_text_) {}
JsonArray& JsonArray::operator=(const JsonArray& other) {
    *value_ = *other.value_;
    hex_ = other.hex_;
    invalid_text_ = other.invalid_text_;
    return *this;
}

JsonArray& JsonArray::add(const std::string& item) {
    value_->json.push_back(validText(item));
    // Stored for valid texts too, so that hex_[i] belongs to element i; numbers and objects add an
    // empty string for the same reason.
    hex_.push_back(hexBytes(item));
    invalid_text_ = invalid_text_ || !isValidUtf8(item);
    return *this;
}

JsonArray& JsonArray::add(const char* item) {
    return add(std::string(item));
}

JsonArray& JsonArray::add(std::int64_t number) {
    value_->json.push_back(number);
    hex_.emplace_back();
    return *this;
}

JsonArray& JsonArray::add(const JsonObject& object) {
    value_->json.push_back(object.value_->json);
    hex_.emplace_back();
    return *this;
}

std::string JsonArray::str() const {
    return text(value_->json);
}

JsonObject::JsonObject() : value_(std::make_unique<Value>()) {}
JsonObject::~JsonObject() = default;
JsonObject::JsonObject(const JsonObject& other)
    : value_(std::make_unique<Value>(*other.value_)) {}
JsonObject& JsonObject::operator=(const JsonObject& other) {
    *value_ = *other.value_;
    return *this;
}

JsonObject& JsonObject::add(const std::string& key, const std::string& item) {
    // A key that is already there gets the new value at its old place.
    value_->json[validText(key)] = validText(item);
    // "a" followed by the byte 0xFF under "name" is written with U+FFFD, and "name_hex" holds
    // "61ff".
    if (!isValidUtf8(item))
        value_->json[validText(key + "_hex")] = hexBytes(item);
    return *this;
}

// Without this overload a string literal would go to the bool one, as pointer to bool is preferred
// over the conversion to std::string.
JsonObject& JsonObject::add(const std::string& key, const char* item) {
    return add(key, std::string(item));
}

JsonObject& JsonObject::add(const std::string& key, std::int64_t number) {
    value_->json[validText(key)] = number;
    return *this;
}

JsonObject& JsonObject::add(const std::string& key, bool item) {
    value_->json[validText(key)] = item;
    return *this;
}

JsonObject& JsonObject::add(const std::string& key, std::nullptr_t) {
    value_->json[validText(key)] = nullptr;
    return *this;
}

JsonObject& JsonObject::add(const std::string& key, const JsonObject& object) {
    // A copy: later changes to `object` do not show up here.
    value_->json[validText(key)] = object.value_->json;
    return *this;
}

JsonObject& JsonObject::add(const std::string& key, const JsonArray& array) {
    value_->json[validText(key)] = array.value_->json;
    if (array.invalid_text_)
        value_->json[validText(key + "_hex")] = array.hex_;
    return *this;
}

std::string JsonObject::str() const {
    return text(value_->json);
}

std::string hexBytes(const std::string& bytes) {
    static const char kDigits[] = "0123456789abcdef";
    std::string out;
    out.reserve(bytes.size() * 2);
    // Unsigned, so that c >> 4 stays within 0 to 15: 0xE9 gives 'e', then '9'.
    for (unsigned char c : bytes) {
        out += kDigits[c >> 4];
        out += kDigits[c & 15];
    }
    return out;
}

} // namespace quelpa
