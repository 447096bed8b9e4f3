#pragma once
// What the user's own data files share (the learned checksums, the imported
// DATs): where they are kept, and their tab-separated fields of text and hex.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace quelpa {

// `name` in the platform's data folder; empty when the platform has none.
std::string user_data_file(const char* name);

// The fields of one line, split at every tab (an empty line is one empty field).
std::vector<std::string> split_tabs(const std::string& line);

// `n` bytes as 2n lower-case hex digits.
std::string hex_bytes(const std::uint8_t* data, std::size_t n);

// Exactly 2n hex digits (either case) into `n` bytes; false on anything else.
bool parse_hex_bytes(const std::string& text, std::uint8_t* out, std::size_t n);

} // namespace quelpa
