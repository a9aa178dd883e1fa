// EMF and WMF pictures → SVG (or the one bitmap they hold), so that a
// browser can show what Word shows. Qt-free and platform-free: the records
// are played back on a small model of a GDI device context written here.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace docx {

struct converted_image {
    std::string mime;  // "image/svg+xml", "image/bmp", "image/png" or "image/jpeg"; empty on failure
    std::string data;  // the file's bytes (SVG text for image/svg+xml)
    // Left out because its masked bitmaps would take more pixels than allowed.
    bool bitmaps_too_large = false;
};

// Converts an EMF or WMF picture. The mime is empty when the bytes are not a
// metafile, are damaged beyond use, draw nothing this player understands, or
// would produce output far larger than the input. `mask_pixels_left`, when
// given, is the document's allowance for masked bitmaps, shared by its
// pictures and spent by this one.
converted_image convert_metafile(std::string_view bytes, std::uint64_t* mask_pixels_left = nullptr);

bool is_emf(std::string_view bytes);
// Placeable (D7 CD C6 9A) or bare WMF header.
bool is_wmf(std::string_view bytes);

}  // namespace docx
