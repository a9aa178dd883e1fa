/*
 * Matches a picture's leading bytes against the signatures of known formats and gives back a MIME
 * type, or an empty string with a format name for the caller's message.
 */
#include "read/image_type.h"

#include <cstring>

namespace docx {

std::string sniff_image(const std::string& b, std::string& name_for_message) {
    // The length test comes first, so short or empty data fails each signature and ends as
    // "unrecognised".
    auto starts = [&](const char* magic, std::size_t n) { return b.size() >= n && std::memcmp(b.data(), magic, n) == 0; };
    if (starts("\x89PNG\r\n\x1a\n", 8)) return "image/png";
    if (starts("\xFF\xD8\xFF", 3)) return "image/jpeg";
    if (starts("GIF87a", 6) || starts("GIF89a", 6)) return "image/gif";
    if (starts("BM", 2) && b.size() > 26) return "image/bmp";
    if (b.size() > 12 && starts("RIFF", 4) && std::memcmp(b.data() + 8, "WEBP", 4) == 0) return "image/webp";
    // The first four bytes alone are too common to go by, so the " EMF" signature at offset 40
    // must match too.
    if (b.size() > 44 && starts("\x01\x00\x00\x00", 4) && std::memcmp(b.data() + 40, " EMF", 4) == 0) {
        name_for_message = "EMF";
        return {};
    }
    if (starts("\xD7\xCD\xC6\x9A", 4) || starts("\x01\x00\x09\x00", 4) || starts("\x02\x00\x09\x00", 4)) {
        name_for_message = "WMF";
        return {};
    }
    // The zero byte belongs to the signature; memcmp with a length compares it.
    if (starts("II*\0", 4) || starts("MM\0*", 4)) {
        name_for_message = "TIFF";
        return {};
    }
    // SVG: text that has an <svg element near the start.
    std::size_t probe = b.size() < 4096 ? b.size() : 4096;
    if (std::string_view(b.data(), probe).find("<svg") != std::string_view::npos) return "image/svg+xml";
    name_for_message = "unrecognised";
    return {};
}

}  // namespace docx
