#pragma once
// Console lines are HTML fragments. Texts from the device or the card table
// are escaped before they go into one, and the command-line tool turns the
// lines back into plain text.

#include <string>

namespace quelpa {

// `text` with &, <, > and " written as entities, so it shows as it is.
std::string html_escape(const std::string& text);

// The plain text of an HTML console line: tags removed, the entities that
// html_escape writes (and &nbsp;) turned back into characters.
std::string html_to_plain(const std::string& html);

} // namespace quelpa
