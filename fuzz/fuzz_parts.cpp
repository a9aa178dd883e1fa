// Input split at fuzz::part_separator into document.xml, styles.xml,
// numbering.xml and footnotes.xml (in that order; pieces not given keep
// the base package's), so styles, numbering and notes get fuzzed together
// with a document that uses them.
#include "fuzz_support.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const std::vector<fuzz::entry> base = fuzz::base_package();
    std::string_view input(reinterpret_cast<const char*>(data), size);
    std::vector<fuzz::entry> entries = base;
    std::size_t start = 0;
    for (const char* name : fuzz::split_order) {
        std::size_t end = input.find(fuzz::part_separator, start);
        fuzz::set_entry(entries, name, std::string(input.substr(start, end == std::string_view::npos ? end : end - start)));
        if (end == std::string_view::npos) break;
        start = end + 1;
    }
    fuzz::convert_and_check(fuzz::make_zip(entries), fuzz::options_for(input));
    return 0;
}
