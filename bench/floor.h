// The floor: the work no docx converter built on these libraries can skip.
// Open the zip from memory with libzip, inflate every part, parse every
// .xml/.rels part with pugixml in place, base64-encode every image.
#pragma once

#include <cstddef>
#include <string_view>

namespace bench {

struct floor_totals {
    std::size_t parts = 0;
    std::size_t uncompressed = 0;  // bytes of all parts, inflated
    std::size_t base64 = 0;        // bytes of base64 written for images
    std::size_t xml_nodes = 0;     // top-level nodes of the parsed parts, keeps the parse observable
    bool ok = true;
};

floor_totals floor_work(std::string_view docx);

}  // namespace bench
