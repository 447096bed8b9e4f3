#pragma once
// The one writer of the program's JSON (--json results, the dump report), on
// top of nlohmann/json. It owns the UTF-8 rule: what it writes is always
// valid UTF-8. A byte of a text that starts no UTF-8 character becomes
// U+FFFD, and a text value that held such bytes gets a "<key>_hex" field with
// its raw bytes right after it (an array of texts gets a "<key>_hex" array),
// so a file name can still be told exactly. Bidirectional formatting
// characters are written as \uNNNN escapes: the same text to a JSON reader,
// but they cannot reorder the line on a terminal. Members keep the order
// they were added in; the text is one line: {"key": value, "key": [1, 2]}.
// Plain C++17, no Qt; nlohmann/json stays inside json_writer.cpp.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace quelpa {

class JsonObject;

class JsonArray {
  public:
    JsonArray();
    ~JsonArray();
    JsonArray(const JsonArray& other);
    JsonArray& operator=(const JsonArray& other);

    JsonArray& add(const std::string& text);
    JsonArray& add(const char* text);
    JsonArray& add(std::int64_t number);
    JsonArray& add(int number) { return add(static_cast<std::int64_t>(number)); }
    JsonArray& add(const JsonObject& object);
    std::string str() const;

  private:
    friend class JsonObject;
    struct Value;
    std::unique_ptr<Value> value_;
    // The raw bytes of every text, in hexadecimal, and whether one of them
    // was not valid UTF-8.
    std::vector<std::string> hex_;
    bool invalid_text_ = false;
};

class JsonObject {
  public:
    JsonObject();
    ~JsonObject();
    JsonObject(const JsonObject& other);
    JsonObject& operator=(const JsonObject& other);

    JsonObject& add(const std::string& key, const std::string& text);
    JsonObject& add(const std::string& key, const char* text);
    JsonObject& add(const std::string& key, std::int64_t number);
    JsonObject& add(const std::string& key, int number) {
        return add(key, static_cast<std::int64_t>(number));
    }
    JsonObject& add(const std::string& key, bool value);
    JsonObject& add(const std::string& key, std::nullptr_t); // null
    JsonObject& add(const std::string& key, const JsonObject& object);
    JsonObject& add(const std::string& key, const JsonArray& array);
    std::string str() const;

  private:
    friend class JsonArray;
    struct Value;
    std::unique_ptr<Value> value_;
};

// Lower-case hexadecimal digits of every byte.
std::string hexBytes(const std::string& bytes);

} // namespace quelpa
