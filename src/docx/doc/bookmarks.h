// Bookmarks of the main text: their names at the character where each
// starts, so links inside the document (HYPERLINK \l, tables of contents)
// have somewhere to go; and the kinds of the fields that link to them.
#pragma once

#include "doc/doc_context.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace docx::doc {

using bookmark_starts = std::map<std::uint32_t, std::vector<std::string>>;

// Throws doc_error for tables outside the table stream.
bookmark_starts read_bookmarks(const doc_context& ctx);

// The kind of each field of the main text (Word's number: 37 PAGEREF, 88
// HYPERLINK ...) by the position of its begin character, from the field
// table; what links to bookmarks needs it where Word wrote field names in
// another language. Throws doc_error as read_bookmarks.
std::map<std::uint32_t, int> read_field_types(const doc_context& ctx);

}  // namespace docx::doc
