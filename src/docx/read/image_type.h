// What kind of picture a part holds, from its bytes.
#pragma once

#include <string>

namespace docx {

// The image's real type from its first bytes; content types in packages
// are often wrong. Returns "" for formats browsers can't show, and names
// the format (EMF, WMF, TIFF, SVG's own check aside) in `name_for_message`.
std::string sniff_image(const std::string& b, std::string& name_for_message);

}  // namespace docx
