// The WordDocument and table streams (split at fuzz::doc_stream_separator)
// in a well-formed compound file → docx::convert: the .doc reader's own
// structures, without the fuzzer having to keep the container intact.
#include "cfb_writer.h"
#include "fuzz_support.h"

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view input(reinterpret_cast<const char*>(data), size);
    const std::size_t cut = input.find(fuzz::doc_stream_separator);
    std::string word_document(input.substr(0, cut));
    std::string table(cut == std::string_view::npos ? std::string_view{}
                                                    : input.substr(cut + fuzz::doc_stream_separator.size()));
    std::string file;
    try {
        // The FIB names 0Table or 1Table: both are there.
        file = docx_test::compound_file_bytes({{"WordDocument", word_document}, {"0Table", table}, {"1Table", table}});
    } catch (const std::length_error&) {
        return 0;  // larger than the test writer makes
    }
    fuzz::convert_and_check(file, fuzz::options_for(input));
    return 0;
}
