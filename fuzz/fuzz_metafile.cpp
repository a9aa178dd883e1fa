// Input → docx::convert_metafile, the EMF and WMF players the reader turns
// pictures into SVG with. Whatever the bytes, the result is nothing, one
// of the bitmap types, or an SVG that is a static drawing and stays within
// the player's output bound.
#include "fuzz_support.h"
#include "image/metafile.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

[[noreturn]] void broken(const std::string& what) {
    std::fprintf(stderr, "metafile result breaks an invariant: %s\n", what.c_str());
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const docx::converted_image img = docx::convert_metafile(bytes);
    if (img.mime.empty()) {
        if (!img.data.empty()) broken("data without a mime type");
        return 0;
    }
    if (img.mime != "image/svg+xml") {
        if (img.mime != "image/bmp" && img.mime != "image/png" && img.mime != "image/jpeg")
            broken("unexpected mime type " + img.mime);
        if (img.data.empty()) broken("empty " + img.mime);
        return 0;
    }
    // The players stop at eight times the input plus 1 MiB; the closing
    // tags may come after that.
    if (img.data.size() > size * 8 + (1u << 20) + 4096)
        broken("SVG of " + std::to_string(img.data.size()) + " bytes from " + std::to_string(size));
    std::string problem = fuzz::svg_problem(img.data);
    if (!problem.empty()) broken(problem);
    return 0;
}
