// Whole package bytes → docx::convert: the zip layer, content types,
// relationships and everything behind them.
#include "fuzz_support.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    fuzz::convert_and_check(bytes, fuzz::options_for(bytes));
    return 0;
}
