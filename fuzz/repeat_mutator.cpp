// libFuzzer's custom mutator hook for the targets that take XML: mostly
// libFuzzer's own mutations, sometimes one element repeated many times
// (see fuzz::repeat_mutation). Linked into those libFuzzer binaries only.
#include "fuzz_support.h"

#include <cstddef>
#include <cstdint>

extern "C" std::size_t LLVMFuzzerMutate(std::uint8_t* data, std::size_t size, std::size_t max_size);
extern "C" std::size_t LLVMFuzzerCustomMutator(std::uint8_t* data, std::size_t size, std::size_t max_size,
                                               unsigned int seed) {
    return fuzz::repeat_mutation(data, size, max_size, seed, LLVMFuzzerMutate);
}
