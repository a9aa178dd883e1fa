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
    // Why the mime is empty.
    enum class failure : std::uint8_t {
        none,
        not_drawn,          // not a metafile, damaged, nothing drawable, or output far larger than input
        bitmaps_too_large,  // its masked bitmaps would take more pixels than allowed
        out_of_memory,      // drawing it ran out of memory
        player_fault,       // the player failed on it (`fault` says how)
    } why = failure::none;
    std::string fault;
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
