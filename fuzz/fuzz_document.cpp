// Input → word/document.xml inside a valid package built in memory, so
// every run reaches the XML reader instead of dying in the zip layer. The
// package around it has styles, numbering, notes, comments, an image and
// external links for the document's references to land on. The body is
// also read in slices, which must give the same result as reading it whole.
#include "fuzz_support.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const std::vector<fuzz::entry> base = fuzz::base_package();
    std::string document(reinterpret_cast<const char*>(data), size);
    std::vector<fuzz::entry> entries = base;
    fuzz::set_entry(entries, "word/document.xml", document);
    const std::string package = fuzz::make_zip(entries);
    const docx::options opts = fuzz::options_for(document);
    fuzz::convert_and_check(package, opts);
    fuzz::check_sliced_reading(package, opts);
    return 0;
}
