// Windows' single-byte code pages (874, 1250 to 1258): what each byte from
// 0x80 up stands for. Shared by the metafile player (text in a font's
// charset) and the .doc reader (strings of a document's properties).
#pragma once

#include <cstdint>

namespace docx {

// The 128 characters of bytes 0x80..0xFF in this code page (U+FFFD where
// it has none); nullptr when it is not one of the pages above.
const std::uint16_t* single_byte_code_page(int code_page);

// The code page of a GDI font charset (RUSSIAN_CHARSET → 1251, ...);
// 1252 for ANSI and every charset without a page of its own here.
int code_page_of_charset(int charset);

}  // namespace docx
