// Compound-file bytes → the compound-file reader on its own (every stream
// a .doc has), then docx::convert, which reads a Word 97-2003 document
// through it.
#include "fuzz_support.h"
#include "input_limits.h"
#include "limit_error.h"
#include "package/compound_file.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    try {
        docx::compound_file file(bytes);
        for (const char* name : {"WordDocument", "1Table", "0Table", "Data"}) {
            if (!file.has_stream(name)) continue;
            // A stream never holds more than the file, nor more than a part may.
            if (file.read_stream(name).size() > std::min<std::uint64_t>(size, docx::limits::max_part_size)) {
                std::fprintf(stderr, "stream %s is larger than the file\n", name);
                std::abort();
            }
        }
    } catch (const docx::compound_file_error&) {
    } catch (const docx::limit_error&) {
    }
    fuzz::convert_and_check(bytes, fuzz::options_for(bytes));
    return 0;
}
