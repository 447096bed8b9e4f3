#pragma once
// Console lines are HTML fragments. Texts from the device, the card, the card
// table or the user's file names are escaped before they go into one; the
// window's console shows them exactly as they are, and the command-line tool
// turns the lines back into plain text.

#include <string>

namespace quelpa {

// `text` with &, <, > and " written as entities, and control characters
// (also line feeds) and DEL as character references (&#x1b;), so it shows as
// it is and never breaks or colours a line. Bidirectional formatting
// characters (see bidiControlAt) become the visible text \u202e, in the
// window as on a terminal, so they never reorder a line.
std::string html_escape(const std::string& text);

// The entities that html_escape writes (and &nbsp;) turned back into
// characters; everything else stays as it is.
std::string html_unescape(const std::string& html);

// The plain text of an HTML console line, for a terminal: tags removed, the
// entities of html_unescape turned back, but a reference to a control
// character written as the visible escape \xNN, so an outside text never puts
// a control character on a terminal.
std::string html_to_plain(const std::string& html);

} // namespace quelpa
