/*
 * Parses JSON text into flat rows of typed fields. read_json_rows hands each object to row_of,
 * which picks the field's kind from the parsed value, and json_field then searches a row from its
 * start.
 */
#include "romtools/json_rows.h"

#include <nlohmann/json.hpp>

namespace quelpa {

namespace {

using Json = nlohmann::ordered_json;

JsonRow row_of(const Json& object) {
    JsonRow row;
    for (auto it = object.begin(); it != object.end(); ++it) {
        JsonField field;
        const Json& value = it.value();
        if (value.is_boolean()) {
            field.kind = JsonField::Kind::Bool;
            field.flag = value.get<bool>();
        } else if (value.is_number_integer()) {
            field.kind = JsonField::Kind::Number;
            field.number = value.get<std::int64_t>();
        } else if (value.is_string()) {
            field.kind = JsonField::Kind::Text;
            field.text = value.get<std::string>();
        } else if (!value.is_null()) {
            // A null gets past this and keeps the default Kind::Null, so its key is still in the
            // row.
            continue;
        }
        row.emplace_back(it.key(), std::move(field));
    }
    return row;
}

} // namespace

bool read_json_rows(const std::string& json, std::vector<JsonRow>& rows) {
    rows.clear();
    // With exceptions off, malformed text gives a discarded value, which is neither object nor
    // array and so ends in false.
    const Json parsed = Json::parse(json, nullptr, false);
    if (parsed.is_object()) {
        rows.push_back(row_of(parsed));
        return true;
    }
    if (!parsed.is_array())
        return false;
    // Elements that are no objects are skipped; an empty array is a success with no rows.
    for (const Json& element : parsed)
        if (element.is_object())
            rows.push_back(row_of(element));
    return true;
}

const JsonField* json_field(const JsonRow& row, const std::string& key) {
    for (const auto& member : row)
        if (member.first == key)
            return &member.second;
    return nullptr;
}

} // namespace quelpa
