// Text from documents and file names made safe to show: on a terminal, and
// in the standalone page.
#pragma once

#include <string>
#include <string_view>

namespace cli {

// For one line on a terminal: C0 controls (newline too), DEL, C1 controls,
// the characters that reorder a line (bidi overrides and isolates, line and
// paragraph separators) and bytes that are not UTF-8 become visible escapes
// such as \x1b, \n, \u009b, \xff. Everything else, backslashes included,
// passes unchanged so Windows paths stay readable.
std::string escape_for_terminal(std::string_view s);

// Valid UTF-8 for a page: bytes that are not UTF-8 and control characters
// other than tab, newline and carriage return become U+FFFD.
std::string page_text(std::string_view s);

}  // namespace cli
