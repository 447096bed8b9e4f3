#pragma once
// Reading back the flat rows the program's own JSON writer emits: an array
// of objects whose members are null, true/false, whole numbers or texts (a
// card run's table), or one such object (a result, or {"error": ...}). One
// program reads another's --json output with it. Other members (nested
// values, fractional numbers) are left out.
// Plain C++17, no Qt; nlohmann/json stays inside the romtools sources.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace quelpa {

struct JsonField {
    enum class Kind { Null, Bool, Number, Text };
    Kind kind = Kind::Null;
    bool flag = false;
    std::int64_t number = 0;
    std::string text;
};

// One object's members in the order they were written.
using JsonRow = std::vector<std::pair<std::string, JsonField>>;

// The rows of `json`: every object of an array, or the one object. False
// when `json` is neither.
bool read_json_rows(const std::string& json, std::vector<JsonRow>& rows);

// The member `key` of `row`, or nullptr.
const JsonField* json_field(const JsonRow& row, const std::string& key);

} // namespace quelpa
