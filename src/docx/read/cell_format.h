// Cached cell values as a sheet shows them: chart categories come from
// cells whose number format may make a date of a number.
#pragma once

#include <string>
#include <string_view>

namespace docx {

// True when the number format shows dates (has y, d or a month's m outside
// quotes, brackets and escapes).
bool is_date_format(std::string_view format);

// The day `serial` counts (the 1900 system, or the 1904 one), written by
// the date parts of `format`: yyyy/yy, m/mm/mmm/mmmm, d/dd/ddd/dddd and the
// literal text between them. Times of day are left out. Empty when the
// serial is not a day between the years 1900 and 9999.
std::string format_date(double serial, std::string_view format, bool system_1904);

}  // namespace docx
