// The text of a number in each of Word's number formats (w:numFmt):
// decimal, letters, roman, CJK counting, enclosed, ordinals in words, ...
#pragma once

#include <string>
#include <string_view>

namespace docx {

// Formats n; sets known to false for formats we don't have (decimal is used).
std::string format_value(long long n, std::string_view fmt, bool& known);

}  // namespace docx
