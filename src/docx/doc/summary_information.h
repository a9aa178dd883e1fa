// The document's title from its summary information: the property set in
// the "\005SummaryInformation" stream, its strings in the set's code page.
#pragma once

#include <string>
#include <string_view>

namespace docx::doc {

// Titles longer than this are not a title a page could show.
constexpr std::size_t max_title_bytes = 4096;

// The title as UTF-8, cut at its first NUL; empty when the set has none.
// Throws doc_error when the stream is not a summary information property
// set, points outside itself, or holds a title too long or in a code page
// the converter doesn't read.
std::string summary_title(std::string_view stream);

}  // namespace docx::doc
